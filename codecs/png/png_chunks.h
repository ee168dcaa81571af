// The chunks of a PNG picture: the plain chunk that keeps any type it does not know, and the
// classes of the known types, with the decoded image held by the header chunk.
#pragma once

#include <QIODevice>
#include <QRgb>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefault.h"

class TPNGObject;
class TChunkIHDR;

using ChunkName = std::array<char, 4>;

constexpr ChunkName MakeChunkName(const char (&s)[5]) { return {s[0], s[1], s[2], s[3]}; }

// Colour types of the PNG header.
enum : std::uint8_t {
  COLOR_GRAYSCALE = 0,
  COLOR_RGB = 2,
  COLOR_PALETTE = 3,
  COLOR_GRAYSCALEALPHA = 4,
  COLOR_RGBALPHA = 6,
};

class TChunk {
 public:
  explicit TChunk(TPNGObject& owner, ChunkName name = {});
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // A new, empty chunk of this chunk's own class, for copying pictures.
  virtual std::unique_ptr<TChunk> CreateSameClass(TPNGObject& owner) const;
  // Copies name and data; the known classes copy their fields too.
  virtual void Assign(const TChunk& source);
  // Reads `size` data bytes and the CRC, positioned at the data. False ends the file reader.
  virtual bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size);
  // Refreshes the data from the fields and writes the chunk.
  virtual void SaveToStream(QIODevice& stream) const;

  const ChunkName& Name() const { return name_; }
  std::string NameString() const { return std::string(name_.data(), 4); }
  const std::vector<std::uint8_t>& Data() const { return data_; }
  std::vector<std::uint8_t>& Data() { return data_; }
  std::uint32_t DataSize() const { return std::uint32_t(data_.size()); }
  void ResizeData(std::uint32_t size) { data_.resize(size); }
  TPNGObject& Owner() const { return *owner_; }
  // The position in the owner's list, -1 when absent.
  int Index() const;
  TChunkIHDR& Header() const;

  // Writes length, type, data and CRC.
  static void SaveData(QIODevice& stream, const ChunkName& name, const std::uint8_t* data,
                       std::uint32_t size);

 protected:
  // The data to write, refreshed from the fields; none when the chunk is not to be written.
  virtual std::optional<std::vector<std::uint8_t>> DataToSave() const { return data_; }

  ChunkName name_;
  std::vector<std::uint8_t> data_;
  TPNGObject* owner_;
};

// Each known class: its name, its factory and a trivial copy constructor of the class.
#define QUORVEX_PNG_CHUNK_CLASS(Cls, Tag)                                     \
 public:                                                                      \
  static constexpr ChunkName kName = MakeChunkName(Tag);                      \
  explicit Cls(TPNGObject& owner) : TChunk(owner, kName) {}                   \
  std::unique_ptr<TChunk> CreateSameClass(TPNGObject& owner) const override { \
    return std::make_unique<Cls>(owner);                                      \
  }

class TChunkIEND : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunkIEND, "IEND")
};

// The header, and the decoded image: a plane in the layout of a device-independent bitmap
// (bottom row first, rows padded to 4 bytes, 24-bit pixels blue-green-red), an alpha plane
// top row first for the alpha colour types, and the palette of the palette planes.
class TChunkIHDR : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunkIHDR, "IHDR")
 public:
  void Assign(const TChunk& source) override;
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;

  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t BitDepth = 8;
  std::uint8_t ColorType = COLOR_RGB;
  std::uint8_t CompressionMethod = 0;
  std::uint8_t FilterMethod = 0;
  std::uint8_t InterlaceMethod = 0;

  // Bits of one pixel in the plane: 1, 4, 8 or 24.
  int PlaneBits() const;
  std::uint32_t BytesPerRow() const { return bytesPerRow_; }
  // Row y counted from the top.
  std::uint8_t* Scanline(std::uint32_t y) {
    return pixels_.data() + std::size_t(Height - 1 - y) * bytesPerRow_;
  }
  const std::uint8_t* Scanline(std::uint32_t y) const {
    return pixels_.data() + std::size_t(Height - 1 - y) * bytesPerRow_;
  }
  TPlaneBytes& Pixels() { return pixels_; }
  const TPlaneBytes& Pixels() const { return pixels_; }
  // Empty unless the colour type has an alpha channel.
  TPlaneBytes& Alpha() { return alpha_; }
  const TPlaneBytes& Alpha() const { return alpha_; }
  bool HasAlpha() const { return ColorType == COLOR_GRAYSCALEALPHA || ColorType == COLOR_RGBALPHA; }
  // The palette of a palette plane (2^PlaneBits entries), also its colour table.
  std::array<QRgb, 256>& Palette() { return palette_; }
  const std::array<QRgb, 256>& Palette() const { return palette_; }
  int PaletteEntries() const { return PlaneBits() <= 8 ? 1 << PlaneBits() : 0; }
  // For grey and RGB images read with a tRNS chunk: 1 where the file's sample equals the key
  // in all its bits, before gamma. Empty once pixels or key are set otherwise.
  std::vector<std::uint8_t>& KeyMask() { return keyMask_; }
  const std::vector<std::uint8_t>& KeyMask() const { return keyMask_; }
  // Installs the grey ramp through the owner's gamma table.
  void BuildGreyPalette();

  // (Re)allocates the planes from the header fields, zero-filled.
  void PrepareImageData() { PrepareImageData(TPlanes::Zeroed); }
  // Unsized: the same, but the planes are left empty with room kept for them, for the image data
  // reader, which sizes them by SizePlanes.
  enum class TPlanes { Zeroed, Unsized };
  void PrepareImageData(TPlanes planes);
  // Sizes the planes for the header: zero-filled, or with their bytes left to the caller, which
  // writes every one.
  void SizePlanes(bool zeroed);
  void FreeImageData();

 protected:
  std::optional<std::vector<std::uint8_t>> DataToSave() const override;

 private:
  std::uint32_t bytesPerRow_ = 0;
  TPlaneBytes pixels_;
  TPlaneBytes alpha_;
  std::vector<std::uint8_t> keyMask_;
  std::array<QRgb, 256> palette_{};
};

class TChunkPLTE : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunkPLTE, "PLTE")
 public:
  void Assign(const TChunk& source) override;
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;
  // An entry of the image palette as 0xAARRGGBB; raises for an index >= Count.
  QRgb Item(int index) const;
  int Count = 0;

 protected:
  std::optional<std::vector<std::uint8_t>> DataToSave() const override;
};

class TChunkgAMA : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunkgAMA, "gAMA")
 public:
  void Assign(const TChunk& source) override;
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;
  // Gamma x 100000; 1 for a new chunk.
  std::uint32_t Gamma();
  void SetGamma(std::uint32_t value);

 protected:
  std::optional<std::vector<std::uint8_t>> DataToSave() const override;
};

class TChunktRNS : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunktRNS, "tRNS")
 public:
  void Assign(const TChunk& source) override;
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;
  // The data over a field of 255s; for grey and RGB images the 16-bit samples.
  std::array<std::uint8_t, 256> PaletteValues{};
  bool BitTransparency = false;
  // Sample i (0 grey or red, 1 green, 2 blue) of a grey or RGB tRNS.
  std::uint16_t Sample(int i) const;

 protected:
  std::optional<std::vector<std::uint8_t>> DataToSave() const override;
};

class TChunkpHYs : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunkpHYs, "pHYs")
 public:
  void Assign(const TChunk& source) override;
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;
  std::uint32_t PPUnitX = 0;
  std::uint32_t PPUnitY = 0;
  std::uint8_t UnitType = 0;

 protected:
  std::optional<std::vector<std::uint8_t>> DataToSave() const override;
};

class TChunktIME : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunktIME, "tIME")
 public:
  void Assign(const TChunk& source) override;
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;
  std::uint16_t Year = 0;
  std::uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;

 protected:
  std::optional<std::vector<std::uint8_t>> DataToSave() const override;
};

class TChunktEXt : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunktEXt, "tEXt")
 public:
  void Assign(const TChunk& source) override;
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;
  std::string Keyword;
  std::string Text;

 protected:
  TChunktEXt(TPNGObject& owner, ChunkName name) : TChunk(owner, name) {}
  std::optional<std::vector<std::uint8_t>> DataToSave() const override;
};

// Compressed text, held uncompressed.
class TChunkzTXt : public TChunktEXt {
 public:
  static constexpr ChunkName kName = MakeChunkName("zTXt");
  explicit TChunkzTXt(TPNGObject& owner) : TChunktEXt(owner, kName) {}
  std::unique_ptr<TChunk> CreateSameClass(TPNGObject& owner) const override {
    return std::make_unique<TChunkzTXt>(owner);
  }
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;

 protected:
  std::optional<std::vector<std::uint8_t>> DataToSave() const override;
};

// The image data: decodes every consecutive IDAT of a file into the header's planes, and
// writes the planes as IDAT chunks of at most the owner's MaxIdatSize.
class TChunkIDAT : public TChunk {
  QUORVEX_PNG_CHUNK_CLASS(TChunkIDAT, "IDAT")
 public:
  bool LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) override;
  void SaveToStream(QIODevice& stream) const override;
};

#undef QUORVEX_PNG_CHUNK_CLASS

// The chunk of the first registered class of that name, else a plain chunk.
std::unique_ptr<TChunk> CreateChunkByName(TPNGObject& owner, const ChunkName& name);

// zlib helpers for text chunks; inflation stops (and fails) beyond `limit` bytes.
bool CompressZLIB(const std::uint8_t* data, std::size_t size, int level,
                  std::vector<std::uint8_t>& out);
bool DecompressZLIB(const std::uint8_t* data, std::size_t size, std::size_t limit,
                    std::vector<std::uint8_t>& out);

// Bytes of n pixels of a file row, and the filter distance, from the header fields.
std::size_t BytesForPixels(std::size_t n, std::uint8_t colorType, std::uint8_t bitDepth);
int FilterDistance(std::uint8_t colorType, std::uint8_t bitDepth);
