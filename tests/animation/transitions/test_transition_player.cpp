// The player and exporter contracts, the named configurations, and the one-step engine
// saving transition types into GIFs (read back with ImageMagick and gifsicle).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "animation/transitions/one_step_transitions.h"
#include "animation/transitions/slide_show_transitions.h"
#include "animation/transitions/transition_preview.h"
#include "animation/transitions/transition_test_util.h"
#include "support/test_support.h"

using namespace transitiontest;

namespace {
// Opaque primaries and white, used for the pictures and the background.
constexpr QRgb kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00, kWhite = 0xFFFFFFFF;

// Two flat halves: few colours, so every frame fits a GIF palette as it stands.
QImage StartPicture(int w = 468, int h = 60) {
  // Starts all blue, then the columns from w / 2 on turn yellow: 234 to 467 at the default width.
  QImage image = Flat(w, h, kBlue);
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) image.setPixel(x, y, kYellow);
  return image;
}

// What ReadGif learns about a saved file. Frames and delays run in playing order, and the delays
// are in hundredths of a second, as GIF stores them.
struct GifFacts {
  std::vector<QImage> frames;  // coalesced
  std::vector<int> delays;
  QString info;  // gifsicle --info
};

// Reads the file back through outside tools rather than the code that wrote it, so a mistake
// shared by writer and reader can't hide.
GifFacts ReadGif(const QString& path) {
  GifFacts facts;
  const QString dir = testsupport::scratchDir();
  // -coalesce turns frames that may hold just the changed area into full pictures. The padded
  // numbers make name order equal frame order for the listing below.
  EXPECT_EQ(testsupport::run("convert", {path, "-coalesce", "PNG32:" + dir + "/f_%03d.png"}), 0);
  for (const QString& name : QDir(dir).entryList({"f_*.png"}, QDir::Files, QDir::Name))
    facts.frames.push_back(Opaque(QImage(dir + "/" + name)));
  QByteArray out;
  // %T prints a frame's delay. The doubled backslash hands `\n` to identify, which turns it into a
  // line break.
  testsupport::run("identify", {"-format", "%T\\n", path}, &out);
  // The output ends in a line break, so the split leaves an empty last piece that would otherwise
  // count as a delay of 0.
  for (const QByteArray& line : out.split('\n'))
    if (!line.isEmpty()) facts.delays.push_back(line.toInt());
  QByteArray info;
  testsupport::run("gifsicle", {"--info", path}, &info);
  facts.info = QString::fromLatin1(info);
  return facts;
}
}  // namespace

TEST(TransitionPlayer, ProgressMovesByStepAndTheLastStepStopsAtTheEnd) {
  // Expected percentages for one step size. Forward runs count up to 100 and reverse ones down to
  // 0.
  struct Case {
    int step;
    bool reverse;
    std::vector<int> values;
  };
  // A step that would overshoot is cut at the end, so 30 gives 90 and then 100. Step 100 goes
  // there at once, while 150 plays like 99 and gives two values.
  const Case cases[] = {
      {10, false, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {30, false, {30, 60, 90, 100}},
      {150, false, {99, 100}},
      {100, false, {100}},
      {30, true, {70, 40, 10, 0}},
      {150, true, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(TStylePlayer::ProgressSequence(c.step, c.reverse), c.values);
  }
  EXPECT_EQ(TStylePlayer::ProgressSequence(0, false).size(), 100u);  // 0 counts as 1
  EXPECT_EQ(TStylePlayer::ProgressSequence(-5, false).size(), 100u);
}

TEST(TransitionPlayer, PlaysEveryFrameInsideExecuteAndManualOnlyPrepares) {
  TStylePlayer player;
  player.Picture = StartPicture();
  player.Color = clr::White;
  player.Style = *OneStepStyle(0);
  // Gives four frames, at 30, 60, 90 and 100 percent.
  player.Step = 30;
  std::vector<QImage> frames;
  int completed = 0;
  // Called during Execute for each drawn frame. The picture passed as target stays the player's
  // own; the drawn frame is the second argument.
  player.OnAfterNewFrame = [&](const QImage& target, const QImage& frame) {
    EXPECT_EQ(target, player.Picture);
    frames.push_back(frame);
  };
  player.OnComplete = [&] { ++completed; };
  // In manual mode Execute calls no frame handler; the play waits until manual mode is switched
  // off.
  player.SetManual(true);
  player.Execute();
  EXPECT_TRUE(frames.empty());
  player.SetManual(false);  // runs the prepared play
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(frames.back(), player.Picture);
  // FrameAt takes a percentage, so the first played frame can be drawn again on its own.
  EXPECT_EQ(frames[0], player.FrameAt(30));

  // Reverse ends on the background; a stopped play does not complete.
  frames.clear();
  // Progress now runs 70, 40, 10, 0. At 0 nothing of the picture is left, so the last frame is the
  // plain white background.
  player.Reverse = true;
  player.Execute();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames.back(), Flat(468, 60, kWhite));
  // Stops from inside the handler, at the first frame.
  player.OnAfterNewFrame = [&](const QImage&, const QImage&) { player.Stop(); };
  player.Execute();
  // One completion from the first play and one from the reversed play; the stopped one adds none.
  EXPECT_EQ(completed, 2);

  // A stretched background picture is where the transition starts from.
  player.BgMode = TBgMode::Stretched;
  player.BgPicture = Flat(10, 10, kBlue);
  EXPECT_EQ(player.Background(), Flat(468, 60, kBlue));
}

TEST(TransitionExporter, DeliversItsNaturalFramesNumberedFromOne) {
  TTransitionExport exporter;
  exporter.Transition = *OneStepEffect(72, 96, 48, false);  // blur: 2 x Radius
  std::vector<int> indexes;
  const QImage from = Noise(96, 48, 1), to = Noise(96, 48, 2);
  exporter.OnFrame = [&](const QImage& frame, int index, int total, bool&) {
    EXPECT_EQ(total, 10);
    // The first frame is progress 0, the old picture untouched.
    if (index == 1) {
      EXPECT_EQ(frame, from);
    }
    indexes.push_back(index);
  };
  EXPECT_TRUE(exporter.Export(from, to));
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  indexes.clear();
  // Setting `abort` ends the export after the current frame: Export returns false and no fourth
  // call comes.
  exporter.OnFrame = [&](const QImage&, int index, int, bool& abort) {
    indexes.push_back(index);
    abort = index == 3;
  };
  EXPECT_FALSE(exporter.Export(from, to));
  EXPECT_EQ(indexes.size(), 3u);
  // A null picture is refused with a text in LastError, unlike the abort above, which was the
  // handler's own wish.
  EXPECT_FALSE(exporter.Export(QImage(), to));
  EXPECT_FALSE(exporter.LastError().isEmpty());
}

// Checks the number of frames an effect has at its finest, then how many are left when its default
// step thins them out.
TEST(TransitionExporter, DefaultStepsKeepAboutTenFrames) {
  struct Extent {
    TTransitionKind kind;
    int frames;
  };
  // 468 x 60: one per block, 2 x Radius, pixels travelled, radius, squares.
  EXPECT_EQ(NaturalFrameCount(*OneStepEffect(68, 468, 60, false), 468, 60), 9 * 2);
  EXPECT_EQ(NaturalFrameCount(*OneStepEffect(72, 468, 60, false), 468, 60), 10);
  // A diagonal has to cross width and height together: 468 + 60.
  EXPECT_EQ(NaturalFrameCount(*OneStepEffect(73, 468, 60, false), 468, 60), 528);
  EXPECT_EQ(NaturalFrameCount(*OneStepEffect(79, 468, 60, false), 468, 60), 468);
  // A fade has one frame for each of its 256 blend levels.
  EXPECT_EQ(NaturalFrameCount(*OneStepStyle(18), 468, 60), 256);
  for (int i = 68; i <= 91; ++i) {
    SCOPED_TRACE(i);
    // Whole division, so a remainder is dropped. Square Interlace has 32 frames and a step of 3,
    // which makes 10.
    const int kept =
        NaturalFrameCount(*OneStepEffect(i, 468, 60, false), 468, 60) / OneStepDefaults(i)->step;
    EXPECT_GE(kept, 5);
    EXPECT_LE(kept, 25);
  }
}

TEST(TransitionTables, KindsDefaultsNamesAndDurations) {
  EXPECT_EQ(OneStepTypeNames().size(), 121);
  EXPECT_EQ(OneStepTypeNames()[0], "Blinds");
  EXPECT_EQ(OneStepTypeNames()[67], "Zoom Out");
  EXPECT_EQ(OneStepTypeNames()[91], "Square Interlace");
  EXPECT_EQ(OneStepTypeNames()[120], "Image Animation - Random Placement");
  // The first and last index of each range: 0 to 67 are kind 1, 68 to 91 kind 3 and 92 to 120 kind
  // 2. An index of -1 falls back to kind 1.
  for (auto [index, kind] :
       {std::pair{0, 1}, {67, 1}, {68, 3}, {91, 3}, {92, 2}, {120, 2}, {-1, 1}})
    EXPECT_EQ(OneStepKind(index), kind) << index;
  struct Row {
    int index, speed, step, last;
  };
  // Samples from the different ranges, as step and last delay change between types and even inside
  // one kind.
  for (const Row& r : {Row{0, 10, 10, 150}, Row{70, 10, 1, 150}, Row{80, 10, 50, 150},
                       Row{87, 10, 20, 150}, Row{91, 10, 3, 150}, Row{96, 50, 3, 50},
                       Row{99, 10, 4, 100}, Row{107, 10, 3, 100}, Row{108, 10, 3, 10}}) {
    SCOPED_TRACE(r.index);
    const auto d = OneStepDefaults(r.index);
    // Fatal, because the lines below dereference the result.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->speed, r.speed);
    EXPECT_EQ(d->step, r.step);
    EXPECT_EQ(d->lastFrameDelay, r.last);
  }
  // Out of range gives an empty result: 121 is one past the last type, 68 the first that is no
  // style and 67 the last that is no effect.
  EXPECT_FALSE(OneStepDefaults(121));
  EXPECT_FALSE(OneStepStyle(68));
  EXPECT_FALSE(OneStepEffect(67, 468, 60, false));
  // Here the time is speed x 100, so 10 gives 1000. The next two also divide by the step: 1000 / 2
  // is 500, and 1000 / 3 is cut to 333.
  EXPECT_EQ(OneStepEffectMilliseconds(87, 10, 20), 1000);
  EXPECT_EQ(OneStepEffectMilliseconds(68, 10, 2), 500);
  EXPECT_EQ(OneStepEffectMilliseconds(91, 10, 3), 333);
  EXPECT_EQ(OneStepEffect(87, 468, 60, false)->kind, TTransitionKind::Circle);
}

TEST(TransitionTables, BlockSizesFollowTheCanvas) {
  struct Case {
    int w, h, bw, bh;
  };
  // Block sizes are the canvas divided by a count that grows with it, rounded down. 468 / 8 is 58
  // and 60 / 2 is 30. Between 249 and 250 pixels the divisors go from 6 across and 3 down to 8 and
  // 5.
  for (const Case& c : {Case{468, 60, 58, 30}, Case{120, 240, 30, 80}, Case{199, 99, 49, 49},
                        Case{249, 249, 41, 83}, Case{250, 250, 31, 50}}) {
    SCOPED_TRACE(c.w);
    const TTransitionParams p = *OneStepEffect(68, c.w, c.h, false);
    EXPECT_EQ(p.blockWidth, c.bw);
    EXPECT_EQ(p.blockHeight, c.bh);
    // The slide show names must lead to the same block sizes as the one-step indexes.
    TSlideShowEffects effects;
    const TTransitionParams s = effects.Configure("Blocks 1", c.w, c.h).params;
    EXPECT_EQ(s.blockWidth, c.bw);
    EXPECT_EQ(s.blockHeight, c.bh);
  }
  TSlideShowEffects effects;
  // Puzzle and Blocks names share the block code, and the `puzzle` flag tells them apart.
  const auto puzzle3 = effects.Configure("Puzzle 3", 468, 60);
  EXPECT_TRUE(puzzle3.params.puzzle);
  EXPECT_EQ(puzzle3.params.order, TBlockOrder::Columns);
  EXPECT_EQ(puzzle3.samplingStep, 1);
  EXPECT_FALSE(effects.Configure("Blocks 3", 468, 60).params.puzzle);
}

TEST(TransitionTables, SlideShowNamesPickTheirEffectAndSamplingStep) {
  EXPECT_EQ(SlideShowTransitionNames().size(), 52);
  struct Case {
    const char* name;
    int w, h;
    TTransitionKind kind;
    int step;
  };
  // The step depends on the name and on the canvas side that matters. Push Left goes from 20 to 50
  // as the width grows from 80 to 468, while Push Up stays at 20 because the height is 60 in both
  // rows. The last row is an unknown name, which becomes a plain cut.
  const Case cases[] = {
      {"Push Left", 80, 60, TTransitionKind::Push, 20},
      {"Push Up", 80, 60, TTransitionKind::Push, 20},
      {"Push Left", 468, 60, TTransitionKind::Push, 50},
      {"Push Up", 468, 60, TTransitionKind::Push, 20},
      {"Alpha Blend", 468, 60, TTransitionKind::Fade, 50},
      {"Circle In Center", 468, 60, TTransitionKind::Circle, 20},
      {"Diagonal Squeeze 2", 468, 60, TTransitionKind::Squeeze, 50},
      {"Diagonal From Lower Left", 120, 120, TTransitionKind::Diagonal, 20},
      {"Interlaced - Square", 468, 60, TTransitionKind::Interlace, 3},
      {"Interlaced - Vertical 2", 468, 120, TTransitionKind::Interlace, 10},
      {"Scroll Down", 468, 60, TTransitionKind::Push, 10},
      {"Scroll Left", 468, 60, TTransitionKind::Push, 25},
      {"Blinds - Vertical", 468, 60, TTransitionKind::Blinds, 1},
      {"Blinds - Vertical", 468, 120, TTransitionKind::Blinds, 3},
      {"Swarm Right", 468, 60, TTransitionKind::SwarmWipe, 30},
      {"Swarm Up", 468, 60, TTransitionKind::SwarmWipe, 10},
      {"Zoom In", 468, 60, TTransitionKind::SwarmWipe, 20},
      {"Zoom Out", 468, 120, TTransitionKind::SwarmWipe, 50},
      {"No Animation", 468, 60, TTransitionKind::Cut, 1},
      {"Fireworks", 468, 60, TTransitionKind::Cut, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, since Configure remembers the last direction and one case could
    // otherwise affect the next.
    TSlideShowEffects effects;
    const auto choice = effects.Configure(c.name, c.w, c.h);
    EXPECT_EQ(choice.params.kind, c.kind);
    EXPECT_EQ(choice.samplingStep, c.step);
  }
  TSlideShowEffects effects;
  // The direction is the reverse of the word in the name: Zoom In is stored as Out, and Zoom Out
  // as In.
  EXPECT_EQ(effects.Configure("Zoom In", 468, 60).params.direction, TDirection::Out);
  EXPECT_EQ(effects.Configure("Zoom Out", 468, 60).params.direction, TDirection::In);
  // A family name that matches none of its names keeps the last direction.
  effects.Configure("Push Up", 468, 60);
  EXPECT_EQ(effects.Configure("Push Sideways", 468, 60).params.direction, TDirection::Up);
  // The step follows the kept direction too: Up measures the height of 60 and gives 20, where Left
  // would give 50.
  EXPECT_EQ(effects.Configure("Push Sideways", 468, 60).samplingStep, 20);
}

// Sets up an engine with the two-colour picture on white, a fresh path to save to and a list of
// the paths reported as saved.
class OneStepSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::requireTools({"convert", "identify", "gifsicle"}));
    // Prompts are kept outside the fixture, so earlier ones must go before a test counts its own.
    testsupport::clearPrompts();
    engine_.SetStartPicture(StartPicture());
    engine_.Settings.BackColor = clr::White;
    engine_.OnSaved = [this](const QString& path) { saved_.push_back(path); };
    path_ = testsupport::scratchDir() + "/anim.gif";
  }
  TOneStepTransitionEngine engine_;
  QString path_;
  QStringList saved_;
};

TEST_F(OneStepSave, BlindsAtStepTenGivesTenFramesTheLastLingering) {
  engine_.Settings.Step = 10;
  ASSERT_TRUE(engine_.SaveAnimation(0, path_));
  // The flag must be down again once the save returns.
  EXPECT_FALSE(engine_.Saving);
  EXPECT_EQ(engine_.Label3, "Number of frames used: 10");
  EXPECT_EQ(saved_, QStringList{path_});
  const GifFacts gif = ReadGif(path_);
  ASSERT_EQ(gif.frames.size(), 10u);
  // The first nine frames take the normal delay and the last one is held for 150, or 1.5 seconds.
  EXPECT_EQ(gif.delays, (std::vector<int>{10, 10, 10, 10, 10, 10, 10, 10, 10, 150}));
  EXPECT_EQ(Diff(gif.frames.back(), StartPicture()), "");
  EXPECT_TRUE(gif.info.contains("loop forever")) << gif.info.toStdString();
}

TEST_F(OneStepSave, EffectAtStepThreeKeepsFramesOneThreeSixAndThenTheStartPicture) {
  // Square Interlace on 468 x 60 has 32 squares, one frame each.
  engine_.Settings.Step = 3;
  // A loop count of 1 plays the file once, so no loop entry may appear in it.
  engine_.Settings.LoopText = "1";
  engine_.Settings.LastFrameDelayText = "x";
  std::vector<int> indexes;
  // Takes the place of the engine's own handler, notes the index and passes the call on. Without
  // that last call the engine would not get the frame.
  engine_.TransitionExport1.OnFrame = [&](const QImage& frame, int index, int total, bool& abort) {
    EXPECT_EQ(total, 32);
    if (engine_.Saving && (index == 1 || index % 3 == 0)) indexes.push_back(index);
    engine_.TransitionExport1Frame(frame, index, total, abort);
  };
  ASSERT_TRUE(engine_.SaveAnimation(91, path_));
  // Frame 1 is kept besides the multiples of 3, so the start is not lost. 32 is no multiple, so
  // the last natural frame is dropped.
  EXPECT_EQ(indexes, (std::vector<int>{1, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
  EXPECT_EQ(engine_.Label3, "Number of frames used: 11");
  const GifFacts gif = ReadGif(path_);
  // The 11 counted frames plus the start picture added at the end, which the label does not count.
  ASSERT_EQ(gif.frames.size(), 12u);
  EXPECT_EQ(Diff(gif.frames.front(), Flat(468, 60, kWhite)), "");
  EXPECT_EQ(Diff(gif.frames.back(), StartPicture()), "");
  EXPECT_EQ(gif.delays.back(), 50);  // not a number: 50
  EXPECT_FALSE(gif.info.contains("loop")) << gif.info.toStdString();
}

TEST_F(OneStepSave, ReverseWorksOnBothEngines) {
  engine_.Settings.Reverse = true;
  // Reversed, this plays 75, 50, 25 and 0 percent: four frames.
  engine_.Settings.Step = 25;
  ASSERT_TRUE(engine_.SaveAnimation(10, path_));  // "Ellipse Out"
  GifFacts gif = ReadGif(path_);
  ASSERT_EQ(gif.frames.size(), 4u);
  EXPECT_EQ(Diff(gif.frames.back(), Flat(468, 60, kWhite)), "");  // the picture goes away
  EXPECT_EQ(Diff(gif.frames.front(), engine_.StylePlayer1.FrameAt(75)), "");

  engine_.Settings.Step = 50;
  ASSERT_TRUE(engine_.SaveAnimation(81, path_));  // "Slide Down and Right", reversed
  gif = ReadGif(path_);
  ASSERT_GE(gif.frames.size(), 3u);
  // Unlike the style above, a reversed effect still goes from the background to the picture; just
  // its movement is turned round.
  EXPECT_EQ(Diff(gif.frames.front(), Flat(468, 60, kWhite)), "");
  EXPECT_EQ(Diff(gif.frames.back(), StartPicture()), "");
  const TTransitionParams reversed = *OneStepEffect(81, 468, 60, true);
  // The second kept frame is number 50 of 468. Numbering starts at 1 with progress 0, so its
  // progress is 49 / 468, about 0.105.
  EXPECT_EQ(Diff(gif.frames[1], TransitionFrame(Flat(468, 60, kWhite), StartPicture(), 49.0 / 468,
                                                reversed, engine_.TransitionExport1.Seed)),
            "");
}

TEST_F(OneStepSave, SmallerFileSharesOneColourTableAndKeepsThePictures) {
  engine_.Settings.Step = 25;
  ASSERT_TRUE(engine_.SaveAnimation(73, path_));  // "Diagonal from Top Left"
  const GifFacts better = ReadGif(path_);
  engine_.Settings.SmallerFile = true;
  // A second path, so that the first file isn't overwritten.
  const QString smaller = testsupport::scratchDir() + "/smaller.gif";
  ASSERT_TRUE(engine_.SaveAnimation(73, smaller));
  const GifFacts small = ReadGif(smaller);
  // Fatal, because the loop uses one length to index both lists.
  ASSERT_EQ(small.frames.size(), better.frames.size());
  for (size_t i = 0; i < small.frames.size(); ++i)
    EXPECT_EQ(Diff(small.frames[i], better.frames[i]), "") << "frame " << i;
  // One global table and no local ones is where the space is saved; the comparison above shows
  // that no colour changed for it.
  EXPECT_EQ(small.info.count("local color table"), 0) << small.info.toStdString();
  EXPECT_EQ(small.info.count("global color table"), 1) << small.info.toStdString();
}

TEST_F(OneStepSave, AnExportThatFailsBeforeItsFirstFrameWritesNothing) {
  // Puts known content at the target path, so that an emptied or replaced file would be noticed.
  QFile old(path_);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // Without a start picture the export fails before it delivers a frame.
  engine_.SetStartPicture(QImage());
  EXPECT_FALSE(engine_.SaveAnimation(73, path_));
  EXPECT_FALSE(engine_.Saving);
  // Exactly one message, and fatal because the next line reads the first entry.
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "Trouble creating file.");
  EXPECT_TRUE(saved_.isEmpty());
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old");
  EXPECT_EQ(engine_.Label3, "Number of frames used: 0");
}

TEST(OneStepPreview, PlaysWithoutBlockingAndCountsItsFrames) {
  TOneStepTransitionEngine engine;
  engine.SetStartPicture(StartPicture(120, 40));
  engine.Settings.Step = 10;
  engine.Settings.Speed = 1;
  TTransitionPreview preview;
  int shown = 0;
  QImage last;
  QObject::connect(&preview, &TTransitionPreview::FrameShown, [&](const QImage& frame) {
    ++shown;
    last = frame;
  });
  int finished = 0;
  QObject::connect(&preview, &TTransitionPreview::Finished, [&] { ++finished; });
  // Returns at once. Frames come later from the event loop, which does not run until the wait
  // below.
  engine.PreviewStyleEffect(0, preview);
  EXPECT_EQ(shown, 0);  // nothing drawn inside the call
  EXPECT_TRUE(preview.IsPlaying());
  // Runs the event loop until the play has finished, for ten seconds at most.
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 10000));
  EXPECT_EQ(shown, 10);
  EXPECT_EQ(last, StartPicture(120, 40));
  EXPECT_EQ(engine.Label3, "Number of frames used: 10");

  // `shown` starts again from zero but `finished` goes on counting, hence the wait for 2 further
  // down.
  shown = 0;
  engine.Settings.Speed = 2;  // 200 ms
  engine.PreviewTransitionEffect(83, preview);
  EXPECT_EQ(shown, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 10000));
  // This preview is played over a set time, so the number of frames isn't fixed. The final picture
  // must still be the start picture.
  EXPECT_GE(shown, 2);
  EXPECT_EQ(last, StartPicture(120, 40));
  EXPECT_FALSE(preview.IsPlaying());
}

TEST(SlideShowTransition, RowsKeepFrameOneForTheDisplayTimeAndSampleTheRest) {
  // A (200, "Alpha Blend") passes into B, B (100, "No Animation") back into A.
  const QImage a = Flat(468, 60, kBlue), b = Flat(468, 60, kYellow);
  TSlideShowEffects effects;
  // Both rows are added to this one builder, so their frames follow one another.
  TGIFBuilder gif(0);
  ASSERT_TRUE(RenderSlideShowTransition(effects, "Alpha Blend", a, b, {468, 60}, "200", gif));
  ASSERT_TRUE(RenderSlideShowTransition(effects, "No Animation", b, a, {468, 60}, "100", gif));
  // Six frames from the blend and one from the cut. The first of each row takes the row's display
  // time, and the others take 10.
  std::vector<int> delays;
  for (int i = 0; i < gif.Image().Frames().GetCount(); ++i)
    delays.push_back(gif.Image().Frames().GetFrame(i)->ControlExtension()->GetDelay());
  // 256 blend levels sampled every 50th: frames 1, 50, 100, 150, 200, 250.
  EXPECT_EQ(delays, (std::vector<int>{200, 10, 10, 10, 10, 10, 100}));
  EXPECT_EQ(
      Diff(gif.Image().Frames().GetFrame(0)->ToImage().convertToFormat(QImage::Format_RGB32), a),
      "");
  // Index 6 is the second row's single frame, showing the picture that row starts from.
  EXPECT_EQ(
      Diff(gif.Image().Frames().GetFrame(6)->ToImage().convertToFormat(QImage::Format_RGB32), b),
      "");

  // Pictures of another size are stretched to the slide; a missing picture fails the row.
  TGIFBuilder other(0);
  // "x" is no number, so the display time falls back to the 150 checked below.
  EXPECT_TRUE(
      RenderSlideShowTransition(effects, "Push Up", Flat(10, 10, kBlue), b, {468, 60}, "x", other));
  EXPECT_EQ(other.Image().Frames().GetFrame(0)->ControlExtension()->GetDelay(), 150);
  // A push up travels 60 rows and is sampled every 20: frames 1, 20, 40 and 60.
  EXPECT_EQ(other.Image().Frames().GetCount(), 1 + 60 / 20);
  EXPECT_FALSE(RenderSlideShowTransition(effects, "Push Up", QImage(), b, {468, 60}, "1", other));
}
