// TDirectoryEdit: a folder box, a line edit with a button that opens a folder browser. The text
// stays as typed; the browser only replaces it when a folder was chosen.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

class TDirectoryEdit : public QWidget {
  Q_OBJECT
 public:
  explicit TDirectoryEdit(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);
  QLineEdit* Edit() const { return edit_; }
  QToolButton* Button() const { return button_; }

  // Title of the folder browser.
  QString BrowseDialogTitle = QStringLiteral("Select Directory");
  // Asks for a folder, starting at the box's text; an empty answer is Cancel. Tests replace it.
  std::function<QString(QWidget* parent, const QString& title, const QString& start)> Browse;

  void BrowseClick();

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};
