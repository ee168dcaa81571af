// The character map's grid as a computed model: 20 columns, the cell in column c and row r
// holding the character r x 20 + c + 1, 13 rows for the old raster fonts and 3250 for others.
#pragma once

#include <QAbstractTableModel>
#include <QString>

namespace charmap {
inline constexpr int kColumns = 20;
// Rows of the grid for a font: 13 for the raster fonts named exactly, 3250 for all others.
int RowCount(const QString& fontName);
int CodeAt(int row, int column);
// Control codes and lone surrogate halves are not characters one can put in a text: offering
// them would write broken UTF-16 into the text and the project file.
bool IsOffered(int code);
// The character of a cell, empty when the code is not offered.
QString CharacterAt(int row, int column);
// "Keyboard Shortcut: Alt + N" below 256, else empty.
QString StatusText(int code);
}  // namespace charmap

class TCharacterMapModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TCharacterMapModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  // The rows follow the font; the grid is rebuilt.
  void SetFontName(const QString& fontName);
  QString FontName() const { return fontName_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QString fontName_;
  int rows_ = 0;
};
