// Docking the work area: Panel1 with the canvas and the rulers leaves the main window for a
// floating tool window, by a drag of its surface or View > "Undock Preview", and comes back the
// same ways or when the floating window is closed.
#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "editor/main_window/main_window.h"
#include "objects/art_panel.h"
#include "platform/widgets/fold_panel.h"

namespace {
// Height the floating window starts with; its width is the docked work area's.
constexpr int kUndockedHeight = 500;
// Room the docked work area keeps around the canvas, each way.
constexpr int kWorkAreaMargin = 50;

QRect availableScreen(const QWidget* w) {
  const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Sees the work area's size, its new children (each new canvas) and the presses on its own
// surface, and the canvas's size, for the window that owns them. The window holds it and frees it
// before its own members go (see ~TForm1).
class TWorkAreaWatcher : public QObject {
 public:
  explicit TWorkAreaWatcher(TForm1* form) : form_(form) {
    form->Panel1->installEventFilter(this);
    if (form->Preview) form->Preview->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != form_->Panel1) {
      if (watched == form_->Preview && event->type() == QEvent::Resize)
        form_->Panel1ConstrainedResize();
      return false;
    }
    switch (event->type()) {
      case QEvent::Resize:
        form_->Panel1Resize();
        return false;
      case QEvent::ChildAdded:
        // Every New makes a canvas; its size sets the work area's minimum.
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        break;
      default:
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
      if (mouse->button() != Qt::LeftButton) return false;
      form_->WorkAreaDragPress(global);
      return true;
    }
    if (!form_->DockDragPressed) return false;
    if (event->type() == QEvent::MouseMove)
      form_->WorkAreaDragMove(global);
    else if (mouse->button() == Qt::LeftButton)
      form_->WorkAreaDragRelease(global);
    return true;
  }

 private:
  TForm1* form_;
};
}  // namespace

void TForm1::SetupDocking() {
  workAreaWatcher_ = std::make_unique<TWorkAreaWatcher>(this);
  // The rulers' View menu carries the command too, for those who do not drag.
  auto* view = qobject_cast<QMenu*>(HeightRuler1 ? HeightRuler1->parent() : nullptr);
  UndockPreview1 = view ? view->addAction(QStringLiteral("Undock Preview"))
                        : new QAction(QStringLiteral("Undock Preview"), this);
  UndockPreview1->setObjectName(QStringLiteral("UndockPreview1"));
  UndockPreview1->setCheckable(true);
  connect(UndockPreview1, &QAction::triggered, this, [this] {
    UndockPreview1->setChecked(PreviewFloating());
    UndockPreview1Click();
  });
  Panel1ConstrainedResize();
}

bool TForm1::PreviewFloating() const { return !PreviewDockForm.isNull(); }

void TForm1::UndockPreview1Click() {
  if (PreviewFloating())
    FormDockDrop();
  else
    UndockWorkArea();
}

void TForm1::UndockWorkArea(std::optional<QPoint> topLeft) {
  if (PreviewFloating()) return;
  NoteUserWindowSize();  // docked again, the window comes back to it
  const int dockedWidth = Panel1->width();
  auto* form = new TVaskToolDockForm(this);
  PreviewDockForm = form;
  SetSkinColor(form);
  connect(form, &TVaskToolDockForm::CloseRequested, this, &TForm1::FormDockDrop);
  form->SetClient(Panel1);
  Panel1StartDock();
  Panel1UnDock(dockedWidth);
  FormUnDock();
  const QRect screen = availableScreen(this);
  QPoint at = topLeft.value_or(QPoint(frameGeometry().left(), frameGeometry().bottom() + 1));
  // Keep the window's top left on the screen so the user can always reach it.
  at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - 100)));
  at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - 100)));
  form->move(at);
  form->show();
  form->raise();
  Panel1EndDock();
  UndockPreview1->setChecked(true);
}

void TForm1::Panel1StartDock() {
  Panel1ConstrainedResize();
  // Only the tabs and the "Tool Menu" panel stay in the main window.
  ResizeWindowFromProgram(QSize(width(), FormHeightOverCanvas + 20));
  suiPanel11->move(suiPageControl1->geometry().right() + 4, suiPanel11->y());
  PlaceRulers();
}

void TForm1::Panel1UnDock(int dockedWidth) {
  SetFloatingWorkAreaSize(dockedWidth, Panel1->height());
}

void TForm1::FormUnDock() {
  SetFloatingWorkAreaSize(Panel1->width(), kUndockedHeight);
  update();
}

void TForm1::Panel1EndDock() { PlaceRulers(); }

bool TForm1::Panel1DockOver(const QPoint& global) const {
  return isVisible() && frameGeometry().contains(global);
}

void TForm1::FormDockDrop() {
  if (!PreviewFloating()) return;
  TVaskToolDockForm* form = PreviewDockForm;
  PreviewDockForm = nullptr;
  form->ReleaseClient();
  Panel1->setParent(suiForm1);
  Panel1->move(0, WorkAreaTop());
  Panel1->show();
  form->hide();
  form->deleteLater();
  // What the window was given while the work area floated is no size for the docked window.
  ProgramWindowSize = size();

  // Back to the size the banner gives it, not grown by the floating window's height: that
  // window had its own room around the canvas.
  FitDockedWindowToCanvas();
  LayoutWindow();
  Panel1Resize();
  UndockPreview1->setChecked(false);
}

void TForm1::Panel1Resize() {
  if (!Preview) return;
  CenterPreview();
  if (Preview->y() < 5) Preview->move(Preview->x(), 5);
  PlaceRulers();
}

void TForm1::Panel1ConstrainedResize() {
  if (!Preview || !Panel1) return;
  const QSize least(Preview->width() + kWorkAreaMargin, Preview->height() + kWorkAreaMargin);
  if (PreviewFloating()) {
    setMinimumSize(0, 0);
    Panel1->setMinimumSize(least.boundedTo(availableScreen(this).size()));
    return;
  }
  // Docked, the work area fills what the main window leaves below the tabs, so the window holds
  // the minimum; a minimum on the work area itself would only push the canvas out of sight.
  Panel1->setMinimumSize(0, 0);
  const int overWorkArea = height() - suiForm1->height() + WorkAreaTop();
  // A larger least size grows the window at once: the program's doing, not the user's.
  NoteUserWindowSize();
  setMinimumSize(
      QSize(least.width(), least.height() + overWorkArea).boundedTo(AvailableWindowSize()));
  ProgramWindowSize = size();
}

void TForm1::NoteUserWindowSize() {
  if (!PreviewFloating() && size() != ProgramWindowSize) UserWindowSize = size();
}

QSize TForm1::AvailableWindowSize() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  QSize available = s ? s->availableGeometry().size() : QSize(1024, 768);
  // At a scale such as 1.5 the size in the window's units is rounded from the screen's pixels,
  // maybe up: one unit less keeps the window on the screen.
  if (s && s->devicePixelRatio() != std::floor(s->devicePixelRatio())) available -= QSize(1, 1);
  // The frame too stays within the area, once the window has one.
  return available - (frameGeometry().size() - geometry().size());
}

void TForm1::ResizeWindowFromProgram(const QSize& wanted) {
  // The program grows the window no further than the screen's available area; a size the user
  // gave it stays theirs.
  resize(wanted.boundedTo(AvailableWindowSize().expandedTo(UserWindowSize)));
  ProgramWindowSize = size();
}

int TForm1::WorkAreaTop() const { return suiTopStrip->height() + 4; }

void TForm1::FitDockedWindowToCanvas() {
  if (PreviewFloating()) return;
  Panel1ConstrainedResize();  // the least size follows the canvas
  // A maximised or full-screen window keeps the size the user chose that way.
  if (isMaximized() || isFullScreen()) return;
  ResizeWindowFromProgram(UserWindowSize.expandedTo(minimumSize()));
}

void TForm1::SetFloatingWorkAreaSize(int width, int height) {
  if (!PreviewFloating()) return;
  const QRect screen = availableScreen(this);
  const QSize least = Panel1->minimumSize();
  const QSize size(std::clamp(width, least.width(), std::max(least.width(), screen.width())),
                   std::clamp(height, least.height(), std::max(least.height(), screen.height())));
  PreviewDockForm->resize(size);
  Panel1->resize(size);
}

void TForm1::WorkAreaDragPress(const QPoint& global) {
  DockDragPressed = true;
  DockDragging = false;
  DockDragStart = global;
  DockDragOffset = global - Panel1->mapToGlobal(QPoint(0, 0));
}

void TForm1::WorkAreaDragMove(const QPoint& global) {
  if (!DockDragPressed) return;
  if (!DockDragging &&
      (global - DockDragStart).manhattanLength() < QApplication::startDragDistance())
    return;
  DockDragging = true;
  // Over the main window the drop docks; anywhere else it floats.
  Panel1->setCursor(PreviewFloating() && Panel1DockOver(global) ? Qt::DragMoveCursor
                                                                : Qt::ClosedHandCursor);
}

void TForm1::WorkAreaDragRelease(const QPoint& global) {
  WorkAreaDragMove(global);
  const bool dragged = DockDragging;
  DockDragPressed = DockDragging = false;
  Panel1->unsetCursor();
  if (!dragged) return;
  if (Panel1DockOver(global)) {
    FormDockDrop();
    return;
  }
  if (PreviewFloating()) {
    PreviewDockForm->move(PreviewDockForm->pos() + (global - DockDragStart));
    Panel1EndDock();
  } else {
    UndockWorkArea(global - DockDragOffset);
  }
}
