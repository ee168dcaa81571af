// Saving a banner over a background animation: one frame per source frame with its delay,
// disposal "leave in place", the loop block on the first frame and a valid transparent index.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_image.h"
#include "editor/document/animated_background.h"
#include "objects/pictures/image_control.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/editor/editing_form.h"

namespace {
// A 5-frame background animation: moving stripes with their own delays, written by gifsicle.
QString WriteSource(const QString& dir, const std::vector<int>& delays) {
  TGIFBuilder b(0);
  for (size_t i = 0; i < delays.size(); ++i) {
    QImage img(60, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x)
        img.setPixel(x, y, ((x + int(i) * 7) / 5) % 2 ? qRgb(200, 30, 30) : qRgb(30, 30, 200));
    b.AddFrame(img, delays[i], 1);
  }
  const QString mine = dir + "/mine.gif", path = dir + "/background.gif";
  b.SaveToFile(mine);
  EXPECT_EQ(testsupport::run("gifsicle", {mine, "-o", path}), 0);
  return path;
}

// Counts the blocks instead of looking for one, so that a loop block written twice is noticed too.
int LoopBlocks(const TGIFSubImage& frame) {
  int n = 0;
  for (const auto& e : frame.ExtensionList())
    if (dynamic_cast<const TGIFAppExtNSLoop*>(e.get())) ++n;
  return n;
}
}  // namespace

class AnimatedBackground : public EditingTest {
 protected:
  // Sets the form up as if the user had picked an animation and typed a text; it must run before
  // SaveGifBanner, which takes its source, options and target from these fields.
  void prepare(bool transparent) {
    dir = testsupport::scratchDir();
    form->BackgroundAnimationFile = WriteSource(dir, delays);
    form->ProjectTabValues.BackgroundType = 3;
    form->ProjectTabValues.BackgroundAnim = 1;  // a stretched one
    form->Image2->Picture().LoadFromFile(form->BackgroundAnimationFile);
    form->Image2->PictureChanged();
    QTest::keyClicks(form->TntEdit1, "Animated");
    form->suiCheckBox18->setChecked(transparent);
    // The same red as the stripes of WriteSource, so the transparent colour does occur in the
    // background.
    DataModule1->TransparentColorDialog.Color = TColor::fromRGB(200, 30, 30);
    DataModule1->SaveDialog1.FileName = dir + "/banner.gif";
  }
  // All delays differ, so a lost, swapped or repeated one cannot pass. The list also gives the
  // number of frames expected in the saved file.
  const std::vector<int> delays = {10, 20, 5, 50, 15};
  QString dir;
};

TEST_F(AnimatedBackground, EveryBackgroundFrameBecomesAFrameWithItsDelay) {
  prepare(false);
  QString added;
  form->suiCheckBox19->setChecked(true);
  form->AddSavedBannerToAnimationList = [&](const QString& f) { added = f; };
  form->SaveGifBanner();
  const QString out = DataModule1->SaveDialog1.FileName;
  EXPECT_EQ(added, out);

  // The file is read twice: gifsicle reports loop, delays, disposal and bounds independently of
  // the program's own codec, which then supplies the extension blocks and pixels.
  const giforacle::Info info = giforacle::GifsicleInfo(out);
  ASSERT_TRUE(info.ok);
  EXPECT_EQ(info.loop, 0);
  // The counts must match before the loop below, which indexes both frame lists by the delays.
  ASSERT_EQ(info.frames.size(), delays.size());
  TGIFImage back;
  back.LoadFromFile(out);
  ASSERT_EQ(back.Frames().GetCount(), int(delays.size()));
  for (size_t i = 0; i < delays.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(info.frames[i].delay, delays[i]);
    EXPECT_EQ(info.frames[i].disposal, "asis");
    // Each frame covers the whole canvas, not just the area that changed.
    EXPECT_EQ(info.frames[i].bounds, QRect(QPoint(0, 0), form->Preview->size()));
    EXPECT_EQ(LoopBlocks(*back.Frames()[int(i)]), i == 0 ? 1 : 0);
  }
  // The banner's text lies over each frame; the background moved under it.
  const QImage f0 = back.Frames()[0]->ToImage(), f1 = back.Frames()[1]->ToImage();
  EXPECT_NE(f0, f1);
  f1.save(testsupport::outputDir() + "/animated_background_frame1.png");
  // The canvas shows the live animation again.
  EXPECT_EQ(form->Image2->objectName(), "Background");
  // The cast gives null for a still picture as well as for an empty one, so a single frame left
  // behind by the save would fail here.
  EXPECT_NE(dynamic_cast<TGIFImage*>(form->Image2->Picture().Graphic()), nullptr);
}

TEST_F(AnimatedBackground, TransparentColourHasAValidIndexOnEveryFrame) {
  prepare(true);
  form->SaveGifBanner();
  const giforacle::Info info = giforacle::GifsicleInfo(DataModule1->SaveDialog1.FileName);
  ASSERT_TRUE(info.ok);
  ASSERT_EQ(info.frames.size(), delays.size());
  TGIFImage back;
  back.LoadFromFile(DataModule1->SaveDialog1.FileName);
  for (int i = 0; i < back.Frames().GetCount(); ++i) {
    TGIFSubImage& f = *back.Frames()[i];
    SCOPED_TRACE(i);
    // The order matters: the index means something only with transparency present, and it must lie
    // inside the colour map before GetColor looks it up.
    ASSERT_TRUE(f.HasTransparency());
    ASSERT_LT(f.TransparentIndex(), f.GetActiveColorMap().Count());
    EXPECT_EQ(f.GetActiveColorMap().GetColor(f.TransparentIndex()), TColor::fromRGB(200, 30, 30));
  }
}

TEST(AddBackgroundFrame, DisposalKindsAndAColourTheReductionLost) {
  TGIFImage out;
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(qRgb(10, 200, 10));
  struct Case {
    int kind, disposal;
  };
  // Kinds 0, 1 and 2 become the GIF disposals 1, 2 and 3, and the unknown kind 7 becomes 0,
  // "unspecified". All four frames go into one image, so the frame number is the order of the
  // calls. The picture is plain green, so blue matches no pixel.
  for (Case c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{7, 0}})
    animbackground::AddBackgroundFrame(out, img, c.kind, 9, clr::Blue);
  ASSERT_EQ(out.Frames().GetCount(), 4);
  const int expected[] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) {
    const TGIFSubImage& f = *out.Frames()[i];
    EXPECT_EQ(f.ControlExtension()->GetDisposal(), expected[i]);
    EXPECT_EQ(f.ControlExtension()->GetDelay(), 9);
    EXPECT_FALSE(f.HasTransparency()) << "no blue pixel: no transparency, never index -1";
  }
}

TEST_F(AnimatedBackground, AMissingOrBrokenAnimationWritesNothing) {
  dir = testsupport::scratchDir();
  form->ProjectTabValues.BackgroundType = 3;
  DataModule1->SaveDialog1.FileName = dir + "/banner.gif";
  // BackgroundAnimationFile has not been set by this test yet, which is the missing case.
  EXPECT_THROW(form->SaveGifBanner(), std::runtime_error);
  QFile broken(dir + "/broken.gif");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The signature is followed by one byte of the seven in the screen descriptor, so the reader
  // runs out of data inside the header.
  broken.write("GIF89a\x10");
  broken.close();
  form->BackgroundAnimationFile = broken.fileName();
  try {
    form->SaveGifBanner();
    // Reached only when the save did not throw.
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
  }
  // Checked after both failed saves: neither may leave a file behind, not even an empty one.
  EXPECT_FALSE(QFile::exists(DataModule1->SaveDialog1.FileName));
}
