// The undo ring.
#include "editor/document/undo_redo.h"

#include <algorithm>

namespace {
void empty(QBuffer& b) {
  b.close();
  b.buffer().clear();
  b.open(QIODevice::ReadWrite);
}
}  // namespace

TUndoRedo::TUndoRedo() {
  SetCapacity(1000);
  Clear();
}

QBuffer& TUndoRedo::slot(int index) { return *slots_[static_cast<std::size_t>(RingIndex(index))]; }

void TUndoRedo::changed() {
  if (OnChange) OnChange(this, canUndo_, canRedo_);
}

void TUndoRedo::Clear() {
  count_ = undoDepth_ = current_ = writeIndex_ = 0;
  canUndo_ = canRedo_ = false;
  for (auto& s : slots_) empty(*s);
  changed();
}

void TUndoRedo::SaveState() {
  if (!Enabled) return;
  current_ = writeIndex_;
  QBuffer& stream = slot(writeIndex_);
  empty(stream);
  if (OnSaveState) OnSaveState(stream);
  writeIndex_ = (writeIndex_ + 1) % capacity_;
  ++count_;
  undoDepth_ = 0;
  canUndo_ = true;
  canRedo_ = false;
  changed();
}

void TUndoRedo::Undo() {
  if (!Enabled) return;
  // Once the ring is full the oldest snapshot has been overwritten.
  const int limit = count_ < capacity_ ? writeIndex_ - 1 : capacity_ - 1;
  canUndo_ = undoDepth_ < limit;
  if (canUndo_) {
    --current_;
    QBuffer& stream = slot(current_);
    stream.seek(0);
    if (OnLoadState) OnLoadState(this, stream);
    ++undoDepth_;
    canUndo_ = undoDepth_ < limit;
    canRedo_ = undoDepth_ > 0;
  }
  changed();
}

void TUndoRedo::Redo() {
  if (!Enabled) return;
  canRedo_ = undoDepth_ > 0;
  if (canRedo_) {
    ++current_;
    QBuffer& stream = slot(current_);
    stream.seek(0);
    if (OnLoadState) OnLoadState(this, stream);
    --undoDepth_;
    canRedo_ = undoDepth_ > 0;
    canUndo_ = true;
  }
  changed();
}

void TUndoRedo::SetCapacity(int n) {
  n = std::clamp(n, 1, kMaxCapacity);
  if (n == capacity_) return;
  // The stored states, oldest first, and where the one on screen sits among them.
  std::vector<QByteArray> states;
  int onScreen = -1;
  if (count_ > 0 && capacity_ > 0) {
    const int stored = std::min(count_, capacity_);
    const int newest = writeIndex_ - 1;
    for (int i = newest - stored + 1; i <= newest; ++i) states.push_back(slot(i).buffer());
    onScreen = int(states.size()) - 1 - undoDepth_;
    if (onScreen < 0) onScreen = int(states.size()) - 1;  // counters out of step: the newest
  }
  // Keep the newest states that fit, always with the one on screen: when it lies further back
  // than the new ring reaches, the states after it (the redo steps) give way first.
  int first = std::max(0, int(states.size()) - n);
  if (onScreen >= 0 && onScreen < first) first = std::max(0, onScreen - n + 1);
  const int last = std::min(int(states.size()), first + n);  // one past the last kept
  slots_.clear();
  capacity_ = n;
  for (int i = 0; i < n; ++i) {
    slots_.push_back(std::make_unique<QBuffer>());
    slots_.back()->open(QIODevice::ReadWrite);
  }
  count_ = undoDepth_ = current_ = writeIndex_ = 0;
  canUndo_ = canRedo_ = false;
  if (onScreen >= 0) {
    for (int i = first; i < last; ++i)
      slots_[std::size_t(i - first)]->write(states[std::size_t(i)]);
    const int kept = last - first;
    count_ = kept;
    writeIndex_ = kept % capacity_;
    current_ = onScreen - first;
    undoDepth_ = last - 1 - onScreen;
    canUndo_ = current_ > 0 || kept == 1;  // as after any snapshot when it is the only one
    canRedo_ = undoDepth_ > 0;
  }
  changed();
}

int TUndoRedo::RingIndex(int i) const {
  const int r = i % capacity_;
  return r < 0 ? r + capacity_ : r;
}
