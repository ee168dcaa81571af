// Shared icons and the file dialog model.
#include "platform/widgets/steady_icons.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyleOption>

// Hands out one kept icon per key instead of making a new one at each request. Standard icons and
// the file dialog's header picture both go through keptIcon, which calls the maker only on a miss
// and stores the result in the style's hash. The header model finds that hash through the
// application's style, so UseSharedStandardIcons has to run first; under another style the model
// passes its data through unchanged.
QIcon TSharedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                     const QWidget* widget) const {
  // Qt's styles choose by the direction alone (arrows point the other way right to left).
  const bool rightToLeft =
      option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
  // The option and widget are not in the key beyond the direction, so the icon made for the first
  // caller serves later ones too.
  return keptIcon(QStringLiteral("standard %1 %2").arg(int(icon)).arg(int(rightToLeft)),
                  [&] { return QProxyStyle::standardIcon(icon, option, widget); });
}

QIcon TSharedIconStyle::keptIcon(const QString& key, const std::function<QIcon()>& make) const {
  auto found = icons_.constFind(key);
  if (found == icons_.constEnd()) found = icons_.insert(key, make());
  return *found;
}

void UseSharedStandardIcons() {
  QApplication::setStyle(new TSharedIconStyle(QApplication::style()->name()));
}

QVariant TFileDialogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const QVariant data = QIdentityProxyModel::headerData(section, orientation, role);
  const auto* style = dynamic_cast<const TSharedIconStyle*>(QApplication::style());
  if (role != Qt::DecorationRole || data.typeId() != QMetaType::QImage || !style) return data;
  const QImage picture = data.value<QImage>();
  // Keyed by size alone: a second 16x16 picture gets the icon of the first, which suits blank
  // pictures only.
  return style->keptIcon(
      QStringLiteral("file header %1x%2").arg(picture.width()).arg(picture.height()),
      [&] { return QIcon(QPixmap::fromImage(picture)); });
}
