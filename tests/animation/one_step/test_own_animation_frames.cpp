// The frames of the own animations held pixel for pixel against the frames of a rebuild from a
// freshly written design with fresh text renderers, and against digests of frames that build
// recorded: the design written once per run and the kept text outlines change no pixel.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QListWidget>
#include <QSignalBlocker>
#include <vector>

#include "animation/main_window_fixture.h"
#include "animation/one_step/one_step_animation.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/pictures/name_image.h"
#include "objects/text/smooth_label.h"
#include "platform/widgets/spin_field.h"

namespace {
struct TRun {
  std::vector<QImage> frames;
  std::vector<int> delays;
};

QByteArray Digest(const std::vector<QImage>& frames) {
  QCryptographicHash h(QCryptographicHash::Sha1);
  for (const QImage& f : frames) {
    const QImage rgb = f.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
      h.addData(QByteArrayView(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                               qsizetype(rgb.width()) * 4));
  }
  return h.result().toHex();
}

// Where two frames first differ, for the failure message.
QString FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return QStringLiteral("sizes differ");
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return QStringLiteral("(%1, %2): %3 against %4")
            .arg(x)
            .arg(y)
            .arg(a.pixel(x, y), 8, 16)
            .arg(b.pixel(x, y), 8, 16);
  return {};
}

class OwnFramesTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    form->Crunch = false;
    window = std::make_unique<TfrmOneStepAnimation>();
    frmOneStepAnimation = window.get();
    window->FrameRendered = [this](const QImage& frame, int delay) {
      run.frames.push_back(frame);
      run.delays.push_back(delay);
    };
    // A gradient banner with a 3D text, a shadowed italic text and a blended picture.
    form->Preview->resize(468, 60);
    DataModule1->ColorDialog1.Color = TColor(0x00603010);
    DataModule1->GradientBackgroundColor.Color = TColor(0x00F0C080);
    form->ProjectTabValues.BackgroundType = 2;
    form->SetBackgroundToGradient();
    QvdText raised;
    raised.text = "Summer Sale - 50% off";
    raised.left = 20;
    raised.top = 8;
    raised.font = "DejaVu Sans";
    raised.fontSize = 28;
    raised.bold = true;
    raised.fontColor = TColor(0x0040D0F0);
    raised.effect3D = QvdEffect3D::Raised;
    raised.borderHeight = 1;
    addText(raised);
    QvdText shadowed;
    shadowed.text = "today only";
    shadowed.left = 330;
    shadowed.top = 30;
    shadowed.font = "Liberation Sans";
    shadowed.fontSize = 14;
    shadowed.italic = true;
    shadowed.fontColor = TColor(0x00FFFFFF);
    shadowed.shadowStyle = QvdShadowStyle::Diffuse;
    shadowed.shadowHeight = 3;
    addText(shadowed);
    QImage picture(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) picture.setPixel(x, y, qRgb(4 * x, 200 - 4 * y, 90));
    const QString file = dir + "badge.png";
    ASSERT_TRUE(picture.save(file));
    auto* badge = new TNameTransImage(form->Preview);
    badge->setObjectName("iii1");
    badge->FileName = file;
    badge->SetPictureImage(picture);
    badge->setGeometry(400, 10, 60, 40);
    badge->show();
  }
  void TearDown() override {
    window.reset();
    frmOneStepAnimation = nullptr;
    MainWindowFixture::TearDown();
  }
  void addText(const QvdText& block) {
    auto* t = new TSmoothLabel3D(form->Preview);
    projectblocks::ApplyTextBlock(*t, block, {});
    t->setObjectName(form->NextTextName());
    t->show();
  }
  // One run of the type, the random draws seeded alike every time.
  TRun render(int type, int step, bool fromScratch) {
    run = {};
    {
      // Chosen without the selection's preview: the run below is what is compared.
      const QSignalBlocker quiet(window->suiListBox1);
      window->suiListBox1->setCurrentRow(type);
    }
    window->ApplyTypeDefaults();
    window->SuiSpinEdit2->setValue(step);
    window->SetRandom(std::make_unique<ownanim::TOwnRandom>(20261216u));
    window->RebuildFromScratch = fromScratch;
    window->RenderOwnAnimation(type);
    return run;
  }

  std::unique_ptr<TfrmOneStepAnimation> window;
  TRun run;
};
}  // namespace

TEST_F(OwnFramesTest, EveryFrameIsTheFrameOfAFullRebuild) {
  struct Case {
    int type, step;
    const char* digest;  // of the frames a build that rebuilt everything for each frame made
  } cases[] = {
      {92, 1, "0a5324b07feac48df02baab7aafb446c83676bce"},
      {93, 1, "2846947fb9f5118427dbdd3c663d7e42fcd47f9c"},
      {95, 4, "a50dfcb5cbc51d2dae36350a9df905b03688d1e3"},
      {97, 4, "a4b53f11054a10cbf448ad9d492a4c3a6121cc7d"},
      {100, 4, "f95359587de040131976cd70793af01ae2930e09"},
      {106, 4, "73358b38bdf9860d88959a4a31832255db8ad42b"},
      {110, 4, "40d0abe41f580ea6f1d1f01ff69104768184b1ac"},
      {116, 4, "2c9e8335c0a3fc267975ea9bcb7073e198ae2346"},
      {117, 4, "fc14cb1a44a09389771378e32ed85bbcb0afd6f8"},
      {118, 4, "23273778caa46aed258df5f9f28378d59955d77b"},
      {120, 4, "03265a80ccd870bef1e58bbda6ed8045eb70d22d"},
  };
  for (const Case& c : cases) {
    const TRun reference = render(c.type, c.step, true);
    // Twice: the second run finds every text's outlines kept from the first.
    for (int pass = 0; pass < 2; ++pass) {
      const TRun quick = render(c.type, c.step, false);
      ASSERT_EQ(quick.frames.size(), reference.frames.size()) << c.type;
      EXPECT_EQ(quick.delays, reference.delays) << c.type;
      for (size_t i = 0; i < quick.frames.size(); ++i)
        EXPECT_TRUE(quick.frames[i] == reference.frames[i])
            << "type " << c.type << " frame " << i << " pass " << pass << ": "
            << FirstDifference(quick.frames[i], reference.frames[i]).toStdString();
    }
    EXPECT_EQ(Digest(reference.frames), QByteArray(c.digest)) << c.type;
  }
}
