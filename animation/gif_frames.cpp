// GIF pictures composed frame by frame on their logical screen.
#include "animation/gif_frames.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "codecs/gif/gif_extensions.h"
#include "codecs/gif/gif_image.h"

namespace gifframes {
namespace {

// The composed pictures of one import are kept in memory together; beyond this the import is
// refused rather than exhausting memory. Pictures are kept indexed where they can be, so the
// bound is on what they really take.
constexpr qint64 kMaxComposedBytes = qint64(512) << 20;
const char* const kTooLarge = "The animation is too large to be added to the list.";

// A frame composed on its screen rarely holds more than 256 colours: it is kept as an indexed
// picture, a quarter of its full size. One with more stays as it is.
QImage Compact(const QImage& screen) {
  const int width = screen.width(), height = screen.height();
  QImage out(width, height, QImage::Format_Indexed8);
  if (out.isNull()) throw std::bad_alloc();
  QList<QRgb> table;
  table.reserve(256);
  // Every colour met so far, open-addressed by a hash of its value (at most half full). Runs of
  // one colour skip the look-up.
  constexpr unsigned kSlots = 512;
  std::array<QRgb, kSlots> keys{};
  std::array<int, kSlots> indexes;
  indexes.fill(-1);
  for (int y = 0; y < height; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    uchar* dst = out.scanLine(y);
    QRgb last = ~src[0];
    uchar lastIndex = 0;
    for (int x = 0; x < width; ++x) {
      const QRgb c = src[x];
      if (c != last) {
        unsigned slot = (c * 2654435761u) >> 23;
        while (indexes[slot] >= 0 && keys[slot] != c) slot = (slot + 1) & (kSlots - 1);
        if (indexes[slot] < 0) {
          if (table.size() == 256) return screen;
          keys[slot] = c;
          indexes[slot] = int(table.size());
          table.push_back(c);
        }
        last = c;
        lastIndex = uchar(indexes[slot]);
      }
      dst[x] = lastIndex;
    }
  }
  out.setColorTable(table);
  return out;
}

QSize ScreenOf(const TGIFImage& gif) {
  QSize size(gif.GetWidth(), gif.GetHeight());
  if (size.width() > 0 && size.height() > 0) return size;
  // A zero logical screen: the frames' own extent.
  QRect r;
  for (const auto& f : gif.Frames())
    if (!f->GetEmpty()) r = r.united(QRect(0, 0, f->Left() + f->Width(), f->Top() + f->Height()));
  return r.size();
}

// Draws the frame's pixels onto the screen at its offset; its transparent index leaves the
// screen as it was.
void DrawFrame(QImage& screen, const TGIFSubImage& frame) {
  const TGIFColorMap& map = frame.GetActiveColorMap();
  std::array<QRgb, 256> lut{};
  for (int i = 0; i < 256; ++i) {
    const TGIFColor c = i < map.Count() ? map.Entry(i) : TGIFColor{};
    lut[size_t(i)] = qRgb(c.red, c.green, c.blue);
  }
  const int transparent = frame.TransparentIndex();
  const QRect r = frame.GetBoundsRect().intersected(screen.rect());
  const std::vector<std::uint8_t>& pixels = frame.PixelData();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const std::uint8_t* src =
        pixels.data() + size_t(y - frame.Top()) * size_t(frame.Width()) + (r.left() - frame.Left());
    QRgb* dst = reinterpret_cast<QRgb*>(screen.scanLine(y)) + r.left();
    for (int x = 0; x < r.width(); ++x)
      if (src[x] != transparent) dst[x] = lut[src[x]];
  }
}

void CopyArea(QImage& to, const QImage& from, const QRect& area) {
  const QRect r = area.intersected(to.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(reinterpret_cast<QRgb*>(to.scanLine(y)) + r.left(),
                reinterpret_cast<const QRgb*>(from.constScanLine(y)) + r.left(),
                size_t(r.width()) * sizeof(QRgb));
}

void ClearArea(QImage& screen, const QRect& area) {
  const QRect r = area.intersected(screen.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memset(reinterpret_cast<QRgb*>(screen.scanLine(y)) + r.left(), 0,
                size_t(r.width()) * sizeof(QRgb));
}

int DisposalOf(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* gce = frame.ControlExtension();
  return gce ? gce->GetDisposal() : 0;
}

int PictureFrameCount(const TGIFImage& gif) {
  int n = 0;
  for (const auto& f : gif.Frames()) n += f->GetEmpty() ? 0 : 1;
  return n;
}

}  // namespace

std::vector<QImage> ComposeFrames(const TGIFImage& gif) {
  std::vector<QImage> out;
  const QSize size = ScreenOf(gif);
  const int count = PictureFrameCount(gif);
  if (count == 0 || size.isEmpty()) return out;
  // Even indexed, the pictures would not fit.
  const qint64 framePixels = qint64(size.width()) * size.height();
  if (framePixels * count > kMaxComposedBytes) throw std::runtime_error(kTooLarge);
  QImage screen(size, QImage::Format_ARGB32);
  if (screen.isNull()) throw std::bad_alloc();
  screen.fill(0);
  out.reserve(size_t(count));
  qint64 kept = 0;
  for (const auto& f : gif.Frames()) {
    if (f->GetEmpty()) continue;
    const TGIFSubImage& frame = *f;
    const int disposal = DisposalOf(frame);
    QImage before;
    if (disposal == 3) {
      before = screen.copy();
      if (before.isNull()) throw std::bad_alloc();
    }
    DrawFrame(screen, frame);
    // A picture that stays whole shares the screen's pixels until the screen is drawn on.
    QImage picture = Compact(screen);
    kept += picture.sizeInBytes();
    if (kept > kMaxComposedBytes) throw std::runtime_error(kTooLarge);
    out.push_back(std::move(picture));
    if (disposal == 2) ClearArea(screen, frame.GetBoundsRect());
    if (disposal == 3) CopyArea(screen, before, frame.GetBoundsRect());
  }
  return out;
}

bool IsAnimatedGif(const TGIFImage& gif) {
  if (PictureFrameCount(gif) > 1) return true;
  if (gif.Frames().GetCount() == 0) return false;
  for (const auto& e : gif.Frames()[0]->ExtensionList())
    if (e->GetExtensionLabel() == 0xFF) return true;
  return false;
}

std::optional<int> LoopCount(const TGIFImage& gif) {
  if (gif.Frames().GetCount() == 0) return std::nullopt;
  // Our own writer puts the loop block after the control block, others before it.
  for (const auto& e : gif.Frames()[0]->ExtensionList())
    if (QByteArray(e->ClassName()) == "TGIFAppExtNSLoop")
      return static_cast<const TGIFAppExtNSLoop*>(e.get())->LoopCount;
  return std::nullopt;
}

int LoopSpinOf(int loopCount) { return loopCount == 0 ? 0 : loopCount + 1; }

int ChoiceOfDisposal(int disposal) {
  switch (disposal) {
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return 0;
  }
}

TGifSource ReadGifSource(const QString& path) {
  TGIFImage gif;
  gif.LoadFromFile(path);
  TGifSource source;
  source.path = path;
  source.screen = ScreenOf(gif);
  source.animated = IsAnimatedGif(gif);
  source.loopCount = LoopCount(gif);
  source.cutShort = gif.CutShort();
  std::vector<QImage> pictures = ComposeFrames(gif);
  if (pictures.empty())
    throw std::runtime_error(
        QStringLiteral("The file %1 holds no picture.").arg(path).toStdString());
  size_t k = 0;
  for (const auto& f : gif.Frames()) {
    if (f->GetEmpty()) continue;
    TSourceFrame frame;
    frame.picture = std::move(pictures[k++]);
    if (const TGIFGraphicControlExtension* gce = f->ControlExtension()) {
      frame.delay = gce->GetDelay();
      frame.disposal = gce->GetDisposal();
    }
    source.frames.push_back(std::move(frame));
  }
  return source;
}

}  // namespace gifframes
