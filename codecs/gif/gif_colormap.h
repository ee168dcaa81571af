// GIF colour tables: the global table of the header and a frame's local table, with the
// usage counting and index remapping that colour reduction and optimisation build on.
#pragma once

#include <QRgb>
#include <QVector>
#include <array>
#include <cstdint>
#include <vector>

#include "codecs/gif/gif_item.h"
#include "platform/color.h"

struct TGIFColor {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const TGIFColor&) const = default;
};

// One record per table entry: how many pixels use it and the entry's index.
struct TUsageCount {
  int count = 0;
  int index = 0;
};
using TColorUsage = std::array<TUsageCount, 256>;
using TIndexMap = std::array<std::uint8_t, 256>;

class TGIFColorMap : public TGIFPersistent {
 public:
  TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  // Copies entries, Count, Capacity and SortFlag, then NotifyChanged.
  void Assign(const TGIFColorMap& source);
  virtual void ReportWarning(int severity, const QString& message) = 0;
  // Fills one record per entry (count, index) from the pixels of the frames using this table.
  virtual void CountUsage(TColorUsage& usage) const = 0;
  // Rewrites pixels and transparent indices of the frames using this table (old -> new).
  virtual void RemapIndices(const TIndexMap& map) = 0;
  // Drops the bitmaps drawn from this table.
  virtual void NotifyChanged() = 0;

  void Clear();
  // Raises "Color table overflow" on a full table; clears SortFlag.
  int Add(TColor color);
  int AddUnique(TColor color);
  void Delete(int index);
  // Exact match; from the first entry when sorted, else from the last backwards.
  int IndexOf(TColor color) const;
  // Out of range: warning "Invalid color index", entry 0; raises "Color table is empty".
  TColor GetColor(int index);
  // Replaces the entries with the first n; n = 0 leaves the table empty and notifies nothing.
  void SetColors(const TGIFColor* colors, int n);
  void ImportPalette(const QVector<QRgb>& palette);
  // n blue-green-red-reserved quadruples.
  void ImportQuads(const std::uint8_t* quads, int n);
  // The table as opaque colours; empty for an empty table.
  QVector<QRgb> CreateLogicalPalette() const;
  int GetBitsPerPixel() const { return BitsForColorCount(count_); }

  // The entries padded with black to 2^GetBitsPerPixel() (nothing for an empty table).
  void WriteTable(TGIFOutStream& stream) const;
  // Clears the table and reads exactly `count` RGB triples.
  void ReadTable(TGIFReadStream& stream, int count);

  int Count() const { return count_; }
  int Capacity() const { return int(entries_.size()); }
  bool SortFlag() const { return sortFlag_; }
  void SetSortFlag(bool sorted) { sortFlag_ = sorted; }
  const TGIFColor& Entry(int index) const { return entries_[size_t(index)]; }
  const TGIFColor* Entries() const { return entries_.data(); }
  // Direct write access for reordering code; call NotifyChanged afterwards.
  TGIFColor* MutableEntries() { return entries_.data(); }
  // Cuts the table to n entries in use (n <= Count).
  void SetCount(int n);

  // 0 for 0 colours, else the smallest b >= 1 with 2^b >= n.
  static int BitsForColorCount(int n);

 private:
  void Grow(int needed);

  std::vector<TGIFColor> entries_;  // size() is the capacity
  int count_ = 0;
  bool sortFlag_ = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFImage* image) : image_(image) {}
  void ReportWarning(int severity, const QString& message) override;
  void CountUsage(TColorUsage& usage) const override;
  void RemapIndices(const TIndexMap& map) override;
  void NotifyChanged() override;

 private:
  TGIFImage* image_;
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* frame) : frame_(frame) {}
  void ReportWarning(int severity, const QString& message) override;
  void CountUsage(TColorUsage& usage) const override;
  void RemapIndices(const TIndexMap& map) override;
  void NotifyChanged() override;

 private:
  TGIFSubImage* frame_;
};
