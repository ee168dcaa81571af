// The plain chunk and every known chunk class but the image data.
#include "codecs/png/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "codecs/png/png_crc.h"
#include "codecs/png/png_errors.h"
#include "codecs/png/png_idat_whole.h"
#include "codecs/png/png_object.h"
#include "platform/prefault.h"

namespace {
// Each byte is widened to 32 bits before its shift, because a top byte of 128 or more shifted by
// 24 as an int would reach the sign bit. The bytes 00 00 01 2C give 300.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
void putBe32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x >> 24));
  v.push_back(std::uint8_t(x >> 16));
  v.push_back(std::uint8_t(x >> 8));
  v.push_back(std::uint8_t(x));
}

// Stands in for the system halftone palette: a 6x6x6 colour cube and a grey ramp.
const std::array<QRgb, 256>& halftonePalette() {
  // Built on the first call and shared after that; initialisation of a local static runs once even
  // if several threads arrive together.
  static const std::array<QRgb, 256> pal = [] {
    std::array<QRgb, 256> p{};
    int n = 0;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p[std::size_t(n++)] = qRgb(r * 51, g * 51, b * 51);
    // The cube has filled 216 entries, so 40 remain and i runs from 0 to 39. Dividing by 39 makes
    // the ramp end exactly at 255; its second step is 255 / 39 = 6.
    for (int i = 0; n < 256; ++i)
      p[std::size_t(n++)] = qRgb(i * 255 / 39, i * 255 / 39, i * 255 / 39);
    return p;
  }();
  return pal;
}

// A size of zero succeeds without touching the stream, which matters for chunks with no data. A
// short read counts as a failure, just like a read error.
bool readExactly(QIODevice& stream, void* dst, qint64 size) {
  return size == 0 || stream.read(static_cast<char*>(dst), size) == size;
}

// With mustMatch the source must be exactly T, and even a class derived from T raises. Without it
// a foreign class gives null, and a derived one is accepted, so a zTXt source can hand its keyword
// and text to a tEXt chunk.
template <class T>
const T* sameClass(const TChunk& source, bool mustMatch) {
  const T* s = dynamic_cast<const T*>(&source);
  if (mustMatch && (!s || typeid(source) != typeid(T)))
    throw EPngError(pngmsg::kIncompatibleChunks);
  return s;
}
}  // namespace

std::size_t BytesForPixels(std::size_t n, std::uint8_t colorType, std::uint8_t bitDepth) {
  switch (colorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE:
      // Pixels narrower than a byte are packed, so the last byte of a row may be partly used and
      // the size is rounded up: 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes. The other colour
      // types allow only 8 or 16 bits, where the division is exact.
      return (n * bitDepth + 7) / 8;
    case COLOR_RGB:
      return n * bitDepth * 3 / 8;
    case COLOR_GRAYSCALEALPHA:
      return n * bitDepth * 2 / 8;
    case COLOR_RGBALPHA:
      return n * bitDepth * 4 / 8;
    default:
      return 0;
  }
}

// The distance in bytes to the matching byte of the pixel on the left: 8 for RGBA at 16 bits, 3
// for RGB at 8 bits. It never falls below 1, so packed grey and palette rows are filtered byte
// against the previous byte.
int FilterDistance(std::uint8_t colorType, std::uint8_t bitDepth) {
  const int wide = bitDepth == 16 ? 2 : 1;
  switch (colorType) {
    case COLOR_GRAYSCALE:
      return wide;
    case COLOR_RGB:
      return 3 * wide;
    case COLOR_GRAYSCALEALPHA:
      return 2 * wide;
    case COLOR_RGBALPHA:
      return 4 * wide;
    default:
      return 1;
  }
}

bool CompressZLIB(const std::uint8_t* data, std::size_t size, int level,
                  std::vector<std::uint8_t>& out) {
  // compressBound gives the worst-case size, so the output buffer cannot be too small. compress2
  // takes bound as the room available and returns the real length in it, to which the buffer is
  // then cut.
  uLongf bound = compressBound(uLong(size));
  out.resize(bound);
  if (compress2(out.data(), &bound, data, uLong(size), level) != Z_OK) return false;
  out.resize(bound);
  return true;
}

// Inflates a complete zlib stream through a 16 KB buffer. It succeeds only if the end of the
// stream is reached within the limit; on every failure `out` is left empty, so no partial text
// gets through.
bool DecompressZLIB(const std::uint8_t* data, std::size_t size, std::size_t limit,
                    std::vector<std::uint8_t>& out) {
  out.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  std::uint8_t buf[16384];
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) break;
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    // Checked after each block, so `out` can pass the limit by at most one buffer before the loop
    // stops. The error code replaces even Z_STREAM_END, so a stream that finishes just over the
    // limit fails too. Input that has run out is an error only when the buffer was not filled; a
    // full buffer may mean more output is waiting.
    if (out.size() > limit)
      r = Z_MEM_ERROR;
    else if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0)
      r = Z_BUF_ERROR;  // cut short
  }
  inflateEnd(&z);
  if (r != Z_STREAM_END) out.clear();
  return r == Z_STREAM_END;
}

// ---- TChunk

TChunk::TChunk(TPNGObject& owner, ChunkName name) : name_(name), owner_(&owner) {}

// A plain chunk can stand for any type, so the name has to be passed on; the known classes take
// theirs from kName.
std::unique_ptr<TChunk> TChunk::CreateSameClass(TPNGObject& owner) const {
  return std::make_unique<TChunk>(owner, name_);
}

// The owner is not copied: the chunk stays with its own picture, which is what lets chunks be
// copied between pictures.
void TChunk::Assign(const TChunk& source) {
  name_ = source.name_;
  data_ = source.data_;
}

// The caller has already read the length and type, so the stream stands at the data. The
// subclasses call this first and decode data_ afterwards, so they only see bytes whose CRC
// matched.
bool TChunk::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  name_ = name;
  data_.resize(size);
  std::uint8_t crcBytes[4];
  if (!readExactly(stream, data_.data(), size) || !readExactly(stream, crcBytes, 4))
    throw EPngUnexpectedEnd();
  // A PNG CRC covers the type and the data but not the length. It starts from all ones, is carried
  // from the first call into the second, and is inverted at the end.
  std::uint32_t crc = UpdateCRC(0xFFFFFFFFu, reinterpret_cast<const std::uint8_t*>(name.data()), 4);
  crc = ~UpdateCRC(crc, data_.data(), size);
  if (crc != be32(crcBytes)) throw EPngInvalidCRC();
  return true;
}

void TChunk::SaveToStream(QIODevice& stream) const {
  // An empty optional skips the chunk altogether, while an empty vector still writes a chunk with
  // a length of zero.
  if (auto data = DataToSave()) SaveData(stream, name_, data->data(), std::uint32_t(data->size()));
}

void TChunk::SaveData(QIODevice& stream, const ChunkName& name, const std::uint8_t* data,
                      std::uint32_t size) {
  std::uint8_t head[8] = {std::uint8_t(size >> 24), std::uint8_t(size >> 16),
                          std::uint8_t(size >> 8),  std::uint8_t(size),
                          std::uint8_t(name[0]),    std::uint8_t(name[1]),
                          std::uint8_t(name[2]),    std::uint8_t(name[3])};
  // head + 4 skips the length, which the CRC leaves out. A chunk without data, such as IEND, comes
  // to 12 bytes: 8 of head and 4 of CRC.
  std::uint32_t crc = ~UpdateCRC(UpdateCRC(0xFFFFFFFFu, head + 4, 4), data, size);
  std::uint8_t tail[4] = {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8),
                          std::uint8_t(crc)};
  if (stream.write(reinterpret_cast<const char*>(head), 8) != 8 ||
      (size && stream.write(reinterpret_cast<const char*>(data), size) != qint64(size)) ||
      stream.write(reinterpret_cast<const char*>(tail), 4) != 4)
    throw EInvalidGraphic("Cannot write the PNG image: " + stream.errorString().toStdString());
}

int TChunk::Index() const { return owner_->Chunks().IndexOf(this); }

TChunkIHDR& TChunk::Header() const { return owner_->Header(); }

// ---- IHDR

void TChunkIHDR::Assign(const TChunk& source) {
  // The class is checked before anything is copied, so a mismatch raises with this chunk
  // unchanged.
  const auto* s = sameClass<TChunkIHDR>(source, true);
  TChunk::Assign(source);
  Width = s->Width;
  Height = s->Height;
  BitDepth = s->BitDepth;
  ColorType = s->ColorType;
  CompressionMethod = s->CompressionMethod;
  FilterMethod = s->FilterMethod;
  InterlaceMethod = s->InterlaceMethod;
  bytesPerRow_ = s->bytesPerRow_;
  pixels_ = s->pixels_;
  alpha_ = s->alpha_;
  keyMask_ = s->keyMask_;
  palette_ = s->palette_;
}

bool TChunkIHDR::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  const bool ok = TChunk::LoadFromStream(stream, name, size);
  // Must come before the fields are picked out, as d[12] is the last byte read. Bytes after the
  // thirteenth are ignored.
  if (size < 13) throw EPngInvalidIHDR();
  const std::uint8_t* d = data_.data();
  Width = be32(d);
  Height = be32(d + 4);
  BitDepth = d[8];
  ColorType = d[9];
  CompressionMethod = d[10];
  FilterMethod = d[11];
  InterlaceMethod = d[12];
  // Beyond the format's own limit, the program's: 32767 a side and 2^26 pixels in all.
  if (Width > 32767 || Height > 32767 || std::uint64_t(Width) * Height > (1u << 26))
    throw EPNGSizeExceeds();
  // Scanline counts rows back from Height - 1, so a height of zero must not get past this point.
  if (Width == 0 || Height == 0) throw EPngInvalidIHDR();
  if (CompressionMethod != 0) throw EPNGUnknownCompression();
  if (InterlaceMethod > 1) throw EPNGUnknownInterlace();
  // Stays false for an unknown colour type as well. The row size and plane layout calculations
  // depend on only these pairs of type and depth getting through.
  bool depthOk = false;
  switch (ColorType) {
    case COLOR_GRAYSCALE:
      depthOk = BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8 || BitDepth == 16;
      break;
    case COLOR_PALETTE:
      depthOk = BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8;
      break;
    case COLOR_RGB:
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
      depthOk = BitDepth == 8 || BitDepth == 16;
      break;
    default:
      break;
  }
  if (!depthOk) throw EPngInvalidIHDR();
  // The owner's copy is the one DataToSave writes, so it has to follow the file that was read.
  owner_->InterlaceMethod = InterlaceMethod;
  // Room for the image data to be inflated straight into the plane, so that reading touches no
  // memory beyond what the picture keeps. The image data reader sizes and fills the planes.
  ReserveMapped(pixels_, IdatInPlaceSize(*this));
  PrepareImageData(TPlanes::Unsized);
  return ok;
}

// The plane's depth differs from the file's. 2-bit pixels are widened to 4, 16-bit samples are
// held as 8, and grey with alpha uses an 8-bit plane because its alpha lives in a plane of its
// own.
int TChunkIHDR::PlaneBits() const {
  if (ColorType == COLOR_RGB || ColorType == COLOR_RGBALPHA) return 24;
  switch (BitDepth) {
    case 1:
      return 1;
    case 2:
    case 4:
      return 4;
    default:
      return 8;
  }
}

void TChunkIHDR::BuildGreyPalette() {
  const int n = PaletteEntries();
  const auto& gamma = owner_->GammaTable;
  // n - 1 (1, 15 or 255) divides 255, so level i is exactly i * step: no division per entry.
  const int step = 255 / (n - 1);
  // With a 4-bit plane n is 16 and step is 17, so level 5 takes gamma[85]. For a 24-bit plane n is
  // 0 and the loop leaves the palette alone.
  for (int i = 0; i < n; ++i) {
    const int g = gamma[std::size_t(i * step)];
    palette_[std::size_t(i)] = qRgb(g, g, g);
  }
}

void TChunkIHDR::PrepareImageData(TPlanes planes) {
  const int bits = PlaneBits();
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes. The product is formed in 64 bits before the division.
  bytesPerRow_ = std::uint32_t(((std::uint64_t(bits) * Width + 31) / 32) * 4);
  ReserveMapped(pixels_, std::size_t(bytesPerRow_) * Height);
  if (HasAlpha()) ReserveMapped(alpha_, std::size_t(Width) * Height);
  if (planes == TPlanes::Zeroed) {
    SizePlanes(true);
  } else {
    pixels_.clear();
    alpha_.clear();
  }
  // The mask describes the pixels being replaced, so it must not outlive them.
  keyMask_.clear();
  // A palette image starts with these colours until others are installed. A 24-bit plane has no
  // use for a palette, so the old entries stay.
  if (ColorType == COLOR_PALETTE)
    palette_ = halftonePalette();
  else if (bits <= 8)
    BuildGreyPalette();
}

// Relies on bytesPerRow_, so PrepareImageData must have run for the current header fields. For
// types without alpha the alpha plane is resized to nothing.
void TChunkIHDR::SizePlanes(bool zeroed) {
  const std::size_t size = std::size_t(bytesPerRow_) * Height;
  const std::size_t alpha = HasAlpha() ? std::size_t(Width) * Height : 0;
  pixels_.resize(size);
  alpha_.resize(alpha);
  if (zeroed) {
    // Resizing does not clear bytes that were already in the plane, hence the explicit fill.
    std::fill(pixels_.begin(), pixels_.end(), 0);
    std::fill(alpha_.begin(), alpha_.end(), 0);
  }
}

// The header fields keep their values, so PrepareImageData can build the planes again; until then
// Scanline must not be used.
void TChunkIHDR::FreeImageData() {
  pixels_ = {};
  alpha_ = {};
  keyMask_ = {};
  bytesPerRow_ = 0;
}

// The 13 bytes are built from the fields, not from data_, so changes made since loading are saved.
// The interlace method comes from the owner rather than from the field here.
std::optional<std::vector<std::uint8_t>> TChunkIHDR::DataToSave() const {
  std::vector<std::uint8_t> d;
  putBe32(d, Width);
  putBe32(d, Height);
  d.push_back(BitDepth == 2 ? 4 : BitDepth);  // such images are held with 4 bits a pixel
  d.push_back(ColorType);
  d.push_back(CompressionMethod);
  d.push_back(FilterMethod);
  d.push_back(owner_->InterlaceMethod);
  return d;
}

// ---- PLTE

void TChunkPLTE::Assign(const TChunk& source) {
  Count = sameClass<TChunkPLTE>(source, true)->Count;
  TChunk::Assign(source);
}

bool TChunkPLTE::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  const bool ok = TChunk::LoadFromStream(stream, name, size);
  // Each entry is three bytes, and the header's palette has room for 256 of them, so 768 bytes is
  // the most accepted.
  if (size % 3 != 0 || size / 3 > 256) throw EPNGInvalidPalette();
  Count = int(size / 3);
  std::vector<QRgb> entries;
  const auto& g = owner_->GammaTable;
  for (int i = 0; i < Count; ++i) {
    const std::uint8_t* p = data_.data() + 3 * i;
    // Colours pass through the gamma table as they are read, so the palette in memory is already
    // corrected; DataToSave takes them back through InverseGamma. A gamma that is to apply here
    // must be in the table by now.
    entries.push_back(qRgb(g[p[0]], g[p[1]], g[p[2]]));
  }
  owner_->SetPalette(entries);
  return ok;
}

// The colours live in the header's palette and this chunk keeps only their number, so the entry
// returned reflects later palette changes.
QRgb TChunkPLTE::Item(int index) const {
  if (index < 0 || index >= Count) throw EPngError(pngmsg::kNoPaletteEntry);
  return Header().Palette()[std::size_t(index)];
}

std::optional<std::vector<std::uint8_t>> TChunkPLTE::DataToSave() const {
  const TChunkIHDR& h = Header();
  // A count of 0 means that no number was given, and every entry the plane can address is written:
  // 16 for a 4-bit plane. The cap protects the 256-entry palette, since Count is a public field.
  const int count = std::min(Count == 0 ? h.PaletteEntries() : Count, 256);
  const auto& inv = owner_->InverseGamma;
  std::vector<std::uint8_t> d;
  for (int i = 0; i < count; ++i) {
    const QRgb c = h.Palette()[std::size_t(i)];
    d.push_back(inv[std::size_t(qRed(c))]);
    d.push_back(inv[std::size_t(qGreen(c))]);
    d.push_back(inv[std::size_t(qBlue(c))]);
  }
  return d;
}

// ---- gAMA

void TChunkgAMA::Assign(const TChunk& source) {
  // Called only for the exception it raises on another class; the value itself sits in data_,
  // which the base copies.
  sameClass<TChunkgAMA>(source, true);
  TChunk::Assign(source);
}

bool TChunkgAMA::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  const bool ok = TChunk::LoadFromStream(stream, name, size);
  // Data of any other length is kept but does not change the owner's gamma.
  if (size == 4) owner_->SetGamma(Gamma());
  return ok;
}

// Not const, because data of the wrong length is replaced by the default value 1 before it is
// returned. DataToSave writes the same default without storing it.
std::uint32_t TChunkgAMA::Gamma() {
  if (data_.size() != 4) {
    data_.assign(4, 0);
    data_[3] = 1;
    return 1;
  }
  return be32(data_.data());
}

std::optional<std::vector<std::uint8_t>> TChunkgAMA::DataToSave() const {
  if (data_.size() == 4) return data_;
  return std::vector<std::uint8_t>{0, 0, 0, 1};
}

void TChunkgAMA::SetGamma(std::uint32_t value) {
  // putBe32 appends, so the old bytes must go first or the data would no longer be four bytes
  // long.
  data_.clear();
  putBe32(data_, value);
}

// ---- tRNS

void TChunktRNS::Assign(const TChunk& source) {
  // Name and data are taken from a chunk of any class, the decoded fields only from another tRNS;
  // a mismatch does not raise here.
  TChunk::Assign(source);
  if (const auto* s = sameClass<TChunktRNS>(source, false)) {
    PaletteValues = s->PaletteValues;
    BitTransparency = s->BitTransparency;
  }
}

bool TChunktRNS::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  const bool ok = TChunk::LoadFromStream(stream, name, size);
  if (size > 256) throw EPNGInvalidPalette();
  // Palette entries the chunk does not mention are opaque: with 3 bytes of data, entries 3 and up
  // keep 255. The size check above keeps the copy inside the array.
  PaletteValues.fill(255);
  std::copy(data_.begin(), data_.end(), PaletteValues.begin());
  const std::uint8_t type = Header().ColorType;
  // For a palette this is true when exactly one entry is below 255: 255, 0, 255 gives true and 0,
  // 0 gives false. Other types name a single key colour, so it is true for them. The header must
  // already be loaded, as its colour type decides.
  if (type == COLOR_PALETTE)
    BitTransparency =
        std::count_if(data_.begin(), data_.end(), [](std::uint8_t a) { return a < 255; }) == 1;
  else
    BitTransparency = true;
  return ok;
}

// Samples are stored high byte first: 01 02 is 258. After loading, a sample beyond the end of the
// data reads as 65535 from the fill.
std::uint16_t TChunktRNS::Sample(int i) const {
  return std::uint16_t(PaletteValues[std::size_t(2 * i)] << 8 |
                       PaletteValues[std::size_t(2 * i + 1)]);
}

std::optional<std::vector<std::uint8_t>> TChunktRNS::DataToSave() const {
  // Data this long cannot come from PaletteValues and is returned as it is. Otherwise the length
  // comes from data_ and the values from PaletteValues, so edited values are saved only as far as
  // the data reaches.
  if (data_.size() > 256) return data_;
  std::vector<std::uint8_t> d(PaletteValues.begin(), PaletteValues.begin() + data_.size());
  // 16-bit samples are written with low byte 0, so the key must be too to still match.
  const TChunkIHDR& h = Header();
  if (h.BitDepth == 16 && h.ColorType != COLOR_PALETTE)
    for (std::size_t i = 1; i < d.size(); i += 2) d[i] = 0;
  // Multiplying by 5 spreads the levels 0 to 3 over 0 to 15 as 0, 5, 10, 15, so a key of 2 becomes
  // 10. The grey sample's low byte is d[1].
  if (h.BitDepth == 2 && h.ColorType == COLOR_GRAYSCALE && d.size() >= 2)
    d[1] = std::uint8_t((d[1] & 3) * 5);  // the image is written at 4 bits
  return d;
}

// ---- pHYs

void TChunkpHYs::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (const auto* s = sameClass<TChunkpHYs>(source, false)) {
    PPUnitX = s->PPUnitX;
    PPUnitY = s->PPUnitY;
    UnitType = s->UnitType;
  }
}

bool TChunkpHYs::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  const bool ok = TChunk::LoadFromStream(stream, name, size);
  // With any other length the fields keep their earlier values. Saving writes nine bytes from the
  // fields, not the data that was read.
  if (size == 9) {
    PPUnitX = be32(data_.data());
    PPUnitY = be32(data_.data() + 4);
    UnitType = data_[8];
  }
  return ok;
}

std::optional<std::vector<std::uint8_t>> TChunkpHYs::DataToSave() const {
  std::vector<std::uint8_t> d;
  putBe32(d, PPUnitX);
  putBe32(d, PPUnitY);
  d.push_back(UnitType);
  return d;
}

// ---- tIME

void TChunktIME::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (const auto* s = sameClass<TChunktIME>(source, false)) {
    Year = s->Year;
    Month = s->Month;
    Day = s->Day;
    Hour = s->Hour;
    Minute = s->Minute;
    Second = s->Second;
  }
}

bool TChunktIME::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  const bool ok = TChunk::LoadFromStream(stream, name, size);
  // As with pHYs, a wrong length leaves the fields alone. The year is high byte first: 07 D0 is
  // 2000.
  if (size == 7) {
    Year = std::uint16_t(data_[0] << 8 | data_[1]);
    Month = data_[2];
    Day = data_[3];
    Hour = data_[4];
    Minute = data_[5];
    Second = data_[6];
  }
  return ok;
}

std::optional<std::vector<std::uint8_t>> TChunktIME::DataToSave() const {
  return std::vector<std::uint8_t>{
      std::uint8_t(Year >> 8), std::uint8_t(Year), Month, Day, Hour, Minute, Second};
}

// ---- tEXt, zTXt

void TChunktEXt::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (const auto* s = sameClass<TChunktEXt>(source, false)) {
    Keyword = s->Keyword;
    Text = s->Text;
  }
}

bool TChunktEXt::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  const bool ok = TChunk::LoadFromStream(stream, name, size);
  // The first zero byte ends the keyword. Without one the whole data becomes the keyword and the
  // text is empty; the test below avoids stepping past the end.
  const auto zero = std::find(data_.begin(), data_.end(), 0);
  Keyword.assign(data_.begin(), zero);
  Text.assign(zero == data_.end() ? zero : zero + 1, data_.end());
  return ok;
}

std::optional<std::vector<std::uint8_t>> TChunktEXt::DataToSave() const {
  std::vector<std::uint8_t> d(Keyword.begin(), Keyword.end());
  d.push_back(0);
  d.insert(d.end(), Text.begin(), Text.end());
  return d;
}

bool TChunkzTXt::LoadFromStream(QIODevice& stream, const ChunkName& name, std::uint32_t size) {
  const bool ok = TChunk::LoadFromStream(stream, name, size);
  const auto zero = std::find(data_.begin(), data_.end(), 0);
  Keyword.assign(data_.begin(), zero);
  Text.clear();
  // The byte after the separator names the compression method. For a two-letter keyword the zero
  // is at 2, the method at 3 and the packed text starts at 4. With no separator methodAt lies past
  // the end, so the check below fails.
  const std::size_t methodAt = std::size_t(zero - data_.begin()) + 1;
  if (methodAt < data_.size() && data_[methodAt] == 0) {
    std::vector<std::uint8_t> text;
    // Caps the unpacked text at 16 MiB, since a small chunk can inflate to a huge one. Text that
    // is too long, damaged or packed by another method ends up empty, and the chunk still loads.
    constexpr std::size_t kTextLimit = 16u << 20;
    if (DecompressZLIB(data_.data() + methodAt + 1, data_.size() - methodAt - 1, kTextLimit, text))
      Text.assign(text.begin(), text.end());
  }
  return ok;
}

std::optional<std::vector<std::uint8_t>> TChunkzTXt::DataToSave() const {
  // Empty text is packed as a single space, so it reads back as a space. If packing fails, the
  // chunk is left out of the file.
  const std::string text = Text.empty() ? std::string(" ") : Text;
  std::vector<std::uint8_t> packed;
  if (!CompressZLIB(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                    owner_->CompressionLevel, packed))
    return std::nullopt;
  std::vector<std::uint8_t> d(Keyword.begin(), Keyword.end());
  d.push_back(0);
  // This second zero is the compression method, the only one LoadFromStream unpacks; the first
  // ends the keyword.
  d.push_back(0);
  d.insert(d.end(), packed.begin(), packed.end());
  return d;
}

// ---- registry of the known classes

std::unique_ptr<TChunk> CreateChunkByName(TPNGObject& owner, const ChunkName& name) {
  using Factory = std::unique_ptr<TChunk> (*)(TPNGObject&);
  // Lambdas without captures convert to plain function pointers. A new chunk class needs a row in
  // this table, or its chunks are created as plain ones.
  struct Known {
    ChunkName name;
    Factory create;
  };
  // RegisterKnownChunks, in registration order.
  static const Known known[] = {
      {TChunkIEND::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunkIEND>(o); }},
      {TChunkIHDR::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunkIHDR>(o); }},
      {TChunkIDAT::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunkIDAT>(o); }},
      {TChunkPLTE::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunkPLTE>(o); }},
      {TChunkgAMA::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunkgAMA>(o); }},
      {TChunktRNS::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunktRNS>(o); }},
      {TChunkpHYs::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunkpHYs>(o); }},
      {TChunktIME::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunktIME>(o); }},
      {TChunktEXt::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunktEXt>(o); }},
      {TChunkzTXt::kName,
       [](TPNGObject& o) -> std::unique_ptr<TChunk> { return std::make_unique<TChunkzTXt>(o); }},
  };
  for (const Known& k : known)
    if (k.name == name) return k.create(owner);
  // An unknown type keeps its name and raw data, which the plain chunk writes back unchanged, so
  // it survives loading and saving.
  return std::make_unique<TChunk>(owner, name);
}
