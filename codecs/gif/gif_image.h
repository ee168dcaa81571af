// The in-memory model of a GIF file: TGIFImage with its header (logical screen and global
// colour table), its frames (TGIFSubImage) and their extensions, read and written as GIF87a/89a.
//
// Model, for code that builds on it:
//  - TGIFImage owns Header() and Frames(); Frames() owns the TGIFSubImage frames in display
//    order; every frame owns its LocalColorMap() and ExtensionList() (extensions in file order,
//    written before the frame's descriptor).
//  - A frame's pixels are PixelData(): Width() x Height() palette indices, one byte each, rows
//    top to bottom; empty when the frame is empty. They index GetActiveColorMap(): the local
//    table when it has entries, else the global one when it has entries, else the empty local one.
//  - HasTransparency() and ControlExtension() are kept in step by TGIFGraphicControlExtension:
//    the first one created for a frame becomes its ControlExtension (add it to the list).
//  - Colour tables hold Count() entries (Capacity() allocated); CountUsage/RemapIndices act on
//    the pixels of the frames that use the table; NotifyChanged drops derived caches.
//  - Extensions are freed through their list (ExtensionList().Delete(ext)); a frame through
//    Frames().Delete(frame).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QVector>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "codecs/gif/gif_colormap.h"
#include "codecs/gif/gif_exception.h"
#include "codecs/gif/gif_extensions.h"
#include "codecs/gif/gif_item.h"
#include "codecs/gif/gif_painter.h"
#include "codecs/picture.h"
#include "platform/color.h"

class QPainter;

// Sizes a reader accepts before it allocates anything.
namespace giflimits {
inline constexpr int MaxSide = 32767;
inline constexpr qint64 MaxFramePixels = qint64(1) << 26;
// All frames of one file together, so that a small file cannot ask for gigabytes.
inline constexpr qint64 MaxTotalPixels = qint64(1) << 29;
// Comment, text and application data kept from one file (the rest is skipped): a GIF costs
// what its pictures cost, however long its extension blocks.
inline constexpr qint64 MaxExtensionBytes = qint64(1) << 20;
// A run of 0 bytes this long where a block should start ends the blocks, as the end of the
// data would: a header followed by nothing but zeros is not scanned to its end.
inline constexpr qint64 MaxZeroRun = qint64(64) << 10;
}  // namespace giflimits

class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* image);
  void Clear();
  void Assign(const TGIFHeader& source);
  // Clear, then take the table.
  void Assign(const TGIFColorMap& table);
  // Recomputes the packed byte from the tables (done before the header is written).
  void UpdatePackedFields() const;
  void SaveToStream(TGIFOutStream& stream) const override;
  void LoadFromStream(TGIFReadStream& stream) override;

  TColor GetBackgroundColor();
  int GetBitsPerPixel() const { return colorMap_.GetBitsPerPixel(); }
  int GetColorResolution() const { return colorMap_.GetBitsPerPixel() - 1; }
  TGIFGlobalColorMap& ColorMap() { return colorMap_; }
  const TGIFGlobalColorMap& ColorMap() const { return colorMap_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int w) { width_ = std::uint16_t(w); }
  void SetHeight(int h) { height_ = std::uint16_t(h); }
  std::uint8_t Packed() const { return packed_; }
  void SetPacked(std::uint8_t p) { packed_ = p; }
  std::uint8_t BackgroundColorIndex() const { return background_; }
  void SetBackgroundColorIndex(std::uint8_t i) { background_ = i; }
  std::uint8_t AspectRatio() const { return aspect_; }
  void SetAspectRatio(std::uint8_t a) { aspect_ = a; }

 private:
  std::uint16_t width_ = 0, height_ = 0;
  mutable std::uint8_t packed_ = 0;
  std::uint8_t background_ = 0, aspect_ = 0;
  TGIFGlobalColorMap colorMap_;
};

// A frame rendered for drawing.
struct TFrameBitmap {
  QImage Bitmap;  // pf8bit of the frame's size, colour table = FramePalette
  QImage Mask;    // Format_Mono, bit 1 where the pixel is transparent; null when none is
  QImage Masked;  // ARGB32 premultiplied: Bitmap with alpha 0 under the mask (null without one)
};

// MulDiv: a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFImage* image);
  ~TGIFSubImage() override;

  // Frees extensions, local table and pixels; bounds 0; no transparency.
  void Clear();
  bool GetEmpty() const { return pixels_.empty() || width_ == 0 || height_ == 0; }
  // Width x height zero bytes (nothing when the product is 0).
  void AllocateData();
  void FreeData() {
    coded_.reset();
    std::vector<std::uint8_t>().swap(pixels_);
  }
  // Raises "Image is empty" when there is still nothing.
  void RequireData();
  // The file ended inside this frame's image data, before all its pixels arrived.
  bool CutShort() const { return cutShort_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  // Reallocates the (zeroed) pixels when the size changes and enlarges the logical screen
  // to contain the frame. Raises "Invalid image dimensions" beyond the reader's limits.
  void SetBounds(int left, int top, int width, int height);
  QRect GetBoundsRect() const { return QRect(left_, top_, width_, height_); }
  bool GetInterlaced() const { return packed_ & 0x40; }
  void SetInterlaced(bool interlaced) {
    packed_ = std::uint8_t(interlaced ? packed_ | 0x40 : packed_ & ~0x40);
  }
  std::uint8_t Packed() const { return packed_; }

  TGIFColorMap& GetActiveColorMap();
  const TGIFColorMap& GetActiveColorMap() const;
  int GetBitsPerPixel() const { return localMap_.GetBitsPerPixel(); }
  int GetColorResolution() const { return localMap_.GetBitsPerPixel() - 1; }
  int GetPixel(int x, int y);
  std::uint8_t* GetRowPointer(int y);
  int GetRequiredVersion() const override;

  // Writable pixels: the kept coded data (below) no longer holds.
  std::vector<std::uint8_t>& PixelData() {
    coded_.reset();
    return pixels_;
  }
  const std::vector<std::uint8_t>& PixelData() const { return pixels_; }
  // Image data coded before the write, for a table of `colorCount` entries and `bits` bits with
  // `compressionMethod`: the optimiser codes a frame to learn its size, and the write takes
  // those bytes instead of coding the pixels again. Any writable access to the pixels drops it.
  void KeepCodedData(QByteArray data, int bits, int colorCount, int compressionMethod);
  // The kept data when it codes the pixels as they would be written now, else null.
  const QByteArray* CodedData(int bits, int colorCount, int compressionMethod) const;
  // Bytes of the kept data, whether or not it still holds; 0 without any.
  qint64 KeptCodedSize() const { return coded_ ? coded_->data.size() : 0; }
  qint64 DataSize() const { return qint64(pixels_.size()); }
  TGIFLocalColorMap& LocalColorMap() { return localMap_; }
  const TGIFLocalColorMap& LocalColorMap() const { return localMap_; }
  TGIFExtensionList& ExtensionList() { return extensions_; }
  const TGIFExtensionList& ExtensionList() const { return extensions_; }
  bool HasTransparency() const { return hasTransparency_; }
  TGIFGraphicControlExtension* ControlExtension() const { return controlExtension_; }
  // The transparent index when the frame has transparency, else -1.
  int TransparentIndex() const;

  // Frame from a picture: an 8-bit indexed image keeps its colour table and indices; any other
  // image gets a table of its exact colours ("Color table overflow" past 256). Pixels with
  // alpha below 128 become a transparent index when the table has room.
  void AssignImage(const QImage& image);
  // The frame at its own size as ARGB32, transparent pixels with alpha 0.
  QImage ToImage() const;

  // The frame rendered for drawing, made on first use and kept until FreeBitmap (bounds
  // changes and Clear drop it too; code that edits pixels or tables calls FreeBitmap).
  // Painter threads call it: the cache is locked. Null for an empty frame.
  std::shared_ptr<const TFrameBitmap> GetBitmap() const;
  void FreeBitmap() const;
  bool HasBitmap() const;
  // The frame's rectangle when the logical screen is mapped onto `target`.
  QRect ScaleRect(const QRect& target) const;
  // Stretched into ScaleRect(rect), or with `tile` copies at the frame's size repeated by the
  // screen's size across `rect`; with `transparent` the transparent pixels are left out.
  void Draw(QPainter& canvas, const QRect& rect, bool tile, bool transparent) const;

  void SaveToStream(TGIFOutStream& stream) const override;
  void LoadFromStream(TGIFReadStream& stream) override;

 private:
  friend class TGIFGraphicControlExtension;
  friend class TGIFImage;
  void UpdateDescriptorFlags() const;

  std::uint16_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  mutable std::uint8_t packed_ = 0;
  std::vector<std::uint8_t> pixels_;
  TGIFLocalColorMap localMap_;
  TGIFExtensionList extensions_;
  bool hasTransparency_ = false;
  bool cutShort_ = false;
  TGIFGraphicControlExtension* controlExtension_ = nullptr;
  mutable std::mutex bitmapLock_;
  mutable std::shared_ptr<const TFrameBitmap> bitmap_;
  struct TCodedData {
    QByteArray data;
    int bits = 0, colorCount = 0, method = 0;
    int width = 0, height = 0;
    std::size_t pixels = 0;
  };
  std::optional<TCodedData> coded_;
};

// The ";" that ends a file; made only for one read or write.
class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TGIFOutStream& stream) const override;
  void LoadFromStream(TGIFReadStream& stream) override;
};

class TGIFImageList : public TGIFList<TGIFSubImage> {
 public:
  using TGIFList<TGIFSubImage>::TGIFList;
  TGIFSubImage* GetFrame(int index) const { return GetItem(index); }
  // Writes every frame with "Saving..." progress.
  void SaveToStream(TGIFOutStream& stream) const;
  // Reads frames up to the trailer (left unread) with "Loading..." progress. A file that ends
  // inside a frame after at least one whole picture: the cut frame is left out and the result
  // is true. Cut inside its first picture, the file is refused.
  bool LoadFromStream(TGIFReadStream& stream);
};

class TGIFImage : public TGraphic, public TGIFPersistent {
 public:
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  // Drops every frame, empties the global table and zeroes the screen.
  void Clear();
  // Appends a frame (the frame's image must be this image); returns its index.
  int Add(std::unique_ptr<TGIFSubImage> frame);
  // Appends a frame made from a picture (TGIFSubImage::AssignImage); returns its index.
  int Add(const QImage& picture);
  // Raises "Object type not supported for operation" for a graphic with no pixels to take.
  int Add(const TGraphic& graphic);

  TGIFImageList& Frames() { return frames_; }
  const TGIFImageList& Frames() const { return frames_; }
  TGIFHeader& Header() { return header_; }
  const TGIFHeader& Header() const { return header_; }
  TGIFColorMap& GetGlobalColorMap() { return header_.ColorMap(); }

  bool GetEmpty() const { return frames_.GetCount() == 0; }
  int GetWidth() const { return header_.Width(); }
  int GetHeight() const { return header_.Height(); }
  // Raise "Image width/height too small for contained frames" below a frame's far edge.
  void SetWidth(int width);
  void SetHeight(int height);
  // 0 without frames, else 1 ("87a") or 2 ("89a").
  int GetRequiredVersion() const;
  int GetBitsPerPixel() const;
  int GetColorResolution() const { return GetBitsPerPixel() - 1; }
  TColor GetBackgroundColor() { return header_.GetBackgroundColor(); }
  bool GetIsTransparent() const;
  // Drops caches; a single frame without a global table moves its colours to the global one.
  void Compact();
  // Drops the frames' bitmaps and the target bitmap of the draw painter.
  void FreeBitmap();

  void ReportWarning(TGIFPersistent* sender, int severity, const QString& message) const;
  void Progress(TGIFPersistent* sender, TProgressStage stage, int percent, bool redraw,
                const char* message) const;

  // The file format on the codec's own streams.
  void SaveToGIF(TGIFOutStream& stream) const;
  void LoadFromGIF(TGIFReadStream& stream);

  // TGraphic
  void LoadFromStream(QIODevice& stream) override;
  void SaveToStream(QIODevice& stream) const override;
  int Width() const override { return GetWidth(); }
  int Height() const override { return GetHeight(); }
  bool Empty() const override { return GetEmpty(); }
  // Frame FixedFrameIndex (frame 0 when out of range) on the logical screen.
  QImage ToImage() const override;
  void AssignImage(const QImage& image) override;
  bool Transparent() const override { return GetIsTransparent(); }
  // The last read met the end of the file inside a frame: that frame was left out, the frames
  // before it kept.
  bool CutShort() const override { return cutShort_; }
  // Whether a read may keep `bytes` more of extension data (counted when it may); once it may
  // not, nothing more is kept until the next read.
  bool TakeExtensionBytes(qint64 bytes);
  // One frame, or PaintOptions without Animate: frame FixedFrameIndex (else 0). Animated: the
  // draw painter plays into the image's target bitmap, which is drawn into `rect`.
  void Draw(QPainter& painter, const QRect& rect) const override;
  bool NeedsDithering() const;
  // The palette frames are drawn with: web-safe when dithering, else the global table, else
  // the first frame's. Raises "No global or local color table defined" when there is none.
  QVector<QRgb> GetPalette() const;

  // Painters. CreatePainter returns a suspended threaded painter (start it with
  // StartPainting), or runs an unthreaded one to its end and returns null.
  TGIFPainter* CreatePainter(TGIFPainter** ref, std::shared_ptr<QImage> target,
                             std::uint16_t options, const QRect& rect);
  void StopDrawPainter();
  void StopAllPainters();
  TGIFPainterList& Painters() const { return *painters_; }
  // The picture the draw painter keeps current (null before Draw started one).
  std::shared_ptr<QImage> DrawTarget() const { return drawTarget_; }
  // GUI thread: runs the calls that painter threads queued.
  void ProcessPainterCalls() const;

  TGIFPaintEvent OnAnimationStart, OnFramePaint, OnFramePainted, OnAnimationLoop, OnAnimationEnd;
  // Called on the GUI thread when the picture changed (a painter painted a frame).
  std::function<void()> OnChange;
  // The painters' time source (tests put a fake here); null is the system clock.
  std::shared_ptr<TPainterClock> PainterClock;

  // Settings of the instance, from the unit settings at creation.
  int ColorReductionMode = 6;
  int PaletteBits = 8;
  int DitherMethod = 0;
  // 0 LZW, 1 run-length codes.
  int CompressionMethod = 0;
  std::uint16_t PaintOptions = 0x060F;
  int PainterPriority = 3;
  int PlaybackSpeed = 100;
  TColor BackgroundFillColor = clr::None;
  int FixedFrameIndex = -1;

  TGIFWarningEvent OnWarningMessage;
  TGIFProgressEvent OnProgress;

 private:
  void CheckCountedPixels(qint64 pixels);
  friend class TGIFSubImage;
  friend class TGIFPainter;

  TGIFHeader header_;
  TGIFImageList frames_;
  qint64 loadedPixels_ = 0;  // pixels allocated by the read in progress
  qint64 extensionBudget_ = giflimits::MaxExtensionBytes;
  bool cutShort_ = false;
  std::unique_ptr<TGIFPainterList> painters_;
  mutable std::shared_ptr<QImage> drawTarget_;
  mutable QRect drawRect_;
  mutable bool drawing_ = false;
};
