// The image of the compress dialogs' views: a bitmap with an optional alpha plane, the I/O
// parameter record its codecs read and write, and the processing commands the dialogs use.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// A palette entry, blue first as in memory.
struct TIERGB {
  std::uint8_t b = 0, g = 0, r = 0;
  constexpr bool operator==(const TIERGB&) const = default;
  // Packed as red × 65536 + green × 256 + blue, the form the quantizer takes.
  constexpr int Packed() const { return (r << 16) | (g << 8) | b; }
  static constexpr TIERGB FromRGB(int r, int g, int b) {
    return TIERGB{std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)};
  }
};

// Pixel layouts. Bw1 keeps one byte (0 black, 1 white) per pixel; Rgb24 is blue, green, red;
// Gray16 is two bytes in machine order; Cmyk is four bytes C, M, Y, K.
enum class TIEPixelFormat { None, Bw1, Pal8, Gray8, Gray16, Rgb24, Cmyk };

// Outside files may ask for no more than this.
constexpr int kIEMaxSide = 32767;
constexpr std::int64_t kIEMaxPixels = std::int64_t(1) << 26;
bool IESizeAllowed(std::int64_t width, std::int64_t height);

class TIEBitmap {
 public:
  // Returns false (and leaves the bitmap as it was) when the size is out of limits.
  bool Allocate(int width, int height, TIEPixelFormat format);
  void Clear();
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TIEPixelFormat Format() const { return format_; }
  int BytesPerPixel() const;
  int RowBytes() const { return width_ * BytesPerPixel(); }
  std::uint8_t* Scanline(int y) { return data_.data() + std::size_t(y) * RowBytes(); }
  const std::uint8_t* Scanline(int y) const { return data_.data() + std::size_t(y) * RowBytes(); }
  std::vector<TIERGB>& Palette() { return palette_; }
  const std::vector<TIERGB>& Palette() const { return palette_; }

  bool HasAlpha() const { return !alpha_.empty(); }
  void AddAlpha(std::uint8_t fill = 255);
  void RemoveAlpha() {
    alpha_.clear();
    alpha_.shrink_to_fit();
  }
  bool AlphaFullyOpaque() const;
  std::uint8_t* AlphaScanline(int y) { return alpha_.data() + std::size_t(y) * width_; }
  const std::uint8_t* AlphaScanline(int y) const { return alpha_.data() + std::size_t(y) * width_; }

  // The pixel's colour whatever the layout.
  TIERGB PixelRGB(int x, int y) const;
  // Any layout to 24-bit colour (the alpha plane stays).
  void ConvertTo24();
  // Black and white by luminance at the middle grey (the alpha plane stays).
  void ConvertToBW();

  QImage ToQImage() const;  // ARGB32, alpha 255 without an alpha plane
  // 24-bit colour, with an alpha plane when the image has an alpha channel.
  void FromQImage(const QImage& image);

 private:
  int width_ = 0, height_ = 0;
  TIEPixelFormat format_ = TIEPixelFormat::None;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> alpha_;
  std::vector<TIERGB> palette_;
};

// Abort flag and progress of one load or save. The progress callback may set `Aborting`; it
// must not throw (it runs between library calls).
struct TIEProgress {
  bool Aborting = false;
  // Why a load failed, in the user's words, when the reader can tell; empty otherwise.
  QString Failure;
  std::function<void(int percent)> OnProgress;
  void Report(int percent) {
    if (OnProgress) OnProgress(percent);
  }
};

// The LZW routines the GIF codec calls through the parameter record. The decoder answers false
// when the stream ended inside the data before every pixel arrived (a file cut short).
using TGifLzwDecompressFn = bool (*)(QIODevice& stream, int height, int width,
                                     std::uint8_t* indices, bool interlaced);
using TGifLzwCompressFn = void (*)(QIODevice& stream, int height, int width, int bitsPerPixel,
                                   const std::uint8_t* indices, bool interlaced);

struct TJpegMarker {
  int Marker = 0;  // JPEG_COM or JPEG_APP0 + n
  QByteArray Data;
};

struct TIOParams {
  // Shared by the formats.
  int Width = 0, Height = 0;
  int BitsPerSample = 8;
  int SamplesPerPixel = 3;
  int DpiX = 96, DpiY = 96;
  std::vector<TIERGB> ColorMap;  // the palette read from the file
  bool IsNativePixelFormat = false;

  // GIF
  QByteArray GIF_Version = "GIF89a";
  int GIF_ImageIndex = 0;
  int GIF_XPos = 0, GIF_YPos = 0;
  int GIF_DelayTime = 0;
  bool GIF_FlagTranspColor = false;
  TIERGB GIF_TranspColor;
  bool GIF_Interlaced = false;
  int GIF_Action = 2;  // disposal
  int GIF_WinWidth = 0, GIF_WinHeight = 0;
  TIERGB GIF_Background;
  int GIF_Ratio = 0;
  QStringList GIF_Comments;
  int GIF_ImageCount = 0;
  TGifLzwDecompressFn GIF_LZWDecompress = nullptr;  // null: the built-in routine
  TGifLzwCompressFn GIF_LZWCompress = nullptr;

  // PNG
  bool PNG_Interlaced = false;
  TIERGB PNG_Background;
  int PNG_Filter = 0;  // 0 None, 1 Sub, 2 Paeth, other: the library's choice
  int PNG_Compression = 5;
  QStringList PNG_TextKeys, PNG_TextValues;

  // JPEG
  int JPEG_Quality = 80;
  int JPEG_ColorSpace = 2;  // 0 RGB, 1 grey, 2 YCbCr, 3 CMYK, 4 YCCK
  int JPEG_DCTMethod = 0;
  bool JPEG_OptimalHuffman = false;
  int JPEG_Smooth = 0;
  bool JPEG_Progressive = false;
  int JPEG_Scale = 1;  // 0 automatic, 1 full, 2 half, 3 quarter, 4 eighth
  int JPEG_OriginalWidth = 0, JPEG_OriginalHeight = 0;
  std::vector<TJpegMarker> JPEG_MarkerList;
  int JPEG_WarningCount = 0;
  QByteArray ICC_Profile, EXIF_Data, XMP_Data, IPTC_Data;
};

// One view's image with its parameters. Loads report failure by returning false and leave the
// image as it was; the PNG and JPEG writers raise EInvalidGraphic with their message.
class TIEImage {
 public:
  TIEBitmap Bitmap;
  TIOParams Params;
  TIEProgress Progress;

  bool LoadFromFile(const QString& fileName);
  bool LoadFromStream(QIODevice& stream, const QString& extension);
  // Written beside the target and renamed over it; false when aborted or not written.
  bool SaveToFile(const QString& fileName);
  bool SaveToStream(QIODevice& stream, const QString& extension);

  void Clear();
  void Assign(const TIEImage& other);  // bitmap and parameters
  // Distinct colours of the image (alpha not counted).
  int CalcColorCount() const;
  // 3 or more: each pixel takes its colour in the quantizer's palette (no dithering);
  // 1 or 2: black and white.
  void ReduceColors(int count);
  void ConvertToBW() { Bitmap.ConvertToBW(); }
  // Pixels of exactly this colour become fully transparent (an alpha plane is added).
  void SetTransparentColor(TIERGB colour);
};
