// Second opinions on GIF files for the codec tests: giflib's decode (DGifSlurp) and
// gifsicle's --info, reduced to what the program's model must agree with.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstring>
#include <vector>

#include "codecs/gif/gif_image.h"
#include "support/test_support.h"

namespace giforacle {

// Reduces what giflib and gifsicle say about a GIF to plain structs and checks the program's
// TGIFImage against them. Decode turns bytes into a Gif, Coalesce draws its frames into pictures,
// and ExpectSame compares a Gif with the model frame by frame. GifsicleInfo parses the tool's text
// report into an Info, which ExpectSameAsGifsicle holds against the same model. Both checks go
// through ImageFrames first, so that frame i of the model lines up with image i of the reference.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<QRgb> palette;  // the active table
  // They stay -1 when the frame has no graphic control extension. transparent is also -1 when the
  // extension is there but marks no colour, because giflib's NO_TRANSPARENT_COLOR is -1.
  int delay = -1, disposal = -1, transparent = -1;
};

struct Gif {
  bool ok = false;
  int width = 0, height = 0;
  int loop = -1;  // -1: no loop extension
  std::vector<Frame> frames;
};

inline std::vector<QRgb> Palette(const ColorMapObject* map) {
  std::vector<QRgb> p;
  if (!map) return p;
  for (int i = 0; i < map->ColorCount; ++i)
    p.push_back(qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
  return p;
}

inline Gif Decode(const QByteArray& bytes) {
  struct Src {
    const QByteArray* data;
    int pos;
  } src{&bytes, 0};
  // Copies the smaller of n and what is left: with 10 bytes left and n = 16 it returns 10, and
  // giflib takes the short count as a failed read.
  auto reader = [](GifFileType* g, GifByteType* buf, int n) -> int {
    auto* s = static_cast<Src*>(g->UserData);
    const int k = std::max(0, std::min<int>(n, int(s->data->size()) - s->pos));
    std::memcpy(buf, s->data->constData() + s->pos, size_t(k));
    s->pos += k;
    return k;
  };
  Gif out;
  int err = 0;
  GifFileType* g = DGifOpen(&src, reader, &err);
  if (!g) return out;
  // ok waits for the whole file to be read, so a file that breaks off in a later image yields no
  // frames at all.
  if (DGifSlurp(g) == GIF_OK) {
    out.ok = true;
    out.width = g->SWidth;
    out.height = g->SHeight;
    for (int i = 0; i < g->ImageCount; ++i) {
      const SavedImage& s = g->SavedImages[i];
      Frame f;
      f.left = s.ImageDesc.Left;
      f.top = s.ImageDesc.Top;
      f.width = s.ImageDesc.Width;
      f.height = s.ImageDesc.Height;
      // Copied because DGifCloseFile frees RasterBits. The rows are in display order even for an
      // interlaced image, as DGifSlurp sorts them.
      f.pixels.assign(s.RasterBits, s.RasterBits + size_t(f.width) * f.height);
      f.palette = Palette(s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : g->SColorMap);
      GraphicsControlBlock gcb;
      if (DGifSavedExtensionToGCB(g, i, &gcb) == GIF_OK) {
        f.delay = gcb.DelayTime;
        f.disposal = gcb.DisposalMode;
        f.transparent = gcb.TransparentColor;
      }
      // The loop count spans two blocks: the 11-byte application name, then a continuation with 1
      // in the low three bits of its first byte and the count after it, low byte first. Bytes 01
      // 2C 01 give 0x2C | 0x01 << 8 = 300. The scan ends one block early because it reads block e
      // + 1.
      for (int e = 0; e + 1 < s.ExtensionBlockCount; ++e) {
        const ExtensionBlock& b = s.ExtensionBlocks[e];
        const ExtensionBlock& n = s.ExtensionBlocks[e + 1];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            (std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 ||
             std::memcmp(b.Bytes, "ANIMEXTS1.0", 11) == 0) &&
            n.Function == CONTINUE_EXT_FUNC_CODE && n.ByteCount >= 3 && (n.Bytes[0] & 7) == 1)
          out.loop = n.Bytes[1] | (n.Bytes[2] << 8);
      }
      out.frames.push_back(std::move(f));
    }
  }
  DGifCloseFile(g, &err);
  return out;
}

// The pictures a viewer shows, frame by frame (opaque pixels; never-drawn ones transparent).
inline std::vector<QImage> Coalesce(const Gif& gif) {
  std::vector<QImage> shown;
  QImage canvas(gif.width, gif.height, QImage::Format_ARGB32);
  canvas.fill(0);
  for (const Frame& f : gif.frames) {
    // Taken before the frame is drawn, since disposal 3 has to bring back this state. QImage
    // shares the data until the first setPixel.
    const QImage before = canvas;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const int i = f.pixels[size_t(y) * f.width + x];
        const int cx = f.left + x, cy = f.top + y;
        // A transparent pixel leaves what earlier frames drew. Parts of a frame outside the screen
        // are cut off, as setPixel needs a position inside the image.
        if (i == f.transparent || cx >= gif.width || cy >= gif.height) continue;
        canvas.setPixel(cx, cy, i < int(f.palette.size()) ? f.palette[size_t(i)] : qRgb(0, 0, 0));
      }
    // Stored before the disposal, which only prepares the canvas for the next frame.
    shown.push_back(canvas);
    if (f.disposal == 2) {
      for (int y = f.top; y < std::min(gif.height, f.top + f.height); ++y)
        for (int x = f.left; x < std::min(gif.width, f.left + f.width); ++x)
          canvas.setPixel(x, y, 0);
    } else if (f.disposal == 3) {
      canvas = before;
    }
  }
  return shown;
}

inline QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The frames that hold pixels (a model may end with one that holds only extensions).
inline std::vector<const TGIFSubImage*> ImageFrames(const TGIFImage& gif) {
  // The pointers are borrowed from the image's own frames and must not outlive them.
  std::vector<const TGIFSubImage*> v;
  for (const auto& f : gif.Frames())
    if (!f->GetEmpty()) v.push_back(f.get());
  return v;
}

// Returns the count of the first loop extension found, or -1 without one, the same mark Gif and
// Info use.
inline int LoopCount(const TGIFImage& gif) {
  for (const auto& f : gif.Frames())
    for (const auto& e : f->ExtensionList())
      if (QByteArray(e->ClassName()) == "TGIFAppExtNSLoop")
        return static_cast<const TGIFAppExtNSLoop*>(e.get())->LoopCount;
  return -1;
}

// Frames, bounds, indices, active palette, delay, disposal, transparent index and loop count.
inline void ExpectSame(const TGIFImage& ours, const Gif& ref, const QString& what) {
  SCOPED_TRACE(what.toStdString());
  ASSERT_TRUE(ref.ok) << "giflib could not read it";
  EXPECT_EQ(ours.GetWidth(), ref.width);
  EXPECT_EQ(ours.GetHeight(), ref.height);
  EXPECT_EQ(LoopCount(ours), ref.loop);
  const auto frames = ImageFrames(ours);
  // An ASSERT leaves this function, so the loop below can index both lists with i.
  ASSERT_EQ(frames.size(), ref.frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const TGIFSubImage& f = *frames[i];
    const Frame& r = ref.frames[i];
    EXPECT_EQ(f.GetBoundsRect(), QRect(r.left, r.top, r.width, r.height));
    EXPECT_TRUE(f.PixelData() == r.pixels) << "indices differ";
    const QVector<QRgb> pal = f.GetActiveColorMap().CreateLogicalPalette();
    // Our tables keep the colours in use; the file pads them with black to 2^n.
    ASSERT_LE(size_t(pal.size()), r.palette.size());
    // Compares just the model's entries: with 5 colours in use and a file table of 8, the first 5
    // must match. The size check above keeps std::equal from reading past the file's table.
    EXPECT_TRUE(std::equal(pal.begin(), pal.end(), r.palette.begin())) << "palette differs";
    const auto* gce = f.ControlExtension();
    EXPECT_EQ(gce ? gce->GetDelay() : -1, r.delay);
    EXPECT_EQ(gce ? gce->GetDisposal() : -1, r.disposal);
    EXPECT_EQ(f.HasTransparency() ? gce->GetTransparentColorIndex() : -1, r.transparent);
  }
}

// What gifsicle --info reports per frame.
struct InfoFrame {
  QRect bounds;
  int delay = 0;  // hundredths
  // Stands when the report names no disposal, and equals DisposalName(0).
  QString disposal = "none";
  int transparent = -1;
};
struct Info {
  bool ok = false;
  int loop = -1;  // 0 for ever
  std::vector<InfoFrame> frames;
};

// Reads the report line by line: an image line opens a new frame, and the properties on it or on
// the lines after it go to the newest frame. ok stays false when the tool fails.
inline Info GifsicleInfo(const QString& path) {
  Info info;
  QByteArray out;
  if (testsupport::run("gifsicle", {"--info", path}, &out) != 0) return info;
  info.ok = true;
  // The position is optional; without it captures 3 and 4 are empty and toInt makes them 0.
  static const QRegularExpression image(R"(\+ image #\d+ (\d+)x(\d+)(?: at (\d+),(\d+))?)");
  static const QRegularExpression transparent(R"(transparent (\d+))");
  static const QRegularExpression disposal(R"(disposal (\w+))");
  static const QRegularExpression delay(R"(delay (\d+)\.(\d\d)s)");
  static const QRegularExpression loop(R"(loop count (\d+))");
  for (const QString& line : QString::fromUtf8(out).split('\n')) {
    if (line.contains("loop forever")) info.loop = 0;
    if (auto m = loop.match(line); m.hasMatch()) info.loop = m.captured(1).toInt();
    if (auto m = image.match(line); m.hasMatch()) {
      InfoFrame f;
      f.bounds = QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                       m.captured(2).toInt());
      info.frames.push_back(f);
    }
    // Lines before the first image have no frame to belong to, and back() needs one. The loop
    // count is matched above this, so it is found there too.
    if (info.frames.empty()) continue;
    if (auto m = transparent.match(line); m.hasMatch())
      info.frames.back().transparent = m.captured(1).toInt();
    if (auto m = disposal.match(line); m.hasMatch()) info.frames.back().disposal = m.captured(1);
    // Seconds with two decimals become hundredths: "1.25s" gives 1 * 100 + 25 = 125.
    if (auto m = delay.match(line); m.hasMatch())
      info.frames.back().delay = m.captured(1).toInt() * 100 + m.captured(2).toInt();
  }
  return info;
}

// Gives gifsicle's word for disposals 0 to 3 and the bare number for others, so an odd value shows
// up in the failure message.
inline QString DisposalName(int d) {
  static const char* names[] = {"none", "asis", "background", "previous"};
  return d >= 0 && d < 4 ? names[d] : QString::number(d);
}

inline void ExpectSameAsGifsicle(const TGIFImage& ours, const QString& path) {
  SCOPED_TRACE(path.toStdString());
  const Info info = GifsicleInfo(path);
  ASSERT_TRUE(info.ok);
  // gifsicle reports "loop count N" only for N > 0, forever for 0.
  EXPECT_EQ(LoopCount(ours), info.loop);
  const auto frames = ImageFrames(ours);
  ASSERT_EQ(frames.size(), info.frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto* gce = frames[i]->ControlExtension();
    EXPECT_EQ(frames[i]->GetBoundsRect(), info.frames[i].bounds) << i;
    // A missing extension counts as 0 here, not -1 as in ExpectSame, because the defaults of
    // InfoFrame do not tell a missing delay from a zero one.
    EXPECT_EQ(gce ? gce->GetDelay() : 0, info.frames[i].delay) << i;
    EXPECT_EQ(DisposalName(gce ? gce->GetDisposal() : 0), info.frames[i].disposal) << i;
    EXPECT_EQ(frames[i]->HasTransparency() ? gce->GetTransparentColorIndex() : -1,
              info.frames[i].transparent)
        << i;
  }
}

}  // namespace giforacle
