// The rows of an animation list as its list control shows them.
#include "animation/animation_grid_model.h"

#include <QPainter>
#include <utility>

namespace {
// About a hundred thumbnails of the largest kind: a screenful many times over.
constexpr int kThumbnailCacheKB = 8 * 1024;
constexpr int kThumbnailWidth = 234, kThumbnailHeight = 80;
}  // namespace

TAnimationGridModel::TAnimationGridModel(const TAnimationList& list, QStringList headers,
                                         QStringList choices, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      headers_(std::move(headers)),
      choices_(std::move(choices)),
      known_(list.Count()),
      thumbnails_(kThumbnailCacheKB) {}

int TAnimationGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(1, known_);
}

int TAnimationGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TAnimationGridModel::data(const QModelIndex& index, int role) const {
  const int row = index.row();
  if (!index.isValid() || row >= known_) return {};
  const TAnimationRow& r = list_.Row(row);
  if (role == Qt::DecorationRole && index.column() == kImageColumn) return Thumbnail(row);
  // The delay and third cells are shown by their editors; their text is not drawn under them.
  const bool edited = index.column() == kDelayColumn || index.column() == kThirdColumn;
  if (role != (edited ? Qt::EditRole : Qt::DisplayRole)) return {};
  switch (index.column()) {
    case kDelayColumn:
      return r.delay;
    case kThirdColumn:
      if (choices_.isEmpty()) return r.transition;
      return r.disposal >= 0 && r.disposal < choices_.size() ? choices_[r.disposal] : QString();
    case kPathColumn:
      return r.path;
    case kFrameColumn:
      return QString::number(r.frame);
    default:
      return {};
  }
}

QVariant TAnimationGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0)
    return QAbstractTableModel::headerData(section, orientation, role);
  // The row number belongs to the row's place, not to its data: it changes with every
  // removal above it, while the row's cells stay what they are.
  if (orientation == Qt::Vertical)
    return section < known_ ? QString::number(section + 1) : QString();
  return section < headers_.size() ? QVariant(headers_[section]) : QVariant();
}

Qt::ItemFlags TAnimationGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TAnimationGridModel::RowsAppended() {
  const int count = list_.Count();
  if (count <= known_) return;
  // The first row fills the empty row before the others are inserted after it, so that no
  // row changes inside an insertion.
  if (known_ == 0) {
    known_ = 1;
    RowChanged(0);
    emit headerDataChanged(Qt::Vertical, 0, 0);
  }
  if (count > known_) {
    beginInsertRows({}, known_, count - 1);
    known_ = count;
    endInsertRows();
  }
}

void TAnimationGridModel::RowsSwapped(int a, int b) {
  RowChanged(a);
  RowChanged(b);
}

void TAnimationGridModel::RowChanged(int row) {
  if (row < 0 || row >= rowCount()) return;
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void TAnimationGridModel::ResetRows() {
  beginResetModel();
  known_ = list_.Count();
  thumbnails_.clear();
  endResetModel();
}

QSize TAnimationGridModel::ThumbnailSize(QSize picture) {
  if (picture.width() > kThumbnailWidth || picture.height() > kThumbnailHeight)
    picture.scale(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio);
  return picture.expandedTo(QSize(1, 1));
}

QPixmap TAnimationGridModel::Thumbnail(int row) const {
  if (row < 0 || row >= known_) return {};
  const QImage& picture = list_.Row(row).thumbnail;
  if (picture.isNull()) return {};
  // Rows that show one picture (a list naming a frame twice) share its thumbnail.
  if (const QPixmap* cached = thumbnails_.object(picture.cacheKey())) return *cached;
  // See-through parts of a frame are shown on white, as a page without a background shows them.
  const QSize size = ThumbnailSize(picture.size());
  QImage shown(size, QImage::Format_RGB32);
  shown.fill(Qt::white);
  QPainter p(&shown);
  p.setRenderHint(QPainter::SmoothPixmapTransform, size != picture.size());
  p.drawImage(shown.rect(), picture);
  p.end();
  auto* pixmap = new QPixmap(QPixmap::fromImage(shown));
  const QPixmap result = *pixmap;
  thumbnails_.insert(picture.cacheKey(), pixmap, std::max(1, int(shown.sizeInBytes() / 1024)));
  return result;
}
