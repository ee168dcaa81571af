// Small builders for GIF tests: frames from index arrays, and the image as bytes.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <memory>
#include <vector>

#include "codecs/gif/gif_image.h"

namespace giftest {

inline QByteArray Save(const TGIFImage& gif) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  gif.SaveToStream(buf);
  return bytes;
}

inline void Load(TGIFImage& gif, const QByteArray& bytes) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  gif.LoadFromStream(buf);
}

// A grey ramp of n colours.
inline void FillTable(TGIFColorMap& map, int n) {
  for (int i = 0; i < n; ++i)
    map.Add(TColor::fromRGB(i * 255 / std::max(1, n - 1), i % 7, 255 - i));
}

// Appends a frame with the given indices and, when colors > 0, a local table of that size.
inline TGIFSubImage& AddFrame(TGIFImage& gif, int left, int top, int width, int height,
                              const std::vector<std::uint8_t>& pixels, int colors = 0) {
  auto frame = std::make_unique<TGIFSubImage>(&gif);
  frame->SetBounds(left, top, width, height);
  if (!pixels.empty()) frame->PixelData() = pixels;
  if (colors > 0) FillTable(frame->LocalColorMap(), colors);
  TGIFSubImage& ref = *frame;
  gif.Add(std::move(frame));
  return ref;
}

inline TGIFGraphicControlExtension& AddControl(TGIFSubImage& frame, int delay, int disposal,
                                               int transparent = -1) {
  auto gce = std::make_unique<TGIFGraphicControlExtension>(&frame);
  auto& ref = *gce;
  frame.ExtensionList().Add(std::move(gce));
  ref.SetDelay(delay);
  ref.SetDisposal(disposal);
  if (transparent >= 0) {
    ref.SetTransparent(true);
    ref.SetTransparentColorIndex(transparent);
  }
  return ref;
}

inline void AddLoop(TGIFSubImage& frame, int count) {
  auto loop = std::make_unique<TGIFAppExtNSLoop>(&frame);
  loop->LoopCount = std::uint16_t(count);
  frame.ExtensionList().Add(std::move(loop));
}

inline void AddComment(TGIFSubImage& frame, const QByteArrayList& lines) {
  auto c = std::make_unique<TGIFCommentExtension>(&frame);
  c->CommentLines = lines;
  frame.ExtensionList().Add(std::move(c));
}

// Deterministic pixels mixing runs and noise, all below `colors`.
inline std::vector<std::uint8_t> Pattern(int width, int height, int colors, unsigned seed = 1) {
  std::vector<std::uint8_t> p(size_t(width) * height);
  unsigned s = seed * 2654435761u + 1;
  for (size_t i = 0; i < p.size(); ++i) {
    s = s * 1103515245u + 12345u;
    const bool run = (i / 37) % 3 == 0;
    p[i] = std::uint8_t((run ? (i / 37) : (s >> 16)) % unsigned(colors));
  }
  return p;
}

// Collects warnings of an image.
struct Warnings {
  QStringList messages;
  void Attach(TGIFImage& gif) {
    gif.OnWarningMessage = [this](TGIFPersistent*, int, const QString& m) { messages << m; };
  }
};

}  // namespace giftest
