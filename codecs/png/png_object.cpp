// TPNGObject and its chunk list: reading and writing files, transparency, drawing, pixels.
#include "codecs/png/png_object.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace {
constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// PNG stores its integers most significant byte first: the bytes 0, 0, 1, 44 give 300.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

TColor fromRgb(QRgb c) { return TColor::fromRGB(qRed(c), qGreen(c), qBlue(c)); }

// The squared distance is enough, as it is compared with other distances and not measured. Its
// greatest value, 3 * 255 * 255 = 195075, fits an int easily.
int distance2(QRgb a, TColor b) {
  const int dr = qRed(a) - b.red(), dg = qGreen(a) - b.green(), db = qBlue(a) - b.blue();
  return dr * dr + dg * dg + db * db;
}

// The leftmost pixel sits in the highest bits of its byte. At 4 bits x = 5 is the low half of byte
// 2; at 1 bit x = 10 is byte 1 shifted right by 5. There is no case for 2 bits, as such pixels are
// held at 4.
unsigned packedAt(const std::uint8_t* row, int x, int bits) {
  if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  if (bits == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
  return row[x];
}

// The counterpart of packedAt. The pixel's own bits are cleared before the new ones are put in, so
// its neighbours in the byte stay as they are; bits of v beyond the pixel's width are dropped.
void setPackedAt(std::uint8_t* row, int x, int bits, unsigned v) {
  if (bits == 1) {
    const int s = 7 - (x & 7);
    row[x >> 3] = std::uint8_t((row[x >> 3] & ~(1u << s)) | ((v & 1) << s));
  } else if (bits == 4) {
    const int s = (x & 1) ? 0 : 4;
    row[x >> 1] = std::uint8_t((row[x >> 1] & ~(0xFu << s)) | ((v & 0xF) << s));
  } else {
    row[x] = std::uint8_t(v);
  }
}

// The limit is 2^26 pixels besides 32767 a side: 8192 x 8192 just passes, 8193 x 8192 throws. The
// product is taken in 64 bits, so it does not wrap before it is compared.
void checkSize(qint64 w, qint64 h) {
  if (w > 32767 || h > 32767 || w * h > (qint64(1) << 26)) throw EPNGSizeExceeds();
}
}  // namespace

// ---- TPNGList

void TPNGList::Insert(int index, std::unique_ptr<TChunk> chunk) {
  // An index outside the list goes to the nearer end; Count() itself is valid and appends.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, std::move(chunk));
}

void TPNGList::Remove(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TPNGList::SetCount(int count) {
  // The list can be shortened this way but not lengthened, since resize would fill the new places
  // with null pointers that the rest of the code dereferences.
  if (count < Count()) items_.resize(std::size_t(std::max(count, 0)));
}

int TPNGList::IndexOf(const TChunk* chunk) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[std::size_t(i)].get() == chunk) return i;
  return -1;
}

// Adds an optional chunk at a place the PNG ordering rules allow. The raw pointer is kept because
// ownership moves into the list before the reference is returned. When a check throws, the list is
// unchanged and the chunk is destroyed with the parameter.
TChunk& TPNGList::AddChunk(std::unique_ptr<TChunk> chunk) {
  TChunk* c = chunk.get();
  const bool critical = dynamic_cast<TChunkIHDR*>(c) || dynamic_cast<TChunkIDAT*>(c) ||
                        dynamic_cast<TChunkPLTE*>(c) || dynamic_cast<TChunkIEND*>(c);
  // These three may stand once in a file, so a second one is refused like a critical chunk.
  const bool present = (dynamic_cast<TChunkgAMA*>(c) && ItemFromClass<TChunkgAMA>()) ||
                       (dynamic_cast<TChunktRNS*>(c) && ItemFromClass<TChunktRNS>()) ||
                       (dynamic_cast<TChunkpHYs*>(c) && ItemFromClass<TChunkpHYs>());
  if (critical || present) throw EPngError(pngmsg::kExistentCritical);
  const TChunk* iend = ItemFromClass<TChunkIEND>();
  const TChunk* ihdr = ItemFromClass<TChunkIHDR>();
  if (!iend || !ihdr) throw EPngError(pngmsg::kInvalidImage);
  // Other chunks go just before IEND, which has to stay last.
  int at = IndexOf(iend);
  if (dynamic_cast<TChunkgAMA*>(c) || dynamic_cast<TChunkpHYs*>(c)) {
    // Directly after IHDR is ahead of both PLTE and IDAT, where gAMA and pHYs have to stand.
    at = IndexOf(ihdr) + 1;
  } else if (dynamic_cast<TChunktRNS*>(c)) {
    // tRNS refers to palette entries and so follows PLTE, yet it must precede the image data.
    // Without a palette it goes right before IDAT, and without either of them right after the
    // header.
    if (const TChunk* plte = ItemFromClass<TChunkPLTE>())
      at = IndexOf(plte) + 1;
    else if (const TChunk* idat = ItemFromClass<TChunkIDAT>())
      at = IndexOf(idat);
    else
      at = IndexOf(ihdr) + 1;
  }
  Insert(at, std::move(chunk));
  return *c;
}

// ---- TPNGObject: life, settings, copies

TPNGObject::TPNGObject() : chunks_(*this) { ResetGamma(); }

TPNGObject::~TPNGObject() { ClearChunks(); }

namespace {
constexpr std::array<std::uint8_t, 256> kIdentityGamma = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::uint8_t(i);
  return t;
}();
}  // namespace

// Copies and a comparison of whole tables: a picture resets its tables three times a load.
void TPNGObject::ResetGamma() { GammaTable = InverseGamma = kIdentityGamma; }

bool TPNGObject::GammaIsIdentity() const { return GammaTable == kIdentityGamma; }

namespace {
// The forward table takes a sample of the file to the value held in the picture; the inverse table
// leads back to the file's value.
struct GammaTables {
  std::array<std::uint8_t, 256> forward{}, inverse{};
};

// The value is the gAMA number, gamma times 100000, and must not be 0. For 100000 the exponent is
// 1 / 2.2, so sample 64 becomes 136. For 45455 it is so near 1 that the forward table comes out as
// the identity.
GammaTables computeGamma(std::uint32_t value) {
  GammaTables t;
  const double exponent = 1.0 / (value / 100000.0 * 2.2);
  std::array<bool, 256> hit{};
  for (int i = 0; i < 256; ++i) {
    const double g = i == 0 ? 0.0 : 255.0 * std::pow(i / 255.0, exponent);
    const int v = std::clamp(int(std::nearbyint(g)), 0, 255);  // halves to even
    t.forward[std::size_t(i)] = std::uint8_t(v);
    // Where several samples round to the same value, the highest of them stays, as i rises and
    // later writes replace earlier ones.
    t.inverse[std::size_t(v)] = std::uint8_t(i);
    hit[std::size_t(v)] = true;
  }
  // Values the table never yields map to the nearest lower one that it does.
  std::uint8_t last = 0;
  // Going upwards lets the last hit value carry over the gap. With 100000, samples 0, 1 and 2
  // yield 0, 21 and 28, so the inverse of 1 to 20 is 0 and that of 22 to 27 is 1.
  for (int v = 0; v < 256; ++v) {
    if (hit[std::size_t(v)])
      last = t.inverse[std::size_t(v)];
    else
      t.inverse[std::size_t(v)] = last;
  }
  return t;
}
}  // namespace

void TPNGObject::SetGamma(std::uint32_t value) {
  // Zero would put a division by zero into the exponent; the tables in force are kept instead.
  if (value == 0) return;
  // Nearly every file says 1.0 or 1/2.2; their tables are worked out once, as 256 powers
  // cost more than reading a small file.
  static const GammaTables kUnit = computeGamma(100000), kDisplay = computeGamma(45455);
  const GammaTables t = value == 100000 ? kUnit : value == 45455 ? kDisplay : computeGamma(value);
  GammaTable = t.forward;
  InverseGamma = t.inverse;
}

void TPNGObject::ClearChunks() {
  ResetGamma();
  chunks_.Clear();
}

// Makes this picture a copy: the settings first, then a new chunk of the same class for each one
// of the source, in the same order, so the header stays at index 0. A null source empties the
// picture, and assigning it to itself does nothing, as clearing would destroy the source.
void TPNGObject::Assign(const TPNGObject* source) {
  if (source == this) return;
  if (!source) {
    ClearChunks();
    return;
  }
  InterlaceMethod = source->InterlaceMethod;
  maxIdatSize_ = source->maxIdatSize_;
  CompressionLevel = source->CompressionLevel;
  FilterSet = source->FilterSet;
  ClearChunks();
  for (int i = 0; i < source->chunks_.Count(); ++i) {
    const TChunk& from = source->chunks_.Item(i);
    std::unique_ptr<TChunk> c = from.CreateSameClass(*this);
    TChunk& added = *c;
    chunks_.Append(std::move(c));
    added.Assign(from);
  }
}

// Throws on an empty picture, so methods that should give an empty answer instead ask
// HeaderPresent first. The static_cast rests on the dynamic_cast made there.
TChunkIHDR& TPNGObject::Header() const {
  if (!HeaderPresent()) throw EPNGHeaderNotPresent();
  return static_cast<TChunkIHDR&>(chunks_.Item(0));
}

// The header counts only as the first item; Header relies on that position.
bool TPNGObject::HeaderPresent() const {
  return chunks_.Count() > 0 && dynamic_cast<TChunkIHDR*>(&chunks_.Item(0));
}

int TPNGObject::Width() const { return HeaderPresent() ? int(Header().Width) : 0; }
int TPNGObject::Height() const { return HeaderPresent() ? int(Header().Height) : 0; }

// ---- reading and writing files

void TPNGObject::LoadFromStream(QIODevice& stream) {
  // The buffer works on this array by pointer, so the array is declared first and outlives it.
  QByteArray whole;
  QBuffer buffer(&whole);
  QIODevice* in = &stream;
  if (stream.isSequential()) {  // sizes are checked against what the file holds
    whole = stream.readAll();
    buffer.open(QIODevice::ReadOnly);
    in = &buffer;
  }
  // A refused file leaves the picture as it was.
  auto previous = chunks_.Release();
  // ClearChunks below resets the tables and loading chunks may change them, so they are saved here
  // together with the interlace setting and the released chunks.
  const auto gamma = GammaTable, inverse = InverseGamma;
  const std::uint8_t interlace = InterlaceMethod;
  try {
    ClearChunks();
    std::uint8_t sig[8];
    if (in->read(reinterpret_cast<char*>(sig), 8) != 8 || std::memcmp(sig, kSignature, 8) != 0)
      throw EPNGInvalidFileHeader();
    bool haveData = false;
    // sRGB and iCCP state the colour space and take precedence over gAMA, wherever it stands.
    bool colourSpace = false;
    // A chunk is four bytes of length, four of name, the data, then four of CRC. The loop ends at
    // IEND, when a chunk's loader returns false, or by an exception.
    for (bool first = true;; first = false) {
      std::uint8_t head[8];
      if (in->read(reinterpret_cast<char*>(head), 8) != 8) throw EPngUnexpectedEnd();
      const std::uint32_t size = be32(head);
      const ChunkName name{char(head[4]), char(head[5]), char(head[6]), char(head[7])};
      if (first && name != TChunkIHDR::kName) throw EPNGIHDRNotFirst();
      if (!first && name == TChunkIHDR::kName) throw EPngInvalidIHDR();  // one header only
      // The 4 counts the CRC. The claimed length is held against what the stream still has before
      // a chunk is made for it: a length of 1000 with 900 bytes left is refused here. The sum is
      // 64 bits wide and cannot wrap.
      if (size > 0x7FFFFFFFu || qint64(size) + 4 > in->size() - in->pos())
        throw EPngUnexpectedEnd();
      // These are passed over, CRC included, by moving size + 4 bytes on: cHRM is not kept in the
      // picture, and an IDAT met after the first has been loaded makes no second chunk.
      if (name == MakeChunkName("cHRM") || (name == TChunkIDAT::kName && haveData)) {
        in->seek(in->pos() + qint64(size) + 4);
        continue;
      }
      std::unique_ptr<TChunk> chunk = CreateChunkByName(*this, name);
      const TChunk& made = *chunk;
      // Exactly TChunk, not a derived class, means the name has no class of its own. Bit 0x20 of
      // the first letter is its lower case, which marks a chunk as ancillary: an unknown "tEXt"
      // would be kept, an unknown "ABCD" refused.
      if (typeid(made) == typeid(TChunk) && !(head[4] & 0x20)) throw EPNGUnknownCriticalChunk();
      TChunk& c = *chunk;
      // The chunk joins the list before it is loaded; if loading throws, the catch block puts the
      // previous list back.
      chunks_.Append(std::move(chunk));
      if (name == TChunkIDAT::kName) haveData = true;
      // False ends the reading without an error, and the picture is accepted as far as it got,
      // provided an IDAT was met.
      if (!c.LoadFromStream(*in, name, size)) break;
      colourSpace |= name == MakeChunkName("sRGB") || name == MakeChunkName("iCCP");
      // Tested after every loaded chunk and not just once, because a gAMA that follows sRGB or
      // iCCP would otherwise leave its tables in force.
      if (colourSpace && !GammaIsIdentity()) ResetGamma();
      if (name == TChunkIEND::kName) break;
    }
    if (!haveData) throw EPNGNoImageData();
  } catch (...) {
    chunks_.Restore(std::move(previous));
    InterlaceMethod = interlace;
    GammaTable = gamma;
    InverseGamma = inverse;
    throw;
  }
}

void TPNGObject::SaveToStream(QIODevice& stream) const {
  if (stream.write(reinterpret_cast<const char*>(kSignature), 8) != 8)
    throw EInvalidGraphic("Cannot write the PNG image: " + stream.errorString().toStdString());
  // List order is file order, which is why AddChunk takes care where it inserts.
  for (int i = 0; i < chunks_.Count(); ++i) chunks_.Item(i).SaveToStream(stream);
}

// ---- bitmaps

void TPNGObject::BuildHeader(const QImage& bitmap) {
  // Fills the header and the plane from the bitmap. The header chunk must already be in the list,
  // or Header throws.
  TChunkIHDR& h = Header();
  const bool mono =
      bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB;
  // One-bit and indexed bitmaps keep their indices; any other format is stored as 24-bit colour,
  // without its alpha.
  const int bpp = mono ? 1 : bitmap.format() == QImage::Format_Indexed8 ? 8 : 24;
  h.Width = std::uint32_t(bitmap.width());
  h.Height = std::uint32_t(bitmap.height());
  h.BitDepth = std::uint8_t(bpp < 16 ? bpp : 8);
  h.ColorType = bpp < 16 ? COLOR_PALETTE : COLOR_RGB;
  h.CompressionMethod = h.FilterMethod = h.InterlaceMethod = 0;
  // The size, depth and colour type have to be set before this call, and the rows can be written
  // only after it.
  h.PrepareImageData();
  if (bpp == 24) {
    const QImage src = bitmap.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
      const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      std::uint8_t* d = h.Scanline(std::uint32_t(y));
      // The plane holds blue, green, red, in that order; Pixels, SetPixels and Render count on it.
      for (int x = 0; x < src.width(); ++x, d += 3) {
        d[0] = std::uint8_t(qBlue(s[x]));
        d[1] = std::uint8_t(qGreen(s[x]));
        d[2] = std::uint8_t(qRed(s[x]));
      }
    }
  } else {
    // Format_MonoLSB has its leftmost pixel in the lowest bit, so it is turned into the order
    // packedAt reads.
    const QImage src = mono ? bitmap.convertToFormat(QImage::Format_Mono) : bitmap;
    // QImage pads its rows to four bytes, so just the bytes that hold pixels are copied.
    const std::size_t rowBytes = BytesForPixels(h.Width, COLOR_PALETTE, h.BitDepth);
    for (int y = 0; y < src.height(); ++y)
      std::memcpy(h.Scanline(std::uint32_t(y)), src.constScanLine(y), rowBytes);
    const QList<QRgb> table = src.colorTable();
    // A colour table shorter than the palette is filled up with black, and table entries are made
    // opaque.
    for (int i = 0; i < h.PaletteEntries(); ++i)
      h.Palette()[std::size_t(i)] = i < table.size() ? (table[i] | 0xFF000000u) : qRgb(0, 0, 0);
  }
}

void TPNGObject::AssignHandle(const QImage& bitmap, bool transparent, TColor transparentColor) {
  // The old chunks go first, so a null bitmap, or one refused by checkSize, leaves the picture
  // empty.
  ClearChunks();
  if (bitmap.isNull()) return;
  checkSize(bitmap.width(), bitmap.height());
  const QImage::Format f = bitmap.format();
  const bool palette =
      f == QImage::Format_Mono || f == QImage::Format_MonoLSB || f == QImage::Format_Indexed8;
  // The chunks are appended directly in file order, since AddChunk refuses critical ones and needs
  // IHDR and IEND to be there.
  chunks_.Append(std::make_unique<TChunkIHDR>(*this));
  if (palette) {
    auto plte = std::make_unique<TChunkPLTE>(*this);
    plte->Count = f == QImage::Format_Indexed8 ? 256 : 2;
    chunks_.Append(std::move(plte));
  }
  // Still without a key at this point: SetTransparentColor fills it once the palette is known, or
  // removes it when no entry has the colour.
  if (transparent) chunks_.Append(std::make_unique<TChunktRNS>(*this));
  chunks_.Append(std::make_unique<TChunkIDAT>(*this));
  chunks_.Append(std::make_unique<TChunkIEND>(*this));
  BuildHeader(bitmap);
  if (transparent) SetTransparentColor(transparentColor);
}

void TPNGObject::AssignTo(QImage& dest, bool* transparent, TColor* transparentColor) const {
  // Both out parameters may be null. The flag stays false unless the picture has a single
  // transparent colour (mode 1).
  if (transparent) *transparent = false;
  if (!HeaderPresent()) {
    dest = QImage();
    return;
  }
  const TChunkIHDR& h = Header();
  const int mode = GetTransparencyMode();
  const int w = int(h.Width), ht = int(h.Height);
  // Pictures with partial transparency and 8 or 16-bit grey or RGB ones become RGB32; the rest
  // keep their indices and colour table.
  const bool rgb = mode == 2 || ((h.BitDepth == 8 || h.BitDepth == 16) &&
                                 (h.ColorType == COLOR_GRAYSCALE || h.ColorType == COLOR_RGB));
  if (rgb) {
    dest = QImage(w, ht, QImage::Format_RGB32);
    dest.fill(Qt::black);
    if (mode == 2) {
      QPainter p(&dest);
      // Drawn over the black fill, so partial pixels are blended with black: white at alpha 128
      // comes out as 128.
      Draw(p, QRect(0, 0, w, ht));
    } else {
      QPainter p(&dest);
      p.drawImage(0, 0, Render(false).convertToFormat(QImage::Format_RGB32));
    }
  } else if (h.BitDepth == 1 || h.BitDepth == 2 || h.BitDepth == 4 || h.BitDepth == 8) {
    // This is the depth of the plane, not of the file: 2-bit pictures are held at 4 bits. Whatever
    // is not 1 bit is spread to one index a byte for Format_Indexed8.
    const int bits = h.PlaneBits();
    dest = QImage(w, ht, bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < h.PaletteEntries(); ++i) table.push_back(h.Palette()[std::size_t(i)]);
    dest.setColorTable(table);
    for (int y = 0; y < ht; ++y) {
      const std::uint8_t* s = h.Scanline(std::uint32_t(y));
      std::uint8_t* d = dest.scanLine(y);
      if (bits == 1)
        std::memcpy(d, s, std::size_t((w + 7) / 8));
      else
        for (int x = 0; x < w; ++x) d[x] = std::uint8_t(packedAt(s, x, bits));
    }
  } else {
    throw EPngError("");
  }
  if (mode == 1) {
    if (transparent) *transparent = true;
    if (transparentColor) *transparentColor = GetTransparentColor();
  }
}

// ---- transparency

int TPNGObject::GetTransparencyMode() const {
  // 0 means opaque, 1 a colour that is either there or not, 2 alpha by pixel or by palette entry.
  // An alpha channel decides before any tRNS chunk does, and with a palette BitTransparency tells
  // 1 from 2.
  if (!HeaderPresent()) return 0;
  const TChunkIHDR& h = Header();
  if (h.HasAlpha()) return 2;
  const TChunktRNS* trns = chunks_.ItemFromClass<TChunktRNS>();
  if (!trns) return 0;
  if (h.ColorType == COLOR_PALETTE) return trns->BitTransparency ? 1 : 2;
  return 1;
}

int TPNGObject::TransparentGreyIndex(const TChunktRNS& trns) const {
  // Turns the grey sample of the key into an index of the plane's palette. At 16 bits the high
  // byte counts, so 0x1234 gives 0x12; a 2-bit key of 2 gives 10. The masks keep the index within
  // the depth.
  const std::uint16_t s = trns.Sample(0);
  switch (Header().BitDepth) {
    case 16:
      return s >> 8;
    case 2:
      return (s & 3) * 5;  // the plane holds 2-bit grey at 4 bits, widened x5
    case 1:
      return s & 1;
    case 4:
      return s & 0xF;
    default:
      return s & 0xFF;
  }
}

TColor TPNGObject::GetTransparentColor() const {
  const TChunktRNS* trns = chunks_.ItemFromClass<TChunktRNS>();
  if (!trns || !HeaderPresent()) return TColor();
  const TChunkIHDR& h = Header();
  switch (h.ColorType) {
    case COLOR_GRAYSCALE:
      return fromRgb(h.Palette()[std::size_t(TransparentGreyIndex(*trns))]);
    case COLOR_RGB: {
      // Render compares this key directly with the bytes of the plane, so it goes through the
      // gamma table first; of a 16-bit sample the high byte is used.
      auto key = [&](int i) {
        const std::uint16_t s = trns->Sample(i);
        return GammaTable[h.BitDepth == 16 ? s >> 8 : s & 0xFF];
      };
      return TColor::fromRGB(key(0), key(1), key(2));
    }
    case COLOR_PALETTE: {
      const TChunkPLTE* plte = chunks_.ItemFromClass<TChunkPLTE>();
      // Entries beyond the tRNS data are opaque and need no look. The first one below 255 is
      // reported, even if it is not fully transparent.
      const int n = std::min<int>(int(trns->DataSize()), plte ? plte->Count : h.PaletteEntries());
      for (int i = 0; i < n; ++i)
        if (trns->PaletteValues[std::size_t(i)] < 255) return fromRgb(h.Palette()[std::size_t(i)]);
      return TColor();
    }
    default:
      return TColor();
  }
}

void TPNGObject::SetTransparentColor(TColor color) {
  if (!HeaderPresent()) return;
  TChunkIHDR& h = Header();
  if (h.HasAlpha()) throw EPNGCannotChangeTransparent();
  TChunktRNS* trns = chunks_.ItemFromClass<TChunktRNS>();
  h.KeyMask().clear();  // the new key is matched against the pixels as they are
  if (h.ColorType == COLOR_PALETTE) {
    const TChunkPLTE* plte = chunks_.ItemFromClass<TChunkPLTE>();
    const int n =
        plte && plte->Count > 0 ? std::min(plte->Count, h.PaletteEntries()) : h.PaletteEntries();
    // The first matching entry is taken. Both sides are built from red, green and blue alone, so
    // nothing else in the colour can spoil the match.
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i)
      if (fromRgb(h.Palette()[std::size_t(i)]) ==
          TColor::fromRGB(color.red(), color.green(), color.blue()))
        found = i;
    if (found < 0) {  // no entry of that colour: nothing is transparent
      if (trns) chunks_.Remove(trns->Index());
      return;
    }
    if (!trns) trns = &chunks_.Add<TChunktRNS>();
    trns->PaletteValues.fill(0);
    trns->BitTransparency = true;
    // Entries before the key are opaque, the key's is 0, and those after it are left out, which
    // means opaque. For entry 3 the data is 255, 255, 255, 0, four bytes long.
    for (int i = 0; i < found; ++i) trns->PaletteValues[std::size_t(i)] = 255;
    trns->ResizeData(std::uint32_t(found + 1));
    return;
  }
  if (!trns) trns = &chunks_.Add<TChunktRNS>();
  trns->PaletteValues.fill(0);
  trns->BitTransparency = true;
  // Stores sample i as two bytes, high byte first, as tRNS has it for grey and RGB at any depth.
  auto put = [&](int i, int v) {
    trns->PaletteValues[std::size_t(2 * i)] = std::uint8_t(v >> 8);
    trns->PaletteValues[std::size_t(2 * i + 1)] = std::uint8_t(v);
  };
  if (h.ColorType == COLOR_GRAYSCALE) {
    const int max = (1 << h.BitDepth) - 1;
    // Red stands for the grey level. Below 16 bits it is scaled with rounding to the nearest: 128
    // at 4 bits gives (1920 + 127) / 255 = 8. At 16 bits the factor 257 takes 255 to 65535.
    put(0, h.BitDepth == 16 ? color.red() * 257 : (color.red() * max + 127) / 255);
    trns->ResizeData(2);
  } else {
    // Multiplying by 257 repeats the byte in both halves, 0x12 becoming 0x1212, so the high byte
    // read back by GetTransparentColor is the value given here.
    const int scale = h.BitDepth == 16 ? 257 : 1;
    put(0, color.red() * scale);
    put(1, color.green() * scale);
    put(2, color.blue() * scale);
    trns->ResizeData(6);
  }
}

void TPNGObject::AddAlphaChannel() {
  if (!HeaderPresent()) return;
  TChunkIHDR& h = Header();
  if (h.ColorType == COLOR_PALETTE) {
    TChunktRNS* trns = chunks_.ItemFromClass<TChunktRNS>();
    if (!trns) trns = &chunks_.Add<TChunktRNS>();
    const TChunkPLTE* plte = chunks_.ItemFromClass<TChunkPLTE>();
    int n = 1 << (h.BitDepth == 2 ? 4 : h.BitDepth);
    if (plte && plte->Count > 0) n = std::min(n, plte->Count);  // never more entries than PLTE
    // A palette picture gets its alpha by entry instead of by pixel. All entries start opaque,
    // whatever tRNS held before, and clearing BitTransparency makes the mode 2, so later partial
    // values are blended.
    trns->PaletteValues.fill(255);
    trns->ResizeData(std::uint32_t(n));
    trns->BitTransparency = false;
    return;
  }
  if (h.HasAlpha()) return;
  // Pixels of a tRNS colour become invisible; the chunk does not belong to alpha images.
  QImage keyed;
  // Rendered now because Render depends on the plane, the colour type and the tRNS chunk, which
  // are changed below.
  if (chunks_.ItemFromClass<TChunktRNS>()) keyed = Render(false);
  const int w = int(h.Width), ht = int(h.Height);
  if (h.ColorType == COLOR_GRAYSCALE && h.PlaneBits() < 8) {
    // Grey with alpha needs 8 bits a sample: widen the plane.
    const int bits = h.PlaneBits();
    const int levels = (1 << bits) - 1;
    // A copy, as PrepareImageData sets up the plane anew for the changed depth.
    const TPlaneBytes old = h.Pixels();
    const std::uint32_t oldBpr = h.BytesPerRow();
    h.BitDepth = 8;
    h.PrepareImageData();
    for (int y = 0; y < ht; ++y) {
      // The plane is stored bottom row first, so row y of the old copy lies at ht - 1 - y.
      // Scanline does this for the new plane.
      const std::uint8_t* s = old.data() + std::size_t(ht - 1 - y) * oldBpr;
      std::uint8_t* d = h.Scanline(std::uint32_t(y));
      // Spreads the levels over 0 to 255: at 4 bits 7 becomes 119. A 2-bit level of 2, held as 10,
      // becomes 170.
      for (int x = 0; x < w; ++x) d[x] = std::uint8_t(packedAt(s, x, bits) * 255 / levels);
    }
  }
  h.ColorType = h.ColorType == COLOR_GRAYSCALE ? COLOR_GRAYSCALEALPHA : COLOR_RGBALPHA;
  // One byte a pixel, top row first, unlike the colour plane.
  h.Alpha().resize(std::size_t(w) * std::size_t(ht));
  std::fill(h.Alpha().begin(), h.Alpha().end(), 255);
  if (!keyed.isNull()) {
    for (int y = 0; y < ht; ++y)
      for (int x = 0; x < w; ++x)
        h.Alpha()[std::size_t(y) * w + x] = std::uint8_t(qAlpha(keyed.pixel(x, y)));
    chunks_.Remove(chunks_.ItemFromClass<TChunktRNS>()->Index());
  }
}

std::uint8_t* TPNGObject::GetAlphaLine(int row) {
  // Null when there is no alpha channel. The row counts from the top and is not checked against
  // the height; that is up to the caller.
  if (!HeaderPresent() || !Header().HasAlpha()) return nullptr;
  return Header().Alpha().data() + std::size_t(row) * Header().Width;
}

std::vector<QRgb> TPNGObject::GetPalette() const {
  if (!HeaderPresent()) return {};
  const TChunkIHDR& h = Header();
  return std::vector<QRgb>(h.Palette().begin(), h.Palette().begin() + h.PaletteEntries());
}

void TPNGObject::SetPalette(const std::vector<QRgb>& palette) {
  if (!HeaderPresent()) return;
  TChunkIHDR& h = Header();
  // A shorter palette leaves the remaining entries alone, and surplus colours are ignored.
  const std::size_t n = std::min<std::size_t>(palette.size(), std::size_t(h.PaletteEntries()));
  for (std::size_t i = 0; i < n; ++i) h.Palette()[i] = palette[i] | 0xFF000000u;
}

// ---- pixels

TColor TPNGObject::Pixels(int x, int y) const {
  if (!HeaderPresent() || x < 0 || y < 0 || x >= Width() || y >= Height()) return TColor();
  const TChunkIHDR& h = Header();
  const std::uint8_t* row = h.Scanline(std::uint32_t(y));
  const int bits = h.PlaneBits();
  if (bits == 24) return TColor::fromRGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  const unsigned v = packedAt(row, x, bits);
  // Grey with alpha has the level itself in the plane, not an index to look up.
  if (h.ColorType == COLOR_GRAYSCALEALPHA) return TColor::fromRGB(int(v), int(v), int(v));
  // Palette and grey: the colour of the entry as the file gives it.
  const QRgb c = h.Palette()[v];
  return TColor::fromRGB(InverseGamma[std::size_t(qRed(c))], InverseGamma[std::size_t(qGreen(c))],
                         InverseGamma[std::size_t(qBlue(c))]);
}

void TPNGObject::SetPixels(int x, int y, TColor color) {
  if (!HeaderPresent() || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  TChunkIHDR& h = Header();
  std::uint8_t* row = h.Scanline(std::uint32_t(y));
  const int bits = h.PlaneBits();
  h.KeyMask().clear();  // from now on the key is matched against the pixels as they are
  if (bits == 24) {
    row[3 * x] = std::uint8_t(color.blue());
    row[3 * x + 1] = std::uint8_t(color.green());
    row[3 * x + 2] = std::uint8_t(color.red());
    return;
  }
  if (h.ColorType == COLOR_GRAYSCALEALPHA) {
    row[x] = std::uint8_t(color.red());
    return;
  }
  // Entries that the PLTE chunk does not count are kept out of the search, so a pixel cannot be
  // given one of them.
  int n = h.PaletteEntries();
  if (h.ColorType == COLOR_PALETTE)
    if (const TChunkPLTE* plte = chunks_.ItemFromClass<TChunkPLTE>(); plte && plte->Count > 0)
      n = std::min(n, plte->Count);
  int best = 0, bestD = INT32_MAX;
  for (int i = 0; i < n; ++i) {
    const QRgb c = h.Palette()[std::size_t(i)];
    // The entries are compared as the file gives them, which is also how Pixels reports them.
    const QRgb file = qRgb(InverseGamma[std::size_t(qRed(c))], InverseGamma[std::size_t(qGreen(c))],
                           InverseGamma[std::size_t(qBlue(c))]);
    const int d = distance2(file, color);
    // With equal distances the lower index stays.
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  setPackedAt(row, x, bits, unsigned(best));
}

void TPNGObject::Resize(int width, int height) {
  if (width < 1 || height < 1) throw EPNGInvalidNewSize();
  checkSize(width, height);
  // Throws when the picture is empty, so there is no resizing from nothing.
  TChunkIHDR& h = Header();
  // The planes and the palette are copied because PrepareImageData sets them up anew; the palette
  // is put back after it.
  const TPlaneBytes oldPixels = h.Pixels(), oldAlpha = h.Alpha();
  const auto palette = h.Palette();
  const std::uint32_t oldBpr = h.BytesPerRow(), oldW = h.Width, oldH = h.Height;
  h.Width = std::uint32_t(width);
  h.Height = std::uint32_t(height);
  h.PrepareImageData();
  h.Palette() = palette;
  // The top left part common to both sizes is kept: growing adds pixels at the right and bottom,
  // shrinking cuts them there.
  const std::uint32_t rows = std::min(oldH, h.Height), bytes = std::min(oldBpr, h.BytesPerRow());
  for (std::uint32_t y = 0; y < rows; ++y)
    std::memcpy(h.Scanline(y), oldPixels.data() + std::size_t(oldH - 1 - y) * oldBpr, bytes);
  if (h.HasAlpha()) {
    // Added pixels start opaque; the old alpha is then copied over the common part. Its rows run
    // from the top, so no turning round is needed here.
    std::fill(h.Alpha().begin(), h.Alpha().end(), 255);
    const std::uint32_t cols = std::min(oldW, h.Width);
    for (std::uint32_t y = 0; y < rows; ++y)
      std::memcpy(h.Alpha().data() + std::size_t(y) * h.Width,
                  oldAlpha.data() + std::size_t(y) * oldW, cols);
  }
}

// ---- drawing

QImage TPNGObject::Render(bool bitAlpha) const {
  // Gives the picture as ARGB32 that is not premultiplied: transparent pixels lose their alpha but
  // keep their colour. With bitAlpha a palette in mode 1 yields just 0 or 255. The header must be
  // present.
  const TChunkIHDR& h = Header();
  const int w = int(h.Width), ht = int(h.Height);
  QImage img(w, ht, QImage::Format_ARGB32);
  const TChunktRNS* trns = chunks_.ItemFromClass<TChunktRNS>();
  const int bits = h.PlaneBits();
  const std::uint8_t* alpha = h.HasAlpha() ? h.Alpha().data() : nullptr;
  // The mask marks the pixels that had the key colour. It is used only when it fits the picture;
  // once SetPixels or SetTransparentColor has cleared it, the key is compared with the pixels
  // instead.
  const std::uint8_t* mask =
      h.KeyMask().size() == std::size_t(w) * std::size_t(ht) ? h.KeyMask().data() : nullptr;
  if (bits == 24) {
    const bool keyed = trns && h.ColorType == COLOR_RGB && !mask;
    const TColor key = keyed ? GetTransparentColor() : TColor();
    for (int y = 0; y < ht; ++y) {
      const std::uint8_t* s = h.Scanline(std::uint32_t(y));
      QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x, s += 3) {
        int a = alpha ? alpha[std::size_t(y) * w + x] : 255;
        if (keyed && s[2] == key.red() && s[1] == key.green() && s[0] == key.blue()) a = 0;
        if (mask && trns && mask[std::size_t(y) * w + x]) a = 0;
        d[x] = qRgba(s[2], s[1], s[0], a);
      }
    }
    return img;
  }
  const int mode = GetTransparencyMode();
  std::array<QRgb, 256> lut{};
  // The colours are made ready for the 256 possible indices, so that tRNS has to be applied once
  // an entry and not once a pixel.
  for (int i = 0; i < 256; ++i) lut[std::size_t(i)] = h.Palette()[std::size_t(i)] | 0xFF000000u;
  if (trns && h.ColorType == COLOR_PALETTE) {
    for (int i = 0; i < 256; ++i) {
      int a = i < int(trns->DataSize()) ? trns->PaletteValues[std::size_t(i)] : 255;
      // An entry of 128 becomes 0 here; without bitAlpha it keeps 128.
      if (bitAlpha && mode == 1) a = a < 255 ? 0 : 255;
      lut[std::size_t(i)] = (lut[std::size_t(i)] & 0xFFFFFFu) | (QRgb(a) << 24);
    }
  } else if (trns && h.ColorType == COLOR_GRAYSCALE && !mask) {
    const int key = TransparentGreyIndex(*trns);
    lut[std::size_t(key)] &= 0xFFFFFFu;
  }
  for (int y = 0; y < ht; ++y) {
    const std::uint8_t* s = h.Scanline(std::uint32_t(y));
    QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    // At this point alpha means grey with alpha: the colour comes from the table and the alpha
    // from its own plane.
    if (alpha) {
      const std::uint8_t* a = alpha + std::size_t(y) * w;
      for (int x = 0; x < w; ++x) d[x] = (lut[s[x]] & 0xFFFFFFu) | (QRgb(a[x]) << 24);
    } else if (bits == 8) {
      for (int x = 0; x < w; ++x) d[x] = lut[s[x]];
    } else {
      for (int x = 0; x < w; ++x) d[x] = lut[packedAt(s, x, bits)];
    }
    if (mask && trns)
      for (int x = 0; x < w; ++x)
        if (mask[std::size_t(y) * w + x]) d[x] &= 0xFFFFFFu;
  }
  return img;
}

QImage TPNGObject::ToImage() const {
  if (!HeaderPresent()) return QImage();
  return Render(false);
}

void TPNGObject::Draw(QPainter& painter, const QRect& rect) const {
  if (!HeaderPresent() || Width() == 0 || Height() == 0) return;
  // A rectangle with negative width or height is turned the right way round, so the picture is not
  // mirrored.
  const QRect r = rect.normalized();
  if (r.width() == 0 || r.height() == 0) return;
  if (GetTransparencyMode() == 2) {
    DrawPartialTrans(painter, r);
    return;
  }
  painter.save();
  // Smooth scaling would mix transparent and opaque pixels into half-transparent edges.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(r, Render(true));
  painter.restore();
}

void TPNGObject::DrawPartialTrans(QPainter& painter, const QRect& rect) const {
  const QImage src = Render(false);
  auto* target = dynamic_cast<QImage*>(painter.device());
  // The pixels are written directly only where device and logical coordinates differ by a shift at
  // most, no clip is set, and the target has 32-bit pixels that are not premultiplied. Otherwise
  // the painter does the blending.
  const bool direct =
      target && painter.transform().type() <= QTransform::TxTranslate && !painter.hasClipping() &&
      (target->format() == QImage::Format_RGB32 || target->format() == QImage::Format_ARGB32);
  if (!direct) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect, src);
    painter.restore();
    return;
  }
  // Composite into the target's pixels: new = (a * s + (255 - a) * old + 255) >> 8.
  const QRect onTarget = painter.transform().mapRect(rect);
  // Cut to the target, so that the row and pixel accesses below stay inside it.
  const QRect area = onTarget & target->rect();
  const double scaleX = double(rect.width()) / src.width();
  const double scaleY = double(rect.height()) / src.height();
  const bool same = rect.width() == src.width() && rect.height() == src.height();
  const bool keepAlpha = target->format() == QImage::Format_ARGB32;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // Measured from the uncut rectangle: with its top at -5, target row 0 shows row 5 and the
    // picture does not slide.
    const int dy = y - onTarget.top();
    // Stretched pictures take the nearest source row: at a scale of 2, dy = 151 gives row 75. The
    // limit guards against rounding past the last row.
    const int sy = same ? dy : std::min(int(dy / scaleY), src.height() - 1);
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    QRgb* d = reinterpret_cast<QRgb*>(target->scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const int dx = x - onTarget.left();
      const QRgb p = s[same ? dx : std::min(int(dx / scaleX), src.width() - 1)];
      const unsigned a = qAlpha(p);
      if (a == 0) continue;
      const QRgb old = d[x];
      if (a == 255) {
        d[x] = keepAlpha ? p : (p | 0xFF000000u);
        continue;
      }
      // With a = 128, 200 over 100 gives (25600 + 12700 + 255) >> 8 = 150. Adding 255 makes up for
      // shifting by 8 instead of dividing by 255: a colour mixed with itself comes out unchanged,
      // 255 included.
      auto mix = [a](unsigned s, unsigned o) { return (a * s + (255 - a) * o + 255) >> 8; };
      // The alphas add up as one layer over another: 128 over 128 gives 128 + 63 = 191. An RGB32
      // target stays at 255.
      const unsigned na = keepAlpha ? a + qAlpha(old) * (255 - a) / 255 : 255;
      d[x] = qRgba(int(mix(qRed(p), qRed(old))), int(mix(qGreen(p), qGreen(old))),
                   int(mix(qBlue(p), qBlue(old))), int(na));
    }
  }
}

// ---- clipboard

void TPNGObject::SaveToClipboardFormat() const {
  QImage bitmap(Width(), Height(), QImage::Format_RGB32);
  // The clipboard image has no alpha, so transparent parts show this black.
  bitmap.fill(Qt::black);
  {
    QPainter p(&bitmap);
    Draw(p, bitmap.rect());
  }
  QGuiApplication::clipboard()->setImage(bitmap);
}

void TPNGObject::LoadFromClipboardFormat() {
  const QImage image = QGuiApplication::clipboard()->image();
  // Thrown before anything is cleared, so the current picture survives an empty clipboard.
  if (image.isNull()) throw EInvalidGraphic("The clipboard holds no picture.");
  AssignHandle(image, false, TColor());
}
