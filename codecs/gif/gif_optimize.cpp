// Frame and colour-map optimisation.
#include "codecs/gif/gif_optimize.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "codecs/gif/gif_color_reduction.h"
#include "codecs/gif/gif_lzw.h"

namespace {
// Largest count first; equal counts end where this partition scheme leaves them, which keeps
// the order of tables stable from one save to the next.
void QuickSort(TUsageCount* a, int lo, int hi) {
  int i;
  do {
    i = lo;
    int j = hi;
    const int pivot = a[(lo + hi) / 2].count;
    do {
      while (a[i].count > pivot) ++i;
      while (a[j].count < pivot) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) QuickSort(a, lo, j);
    lo = i;
  } while (i < hi);
}

bool SortTable(TGIFColorMap& map, const std::vector<TGIFSubImage*>& users) {
  if (map.Count() < 2) return false;
  TColorUsage usage;
  map.CountUsage(usage);
  qint64 total = 0;
  for (int i = 0; i < map.Count(); ++i) total += usage[size_t(i)].count;
  // Nothing to count: every entry would look unused and the table would be emptied.
  if (total == 0) return false;
  map.SetSortFlag(true);
  const int n = map.Count();
  // Already in order: the partition would still swap equal counts, so leave it alone.
  bool ordered = true;
  for (int k = 1; k < n && ordered; ++k)
    ordered = usage[size_t(k - 1)].count >= usage[size_t(k)].count;
  if (ordered) return true;
  QuickSort(usage.data(), 0, n - 1);
  TIndexMap remap{};
  for (int i = 0; i < 256; ++i) remap[size_t(i)] = std::uint8_t(i);
  for (int k = 0; k < n; ++k) remap[size_t(usage[size_t(k)].index)] = std::uint8_t(k);
  map.RemapIndices(remap);
  std::vector<TGIFColor> old(map.Entries(), map.Entries() + n);
  TGIFColor* e = map.MutableEntries();
  for (int k = 0; k < n; ++k) e[k] = old[size_t(usage[size_t(k)].index)];
  int keep = n;
  for (int k = 0; k < n; ++k)
    if (usage[size_t(k)].count == 0) {
      keep = k;
      break;
    }
  // A transparent index must stay inside the table that is written.
  for (TGIFSubImage* f : users) keep = std::max(keep, f->TransparentIndex() + 1);
  map.SetCount(std::min(keep, n));
  map.NotifyChanged();
  return true;
}

std::vector<TGIFSubImage*> GlobalUsers(TGIFImage& image) {
  std::vector<TGIFSubImage*> users;
  for (const auto& f : image.Frames())
    if (&f->GetActiveColorMap() == &image.GetGlobalColorMap()) users.push_back(f.get());
  return users;
}

int Delay(const TGIFSubImage& f) {
  return f.ControlExtension() ? f.ControlExtension()->GetDelay() : 0;
}
int Disposal(const TGIFSubImage& f) {
  return f.ControlExtension() ? f.ControlExtension()->GetDisposal() : 0;
}

bool UsesIndex(const TGIFSubImage& f, int index) {
  return std::find(f.PixelData().begin(), f.PixelData().end(), std::uint8_t(index)) !=
         f.PixelData().end();
}

TGIFAppExtNSLoop* FindLoop(const TGIFSubImage& f) {
  for (const auto& e : f.ExtensionList())
    if (e->Class().name == TGIFAppExtNSLoop::StaticClass().name)
      return static_cast<TGIFAppExtNSLoop*>(e.get());
  return nullptr;
}

// Puts a loop extension first in the frame's extensions, as it is written before the rest.
void PrependLoop(TGIFSubImage& f, std::uint16_t count, std::uint32_t hint) {
  std::vector<std::unique_ptr<TGIFExtension>> rest;
  while (f.ExtensionList().GetCount() > 0)
    rest.push_back(f.ExtensionList().Remove(f.ExtensionList().GetExtension(0)));
  auto loop = std::make_unique<TGIFAppExtNSLoop>(&f);
  loop->LoopCount = count;
  loop->BufferSizeHint = hint;
  f.ExtensionList().Add(std::move(loop));
  for (auto& e : rest) f.ExtensionList().Add(std::move(e));
}

// The pixels of `r` out of rows `width` wide.
std::vector<std::uint8_t> CopyRect(const std::uint8_t* px, int width, const QRect& r) {
  std::vector<std::uint8_t> out(size_t(r.width()) * size_t(r.height()));
  for (int y = 0; y < r.height(); ++y)
    std::copy_n(px + size_t(r.top() + y) * width + r.left(), r.width(),
                out.data() + size_t(y) * r.width());
  return out;
}

// Moves the frame to `r` (in its own coordinates, inside its rectangle) with those pixels.
void ShrinkRect(TGIFSubImage& frame, const QRect& r, std::vector<std::uint8_t> pixels) {
  // The rectangle shrinks inside the old one, which may lie partly off the logical screen:
  // the screen is kept as it is, without warnings.
  TGIFHeader* header = frame.Image() ? &frame.Image()->Header() : nullptr;
  const int sw = header ? header->Width() : 0, sh = header ? header->Height() : 0;
  if (header) {
    header->SetWidth(std::max(sw, frame.Left() + frame.Width()));
    header->SetHeight(std::max(sh, frame.Top() + frame.Height()));
  }
  frame.SetBounds(frame.Left() + r.left(), frame.Top() + r.top(), r.width(), r.height());
  frame.PixelData() = std::move(pixels);
  if (header) {
    header->SetWidth(sw);
    header->SetHeight(sh);
  }
}

// The table a frame's data is coded with, as CompressFrameData picks it, with `extra` entries
// more.
std::pair<int, int> CodingTable(const TGIFSubImage& f, int extra) {
  const int local = f.LocalColorMap().Count();
  if (local > 0) return {TGIFColorMap::BitsForColorCount(local + extra), local + extra};
  const TGIFImage* image = f.Image();
  int bits = image ? image->GetBitsPerPixel() : 8;
  if (image)
    bits =
        std::max(bits, TGIFColorMap::BitsForColorCount(image->Header().ColorMap().Count() + extra));
  return {bits, 1 << bits};
}

// Bytes of a colour table of n entries as written (padded to a power of two).
int TableBytes(int n) { return n > 0 ? 3 << TGIFColorMap::BitsForColorCount(n) : 0; }

// The frame's transparent index made the way RemoveUnchangedPixels makes it: another frame's
// index when it serves, else a new entry (-1: the table has no room). `adds` tells which.
int SpareTransparentIndex(const TGIFSubImage& frame, bool& adds) {
  adds = false;
  const TGIFImage* image = frame.Image();
  const TGIFColorMap& local = frame.LocalColorMap();
  if (local.Count() > 0) {
    if (local.Count() >= 256) return -1;
    adds = true;
    return local.Count();
  }
  if (!image) return -1;
  const TGIFColorMap& global = image->Header().ColorMap();
  if (global.Count() == 0 || global.Count() >= 256) return -1;
  for (const auto& other : image->Frames()) {
    if (other.get() == &frame || other->LocalColorMap().Count() > 0) continue;
    const int ot = other->TransparentIndex();
    if (ot >= 0 && ot < global.Count() && !UsesIndex(frame, ot)) return ot;
  }
  adds = true;
  return global.Count();
}
}  // namespace

TGIFGraphicControlExtension& EnsureControlExtension(TGIFSubImage& f) {
  if (f.ControlExtension()) return *f.ControlExtension();
  auto gce = std::make_unique<TGIFGraphicControlExtension>(&f);
  auto& ref = *gce;
  f.ExtensionList().Add(std::move(gce));
  return ref;
}

bool SortByUsage(TGIFSubImage& frame) { return SortTable(frame.LocalColorMap(), {&frame}); }

bool SortGlobalByUsage(TGIFImage& image) {
  if (image.GetEmpty()) return false;
  return SortTable(image.GetGlobalColorMap(), GlobalUsers(image));
}

bool CropTransparentBorder(TGIFSubImage& frame) {
  if (frame.GetEmpty() || !frame.HasTransparency()) return false;
  const int t = frame.TransparentIndex();
  if (t < 0) return false;
  const int w = frame.Width(), h = frame.Height();
  // Read only: a frame left as it is keeps its coded data.
  const std::uint8_t* px = std::as_const(frame).PixelData().data();
  auto columnUsed = [&](int x) {
    for (int y = 0; y < h; ++y)
      if (px[size_t(y) * w + x] != t) return true;
    return false;
  };
  int left = 0;
  while (left < w && !columnUsed(left)) ++left;
  if (left == w) {
    frame.Clear();
    return true;
  }
  int right = w - 1;
  while (right > left && !columnUsed(right)) --right;
  auto rowUsed = [&](int y) {
    for (int x = left; x <= right; ++x)
      if (px[size_t(y) * w + x] != t) return true;
    return false;
  };
  int top = 0;
  while (!rowUsed(top)) ++top;
  int bottom = h - 1;
  while (bottom > top && !rowUsed(bottom)) --bottom;
  const int nw = right - left + 1, nh = bottom - top + 1;
  if (nw == w && nh == h) return false;
  ShrinkRect(frame, QRect(left, top, nw, nh), CopyRect(px, w, QRect(left, top, nw, nh)));
  return true;
}

bool RemoveUnchangedPixels(TGIFSubImage& frame, TGIFSubImage* previous) {
  if (frame.GetEmpty() || !previous || previous->GetEmpty()) return false;
  const int pd = Disposal(*previous);
  if (pd == 2 || pd == 3) return false;
  const QRect overlap = frame.GetBoundsRect().intersected(previous->GetBoundsRect());
  if (overlap.isEmpty()) return false;
  TGIFImage* image = frame.Image();
  TGIFColorMap& local = frame.LocalColorMap();
  const bool hasLocal = local.Count() > 0;
  int t = frame.TransparentIndex();
  const bool hadTransparency = t >= 0;
  if (!hadTransparency) {
    if (hasLocal ? local.Count() >= 256
                 : (!image || image->GetGlobalColorMap().Count() == 0 ||
                    image->GetGlobalColorMap().Count() >= 256))
      return false;
  }
  auto makeIndex = [&]() -> int {
    if (!hasLocal) {
      // Another frame's transparent entry serves, unless this frame paints with it.
      for (const auto& other : image->Frames()) {
        if (other.get() == &frame || other->LocalColorMap().Count() > 0) continue;
        const int ot = other->TransparentIndex();
        if (ot >= 0 && ot < image->GetGlobalColorMap().Count() && !UsesIndex(frame, ot)) return ot;
      }
      return image->GetGlobalColorMap().Add(clr::Black);
    }
    return local.Add(clr::Black);
  };
  const TGIFColorMap& mine = frame.GetActiveColorMap();
  const TGIFColorMap& theirs = previous->GetActiveColorMap();
  const bool sameTable = &mine == &theirs;
  const int pt = previous->TransparentIndex();
  bool changed = false;
  for (int y = overlap.top(); y <= overlap.bottom(); ++y) {
    std::uint8_t* q = frame.GetRowPointer(y - frame.Top()) - frame.Left();
    const std::uint8_t* p = std::as_const(*previous).PixelData().data() +
                            size_t(y - previous->Top()) * previous->Width() - previous->Left();
    for (int x = overlap.left(); x <= overlap.right(); ++x) {
      const int qi = q[x], pi = p[x];
      if (qi == t || pi == pt) continue;
      bool same = sameTable && qi == pi;
      if (!same && qi < mine.Count() && pi < theirs.Count())
        same = mine.Entry(qi) == theirs.Entry(pi);
      if (!same) continue;
      if (t < 0) t = makeIndex();
      q[x] = std::uint8_t(t);
      changed = true;
    }
  }
  if (!hadTransparency && t >= 0) {
    TGIFGraphicControlExtension& gce = EnsureControlExtension(frame);
    gce.SetTransparent(true);
    gce.SetTransparentColorIndex(t);
  }
  return changed;
}

namespace {
// A way of writing a frame's pixels, coded to learn its size.
struct TCandidate {
  const std::vector<std::uint8_t>& pixels;
  int bits, colors;
  TFrameDataCoder& coder;  // holds the data once coded
  qint64 extra = 0;        // bytes the file grows by besides the data
  qint64 Size() const { return qint64(coder.Data().size()) + extra; }
};

// The coders of the two ways, kept over the frames of one image.
struct TCandidateCoders {
  TFrameDataCoder clear, opaque;
};

// Codes `first` in full, then `second` only as long as it can still win (a tie goes to `first`
// with `firstOnTie`, else to `second`): true when `first` wins. With the likely winner first,
// the other is mostly coded only a part of the way.
bool CodesSmaller(const TGIFImage* image, int width, int height, TCandidate& first,
                  TCandidate& second, bool firstOnTie) {
  first.coder.Code(image, first.bits, first.colors, first.pixels.data(), width, height);
  const qint64 beaten = first.Size() - second.extra + (firstOnTie ? 0 : 1);
  if (!second.coder.Code(image, second.bits, second.colors, second.pixels.data(), width, height,
                         beaten))
    return true;
  return firstOnTie ? first.Size() <= second.Size() : first.Size() < second.Size();
}

// Keeps of a frame only what differs from the picture `previous` leaves on screen: with
// `crop` the rectangle of the changed pixels, and inside it the unchanged ones made
// transparent when that codes smaller. A full table gets, for transparency, an index that
// no kept pixel uses. False when the frame is not one to reduce this way (a frame that clears
// its rectangle, a previous frame that goes away, or pixels outside their table).
// `expectClear` guesses which way codes smaller (the answer for the frame after it, as
// neighbouring frames tend to agree) and is set to the answer.
bool ReduceToChanges(TGIFSubImage& frame, const TGIFSubImage& previous, bool crop,
                     bool& expectClear, TCandidateCoders& coders) {
  if (frame.GetEmpty() || previous.GetEmpty() || !frame.Image()) return false;
  const int pd = Disposal(previous);
  // Restoring to background clears the whole rectangle: it may not shrink.
  if (pd == 2 || pd == 3 || Disposal(frame) == 2) return false;
  const QRect overlap = frame.GetBoundsRect().intersected(previous.GetBoundsRect());
  if (overlap.isEmpty()) return false;
  const TGIFColorMap& mine = frame.GetActiveColorMap();
  const TGIFColorMap& theirs = previous.GetActiveColorMap();
  const auto [bits, colors] = CodingTable(frame, 0);
  if (mine.Count() == 0) return false;
  const bool sameTable = &mine == &theirs;
  const int w = frame.Width(), h = frame.Height();
  const int t = frame.TransparentIndex(), pt = previous.TransparentIndex();
  std::vector<std::uint8_t>& px = frame.PixelData();
  // Per index what a pixel stands for: its colour, or outside its table a value no colour
  // has (in one table equal for equal indices only); the previous frame's transparent index
  // never matches. `skip` marks this frame's transparent index, `outside` the indices past
  // the coding table.
  std::array<std::uint32_t, 256> key, previousKey;
  std::array<std::uint8_t, 256> skip{}, outside{};
  const auto rgb = [](const TGIFColor& c) {
    return std::uint32_t(c.red) | std::uint32_t(c.green) << 8 | std::uint32_t(c.blue) << 16;
  };
  for (int i = 0; i < 256; ++i) {
    key[size_t(i)] = i < mine.Count() ? rgb(mine.Entry(i)) : 0x01000000u | std::uint32_t(i);
    previousKey[size_t(i)] = sameTable            ? key[size_t(i)]
                             : i < theirs.Count() ? rgb(theirs.Entry(i))
                                                  : 0x02000000u | std::uint32_t(i);
    outside[size_t(i)] = i >= colors;
  }
  if (pt >= 0) previousKey[size_t(pt)] = 0x04000000u;
  if (t >= 0) skip[size_t(t)] = 1;
  std::vector<std::uint8_t> unchanged(px.size(), 0);
  std::array<int, 256> used{};
  int left = w, right = -1, top = h, bottom = -1;
  const int dx = frame.Left() - previous.Left(), dy = frame.Top() - previous.Top();
  const QRect inside = overlap.translated(-frame.Left(), -frame.Top());
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* q = px.data() + size_t(y) * w;
    std::uint8_t* same = unchanged.data() + size_t(y) * w;
    const bool rowInside = y >= inside.top() && y <= inside.bottom();
    const std::uint8_t* p = rowInside ? std::as_const(previous).PixelData().data() +
                                            size_t(y + dy) * previous.Width() + dx
                                      : nullptr;
    const int in0 = rowInside ? inside.left() : w, in1 = rowInside ? inside.right() + 1 : w;
    int first = w, last = -1;  // the row's changed pixels
    bool bad = false;
    const auto changed = [&](int x, int qi) {
      bad |= outside[size_t(qi)] != 0;
      ++used[size_t(qi)];
      first = std::min(first, x);
      last = x;
    };
    for (int x = 0; x < in0; ++x)
      if (!skip[q[x]]) changed(x, q[x]);
    for (int x = in0; x < in1; ++x) {
      const int qi = q[x];
      if (skip[size_t(qi)]) continue;
      if (key[size_t(qi)] == previousKey[p[x]] && !outside[size_t(qi)])
        same[x] = 1;
      else
        changed(x, qi);
    }
    for (int x = in1; x < w; ++x)
      if (!skip[q[x]]) changed(x, q[x]);
    if (bad) return false;
    if (last >= 0) {
      left = std::min(left, first);
      right = std::max(right, last);
      top = std::min(top, y);
      bottom = y;
    }
  }
  const QRect box =
      right < 0 || !crop ? QRect(0, 0, w, h) : QRect(QPoint(left, top), QPoint(right, bottom));
  // The index the unchanged pixels would take.
  bool adds = false;
  int nt = t;
  if (nt < 0) nt = SpareTransparentIndex(frame, adds);
  if (nt < 0)
    for (int i = 0; i < mine.Count() && nt < 0; ++i)
      if (used[size_t(i)] == 0) nt = i;
  std::vector<std::uint8_t> opaque = CopyRect(px.data(), w, box);
  std::vector<std::uint8_t> clear;
  bool useClear = false;
  QByteArray coded;  // the chosen pixels' image data, when it was coded
  int codedBits = bits, codedColors = colors;
  if (nt >= 0) {
    clear = opaque;
    bool any = false;
    for (int y = 0; y < box.height(); ++y) {
      const std::uint8_t* same = unchanged.data() + size_t(box.top() + y) * w + box.left();
      std::uint8_t* out = clear.data() + size_t(y) * box.width();
      for (int x = 0; x < box.width(); ++x)
        if (same[x]) {
          out[x] = std::uint8_t(nt);
          any = true;
        }
    }
    if (!any) {
      clear.clear();
    } else if (right < 0) {
      useClear = true;  // nothing new: the frame empties and goes
    } else {
      const TGIFImage* image = frame.Image();
      const auto [cbits, ccolors] = CodingTable(frame, adds ? 1 : 0);
      TCandidate withClear{clear, cbits, ccolors, coders.clear};
      TCandidate withOpaque{opaque, bits, colors, coders.opaque};
      if (adds) withClear.extra = TableBytes(mine.Count() + 1) - TableBytes(mine.Count());
      // On a tie transparency wins: later frames are compared against fewer pixels.
      if (expectClear)
        useClear = CodesSmaller(image, box.width(), box.height(), withClear, withOpaque, true);
      else
        useClear = !CodesSmaller(image, box.width(), box.height(), withOpaque, withClear, false);
      TCandidate& chosen = useClear ? withClear : withOpaque;
      // The chosen side is always coded in full: it was first, or second and not stopped. Its
      // coder's buffer stays for the next frame; the frame keeps an exact copy.
      const QByteArray& data = chosen.coder.Data();
      coded = QByteArray(data.constData(), data.size());
      codedBits = chosen.bits;
      codedColors = chosen.colors;
      expectClear = useClear;
    }
  }
  if (useClear && t < 0) {
    if (adds) {
      TGIFColorMap& table = frame.LocalColorMap().Count() > 0 ? frame.LocalColorMap()
                                                              : frame.Image()->GetGlobalColorMap();
      nt = table.Add(clr::Black);
    }
    TGIFGraphicControlExtension& gce = EnsureControlExtension(frame);
    gce.SetTransparent(true);
    gce.SetTransparentColorIndex(nt);
  }
  std::vector<std::uint8_t>& chosen = useClear ? clear : opaque;
  if (box == QRect(0, 0, w, h))
    px = std::move(chosen);
  else
    ShrinkRect(frame, box, std::move(chosen));
  if (!coded.isEmpty())
    frame.KeepCodedData(std::move(coded), codedBits, codedColors,
                        frame.Image()->CompressionMethod == 1 ? 1 : 0);
  return true;
}

// Drops a local table's unused entries when that makes the table and the codes smaller.
void ShrinkLocalTable(TGIFSubImage& frame) {
  TGIFColorMap& map = frame.LocalColorMap();
  const int n = map.Count();
  if (n < 2 || frame.GetEmpty()) return;
  std::array<bool, 256> keep{};
  // Read only: a table left as it is keeps the frame's coded data.
  for (std::uint8_t p : std::as_const(frame).PixelData()) keep[p] = true;
  const int t = frame.TransparentIndex();
  if (t >= n) return;  // read that way from another tool's file: left as it is
  if (t >= 0) keep[size_t(t)] = true;
  int kept = 0;
  for (int i = 0; i < n; ++i) kept += keep[size_t(i)] ? 1 : 0;
  // Pixels outside the table are left for the writer to refuse.
  for (int i = n; i < 256; ++i)
    if (keep[size_t(i)]) return;
  if (TGIFColorMap::BitsForColorCount(std::max(kept, 1)) >= map.GetBitsPerPixel()) return;
  TIndexMap remap{};
  TGIFColor* e = map.MutableEntries();
  int k = 0;
  for (int i = 0; i < n; ++i) {
    remap[size_t(i)] = std::uint8_t(keep[size_t(i)] ? k : 0);
    if (keep[size_t(i)]) e[k++] = e[i];
  }
  map.RemapIndices(remap);
  map.SetCount(k);
  map.NotifyChanged();
}
}  // namespace

void OptimizeFrames(TGIFImage& image, int options, int reductionMode, int, int) {
  if (image.GetEmpty()) return;
  // Pixels and tables change under the painters: they end first, and no rendering is kept.
  image.StopAllPainters();
  for (const auto& f : image.Frames()) f->FreeBitmap();
  TGIFImageList& frames = image.Frames();
  const int total = std::max(1, frames.GetCount() * 6);
  int done = 0;
  auto step = [&] {
    ++done;
    image.Progress(&image, TProgressStage::Running, std::min(100, done * 100 / total), false,
                   gifmsg::Optimizing);
  };
  image.Progress(&image, TProgressStage::Starting, 0, false, gifmsg::Optimizing);
  try {
    if (options & gifopt::SortColors) {
      if (image.GetGlobalColorMap().Count() > 0) SortGlobalByUsage(image);
      for (const auto& f : frames) {
        if (f->LocalColorMap().Count() > 0) SortByUsage(*f);
        step();
      }
    }
    if (options & gifopt::CleanUp) {
      for (const auto& f : frames) {
        const int t = f->TransparentIndex();
        if (t >= 0 && !UsesIndex(*f, t)) f->ControlExtension()->SetTransparent(false);
        step();
      }
      for (int i = 0; i + 1 < frames.GetCount(); ++i) {
        TGIFSubImage& f = *frames[i];
        const TGIFSubImage& next = *frames[i + 1];
        const int d = Disposal(f);
        if ((d == 2 || d == 3) && !next.HasTransparency() && !f.GetEmpty() && !next.GetEmpty() &&
            next.GetBoundsRect().contains(f.GetBoundsRect()))
          f.ControlExtension()->SetDisposal(0);
      }
    }
    if (options & gifopt::RemoveUnchanged) {
      bool expectClear = true;
      TCandidateCoders coders;
      for (int d = frames.GetCount() - 1; d >= 1; --d) {
        int p = d - 1;
        while (p > 0 && frames[p]->ControlExtension() && Disposal(*frames[p]) == 3) --p;
        if (!ReduceToChanges(*frames[d], *frames[p], options & gifopt::CropBorders, expectClear,
                             coders))
          RemoveUnchangedPixels(*frames[d], frames[p]);
        step();
      }
    }
    if (options & gifopt::CropBorders) {
      for (int d = frames.GetCount() - 1; d >= 0; --d) {
        TGIFSubImage& f = *frames[d];
        step();
        // Restoring to background clears the whole rectangle, border included: not cropped.
        if (f.GetEmpty() || !f.HasTransparency() || Disposal(f) == 2) continue;
        const int delay = Delay(f);
        const QPoint at(f.Left(), f.Top());
        const TGIFAppExtNSLoop* loop = FindLoop(f);
        const bool hadLoop = loop != nullptr;
        const std::uint16_t loopCount = loop ? loop->LoopCount : 0;
        const std::uint32_t loopHint = loop ? loop->BufferSizeHint : 0;
        CropTransparentBorder(f);
        if (!f.GetEmpty()) continue;
        TGIFSubImage* prev = d > 0 ? frames[d - 1] : nullptr;
        if (prev && (Disposal(*prev) == 0 || Disposal(*prev) == 1) &&
            Delay(*prev) + delay <= 65535) {
          // Showing the previous frame longer looks the same as showing nothing new; a time
          // the delay field cannot hold keeps the frame.
          EnsureControlExtension(*prev).SetDelay(Delay(*prev) + delay);
          frames.Delete(d);
        } else if (!prev && delay == 0 && frames.GetCount() > 1) {
          frames.Delete(d);
          if (hadLoop) PrependLoop(*frames[0], loopCount, loopHint);
        } else {
          // The frame's time on screen matters (or it is the last frame): keep one
          // transparent pixel.
          TGIFColorMap& active = f.GetActiveColorMap();
          if (active.Count() == 0) f.LocalColorMap().Add(clr::Black);
          const bool onScreen = at.x() < image.GetWidth() && at.y() < image.GetHeight();
          f.SetBounds(onScreen ? at.x() : 0, onScreen ? at.y() : 0, 1, 1);
          f.PixelData().assign(1, 0);
          if (hadLoop && d == 0) PrependLoop(f, loopCount, loopHint);
          TGIFGraphicControlExtension& gce = EnsureControlExtension(f);
          gce.SetDelay(delay);
          gce.SetTransparent(true);
          gce.SetTransparentColorIndex(0);
        }
      }
    }
    // Cropped frames often use a fraction of their table: fewer bits code them.
    if (options & gifopt::SortColors)
      for (const auto& f : frames) ShrinkLocalTable(*f);
    if (options & gifopt::CleanUp) {
      for (int d = frames.GetCount() - 1; d >= 0; --d) {
        TGIFSubImage& f = *frames[d];
        TGIFExtensionList& list = f.ExtensionList();
        const bool single = frames.GetCount() == 1;
        for (int e = list.GetCount() - 1; e >= 0; --e) {
          const char* name = list.GetExtension(e)->Class().name;
          const auto is = [&](const TGIFExtensionClass& c) { return name == c.name; };
          if (is(TGIFCommentExtension::StaticClass()) || is(TGIFTextExtension::StaticClass()) ||
              is(TGIFUnknownAppExtension::StaticClass()) ||
              (is(TGIFAppExtNSLoop::StaticClass()) && (d > 0 || single)))
            list.Delete(e);
        }
        if (TGIFGraphicControlExtension* gce = f.ControlExtension()) {
          if ((gce->GetDelay() == 0 || single) && !gce->GetTransparent() && !gce->GetUserInput() &&
              (gce->GetDisposal() <= 1 || single))
            list.Delete(gce);
        }
        if (f.GetEmpty() && list.GetCount() == 0 && frames.GetCount() > 1) frames.Delete(d);
        step();
      }
    }
    if (!(options & gifopt::CleanUp) && (options & gifopt::CheckReduction) && reductionMode == 9)
      throw GIFException("Invalid reduction method");
  } catch (...) {
    image.Progress(&image, TProgressStage::Ending, 0, true, gifmsg::Optimizing);
    throw;
  }
  image.Progress(&image, TProgressStage::Ending, 100, true, gifmsg::Optimizing);
}

// --- one global table --------------------------------------------------------------------------

THistogram::THistogram(TGIFColorMap& map) : Map(map) {
  Entries.resize(size_t(map.Count()));
  for (int i = 0; i < map.Count(); ++i) {
    Entries[size_t(i)].Index = i;
    Entries[size_t(i)].Color = map.Entry(i);
  }
}

bool THistogram::ProcessFrame(TGIFSubImage& frame) {
  Frames.push_back(&frame);
  const int t = frame.TransparentIndex();
  bool usesTransparency = false;
  bool warned = false;
  for (std::uint8_t& p : frame.PixelData()) {
    if (p == t) {
      usesTransparency = true;
      continue;
    }
    if (p >= Map.Count()) {
      p = 0;
      if (!warned) frame.ReportWarning(1, gifmsg::ColorNotInTable);
      warned = true;
    }
    if (!Entries.empty()) ++Entries[p].Count;
  }
  if (t >= 0 && !usesTransparency) {
    frame.ControlExtension()->SetTransparentColorIndex(0);
    frame.ControlExtension()->SetTransparent(false);
  }
  return usesTransparency;
}

void THistogram::Prune() {
  List.clear();
  for (Entry& e : Entries) List.push_back(&e);
  std::stable_sort(List.begin(), List.end(),
                   [](const Entry* a, const Entry* b) { return a->Count > b->Count; });
  while (!List.empty() && List.back()->Count == 0) List.pop_back();
}

void THistogram::MapFrames(int newTransparent) const {
  TIndexMap map{};
  for (const Entry& e : Entries) {
    const Entry* target = e.MergedInto ? e.MergedInto : &e;
    map[size_t(e.Index)] = std::uint8_t(target->NewIndex < 256 ? target->NewIndex : 0);
  }
  for (TGIFSubImage* f : Frames) {
    const int t = f->TransparentIndex();
    for (std::uint8_t& p : f->PixelData())
      p = (t >= 0 && p == t) ? std::uint8_t(newTransparent) : map[p];
    if (t >= 0 && newTransparent >= 0)
      f->ControlExtension()->SetTransparentColorIndex(newTransparent);
  }
}

void TColorMapOptimizer::Optimize() {
  TGIFColorMap& global = image_.GetGlobalColorMap();
  if (global.Count() > 0) {
    auto h = std::make_unique<THistogram>(global);
    for (const auto& f : image_.Frames())
      if (!f->GetEmpty() && f->LocalColorMap().Count() == 0)
        transparencyNeeded_ |= h->ProcessFrame(*f);
    if (!h->Frames.empty()) histograms_.push_back(std::move(h));
  }
  for (const auto& f : image_.Frames()) {
    if (f->GetEmpty() || f->LocalColorMap().Count() == 0) continue;
    auto h = std::make_unique<THistogram>(f->LocalColorMap());
    transparencyNeeded_ |= h->ProcessFrame(*f);
    histograms_.push_back(std::move(h));
  }
  for (auto& h : histograms_) {
    h->Prune();
    entries_.insert(entries_.end(), h->List.begin(), h->List.end());
  }
  if (entries_.empty()) return;
  auto value = [](const THistogram::Entry* e) {
    return e->Color.red + e->Color.green * 256 + e->Color.blue * 65536;
  };
  std::stable_sort(entries_.begin(), entries_.end(),
                   [&](auto* a, auto* b) { return value(a) > value(b); });
  THistogram::Entry* first = nullptr;
  for (THistogram::Entry* e : entries_) {
    if (first && e->Color == first->Color) {
      first->Count += e->Count;
      e->Count = 0;
      e->MergedInto = first;
    } else {
      first = e;
    }
  }
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](auto* a, auto* b) { return a->Count > b->Count; });
  const int limit = transparencyNeeded_ ? 255 : 256;
  int final = 0;
  while (final < int(entries_.size()) && final < limit && entries_[size_t(final)]->Count > 0) {
    entries_[size_t(final)]->NewIndex = final;
    table_.push_back(entries_[size_t(final)]->Color);
    ++final;
  }
  for (size_t i = size_t(final); i < entries_.size(); ++i) {
    THistogram::Entry* e = entries_[i];
    if (e->Count == 0) continue;
    int best = 0, bestDistance = 765 + 1;
    for (int k = 0; k < final; ++k) {
      const TGIFColor& c = table_[size_t(k)];
      const int d = std::abs(c.red - e->Color.red) + std::abs(c.green - e->Color.green) +
                    std::abs(c.blue - e->Color.blue);
      if (d < bestDistance) {
        bestDistance = d;
        best = k;
      }
    }
    e->NewIndex = best;
  }
  for (THistogram::Entry* e : entries_)
    if (e->MergedInto) e->NewIndex = e->MergedInto->NewIndex;
  if (transparencyNeeded_) {
    newTransparent_ = final;
    table_.push_back(TGIFColor{});
  }
  for (const auto& f : image_.Frames()) f->LocalColorMap().Clear();
  global.SetColors(table_.data(), int(table_.size()));
  global.SetSortFlag(true);
  for (const auto& h : histograms_) h->MapFrames(newTransparent_);
}

void OptimizeColorMaps(TGIFImage& image) {
  image.StopAllPainters();
  for (const auto& f : image.Frames()) f->FreeBitmap();
  TColorMapOptimizer(image).Optimize();
}
