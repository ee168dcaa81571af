// Icons that stay the same from one window to the next: the application's style keeps the
// icons Qt would make anew for every window, and a file dialog model takes its header icon there.
#pragma once

#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QProxyStyle>
#include <functional>

// Qt keeps each icon picture it draws in the application-wide pixmap cache, under the keys of
// the icon's own pixmaps, until the program ends or the cache is full. Its styles make a new icon
// at every call for a standard icon, so every dialog (a file dialog's buttons and file icons, a
// message box's sign) left new entries there. This style makes each icon once.
class TSharedIconStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  // The icon kept under `key`, made by `make` on first use.
  QIcon keptIcon(const QString& key, const std::function<QIcon()>& make) const;

 private:
  mutable QHash<QString, QIcon> icons_;
};

// Puts the application's own style, with shared icons, in place. Called once, right after the
// application object is made.
void UseSharedStandardIcons();

// For QFileDialog::setProxyModel: the file model makes a new blank picture for the header of its
// first column at every paint, and each one took a new entry in the pixmap cache; this model
// shows one blank icon kept by the application's style every time.
class TFileDialogModel : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};
