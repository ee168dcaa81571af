// The list control of the animation editors.
#include "animation/animation_grid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <utility>

#include "animation/animation_grid_model.h"
#include "platform/widgets/spin_field.h"

namespace {

// Keeps a table view in step with an animation list: list_ holds the rows, model_ shows them by
// reference, and the rows near the view carry live widgets. An addition changes list_ first, then
// tells the model, fits the row heights and refreshes the editors; a removal changes list_ inside
// the model's announcement. An edit goes the other way: the widget writes straight into its list
// row and RowEdited follows, without passing through the model. Widgets find their row through
// persistent indexes, as rows may shift under them.
constexpr int kRadioHeight = 22;
// Space between a thumbnail and its cell's edges.
constexpr int kThumbnailMargin = 2;
// Rows beyond the view that keep their editors, so that a short scroll makes none.
constexpr int kEditorMargin = 2;

// Draws the thumbnail whole in the middle of its cell, made smaller where the cell is narrower
// than the thumbnail: it never covers the row number or the next column's editor.
class TThumbnailDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The style draws the background and selection from an option stripped of icon and text, then
  // the picture goes on top. A cell without a pixmap ends after the background.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.icon = {};
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
    if (pixmap.isNull()) return;
    const QRect cell = option.rect.adjusted(kThumbnailMargin, kThumbnailMargin, -kThumbnailMargin,
                                            -kThumbnailMargin);
    if (cell.isEmpty()) return;
    QSize size = pixmap.size();
    // A 234 x 80 thumbnail in a cell 100 wide and 82 high becomes 100 x 34; a smaller one is never
    // enlarged.
    if (size.width() > cell.width() || size.height() > cell.height())
      size.scale(cell.size(), Qt::KeepAspectRatio);
    // Scaling rounds down, so a very flat picture could reach height 0; one pixel is the least
    // drawn.
    QRect r(QPoint(0, 0), size.expandedTo(QSize(1, 1)));
    r.moveCenter(cell.center());
    painter->save();
    painter->setClipRect(cell);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, r.size() != pixmap.size());
    painter->drawPixmap(r, pixmap);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return index.data(Qt::DecorationRole).value<QPixmap>().size();
  }
};

// Shows the row's number, which the model keeps in its vertical header, in the number column.
class TRowNumberDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The model has no display data for the number column, so the base sets no HasDisplay, and
  // without that flag the style draws no text. The empty row has an empty header and stays blank.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = index.model()->headerData(index.row(), Qt::Vertical).toString();
    if (!option->text.isEmpty()) option->features |= QStyleOptionViewItem::HasDisplay;
  }
};

}  // namespace

TAnimationGrid::TAnimationGrid(TAnimationGridColumns columns, QString newTransition,
                               QWidget* parent)
    : QTableView(parent), columns_(std::move(columns)), list_(std::move(newTransition)) {
  setObjectName(QStringLiteral("AdvStringGrid1"));
  // The model refers to list_ and does not copy it. Given choices, it turns the disposal number
  // into a caption; given none, it returns the transition name instead.
  model_ = new TAnimationGridModel(list_,
                                   {QString(), QStringLiteral("Image"), columns_.delayHeader,
                                    columns_.thirdHeader, QString(), QString()},
                                   columns_.third == TAnimationGridColumns::Third::RefreshRadios
                                       ? columns_.choices
                                       : QStringList(),
                                   this);
  setModel(model_);
  setItemDelegateForColumn(kNumberColumn, new TRowNumberDelegate(this));
  setItemDelegateForColumn(kImageColumn, new TThumbnailDelegate(this));
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSectionResizeMode(kImageColumn, QHeaderView::Stretch);
  horizontalHeader()->setMinimumSectionSize(20);
  // Though hidden, this header still holds the row heights and supplies the row numbers.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setColumnWidth(kNumberColumn, 24);
  // The delay header is wide (its caption holds a run of spaces); it stays readable.
  setColumnWidth(
      kDelayColumn,
      std::max(90, horizontalHeader()->fontMetrics().horizontalAdvance(columns_.delayHeader) + 28));
  setColumnWidth(kThirdColumn,
                 columns_.third == TAnimationGridColumns::Third::RefreshRadios ? 180 : 170);
  setColumnHidden(kPathColumn, true);
  setColumnHidden(kFrameColumn, true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setWordWrap(true);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateEditors(); });
  Rebuild();
}

TAnimationGrid::~TAnimationGrid() = default;

// The tallest of picture, third column and 30 wins. Three radios need 3 * 22 + 4 = 70; a 468 x 100
// picture shrinks to 234 x 50 and needs 56, so the row is 70. A thumbnail 80 high makes it 86. The
// empty row is outside the list and gets 24.
int TAnimationGrid::RowHeight(int i) const {
  if (i < 0 || i >= list_.Count()) return 24;
  const int thirdHeight = columns_.third == TAnimationGridColumns::Third::RefreshRadios
                              ? int(columns_.choices.size()) * kRadioHeight + 4
                              : 30;
  const QImage& picture = list_.Row(i).thumbnail;
  const int thumbHeight =
      picture.isNull() ? 0 : TAnimationGridModel::ThumbnailSize(picture.size()).height();
  return std::max({thumbHeight + 6, thirdHeight, 30});
}

void TAnimationGrid::FitRows(int first, int last) {
  std::vector<int> heights;
  heights.reserve(std::size_t(std::max(0, last - first + 1)));
  for (int i = first; i <= last; ++i) heights.push_back(RowHeight(i));
  QHeaderView* header = verticalHeader();
  // A row given its own height makes the header place every row again, so that sizing each row
  // of a long list would take the square of its length. The height most rows share is the
  // default instead, set once; only the rows of another height get their own.
  if (first == 0 && last >= model_->rowCount() - 1 && !heights.empty()) {
    // Heights 86, 86 and 70 make 86 the default, and one row is then set by itself. On a tie the
    // smaller height wins, as the map ascends and max_element keeps the first of equals.
    std::map<int, int> uses;
    for (const int h : heights) ++uses[h];
    const auto common = std::max_element(
        uses.begin(), uses.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    header->setDefaultSectionSize(common->first);
  }
  // While the header does not draw, a row's own height costs it no placing of the others.
  const bool updates = header->updatesEnabled();
  header->setUpdatesEnabled(false);
  for (int i = first; i <= last; ++i)
    if (rowHeight(i) != heights[std::size_t(i - first)])
      setRowHeight(i, heights[std::size_t(i - first)]);
  header->setUpdatesEnabled(updates);
  // The numbers stay readable however long the list grows.
  const int numberWidth =
      fontMetrics().horizontalAdvance(QString::number(std::max(1, list_.Count()))) + 12;
  if (columnWidth(kNumberColumn) < numberWidth) setColumnWidth(kNumberColumn, numberWidth);
}

void TAnimationGrid::Rebuild() {
  // Read before the reset, which clears the view's current index.
  const int selected = SelectedRow();
  // A reset drops every row's editors; the rows in view get theirs afresh.
  editorRows_.clear();
  model_->ResetRows();
  FitRows(0, std::max(0, list_.Count() - 1));
  if (selected >= 0 && !list_.IsEmpty()) SelectRow(std::min(selected, list_.Count() - 1));
  UpdateEditors();
}

// KnownRows must be read before RowsAppended raises it: with 3 rows known and 5 in the list, rows
// 3 and 4 are fitted. From an empty list the range starts at 0, so the former empty row is fitted
// too.
void TAnimationGrid::ShowAppended() {
  const int before = model_->KnownRows();
  model_->RowsAppended();
  if (before < list_.Count()) FitRows(before, list_.Count() - 1);
  UpdateEditors();
}

// ---- editors --------------------------------------------------------------------------------

int TAnimationGrid::RowOf(const QPersistentModelIndex& index) const {
  // A valid index is not enough: when the last list row goes, the model keeps row 0 as the empty
  // row, and an index to it stays valid.
  return index.isValid() && index.row() < list_.Count() ? index.row() : -1;
}

void TAnimationGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateEditors();
}

void TAnimationGrid::UpdateEditors() {
  if (list_.IsEmpty()) {
    // RowOf gives -1 for an empty list, so the index's own row is used here.
    for (const QPersistentModelIndex& index : editorRows_)
      if (index.isValid()) DropEditors(index.row());
    editorRows_.clear();
    return;
  }
  const int height = viewport()->height();
  // rowAt gives -1 where no row lies; if the rows end above the bottom edge, the list's last row
  // is taken.
  int first = rowAt(0), last = rowAt(std::max(0, height - 1));
  if (first < 0) first = 0;
  if (last < 0) last = list_.Count() - 1;
  // Rows 10 to 15 in view give 8 to 17, held within the list at both ends.
  first = std::max(0, first - kEditorMargin);
  last = std::min(list_.Count() - 1, last + kEditorMargin);
  // Rows out of view give up their editors; the list of rows with editors stays short.
  std::vector<QPersistentModelIndex> kept;
  for (const QPersistentModelIndex& index : editorRows_) {
    const int row = RowOf(index);
    if (row < 0) continue;
    if (row < first || row > last)
      DropEditors(row);
    else
      kept.push_back(index);
  }
  editorRows_ = std::move(kept);
  for (int i = first; i <= last; ++i)
    if (!indexWidget(model_->index(i, kDelayColumn))) MakeEditors(i);
}

// Both cells are made and dropped as a pair, so UpdateEditors can test the delay cell alone and
// ThirdEditor the third one.
void TAnimationGrid::MakeEditors(int i) {
  if (i < 0 || i >= list_.Count()) return;
  setIndexWidget(model_->index(i, kDelayColumn), MakeDelayCell(i));
  setIndexWidget(model_->index(i, kThirdColumn),
                 columns_.third == TAnimationGridColumns::Third::RefreshRadios
                     ? MakeRefreshRadios(i)
                     : MakeTransitionList(i));
  const QModelIndex at = model_->index(i, kNumberColumn);
  // DropEditors leaves the row's entry in place, so after a move the row is already listed and
  // must not be entered twice.
  if (std::find(editorRows_.begin(), editorRows_.end(), at) == editorRows_.end())
    editorRows_.emplace_back(at);
}

void TAnimationGrid::DropEditors(int i) {
  for (const int column : {kDelayColumn, kThirdColumn}) {
    const QModelIndex index = model_->index(i, column);
    const QPointer<QWidget> editor = indexWidget(index);
    if (!editor) continue;
    setIndexWidget(index, nullptr);
    // The view lets go of the widget; it must not stay behind where the cell was.
    if (editor) {
      editor->hide();
      // Deletion waits for the event loop, so a widget whose own signal led here is not destroyed
      // while that signal still runs.
      editor->deleteLater();
    }
  }
}

QWidget* TAnimationGrid::MakeDelayCell(int i) {
  auto* spin = new TSpinField(1, 5000, 150);
  // Set before the connection below, so that filling the cell does not count as an edit.
  spin->SetText(list_.Row(i).delay);
  // A persistent index follows its row where a plain number would not: an editor made for row 5
  // writes to row 4 once row 2 is removed.
  const QPersistentModelIndex at(model_->index(i, kDelayColumn));
  connect(spin, &TSpinField::Changed, this, [this, spin, at] {
    const int row = RowOf(at);
    if (row < 0) return;
    list_.Row(row).delay = spin->Text();
    emit RowEdited(row);
  });
  auto* cell = new QWidget;
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addStretch();
  spin->setFixedHeight(24);
  layout->addWidget(spin);
  layout->addStretch();
  return cell;
}

QWidget* TAnimationGrid::MakeRefreshRadios(int i) {
  auto* cell = new QWidget;
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(0);
  auto* group = new QButtonGroup(cell);
  for (int k = 0; k < columns_.choices.size(); ++k) {
    auto* radio = new QRadioButton(columns_.choices[k], cell);
    radio->setFixedHeight(kRadioHeight);
    group->addButton(radio, k);
    layout->addWidget(radio);
  }
  if (QAbstractButton* b = group->button(list_.Row(i).disposal)) b->setChecked(true);
  const QPersistentModelIndex at(model_->index(i, kThirdColumn));
  connect(group, &QButtonGroup::idToggled, this, [this, at](int id, bool on) {
    const int row = RowOf(at);
    // Going from choice 0 to 2 signals twice, off for 0 and on for 2; skipping the off signal
    // writes and announces the row once.
    if (!on || row < 0) return;
    list_.Row(row).disposal = id;
    emit RowEdited(row);
  });
  return cell;
}

QWidget* TAnimationGrid::MakeTransitionList(int i) {
  auto* cell = new QWidget;
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* combo = new QComboBox(cell);
  combo->addItems(columns_.choices);
  // A name from a file that is not in the list is still what the cell holds.
  const QString name = list_.Row(i).transition;
  if (combo->findText(name) < 0) combo->addItem(name);
  combo->setCurrentText(name);
  layout->addStretch();
  layout->addWidget(combo);
  layout->addStretch();
  const QPersistentModelIndex at(model_->index(i, kThirdColumn));
  connect(combo, &QComboBox::currentTextChanged, this, [this, at](const QString& text) {
    const int row = RowOf(at);
    if (row < 0) return;
    list_.Row(row).transition = text;
    emit RowEdited(row);
  });
  return cell;
}

// ThirdEditor checks the range and makes both cells where they are missing. A scroll or a move can
// drop the row's editors, so ask for the pointer again rather than keep it.
TSpinField* TAnimationGrid::DelayEditor(int listRow) {
  QWidget* cell =
      ThirdEditor(listRow) ? indexWidget(model_->index(listRow, kDelayColumn)) : nullptr;
  return cell ? cell->findChild<TSpinField*>() : nullptr;
}

QWidget* TAnimationGrid::ThirdEditor(int listRow) {
  if (listRow < 0 || listRow >= list_.Count()) return nullptr;
  if (!indexWidget(model_->index(listRow, kThirdColumn))) MakeEditors(listRow);
  return indexWidget(model_->index(listRow, kThirdColumn));
}

// Checking a radio sets off the handler that writes the row and emits RowEdited; one already on
// sends nothing. The radios were created in choice order, so position equals choice. With
// transition lists there are none and nothing happens.
void TAnimationGrid::SetDisposal(int listRow, int choice) {
  QWidget* cell = ThirdEditor(listRow);
  if (!cell) return;
  const QList<QRadioButton*> radios = cell->findChildren<QRadioButton*>();
  if (choice >= 0 && choice < radios.size()) radios[choice]->setChecked(true);
}

// An unknown name is added to this row's combo alone; the text change then stores it and emits
// RowEdited.
void TAnimationGrid::SetTransition(int listRow, const QString& name) {
  QWidget* cell = ThirdEditor(listRow);
  auto* combo = cell ? cell->findChild<QComboBox*>() : nullptr;
  if (!combo) return;
  if (combo->findText(name) < 0) combo->addItem(name);
  combo->setCurrentText(name);
}

// ---- selection and commands -----------------------------------------------------------------

int TAnimationGrid::SelectedRow() const {
  if (list_.IsEmpty()) return -1;
  const int row = currentIndex().row();
  return row >= 0 && row < list_.Count() ? row : -1;
}

void TAnimationGrid::SelectRow(int listRow) {
  if (listRow < 0 || listRow >= list_.Count()) return;
  const QModelIndex index = model_->index(listRow, kNumberColumn);
  setCurrentIndex(index);
  selectRow(listRow);
  scrollTo(index);
  // scrollTo refreshes the editors through the scroll bar only if it moves; without movement, rows
  // just added or stripped of their editors depend on this call.
  UpdateEditors();
}

// The list throws before it adds a row, so a failure leaves the view as it was. With 5 rows
// present, an animation of 3 frames fills rows 5 to 7 and row 7 is selected.
TAnimationList::TAdded TAnimationGrid::AddFile(const QString& path) {
  const TAnimationList::TAdded added = list_.AddFile(path);
  ShowAppended();
  SelectRow(added.firstRow + added.count - 1);
  return added;
}

TAnimationList::TAdded TAnimationGrid::AddStill(const QString& path) {
  const TAnimationList::TAdded added = list_.AddStill(path);
  ShowAppended();
  SelectRow(added.firstRow);
  return added;
}

TAnimationList::TAdded TAnimationGrid::ImportAnimatedGif(const QString& path) {
  const TAnimationList::TAdded added = list_.ImportAnimatedGif(path);
  ShowAppended();
  SelectRow(added.firstRow + added.count - 1);
  return added;
}

void TAnimationGrid::RemoveSelected() {
  const int row = SelectedRow();
  if (row < 0) return;
  DropEditors(row);
  // The removal is passed as a callback because the model must announce it before the list
  // changes.
  model_->RemoveRow(row, [this, row] { list_.Remove(row); });
  if (list_.IsEmpty()) {
    // Row 0 is now the empty row, so it goes back to a height of 24.
    setRowHeight(0, RowHeight(0));
    UpdateEditors();
    return;
  }
  // The row that took the removed one's place is selected; after removing row 4 of five, that is
  // row 3.
  SelectRow(std::min(row, list_.Count() - 1));
}

bool TAnimationGrid::MoveSelectedUp() {
  const int row = SelectedRow();
  // Without a selection row is -1, which the list refuses, as it does row 0.
  if (!list_.MoveUp(row)) return false;
  // The model reports changed data, not moved rows, so heights and persistent indexes stay with
  // their places; both rows need fitting and fresh editors.
  model_->RowsSwapped(row - 1, row);
  // The editors show the rows' cells afresh.
  DropEditors(row - 1);
  DropEditors(row);
  FitRows(row - 1, row);
  SelectRow(row - 1);
  return true;
}

bool TAnimationGrid::MoveSelectedDown() {
  const int row = SelectedRow();
  if (!list_.MoveDown(row)) return false;
  model_->RowsSwapped(row, row + 1);
  DropEditors(row);
  DropEditors(row + 1);
  FitRows(row, row + 1);
  SelectRow(row + 1);
  return true;
}

// Also lets go of the list's decoded files; Rebuild then shows the empty row.
void TAnimationGrid::ClearAll() {
  list_.Clear();
  Rebuild();
}
