// The animation painter: its timing rule on a fake clock, loop passes and events, stopping,
// and the composed pictures against ImageMagick's coalesced frames.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <atomic>

#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_painter.h"
#include "support/test_support.h"
#include "tests/codecs/gif_test_util.h"

using namespace giftest;

namespace {
// Time passes only by waiting; a wait without limit really waits for the event.
class FakeClock : public TPainterClock {
 public:
  qint64 NowMs() override { return now_; }
  // A limited wait takes an event that is already set and leaves the time alone; otherwise it
  // jumps the clock forward by ms and reports a timeout at once. So the gap between two frames can
  // be read from now_ exactly, without any real delay.
  bool WaitOn(TAutoResetEvent& event, int ms) override {
    if (ms < 0) return event.Wait(-1);
    if (event.TryTake()) return true;
    now_ += ms;
    return false;
  }
  void SleepMs(int ms) override { now_ += ms; }
  // Atomic because a threaded painter can advance the time while the test's thread reads it in a
  // handler.
  std::atomic<qint64> now_{0};
};

// A 4x4 image of n frames in their own colours, each with the given delay.
void MakeFrames(TGIFImage& gif, int n, int delay, int loop = -1) {
  FillTable(gif.GetGlobalColorMap(), 8);
  for (int i = 0; i < n; ++i) {
    auto& f = AddFrame(gif, 0, 0, 4, 4, std::vector<std::uint8_t>(16, std::uint8_t(i % 8)));
    // The loop count goes on the first frame only, and a negative loop adds none, so such an image
    // carries no count at all.
    if (i == 0 && loop >= 0) AddLoop(f, loop);
    AddControl(f, delay, 1);
  }
}

// Logs the image's events as text, in the order they arrive. The handlers capture this, so a
// recorder must stay where it is and outlive the last event of the image it is attached to.
struct Recorder {
  std::vector<QString> events;
  std::vector<qint64> paintTimes;
  void Attach(TGIFImage& gif, FakeClock* clock) {
    gif.OnAnimationStart = [this](TGIFPainter*) { events.push_back("start"); };
    gif.OnAnimationLoop = [this](TGIFPainter*) { events.push_back("loop"); };
    gif.OnAnimationEnd = [this](TGIFPainter*) { events.push_back("end"); };
    gif.OnFramePaint = [this, clock](TGIFPainter* p) {
      events.push_back(QString("paint %1").arg(p->ActiveImage()));
      // With a null clock only the event names are kept and paintTimes stays empty.
      if (clock) paintTimes.push_back(clock->NowMs());
    };
    gif.OnFramePainted = [this](TGIFPainter*) { events.push_back("painted"); };
  }
};

// Runs a threaded painter to its end, serving its calls as the GUI thread does.
void RunThreaded(TGIFImage& gif, std::uint16_t options, std::shared_ptr<QImage> target) {
  TGIFPainter* p = gif.CreatePainter(nullptr, target, options, target->rect());
  // A fatal assertion leaves only this helper; the calling test goes on, so it needs its own
  // checks on what was recorded.
  ASSERT_NE(p, nullptr);
  p->StartPainting();
  // Real time bounds the loop, not the fake clock: a painter that stays in the list fails the
  // expectation after 20 s instead of looping for ever.
  QElapsedTimer t;
  t.start();
  while (!gif.Painters().Painters.empty() && t.elapsed() < 20000) gif.ProcessPainterCalls();
  EXPECT_TRUE(gif.Painters().Painters.empty()) << "the painter did not end";
  // After a timeout the painter is still listed and could go on using the caller's recorder and
  // target, so it is stopped before they go out of scope.
  gif.StopAllPainters();
}

std::shared_ptr<QImage> Target(int w = 4, int h = 4) {
  auto t = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so the fill gives the painter a known background.
  t->fill(qRgb(1, 2, 3));
  return t;
}
}  // namespace

TEST(GifPainter, WaitBeforeTheNextFrameFollowsDelayAndSpeed) {
  struct Case {
    int delay, speed;
    bool threaded;
    qint64 ms;
  };
  // A delay unit lasts 12 ms at speed 100: 10 gives 120 and 2000 gives 24000. Delay 0 counts as
  // 10, and 1 and 2 count as 3, giving 36. Speed 200 halves 120 to 60, and -1 leaves no wait.
  // Unthreaded, the wait ends at 12000, also for speed 0. A threaded painter would wait without
  // limit at speed 0, and the fake clock would really block.
  const Case cases[] = {
      {0, 100, true, 120},   {1, 100, true, 36},        {2, 100, true, 36},
      {10, 100, true, 120},  {2000, 100, true, 24000},  {10, 200, true, 60},
      {10, -1, true, 0},     {2000, 100, false, 12000}, {1, 100, false, 36},
      {10, 0, false, 12000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("delay %1 speed %2 threaded %3")
                     .arg(c.delay)
                     .arg(c.speed)
                     .arg(c.threaded)
                     .toStdString());
    TGIFImage gif;
    MakeFrames(gif, 2, c.delay);
    auto clock = std::make_shared<FakeClock>();
    gif.PainterClock = clock;
    gif.PlaybackSpeed = c.speed;
    Recorder rec;
    rec.Attach(gif, clock.get());
    const std::uint16_t options =
        gifpaint::Animate | (c.threaded ? gifpaint::Threaded : 0) | gifpaint::Transparent;
    auto target = Target();
    // An unthreaded painter plays the whole animation inside CreatePainter and returns null, so
    // there is nothing to start or serve afterwards.
    if (c.threaded)
      RunThreaded(gif, options, target);
    else
      EXPECT_EQ(gif.CreatePainter(nullptr, target, options, target->rect()), nullptr);
    // Without the Loop option two frames mean two paints; the size must hold before the two times
    // are indexed.
    ASSERT_EQ(rec.paintTimes.size(), 2u);
    EXPECT_EQ(rec.paintTimes[1] - rec.paintTimes[0], c.ms);
  }
}

TEST(GifPainter, LoopCountGivesPassesAndEventsInOrder) {
  TGIFImage gif;
  MakeFrames(gif, 2, 5, 3);
  auto clock = std::make_shared<FakeClock>();
  gif.PainterClock = clock;
  Recorder rec;
  rec.Attach(gif, clock.get());
  RunThreaded(gif, gifpaint::Threaded | gifpaint::Animate | gifpaint::Loop, Target());
  // A count of 3 means three passes in total, not three repeats. The loop event comes only between
  // passes, so there are two of them, and start and end come once each.
  const std::vector<QString> pass = {"paint 0", "painted", "paint 1", "painted"};
  std::vector<QString> expected = {"start"};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) expected.push_back("loop");
    expected.insert(expected.end(), pass.begin(), pass.end());
  }
  expected.push_back("end");
  EXPECT_EQ(rec.events, expected);

  // Unthreaded, a count of 0 plays once.
  TGIFImage once;
  // Threaded, a count of 0 repeats for ever; here that would keep CreatePainter from returning.
  MakeFrames(once, 2, 5, 0);
  once.PainterClock = clock;
  Recorder r2;
  r2.Attach(once, clock.get());
  auto t = Target();
  once.CreatePainter(nullptr, t, gifpaint::Animate | gifpaint::Loop, t->rect());
  EXPECT_EQ(std::count(r2.events.begin(), r2.events.end(), "painted"), 2);
  EXPECT_EQ(r2.events.back(), "end");
}

TEST(GifPainter, StopEndsALongWaitAtOnce) {
  struct Case {
    int delay, speed;
  };
  for (Case c : {Case{2000, 100}, Case{10, 0}}) {
    SCOPED_TRACE(c.speed);
    TGIFImage gif;
    MakeFrames(gif, 2, c.delay, 0);  // loops for ever
    // No fake clock is set here, since the wait must really last for the stop to cut it short:
    // 2000 units are 24 s, and speed 0 has no limit.
    gif.PlaybackSpeed = c.speed;
    Recorder rec;
    rec.Attach(gif, nullptr);
    auto target = Target();
    TGIFPainter* ref = nullptr;
    TGIFPainter* p = gif.CreatePainter(
        &ref, target, gifpaint::Threaded | gifpaint::Animate | gifpaint::Loop, target->rect());
    // The painter is also stored through the first argument, and that pointer is reset to null
    // when the painter ends, which is checked after the stop.
    ASSERT_EQ(ref, p);
    p->StartPainting();
    // The painter's events arrive only through ProcessPainterCalls, so the loop serves them until
    // the first frame is done and the long wait comes next.
    for (QDeadlineTimer deadline(20000);
         std::count(rec.events.begin(), rec.events.end(), "painted") < 1 && !deadline.hasExpired();)
      gif.ProcessPainterCalls();
    ASSERT_EQ(std::count(rec.events.begin(), rec.events.end(), "painted"), 1)
        << "the first frame was not painted";
    QElapsedTimer t;
    t.start();
    gif.StopAllPainters();
    EXPECT_LT(t.elapsed(), 5000);  // the wait was 24 s or unlimited
    EXPECT_EQ(ref, nullptr);
    // Being woken by the stop must not count as the delay having passed: the second frame stays
    // unpainted.
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "painted"), 1);
    EXPECT_TRUE(gif.Painters().Painters.empty());
  }
}

TEST(GifPainter, AnErrorInAnEventBecomesAMessageOnTheGuiThread) {
  testsupport::installRecordingPrompt();
  // The prompt list is shared between tests, so it is emptied for the size check below.
  testsupport::clearPrompts();
  TGIFImage gif;
  MakeFrames(gif, 2, 5);
  gif.PainterClock = std::make_shared<FakeClock>();
  gif.OnFramePainted = [](TGIFPainter*) { throw std::runtime_error("painted badly"); };
  RunThreaded(gif, gifpaint::Threaded | gifpaint::Animate, Target());
  // Two frames but one prompt: the throw in the first frame's event is not repeated for the
  // second. RunThreaded has already checked that the painter left the list.
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "painted badly");
}

TEST(GifPainter, ComposedFramesMatchImageMagickCoalesce) {
  SKIP_WITHOUT_TESTDATA();
  ASSERT_TRUE(testsupport::requireTools({"gifsicle", "convert"}));
  const QDir suite(testsupport::testdataDir() + "/gif-suite");
  const QRgb bg = qRgb(20, 200, 90);
  // Counts the compared frames, so that an empty suite or an animation without shots cannot pass
  // unnoticed.
  int checked = 0;
  std::vector<QStringList> inputs;  // gifsicle options before the file
  for (const QString& name : suite.entryList({"animated_*.gif"}))
    inputs.push_back({suite.filePath(name)});
  // Disposal 0 on every frame.
  inputs.push_back(
      {"--disposal=none", suite.filePath("animated_transparent_frame_restorebackground_loop.gif")});
  for (const QStringList& input : inputs) {
    SCOPED_TRACE(input.join(' ').toStdString());
    const QString dir = testsupport::scratchDir();
    const QString file = dir + "/in.gif";
    // Written by gifsicle, as files from outside are.
    ASSERT_EQ(testsupport::run("gifsicle", input + QStringList{"-o", file}), 0);
    ASSERT_EQ(testsupport::run("convert", {file, "-coalesce", dir + "/c%02d.png"}), 0);
    TGIFImage gif;
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      gif.LoadFromStream(f);
    }
    gif.PainterClock = std::make_shared<FakeClock>();
    auto target = Target(gif.GetWidth(), gif.GetHeight());
    target->fill(bg);
    std::vector<QImage> shots;
    // The next frame is drawn over the same target, so each picture needs its own deep copy.
    gif.OnFramePainted = [&](TGIFPainter*) { shots.push_back(target->copy()); };
    // Unthreaded and without Loop, this plays one pass before it returns, so shot i belongs to
    // coalesced frame i.
    gif.CreatePainter(nullptr, target, gifpaint::Animate | gifpaint::Transparent, target->rect());
    for (size_t i = 0; i < shots.size(); ++i) {
      QImage expected(dir + QString::asprintf("/c%02zu.png", i));
      ASSERT_FALSE(expected.isNull()) << i;
      QImage over(expected.size(), QImage::Format_ARGB32_Premultiplied);
      over.fill(bg);
      // The coalesced frames keep their transparent pixels; drawing them over the same bg makes
      // them comparable with the painter's target.
      QPainter(&over).drawImage(0, 0, expected);
      const QImage ours = shots[i].convertToFormat(QImage::Format_RGB32);
      const QImage theirs = over.convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(ours.size(), theirs.size());
      int diff = 0;
      for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) diff += ours.pixel(x, y) != theirs.pixel(x, y);
      EXPECT_EQ(diff, 0) << "frame " << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

TEST(GifPainter, APainterNeverStartedEndsWithItsImage) {
  auto target = Target();
  // Declared outside the block so that it can be read after the image is gone.
  TGIFPainter* ref = nullptr;
  {
    TGIFImage gif;
    MakeFrames(gif, 3, 10, 0);
    ASSERT_NE(
        gif.CreatePainter(&ref, target, gifpaint::Threaded | gifpaint::Animate, target->rect()),
        nullptr);
    EXPECT_EQ(gif.Painters().Painters.size(), 1u);
  }  // must not wait for a thread that never ran
  EXPECT_EQ(ref, nullptr);
}
