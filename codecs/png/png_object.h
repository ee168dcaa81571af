// TPNGObject: the program's PNG picture, a file held as its ordered chunks with the decoded
// image, its transparency modes, drawing, and conversion from and to bitmaps.
#pragma once

#include <QIODevice>
#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "codecs/picture.h"
#include "codecs/png/png_chunks.h"
#include "codecs/png/png_errors.h"
#include "platform/color.h"

// Row filters the writer may use.
enum TFilter : std::uint8_t {
  pfNone = 0x01,
  pfSub = 0x02,
  pfUp = 0x04,
  pfAverage = 0x08,
  pfPaeth = 0x10,
};
using TFilters = std::uint8_t;

class TPNGList {
 public:
  explicit TPNGList(TPNGObject& owner) : owner_(owner) {}
  int Count() const { return int(items_.size()); }
  TChunk& Item(int index) const { return *items_.at(std::size_t(index)); }
  // The first chunk of the class or derived from it, else null.
  template <class T>
  T* ItemFromClass() const {
    for (const auto& c : items_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Adds a new chunk of an ancillary class where the standard puts it; raises for critical
  // classes, for a second gAMA, tRNS or pHYs, and for an image without IHDR or IEND.
  template <class T>
  T& Add() {
    return static_cast<T&>(AddChunk(std::make_unique<T>(owner_)));
  }
  void Append(std::unique_ptr<TChunk> chunk) { items_.push_back(std::move(chunk)); }
  void Insert(int index, std::unique_ptr<TChunk> chunk);
  void Remove(int index);
  void SetCount(int count);
  int IndexOf(const TChunk* chunk) const;
  void Clear() { items_.clear(); }
  // Takes every chunk out, and puts a taken list back in place of the current one.
  std::vector<std::unique_ptr<TChunk>> Release() { return std::exchange(items_, {}); }
  void Restore(std::vector<std::unique_ptr<TChunk>> items) { items_ = std::move(items); }

 private:
  TChunk& AddChunk(std::unique_ptr<TChunk> chunk);
  TPNGObject& owner_;
  std::vector<std::unique_ptr<TChunk>> items_;
};

class TPNGObject : public TGraphic {
 public:
  TPNGObject();
  ~TPNGObject() override;
  TPNGObject(const TPNGObject&) = delete;
  TPNGObject& operator=(const TPNGObject&) = delete;

  // TGraphic
  void LoadFromStream(QIODevice& stream) override;
  void SaveToStream(QIODevice& stream) const override;
  int Width() const override;
  int Height() const override;
  bool Empty() const override { return chunks_.Count() == 0; }
  QImage ToImage() const override;
  // As a bitmap without transparency.
  void AssignImage(const QImage& image) override { AssignHandle(image, false, TColor()); }
  bool Transparent() const override { return GetTransparencyMode() != 0; }
  void Draw(QPainter& painter, const QRect& rect) const override;

  TPNGList& Chunks() { return chunks_; }
  const TPNGList& Chunks() const { return chunks_; }
  void ClearChunks();
  // Copies settings and every chunk of another picture; null clears.
  void Assign(const TPNGObject* source);
  // Takes a bitmap: 1-bit and 8-bit indexed images become palette images, others 8-bit RGB.
  void AssignHandle(const QImage& bitmap, bool transparent, TColor transparentColor);
  // Gives the image as a bitmap: 24-bit (RGB32) when partly transparent, else in the plane's
  // format; `transparent` and `transparentColor` tell the bitmap's transparency.
  void AssignTo(QImage& dest, bool* transparent = nullptr,
                TColor* transparentColor = nullptr) const;

  void SetWidth(int width) { Resize(width, Height()); }
  void SetHeight(int height) { Resize(Width(), height); }
  void Resize(int width, int height);

  TChunkIHDR& Header() const;
  bool HeaderPresent() const;
  std::uint8_t* Scanline(int row) { return Header().Scanline(std::uint32_t(row)); }
  // Row of the alpha plane (row 0 addresses the whole plane), null without alpha.
  std::uint8_t* GetAlphaLine(int row);
  std::vector<QRgb> GetPalette() const;
  void SetPalette(const std::vector<QRgb>& palette);

  // 0 none, 1 one colour (or one palette entry), 2 partial.
  int GetTransparencyMode() const;
  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor color);
  void AddAlphaChannel();

  TColor Pixels(int x, int y) const;
  void SetPixels(int x, int y, TColor color);

  void SaveToClipboardFormat() const;
  void LoadFromClipboardFormat();

  TFilters FilterSet = pfSub;
  std::uint8_t CompressionLevel = 7;
  std::uint8_t InterlaceMethod = 0;
  int MaxIdatSize() const { return maxIdatSize_; }
  void SetMaxIdatSize(int value) { maxIdatSize_ = value < 65535 ? 65535 : value; }
  std::array<std::uint8_t, 256> GammaTable{};
  std::array<std::uint8_t, 256> InverseGamma{};
  bool GammaIsIdentity() const;
  // Rebuilds both tables from a gAMA value (gamma x 100000); 0 leaves them.
  void SetGamma(std::uint32_t value);

 private:
  void ResetGamma();
  void BuildHeader(const QImage& bitmap);
  // The image as ARGB32; with `bitAlpha`, palette entries are either opaque or invisible.
  QImage Render(bool bitAlpha) const;
  void DrawPartialTrans(QPainter& painter, const QRect& rect) const;
  // The plane value that a grey tRNS sample stands for.
  int TransparentGreyIndex(const TChunktRNS& trns) const;

  TPNGList chunks_;
  int maxIdatSize_ = 65535;
};
