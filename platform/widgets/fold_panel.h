// TFoldPanel: a panel with a caption bar that folds to the bar and unfolds on a click
// (the tabs' instruction panels and the "Tool Menu" panel). Unfolded it is never shorter than
// its text needs, and a window it would reach out of grows to hold it.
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
  // The unfolded height as designed; content laid out taller than that gets its own height.
  int UnfoldedHeight() const { return unfoldedHeight_; }
  void SetUnfoldedHeight(int height);
  void SetCaptionColor(TColor color);
  void SetFoldable(bool foldable) { foldable_ = foldable; }

 signals:
  void Pushed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int CaptionHeight() const;
  // The unfolded height at the panel's width: as designed, or what the content's layout needs,
  // but no more than keeps a growing window on its screen.
  int UnfoldedHeightNow();
  // Placed by position in a window without a layout: such a window grows by what the unfolded
  // panel lacks below it. A laid-out window grows by its layout. Either gives the height it grew
  // by back when the panel folds.
  bool PlacedInWindow() const;
  void GrowWindow();
  void GiveBackWindowHeight();

  QToolButton* bar_;
  QWidget* content_;
  bool folded_ = false;
  bool foldable_ = true;
  int unfoldedHeight_ = 265;
  bool heightFixed_ = false;  // by a fold or an unfolded height, not by its geometry
  int windowGrownBy_ = 0;
};

// The skin's window colour $FFF5EC on a widget's background.
constexpr TColor kSkinColor{0xFFF5EC};
void SetSkinColor(QWidget* widget, TColor color = kSkinColor);
