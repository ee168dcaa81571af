// TDirectoryEdit: the box and its browse button.
#include "platform/widgets/directory_edit.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "platform/widgets/file_dialogs.h"

// Joins a line edit and a button in one row and routes the button's click through the replaceable
// `Browse` function, which by default opens ChooseFolder; a folder chosen there becomes the new
// text.
TDirectoryEdit::TDirectoryEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
  button_->setText(QStringLiteral("..."));
  button_->setToolTip(BrowseDialogTitle);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(edit_, 1);
  row->addWidget(button_);
  setFocusProxy(edit_);
  Browse = [](QWidget* owner, const QString& title, const QString& start) {
    return ChooseFolder(owner, title, start);
  };
  connect(button_, &QToolButton::clicked, this, &TDirectoryEdit::BrowseClick);
}

QString TDirectoryEdit::Text() const { return edit_->text(); }

void TDirectoryEdit::SetText(const QString& text) { edit_->setText(text); }

void TDirectoryEdit::BrowseClick() {
  if (!Browse) return;
  // The title is read at each click, so a later change to it reaches the browser, though the
  // tooltip keeps the text it was given in the constructor.
  const QString chosen = Browse(window(), BrowseDialogTitle, Text());
  if (chosen.isEmpty()) return;
  // Folders are kept with their trailing separator, as the settings store them.
  QString folder = QDir::fromNativeSeparators(chosen);
  // The test avoids a doubled separator for a root: "/" stays "/", while "/home" becomes "/home/".
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  edit_->setText(folder);
}
