// Transitions held against ImageMagick: blends against its blend composite, slides and pushes
// against its placed composites, pixelation against point sampling down and back up.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>

#include "animation/transitions/transition_test_util.h"
#include "support/test_support.h"

using namespace transitiontest;

namespace {
// Keeps two noise pictures both in memory and as PNG files, so that TransitionFrame and convert
// start from the same pixels.
class TransitionOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal check, so no test body runs without the tool or the two input files.
    ASSERT_TRUE(testsupport::requireTool("convert"));
    dir_ = testsupport::scratchDir();
    from_ = Noise(96, 48, 21);
    to_ = Noise(96, 48, 22);
    ASSERT_TRUE(from_.save(dir_ + "/from.png"));
    ASSERT_TRUE(to_.save(dir_ + "/to.png"));
  }
  // Runs convert with `args` (file names relative to the scratch folder) and reads its PNG.
  QImage Convert(QStringList args) {
    // Just the arguments ending in .png get the folder put in front. Options, geometry and sources
    // such as xc:black pass unchanged.
    for (QString& a : args)
      if (a.endsWith(".png")) a = dir_ + "/" + a;
    // convert takes its last argument as the output, so this has to be appended after the caller's
    // arguments.
    args << dir_ + "/out.png";
    QByteArray err;
    EXPECT_EQ(testsupport::run("convert", args, nullptr, &err), 0) << err.toStdString();
    return Opaque(QImage(dir_ + "/out.png"));
  }
  // Largest difference in red, green or blue over the whole picture; alpha is left out. Pictures
  // of different sizes give 256, one more than two channels can differ, so no tolerance lets them
  // pass.
  static int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                         std::abs(qBlue(p) - qBlue(q))});
      }
    return most;
  }
  // Sets the kind and direction and leaves the other parameters at their defaults.
  static TTransitionParams Params(TTransitionKind kind, TDirection d = TDirection::None) {
    TTransitionParams p;
    p.kind = kind;
    p.direction = d;
    return p;
  }
  QString dir_;
  QImage from_, to_;
};
}  // namespace

TEST_F(TransitionOracle, FadeAndAlphaBlendEqualTheBlendComposite) {
  TSlideShowEffects effects;
  const TTransitionParams alphaBlend = effects.Configure("Alpha Blend", 96, 48).params;
  for (const TTransitionParams& fade : {*OneStepStyle(18), alphaBlend}) {
    for (double p : {0.1, 0.25, 0.5, 0.8}) {
      SCOPED_TRACE(p);
      // Rounds progress to 256ths before turning it into a percentage, so both sides blend with
      // the same weight: 0.1 becomes 26 / 256, or 10.15625 percent.
      const double percent = std::lround(p * 256) * 100.0 / 256;
      const QImage ours = TransitionFrame(from_, to_, p, fade, 1);
      const QImage theirs =
          Convert({"from.png", "to.png", "-compose", "blend", "-define",
                   QString("compose:args=%1").arg(percent, 0, 'f', 6), "-composite"});
      // One level of difference is allowed for rounding in the two blends.
      EXPECT_LE(MaxDifference(ours, theirs), 1);
    }
  }
}

TEST_F(TransitionOracle, SlidesAndPushesEqualPlacedComposites) {
  const int w = 96, h = 48;
  for (double p : {0.15, 0.5, 0.9}) {
    SCOPED_TRACE(p);
    // Distance the new picture still has to travel. At 0.15 that is 82 of 96 columns and 41 of 48
    // rows.
    const int dx = int(std::lround((1 - p) * w)), dy = int(std::lround((1 - p) * h));
    // Writes an offset the way -geometry wants it, with a sign even for zero: (-82, 0) becomes
    // "-82+0".
    auto at = [](int x, int y) {
      return QString("%1%2%3%4")
          .arg(x < 0 ? "-" : "+")
          .arg(std::abs(x))
          .arg(y < 0 ? "-" : "+")
          .arg(std::abs(y));
    };
    // "Slide Left" of the one-step list slides in from the left; "Slide Up" from below.
    EXPECT_EQ(Diff(TransitionFrame(from_, to_, p, *OneStepStyle(50), 1),
                   Convert({"from.png", "to.png", "-geometry", at(-dx, 0), "-composite"})),
              "");
    EXPECT_EQ(Diff(TransitionFrame(from_, to_, p, *OneStepStyle(52), 1),
                   Convert({"from.png", "to.png", "-geometry", at(0, dy), "-composite"})),
              "");
    // Comes in from the top left corner, moving on both axes at once.
    EXPECT_EQ(Diff(TransitionFrame(from_, to_, p, *OneStepEffect(81, w, h, false), 1),
                   Convert({"from.png", "to.png", "-geometry", at(-dx, -dy), "-composite"})),
              "");
    // Push right: the old picture leaves on the right as the new one comes from the left.
    EXPECT_EQ(
        Diff(TransitionFrame(from_, to_, p, Params(TTransitionKind::Push, TDirection::Right), 1),
             Convert({"-size", QString("%1x%2").arg(w).arg(h), "xc:black", "from.png", "-geometry",
                      at(w - dx, 0), "-composite", "to.png", "-geometry", at(-dx, 0),
                      "-composite"})),
        "");
    // Push up: the new picture comes from below.
    EXPECT_EQ(Diff(TransitionFrame(from_, to_, p, Params(TTransitionKind::Push, TDirection::Up), 1),
                   Convert({"-size", QString("%1x%2").arg(w).arg(h), "xc:black", "from.png",
                            "-geometry", at(0, dy - h), "-composite", "to.png", "-geometry",
                            at(0, dy), "-composite"})),
              "");
  }
}

TEST_F(TransitionOracle, PixelateEqualsPointSampling) {
  const int w = 96, h = 48;
  const TTransitionParams mosaic = *OneStepStyle(23);
  int checked = 0;
  // Searches the percentages for usable block sizes and stops after six, since each one costs a
  // run of convert.
  for (int k = 1; k < 100 && checked < 6; ++k) {
    const double p = k / 100.0;
    const int b = PixelateBlock(p, w, h);
    // Blocks must divide both sides evenly so that a sampled pixel stands for one whole block: 8
    // gives 12 x 6, while 5 is passed over.
    if (b < 2 || w % b || h % b) continue;
    SCOPED_TRACE(p);
    ++checked;
    // The picture being pixelated changes at the halfway point, and 0.5 itself already belongs to
    // the new one.
    const QString source = p < 0.5 ? "from.png" : "to.png";
    // -sample picks pixels without mixing them, and "!" forces the exact size whatever the
    // proportions.
    EXPECT_EQ(Diff(TransitionFrame(from_, to_, p, mosaic, 1),
                   Convert({source, "-sample", QString("%1x%2!").arg(w / b).arg(h / b), "-sample",
                            QString("%1x%2!").arg(w).arg(h)})),
              "");
  }
  // Keeps the test from passing with hardly any block size compared.
  EXPECT_GE(checked, 4);
}
