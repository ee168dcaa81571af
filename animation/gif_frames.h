// Reading GIF pictures for the animation lists: every frame as a viewer shows it on the logical
// screen (offsets, transparency and disposal honoured), its delay and disposal, and the loop count.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

class TGIFImage;

namespace gifframes {

// The pictures a viewer shows, one per frame that holds pixels, at the logical screen's size,
// see-through where nothing has been drawn: indexed (ARGB table) when a picture has at most 256
// colours, ARGB32 otherwise. Disposal 2 clears a frame's area back to see-through, disposal 3
// restores what lay under it. Throws "too large" when the pictures together would pass the
// memory bound of one import, std::bad_alloc when memory runs out first.
std::vector<QImage> ComposeFrames(const TGIFImage& gif);

// A GIF is an animation when it has more than one frame holding pixels, or its first frame
// carries an application extension (the loop block).
bool IsAnimatedGif(const TGIFImage& gif);

// The loop count of the GIF's loop block on its first frame, nothing without one.
std::optional<int> LoopCount(const TGIFImage& gif);
// The loop spin for a loop count: 0 loops for ever, else count + 1 plays.
int LoopSpinOf(int loopCount);
// The list's refresh choice for a disposal method: 1 -> 0, 2 -> 1, 3 -> 2, anything else 0.
int ChoiceOfDisposal(int disposal);

struct TSourceFrame {
  QImage picture;            // as composed on the logical screen (indexed where it can be)
  std::optional<int> delay;  // of the frame's graphic control block
  int disposal = 0;          // of the frame's graphic control block
};

struct TGifSource {
  QString path;
  QSize screen;
  bool animated = false;
  std::optional<int> loopCount;
  std::vector<TSourceFrame> frames;
  bool cutShort = false;  // the file ends inside a frame, which was left out
};

// Loads and composes a GIF file. Throws std::exception with the reader's message when the file
// cannot be read as a GIF or holds no picture.
TGifSource ReadGifSource(const QString& path);

}  // namespace gifframes
