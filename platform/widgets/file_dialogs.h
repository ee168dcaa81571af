// The program's file dialogs: Qt's own, showing each file's icon and type by its name alone, so
// that no dialog reads a file to show it (a pipe, or /proc/kmsg, would keep it waiting for ever).
#pragma once

#include <QAbstractFileIconProvider>
#include <QString>

class QFileDialog;
class QWidget;

// Icons and type names from the file name and what the file system says of the entry (folder,
// regular file, other); never from the file's content.
class TNameIconProvider : public QAbstractFileIconProvider {
 public:
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

// The one provider the program's dialogs and folder views share; it keeps no state of its own.
TNameIconProvider* NameIconProvider();

// Makes `dialog` one of the program's: the name-only icons, and a header icon that does not
// collect in the pixmap cache (TFileDialogModel).
void PrepareFileDialog(QFileDialog& dialog);

// QFileDialog::getOpenFileName and getExistingDirectory, through a prepared dialog.
QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter);
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder);
