// The image views' bitmap, load and save by extension, and the colour commands.
#include "codecs/image_views/image_view.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <algorithm>
#include <cstring>

#include "codecs/bmp_file.h"
#include "codecs/image_views/ie_gif.h"
#include "codecs/image_views/ie_jpeg.h"
#include "codecs/image_views/ie_png.h"
#include "codecs/image_views/ie_quantizer.h"
#include "codecs/picture.h"
#include "platform/checked_file.h"
#include "platform/regular_file.h"

// Holds one image in any of six pixel layouts, carries it between files or streams and memory, and
// applies the colour commands to it. Colour reads in conversions, counting and transparency go
// through `PixelRGB`, so a new layout must be handled there and in `BytesPerPixel`. A load picks
// its codec by extension, fills a local bitmap and parameter copy, and replaces the members only
// once nothing failed. Codecs share `Progress`, whose abort flag is reset before each load or save
// and tested afterwards.
bool IESizeAllowed(std::int64_t width, std::int64_t height) {
  // Sides are tested before the product, which then cannot overflow. Both limits matter: 32767 ×
  // 32767 passes the side test but is about sixteen times the 67,108,864 pixels allowed.
  return width > 0 && height > 0 && width <= kIEMaxSide && height <= kIEMaxSide &&
         width * height <= kIEMaxPixels;
}

int TIEBitmap::BytesPerPixel() const {
  switch (format_) {
    case TIEPixelFormat::None:
      return 0;
    case TIEPixelFormat::Bw1:
    case TIEPixelFormat::Pal8:
    case TIEPixelFormat::Gray8:
      return 1;
    case TIEPixelFormat::Gray16:
      return 2;
    case TIEPixelFormat::Rgb24:
      return 3;
    case TIEPixelFormat::Cmyk:
      return 4;
  }
  return 0;
}

bool TIEBitmap::Allocate(int width, int height, TIEPixelFormat format) {
  if (!IESizeAllowed(width, height) || format == TIEPixelFormat::None) return false;
  width_ = width;
  height_ = height;
  format_ = format;
  // The fields above must be set first, as `RowBytes` derives from width and format. Rows have no
  // padding, and the zero fill leaves no stale pixels.
  data_.assign(std::size_t(RowBytes()) * height, 0);
  alpha_.clear();
  palette_.clear();
  return true;
}

void TIEBitmap::Clear() { *this = TIEBitmap(); }

void TIEBitmap::AddAlpha(std::uint8_t fill) {
  // An existing plane is kept whatever `fill` says; only a missing one is created.
  if (alpha_.empty()) alpha_.assign(std::size_t(width_) * height_, fill);
}

bool TIEBitmap::AlphaFullyOpaque() const {
  // Also true when there is no alpha plane, so callers that care test `HasAlpha` first.
  return std::all_of(alpha_.begin(), alpha_.end(), [](std::uint8_t a) { return a == 255; });
}

TIERGB TIEBitmap::PixelRGB(int x, int y) const {
  const std::uint8_t* p = Scanline(y);
  switch (format_) {
    case TIEPixelFormat::None:
      return {};
    case TIEPixelFormat::Bw1:
      return p[x] ? TIERGB{255, 255, 255} : TIERGB{};
    case TIEPixelFormat::Pal8:
      // An index past the end of the palette reads as black instead of running off the vector.
      return p[x] < palette_.size() ? palette_[p[x]] : TIERGB{};
    case TIEPixelFormat::Gray8:
      return TIERGB{p[x], p[x], p[x]};
    case TIEPixelFormat::Gray16: {
      std::uint16_t v;
      // Copied bytewise because the row pointer need not be aligned for 16-bit reads. Only the
      // high byte survives: 0x12FF gives grey 0x12.
      std::memcpy(&v, p + 2 * x, 2);
      const auto g = std::uint8_t(v >> 8);
      return TIERGB{g, g, g};
    }
    case TIEPixelFormat::Rgb24:
      return TIERGB{p[3 * x], p[3 * x + 1], p[3 * x + 2]};
    case TIEPixelFormat::Cmyk: {
      // Inks count up towards dark, so each is inverted and scaled by what black leaves. With C =
      // 55 and K = 155, red is 200 × 100 / 255 = 78.
      const int k = 255 - p[4 * x + 3];
      return TIERGB::FromRGB((255 - p[4 * x]) * k / 255, (255 - p[4 * x + 1]) * k / 255,
                             (255 - p[4 * x + 2]) * k / 255);
    }
  }
  return {};
}

void TIEBitmap::ConvertTo24() {
  if (format_ == TIEPixelFormat::Rgb24 || format_ == TIEPixelFormat::None) return;
  std::vector<std::uint8_t> out(std::size_t(width_) * height_ * 3);
  std::uint8_t* o = out.data();
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x, o += 3) {
      const TIERGB c = PixelRGB(x, y);
      o[0] = c.b, o[1] = c.g, o[2] = c.r;
    }
  // Swapped in only after the loop, since `PixelRGB` still reads the old data, format and palette
  // while it runs.
  data_ = std::move(out);
  format_ = TIEPixelFormat::Rgb24;
  palette_.clear();
}

void TIEBitmap::ConvertToBW() {
  if (format_ == TIEPixelFormat::Bw1 || format_ == TIEPixelFormat::None) return;
  std::vector<std::uint8_t> out(std::size_t(width_) * height_);
  std::uint8_t* o = out.data();
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      // Weights sum to 1000, so the threshold stays in integers: grey 128 gives exactly 128000 and
      // turns white, grey 127 black. Pure green (149685) turns white, pure red (76245) black.
      const TIERGB c = PixelRGB(x, y);
      *o++ = (c.r * 299 + c.g * 587 + c.b * 114) >= 128 * 1000 ? 1 : 0;
    }
  data_ = std::move(out);
  format_ = TIEPixelFormat::Bw1;
  palette_.clear();
}

QImage TIEBitmap::ToQImage() const {
  if (Empty()) return {};
  QImage img(width_, height_, QImage::Format_ARGB32);
  for (int y = 0; y < height_; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    const std::uint8_t* a = HasAlpha() ? AlphaScanline(y) : nullptr;
    for (int x = 0; x < width_; ++x) {
      const TIERGB c = PixelRGB(x, y);
      line[x] = qRgba(c.r, c.g, c.b, a ? a[x] : 255);
    }
  }
  return img;
}

void TIEBitmap::FromQImage(const QImage& image) {
  Clear();
  // A null or oversized image leaves the bitmap empty, which `LoadFromStream` takes as failure.
  if (image.isNull() || !Allocate(image.width(), image.height(), TIEPixelFormat::Rgb24)) return;
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  // Asked of the original image, because the ARGB32 copy has an alpha channel in every case.
  const bool alpha = image.hasAlphaChannel();
  if (alpha) AddAlpha();
  for (int y = 0; y < height_; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    std::uint8_t* p = Scanline(y);
    for (int x = 0; x < width_; ++x, p += 3) {
      p[0] = std::uint8_t(qBlue(line[x]));
      p[1] = std::uint8_t(qGreen(line[x]));
      p[2] = std::uint8_t(qRed(line[x]));
      if (alpha) AlphaScanline(y)[x] = std::uint8_t(qAlpha(line[x]));
    }
  }
}

// ---- TIEImage ----

namespace {
// Matches without regard to case; an unknown or missing extension gives an empty string, which
// load and save refuse.
QString formatOf(const QString& extension) {
  const QString e = extension.toLower();
  if (e == "gif") return "gif";
  if (e == "png") return "png";
  if (e == "jpg" || e == "jpeg" || e == "jpe") return "jpeg";
  if (e == "bmp") return "bmp";
  return {};
}
}  // namespace

bool TIEImage::LoadFromFile(const QString& fileName) {
  QFile f;
  if (!regularfile::OpenForReading(f, fileName)) return false;
  return LoadFromStream(f, QFileInfo(fileName).suffix());
}

bool TIEImage::LoadFromStream(QIODevice& stream, const QString& extension) {
  const QString fmt = formatOf(extension);
  Progress.Aborting = false;
  Progress.Failure.clear();
  TIEBitmap loaded;
  // Starts from the current settings, so the reader sees the caller's choices while a failed load
  // leaves `Params` untouched.
  TIOParams params = Params;
  if (fmt == "gif") {
    ReadGifStream(stream, loaded, params, false, false, Progress);
  } else if (fmt == "png") {
    if (!IsPngStream(stream)) return false;
    ReadPngStream(stream, loaded, params, false, Progress);
  } else if (fmt == "jpeg") {
    ReadJpegStream(stream, nullptr, loaded, params, Progress);
  } else if (fmt == "bmp") {
    // The size is checked before decoding, so an oversized header is refused before its pixels are
    // read.
    const QSize size = bmp::PeekSize(stream);
    if (!size.isValid() || !IESizeAllowed(size.width(), size.height())) return false;
    try {
      loaded.FromQImage(bmp::Read(stream));
    } catch (const EInvalidGraphic&) {
      return false;
    }
    // An alpha plane that is 255 throughout carries nothing, so it is dropped.
    if (loaded.HasAlpha() && loaded.AlphaFullyOpaque()) loaded.RemoveAlpha();
  } else {
    return false;
  }
  if (Progress.Aborting || loaded.Empty()) return false;
  Bitmap = std::move(loaded);
  Params = std::move(params);
  return true;
}

bool TIEImage::SaveToFile(const QString& fileName) {
  QByteArray data;
  {
    // The whole file is encoded in memory first, so a failed or aborted encode never touches the
    // target.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!SaveToStream(buffer, QFileInfo(fileName).suffix())) return false;
  }
  try {
    checkedfile::Replace(fileName, data);
  } catch (const EFileWriteError& e) {
    throw EInvalidGraphic(e.what());
  }
  return true;
}

bool TIEImage::SaveToStream(QIODevice& stream, const QString& extension) {
  const QString fmt = formatOf(extension);
  Progress.Aborting = false;
  if (Bitmap.Empty()) return false;
  if (fmt == "gif") {
    WriteGifStream(stream, Bitmap, Params, Progress);
  } else if (fmt == "png") {
    WritePngStream(stream, Bitmap, Params, Progress);
  } else if (fmt == "jpeg") {
    WriteJpegStream(stream, Bitmap, Params, Progress);
  } else if (fmt == "bmp") {
    QImageWriter writer(&stream, "bmp");
    if (!writer.write(Bitmap.ToQImage())) throw EInvalidGraphic(writer.errorString().toStdString());
  } else {
    return false;
  }
  // An abort shows only after the writer returns, so the stream may already hold partial output
  // when this is false.
  return !Progress.Aborting;
}

void TIEImage::Clear() {
  Bitmap.Clear();
  // Only the size is reset; the other format settings stay for the next image.
  Params.Width = Params.Height = 0;
}

void TIEImage::Assign(const TIEImage& other) {
  // `Progress` is not copied, so this image keeps its own callback and abort state.
  Bitmap = other.Bitmap;
  Params = other.Params;
}

int TIEImage::CalcColorCount() const {
  if (Bitmap.Empty()) return 0;
  // One flag for each of the 2^24 packed colours, so no pixel's value can index past the end.
  std::vector<bool> seen(1 << 24, false);
  int count = 0;
  for (int y = 0; y < Bitmap.Height(); ++y)
    for (int x = 0; x < Bitmap.Width(); ++x) {
      const int c = Bitmap.PixelRGB(x, y).Packed();
      if (!seen[c]) seen[c] = true, ++count;
    }
  return count;
}

void TIEImage::ReduceColors(int count) {
  if (Bitmap.Empty()) return;
  // Catches zero and negative counts too, before the cast below could turn one into a huge size.
  if (count < 3) {
    Bitmap.ConvertToBW();
    return;
  }
  // Gives the three-byte, blue-first pixels that the loop below steps through and overwrites.
  Bitmap.ConvertTo24();
  std::vector<TIERGB> palette(static_cast<std::size_t>(count));
  // The constructor fills `palette`, so it must be sized beforehand and outlive the loop.
  const TIEQuantizer q(Bitmap, palette, count);
  for (int y = 0; y < Bitmap.Height(); ++y) {
    std::uint8_t* p = Bitmap.Scanline(y);
    for (int x = 0; x < Bitmap.Width(); ++x, p += 3) {
      const int i = q.GetColorIndex(TIERGB{p[0], p[1], p[2]});
      // A pixel without a usable index, such as −1, keeps its colour.
      if (i < 0 || i >= count) continue;
      p[0] = palette[i].b, p[1] = palette[i].g, p[2] = palette[i].r;
    }
  }
}

void TIEImage::SetTransparentColor(TIERGB colour) {
  if (Bitmap.Empty()) return;
  // Does nothing if a plane exists, so transparency set earlier survives and repeated calls add
  // up.
  Bitmap.AddAlpha();
  for (int y = 0; y < Bitmap.Height(); ++y) {
    std::uint8_t* a = Bitmap.AlphaScanline(y);
    for (int x = 0; x < Bitmap.Width(); ++x)
      if (Bitmap.PixelRGB(x, y) == colour) a[x] = 0;
  }
}
