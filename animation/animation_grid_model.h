// TAnimationGridModel: the rows of an animation list as its list control shows them. Thumbnails
// are made when a row is first drawn and kept in a small cache; the list itself is not copied.
#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <algorithm>

#include "animation/animation_list.h"

class TAnimationGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kNumberColumn = 0, kImageColumn = 1, kDelayColumn = 2, kThirdColumn = 3,
                       kPathColumn = 4, kFrameColumn = 5, kColumnCount = 6;

  // `choices`: the refresh radio captions (index = choice) or empty for a transition list.
  TAnimationGridModel(const TAnimationList& list, QStringList headers, QStringList choices,
                      QObject* parent = nullptr);

  // The list's rows; an empty list shows one empty row. A row's number is its vertical
  // header (none for the empty row); the number column itself holds no data.
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The list rows the views have been told of.
  int KnownRows() const { return known_; }
  // Tell the views what the list did. The list has already changed for the first three.
  void RowsAppended();
  void RowsSwapped(int a, int b);
  void RowChanged(int row);
  // Removes a row from the list through `remove`, announcing it around the change.
  template <class Remove>
  void RemoveRow(int row, Remove remove);
  // Anything else: every row shown afresh.
  void ResetRows();

  // The thumbnail of a list row, made on first use.
  QPixmap Thumbnail(int row) const;
  // The size a picture's thumbnail takes within the thumbnail box.
  static QSize ThumbnailSize(QSize picture);

 private:
  const TAnimationList& list_;
  QStringList headers_;
  QStringList choices_;
  int known_ = 0;  // list rows the views know of
  mutable QCache<qint64, QPixmap> thumbnails_;
};

template <class Remove>
void TAnimationGridModel::RemoveRow(int row, Remove remove) {
  if (row < 0 || row >= list_.Count()) return;
  if (list_.Count() == 1) {
    // The last row leaves the empty row behind.
    remove();
    known_ = list_.Count();
    RowChanged(0);
    emit headerDataChanged(Qt::Vertical, 0, 0);
    return;
  }
  beginRemoveRows({}, row, row);
  remove();
  known_ = list_.Count();
  endRemoveRows();
}
