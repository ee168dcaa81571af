// GIF colour tables.
#include "codecs/gif/gif_colormap.h"

#include <algorithm>
#include <cstring>

#include "codecs/gif/gif_exception.h"
#include "codecs/gif/gif_image.h"

// Keeps up to 256 RGB entries in a vector whose size is the capacity, while count_ tells how many
// are in use. Adding, deleting or importing colours ends in NotifyChanged, which frees the bitmaps
// of the frames drawn from the table; Clear, SetCount and ReadTable leave that to the caller. A
// local table serves its one frame, the global table those frames whose active map it is.
// Reordering code counts pixels with CountUsage and passes an old-to-new map to RemapIndices,
// since changing entries leaves pixel indices as they are.
int TGIFColorMap::BitsForColorCount(int n) {
  if (n <= 0) return 0;
  // Starting at 1 gives a one-colour table one bit. For 5 colours, 2 and 4 are too small and 8
  // fits, so the result is 3.
  int b = 1;
  while ((1 << b) < n) ++b;
  return b;
}

void TGIFColorMap::Grow(int needed) {
  if (needed <= Capacity()) return;
  // Capacity is 16, then multiples of 32: 17 needs 32 and 33 needs 64. Callers keep needed within
  // 256, where the size stops.
  int cap = needed <= 16 ? 16 : (needed + 31) / 32 * 32;
  entries_.resize(size_t(std::min(cap, 256)));
}

void TGIFColorMap::Assign(const TGIFColorMap& source) {
  if (&source == this) return;
  entries_ = source.entries_;
  count_ = source.count_;
  sortFlag_ = source.sortFlag_;
  NotifyChanged();
}

void TGIFColorMap::Clear() {
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<TGIFColor>().swap(entries_);
  count_ = 0;
  sortFlag_ = false;
}

int TGIFColorMap::Add(TColor color) {
  if (count_ >= 256) throw GIFException(gifmsg::ColorTableOverflow);
  Grow(count_ + 1);
  entries_[size_t(count_)] = {std::uint8_t(color.red()), std::uint8_t(color.green()),
                              std::uint8_t(color.blue())};
  ++count_;
  sortFlag_ = false;
  NotifyChanged();
  return count_ - 1;
}

// A colour already present is returned even from a full table, with no notification.
int TGIFColorMap::AddUnique(TColor color) {
  const int i = IndexOf(color);
  return i >= 0 ? i : Add(color);
}

// Later entries move down by one: deleting 2 of 5 turns 3 and 4 into 2 and 3. Pixels still hold
// the old indices until RemapIndices is called.
void TGIFColorMap::Delete(int index) {
  if (index < 0 || index >= count_) throw GIFException(gifmsg::InvalidColorIndex);
  std::copy(entries_.begin() + index + 1, entries_.begin() + count_, entries_.begin() + index);
  --count_;
  sortFlag_ = false;
  NotifyChanged();
}

int TGIFColorMap::IndexOf(TColor color) const {
  const TGIFColor c{std::uint8_t(color.red()), std::uint8_t(color.green()),
                    std::uint8_t(color.blue())};
  // The direction matters for duplicates: a sorted table yields the lowest matching index, an
  // unsorted one the highest.
  if (sortFlag_) {
    for (int i = 0; i < count_; ++i)
      if (entries_[size_t(i)] == c) return i;
  } else {
    for (int i = count_ - 1; i >= 0; --i)
      if (entries_[size_t(i)] == c) return i;
  }
  return -1;
}

TColor TGIFColorMap::GetColor(int index) {
  if (index < 0 || index >= count_) {
    ReportWarning(1, gifmsg::InvalidColorIndex);
    index = 0;
  }
  // On an empty table every index is out of range, so the warning comes first and then this error,
  // before entry 0 is touched.
  if (count_ == 0) throw GIFException(gifmsg::ColorTableEmpty);
  const TGIFColor& c = entries_[size_t(index)];
  return TColor::fromRGB(c.red, c.green, c.blue);
}

void TGIFColorMap::SetColors(const TGIFColor* colors, int n) {
  n = std::clamp(n, 0, 256);
  // Clear frees the old entries, so colors must not point into this table.
  Clear();
  if (n == 0) return;
  Grow(n);
  std::copy(colors, colors + n, entries_.begin());
  count_ = n;
  NotifyChanged();
}

void TGIFColorMap::ImportPalette(const QVector<QRgb>& palette) {
  const int n = int(std::min<qsizetype>(palette.size(), 256));
  Clear();
  if (n == 0) return;
  Grow(n);
  for (int i = 0; i < n; ++i) {
    const QRgb c = palette[i];
    entries_[size_t(i)] = {std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))};
  }
  count_ = n;
  NotifyChanged();
}

void TGIFColorMap::ImportQuads(const std::uint8_t* quads, int n) {
  n = std::clamp(n, 0, 256);
  Clear();
  Grow(n);
  // Bytes 10, 20, 30, 0 become red 30, green 20, blue 10.
  for (int i = 0; i < n; ++i)
    entries_[size_t(i)] = {quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]};
  count_ = n;
  NotifyChanged();
}

QVector<QRgb> TGIFColorMap::CreateLogicalPalette() const {
  QVector<QRgb> palette;
  palette.reserve(count_);
  for (int i = 0; i < count_; ++i) {
    const TGIFColor& c = entries_[size_t(i)];
    palette.append(qRgb(c.red, c.green, c.blue));
  }
  return palette;
}

// Can only shrink; capacity and sort flag stay.
void TGIFColorMap::SetCount(int n) { count_ = std::clamp(n, 0, count_); }

void TGIFColorMap::WriteTable(TGIFOutStream& stream) const {
  if (count_ == 0) return;
  stream.Write(entries_.data(), qint64(count_) * 3);
  // The format stores table sizes as powers of two: 5 colours give 3 bits, so 3 black entries
  // follow to make 8.
  const int padded = 1 << GetBitsPerPixel();
  for (int i = count_; i < padded; ++i) {
    stream.WriteByte(0);
    stream.WriteByte(0);
    stream.WriteByte(0);
  }
}

void TGIFColorMap::ReadTable(TGIFReadStream& stream, int count) {
  Clear();
  count = std::clamp(count, 0, 256);
  Grow(count);
  // count_ is still 0 here, so a read that throws leaves the table empty.
  stream.ReadExactly(entries_.data(), qint64(count) * 3);
  count_ = count;
}

static_assert(sizeof(TGIFColor) == 3, "colour tables are read and written as RGB triples");

// --- the image's and a frame's tables --------------------------------------------------------

namespace {
void CountFrame(const TGIFSubImage& frame, TColorUsage& usage) {
  for (std::uint8_t p : frame.PixelData()) ++usage[p].count;
}

void RemapFrame(TGIFSubImage& frame, const TIndexMap& map) {
  for (std::uint8_t& p : frame.PixelData()) p = map[p];
  if (frame.HasTransparency() && frame.ControlExtension()) {
    auto* gce = frame.ControlExtension();
    // The setter checks the new index against the active table's current Count.
    gce->SetTransparentColorIndex(map[size_t(gce->GetTransparentColorIndex())]);
  }
}

// Every record gets its index, even past Count, so a record still names its entry after the array
// is sorted.
void ResetUsage(TColorUsage& usage) {
  for (int i = 0; i < 256; ++i) usage[size_t(i)] = {0, i};
}
}  // namespace

void TGIFGlobalColorMap::ReportWarning(int severity, const QString& message) {
  GIFReportWarning(image_, this, severity, message);
}

void TGIFGlobalColorMap::CountUsage(TColorUsage& usage) const {
  ResetUsage(usage);
  if (!image_) return;
  for (const auto& frame : image_->Frames())
    if (&frame->GetActiveColorMap() == this) CountFrame(*frame, usage);
}

void TGIFGlobalColorMap::RemapIndices(const TIndexMap& map) {
  if (!image_) return;
  for (const auto& frame : image_->Frames())
    if (&frame->GetActiveColorMap() == this) RemapFrame(*frame, map);
}

// Palettes are derived on demand; the frames drawn from this table hold its old colours.
void TGIFGlobalColorMap::NotifyChanged() {
  if (!image_) return;
  for (const auto& frame : image_->Frames())
    if (&frame->GetActiveColorMap() == this) frame->FreeBitmap();
}

void TGIFLocalColorMap::ReportWarning(int severity, const QString& message) {
  if (frame_) frame_->ReportWarning(severity, message);
}

void TGIFLocalColorMap::CountUsage(TColorUsage& usage) const {
  ResetUsage(usage);
  if (frame_) CountFrame(*frame_, usage);
}

void TGIFLocalColorMap::RemapIndices(const TIndexMap& map) {
  if (frame_) RemapFrame(*frame_, map);
}

// Also when the table has just become the frame's active one, in place of the global table.
void TGIFLocalColorMap::NotifyChanged() {
  if (frame_) frame_->FreeBitmap();
}
