// TFoldPanel: a panel with a caption bar that folds to the bar and unfolds on a click
// (the tabs' instruction panels and the "Tool Menu" panel).
#pragma once

#include <QFrame>
#include <QString>

#include "platform/color.h"

class QToolButton;

class TFoldPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TFoldPanel(const QString& caption, QWidget* parent = nullptr);

  QString Caption() const;
  // Where the panel's controls go.
  QWidget* Content() const { return content_; }
  bool Folded() const { return folded_; }
  void SetFolded(bool folded);
  // The unfolded height.
  int UnfoldedHeight() const { return unfoldedHeight_; }
  void SetUnfoldedHeight(int height);
  void SetCaptionColor(TColor color);
  void SetFoldable(bool foldable) { foldable_ = foldable; }

 signals:
  void Pushed();

 private:
  int CaptionHeight() const;

  QToolButton* bar_;
  QWidget* content_;
  bool folded_ = false;
  bool foldable_ = true;
  int unfoldedHeight_ = 265;
};

// The skin's window colour $FFF5EC on a widget's background.
constexpr TColor kSkinColor{0xFFF5EC};
void SetSkinColor(QWidget* widget, TColor color = kSkinColor);
