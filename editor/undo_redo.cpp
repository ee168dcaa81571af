// The undo ring.
#include "editor/undo_redo.h"

#include <algorithm>

namespace {
// Keeps snapshots in a ring of buffers that the OnSaveState and OnLoadState callbacks fill and
// read. SaveState fills the slot at writeIndex_ and makes it current_; Undo and Redo then move
// current_ and count the steps back in undoDepth_, which the next save resets to zero.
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
  // With capacity 3, two saves give limit 1, and four saves give limit 2, the two older snapshots
  // still held. An empty ring gives -1, so nothing is loaded.
  canUndo_ = undoDepth_ < limit;
  if (canUndo_) {
    --current_;
    QBuffer& stream = slot(current_);
    // The position is still where the last write or read left it, so the handler needs it rewound.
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
  QByteArray onScreen;
  const bool keep = count_ > 0 && capacity_ > 0;
  // Copied before slots_.clear() destroys the buffers; the rest of the history is dropped and this
  // snapshot becomes slot 0.
  if (keep) onScreen = slot(current_).buffer();
  slots_.clear();
  capacity_ = n;
  for (int i = 0; i < n; ++i) {
    slots_.push_back(std::make_unique<QBuffer>());
    slots_.back()->open(QIODevice::ReadWrite);
  }
  count_ = undoDepth_ = current_ = writeIndex_ = 0;
  canUndo_ = canRedo_ = false;
  if (keep) {
    slots_[0]->write(onScreen);
    count_ = 1;
    writeIndex_ = 1 % capacity_;
    canUndo_ = true;  // as after any snapshot; pressing Undo then finds nothing before it
  }
  changed();
}

int TUndoRedo::RingIndex(int i) const {
  // Undo can take current_ below zero, and % keeps the sign: with capacity 3, -1 stays -1 and then
  // becomes slot 2.
  const int r = i % capacity_;
  return r < 0 ? r + capacity_ : r;
}
