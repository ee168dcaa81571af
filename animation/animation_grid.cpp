// The list control of the animation editors.
#include "animation/animation_grid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/spin_field.h"

namespace {

// See-through parts of a frame are shown on white, as a page without a background shows them.
QPixmap ThumbnailPixmap(const QImage& picture) {
  if (picture.isNull()) return {};
  QSize size = picture.size();
  if (size.width() > TAnimationGrid::kThumbnailWidth ||
      size.height() > TAnimationGrid::kThumbnailHeight)
    size.scale(TAnimationGrid::kThumbnailWidth, TAnimationGrid::kThumbnailHeight,
               Qt::KeepAspectRatio);
  QImage shown(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  shown.fill(Qt::white);
  QPainter p(&shown);
  p.setRenderHint(QPainter::SmoothPixmapTransform, size != picture.size());
  p.drawImage(shown.rect(), picture);
  p.end();
  return QPixmap::fromImage(shown);
}

QTableWidgetItem* ReadOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

constexpr int kRadioHeight = 22;

}  // namespace

TAnimationGrid::TAnimationGrid(TAnimationGridColumns columns, QString newTransition,
                               QWidget* parent)
    : QTableWidget(parent), columns_(std::move(columns)), list_(std::move(newTransition)) {
  setObjectName(QStringLiteral("AdvStringGrid1"));
  setColumnCount(6);
  setHorizontalHeaderLabels({QString(), QStringLiteral("Image"), columns_.delayHeader,
                             columns_.thirdHeader, QString(), QString()});
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSectionResizeMode(kImageColumn, QHeaderView::Stretch);
  horizontalHeader()->setMinimumSectionSize(20);
  verticalHeader()->hide();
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
  setWordWrap(true);
  Rebuild();
}

void TAnimationGrid::Rebuild() {
  const int selected = SelectedRow();
  // Dropping the rows drops their cell editors too; every row is made afresh.
  setRowCount(0);
  setRowCount(std::max(1, list_.Count()));
  if (list_.IsEmpty()) {
    setRowHeight(0, 24);
    return;
  }
  for (int i = 0; i < list_.Count(); ++i) FillRow(i);
  if (selected >= 0) SelectRow(std::min(selected, list_.Count() - 1));
}

void TAnimationGrid::FillRow(int i) {
  const TAnimationRow& row = list_.Row(i);
  setItem(i, kNumberColumn, ReadOnlyItem(QString::number(i + 1)));

  auto* thumb = new QLabel;
  thumb->setObjectName(QStringLiteral("thumbnail"));
  const QPixmap pixmap = ThumbnailPixmap(row.thumbnail);
  thumb->setPixmap(pixmap);
  thumb->setAlignment(Qt::AlignCenter);
  setCellWidget(i, kImageColumn, thumb);

  auto* spin = new TSpinField(1, 5000, 150);
  spin->SetText(row.delay);
  connect(spin, &TSpinField::Changed, this, [this, spin, i] {
    if (i >= list_.Count()) return;
    list_.Row(i).delay = spin->Text();
    emit RowEdited(i);
  });
  auto* spinCell = new QWidget;
  auto* spinLayout = new QVBoxLayout(spinCell);
  spinLayout->setContentsMargins(4, 2, 4, 2);
  spinLayout->addStretch();
  spin->setFixedHeight(24);
  spinLayout->addWidget(spin);
  spinLayout->addStretch();
  setCellWidget(i, kDelayColumn, spinCell);

  QWidget* third = columns_.third == TAnimationGridColumns::Third::RefreshRadios
                       ? MakeRefreshRadios(i)
                       : MakeTransitionList(i);
  setCellWidget(i, kThirdColumn, third);
  setItem(i, kPathColumn, ReadOnlyItem(row.path));
  setItem(i, kFrameColumn, ReadOnlyItem(QString::number(row.frame)));

  const int thirdHeight = columns_.third == TAnimationGridColumns::Third::RefreshRadios
                              ? int(columns_.choices.size()) * kRadioHeight + 4
                              : 30;
  setRowHeight(i, std::max({pixmap.height() + 6, thirdHeight, 30}));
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
  connect(group, &QButtonGroup::idToggled, this, [this, i](int id, bool on) {
    if (!on || i >= list_.Count()) return;
    list_.Row(i).disposal = id;
    emit RowEdited(i);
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
  connect(combo, &QComboBox::currentTextChanged, this, [this, i](const QString& text) {
    if (i >= list_.Count()) return;
    list_.Row(i).transition = text;
    emit RowEdited(i);
  });
  return cell;
}

int TAnimationGrid::SelectedRow() const {
  if (list_.IsEmpty()) return -1;
  const int row = currentRow();
  return row >= 0 && row < list_.Count() ? row : -1;
}

void TAnimationGrid::SelectRow(int listRow) {
  if (listRow < 0 || listRow >= list_.Count()) return;
  setCurrentCell(listRow, kNumberColumn);
  selectRow(listRow);
  scrollToItem(item(listRow, kNumberColumn));
}

TAnimationList::TAdded TAnimationGrid::AddFile(const QString& path) {
  const TAnimationList::TAdded added = list_.AddFile(path);
  Rebuild();
  SelectRow(added.firstRow + added.count - 1);
  return added;
}

TAnimationList::TAdded TAnimationGrid::AddStill(const QString& path) {
  const TAnimationList::TAdded added = list_.AddStill(path);
  Rebuild();
  SelectRow(added.firstRow);
  return added;
}

TAnimationList::TAdded TAnimationGrid::ImportAnimatedGif(const QString& path) {
  const TAnimationList::TAdded added = list_.ImportAnimatedGif(path);
  Rebuild();
  SelectRow(added.firstRow + added.count - 1);
  return added;
}

void TAnimationGrid::RemoveSelected() {
  const int row = SelectedRow();
  if (row < 0) return;
  list_.Remove(row);
  Rebuild();
  SelectRow(std::min(row, list_.Count() - 1));
}

bool TAnimationGrid::MoveSelectedUp() {
  const int row = SelectedRow();
  if (!list_.MoveUp(row)) return false;
  Rebuild();
  SelectRow(row - 1);
  return true;
}

bool TAnimationGrid::MoveSelectedDown() {
  const int row = SelectedRow();
  if (!list_.MoveDown(row)) return false;
  Rebuild();
  SelectRow(row + 1);
  return true;
}

void TAnimationGrid::ClearAll() {
  list_.Clear();
  Rebuild();
}

TSpinField* TAnimationGrid::DelayEditor(int listRow) const {
  if (listRow < 0 || listRow >= list_.Count()) return nullptr;
  QWidget* cell = cellWidget(listRow, kDelayColumn);
  return cell ? cell->findChild<TSpinField*>() : nullptr;
}

QWidget* TAnimationGrid::ThirdEditor(int listRow) const {
  if (listRow < 0 || listRow >= list_.Count()) return nullptr;
  return cellWidget(listRow, kThirdColumn);
}

void TAnimationGrid::SetDisposal(int listRow, int choice) {
  QWidget* cell = ThirdEditor(listRow);
  if (!cell) return;
  const QList<QRadioButton*> radios = cell->findChildren<QRadioButton*>();
  if (choice >= 0 && choice < radios.size()) radios[choice]->setChecked(true);
}

void TAnimationGrid::SetTransition(int listRow, const QString& name) {
  QWidget* cell = ThirdEditor(listRow);
  auto* combo = cell ? cell->findChild<QComboBox*>() : nullptr;
  if (!combo) return;
  if (combo->findText(name) < 0) combo->addItem(name);
  combo->setCurrentText(name);
}
