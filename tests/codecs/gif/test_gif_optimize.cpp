// Frame and colour-map optimisation: the rules on small built images, and the picture kept
// as ImageMagick composites it, for the GIF suite and for animations built here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_optimize.h"
#include "codecs/gif/gif_repack.h"
#include "tests/codecs/banner_frames.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/gif_test_util.h"

namespace {
using giftest::AddComment;
using giftest::AddControl;
using giftest::AddFrame;
using giftest::AddLoop;

int DelayOf(const TGIFSubImage& f) {
  return f.ControlExtension() ? f.ControlExtension()->GetDelay() : 0;
}

// --- sorting -----------------------------------------------------------------------------------

TEST(GifSortByUsage, OrdersByUseDropsUnusedAndRemapsTransparency) {
  TGIFImage gif;
  auto& f = AddFrame(gif, 0, 0, 6, 1, {3, 3, 3, 1, 1, 0}, 5);
  AddControl(f, 0, 0, 1);
  const TGIFColor c3 = f.LocalColorMap().Entry(3), c1 = f.LocalColorMap().Entry(1);
  EXPECT_TRUE(SortByUsage(f));
  EXPECT_TRUE(f.LocalColorMap().SortFlag());
  EXPECT_EQ(f.LocalColorMap().Count(), 3);
  EXPECT_EQ(f.LocalColorMap().Entry(0), c3);
  EXPECT_EQ(f.LocalColorMap().Entry(1), c1);
  EXPECT_EQ(f.PixelData(), (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 2}));
  EXPECT_EQ(f.TransparentIndex(), 1);

  // Already in order: nothing moves and unused entries stay.
  auto& g = AddFrame(gif, 0, 0, 3, 1, {0, 0, 1}, 4);
  EXPECT_TRUE(SortByUsage(g));
  EXPECT_EQ(g.LocalColorMap().Count(), 4);
  // Nothing to sort.
  auto& h = AddFrame(gif, 0, 0, 1, 1, {0}, 1);
  EXPECT_FALSE(SortByUsage(h));
  TGIFImage noFrames;
  giftest::FillTable(noFrames.GetGlobalColorMap(), 4);
  EXPECT_FALSE(SortGlobalByUsage(noFrames));
  EXPECT_EQ(noFrames.GetGlobalColorMap().Count(), 4);
}

// --- frames ------------------------------------------------------------------------------------

TEST(GifOptimizeFrames, TransparentFrameIsRemovedAndItsDelayKept) {
  // The mend: the delay goes to the previous frame whether or not it is transparent.
  for (bool previousTransparent : {false, true}) {
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 4);
    auto& a = AddFrame(gif, 0, 0, 4, 4, giftest::Pattern(4, 4, 3));
    AddControl(a, 10, 1, previousTransparent ? 3 : -1);
    auto& b = AddFrame(gif, 0, 0, 4, 4, std::vector<std::uint8_t>(16, 2));
    AddControl(b, 25, 1, 2);
    OptimizeFrames(gif, gifopt::CropBorders);
    ASSERT_EQ(gif.Frames().GetCount(), 1);
    EXPECT_EQ(DelayOf(*gif.Frames()[0]), 35);
  }
  // A delay sum above 65535 does not fit: the emptied frame stays and keeps its time.
  TGIFImage gif;
  giftest::FillTable(gif.GetGlobalColorMap(), 4);
  AddControl(AddFrame(gif, 0, 0, 2, 1, {0, 1}), 65000, 0);
  AddControl(AddFrame(gif, 0, 0, 2, 1, {2, 2}), 1000, 0, 2);
  OptimizeFrames(gif, gifopt::CropBorders);
  ASSERT_EQ(gif.Frames().GetCount(), 2);
  EXPECT_EQ(DelayOf(*gif.Frames()[0]), 65000);
  EXPECT_EQ(DelayOf(*gif.Frames()[1]), 1000);
  giforacle::ExpectSame(gif, giforacle::Decode(giftest::Save(gif)), "kept frame");
}

TEST(GifOptimizeFrames, EmptiedFramesKeepTimingLoopAndAValidFile) {
  {
    // First frame empties without a delay: deleted, its loop moves on.
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 4);
    auto& a = AddFrame(gif, 0, 0, 2, 2, {3, 3, 3, 3});
    AddLoop(a, 5);
    AddControl(a, 0, 1, 3);
    AddControl(AddFrame(gif, 0, 0, 2, 2, {0, 1, 2, 0}), 7, 1);
    AddControl(AddFrame(gif, 0, 0, 2, 2, {1, 1, 2, 0}), 7, 1);
    OptimizeFrames(gif, gifopt::All);
    ASSERT_EQ(gif.Frames().GetCount(), 2);
    EXPECT_EQ(giforacle::LoopCount(gif), 5);
    EXPECT_EQ(giforacle::Decode(giftest::Save(gif)).loop, 5);
  }
  {
    // Every frame empties: one transparent pixel stays, with all the time.
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 4);
    auto& a = AddFrame(gif, 0, 0, 3, 2, std::vector<std::uint8_t>(6, 1));
    AddLoop(a, 0);
    AddControl(a, 4, 1, 1);
    AddControl(AddFrame(gif, 0, 0, 3, 2, std::vector<std::uint8_t>(6, 2)), 6, 1, 2);
    OptimizeFrames(gif, gifopt::All);
    ASSERT_EQ(gif.Frames().GetCount(), 1);
    const TGIFSubImage& f = *gif.Frames()[0];
    EXPECT_EQ(f.GetBoundsRect().size(), QSize(1, 1));
    EXPECT_EQ(DelayOf(f), 10);
    EXPECT_TRUE(f.HasTransparency());
    const giforacle::Gif ref = giforacle::Decode(giftest::Save(gif));
    ASSERT_TRUE(ref.ok);
    EXPECT_EQ(ref.width, 3);
    EXPECT_EQ(ref.frames.size(), 1u);
    EXPECT_EQ(ref.loop, -1) << "a single frame needs no loop";
  }
}

TEST(GifOptimizeFrames, CleanUpOfExtensions) {
  {
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 4);
    auto& a = AddFrame(gif, 0, 0, 2, 1, {0, 1});
    AddLoop(a, 0);
    AddControl(a, 50, 2);
    AddComment(a, {"made here"});
    OptimizeFrames(gif, gifopt::CleanUp);
    EXPECT_EQ(a.ExtensionList().GetCount(), 0) << "single frame: loop, comment and control go";
  }
  for (bool transparent : {true, false}) {
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 4);
    auto& a = AddFrame(gif, 0, 0, 2, 1, {0, 1});
    auto& gce = AddControl(a, 50, 0, transparent ? 1 : -1);
    if (!transparent) gce.SetUserInput(true);
    OptimizeFrames(gif, gifopt::CleanUp);
    EXPECT_NE(a.ControlExtension(), nullptr) << transparent;
  }
  {
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 4);
    auto& a = AddFrame(gif, 0, 0, 2, 1, {0, 1});
    AddLoop(a, 2);
    auto& b = AddFrame(gif, 0, 0, 2, 1, {1, 0});
    AddLoop(b, 9);
    AddControl(b, 0, 1);
    OptimizeFrames(gif, gifopt::CleanUp);
    EXPECT_EQ(giforacle::LoopCount(gif), 2);
    EXPECT_EQ(a.ExtensionList().GetCount(), 1);
    EXPECT_EQ(b.ExtensionList().GetCount(), 0) << "second loop and a do-nothing control go";
  }
}

TEST(GifOptimizeFrames, DisposalCoveredByAnOpaqueNextFrameIsDropped) {
  const struct {
    QRect second;
    int expected;
  } cases[] = {{QRect(0, 0, 120, 120), 0}, {QRect(10, 10, 50, 50), 2}};
  for (const auto& c : cases) {
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 4);
    auto& a = AddFrame(gif, 5, 5, 100, 100, giftest::Pattern(100, 100, 4));
    AddControl(a, 10, 2);
    AddFrame(gif, c.second.x(), c.second.y(), c.second.width(), c.second.height(),
             giftest::Pattern(c.second.width(), c.second.height(), 4, 3));
    OptimizeFrames(gif, gifopt::CleanUp);
    EXPECT_EQ(a.ControlExtension()->GetDisposal(), c.expected) << c.second.width();
  }
}

TEST(GifOptimizeFrames, RepeatedFrameIsMergedIntoThePreviousOne) {
  TGIFImage gif;
  giftest::FillTable(gif.GetGlobalColorMap(), 6);
  const auto pixels = giftest::Pattern(8, 5, 5);
  AddControl(AddFrame(gif, 0, 0, 8, 5, pixels), 10, 1, 5);
  AddControl(AddFrame(gif, 0, 0, 8, 5, pixels), 30, 1);
  OptimizeFrames(gif, gifopt::RemoveUnchanged | gifopt::CropBorders);
  ASSERT_EQ(gif.Frames().GetCount(), 1);
  EXPECT_EQ(DelayOf(*gif.Frames()[0]), 40);
}

TEST(GifRemoveUnchanged, ReusesAnotherFramesTransparentIndexOnlyWhenFree) {
  for (bool frameUsesIt : {false, true}) {
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 4);
    AddControl(AddFrame(gif, 0, 0, 1, 1, {0}), 0, 1, 3);  // lends index 3
    auto& prev = AddFrame(gif, 0, 0, 3, 1, {0, 1, 2});
    auto& cur = AddFrame(gif, 0, 0, 3, 1, {0, 2, frameUsesIt ? std::uint8_t(3) : std::uint8_t(1)});
    ASSERT_TRUE(RemoveUnchangedPixels(cur, &prev));
    const int t = cur.TransparentIndex();
    EXPECT_EQ(t, frameUsesIt ? 4 : 3);
    EXPECT_EQ(gif.GetGlobalColorMap().Count(), frameUsesIt ? 5 : 4);
    EXPECT_EQ(cur.PixelData(),
              (std::vector<std::uint8_t>{std::uint8_t(t), 2,
                                         frameUsesIt ? std::uint8_t(3) : std::uint8_t(1)}));
  }
  // Colours are compared through the tables: a local table entry equal to a global one.
  TGIFImage gif;
  giftest::FillTable(gif.GetGlobalColorMap(), 4);
  auto& prev = AddFrame(gif, 0, 0, 2, 1, {1, 2});
  auto& cur = AddFrame(gif, 1, 0, 2, 1, {0, 1});
  cur.LocalColorMap().Add(gif.GetGlobalColorMap().GetColor(2));
  cur.LocalColorMap().Add(clr::White);
  ASSERT_TRUE(RemoveUnchangedPixels(cur, &prev));
  EXPECT_EQ(cur.LocalColorMap().Count(), 3);
  EXPECT_EQ(cur.PixelData(), (std::vector<std::uint8_t>{2, 1}));
  // A previous frame that restores leaves nothing to compare with.
  AddControl(prev, 0, 2);
  auto& again = AddFrame(gif, 0, 0, 2, 1, {1, 2});
  EXPECT_FALSE(RemoveUnchangedPixels(again, &prev));
}

TEST(GifOptimizeFrames, ReductionCheckOnlyWithoutCleanUp) {
  TGIFImage gif;
  giftest::FillTable(gif.GetGlobalColorMap(), 2);
  AddFrame(gif, 0, 0, 1, 1, {0});
  EXPECT_THROW(OptimizeFrames(gif, gifopt::CheckReduction, 9), GIFException);
  EXPECT_NO_THROW(OptimizeFrames(gif, gifopt::CheckReduction | gifopt::CleanUp, 9));
  EXPECT_NO_THROW(OptimizeFrames(gif, gifopt::CheckReduction, 7));
}

// --- colour maps -------------------------------------------------------------------------------

TEST(GifOptimizeColorMaps, KeepsTheMostUsedColoursAndAppendsTransparency) {
  // 300 distinct colours over two local tables, colour k used 300 - k times; frame 2 is
  // transparent in places.
  TGIFImage gif;
  std::vector<QRgb> colours;
  for (int k = 0; k < 300; ++k) colours.push_back(qRgb(k % 256, (k * 7) % 256, k / 256 * 100 + 20));
  for (int part = 0; part < 2; ++part) {
    std::vector<std::uint8_t> px;
    const int first = part * 150;
    for (int k = 0; k < 150; ++k) px.insert(px.end(), size_t(300 - (first + k)), std::uint8_t(k));
    if (part == 1) px.insert(px.end(), 15, std::uint8_t(150));
    auto frame = std::make_unique<TGIFSubImage>(&gif);
    const int width = part == 0 ? 825 : 540;  // 33825 and 11340 pixels
    ASSERT_EQ(px.size() % size_t(width), 0u);
    frame->SetBounds(0, 0, width, int(px.size()) / width);
    frame->PixelData() = px;
    for (int k = 0; k < 150; ++k) frame->LocalColorMap().Add(fromQRgb(colours[size_t(first + k)]));
    if (part == 1) frame->LocalColorMap().Add(clr::Black);
    TGIFSubImage& f = *frame;
    gif.Add(std::move(frame));
    if (part == 1) AddControl(f, 0, 0, 150);
  }
  const QByteArray before = giftest::Save(gif);
  OptimizeColorMaps(gif);
  TGIFColorMap& global = gif.GetGlobalColorMap();
  ASSERT_EQ(global.Count(), 256);
  EXPECT_TRUE(global.SortFlag());
  for (int k = 0; k < 255; ++k) ASSERT_EQ(toQRgb(global.GetColor(k)), colours[size_t(k)]) << k;
  EXPECT_EQ(global.Entry(255), TGIFColor{});
  for (const auto& f : gif.Frames()) EXPECT_EQ(f->LocalColorMap().Count(), 0);
  EXPECT_EQ(gif.Frames()[1]->TransparentIndex(), 255);
  EXPECT_EQ(gif.Frames()[0]->TransparentIndex(), -1);
  // Every dropped colour went to its nearest kept one by the sum of channel differences.
  const giforacle::Gif ref = giforacle::Decode(giftest::Save(gif));
  const giforacle::Gif old = giforacle::Decode(before);
  ASSERT_TRUE(ref.ok && old.ok);
  for (size_t fi = 0; fi < 2; ++fi)
    for (size_t i = 0; i < old.frames[fi].pixels.size(); ++i) {
      const int oi = old.frames[fi].pixels[i];
      if (fi == 1 && oi == 150) {
        ASSERT_EQ(ref.frames[fi].pixels[i], 255);
        continue;
      }
      const QRgb was = old.frames[fi].palette[size_t(oi)];
      const QRgb now = ref.frames[fi].palette[ref.frames[fi].pixels[i]];
      auto dist = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b));
      };
      int best = 1 << 30;
      for (int k = 0; k < 255; ++k) best = std::min(best, dist(was, colours[size_t(k)]));
      ASSERT_EQ(dist(was, now), best) << fi << " " << i;
    }
}

TEST(GifOptimizeColorMaps, SharedColoursMergeAndBadIndicesWarn) {
  TGIFImage gif;
  giftest::Warnings warnings;
  warnings.Attach(gif);
  gif.GetGlobalColorMap().Add(clr::Red);
  gif.GetGlobalColorMap().Add(clr::Blue);
  AddFrame(gif, 0, 0, 4, 1, {0, 1, 7, 0});  // 7 is outside the table
  auto& b = AddFrame(gif, 0, 0, 2, 1, {0, 1});
  b.LocalColorMap().Add(clr::Blue);
  b.LocalColorMap().Add(clr::Lime);
  OptimizeColorMaps(gif);
  EXPECT_TRUE(warnings.messages.contains("Color not in color table"));
  TGIFColorMap& g = gif.GetGlobalColorMap();
  ASSERT_EQ(g.Count(), 3);
  EXPECT_EQ(g.GetColor(0), clr::Red);  // red: 3 (one from the bad index), blue: 2, lime: 1
  EXPECT_EQ(g.GetColor(1), clr::Blue);
  EXPECT_EQ(gif.Frames()[0]->PixelData(), (std::vector<std::uint8_t>{0, 1, 0, 0}));
  EXPECT_EQ(g.GetColor(gif.Frames()[1]->PixelData()[0]), clr::Blue);
  EXPECT_EQ(g.GetColor(gif.Frames()[1]->PixelData()[1]), clr::Lime);
}

// --- the picture is kept -----------------------------------------------------------------------

// Coalesced frames (RGBA, see-through pixels zeroed) with their delays, runs of equal frames
// joined so that a removed frame whose time went to its neighbour compares equal.
struct Timeline {
  bool ok = false;
  QSize size;
  std::vector<std::pair<QByteArray, int>> shots;
};

Timeline Composite(const QString& path) {
  Timeline t;
  QByteArray info, raw;
  if (testsupport::run("identify", {"-format", "%T %W %H\n", path}, &info) != 0) return t;
  const QStringList lines = QString::fromUtf8(info).split('\n', Qt::SkipEmptyParts);
  if (lines.isEmpty()) return t;
  const QStringList first = lines[0].split(' ');
  t.size = QSize(first[1].toInt(), first[2].toInt());
  // Frames reaching past the screen make convert complain, but it still composites them.
  testsupport::run("convert", {path, "-coalesce", "-depth", "8", "rgba:-"}, &raw);
  const qsizetype frameBytes = qsizetype(t.size.width()) * t.size.height() * 4;
  if (frameBytes == 0 || raw.size() != frameBytes * lines.size()) return t;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QByteArray shot = raw.mid(i * frameBytes, frameBytes);
    for (qsizetype p = 0; p < shot.size(); p += 4)
      if (shot[p + 3] == 0) shot[p] = shot[p + 1] = shot[p + 2] = 0;
    const int delay = lines[i].split(' ')[0].toInt();
    if (!t.shots.empty() && t.shots.back().first == shot)
      t.shots.back().second += delay;
    else
      t.shots.emplace_back(shot, delay);
  }
  t.ok = true;
  return t;
}

int TotalDelay(const giforacle::Info& info) {
  int sum = 0;
  for (const auto& f : info.frames) sum += f.delay;
  return sum;
}

void ExpectOptimizationKeepsThePicture(const QByteArray& original, const QString& name) {
  SCOPED_TRACE(name.toStdString());
  const QString dir = testsupport::scratchDir();
  TGIFImage gif;
  giftest::Load(gif, original);
  const QByteArray plain = giftest::Save(gif);
  OptimizeFrames(gif, gifopt::All, 7, 0, 8);
  const QByteArray optimized = giftest::Save(gif);
  const QString a = dir + "/before.gif", b = dir + "/after.gif";
  for (const auto& [path, bytes] : {std::pair{a, plain}, std::pair{b, optimized}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const Timeline before = Composite(a), after = Composite(b);
  ASSERT_TRUE(before.ok && after.ok);
  EXPECT_EQ(before.size, after.size);
  ASSERT_EQ(before.shots.size(), after.shots.size());
  for (size_t i = 0; i < before.shots.size(); ++i) {
    EXPECT_TRUE(before.shots[i].first == after.shots[i].first) << "picture " << i << " differs";
    EXPECT_EQ(before.shots[i].second, after.shots[i].second) << "time of picture " << i;
  }
  const giforacle::Info ib = giforacle::GifsicleInfo(a), ia = giforacle::GifsicleInfo(b);
  ASSERT_TRUE(ib.ok && ia.ok);
  EXPECT_EQ(TotalDelay(ib), TotalDelay(ia));
  EXPECT_EQ(ib.loop, ia.loop);
  EXPECT_LE(optimized.size(), plain.size());
  // Optimising the optimised changes nothing more that would show.
  const QFileInfo keep(testsupport::outputDir() + "/optimized_" + name);
  QFile::remove(keep.filePath());
  QFile::copy(b, keep.filePath());
}

TEST(GifOptimizePicture, GifSuiteAnimationsLookTheSame) {
  SKIP_WITHOUT_TESTDATA();
  const QDir suite(testsupport::testdataDir() + "/gif-suite");
  const QStringList files = suite.entryList({"*.gif"}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 10);
  for (const QString& name : files)
    ExpectOptimizationKeepsThePicture(giforacle::ReadFile(suite.filePath(name)), name);
}

// A banner-like animation: a background, a block moving over it, a repeated frame, sprites
// that restore to background or to the previous picture, a fully transparent frame and a
// frame with its own colour table.
QByteArray BuiltAnimation(int firstDisposal) {
  TGIFImage gif;
  giftest::FillTable(gif.GetGlobalColorMap(), 16);
  const int w = 48, h = 20;
  std::vector<std::uint8_t> bg(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bg[size_t(y * w + x)] = std::uint8_t((x / 6 + y / 5) % 4);
  auto& f0 = AddFrame(gif, 0, 0, w, h, bg);
  AddLoop(f0, 3);
  AddControl(f0, 10, firstDisposal);
  auto moved = [&](int at) {
    auto p = bg;
    for (int y = 5; y < 12; ++y)
      for (int x = at; x < at + 8; ++x) p[size_t(y * w + x)] = 9;
    return p;
  };
  AddControl(AddFrame(gif, 0, 0, w, h, moved(4)), 10, 1);
  AddControl(AddFrame(gif, 0, 0, w, h, moved(4)), 20, 1);  // a repeat
  AddControl(AddFrame(gif, 0, 0, w, h, moved(12)), 10, 1);
  // Sprite with a transparent border, restored to background.
  std::vector<std::uint8_t> sprite(size_t(10) * 8, 15);
  for (int y = 2; y < 6; ++y)
    for (int x = 3; x < 8; ++x) sprite[size_t(y * 10 + x)] = 11;
  AddControl(AddFrame(gif, 20, 6, 10, 8, sprite), 10, 2, 15);
  // Sprite restored to the previous picture, then a fully transparent frame.
  AddControl(AddFrame(gif, 30, 2, 10, 8, sprite), 15, 3, 15);
  AddControl(AddFrame(gif, 0, 0, w, h, std::vector<std::uint8_t>(size_t(w) * h, 15)), 25, 1, 15);
  // Own table: the same colours in a different order, partly repeating the previous picture.
  auto& own = AddFrame(gif, 0, 0, w, h, {}, 0);
  for (int i = 15; i >= 0; --i) own.LocalColorMap().Add(gif.GetGlobalColorMap().GetColor(i));
  auto px = moved(30);
  for (auto& p : px) p = std::uint8_t(15 - p);
  own.PixelData() = px;
  AddControl(own, 30, 0);
  AddComment(own, {"a note"});
  // A sprite that restores, covered by the opaque frame that follows.
  AddControl(AddFrame(gif, 5, 5, 10, 5, std::vector<std::uint8_t>(50, 3)), 10, 2);
  AddControl(AddFrame(gif, 0, 0, w, h, moved(36)), 40, 1);
  return giftest::Save(gif);
}

TEST(GifOptimizePicture, BuiltAnimationsLookTheSame) {
  for (int disposal = 0; disposal < 4; ++disposal)
    ExpectOptimizationKeepsThePicture(BuiltAnimation(disposal),
                                      QString("built_disposal%1.gif").arg(disposal));
}

// --- full colour tables ------------------------------------------------------------------------

// A 16 x 16 frame using all 256 entries of its table, each once.
std::vector<std::uint8_t> AllColours() {
  std::vector<std::uint8_t> p(256);
  for (int i = 0; i < 256; ++i) p[size_t(i)] = std::uint8_t((i * 37) & 0xFF);
  return p;
}

TEST(GifOptimizeFrames, FullTableFramesAreCroppedToWhatChanged) {
  TGIFImage gif;
  giftest::FillTable(gif.GetGlobalColorMap(), 256);
  const auto base = AllColours();
  AddControl(AddFrame(gif, 0, 0, 16, 16, base), 10, 1);
  // Same picture with a 3 x 2 block changed; the block uses few colours.
  auto next = base;
  for (int y = 5; y < 7; ++y)
    for (int x = 4; x < 7; ++x) next[size_t(y * 16 + x)] = std::uint8_t(x == 5 ? 9 : 200);
  AddControl(AddFrame(gif, 0, 0, 16, 16, next), 10, 1);
  AddControl(AddFrame(gif, 0, 0, 16, 16, next), 30, 1);  // held: repeats the frame before
  const QByteArray plain = giftest::Save(gif);
  OptimizeFrames(gif, gifopt::All, 7, 0, 8);
  ASSERT_EQ(gif.Frames().GetCount(), 2);
  const TGIFSubImage& changed = *gif.Frames()[1];
  EXPECT_LE(changed.Width() * changed.Height(), 6);
  EXPECT_TRUE(QRect(4, 5, 3, 2).contains(changed.GetBoundsRect()));
  EXPECT_EQ(DelayOf(changed), 40);                  // the held frame's time went to it
  EXPECT_EQ(gif.GetGlobalColorMap().Count(), 256);  // no colour was given up
  ExpectOptimizationKeepsThePicture(plain, "full_table.gif");
}

TEST(GifOptimizeFrames, FullTableFrameTakesAnIndexItsRectangleLeavesFree) {
  // Two changed pixels far apart: the rectangle between them repeats the previous picture and
  // uses only two indices, so a free one becomes transparent.
  TGIFImage gif;
  giftest::FillTable(gif.GetGlobalColorMap(), 256);
  std::vector<std::uint8_t> a(size_t(64) * 8);
  for (size_t i = 0; i < a.size(); ++i) a[i] = std::uint8_t(i & 0xFF);
  AddControl(AddFrame(gif, 0, 0, 64, 8, a), 10, 1);
  std::vector<std::uint8_t> b(a.size(), 0);
  for (size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t((i * 7) & 0xFF);
  AddControl(AddFrame(gif, 0, 0, 64, 8, b), 10, 1);
  auto c = b;
  c[size_t(1 * 64 + 2)] = 1;
  c[size_t(6 * 64 + 60)] = 2;
  AddControl(AddFrame(gif, 0, 0, 64, 8, c), 10, 1);
  const QByteArray plain = giftest::Save(gif);
  OptimizeFrames(gif, gifopt::All, 7, 0, 8);
  ASSERT_EQ(gif.Frames().GetCount(), 3);
  const TGIFSubImage& f = *gif.Frames()[2];
  EXPECT_EQ(f.GetBoundsRect(), QRect(2, 1, 59, 6));
  ASSERT_TRUE(f.HasTransparency());
  // The table was sorted by use: the changed pixels are the rectangle's corners.
  const int t = f.TransparentIndex();
  EXPECT_NE(f.PixelData().front(), t);
  EXPECT_NE(f.PixelData().back(), t);
  EXPECT_EQ(std::count(f.PixelData().begin(), f.PixelData().end(), std::uint8_t(t)), 59 * 6 - 2);
  ExpectOptimizationKeepsThePicture(plain, "full_table_free_index.gif");
}

TEST(GifOptimizeFrames, CroppedFrameKeepsOnlyTheColoursItUses) {
  TGIFImage gif;
  const auto base = AllColours();
  AddControl(AddFrame(gif, 0, 0, 16, 16, base, 256), 10, 1);
  auto next = base;
  for (int y = 3; y < 5; ++y)
    for (int x = 8; x < 10; ++x) next[size_t(y * 16 + x)] = std::uint8_t(x == 8 ? 5 : 6);
  AddControl(AddFrame(gif, 0, 0, 16, 16, next, 256), 10, 1);
  const QByteArray plain = giftest::Save(gif);
  OptimizeFrames(gif, gifopt::All, 7, 0, 8);
  ASSERT_EQ(gif.Frames().GetCount(), 2);
  const TGIFSubImage& f = *gif.Frames()[1];
  EXPECT_EQ(f.GetBoundsRect(), QRect(8, 3, 2, 2));
  EXPECT_EQ(f.LocalColorMap().Count(), 2);
  EXPECT_EQ(gif.Frames()[0]->LocalColorMap().Count(), 256);
  ExpectOptimizationKeepsThePicture(plain, "shrunk_table.gif");
}

TEST(GifOptimizePicture, RecipeBannersStayPixelIdenticalAndShrink) {
  // Frames reduced to full tables of their own, as the recipe makes them: a text sliding over
  // a photo (with held frames), and a gradient where everything moves.
  for (const bool photo : {true, false}) {
    TGIFBuilder builder(0);
    for (int i = 0; i < 20; ++i)
      builder.AddFrame(photo ? bannerframes::PhotoBanner(i) : bannerframes::Banner(i), 10, 1);
    const QByteArray plain = giftest::Save(builder.Image());
    OptimizeFrames(builder.Image(), gifopt::All, 0, 0, 8);
    const QByteArray optimized = giftest::Save(builder.Image());
    if (photo) {
      EXPECT_LT(optimized.size(), plain.size() * 7 / 10);
    }
    ExpectOptimizationKeepsThePicture(plain, photo ? "photo_banner.gif" : "gradient_banner.gif");
  }
}

// --- coded data kept for the write -------------------------------------------------------------

// The data a frame keeps for being written as it is now (the table as the writer picks it).
const QByteArray* KeptData(const TGIFSubImage& f) {
  const bool local = f.LocalColorMap().Count() > 0;
  const int bits = local ? f.LocalColorMap().GetBitsPerPixel() : f.Image()->GetBitsPerPixel();
  return f.CodedData(bits, local ? f.LocalColorMap().Count() : 1 << bits, 0);
}

// What the file holds when every frame is coded afresh.
QByteArray SavedCodedAfresh(TGIFImage& gif) {
  for (const auto& f : gif.Frames()) f->PixelData();  // writable access drops kept data
  for (const auto& f : gif.Frames()) EXPECT_EQ(KeptData(*f), nullptr);
  return giftest::Save(gif);
}

TEST(GifOptimizeFrames, KeptCodedDataIsWrittenOnlyWhileItStillCodesTheFrame) {
  // Recipe banners (own full tables), and global-table frames beside one frame whose big
  // own table sets the image's code size.
  const auto banners = [](TGIFImage& gif) {
    TGIFBuilder b(0);
    for (int i = 0; i < 8; ++i) b.AddFrame(bannerframes::PhotoBanner(i), 10, 1);
    AssignGIFImage(gif, b.Image());
  };
  // A block moving right, half over where it was, on a background of `colors` colours; with
  // `own` each frame has a table of its own.
  const auto moving = [](TGIFImage& gif, int colors, bool own) {
    if (!own) giftest::FillTable(gif.GetGlobalColorMap(), colors);
    std::vector<std::uint8_t> base(size_t(40) * 10);
    for (size_t i = 0; i < base.size(); ++i) base[i] = std::uint8_t(i % size_t(colors));
    for (int k = 0; k < 4; ++k) {
      auto px = base;
      for (int y = 2; y < 8; ++y)
        for (int x = 5 * k + 3; x < 5 * k + 13; ++x) px[size_t(y * 40 + x)] = 11;
      AddControl(AddFrame(gif, 0, 0, 40, 10, px, own ? colors : 0), 10, 1);
    }
  };
  const auto ownTables = [&](TGIFImage& gif) { moving(gif, 12, true); };
  const auto mixed = [&](TGIFImage& gif) {
    moving(gif, 16, false);
    AddControl(AddFrame(gif, 0, 0, 40, 10, giftest::Pattern(40, 10, 200, 4), 200), 10, 1);
  };
  struct Case {
    const char* name;
    std::function<void(TGIFImage&)> build;
    std::function<void(TGIFImage&)> change;
  };
  const std::vector<Case> cases = {
      {"nothing", banners, [](TGIFImage&) {}},
      {"a pixel", banners, [](TGIFImage& g) { g.Frames()[3]->PixelData()[0] ^= 1; }},
      {"a row", banners, [](TGIFImage& g) { g.Frames()[2]->GetRowPointer(0)[1] ^= 1; }},
      {"interlaced", mixed,
       [](TGIFImage& g) {
         ASSERT_TRUE(KeptData(*g.Frames()[2]));
         g.Frames()[2]->SetInterlaced(true);  // frames with a table of their own never are
       }},
      {"one shared table", banners, [](TGIFImage& g) { OptimizeColorMaps(g); }},
      {"compression method", banners, [](TGIFImage& g) { g.CompressionMethod = 1; }},
      {"own table outgrows its code size", ownTables,
       [](TGIFImage& g) {
         TGIFColorMap& m = g.Frames()[2]->LocalColorMap();
         ASSERT_TRUE(KeptData(*g.Frames()[2]));
         for (int n = m.GetBitsPerPixel(); m.GetBitsPerPixel() == n;) m.Add(clr::Black);
       }},
      {"the frame setting the code size goes", mixed,
       [](TGIFImage& g) { g.Frames().Delete(g.Frames().GetCount() - 1); }},
      {"repacked", banners, [](TGIFImage& g) { RepackFrames(g); }},
      {"repacked to one table", banners,
       [](TGIFImage& g) {
         OptimizeColorMaps(g);
         RepackFrames(g, true);
       }},
      {"repacked with the old code size set by another frame", mixed,
       [](TGIFImage& g) { RepackFrames(g); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage gif;
    c.build(gif);
    gif.Compact();
    OptimizeFrames(gif, gifopt::All, 7, 0, 8);
    int kept = 0;
    for (const auto& f : gif.Frames()) kept += KeptData(*f) ? 1 : 0;
    // Every frame compared with the one before keeps the data of the way it is written.
    EXPECT_GE(kept, gif.Frames().GetCount() / 2);
    c.change(gif);
    const QByteArray written = giftest::Save(gif);
    EXPECT_EQ(written, SavedCodedAfresh(gif));
  }
}

// A frame whose unchanged pixels all hold one colour that no changed pixel in its rectangle
// has: made transparent, it codes to exactly the same size. The frame after it (compared
// first) codes smaller opaque, so the tie is met both as the expected side and as the other.
TEST(GifOptimizeFrames, ATieBetweenTransparentAndOpaqueGoesToTransparency) {
  for (const bool opaqueAfter : {false, true}) {
    SCOPED_TRACE(opaqueAfter ? "after an opaque frame" : "alone");
    TGIFImage gif;
    giftest::FillTable(gif.GetGlobalColorMap(), 12);
    const int w = 24, h = 6;
    const std::vector<std::uint8_t> base(size_t(w) * h, 5);
    AddControl(AddFrame(gif, 0, 0, w, h, base), 10, 1);
    auto tie = base;
    static constexpr std::uint8_t kChanged[] = {1, 2, 3, 7};
    for (int y = 1; y < 5; ++y)
      for (int x = 2; x < 22; ++x)
        if ((x + y) % 3 != 0 || x == 2 || x == 21) tie[size_t(y * w + x)] = kChanged[(x * y) % 4];
    AddControl(AddFrame(gif, 0, 0, w, h, tie), 10, 1);
    if (opaqueAfter) {
      // One colour over the rectangle: the pixels where it already was would break its run.
      auto run = base;
      for (int y = 1; y < 5; ++y)
        for (int x = 2; x < 22; ++x) run[size_t(y * w + x)] = 7;
      AddControl(AddFrame(gif, 0, 0, w, h, run), 10, 1);
    }
    const QByteArray plain = giftest::Save(gif);
    OptimizeFrames(gif, gifopt::All, 7, 0, 8);
    ASSERT_EQ(gif.Frames().GetCount(), opaqueAfter ? 3 : 2);
    EXPECT_TRUE(gif.Frames()[1]->HasTransparency());
    if (opaqueAfter) {
      EXPECT_FALSE(gif.Frames()[2]->HasTransparency());
    }
    ExpectOptimizationKeepsThePicture(plain, opaqueAfter ? "tie_after_opaque.gif" : "tie.gif");
  }
}

}  // namespace
