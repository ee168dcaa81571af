// The "Power Viewer" window: the drawn design variations shown five at a time on copies of the
// banner, paged with repeating arrow buttons, each applicable to the main window's design.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "editor/document/power_combinations.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class TArtPanel;
class TForm1;
class TGradientFill;
class TImage;
class TNameImage;
class TSmoothLabel3D;
class TSmootShape3D;

class TdlgPowerViewer : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgPowerViewer(QWidget* parent = nullptr);

  // One shown variation: its white panel, number label, canvas, stretched background picture,
  // gradient fill and "Change Current Image" button.
  struct TSlot {
    QFrame* Panel = nullptr;
    QLabel* Label = nullptr;
    TArtPanel* Canvas = nullptr;
    TImage* Picture = nullptr;
    TGradientFill* Fill = nullptr;
    QPushButton* Button = nullptr;
    int PictureTag = -1;  // the picture list index the picture was loaded from
  };
  std::array<TSlot, kPowerCanvases> Slots;

  QScrollArea* ScrollBox1 = nullptr;
  QToolButton* AdvGlowButton4 = nullptr;  // previous (top)
  QToolButton* AdvGlowButton3 = nullptr;  // next (top)
  QToolButton* AdvGlowButton2 = nullptr;  // previous (bottom)
  QToolButton* AdvGlowButton1 = nullptr;  // next (bottom)
  // The background pictures of the banner's size.
  QStringList ThumbnailList1;

  std::vector<PowerCombination> Combinations;  // record r is Combinations[r - 1]
  int CombinationCount = 0;
  int FirstShown = 1;
  int LastShown = 1;

  // Replaces the generator (tests); the window's own is seeded once when it is made.
  void SetRandom(TRandomDraw random) { random_ = std::move(random); }
  // The fonts a variation may draw; the installed families unless a test set its own.
  void SetFonts(const QStringList& fonts) { fonts_ = fonts; }

  // Draws the combinations for `form`'s banner and shows the first page. False, with nothing
  // changed, when pictures are to vary and the size folder has fewer than three the viewer can
  // show (its first and last are never drawn).
  bool GenerateCombinations(TForm1& form, const TPowerOptions& options);
  const TPowerOptions& Options() const { return options_; }

  void LayoutPage(int first, int last);
  void ApplyBackgrounds(int first, int last);
  void CopyTextObject(const TSmoothLabel3D& text, int k, int record);
  void CopyTextToAllCanvases(const TSmoothLabel3D& text, int first);
  void CopyImage(const TNameImage& picture);
  void CopyShape(const TSmootShape3D& shape);
  void ApplyTextCombinations(int first);
  // Gives the main window's design the look of canvas k (0..4).
  void ApplyCombination(int k);

  // "Change Current Image" of canvases 1 to 5.
  void LMDShapeButton19Click() { ApplyCombination(0); }
  void LMDShapeButton1Click() { ApplyCombination(1); }
  void LMDShapeButton2Click() { ApplyCombination(2); }
  void LMDShapeButton3Click() { ApplyCombination(3); }
  void LMDShapeButton4Click() { ApplyCombination(4); }
  void LMDShapeButton16Click();  // next page
  void LMDShapeButton15Click();  // previous page
  void FormCreate();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowPage();
  void SetPageButtons();
  void FreeCopies();
  const PowerCombination& Record(int r) const { return Combinations[std::size_t(r - 1)]; }
  // Loads a picture file into a slot's picture, telling the user when it cannot be read.
  void LoadSlotPicture(TSlot& slot, const QString& file);

  QPointer<TForm1> form_;
  TPowerOptions options_;
  TPowerPage page_;
  TPowerRandom ownRandom_;
  TRandomDraw random_;
  QStringList fonts_;
  QWidget* content_ = nullptr;
};

extern TdlgPowerViewer* dlgPowerViewer;
