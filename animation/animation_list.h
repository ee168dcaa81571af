// TAnimationList: the rows of the frame-by-frame and slide-show lists, free of any window: adding
// still pictures and importing animations frame by frame, removing, moving and clearing rows,
// and rows read back from a list file.
#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "animation/gif_frames.h"

// One row: a frame of a source GIF with its cells.
struct TAnimationRow {
  QImage thumbnail;    // the frame as shown on its GIF's logical screen (see ComposeFrames)
  QString delay;       // delay or display time in 1/100 s, the cell text as typed
  int disposal = 0;    // refresh choice: 0 left in place, 1 restore background, 2 restore previous
  QString transition;  // the slide show's transition name
  QString path;        // the source GIF
  int frame = 0;       // the frame within the source GIF, from 0
};

class TAnimationList {
 public:
  // The decoded files kept for the rows that follow are let go, least recently used first,
  // beyond this many bytes of pictures; the file in use is always kept.
  static constexpr qint64 kSourceCacheBytes = qint64(256) << 20;

  // `newTransition` is the transition cell of every new row ("No Animation" in the slide show).
  explicit TAnimationList(QString newTransition = {}, qint64 sourceCacheBytes = kSourceCacheBytes);
  // The index of the files read points into their list, which a copy would not share.
  TAnimationList(const TAnimationList&) = delete;
  TAnimationList& operator=(const TAnimationList&) = delete;
  TAnimationList(TAnimationList&&) = default;
  TAnimationList& operator=(TAnimationList&&) = default;

  int Count() const { return int(rows_.size()); }
  bool IsEmpty() const { return rows_.empty(); }
  const std::vector<TAnimationRow>& Rows() const { return rows_; }
  TAnimationRow& Row(int i) { return rows_.at(size_t(i)); }
  const TAnimationRow& Row(int i) const { return rows_.at(size_t(i)); }

  // What one addition of a file did.
  struct TAdded {
    int firstRow = -1;  // index of the first new row
    int count = 0;
    bool animated = false;
    std::optional<int> loopSpin;  // the loop spin the file's loop block asks for
    QSize screen;                 // the GIF's logical screen
    bool cutShort = false;        // the file ends inside a frame, which was left out
  };
  // Adds a GIF file: an animation frame by frame, a still picture as one row with delay "150".
  // Throws with the reader's message when the file is no readable GIF; nothing is added then.
  TAdded AddFile(const QString& path);
  TAdded AddStill(const QString& path);
  TAdded ImportAnimatedGif(const QString& path);

  // A row read from a list file: the thumbnail is frame `frame` of `path`. A file is read once
  // while it stays among the files read last (see ForgetSources). Throws when the file is no
  // readable GIF, ENoSuchFrame when it has no such frame.
  struct ENoSuchFrame : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  int AppendFrame(const QString& path, int frame, const QString& delay, int disposal,
                  const QString& transition);

  int Append(TAnimationRow row);
  void Remove(int i);
  // Swap the row with its neighbour; false when it has none on that side.
  bool MoveUp(int i);
  bool MoveDown(int i);
  void Clear();
  // Lets go of the files read so far: the next row of any of them reads it again.
  void ForgetSources();

 private:
  using TSourcePtr = std::shared_ptr<const gifframes::TGifSource>;
  TSourcePtr Source(const QString& path);

  QString newTransition_;
  std::vector<TAnimationRow> rows_;
  // Files read, the most recently used first: a list whose rows name several files in turn
  // reads each of them once.
  struct TCachedSource {
    TSourcePtr source;
    qint64 bytes = 0;
  };
  std::list<TCachedSource> sources_;
  QHash<QString, std::list<TCachedSource>::iterator> sourceIndex_;
  qint64 sourceBytes_ = 0;
  qint64 sourceCacheBytes_;
};
