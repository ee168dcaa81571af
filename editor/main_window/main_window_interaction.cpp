// Picking, moving, placing and removing the banner's objects: drag and drop with the grab
// offset, status-bar position, nudges, centring, z-order, delete/undelete, copy and paste.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "editor/document/image_files.h"
#include "editor/main_window/canvas_interaction.h"
#include "editor/main_window/main_window.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "objects/pictures/trans_image.h"
#include "objects/raster/raster.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/spin_field.h"

namespace {
// Builds the tool panel, the popup menus and the Edit menu, and carries out their commands on the
// objects of the banner, which are direct children of Preview. A command finds its target through
// SelectedName, which the drag handlers maintain, or through PopupComponent, which the popup
// actions use. A drag runs from PreviewStartDrag, which records the grab offset, through
// PreviewDragOver to PreviewDragDrop or PreviewDragRefused. Edits such as a drop, a nudge or a
// delete set ChangesMade and call TakeSnapshot, so the undo manager holds the state after the
// edit.
QAction* namedAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

// Button needs a constructor taking a parent, and setText; QPushButton and QToolButton are used
// here. The parent owns the result. The grid is three cells wide, so columns = 3 makes a
// full-width button.
template <typename Button>
Button* addButton(QWidget* parent, QGridLayout* grid, const char* name, const QString& caption,
                  int row, int column, int columns = 1) {
  auto* b = new Button(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  grid->addWidget(b, row, column, 1, columns);
  return b;
}

QToolButton* arrowButton(QWidget* parent, QGridLayout* grid, const char* name, Qt::ArrowType arrow,
                         int row, int column) {
  auto* b = addButton<QToolButton>(parent, grid, name, QString(), row, column);
  b->setArrowType(arrow);
  b->setAutoRepeat(true);  // repeats while held, one nudge per repeat
  return b;
}
}  // namespace

// suiPanel11, Panel1, suiPageControl1 and mnuHelp must exist before this runs. The arrows form a
// cross in rows 1 to 3, and the full-width buttons fill rows 4 to 8.
void TForm1::BuildToolMenu() {
  QWidget* tools = suiPanel11->Content();
  auto* grid = new QGridLayout(tools);
  grid->setContentsMargins(4, 4, 4, 4);
  // The undo and redo buttons head the panel; the rest go below them.
  if (UndoButton) grid->addWidget(UndoButton, 0, 0);
  if (RedoButton) grid->addWidget(RedoButton, 0, 2);
  AdvGlowButton1 = arrowButton(tools, grid, "AdvGlowButton1", Qt::UpArrow, 1, 1);
  AdvGlowButton4 = arrowButton(tools, grid, "AdvGlowButton4", Qt::LeftArrow, 2, 0);
  AdvGlowButton3 = arrowButton(tools, grid, "AdvGlowButton3", Qt::RightArrow, 2, 2);
  AdvGlowButton2 = arrowButton(tools, grid, "AdvGlowButton2", Qt::DownArrow, 3, 1);
  suiButton7 = addButton<QPushButton>(tools, grid, "suiButton7", QStringLiteral("Delete"), 4, 0, 3);
  suiButton8 =
      addButton<QPushButton>(tools, grid, "suiButton8", QStringLiteral("Undelete"), 5, 0, 3);
  // There is nothing to bring back yet; suiButton7Click enables the button and UndeleteButton
  // disables it again.
  suiButton8->setEnabled(false);
  suiButton12 =
      addButton<QPushButton>(tools, grid, "suiButton12", QStringLiteral("Re-Order"), 6, 0, 3);
  AdvGlowButton5 = addButton<QPushButton>(tools, grid, "AdvGlowButton5",
                                          QStringLiteral("Center Horizontally"), 7, 0, 3);
  AdvGlowButton6 = addButton<QPushButton>(tools, grid, "AdvGlowButton6",
                                          QStringLiteral("Center Vertically"), 8, 0, 3);
  // Row 9 holds nothing and takes the spare height, which keeps the rows above it packed at the
  // top.
  grid->setRowStretch(9, 1);
  connect(AdvGlowButton1, &QToolButton::clicked, this, &TForm1::Button27Click);
  connect(AdvGlowButton2, &QToolButton::clicked, this, &TForm1::Button28Click);
  connect(AdvGlowButton3, &QToolButton::clicked, this, &TForm1::SpeedButton7Click);
  connect(AdvGlowButton4, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
  connect(AdvGlowButton5, &QPushButton::clicked, this, &TForm1::BtnCenterHorizontal);
  connect(AdvGlowButton6, &QPushButton::clicked, this, &TForm1::ButtonCenterVertical);
  connect(suiButton7, &QPushButton::clicked, this, &TForm1::suiButton7Click);
  connect(suiButton8, &QPushButton::clicked, this, &TForm1::UndeleteButton);

  suiPopUp = new QMenu(this);
  suiPopUp->setObjectName(QStringLiteral("suiPopUp"));
  CenterHorizontal1 =
      namedAction(suiPopUp, "CenterHorizontal1", QStringLiteral("Center &Horizontal"));
  CenterVertical1 = namedAction(suiPopUp, "CenterVertical1", QStringLiteral("Center &Vertical"));
  suiPopUp->addSeparator();
  BringToFront1 = namedAction(suiPopUp, "BringToFront1", QStringLiteral("&Bring To Front"));
  SendToBack1 = namedAction(suiPopUp, "SendToBack1", QStringLiteral("&Send To Back"));
  ReOrderItems1 = namedAction(suiPopUp, "ReOrderItems1", QStringLiteral("Re-Order Items"));
  suiPopUp->addSeparator();
  Delete2 = namedAction(suiPopUp, "Delete2", QStringLiteral("&Delete"));
  // The popup has centring handlers of its own because they act on PopupObject, while the panel's
  // buttons act on SelectedName.
  connect(CenterHorizontal1, &QAction::triggered, this, &TForm1::BtnCenterHorz);
  connect(CenterVertical1, &QAction::triggered, this, &TForm1::CenterVertical1Click);
  connect(BringToFront1, &QAction::triggered, this, &TForm1::BringToFront1Click);
  connect(SendToBack1, &QAction::triggered, this, &TForm1::SendToBack1Click);
  connect(Delete2, &QAction::triggered, this, &TForm1::Delete1Click);

  suiPopupMenu1 = new QMenu(this);
  suiPopupMenu1->setObjectName(QStringLiteral("suiPopupMenu1"));
  Copy3 = namedAction(suiPopupMenu1, "Copy3", QStringLiteral("&Copy"));
  Paste3 = namedAction(suiPopupMenu1, "Paste3", QStringLiteral("&Paste"));

  mnuEdit = new QMenu(QStringLiteral("&Edit"), this);
  mnuEdit->setObjectName(QStringLiteral("Edit1"));
  menuBar()->insertMenu(mnuHelp->menuAction(), mnuEdit);
  Copy4 = namedAction(mnuEdit, "Copy4", QStringLiteral("Copy"));
  Copy4->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  Paste4 = namedAction(mnuEdit, "Paste4", QStringLiteral("Paste"));
  Paste4->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Copy1 = namedAction(PopupMenu1, "Copy1", QStringLiteral("&Copy"));
  Paste1 = namedAction(PopupMenu1, "Paste1", QStringLiteral("&Paste"));
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
  for (QAction* copy : {Copy1, Copy3, Copy4})
    connect(copy, &QAction::triggered, this, &TForm1::Copy1Click);
  for (QAction* paste : {Paste1, Paste3, Paste4})
    connect(paste, &QAction::triggered, this, &TForm1::Paste1Click);

  // The page is compared by pointer and not by index, so these entry handlers do not depend on the
  // order of the tabs.
  connect(suiPageControl1, &QTabWidget::currentChanged, this, [this] {
    QWidget* page = suiPageControl1->currentWidget();
    if (page == suiTabSheet7) TabSheet5Enter();
    if (page == suiTabSheet5) TabSheet10Enter();
    if (page == suiTabSheet8) TabSheet11Show();
  });
  interaction_ = std::make_unique<TCanvasInteraction>(this, Panel1);
}

// Accepts direct children of Preview of the listed kinds; null, a missing Preview or another
// parent gives false. Image2 is excluded by pointer because loading a background picture changes
// its object name. The background shape passes the test, so callers that must spare it also
// compare its name.
bool TForm1::IsBannerObject(const QObject* o) const {
  if (!o || !Preview || o->parent() != Preview) return false;
  if (qobject_cast<const TSmoothLabel3D*>(o) || qobject_cast<const TSmootShape3D*>(o) ||
      qobject_cast<const TCustomTransCanvas*>(o))
    return true;
  return qobject_cast<const TImage*>(o) && o != Image2;
}

// The reference is checked at the time of use, so a target that no longer belongs to the banner
// gives null and the menu command does nothing.
QWidget* TForm1::PopupObject() const {
  return IsBannerObject(PopupComponent.data()) ? PopupComponent.data() : nullptr;
}

// The old selection is stored before the early return, since PreviewDragRefused may need it for a
// source that is no banner object. The offset is the cursor's place inside the object: a cursor at
// 120, 40 on an object at 100, 30 gives 20, 10, and the drop subtracts it so that the object does
// not jump.
void TForm1::PreviewStartDrag(QWidget* source, const QPoint& cursor) {
  selectionAtDragStart_ = SelectedName;
  if (!IsBannerObject(source)) return;
  const QPoint p = Preview->mapFromGlobal(cursor);
  GrabOffsetX = p.x() - source->x();
  GrabOffsetY = p.y() - source->y();
}

// This selection is temporary: a drop that places its source, or PreviewDragRefused, sets the name
// again.
void TForm1::PreviewDragOver(QWidget* target, QWidget* /*source*/) {
  if (IsBannerObject(target)) SelectedName = target->objectName();
}

void TForm1::PreviewDragRefused(QWidget* source) {
  // Passing over other objects renamed the selection; a refused drop must not leave Delete,
  // nudge or centre acting on one of them.
  const bool selectable = IsBannerObject(source) && source->objectName() != kBackgroundShapeName;
  SelectedName = selectable ? source->objectName() : selectionAtDragStart_;
}

// Handles a real drop and also serves to make an object current: the tab handlers and LoadProject
// call it with the object's own position. x and y are relative to target.
void TForm1::PreviewDragDrop(QWidget* target, QWidget* source, int x, int y) {
  ChangesMade = true;
  // Only the background picture or a banner object as target moves the source. With Preview, the
  // form or null the object is selected and shown on its tab but stays where it is.
  const bool moves = target && (target == Image2 || IsBannerObject(target));
  // Adding the target's position gives canvas coordinates. A drop at 25, 12 inside a target at
  // 100, 30 lands at 125, 42; with a grab offset of 20, 10 the source moves to 105, 32.
  const int dropX = moves ? x + target->x() : 0;
  const int dropY = moves ? y + target->y() : 0;
  auto place = [&] {
    SelectedName = source->objectName();
    if (moves) source->move(dropX - GrabOffsetX, dropY - GrabOffsetY);
    source->update();
  };
  if (!IsBannerObject(source)) {
    // The background picture or the canvas itself: nothing selected or moved.
  } else if (auto* text = qobject_cast<TSmoothLabel3D*>(source)) {
    CurrentText = text;
    text->SetTag(1);
    ShowTextOnTabs(text);
    place();
  } else if (auto* shape = qobject_cast<TSmootShape3D*>(source)) {
    // The background shape counts as a banner object by its type, yet it must not become current,
    // be selected or be moved.
    if (shape->objectName() != kBackgroundShapeName) {
      CurrentShape = shape;
      ShowShapeOnTab(shape);
      place();
    }
  } else {
    ShowPictureOnTab(source);
    place();
  }
  Preview->update();
  if (!Loading) TakeSnapshot();
}

// sender is Preview or a direct child of it, so one addition is enough: 5, 5 inside an object at
// 100, 30 shows as X: 105 Y: 35.
void TForm1::PreviewMouseMove(QWidget* sender, const QPoint& local) {
  const QPoint p = sender == Preview ? local : local + sender->pos();
  StatusPanels[0]->setText(QStringLiteral("X: %1  Y: %2").arg(p.x()).arg(p.y()));
  suiStatusBar1->repaint();
}

// Moves the object named by SelectedName. The step must lie on one axis, because the limit test
// looks at dy first and would ignore a horizontal limit if both were set.
void TForm1::Nudge(int dx, int dy) {
  const int canvasWidth = Preview->width(), canvasHeight = Preview->height();
  for (QWidget* w : Preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    ChangesMade = true;
    if (w->objectName() != SelectedName) continue;
    // An object may leave the canvas but stops once it is just outside. One 50 pixels wide at x =
    // -49 still moves left to -50 and then stays; on a canvas 468 wide the last position to the
    // right is x = 468.
    const bool room = dy < 0   ? w->y() + w->height() > 0
                      : dy > 0 ? w->y() < canvasHeight
                      : dx > 0 ? w->x() < canvasWidth
                               : w->x() + w->width() > 0;
    if (room) w->move(w->x() + dx, w->y() + dy);
    if (auto* text = qobject_cast<TSmoothLabel3D*>(w)) text->SetTag(1);
  }
  TakeSnapshot();
}

// The arrow buttons and FormKeyDown share these four one-pixel steps; y grows downwards, so up is
// -1.
void TForm1::Button27Click() { Nudge(0, -1); }
void TForm1::Button28Click() { Nudge(0, 1); }
void TForm1::SpeedButton7Click() { Nudge(1, 0); }
void TForm1::SpeedButton5Click() { Nudge(-1, 0); }

// Alt with an arrow key nudges and returns true. Arrow keys without Alt return false, as do other
// keys, so the caller can tell that they were not used.
bool TForm1::FormKeyDown(QKeyEvent* event) {
  if (!(event->modifiers() & Qt::AltModifier)) return false;
  switch (event->key()) {
    case Qt::Key_Left:
      SpeedButton5Click();
      return true;
    case Qt::Key_Up:
      Button27Click();
      return true;
    case Qt::Key_Right:
      SpeedButton7Click();
      return true;
    case Qt::Key_Down:
      Button28Click();
      return true;
    default:
      return false;
  }
}

void TForm1::BtnCenterHorizontal() {
  ChangesMade = true;
  QWidget* w = FindCanvasObject(Preview, SelectedName);
  if (!w) return;
  // The exact half is rounded to the even neighbour: on a canvas 468 wide, an object 101 wide goes
  // from 183.5 to 184 and one 103 wide from 182.5 to 182.
  w->move(raster::RoundHalfEven((Preview->width() - w->width()) / 2.0), w->y());
  TakeSnapshot();
}

void TForm1::ButtonCenterVertical() {
  ChangesMade = true;
  QWidget* w = FindCanvasObject(Preview, SelectedName);
  if (!w) return;
  // Each height is halved on its own in whole numbers: canvas 60 and object 25 give 30 - 12 = 18,
  // where CenterVertical1Click gives 35 / 2 = 17.
  w->move(w->x(), Preview->height() / 2 - w->height() / 2);
  TakeSnapshot();
}

void TForm1::BtnCenterHorz() {
  if (QWidget* w = PopupObject()) w->move((Preview->width() - w->width()) / 2, w->y());
}

void TForm1::CenterVertical1Click() {
  if (QWidget* w = PopupObject()) w->move(w->x(), (Preview->height() - w->height()) / 2);
}

void TForm1::BringToFront1Click() {
  QWidget* o = PopupObject();
  if (!o) return;
  SelectedName = o->objectName();
  // Raising a widget moves it to the end of Preview's child list. SaveProject writes that order,
  // so the new stacking survives saving and undo.
  FindCanvasObject(Preview, SelectedName)->raise();
  ChangesMade = true;
  TakeSnapshot();
  Preview->update();
}

void TForm1::SendToBack1Click() {
  QWidget* o = PopupObject();
  if (!o) return;
  SelectedName = o->objectName();
  TakeSnapshot();
  Preview->update();
  // Below everything, then the old lowest child under it: the background picture stays at the
  // bottom and the object lies directly on it.
  QWidget* lowest = Preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
  // lowest had to be read before this call, which makes o the first child. With children A, B, C
  // and o = C the order becomes C, A, B, and lowering A then gives A, C, B. If o is already the
  // lowest, it stays there.
  o->lower();
  if (lowest) lowest->lower();
  ChangesMade = true;
  TakeSnapshot();
  Preview->update();
}

// The object is marked and not freed, so UndeleteButton can find it again by name. One name is
// kept, so after two deletes only the later object can be undeleted.
void TForm1::suiButton7Click() {
  QWidget* w = FindCanvasObject(Preview, SelectedName);
  if (!w) return;
  ChangesMade = true;
  // Position and name are taken before MarkDeleted, and UndeleteButton passes the position on to
  // MarkUndeleted.
  UndeleteLeft = w->x();
  UndeleteName = w->objectName();
  MarkDeleted(w);
  suiButton8->setEnabled(true);
  TakeSnapshot();
}

void TForm1::UndeleteButton() {
  ChangesMade = true;
  QWidget* w = FindCanvasObject(Preview, UndeleteName);
  if (!w) return;
  MarkUndeleted(w, UndeleteLeft);
  UndeleteName.clear();
  suiButton8->setEnabled(false);
  TakeSnapshot();
}

void TForm1::Delete1Click() {
  QWidget* o = PopupObject();
  if (!o) return;
  MarkDeleted(o);
  // A removal from the menu is a change like the button's, so it can be saved and undone.
  ChangesMade = true;
  TakeSnapshot();
}

// With CompatibleSaving the canvas is grabbed as Qt paints it and converted to ARGB32; otherwise
// RenderBanner draws the picture.
void TForm1::Copy1Click() {
  const QImage banner = CompatibleSaving
                            ? Preview->grab().toImage().convertToFormat(QImage::Format_ARGB32)
                            : Preview->RenderBanner();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setImage(banner);
}

// Text is ignored without a message, a picture goes to PastePicture, and anything else, an empty
// clipboard included, gets the message at the end.
void TForm1::Paste1Click() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data && data->hasText()) return;
  // A clipboard also counts as a picture when a format name starts with image/, such as image/png.
  const bool picture = data && (data->hasImage() ||
                                !data->formats().filter(QRegularExpression("^image/")).isEmpty());
  if (picture) {
    QString refusal;
    const QImage image = imagefiles::ClipboardPicture(*data, refusal);
    if (image.isNull()) {
      prompt::ShowMessage(refusal);
      return;
    }
    PastePicture(image);
    return;
  }
  prompt::ShowMessage(QStringLiteral("Unsupported clipboard format"));
}

void TForm1::PopupMenu1Popup() { Paste1->setVisible(true); }

// Dropping the current text on Preview selects it and fills the tabs without moving it, since
// Preview is not a target that moves anything.
void TForm1::TabSheet5Enter() {
  if (CurrentText) PreviewDragDrop(Preview, CurrentText, CurrentText->x(), CurrentText->y());
  suiPanel6->SetFolded(true);
  TntEdit1->setFocus();
}

void TForm1::TabSheet10Enter() {
  suiSpinEdit19->setFocus();
  suiPanel4->SetFolded(true);
  if (CurrentShape) PreviewDragDrop(Preview, CurrentShape, CurrentShape->x(), CurrentShape->y());
}

void TForm1::TabSheet11Show() {
  suiButton27->setFocus();
  suiPanel7->SetFolded(true);
}
