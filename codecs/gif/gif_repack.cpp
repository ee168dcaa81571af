// Repacking an animation's frames against what the screen shows before and after each.
#include "codecs/gif/gif_repack.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "codecs/gif/gif_lzw.h"
#include "codecs/gif/gif_optimize.h"

namespace {
// A pixel on the screen: 0xFFrrggbb where a frame drew it, 0 where none has.
using TPixel = std::uint32_t;
constexpr TPixel kUndrawn = 0;

TPixel Shown(const TGIFColor& c) {
  return 0xFF000000u | (TPixel(c.red) << 16) | (TPixel(c.green) << 8) | TPixel(c.blue);
}
TGIFColor ColorOf(TPixel p) {
  return {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
}

int Disposal(const TGIFSubImage& f) {
  return f.ControlExtension() ? f.ControlExtension()->GetDisposal() : 0;
}
int Delay(const TGIFSubImage& f) {
  return f.ControlExtension() ? f.ControlExtension()->GetDelay() : 0;
}

// Colour to index for the colours of one table; kUndrawn is never a key.
class TColourIndex {
 public:
  void Clear() { keys_.fill(kUndrawn); }
  void Set(TPixel c, int index) {
    int i = Slot(c);
    while (keys_[size_t(i)] != kUndrawn && keys_[size_t(i)] != c) i = (i + 1) & (kSlots - 1);
    keys_[size_t(i)] = c;
    values_[size_t(i)] = std::int16_t(index);
  }
  int Find(TPixel c) const {
    for (int i = Slot(c);; i = (i + 1) & (kSlots - 1)) {
      if (keys_[size_t(i)] == c) return values_[size_t(i)];
      if (keys_[size_t(i)] == kUndrawn) return -1;
    }
  }

 private:
  static constexpr int kSlots = 1024;  // at most a quarter full
  static int Slot(TPixel c) { return int((c * 0x9E3779B1u) >> 22); }
  std::array<TPixel, kSlots> keys_{};
  std::array<std::int16_t, kSlots> values_{};
};

// Bytes of LZW image data of `codes` string codes with a minimum code size of `bits`, the
// table cleared whenever it fills, as the encoder writes it: exact when the same strings are
// found, which they are until the table first fills.
qint64 DataBytes(int codes, int bits) {
  const int init = std::max(bits, 2);
  const int firstFree = (1 << init) + 2;
  int width = init + 1, maxCode = (1 << width) - 1, nextFree = firstFree;
  qint64 total = width;  // the clear code
  for (int j = 0; j < codes; ++j) {
    total += width;
    if (nextFree > maxCode) {
      ++width;
      maxCode = width == 12 ? 4096 : (1 << width) - 1;
    }
    if (j + 1 == codes) break;
    if (nextFree > 4094) {
      total += width;
      width = init + 1;
      maxCode = (1 << width) - 1;
      nextFree = firstFree;
    } else {
      ++nextFree;
    }
  }
  total += width;  // the end code
  const qint64 bytes = (total + 7) / 8;
  return 1 + bytes + (bytes + 254) / 255 + 1;
}

// True when `codes` string codes at that code size never fill the table.
bool TableNeverFills(int codes, int bits) { return (1 << std::max(bits, 2)) + 2 + codes <= 4095; }

qint64 TableBytes(int entries) {
  return entries > 0 ? 3 << TGIFColorMap::BitsForColorCount(entries) : 0;
}

// How the pixels the screen already shows are written. (Letting the coder choose, for every
// such pixel, see-through or its own colour, whichever continues the codes, gains a few bytes
// per file over the best of these, for two more codings of each frame.)
enum class TKeepRule {
  SeeThrough,  // always see-through
  Runs,        // per run between changed pixels, what makes fewer changes of colour; the
               // coder takes the other where that continues the codes
  Own,         // always their own colour (the table holds every colour)
};

struct TPlan {
  TGIFSubImage* frame = nullptr;
  bool rewrite = false;
  bool nothingNew = false;         // shows what the screen shows already
  QRect box;                       // on the screen
  std::vector<TPixel> shown;       // the box after the frame (while it is planned)
  std::vector<std::uint8_t> keep;  // 1 where the screen showed that before (likewise)
  bool anyKeep = false, keepsUndrawn = false;
  std::vector<TPixel> needed;  // the colours it draws, most used first
  // With a table of its own: its colours (the transparent index, when any, after them) and
  // how many pixels take each.
  std::vector<TPixel> localColours;
  std::vector<int> localCounts;
  std::vector<std::uint8_t> localPixels;
  QByteArray localCoded;
  int localBits = 0, localEntries = 0, localTransparent = -1, localCodes = 0;
  TKeepRule rule{};
  qint64 localSize = 0;  // data and table
  // The way written.
  bool shared = false;
  std::vector<std::uint8_t> sharedPixels;
  QByteArray sharedCoded;
  int sharedBits = 0, sharedTransparent = -1;
};

// Every drawn index inside its table, frames with pixels before any that has none.
bool Repackable(const TGIFImage& image) {
  if (image.CompressionMethod == 1 || image.GetEmpty() || image.GetWidth() == 0 ||
      image.GetHeight() == 0)
    return false;
  const int n = image.Frames().GetCount();
  for (int i = 0; i < n; ++i) {
    const TGIFSubImage& f = *image.Frames()[i];
    if (f.GetEmpty()) {
      if (i + 1 < n) return false;  // its extensions would go with the next picture
      continue;
    }
    const int count = f.GetActiveColorMap().Count(), t = f.TransparentIndex();
    if (count == 0) return false;
    std::array<bool, 256> used{};
    for (std::uint8_t p : f.PixelData()) used[p] = true;
    for (int i2 = count; i2 < 256; ++i2)
      if (used[size_t(i2)] && i2 != t) return false;
  }
  return true;
}

// Composites the frames in turn and records, for each frame that may change, what it must
// draw: the rectangle of the pixels it changes, what they become, and which of them the
// screen already shows; `code` codes it then, as those pixels are only held for one frame.
std::vector<TPlan> Plan(TGIFImage& image, const std::function<void(TPlan&)>& code) {
  const int sw = image.GetWidth(), sh = image.GetHeight();
  const QRect screenRect(0, 0, sw, sh);
  std::vector<TPixel> screen(size_t(sw) * sh, kUndrawn);
  std::vector<TPixel> now;
  std::vector<std::uint8_t> same;
  std::vector<TPlan> plans;
  // The box of one frame at a time, its buffers reused.
  std::vector<TPixel> spareShown;
  std::vector<std::uint8_t> spareKeep;
  for (const auto& fp : image.Frames()) {
    TGIFSubImage& f = *fp;
    TPlan& plan = plans.emplace_back();
    plan.frame = &f;
    if (f.GetEmpty()) continue;
    const QRect rect = f.GetBoundsRect().intersected(screenRect);
    const int d = Disposal(f);
    if (rect.isEmpty()) continue;
    const TGIFColorMap& map = f.GetActiveColorMap();
    const int t = f.TransparentIndex();
    std::array<TPixel, 256> lut{};
    for (int i = 0; i < map.Count(); ++i) lut[size_t(i)] = Shown(map.Entry(i));
    const int rw = rect.width(), rh = rect.height();
    now.resize(size_t(rw) * rh);
    same.resize(now.size());
    std::array<int, 256> count{};
    int left = rw, right = -1, top = rh, bottom = -1;
    const std::uint8_t* px = std::as_const(f).PixelData().data();
    for (int y = 0; y < rh; ++y) {
      const std::uint8_t* src =
          px + size_t(rect.top() - f.Top() + y) * f.Width() + (rect.left() - f.Left());
      const TPixel* before = screen.data() + size_t(rect.top() + y) * sw + rect.left();
      TPixel* out = now.data() + size_t(y) * rw;
      std::uint8_t* s = same.data() + size_t(y) * rw;
      int first = rw, last = -1;
      for (int x = 0; x < rw; ++x) {
        const int i = src[x];
        const TPixel v = i == t ? before[x] : lut[size_t(i)];
        out[x] = v;
        s[x] = v == before[x];
        if (!s[x]) {
          ++count[size_t(i)];
          if (first == rw) first = x;
          last = x;
        }
      }
      if (last >= 0) {
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
      }
    }
    // Restoring to the background clears the frame's rectangle afterwards: it keeps it.
    plan.rewrite = d != 2;
    if (plan.rewrite) {
      if (right < 0) {
        plan.nothingNew = true;
      } else {
        plan.box = QRect(rect.left() + left, rect.top() + top, right - left + 1, bottom - top + 1);
        const int bw = plan.box.width(), bh = plan.box.height();
        plan.shown.swap(spareShown);
        plan.keep.swap(spareKeep);
        plan.shown.resize(size_t(bw) * bh);
        plan.keep.resize(plan.shown.size());
        for (int y = 0; y < bh; ++y) {
          const size_t from = size_t(top + y) * rw + left, to = size_t(y) * bw;
          std::copy_n(now.data() + from, bw, plan.shown.data() + to);
          std::copy_n(same.data() + from, bw, plan.keep.data() + to);
        }
        for (size_t k = 0; k < plan.keep.size(); ++k)
          if (plan.keep[k]) {
            plan.anyKeep = true;
            if (plan.shown[k] == kUndrawn) {
              plan.keepsUndrawn = true;
              break;
            }
          }
        // The colours drawn, equal entries of the table counted as one.
        std::vector<std::pair<TPixel, int>> colours;
        for (int i = 0; i < 256; ++i)
          if (count[size_t(i)] > 0) colours.emplace_back(lut[size_t(i)], count[size_t(i)]);
        std::sort(colours.begin(), colours.end());
        std::vector<std::pair<TPixel, int>> merged;
        for (const auto& c : colours)
          if (!merged.empty() && merged.back().first == c.first)
            merged.back().second += c.second;
          else
            merged.push_back(c);
        std::stable_sort(merged.begin(), merged.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& c : merged) plan.needed.push_back(c.first);
        code(plan);
        spareShown.swap(plan.shown);
        spareKeep.swap(plan.keep);
      }
    }
    // The screen after the frame.
    if (d == 2) {
      for (int y = 0; y < rh; ++y)
        std::fill_n(screen.data() + size_t(rect.top() + y) * sw + rect.left(), rw, kUndrawn);
    } else if (d != 3) {
      for (int y = 0; y < rh; ++y)
        std::copy_n(now.data() + size_t(y) * rw, rw,
                    screen.data() + size_t(rect.top() + y) * sw + rect.left());
    }
  }
  return plans;
}

// The box's pixels as the first entries of the frame's colours (`index` holds each pixel's
// entry, -1 for none): drawn pixels take their entry, pixels the screen already shows the
// transparent index `transparent` or, when their colour's entry is below `reach`, that entry,
// by `rule`. Without a transparent index (negative) every such pixel takes its own colour.
// With the rule of runs, `alternatives` holds what the coder may take instead.
struct TFilled {
  std::vector<std::uint8_t> values, alternatives;
};
void FillBox(const TPlan& plan, const std::vector<std::int16_t>& index, int transparent, int reach,
             TKeepRule rule, TFilled& out) {
  const size_t n = plan.shown.size();
  const int w = plan.box.width(), h = plan.box.height();
  if (transparent < 0) rule = TKeepRule::Own;
  const bool choosing = rule == TKeepRule::Runs;
  out.values.resize(n);
  out.alternatives.resize(choosing ? n : 0);
  std::uint8_t* data = out.values.data();
  std::uint8_t* alternatives = out.alternatives.data();
  const auto ownOf = [&](size_t k) {
    const int own = index[k];
    return own >= 0 && own < reach ? own : transparent;
  };
  for (int y = 0; y < h; ++y) {
    const size_t row = size_t(y) * w;
    for (int x = 0; x < w;) {
      size_t k = row + size_t(x);
      if (!plan.keep[k]) {
        data[k] = std::uint8_t(index[k]);
        if (choosing) alternatives[k] = data[k];
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && plan.keep[row + size_t(x)]) ++x;
      bool own = rule == TKeepRule::Own;
      if (rule == TKeepRule::Runs) {
        // The colour changes along the row either way, the changed pixels beside the run
        // counted.
        const int before = start > 0 ? data[row + size_t(start) - 1] : -1;
        const int after = x < w ? index[row + size_t(x)] : -1;
        int asSeeThrough =
            (before >= 0 && before != transparent) + (after >= 0 && after != transparent);
        int asOwn = 0, last = before;
        for (int i = start; i < x && asOwn < asSeeThrough; ++i) {
          const int o = ownOf(row + size_t(i));
          if (o == transparent) {
            asOwn = asSeeThrough;  // a pixel without its colour in the table
            break;
          }
          asOwn += last >= 0 && o != last;
          last = o;
        }
        if (asOwn < asSeeThrough) asOwn += after >= 0 && after != last;
        own = asOwn < asSeeThrough;
      }
      for (int i = start; i < x; ++i) {
        k = row + size_t(i);
        const int o = ownOf(k);
        const int t = transparent < 0 ? o : transparent;
        data[k] = std::uint8_t(own ? o : t);
        if (choosing) alternatives[k] = std::uint8_t(own ? t : o);
      }
    }
  }
}

// Codes `width` x `height` filled pixels; with alternatives, what the coder took goes to
// `chosen`.
bool CodeFilled(TFrameDataCoder& coder, const TFilled& f, int bits, int entries, int width,
                int height, std::vector<std::uint8_t>& chosen,
                qint64 stopAt = std::numeric_limits<qint64>::max()) {
  if (f.alternatives.empty())
    return coder.Code(nullptr, bits, entries, f.values.data(), width, height, stopAt);
  chosen.resize(f.values.size());
  return coder.CodeChoosing(bits, entries, f.values.data(), f.alternatives.data(), chosen.data(),
                            width, height, stopAt);
}

// Buffers of the coding, kept from frame to frame.
struct TLocalWork {
  std::vector<std::int16_t> index;
  TFilled filled[3];
  std::vector<std::uint8_t> pixels;
};

// A table of its own for the frame, tried several ways: the colours it draws and a
// transparent index, with each rule for the pixels the screen shows already; and, when they
// fit, the colours of those pixels too and no transparency. The smallest is kept; the rule
// `expected` is tried first (the winner of the frame before, as neighbouring frames tend to
// agree), the others only as long as they can still win.
bool CodeLocal(TFrameDataCoder& coder, TPlan& plan, TKeepRule& expected, TLocalWork& work) {
  const int n = int(plan.needed.size());
  const int w = plan.box.width(), h = plan.box.height();
  // The colours the frame draws, then those of the pixels it keeps (while a table holds
  // them), and each pixel's entry among them.
  std::vector<TPixel> all = plan.needed;
  TColourIndex seen;
  for (int i = 0; i < n; ++i) seen.Set(plan.needed[size_t(i)], i);
  std::vector<std::int16_t>& index = work.index;
  index.resize(plan.shown.size());
  for (size_t k = 0; k < plan.shown.size(); ++k) {
    const TPixel c = plan.shown[k];
    int i = c == kUndrawn ? -1 : seen.Find(c);
    if (i < 0 && c != kUndrawn && all.size() <= 256) {
      i = int(all.size());
      seen.Set(c, i);
      all.push_back(c);
    }
    index[k] = std::int16_t(i);
  }
  struct TWay {
    TKeepRule rule;
    int colours;  // the first of `all`
    TFilled* filled = nullptr;
  };
  std::vector<TWay> ways;
  if (!plan.anyKeep) {
    if (n <= 256) ways.push_back({TKeepRule::Own, n});
  } else {
    if (n < 256) {
      ways.push_back({TKeepRule::SeeThrough, n});
      ways.push_back({TKeepRule::Runs, n});
    }
    if (!plan.keepsUndrawn && all.size() <= 256) ways.push_back({TKeepRule::Own, int(all.size())});
  }
  if (ways.empty()) return false;
  const auto entriesOf = [](const TWay& way) {
    return way.colours + (way.rule != TKeepRule::Own ? 1 : 0);
  };
  std::vector<std::uint8_t>& pixels = work.pixels;
  for (size_t i = 0; i < ways.size(); ++i) {
    TWay& way = ways[i];
    way.filled = &work.filled[i];
    FillBox(plan, index, way.rule != TKeepRule::Own ? way.colours : -1, entriesOf(way), way.rule,
            *way.filled);
  }
  for (size_t i = 1; i < ways.size(); ++i)
    if (ways[i].rule == expected) std::swap(ways[0], ways[i]);
  constexpr qint64 kNone = std::numeric_limits<qint64>::max();
  qint64 best = kNone;
  for (TWay& way : ways) {
    const int entries = entriesOf(way);
    const int t = way.rule != TKeepRule::Own ? way.colours : -1;
    const int bits = TGIFColorMap::BitsForColorCount(entries);
    const qint64 table = TableBytes(entries);
    if (best != kNone && table >= best) continue;
    const qint64 stop = best == kNone ? kNone : best - table;
    if (!CodeFilled(coder, *way.filled, bits, entries, w, h, pixels, stop) ||
        coder.Data().size() + table >= best)
      continue;
    best = coder.Data().size() + table;
    plan.rule = way.rule;
    plan.localColours.assign(all.begin(), all.begin() + way.colours);
    plan.localPixels.swap(way.filled->alternatives.empty() ? way.filled->values : pixels);
    plan.localEntries = entries;
    plan.localTransparent = t;
    plan.localBits = bits;
    plan.localCodes = coder.Codes();
    plan.localCoded = QByteArray(coder.Data().constData(), coder.Data().size());
  }
  if (plan.anyKeep) expected = plan.rule;
  // Every kept pixel took its own colour: no entry for transparency.
  const int t = plan.localTransparent;
  if (t >= 0 && std::find(plan.localPixels.begin(), plan.localPixels.end(), std::uint8_t(t)) ==
                    plan.localPixels.end()) {
    plan.localEntries = t;
    plan.localTransparent = -1;
    const int fewer = TGIFColorMap::BitsForColorCount(t);
    if (fewer < plan.localBits) {
      plan.localBits = fewer;
      coder.Code(nullptr, fewer, t, plan.localPixels.data(), w, h);
      plan.localCodes = coder.Codes();
      plan.localCoded = QByteArray(coder.Data().constData(), coder.Data().size());
    }
  }
  plan.localCounts.assign(plan.localColours.size(), 0);
  for (std::uint8_t p : plan.localPixels)
    if (p < plan.localCounts.size()) ++plan.localCounts[p];
  plan.localSize = plan.localCoded.size() + TableBytes(plan.localEntries);
  return true;
}

// What a frame costs with the shared table `index` of `entries` colours: its code size and
// transparent index there, or false when its colours are not all in it.
struct TSharedFit {
  int bits = 0, transparent = -1;
  bool extraEntry = false;  // its transparent index is one past the colours
};
bool FitShared(const TPlan& plan, const TColourIndex& index, int entries, TSharedFit& fit) {
  std::array<bool, 257> used{};
  int largest = 0;
  for (TPixel c : plan.localColours) {
    const int i = index.Find(c);
    if (i < 0) return false;
    used[size_t(i)] = true;
    largest = std::max(largest, i);
  }
  fit = {};
  if (plan.anyKeep) {
    // The first entry the frame draws with none: needed when it writes see-through pixels,
    // offered when it costs no wider codes.
    int t = 0;
    while (used[size_t(t)]) ++t;
    const bool needed = plan.localTransparent >= 0;
    if (needed ? t <= 255 : t < (1 << TGIFColorMap::BitsForColorCount(largest + 1))) {
      fit.transparent = t;
      fit.extraEntry = t >= entries;
      largest = std::max(largest, t);
    } else if (needed) {
      return false;
    }
  }
  fit.bits = TGIFColorMap::BitsForColorCount(largest + 1);
  return true;
}

// The estimated bytes of the frame's data with the shared table.
qint64 SharedEstimate(const TPlan& plan, const TSharedFit& fit) {
  const qint64 local = plan.localCoded.size();
  if (std::max(fit.bits, 2) == std::max(plan.localBits, 2)) return local;
  if (TableNeverFills(plan.localCodes, std::max(fit.bits, plan.localBits)))
    return DataBytes(plan.localCodes, fit.bits);
  // Other strings once the table fills: scaled by what the widths alone would make of them.
  return local * DataBytes(plan.localCodes, fit.bits) / DataBytes(plan.localCodes, plan.localBits);
}

struct TShared {
  std::vector<TPixel> colours;
  std::vector<bool> users;  // per plan
  qint64 total = 0;
  bool extraEntry = false;
};

// Total bytes when the frames that gain by it, or with `all` every frame, take the shared
// table `colours`; no users when `all` and a frame's colours are not all in it.
TShared Evaluate(const std::vector<TPlan>& plans, std::vector<TPixel> colours, bool all = false) {
  TShared s;
  s.colours = std::move(colours);
  s.users.assign(plans.size(), false);
  TColourIndex index;
  for (size_t i = 0; i < s.colours.size(); ++i) index.Set(s.colours[i], int(i));
  for (size_t p = 0; p < plans.size(); ++p) {
    const TPlan& plan = plans[p];
    if (!plan.rewrite || plan.box.isEmpty() || plan.localEntries == 0) continue;
    TSharedFit fit;
    qint64 cost = plan.localSize;
    const bool fits = FitShared(plan, index, int(s.colours.size()), fit);
    if (all && !fits) {
      s.users.clear();
      return s;
    }
    if (fits) {
      const qint64 shared = SharedEstimate(plan, fit);
      if (all || shared < cost) {
        cost = shared;
        s.users[p] = true;
        s.extraEntry |= fit.extraEntry;
      }
    }
    s.total += cost;
  }
  s.total += TableBytes(int(s.colours.size()) + (s.extraEntry ? 1 : 0));
  return s;
}

// The colours of the frames (all, or those of `only`) in the order of a shared table: by the
// number of frames that draw them, or by the first frame that draws them; then by their
// pixels. Frames then find most of theirs among the first entries and code with few bits.
std::vector<TPixel> SharedOrder(const std::vector<TPlan>& plans, const std::vector<bool>* only,
                                bool byFirstUse) {
  struct TUse {
    int frames = 0;
    size_t first = 0;
    qint64 pixels = 0;
  };
  std::vector<std::pair<TPixel, TUse>> uses;
  {
    struct TOne {
      TPixel colour;
      size_t frame;
      int pixels;
      bool operator<(const TOne& o) const {
        return colour != o.colour ? colour < o.colour : frame < o.frame;
      }
    };
    std::vector<TOne> all;
    for (size_t p = 0; p < plans.size(); ++p) {
      if (only && !(*only)[p]) continue;
      for (size_t k = 0; k < plans[p].localColours.size(); ++k)
        all.push_back({plans[p].localColours[k], p, plans[p].localCounts[k]});
    }
    std::sort(all.begin(), all.end());
    for (const TOne& o : all) {
      if (uses.empty() || uses.back().first != o.colour)
        uses.push_back({o.colour, {0, o.frame, 0}});
      ++uses.back().second.frames;
      uses.back().second.pixels += o.pixels;
    }
  }
  std::stable_sort(uses.begin(), uses.end(), [byFirstUse](const auto& a, const auto& b) {
    if (byFirstUse && a.second.first != b.second.first) return a.second.first < b.second.first;
    return a.second.frames != b.second.frames ? a.second.frames > b.second.frames
                                              : a.second.pixels > b.second.pixels;
  });
  std::vector<TPixel> out;
  for (const auto& u : uses) {
    if (out.size() == 256) break;
    out.push_back(u.first);
  }
  return out;
}

// Groups of frames whose colours fit one table together, each grown from one of the frames
// with the biggest tables of their own by the frames that add the fewest colours to it.
std::vector<std::vector<bool>> SharedGroups(const std::vector<TPlan>& plans) {
  std::vector<size_t> coded;
  for (size_t p = 0; p < plans.size(); ++p)
    if (plans[p].rewrite && !plans[p].nothingNew && plans[p].localEntries > 0) coded.push_back(p);
  std::vector<size_t> seeds = coded;
  std::stable_sort(seeds.begin(), seeds.end(), [&](size_t a, size_t b) {
    return plans[a].localColours.size() > plans[b].localColours.size();
  });
  seeds.resize(std::min<size_t>(seeds.size(), 3));
  std::vector<std::vector<bool>> groups;
  for (const size_t seed : seeds) {
    std::vector<bool> users(plans.size(), false);
    TColourIndex in;
    int count = 0;
    auto add = [&](size_t p) {
      users[p] = true;
      for (TPixel c : plans[p].localColours)
        if (in.Find(c) < 0) in.Set(c, count++);
    };
    add(seed);
    for (;;) {
      size_t next = plans.size();
      int fewest = 257;
      for (const size_t p : coded) {
        if (users[p]) continue;
        int added = 0;
        for (TPixel c : plans[p].localColours) added += in.Find(c) < 0 ? 1 : 0;
        if (count + added <= 256 && added < fewest) {
          fewest = added;
          next = p;
        }
      }
      if (next == plans.size()) break;
      add(next);
    }
    groups.push_back(std::move(users));
  }
  return groups;
}

void SetTransparency(TGIFSubImage& f, int index) {
  if (index >= 0) {
    TGIFGraphicControlExtension& gce = EnsureControlExtension(f);
    gce.SetTransparent(true);
    gce.SetTransparentColorIndex(index);
  } else if (TGIFGraphicControlExtension* gce = f.ControlExtension()) {
    gce->SetTransparent(false);
    gce->SetTransparentColorIndex(0);
  }
}
// The shared table that makes the frames smallest of those tried: all their colours when they
// fit, groups of frames that fit one table, and the table the image had; each in both orders,
// then cut to the colours of the frames that take it. No colours: none is worth its bytes.
TShared ChooseShared(const std::vector<TPlan>& plans, const TGIFColorMap& old) {
  TShared best;
  for (const TPlan& plan : plans)
    if (plan.rewrite && !plan.nothingNew) best.total += plan.localSize;
  auto consider = [&](std::vector<TPixel> colours, bool byFirstUse) {
    TShared s = Evaluate(plans, std::move(colours));
    for (int round = 0; round < 2 && !s.colours.empty(); ++round) {
      if (s.total < best.total) best = s;
      s = Evaluate(plans, SharedOrder(plans, &s.users, byFirstUse));
    }
    if (!s.colours.empty() && s.total < best.total) best = s;
  };
  const std::vector<std::vector<bool>> groups = SharedGroups(plans);
  for (const bool byFirstUse : {false, true}) {
    consider(SharedOrder(plans, nullptr, byFirstUse), byFirstUse);
    for (const std::vector<bool>& users : groups)
      consider(SharedOrder(plans, &users, byFirstUse), byFirstUse);
  }
  std::vector<TPixel> colours;
  TColourIndex seen;
  for (int i = 0; i < old.Count(); ++i)
    if (seen.Find(Shown(old.Entry(i))) < 0) {
      seen.Set(Shown(old.Entry(i)), i);
      colours.push_back(Shown(old.Entry(i)));
    }
  if (!colours.empty()) consider(std::move(colours), false);
  if (best.users.empty()) best.colours.clear();
  return best;
}

// One table for every frame: the colours of all, in the order that codes them smallest, the
// colours of the frames left as they are after them. No users when they do not fit.
TShared ChooseOneTable(const std::vector<TPlan>& plans) {
  TShared best;
  for (const bool byFirstUse : {false, true}) {
    std::vector<TPixel> colours = SharedOrder(plans, nullptr, byFirstUse);
    TColourIndex in;
    for (size_t i = 0; i < colours.size(); ++i) in.Set(colours[i], int(i));
    for (const TPlan& plan : plans) {
      if (plan.frame->GetEmpty() || (plan.rewrite && !plan.nothingNew)) continue;
      const TGIFColorMap& map = plan.frame->GetActiveColorMap();
      std::array<bool, 256> used{};
      for (std::uint8_t p : std::as_const(*plan.frame).PixelData()) used[p] = true;
      for (int i = 0; i < map.Count(); ++i)
        if (used[size_t(i)] && i != plan.frame->TransparentIndex() &&
            in.Find(Shown(map.Entry(i))) < 0) {
          if (colours.size() == 256) return {};
          in.Set(Shown(map.Entry(i)), int(colours.size()));
          colours.push_back(Shown(map.Entry(i)));
        }
    }
    TShared s = Evaluate(plans, std::move(colours), true);
    if (!s.users.empty() && (best.users.empty() || s.total < best.total)) best = std::move(s);
  }
  return best;
}

// A frame left as it is takes its colours' entries in the one table `index` of `colours`
// colours, its transparent index the first entry it draws with none; false when it has
// colours that are not there.
bool MoveToOneTable(TGIFSubImage& f, const TColourIndex& index, int colours, bool& extraEntry) {
  const TGIFColorMap& map = f.GetActiveColorMap();
  const int t = f.TransparentIndex();
  std::array<int, 256> to{};
  to.fill(-1);
  std::array<bool, 257> taken{};
  for (std::uint8_t p : std::as_const(f).PixelData())
    if (p != t && to[p] < 0) {
      if (p >= map.Count() || (to[p] = index.Find(Shown(map.Entry(p)))) < 0) return false;
      taken[size_t(to[p])] = true;
    }
  if (t >= 0) {
    int free = 0;
    while (taken[size_t(free)]) ++free;
    if (free > 255) return false;
    to[size_t(t)] = free;
    extraEntry |= free >= colours;
  }
  f.FreeBitmap();
  for (std::uint8_t& p : f.PixelData())
    if (to[p] >= 0) p = std::uint8_t(to[p]);
  f.LocalColorMap().Clear();
  if (t >= 0) SetTransparency(f, to[size_t(t)]);
  return true;
}

// Codes the frames that take the shared table with it: the pixels as coded with the frame's
// own table, each index moved to the same colour's, so the strings are the same. A frame that
// codes no smaller that way keeps its own table, unless `always`. False when no frame takes
// the shared table.
bool CodeShared(TFrameDataCoder& coder, std::vector<TPlan>& plans, const TShared& shared,
                bool always) {
  TColourIndex index;
  for (size_t i = 0; i < shared.colours.size(); ++i) index.Set(shared.colours[i], int(i));
  const int entries = int(shared.colours.size()) + (shared.extraEntry ? 1 : 0);
  bool any = false;
  for (size_t p = 0; p < plans.size(); ++p) {
    TPlan& plan = plans[p];
    TSharedFit fit;
    if (shared.users.empty() || !shared.users[p] ||
        !FitShared(plan, index, int(shared.colours.size()), fit))
      continue;
    std::array<std::uint8_t, 256> to{};
    for (size_t i = 0; i < plan.localColours.size(); ++i)
      to[i] = std::uint8_t(index.Find(plan.localColours[i]));
    const bool seeThrough = plan.localTransparent >= 0;
    if (seeThrough) to[size_t(plan.localTransparent)] = std::uint8_t(fit.transparent);
    plan.sharedPixels.resize(plan.localPixels.size());
    for (size_t k = 0; k < plan.localPixels.size(); ++k)
      plan.sharedPixels[k] = to[plan.localPixels[k]];
    // The code size byte and the terminator are not data the stop counts.
    const qint64 stop = always ? std::numeric_limits<qint64>::max() : plan.localSize - 2;
    if (!coder.Code(nullptr, fit.bits, entries, plan.sharedPixels.data(), plan.box.width(),
                    plan.box.height(), stop) ||
        (!always && coder.Data().size() >= plan.localSize))
      continue;
    plan.shared = any = true;
    plan.sharedBits = fit.bits;
    plan.sharedTransparent = seeThrough ? fit.transparent : -1;
    plan.sharedCoded = QByteArray(coder.Data().constData(), coder.Data().size());
  }
  return any;
}

// A frame stays as the frame optimisation left it when that is smaller: its coded data, and
// its table or a copy of the shared one. Only frames whose data it coded tell their size.
void KeepSmallerFrames(std::vector<TPlan>& plans, const TGIFImage& image) {
  const int globalBits = image.GetBitsPerPixel();
  for (TPlan& plan : plans) {
    if (!plan.rewrite || plan.nothingNew) continue;
    const TGIFSubImage& f = *plan.frame;
    const bool local = f.LocalColorMap().Count() > 0;
    const int bits = local ? f.LocalColorMap().GetBitsPerPixel() : globalBits;
    const int colours = local ? f.LocalColorMap().Count() : 1 << bits;
    if (!f.CodedData(bits, colours, 0)) continue;
    const qint64 old =
        f.KeptCodedSize() + TableBytes(local ? colours : image.Header().ColorMap().Count());
    const qint64 now = plan.shared ? plan.sharedCoded.size() : plan.localSize;
    if (old <= now) plan.rewrite = plan.shared = false;
  }
}

// The frame takes its rectangle, table and pixels.
void Rewrite(TPlan& plan) {
  TGIFSubImage& f = *plan.frame;
  f.FreeBitmap();
  f.SetInterlaced(false);
  f.SetBounds(plan.box.left(), plan.box.top(), plan.box.width(), plan.box.height());
  if (plan.shared) {
    f.LocalColorMap().Clear();
    f.PixelData() = std::move(plan.sharedPixels);
    SetTransparency(f, plan.sharedTransparent);
    return;
  }
  std::vector<TGIFColor> entries;
  for (TPixel c : plan.localColours) entries.push_back(ColorOf(c));
  if (plan.localTransparent >= 0) entries.push_back(TGIFColor{});
  f.LocalColorMap().SetColors(entries.data(), int(entries.size()));
  f.LocalColorMap().SetSortFlag(false);
  f.PixelData() = std::move(plan.localPixels);
  SetTransparency(f, plan.localTransparent);
}

// Frames that show nothing new give their time to the frame before, when that one stays on
// screen as it is and the sum fits the delay field.
void GiveTimeToTheFrameBefore(TGIFImage& image, const std::vector<TPlan>& plans) {
  TGIFSubImage* kept = nullptr;
  std::vector<TGIFSubImage*> gone;
  for (const TPlan& plan : plans) {
    TGIFSubImage& f = *plan.frame;
    const TGIFGraphicControlExtension* gce = f.ControlExtension();
    const bool onlyTiming = f.ExtensionList().GetCount() == (gce ? 1 : 0);
    if (plan.nothingNew && kept && Disposal(*kept) <= 1 && onlyTiming &&
        !(gce && gce->GetUserInput()) && Delay(*kept) + Delay(f) <= 65535) {
      EnsureControlExtension(*kept).SetDelay(Delay(*kept) + Delay(f));
      gone.push_back(&f);
      continue;
    }
    kept = &f;
  }
  TGIFImageList& frames = image.Frames();
  for (TGIFSubImage* f : gone)
    for (int i = 0; i < frames.GetCount(); ++i)
      if (frames[i] == f) {
        frames.Delete(i);
        break;
      }
}
}  // namespace

void RepackFrames(TGIFImage& image, bool oneTable) {
  if (!Repackable(image)) return;
  image.StopAllPainters();
  TFrameDataCoder coder;
  TKeepRule expected = TKeepRule::SeeThrough;
  TLocalWork work;
  std::vector<TPlan> plans = Plan(image, [&](TPlan& plan) {
    if (!CodeLocal(coder, plan, expected, work)) plan.rewrite = false;
  });
  TGIFColorMap& global = image.GetGlobalColorMap();
  TShared shared;
  if (oneTable) shared = ChooseOneTable(plans);
  oneTable = !shared.users.empty();
  if (!oneTable) shared = ChooseShared(plans, global);
  bool anyShared = CodeShared(coder, plans, shared, oneTable);
  if (!oneTable) KeepSmallerFrames(plans, image);
  anyShared = anyShared && std::any_of(plans.begin(), plans.end(),
                                       [](const TPlan& p) { return p.rewrite && p.shared; });

  // Frames left as they are that drew with the old shared table move to the one table, or
  // take a copy of the old one.
  TColourIndex oneIndex;
  for (size_t i = 0; i < shared.colours.size(); ++i) oneIndex.Set(shared.colours[i], int(i));
  if (global.Count() > 0 || oneTable)
    for (const TPlan& plan : plans) {
      TGIFSubImage& f = *plan.frame;
      if (f.GetEmpty() || (plan.rewrite && !plan.nothingNew)) continue;
      if (oneTable && MoveToOneTable(f, oneIndex, int(shared.colours.size()), shared.extraEntry)) {
        anyShared = true;
        continue;
      }
      if (f.LocalColorMap().Count() > 0) continue;
      const std::vector<std::uint8_t> px = std::as_const(f).PixelData();
      f.LocalColorMap().SetColors(global.Entries(), global.Count());
      f.PixelData() = px;
    }
  if (anyShared) {
    std::vector<TGIFColor> entries;
    for (TPixel c : shared.colours) entries.push_back(ColorOf(c));
    if (shared.extraEntry) entries.push_back(TGIFColor{});
    global.SetColors(entries.data(), int(entries.size()));
  } else {
    global.Clear();
  }
  global.SetSortFlag(false);
  for (TPlan& plan : plans)
    if (plan.rewrite && !plan.nothingNew) Rewrite(plan);
  GiveTimeToTheFrameBefore(image, plans);

  // With every table in place, the frames keep the data they were coded to.
  for (TPlan& plan : plans) {
    if (!plan.rewrite || plan.nothingNew) continue;
    TGIFSubImage& f = *plan.frame;
    const TCodingTable t = FrameCodingTable(f);
    if (std::max(t.bits, 2) == std::max(plan.shared ? plan.sharedBits : plan.localBits, 2))
      f.KeepCodedData(plan.shared ? std::move(plan.sharedCoded) : std::move(plan.localCoded),
                      t.bits, t.colors, 0);
  }
}
