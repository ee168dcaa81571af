// The rows of the animation lists.
#include "animation/animation_list.h"

#include <stdexcept>
#include <utility>

// Holds the rows of an animation and turns GIF files into them. The adding methods get a decoded
// file through Source, which keeps recent files in a list ordered by last use, with a hash from
// path to list entry and a running byte total; these three must change together. Rows carry their
// own picture, path and frame number, so they outlast the cached file. Source runs before a row is
// appended, so a file that fails to read leaves the rows unchanged.
TAnimationList::TAnimationList(QString newTransition, qint64 sourceCacheBytes)
    : newTransition_(std::move(newTransition)), sourceCacheBytes_(sourceCacheBytes) {}

TAnimationList::TSourcePtr TAnimationList::Source(const QString& path) {
  if (const auto found = sourceIndex_.find(path); found != sourceIndex_.end()) {
    // Splicing moves the entry to the front without invalidating its iterator, so the hash needs
    // no update.
    sources_.splice(sources_.begin(), sources_, found.value());
    return sources_.front().source;
  }
  auto source = std::make_shared<const gifframes::TGifSource>(gifframes::ReadGifSource(path));
  qint64 bytes = 0;
  for (const gifframes::TSourceFrame& f : source->frames) bytes += f.picture.sizeInBytes();
  // Makes room from the least recently used end: with a limit of 256 MB, 200 held and 100 coming
  // in, files go until 156 or less remain. A file above the limit by itself empties the cache and
  // is still stored.
  while (!sources_.empty() && sourceBytes_ + bytes > sourceCacheBytes_) {
    sourceBytes_ -= sources_.back().bytes;
    // Comes before pop_back, since the key is read from the entry about to go.
    sourceIndex_.remove(sources_.back().source->path);
    sources_.pop_back();
  }
  sources_.push_front({source, bytes});
  sourceIndex_.insert(path, sources_.begin());
  sourceBytes_ += bytes;
  return source;
}

void TAnimationList::ForgetSources() {
  sources_.clear();
  sourceIndex_.clear();
  sourceBytes_ = 0;
}

TAnimationList::TAdded TAnimationList::AddFile(const QString& path) {
  // Read afresh: the file may have changed since it was last added.
  if (const auto found = sourceIndex_.find(path); found != sourceIndex_.end()) {
    sourceBytes_ -= found.value()->bytes;
    sources_.erase(found.value());
    sourceIndex_.erase(found);
  }
  // The method called next finds the file in the cache, so it is decoded once per addition.
  return Source(path)->animated ? ImportAnimatedGif(path) : AddStill(path);
}

TAnimationList::TAdded TAnimationList::AddStill(const QString& path) {
  // The shared pointer keeps the decoded file alive for the reference below, whatever the cache
  // lets go.
  const TSourcePtr held = Source(path);
  const gifframes::TGifSource& source = *held;
  TAnimationRow row;
  row.thumbnail = source.frames.front().picture;
  row.delay = QStringLiteral("150");
  row.transition = newTransition_;
  row.path = path;
  TAdded added;
  added.firstRow = Append(std::move(row));
  added.count = 1;
  added.screen = source.screen;
  added.cutShort = source.cutShort;
  return added;
}

TAnimationList::TAdded TAnimationList::ImportAnimatedGif(const QString& path) {
  const TSourcePtr held = Source(path);
  const gifframes::TGifSource& source = *held;
  TAdded added;
  // Taken before the loop, as appending raises Count.
  added.firstRow = Count();
  added.animated = true;
  added.screen = source.screen;
  added.cutShort = source.cutShort;
  if (source.loopCount) added.loopSpin = gifframes::LoopSpinOf(*source.loopCount);
  for (size_t k = 0; k < source.frames.size(); ++k) {
    const gifframes::TSourceFrame& f = source.frames[k];
    TAnimationRow row;
    row.thumbnail = f.picture;
    // A frame without a control block shows as the save would take it.
    row.delay = f.delay ? QString::number(*f.delay) : QStringLiteral("150");
    row.disposal = gifframes::ChoiceOfDisposal(f.disposal);
    row.transition = newTransition_;
    row.path = path;
    row.frame = int(k);
    Append(std::move(row));
  }
  added.count = int(source.frames.size());
  return added;
}

int TAnimationList::AppendFrame(const QString& path, int frame, const QString& delay, int disposal,
                                const QString& transition) {
  const TSourcePtr held = Source(path);
  const gifframes::TGifSource& source = *held;
  // Checked before the row is built, so a wrong frame number adds nothing.
  if (frame < 0 || size_t(frame) >= source.frames.size())
    throw ENoSuchFrame(
        QStringLiteral("The file %1 has no frame %2.").arg(path).arg(frame).toStdString());
  TAnimationRow row;
  row.thumbnail = source.frames[size_t(frame)].picture;
  row.delay = delay;
  row.disposal = disposal;
  row.transition = transition;
  row.path = path;
  row.frame = frame;
  return Append(std::move(row));
}

int TAnimationList::Append(TAnimationRow row) {
  rows_.push_back(std::move(row));
  return Count() - 1;
}

void TAnimationList::Remove(int i) {
  if (i < 0 || i >= Count()) return;
  rows_.erase(rows_.begin() + i);
}

bool TAnimationList::MoveUp(int i) {
  // Row 0 has no neighbour above, and -1 for no selection is refused here too.
  if (i <= 0 || i >= Count()) return false;
  std::swap(rows_[size_t(i)], rows_[size_t(i - 1)]);
  return true;
}

bool TAnimationList::MoveDown(int i) {
  if (i < 0 || i + 1 >= Count()) return false;
  std::swap(rows_[size_t(i)], rows_[size_t(i + 1)]);
  return true;
}

void TAnimationList::Clear() {
  rows_.clear();
  ForgetSources();
}
