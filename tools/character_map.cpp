// The character map model.
#include "tools/character_map.h"

#include <array>

namespace charmap {
// Works out the grid's content from row and column alone, so no characters are stored. SetFontName
// picks the number of rows through RowCount; a view then asks data() cell by cell, which goes
// through CodeAt and IsOffered to a string of one character or none. The 13 rows reach code 260,
// the fewest that cover 256, and the 3250 rows end at code 65000.
int RowCount(const QString& fontName) {
  // Exact, case-sensitive names: these faces hold no more than the first 256 codes.
  static const std::array<QString, 10> raster = {
      QStringLiteral("MS Sans Serif"), QStringLiteral("MS Serif"),    QStringLiteral("Fixedsys"),
      QStringLiteral("Courier"),       QStringLiteral("Modern"),      QStringLiteral("Roman"),
      QStringLiteral("Script"),        QStringLiteral("Small Fonts"), QStringLiteral("System"),
      QStringLiteral("Terminal")};
  for (const QString& name : raster)
    if (name == fontName) return 13;
  return 3250;
}

// Row 3, column 4 gives 3 x 20 + 4 + 1 = 65, the letter A. The + 1 leaves out code 0.
int CodeAt(int row, int column) { return row * kColumns + column + 1; }

bool IsOffered(int code) {
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
  if (code >= 0xD800 && code <= 0xDFFF) return false;
  // CharacterAt puts the code into a single 16-bit unit, which would cut off a larger one.
  return code <= 0xFFFF;
}

QString CharacterAt(int row, int column) {
  const int code = CodeAt(row, column);
  return IsOffered(code) ? QString(QChar(char16_t(code))) : QString();
}

QString StatusText(int code) {
  return code < 256 ? QStringLiteral("Keyboard Shortcut: Alt + ") + QString::number(code)
                    : QString();
}
}  // namespace charmap

void TCharacterMapModel::SetFontName(const QString& fontName) {
  // The row count may only change between these two calls: views drop their old indexes at the
  // reset, and with them the current cell.
  beginResetModel();
  fontName_ = fontName;
  rows_ = charmap::RowCount(fontName);
  endResetModel();
}

int TCharacterMapModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a table have no children.
  return parent.isValid() ? 0 : rows_;
}

int TCharacterMapModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : charmap::kColumns;
}

QVariant TCharacterMapModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return charmap::CharacterAt(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags TCharacterMapModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
