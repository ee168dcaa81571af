// TCanvasInteraction: presses start drags, moves pass over targets, releases drop; the window's
// key preview for Alt+arrows.
#include "editor/main_window/canvas_interaction.h"

#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "editor/main_window/main_window.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "objects/shapes/smoot_shape3d.h"

TCanvasInteraction::TCanvasInteraction(TForm1* form, QWidget* workArea) : form_(form) {
  // One application filter: the window sees keys before its controls, and the canvas objects'
  // mouse events arrive here whatever object kind a tab creates.
  qApp->installEventFilter(this);
  workArea->setMouseTracking(true);
  for (QWidget* w : workArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    w->setMouseTracking(true);
  if (QWidget* canvas = Canvas())
    for (QObject* child : canvas->children()) WatchChild(child);
}

TCanvasInteraction::~TCanvasInteraction() { qApp->removeEventFilter(this); }

QWidget* TCanvasInteraction::Canvas() const { return form_->Preview; }

void TCanvasInteraction::WatchChild(QObject* child) {
  if (child->isWidgetType()) static_cast<QWidget*>(child)->setMouseTracking(true);
}

bool TCanvasInteraction::CarriesHandlers(const QWidget* w) const {
  return w && (w == Canvas() || w == form_->Image2 || form_->IsBannerObject(w));
}

QWidget* TCanvasInteraction::CanvasLevel(QWidget* w) const {
  QWidget* canvas = Canvas();
  while (w && w != canvas && w->parentWidget() != canvas) w = w->parentWidget();
  return w;
}

QWidget* TCanvasInteraction::DropTargetAt(const QPoint& global) const {
  QWidget* canvas = Canvas();
  if (!canvas || !canvas->isVisible()) return nullptr;
  const QPoint p = canvas->mapFromGlobal(global);
  if (!canvas->rect().contains(p)) return nullptr;
  QWidget* w = canvas->childAt(p);
  if (!w) return canvas;
  w = CanvasLevel(w);
  return CarriesHandlers(w) ? w : nullptr;
}

void TCanvasInteraction::Press(QWidget* source, const QPoint& global) {
  source_ = source;
  form_->PreviewStartDrag(source, global);
}

void TCanvasInteraction::Move(const QPoint& global) {
  if (!source_) return;
  if (QWidget* target = DropTargetAt(global)) form_->PreviewDragOver(target, source_);
}

void TCanvasInteraction::Release(const QPoint& global) {
  QPointer<QWidget> source = source_;
  source_ = nullptr;
  if (!source) return;
  QWidget* target = DropTargetAt(global);
  if (!target) {
    form_->PreviewDragRefused(source);
    return;
  }
  const QPoint local = target->mapFromGlobal(global);
  form_->PreviewDragDrop(target, source, local.x(), local.y());
}

bool TCanvasInteraction::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded: {
      // New canvases and new objects follow the mouse without a button held.
      if (watched == form_->Panel1 || watched == Canvas())
        WatchChild(static_cast<QChildEvent*>(event)->child());
      return false;
    }
    case QEvent::KeyPress: {
      auto* w = qobject_cast<QWidget*>(watched);
      // The floating work area's window takes the same keys as the main window.
      if (!w || (w->window() != form_ && w->window() != form_->Panel1->window())) return false;
      return form_->FormKeyDown(static_cast<QKeyEvent*>(event));
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
      break;
    default:
      return false;
  }
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || !CarriesHandlers(w)) return false;

  if (event->type() == QEvent::ContextMenu) {
    const QPoint global = static_cast<QContextMenuEvent*>(event)->globalPos();
    if (w == form_->Image2) {
      form_->suiPopupMenu1->popup(global);
    } else if (form_->IsBannerObject(w)) {
      form_->PopupComponent = w;
      form_->suiPopUp->popup(global);
    } else {
      return false;
    }
    return true;
  }

  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return false;
      Press(w, global);
      return true;
    case QEvent::MouseMove:
      if (Dragging()) {
        Move(global);
        return true;
      }
      // Shapes carry an empty mouse-move handler, so the status bar does not follow the cursor
      // over them; the background outline shape does carry the status-bar one.
      if (!qobject_cast<TSmootShape3D*>(w) || w->objectName() == kBackgroundShapeName)
        form_->PreviewMouseMove(w, mouse->position().toPoint());
      return false;
    default:  // release
      if (mouse->button() != Qt::LeftButton || !Dragging()) return false;
      Release(global);
      return true;
  }
}
