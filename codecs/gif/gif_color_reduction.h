// Colour reduction of true-colour bitmaps to 8-bit palette bitmaps: scan-line access over
// QImage, colour lookups, the error-diffusion dither engines and ReduceGraphicColors.
//
// A "bitmap" here is a QImage. Pixel formats: pf1bit = Format_Mono, pf8bit = Format_Indexed8
// (always with a 256-entry colour table), pf24bit = Format_BGR888 (blue, green, red bytes),
// pf32bit = the 32-bit formats. A palette is a list of opaque QRgb entries.
#pragma once

#include <QImage>
#include <QRgb>
#include <QVector>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/gif/gif_exception.h"

using TPalette = QVector<QRgb>;

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit, pfCustom };

class EInvalidGraphicOperation : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

class EOutOfMemory : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

namespace gifmsg {
inline constexpr const char* UnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* ImageHasNoDIB = "Image has no DIB";
inline constexpr const char* ScanLineOutOfRange = "Scan line index out of range";
inline constexpr const char* DIBAllocFailed = "Failed to allocate memory for GIF DIB";
inline constexpr const char* Converting = "Converting...";
inline constexpr const char* Rendering = "Rendering...";
inline constexpr const char* Copying = "Copying...";
inline constexpr const char* Optimizing = "Optimizing...";
}  // namespace gifmsg

TPixelFormat PixelFormatOf(const QImage& image);
// Converts the image in place; pf8bit always ends with a 256-entry colour table.
void SetPixelFormat(QImage& image, TPixelFormat format);
// Bytes of one row: width x bits rounded up to `alignment` bits; raises on overflow.
qint64 AlignedLineSize(qint64 width, int bitsPerPixel, int alignment);

class TDIB {
 public:
  virtual ~TDIB() = default;
  virtual std::uint8_t* GetRow(int row) = 0;
  TPixelFormat PixelFormat() const { return format_; }

 protected:
  TDIB(QImage& bitmap, TPixelFormat format) : bitmap_(bitmap), format_(format) {}
  QImage& bitmap_;
  TPixelFormat format_;
};

// Converts the bitmap itself to the format, then hands out its own rows.
class TDIBReader : public TDIB {
 public:
  TDIBReader(QImage& bitmap, TPixelFormat format);
  std::uint8_t* GetRow(int row) override;
  int Width() const { return bitmap_.width(); }
  int Height() const { return bitmap_.height(); }
};

// Builds a pf8bit or pf24bit image in memory and hands it to the target when freed.
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(QImage& target, const TPalette& palette, int width, int height, TPixelFormat format);
  ~TDIBWriter() override;
  std::uint8_t* GetRow(int row) override;
  // Replaces the palette, also of rows already handed out.
  void SetPalette(const TPalette& palette);

 private:
  void CreateDIB();
  void ApplyPalette();
  TPalette palette_;
  int width_, height_;
  QImage dib_;
};

// --- colour lookups ----------------------------------------------------------------------------

class TColorLookup {
 public:
  virtual ~TColorLookup() = default;
  // Returns the palette index and writes the chosen entry's channels back.
  virtual int FindColor(int& red, int& green, int& blue) = 0;
  int ColorCount = 0;
};

// Nearest entry by squared distance, the first minimum winning. The colour cube is cut into
// cells of 32 levels a channel and each of those into eight of 16; the first colour asked for in
// a cell lists the entries that can be nearest to any colour of it (those no farther from the
// cell than some entry is from its farthest corner), a small cell choosing among its large
// cell's list, so a look-up measures only the few entries of its small cell. A per-colour cache
// keeps repeated colours cheaper still.
class TSlowColorLookup : public TColorLookup {
 public:
  explicit TSlowColorLookup(const TPalette& palette);
  int FindColor(int& red, int& green, int& blue) override;

 private:
  struct Entry {
    std::uint8_t red, green, blue, index;
  };
  // A cell's candidates, in palette order, at first..first+count of pool_; count -1 until listed.
  struct Cell {
    int first = 0, count = -1;
  };
  void List(Cell& cell, int bits, int red, int green, int blue, int from, int count);

  std::vector<QRgb> palette_;
  std::vector<Cell> large_, small_;
  std::vector<Entry> pool_;  // the palette in order, then each listed cell's candidates
  // Scratch of List: the channels of the entries it chooses among, and their distances.
  std::vector<float> red_, green_, blue_, nearest_;
  struct Slot {
    std::uint32_t key = 0;  // colour | 0x01000000 when filled
    int index = 0;
  };
  std::vector<Slot> cache_;
};

class TNetscapeColorLookup : public TColorLookup {
 public:
  TNetscapeColorLookup() { ColorCount = 216; }
  int FindColor(int& red, int& green, int& blue) override;
};

class TGrayScaleLookup : public TColorLookup {
 public:
  TGrayScaleLookup() { ColorCount = 256; }
  int FindColor(int& red, int& green, int& blue) override;
};

class TMonochromeLookup : public TColorLookup {
 public:
  TMonochromeLookup() { ColorCount = 2; }
  int FindColor(int& red, int& green, int& blue) override;
};

// --- dither engines ----------------------------------------------------------------------------

// Method 0: nearest colour, serpentine order, no error diffusion.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup);
  virtual ~TDitherEngine() = default;
  virtual int MapPixel(int& red, int& green, int& blue);
  virtual void NextRow();
  void SkipColumn() { column_ += direction_; }
  int Column() const { return column_; }
  int Direction() const { return direction_; }
  int Width() const { return width_; }

 protected:
  static int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
  TColorLookup& lookup_;
  int width_;
  int column_ = 0;
  int direction_ = 1;
};

class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
  int MapPixel(int& red, int& green, int& blue) override;
  void NextRow() override;

 private:
  std::array<std::vector<int>, 3> errors_;
  std::array<int, 3> next_{}, below_{}, belowBehind_{};
  int lastColumn_ = -1;
};

// One weight of a kernel: rows below, columns ahead in the direction of travel.
struct TDitherWeight {
  int row, ahead, weight;
};

// Engines keeping several undivided error rows per channel.
class TMultiRowDitherer : public TDitherEngine {
 public:
  int MapPixel(int& red, int& green, int& blue) override;
  void NextRow() override;

 protected:
  TMultiRowDitherer(int width, TColorLookup& lookup, int rows, int margin, int divisor);
  // Adds the weighted error of one channel around the current column.
  virtual void SpreadError(int channel, int error) = 0;
  void Spread(int channel, int error, const TDitherWeight* weights, int n);
  int rows_, margin_, divisor_;
  // rows_[channel][row] -> width + 2 * margin entries; column c at c + margin.
  std::array<std::vector<std::vector<int>>, 3> errors_;
};

class T5by3Ditherer : public TMultiRowDitherer {
 protected:
  T5by3Ditherer(int width, TColorLookup& lookup, int divisor)
      : TMultiRowDitherer(width, lookup, 3, 2, divisor) {}
};

class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 42) {}

 protected:
  void SpreadError(int channel, int error) override;
};

class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 32) {}

 protected:
  void SpreadError(int channel, int error) override;
};

class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 48) {}

 protected:
  void SpreadError(int channel, int error) override;
};

class TSteveArcheDitherer : public TMultiRowDitherer {
 public:
  TSteveArcheDitherer(int width, TColorLookup& lookup)
      : TMultiRowDitherer(width, lookup, 4, 3, 200) {}

 protected:
  void SpreadError(int channel, int error) override;
};

class TBurkesDitherer : public TMultiRowDitherer {
 public:
  TBurkesDitherer(int width, TColorLookup& lookup) : TMultiRowDitherer(width, lookup, 2, 2, 32) {}

 protected:
  void SpreadError(int channel, int error) override;
};

// Engine for a dither method 0-6; null for any other.
std::unique_ptr<TDitherEngine> CreateDitherEngine(int method, int width, TColorLookup& lookup);

// A new 8-bit bitmap (pf24bit copy for mode 0) made from the source, which is itself converted
// to pf24bit for modes 1-9. Mode above 9, method above 6 or a lookup without colours: a null
// image. `palette` is used by mode 9, `paletteBits` (clamped to 1..8) by mode 7.
QImage ReduceGraphicColors(QImage& source, int reductionMode, int ditherMethod,
                           const TPalette& palette = {}, int paletteBits = 8);
// The colours of a palette bitmap's pixels in its 32-bit copy (ARGB32), by index: its table,
// and what the conversion gives the indices past its end.
std::array<QRgb, 256> TrueColourEntries(const QImage& indexed);
// Which indices a palette bitmap's pixels use.
std::array<bool, 256> UsedIndexes(const QImage& indexed);
// ReduceGraphicColors of the 32-bit copy (ARGB32) of a palette bitmap (Format_Indexed8), worked
// out from its table instead of pixel by pixel: the same bitmap when that reduction keeps every
// colour as it is (mode 7, a method 0-6, no more colours than the palette bits hold), else null.
QImage ReducePaletteBitmap(const QImage& bitmap, int reductionMode, int ditherMethod,
                           int paletteBits = 8);
