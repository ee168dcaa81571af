// TAnimationGrid: the list control of the animation editors. Row 0 holds the headers, each
// further row one TAnimationRow: number, thumbnail, a 1-5000 delay spin, the editor's own third
// column (refresh radios or a transition list), and the hidden path and frame columns. The rows
// live in a model; only the rows in view carry editors, so the list may be any length.
#pragma once

#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

#include "animation/animation_list.h"

class TAnimationGridModel;
class TSpinField;

struct TAnimationGridColumns {
  QString delayHeader;  // column 2
  QString thirdHeader;  // column 3
  enum class Third { RefreshRadios, TransitionList };
  Third third = Third::RefreshRadios;
  // The radio captions (index = refresh choice) or the transition names in list order.
  QStringList choices;
};

class TAnimationGrid : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kNumberColumn = 0, kImageColumn = 1, kDelayColumn = 2, kThirdColumn = 3,
                       kPathColumn = 4, kFrameColumn = 5;
  // Thumbnails are shown within this box, keeping their proportions; the rows keep them whole.
  static constexpr int kThumbnailWidth = 234, kThumbnailHeight = 80;

  TAnimationGrid(TAnimationGridColumns columns, QString newTransition, QWidget* parent = nullptr);
  ~TAnimationGrid() override;

  // The rows. After changing them directly call Rebuild().
  TAnimationList& List() { return list_; }
  const TAnimationList& List() const { return list_; }
  bool IsEmpty() const { return list_.IsEmpty(); }
  // Shows the list again; an empty list shows one empty row.
  void Rebuild();
  // Shows rows appended to the list since it was last shown; costs only the new rows.
  void ShowAppended();

  // The selected list row (0 = first data row), -1 when none or the empty row.
  int SelectedRow() const;
  void SelectRow(int listRow);

  // Adds a GIF file (animation frame by frame, still picture as one row) and selects its last
  // row. Throws with the reader's message; nothing is added then.
  TAnimationList::TAdded AddFile(const QString& path);
  TAnimationList::TAdded AddStill(const QString& path);
  TAnimationList::TAdded ImportAnimatedGif(const QString& path);
  // The commands; the moved row stays selected, the others renumber.
  void RemoveSelected();
  bool MoveSelectedUp();
  bool MoveSelectedDown();
  void ClearAll();

  // The in-cell editors of a list row (null outside the list), made when asked for.
  TSpinField* DelayEditor(int listRow);
  QWidget* ThirdEditor(int listRow);
  // Sets the third column of a row as a click would (refresh choice or transition name).
  void SetDisposal(int listRow, int choice);
  void SetTransition(int listRow, const QString& name);

 signals:
  // After any cell editor changed its row.
  void RowEdited(int listRow);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int RowHeight(int listRow) const;
  void FitRows(int first, int last);
  // Editors for the rows in view, none for the others.
  void UpdateEditors();
  void MakeEditors(int listRow);
  void DropEditors(int listRow);
  QWidget* MakeDelayCell(int listRow);
  QWidget* MakeRefreshRadios(int listRow);
  QWidget* MakeTransitionList(int listRow);
  // The list row a cell editor stands for now (rows move), -1 when it is gone.
  int RowOf(const QPersistentModelIndex& index) const;

  TAnimationGridColumns columns_;
  TAnimationList list_;
  TAnimationGridModel* model_ = nullptr;
  std::vector<QPersistentModelIndex> editorRows_;
};
