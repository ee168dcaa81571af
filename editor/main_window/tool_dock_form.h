// TVaskToolDockForm: the floating window a docked panel lives in while it is undocked. It exists
// only while the panel floats; asking it to close hands the panel back to its owner.
#pragma once

#include <QPointer>
#include <QWidget>

class QCloseEvent;

class TVaskToolDockForm : public QWidget {
  Q_OBJECT
 public:
  // A sizeable tool window of `owner` without border icons and without a border of its own.
  explicit TVaskToolDockForm(QWidget* owner);

  // The floating panel fills the window.
  void SetClient(QWidget* client);
  QWidget* Client() const { return client_; }
  // Takes the panel out of the window (not re-parented: the caller parents it).
  void ReleaseClient();

 signals:
  // The user (or the window manager) asked the window to close; the owner docks the panel.
  void CloseRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QWidget> client_;
};
