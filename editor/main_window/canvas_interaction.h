// TCanvasInteraction: the mouse and key plumbing of the canvas. Every object is dragged as soon
// as the button goes down on it; moves, drops, context menus and the status-bar position are
// handed to the main window's handlers. It also gives the window its keys before its controls.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;
class TForm1;

class TCanvasInteraction : public QObject {
  Q_OBJECT
 public:
  // Watches `workArea` for each new canvas, and each canvas for its new children. It reads the
  // window's members, so the window frees it before they go.
  TCanvasInteraction(TForm1* form, QWidget* workArea);
  ~TCanvasInteraction() override;

  // The canvas, Image2 or banner object under a screen point, or null where nothing takes a
  // drop (outside the canvas, or a child without the canvas handlers).
  QWidget* DropTargetAt(const QPoint& global) const;

  // The steps a mouse gesture runs, also driven by tests: press starts the drag of `source`,
  // move passes over targets, release drops (or refuses) at the screen point.
  void Press(QWidget* source, const QPoint& global);
  void Move(const QPoint& global);
  void Release(const QPoint& global);
  bool Dragging() const { return !source_.isNull(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WatchChild(QObject* child);
  bool CarriesHandlers(const QWidget* w) const;
  // The direct child of the canvas that holds `w`, or the canvas itself.
  QWidget* CanvasLevel(QWidget* w) const;
  QWidget* Canvas() const;

  TForm1* form_;
  QPointer<QWidget> source_;
};
