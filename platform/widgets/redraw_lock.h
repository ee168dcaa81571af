// SetRedrawLock: turns a control's drawing off while a batch of changes runs, and TRedrawLock,
// which unlocks on every way out of a scope.
#pragma once

#include <QPointer>
#include <QWidget>

// Locking stops the control's painting; unlocking turns it on again and repaints the control
// with its frame and all its children.
void SetRedrawLock(QWidget* control, bool lock);

class TRedrawLock {
 public:
  explicit TRedrawLock(QWidget* control) : control_(control) { SetRedrawLock(control_, true); }
  ~TRedrawLock() { SetRedrawLock(control_, false); }
  TRedrawLock(const TRedrawLock&) = delete;
  TRedrawLock& operator=(const TRedrawLock&) = delete;

 private:
  QPointer<QWidget> control_;
};
