// File dialogs that show files by their names.
#include "platform/widgets/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

#include "platform/widgets/steady_icons.h"

namespace {
// By the name's pattern only: QMimeDatabase's other lookups read the file when the name leaves
// the type open (a file without extension, such as /proc/kmsg).
QMimeType mimeTypeByName(const QString& fileName) {
  // The types come from matching the name against the database's patterns. When several match, the
  // first is taken; when none does, the general binary type stands in, so the result can still be
  // asked for an icon and a name.
  const QMimeDatabase db;
  const QList<QMimeType> types = db.mimeTypesForFileName(fileName);
  return types.isEmpty() ? db.mimeTypeForName(QStringLiteral("application/octet-stream"))
                         : types.constFirst();
}
}  // namespace

QIcon TNameIconProvider::icon(IconType type) const {
  // The theme's icon where there is a theme, else the style's.
  if (QIcon themed = QAbstractFileIconProvider::icon(type); !themed.isNull()) return themed;
  // The preset covers File and any type without a case below, so the lookup has a valid pixmap in
  // every path.
  QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
  switch (type) {
    case Computer:
      pixmap = QStyle::SP_ComputerIcon;
      break;
    case Desktop:
      pixmap = QStyle::SP_DesktopIcon;
      break;
    case Trashcan:
      pixmap = QStyle::SP_TrashIcon;
      break;
    case Network:
      pixmap = QStyle::SP_DriveNetIcon;
      break;
    case Drive:
      pixmap = QStyle::SP_DriveHDIcon;
      break;
    case Folder:
      pixmap = QStyle::SP_DirIcon;
      break;
    case File:
      break;
  }
  return QApplication::style()->standardIcon(pixmap);
}

QIcon TNameIconProvider::icon(const QFileInfo& info) const {
  // The root is a directory too, so it must be tested first or it would get the folder icon.
  if (info.isRoot()) return icon(Drive);
  if (info.isDir()) return icon(Folder);
  const QMimeType mime = mimeTypeByName(info.fileName());
  QIcon themed = QIcon::fromTheme(mime.iconName());
  // Goes from the specific to the general: the icon of the exact type, then that of its family,
  // then the plain file icon. A theme that lacks one kind of file still shows something fitting.
  if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
  return themed.isNull() ? icon(File) : themed;
}

// Uses the same order of tests as icon(), so the name and the picture agree: root, then folder,
// then regular file by its name.
QString TNameIconProvider::type(const QFileInfo& info) const {
  if (info.isRoot()) return QStringLiteral("Drive");
  if (info.isDir()) return QStringLiteral("Folder");
  if (info.isFile()) {
    const QMimeType mime = mimeTypeByName(info.fileName());
    // The comment is the readable description; a type without one shows its MIME name, so the
    // column is not left blank.
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }
  // A pipe, a device or a socket; or a link to nothing.
  return info.exists() ? QStringLiteral("Special file") : QStringLiteral("Unknown");
}

TNameIconProvider* NameIconProvider() {
  // Built at the first call and kept until the program ends. Dialogs get a pointer to it and must
  // not delete it.
  static TNameIconProvider provider;
  return &provider;
}

// Has to be called before the dialog is shown, so that the first listing already uses the
// name-only icons. Both choosers below do so right after construction.
void PrepareFileDialog(QFileDialog& dialog) {
  dialog.setIconProvider(NameIconProvider());
  dialog.setProxyModel(new TFileDialogModel(&dialog));
}

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) {
  QFileDialog dialog(parent, caption, folder, filter);
  PrepareFileDialog(dialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Cancel and an empty selection both give an empty string, so callers need to test only for
  // that.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) {
  QFileDialog dialog(parent, caption, folder);
  PrepareFileDialog(dialog);
  dialog.setFileMode(QFileDialog::Directory);
  // Shows folders without the files in them, as only a folder can be the answer.
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The empty result is what TDirectoryEdit::BrowseClick takes for Cancel, leaving its text alone.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}
