// TUndoRedo: the undo manager, a ring of whole-document snapshots in memory streams. It knows
// nothing of projects: the main window's handlers write and restore the snapshots.
#pragma once

#include <QBuffer>
#include <functional>
#include <memory>
#include <vector>

class TUndoRedo {
 public:
  static constexpr int kMaxCapacity = 999;

  using ChangeEvent = std::function<void(TUndoRedo* sender, bool canUndo, bool canRedo)>;
  using SaveStateEvent = std::function<void(QBuffer& stream)>;
  using LoadStateEvent = std::function<void(TUndoRedo* sender, QBuffer& stream)>;

  TUndoRedo();

  void Clear();
  void SaveState();
  void Undo();
  void Redo();
  // Rebuilds the ring for the new capacity (at most 999), keeping the newest snapshots that fit
  // and always the state on screen, so no index is left outside the ring.
  void SetCapacity(int n);
  int RingIndex(int i) const;

  int Capacity() const { return capacity_; }
  int Count() const { return count_; }
  int WriteIndex() const { return writeIndex_; }
  int Current() const { return current_; }
  int UndoDepth() const { return undoDepth_; }
  bool CanUndo() const { return canUndo_; }
  bool CanRedo() const { return canRedo_; }

  bool Enabled = true;
  ChangeEvent OnChange;
  SaveStateEvent OnSaveState;
  LoadStateEvent OnLoadState;

 private:
  QBuffer& slot(int index);
  void changed();

  std::vector<std::unique_ptr<QBuffer>> slots_;
  int capacity_ = 0;
  int count_ = 0;
  int writeIndex_ = 0;
  int current_ = 0;
  int undoDepth_ = 0;
  bool canUndo_ = false;
  bool canRedo_ = false;
};
