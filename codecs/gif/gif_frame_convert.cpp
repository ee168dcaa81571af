// Frame conversion and rendering.
#include "codecs/gif/gif_frame_convert.h"

#include <algorithm>
#include <functional>

#include "codecs/gif/gif_optimize.h"
#include "codecs/gif/gif_quantizer.h"

namespace {
// Turns bitmaps into GIF frames and frames back into bitmaps. A bitmap is first brought to a
// palette, then AssignReduced stores it with AssignImage and lets ApplyMask move see-through
// pixels to an extra transparent table entry. The other way, RenderFrame writes palette indexes
// and a one-bit mask, and GetBitmap keeps that result per frame behind a lock. The Add functions
// create a frame for the target image, fill it and append it last, so an exception in between
// leaves the frame list as it was.
void Report(const TGIFSubImage& frame, TProgressStage stage, int percent, const char* message) {
  if (frame.Image())
    frame.Image()->Progress(const_cast<TGIFSubImage*>(&frame), stage, percent,
                            stage != TProgressStage::Running, message);
}

bool HasSeeThroughPixels(const QImage& bitmap) {
  return bitmap.hasAlphaChannel() && HasSeeThroughPixelsAsTrueColour(bitmap);
}

// The list is written to memory and read back, which builds new extension objects for `frame`
// instead of sharing the source's.
void CopyExtensions(TGIFSubImage& frame, const TGIFSubImage& source) {
  if (source.ExtensionList().GetCount() == 0) return;
  TGIFOutStream out;
  source.ExtensionList().SaveToStream(out);
  out.WriteByte(0x3B);  // stops the list reader
  TGIFReadStream in(reinterpret_cast<const std::uint8_t*>(out.Data().constData()),
                    out.Data().size());
  frame.ExtensionList().LoadFromStream(in);
}
}  // namespace

void AssignFrame(TGIFSubImage& frame, const TGIFSubImage& source) {
  if (&frame == &source) return;
  frame.Clear();
  if (!source.GetEmpty()) {
    // Must precede the pixels: a changed size makes SetBounds allocate a zeroed buffer, which
    // would replace pixels copied earlier. It can also widen the logical screen of the frame's
    // image.
    frame.SetBounds(source.Left(), source.Top(), source.Width(), source.Height());
    frame.SetInterlaced(source.GetInterlaced());
    frame.PixelData() = source.PixelData();
    // Only the local table is copied. A frame drawn with the global table needs the same global
    // table in its new image.
    frame.LocalColorMap().Assign(source.LocalColorMap());
  }
  CopyExtensions(frame, source);
}

// The threshold splits at 128: alpha 127 gives mask pixel 1, alpha 128 gives 0. ApplyMask reads
// these pixels by index, not by colour.
QImage AlphaMask(const QImage& bitmap) {
  const QImage a = bitmap.convertToFormat(QImage::Format_ARGB32);
  QImage mask(a.width(), a.height(), QImage::Format_Indexed8);
  QVector<QRgb> table(256, qRgb(0, 0, 0));
  table[1] = qRgb(255, 255, 255);
  mask.setColorTable(table);
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    uchar* dst = mask.scanLine(y);
    for (int x = 0; x < a.width(); ++x) dst[x] = qAlpha(src[x]) < 128 ? 1 : 0;
  }
  return mask;
}

void AssignFrame(TGIFSubImage& frame, const QImage& bitmap) {
  AssignFrame(frame, bitmap, HasSeeThroughPixels(bitmap));
}

namespace {
// The frame takes the palette bitmap `cached`; pixels under the mask (when there is one) become
// transparent.
void AssignReduced(TGIFSubImage& frame, QImage cached, const std::function<QImage()>& mask) {
  // The palette bitmap carries opaque entries only; transparency comes from the mask.
  if (cached.format() == QImage::Format_Indexed8) {
    // AssignImage makes its own transparent entry for table colours with alpha below 128. Raising
    // alpha to 255 (0x00FF0000 becomes 0xFFFF0000) prevents this, so that ApplyMask adds the only
    // one.
    QVector<QRgb> table = cached.colorTable();
    for (QRgb& c : table) c |= 0xFF000000u;
    cached.setColorTable(table);
  }
  Report(frame, TProgressStage::Starting, 0, gifmsg::Converting);
  try {
    frame.AssignImage(cached);
    if (mask) ApplyMask(frame, mask());
  } catch (...) {
    Report(frame, TProgressStage::Ending, 0, gifmsg::Converting);
    throw;
  }
  Report(frame, TProgressStage::Ending, 100, gifmsg::Converting);
}
}  // namespace

bool IsReducedBitmap(const QImage& bitmap) {
  const TPixelFormat format = PixelFormatOf(bitmap);
  return !bitmap.isNull() && bitmap.width() > 0 && bitmap.height() > 0 &&
         format != TPixelFormat::pf1bit && format != TPixelFormat::pf8bit;
}

QImage ReduceFrameBitmap(const QImage& bitmap, int reductionMode, int ditherMethod,
                         int paletteBits) {
  QImage work = bitmap;  // the caller's bitmap is left as it is
  QImage reduced = ReduceGraphicColors(work, reductionMode, ditherMethod, {}, paletteBits);
  // An unknown mode or method reduces to nothing.
  if (reduced.isNull()) throw GIFException(gifmsg::ImageEmpty);
  return reduced;
}

namespace {
void AssignFrameOf(TGIFSubImage& frame, const QImage& bitmap, bool transparent, QImage cached) {
  std::function<QImage()> mask;
  // The lambda holds the bitmap by reference, which works because AssignReduced calls it before
  // returning. The mask needs the original, whose alpha the reduced bitmap does not keep.
  if (transparent) mask = [&bitmap] { return AlphaMask(bitmap); };
  AssignReduced(frame, std::move(cached), mask);
}
}  // namespace

void AssignFrame(TGIFSubImage& frame, const QImage& bitmap, bool transparent) {
  frame.Clear();
  if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) return;
  QImage cached;
  if (!IsReducedBitmap(bitmap)) {
    cached = bitmap.convertToFormat(QImage::Format_Indexed8);
  } else {
    const TGIFImage* image = frame.Image();
    // A frame without an image is reduced with mode 7, method 1 and 8 palette bits.
    // AssignFrameAsTrueColour has to use the same three defaults to give the same frame.
    cached = ReduceFrameBitmap(bitmap, image ? image->ColorReductionMode : 7,
                               image ? image->DitherMethod : 1, image ? image->PaletteBits : 8);
  }
  AssignFrameOf(frame, bitmap, transparent, std::move(cached));
}

bool HasSeeThroughPixelsAsTrueColour(const QImage& bitmap) {
  if (bitmap.format() == QImage::Format_Indexed8) {
    // Entry by entry; the pixels are looked at only when some entry is see-through.
    const std::array<QRgb, 256> entries = TrueColourEntries(bitmap);
    if (std::none_of(entries.begin(), entries.end(), [](QRgb c) { return qAlpha(c) < 128; }))
      return false;
    // A see-through entry that no pixel uses must not count, or the frame would get a mask with
    // nothing set.
    const std::array<bool, 256> used = UsedIndexes(bitmap);
    for (int i = 0; i < 256; ++i)
      if (used[size_t(i)] && qAlpha(entries[size_t(i)]) < 128) return true;
    return false;
  }
  const QImage a = bitmap.convertToFormat(QImage::Format_ARGB32);
  const int w = a.width(), h = a.height();
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    for (int x = 0; x < w; ++x)
      if (qAlpha(row[x]) < 128) return true;
  }
  return false;
}

void AssignFrameAsTrueColour(TGIFSubImage& frame, const QImage& bitmap) {
  if (bitmap.format() == QImage::Format_Indexed8 && !bitmap.isNull()) {
    const TGIFImage* image = frame.Image();
    // Reduced before Clear: when this gives a null bitmap, the frame is still untouched and the
    // 32-bit path at the end takes over.
    QImage cached =
        ReducePaletteBitmap(bitmap, image ? image->ColorReductionMode : 7,
                            image ? image->DitherMethod : 1, image ? image->PaletteBits : 8);
    if (!cached.isNull()) {
      frame.Clear();
      // The mask the 32-bit copy's alpha gives, from the entries' alpha.
      const std::array<QRgb, 256> entries = TrueColourEntries(bitmap);
      std::array<uchar, 256> clear{};
      // One flag per table entry replaces an alpha test per pixel: if entry 5 has alpha 0,
      // clear[5] is 1 and a source pixel of 5 becomes mask pixel 1.
      for (int i = 0; i < 256; ++i) clear[size_t(i)] = qAlpha(entries[size_t(i)]) < 128 ? 1 : 0;
      std::function<QImage()> mask;
      // Without a used see-through entry `mask` stays empty and AssignReduced skips ApplyMask,
      // which would also sort the table.
      if (HasSeeThroughPixelsAsTrueColour(bitmap))
        mask = [&bitmap, &clear] {
          const int width = bitmap.width(), height = bitmap.height();
          QImage m(width, height, QImage::Format_Indexed8);
          QVector<QRgb> table(256, qRgb(0, 0, 0));
          table[1] = qRgb(255, 255, 255);
          m.setColorTable(table);
          for (int y = 0; y < height; ++y) {
            const uchar* src = bitmap.constScanLine(y);
            uchar* dst = m.scanLine(y);
            for (int x = 0; x < width; ++x) dst[x] = clear[src[x]];
          }
          return m;
        };
      AssignReduced(frame, std::move(cached), mask);
      return;
    }
  }
  AssignFrame(frame, bitmap.convertToFormat(QImage::Format_ARGB32));
}

void ApplyMask(TGIFSubImage& frame, const QImage& mask) {
  if (frame.GetEmpty() || mask.isNull()) return;
  TGIFColorMap& table = frame.LocalColorMap();
  // Runs before the fullness test and before the new index is taken, so both refer to the table as
  // sorting leaves it.
  SortByUsage(frame);
  if (table.Count() == 0 || table.Count() >= 256) return;
  // A new entry even if black is already there: sharing an index would make the picture's real
  // black pixels see-through.
  const int t = table.Add(clr::Black);
  // Palette masks are judged by index, whatever their colours; other masks by colour, where
  // anything but black counts as set.
  const bool indexed = mask.format() == QImage::Format_Indexed8 ||
                       mask.format() == QImage::Format_Mono ||
                       mask.format() == QImage::Format_MonoLSB;
  const QImage m = indexed ? mask : mask.convertToFormat(QImage::Format_RGB32);
  bool any = false;
  const int w = std::min(frame.Width(), m.width()), h = std::min(frame.Height(), m.height());
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = frame.GetRowPointer(y);
    for (int x = 0; x < w; ++x) {
      const bool set = indexed ? m.pixelIndex(x, y) != 0 : (m.pixel(x, y) & 0xFFFFFFu) != 0;
      if (set) {
        row[x] = std::uint8_t(t);
        any = true;
      }
    }
  }
  // No pixel was hit, so the extra entry is taken back and no transparency is set.
  if (!any) {
    table.Delete(t);
    return;
  }
  TGIFGraphicControlExtension& gce = EnsureControlExtension(frame);
  gce.SetTransparent(true);
  gce.SetTransparentColorIndex(t);
}

TPalette FramePalette(const TGIFSubImage& frame, bool dithered) {
  if (dithered) return CreateWebSafePalette();
  return frame.GetActiveColorMap().CreateLogicalPalette();
}

TFrameBitmap RenderFrame(const TGIFSubImage& frame, bool needMask, bool dithered) {
  TFrameBitmap out;
  if (frame.GetEmpty()) return out;
  Report(frame, TProgressStage::Starting, 0, gifmsg::Rendering);
  const int w = frame.Width(), h = frame.Height();
  const int t = frame.TransparentIndex();
  std::vector<std::uint8_t> bits;
  bool anyBit = false;
  // Rows of the working mask are padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2 = 4
  // bytes.
  const int maskStride = (w + 15) / 16 * 2;
  if (needMask && t >= 0) bits.assign(size_t(maskStride) * h, 0);
  {
    TDIBWriter writer(out.Bitmap, FramePalette(frame, dithered), w, h, TPixelFormat::pf8bit);
    const TGIFColorMap& map = frame.GetActiveColorMap();
    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer ditherer(w, lookup);
    int fill = 0;
    if (dithered && t >= 0) {
      const TGIFColor c = t < map.Count() ? map.Entry(t) : TGIFColor{};
      auto mulDiv = [](int a, int b, int c) { return (a * b + c / 2) / c; };
      fill = mulDiv(36, c.red, 51) + mulDiv(6, c.green, 51) + c.blue / 51 + 1;
    }
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* src = frame.PixelData().data() + size_t(y) * w;
      std::uint8_t* dst = writer.GetRow(y);
      std::uint8_t* maskRow = bits.empty() ? nullptr : bits.data() + size_t(y) * maskStride;
      if (!dithered) {
        std::copy(src, src + w, dst);
        if (maskRow)
          for (int x = 0; x < w; ++x)
            if (src[x] == t) {
              // The leftmost pixel is the highest bit, as Format_Mono expects: x = 10 sets 0x20 in
              // byte 1.
              maskRow[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
              anyBit = true;
            }
      } else {
        // The whole row is filled first because the loop below leaves see-through pixels
        // unwritten.
        if (maskRow) std::fill(dst, dst + w, std::uint8_t(std::min(fill, 255)));
        // The ditherer owns the column. Testing both ends lets a row run in either direction.
        while (ditherer.Column() >= 0 && ditherer.Column() < w) {
          const int x = ditherer.Column();
          if (maskRow && src[x] == t) {
            maskRow[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
            anyBit = true;
            // No colour is mapped here, but the column must still move or the loop would stay on
            // this pixel.
            ditherer.SkipColumn();
            continue;
          }
          const TGIFColor c = src[x] < map.Count() ? map.Entry(src[x]) : TGIFColor{};
          int r = c.red, g = c.green, b = c.blue;
          dst[x] = std::uint8_t(ditherer.MapPixel(r, g, b));
        }
        ditherer.NextRow();
      }
      if (y % 32 == 31) Report(frame, TProgressStage::Running, y * 100 / h, gifmsg::Rendering);
    }
  }
  // `Mask` stays null when no see-through pixel was met, and GetBitmap then makes no masked copy.
  if (anyBit) {
    out.Mask = QImage(w, h, QImage::Format_Mono);
    out.Mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Only the bytes that hold pixels are copied, since QImage pads its rows to 4 bytes and `bits`
    // to 2.
    const int bytes = (w + 7) / 8;
    for (int y = 0; y < h; ++y)
      std::copy_n(bits.data() + size_t(y) * maskStride, bytes, out.Mask.scanLine(y));
  }
  Report(frame, TProgressStage::Ending, 100, gifmsg::Rendering);
  return out;
}

QImage GetImageBitmap(const TGIFImage& image) {
  if (image.GetEmpty()) return QImage();
  const TGIFSubImage& first = *image.Frames().GetFrame(0);
  if (first.GetEmpty()) return QImage();
  if (first.Width() == image.GetWidth() && first.Height() == image.GetHeight())
    return RenderFrame(first, false).Bitmap;
  QImage screen;
  {
    TDIBWriter writer(screen, FramePalette(first), image.GetWidth(), image.GetHeight(),
                      TPixelFormat::pf8bit);
    writer.GetRow(0);
    // The part of the frame outside the screen is cut off. If nothing overlaps, the rectangle is
    // empty and the loop does not run.
    const QRect r =
        first.GetBoundsRect().intersected(QRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const std::uint8_t* src = first.PixelData().data() + size_t(y - first.Top()) * first.Width();
      std::copy_n(src + (r.left() - first.Left()), r.width(), writer.GetRow(y) + r.left());
    }
  }
  return screen;
}

void AssignGIFImage(TGIFImage& dest, const TGIFImage& source) {
  if (&dest == &source) return;
  // Kept aside because the source's handlers are installed during the copy; `restore` puts these
  // back on both ways out.
  const TGIFProgressEvent ownProgress = dest.OnProgress;
  const TGIFWarningEvent ownWarning = dest.OnWarningMessage;
  dest.Clear();
  dest.OnProgress = source.OnProgress;
  dest.OnWarningMessage = source.OnWarningMessage;
  auto restore = [&] {
    dest.OnProgress = ownProgress;
    dest.OnWarningMessage = ownWarning;
  };
  try {
    dest.Progress(&dest, TProgressStage::Starting, 0, false, gifmsg::Copying);
    // The header comes before the frames: SetBounds compares each frame with the logical screen
    // and would otherwise grow it from 0 by 0.
    dest.Header().Assign(source.Header());
    dest.PainterPriority = source.PainterPriority;
    dest.BackgroundFillColor = source.BackgroundFillColor;
    dest.PaintOptions = source.PaintOptions;
    dest.ColorReductionMode = source.ColorReductionMode;
    dest.DitherMethod = source.DitherMethod;
    dest.FixedFrameIndex = source.FixedFrameIndex;
    const int count = source.Frames().GetCount();
    for (int i = 0; i < count; ++i) {
      auto frame = std::make_unique<TGIFSubImage>(&dest);
      AssignFrame(*frame, *source.Frames().GetFrame(i));
      dest.Add(std::move(frame));
      dest.Progress(&dest, TProgressStage::Running, (i + 1) * 100 / count, false, gifmsg::Copying);
    }
    dest.Progress(&dest, TProgressStage::Ending, 100, true, gifmsg::Copying);
  } catch (...) {
    dest.Progress(&dest, TProgressStage::Ending, 0, true, gifmsg::Copying);
    restore();
    throw;
  }
  restore();
}

int AddBitmapFrame(TGIFImage& image, const QImage& bitmap) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  AssignFrame(*frame, bitmap);
  return image.Add(std::move(frame));
}

int AddReducedFrame(TGIFImage& image, const QImage& bitmap, QImage reduced) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->Clear();
  // `bitmap` must be the original: colours come from `reduced`, but see-through pixels are found
  // in the original's alpha.
  AssignFrameOf(*frame, bitmap, HasSeeThroughPixels(bitmap), std::move(reduced));
  return image.Add(std::move(frame));
}

int AddTrueColourFrame(TGIFImage& image, const QImage& bitmap) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  AssignFrameAsTrueColour(*frame, bitmap);
  return image.Add(std::move(frame));
}

int AddGIFImage(TGIFImage& image, const TGIFImage& source) {
  if (source.GetEmpty() || source.Frames().GetFrame(0)->GetEmpty()) return -1;
  const TGIFSubImage& first = *source.Frames().GetFrame(0);
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetBounds(first.Left(), first.Top(), first.Width(), first.Height());
  frame->PixelData() = first.PixelData();
  // Taking the active table carries global colours over, so pixels and the transparent index keep
  // their meaning in an image with another global table.
  frame->LocalColorMap().Assign(first.GetActiveColorMap());
  if (first.TransparentIndex() >= 0) {
    TGIFGraphicControlExtension& g = EnsureControlExtension(*frame);
    g.SetTransparent(true);
    g.SetTransparentColorIndex(first.TransparentIndex());
  }
  return image.Add(std::move(frame));
}

std::shared_ptr<const TFrameBitmap> TGIFSubImage::GetBitmap() const {
  // Held while rendering, so a second thread waits and gets the same bitmap. The mutex is not
  // recursive: a progress handler called from the rendering must not ask this frame for its
  // bitmap.
  std::lock_guard<std::mutex> lock(bitmapLock_);
  if (bitmap_) return bitmap_;
  if (GetEmpty()) return nullptr;
  auto out = std::make_shared<TFrameBitmap>(
      RenderFrame(*this, true, image_ ? image_->NeedsDithering() : false));
  if (!out->Mask.isNull()) {
    // In the premultiplied format 0 is a fully transparent pixel, so a set mask bit can simply
    // zero the pixel.
    out->Masked = out->Bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out->Masked.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(out->Masked.scanLine(y));
      const uchar* bits = out->Mask.constScanLine(y);
      for (int x = 0; x < out->Masked.width(); ++x)
        if (bits[x >> 3] & (0x80 >> (x & 7))) row[x] = 0;
    }
  }
  bitmap_ = std::move(out);
  return bitmap_;
}

void TGIFSubImage::FreeBitmap() const {
  std::lock_guard<std::mutex> lock(bitmapLock_);
  bitmap_.reset();
}

bool TGIFSubImage::HasBitmap() const {
  std::lock_guard<std::mutex> lock(bitmapLock_);
  return bitmap_ != nullptr;
}
