// The one-step window driven headless: first selection and defaults, the start picture, own
// animations saved and read back with gifsicle, the animation section of the project file, and
// the transition types played, saved through the whole tail and held against the engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "animation/main_window_fixture.h"
#include "animation/one_step/one_step_animation.h"
#include "animation/one_step/one_step_types.h"
#include "animation/transitions/one_step_transitions.h"
#include "animation/transitions/transition_test_util.h"
#include "editor/hooks/publish_windows.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "objects/text/smooth_label.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "support/test_support.h"
#include "tests/codecs/gif_oracle.h"

namespace {
class FakePublishWindows : public TPublishWindows {
 public:
  void ShowImageShack(const QString& file, const QString& folder) override {
    calls << "show " + file + " " + folder;
  }
  void UploadToImageShack() override { calls << "upload"; }
  TImageShackResult ImageShackResult() const override { return {}; }
  void ShowFtpUpload(const QString&, TFTPSites&) override {}
  bool EditFtpSites(TFTPSites&) override { return false; }
  void UploadToFacebook(TForm1Settings&, const QString&, const QString&) override {}
  void UploadFacebookBanner(TForm1Settings&, const QString&, const QString&) override {}
  QStringList calls;
};

// Frames with how long each stays (hundredths), runs of equal frames joined.
struct Timeline {
  std::vector<QImage> frames;
  std::vector<int> times;
};
Timeline Merge(const std::vector<QImage>& frames, const std::vector<int>& times) {
  Timeline t;
  for (size_t i = 0; i < frames.size(); ++i) {
    const QImage f = frames[i].convertToFormat(QImage::Format_RGB32);
    if (!t.frames.empty() && t.frames.back() == f) {
      t.times.back() += times[i];
      continue;
    }
    t.frames.push_back(f);
    t.times.push_back(times[i]);
  }
  return t;
}

class OneStepTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    window = std::make_unique<TfrmOneStepAnimation>();
    frmOneStepAnimation = window.get();
    form->OneStep.AnimationFields = [this] { return window->AnimationFields(); };
    form->OneStep.SetAnimationFields = [this](const QvdAnimation& a) {
      window->SetAnimationFields(a);
    };
    form->OneStep.Show = [this] { window->ShowFromMainWindow(); };
    testsupport::clearPrompts();
  }
  void TearDown() override {
    window.reset();
    frmOneStepAnimation = nullptr;
    MainWindowFixture::TearDown();
  }
  TSmoothLabel3D* addText(const QString& caption, int left, int top) {
    auto* t = new TSmoothLabel3D(form->Preview);
    QvdText b;
    b.text = caption;
    b.left = left;
    b.top = top;
    b.font = "Liberation Sans";
    projectblocks::ApplyTextBlock(*t, b, {});
    t->setObjectName(form->NextTextName());
    t->show();
    return t;
  }
  void select(int type) {
    window->suiListBox1->setCurrentRow(type);
    window->ApplyTypeDefaults();
  }
  // A saved two-colour banner of this size as the start picture: few colours, so every frame
  // of a transition fits a GIF palette as it stands.
  void useBanner(int w, int h) {
    form->Preview->resize(w, h);
    banner = transitiontest::Flat(w, h, 0xFF2040A0);
    for (int y = 0; y < h; ++y)
      for (int x = w / 2; x < w; ++x) banner.setPixel(x, y, 0xFFF0D020);
    ASSERT_TRUE(banner.save(dir + "banner.bmp"));
    DataModule1->SaveDialog1.FileName = dir + "banner.bmp";
    form->ChangesMade = false;
    window->MakeStartPicture();
  }
  std::vector<bool> controlsEnabled() const {
    return {window->LMDShapeButton1->isEnabled(), window->LMDShapeButton3->isEnabled(),
            window->suiListBox1->isEnabled()};
  }
  static QString info(const QString& path) {
    QByteArray out;
    EXPECT_EQ(testsupport::run("gifsicle", {"--info", path}, &out), 0);
    return QString::fromUtf8(out);
  }
  static int images(const QString& info) {
    const auto m = QRegularExpression(" (\\d+) images").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

  QImage banner;
  std::unique_ptr<TfrmOneStepAnimation> window;
};
}  // namespace

TEST_F(OneStepTest, OpeningWithoutSelectionSelectsBlindsWithItsDefaults) {
  EXPECT_EQ(window->windowTitle(), "One Step Animation");
  EXPECT_EQ(window->suiListBox1->count(), 121);
  EXPECT_EQ(window->suiListBox1->item(0)->text(), "Blinds");
  EXPECT_EQ(window->suiListBox1->item(91)->text(), "Square Interlace");
  EXPECT_EQ(window->suiListBox1->item(92)->text(), "Text Animation - Blink");
  EXPECT_EQ(window->SuiSpinEdit2->Value(), 1);
  form->OneStep.Show();
  EXPECT_EQ(window->suiListBox1->currentRow(), 0);
  EXPECT_EQ(window->AnimationKind, 1);
  EXPECT_EQ(window->SuiSpinEdit1->Value(), 10);
  EXPECT_EQ(window->SuiSpinEdit2->Value(), 10);
  EXPECT_EQ(window->SuiSpinEdit4->Value(), 150);
  EXPECT_TRUE(QFileInfo::exists(form->TempDirectory + "temp001.bmp"));
  window->hide();
}

TEST_F(OneStepTest, StartPictureIsTheSavedBannerOnlyForTheUnchangedDesign) {
  form->Preview->SetColor(clr::White);
  QImage saved(form->Preview->size(), QImage::Format_RGB32);
  saved.fill(Qt::red);
  ASSERT_TRUE(saved.save(dir + "banner.bmp"));
  struct Case {
    QString savedName;
    bool changed;
    QRgb expected;
  } cases[] = {{dir + "banner.bmp", false, qRgb(255, 0, 0)},     // saved and unchanged
               {dir + "banner.bmp", true, qRgb(255, 255, 255)},  // edited since
               {QString(), false, qRgb(255, 255, 255)}};         // new design
  for (const Case& c : cases) {
    DataModule1->SaveDialog1.FileName = c.savedName;
    form->ChangesMade = c.changed;
    const QImage start = window->MakeStartPicture();
    ASSERT_EQ(start.size(), form->Preview->size());
    EXPECT_EQ(start.pixel(3, 3), c.expected) << c.savedName.toStdString() << c.changed;
    EXPECT_EQ(QImage(form->TempDirectory + "temp001.bmp").pixel(3, 3), c.expected);
  }
}

TEST_F(OneStepTest, OwnAnimationsSaveTheirFrameCountsAndLoopForever) {
  addText("Lower", 10, 20);
  struct Case {
    int type, step, frames;
    int written;  // the optimiser merges the two equal frames where Fade In & Out turns
  } cases[] = {{93, 1, 21, 21}, {95, 1, 42, 41},  {93, 4, 6, 6}, {95, 4, 12, 11},
               {92, 3, 2, 2},   {93, 1000, 2, 2}, {116, 4, 6, 6}};
  for (const Case& c : cases) {
    select(c.type);
    window->SuiSpinEdit2->setValue(c.step);
    window->SuiSpinEdit3->setValue(5);
    const QString path = dir + QString("own%1.gif").arg(c.type);
    ASSERT_TRUE(window->SaveToFile(path)) << c.type;
    const QString text = info(path);
    EXPECT_EQ(window->FramesUsed, c.frames) << c.type << " step " << c.step;
    EXPECT_EQ(images(text), c.written) << c.type << " step " << c.step << text.toStdString();
    EXPECT_TRUE(text.contains("loop forever")) << c.type;
    EXPECT_EQ(window->SuiSpinEdit3->Value(), 0);
    EXPECT_FALSE(window->Saving);
    EXPECT_EQ(window->Label3->text(), "Number of frames used: " + QString::number(images(text)));
    // The last frame lingers.
    EXPECT_TRUE(text.trimmed().endsWith(
        QString("delay %1s").arg(window->SuiSpinEdit4->Value() / 100.0, 0, 'f', 2)))
        << text.toStdString();
    // The project of the design beside the projects, with the one-step settings.
    const QStringList project =
        textfile::ReadLines(form->QvdDirectory + QString("own%1.QVD").arg(c.type));
    EXPECT_TRUE(project.contains("AnimationType=" + QString::number(c.type))) << c.type;
  }
}

TEST_F(OneStepTest, MarqueeMovesOnlyTheLowerTextAndLeavesTheMainCanvasAlone) {
  TSmoothLabel3D* lower = addText("Lower", 10, 20);
  TSmoothLabel3D* upper = addText("Upper", 200, 5);
  select(110);  // Text Animation - Marquee Left: the last frame puts the text at -w
  window->SuiSpinEdit2->setValue(4);
  window->RenderOwnAnimation(110);
  QList<TSmoothLabel3D*> rebuilt = window->Preview->findChildren<TSmoothLabel3D*>();
  ASSERT_EQ(rebuilt.size(), 2);
  // The animated one is brought to the front, so it is the last child.
  EXPECT_EQ(rebuilt.last()->x(), -rebuilt.last()->width());
  EXPECT_EQ(rebuilt.last()->Font3D().Alpha(), lower->Font3D().Alpha());
  EXPECT_EQ(rebuilt.first()->pos(), upper->pos());
  EXPECT_EQ(lower->pos(), QPoint(10, 20));
  EXPECT_EQ(form->TextCounter, 2);  // the rebuilds name their objects with their own counters
  EXPECT_TRUE(QFileInfo::exists(form->TempDirectory + "temponestep.gif"));
  EXPECT_EQ(window->Label3->text(), "Number of frames used: 6");
}

TEST_F(OneStepTest, AnimationSectionIsWrittenAndStoredValuesWinOverTypeDefaults) {
  select(100);
  window->SuiSpinEdit1->SetText("33");
  window->SuiSpinEdit2->SetText("7");
  window->SuiSpinEdit3->SetText("5");
  window->SuiSpinEdit4->SetText("77");
  window->suiCheckBox1->setChecked(true);
  DataModule1->OneStepAnimColorDialog.Color = TColor(0x00123456);
  form->SaveProject(dir + "anim.qvd", {}, nullptr, false, true);
  const QStringList lines = textfile::ReadLines(dir + "anim.qvd");
  const int at = int(lines.indexOf("<ANIMATION>"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(lines.mid(at, 9),
            QStringList({"<ANIMATION>", "AnimationType=100", "AnimationSpeed=33", "AnimationStep=7",
                         "AnimationLoop=5", "AnimationLastFrame=77", "AnimationReverse=TRUE",
                         "AnimationBackColor=$00123456", "</ANIMATION>"}));
  // Without the option no section is written.
  form->SaveProject(dir + "plain.qvd", {}, nullptr, false, false);
  EXPECT_FALSE(textfile::ReadLines(dir + "plain.qvd").contains("<ANIMATION>"));

  select(3);
  window->suiCheckBox1->setChecked(false);
  DataModule1->OneStepAnimColorDialog.Color = clr::White;
  ASSERT_TRUE(form->LoadProject(form.get(), dir + "anim.qvd", nullptr, false));
  EXPECT_EQ(window->suiListBox1->currentRow(), 100);
  EXPECT_EQ(window->AnimationKind, 2);
  EXPECT_EQ(window->SuiSpinEdit1->Text(), "33");
  EXPECT_EQ(window->SuiSpinEdit2->Text(), "7");
  EXPECT_EQ(window->SuiSpinEdit3->Text(), "5");
  EXPECT_EQ(window->SuiSpinEdit4->Text(), "77");
  EXPECT_TRUE(window->suiCheckBox1->isChecked());
  EXPECT_EQ(DataModule1->OneStepAnimColorDialog.Color, TColor(0x00123456));
  EXPECT_EQ(window->pnlBackColor->Color(), TColor(0x00123456));
}

TEST_F(OneStepTest, APreviewLeavesTheWindowFreeAndTheNextTypeTakesOver) {
  useBanner(120, 30);
  struct Case {
    int type, speed;
    QString label;  // a picture style counts its frames, an effect leaves the count alone
  } cases[] = {{0, 1, "Number of frames used: 10"}, {83, 2, "Number of frames used: 10"}};
  for (const Case& c : cases) {
    select(c.type);
    window->SuiSpinEdit1->setValue(c.speed);
    window->LMDShapeButton3Click();
    EXPECT_TRUE(window->Busy()) << c.type;
    EXPECT_EQ(controlsEnabled(), (std::vector<bool>{true, true, true})) << c.type;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Busy(); }, 10000));
    // The count arrives through a queued signal after the play has ended.
    (void)QTest::qWaitFor([&] { return window->Label3->text() == c.label; }, 2000);
    EXPECT_EQ(window->Label3->text(), c.label) << c.type;
    // The play ends on the start picture.
    EXPECT_EQ(transitiontest::Diff(window->StylePlayer1->pixmap().toImage(), banner), "") << c.type;
  }
  // A slow preview stopped by the next type: that type's count starts afresh.
  window->Label3->clear();
  select(0);
  window->SuiSpinEdit1->setValue(1000);  // 10 s between frames
  window->LMDShapeButton3Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->TransitionEngine().FramesUsed > 0; }, 5000));
  select(1);
  EXPECT_EQ(window->SuiSpinEdit1->Value(), 10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Busy(); }, 10000));
  (void)QTest::qWaitFor([&] { return window->Label3->text() == "Number of frames used: 10"; },
                        2000);
  EXPECT_EQ(window->Label3->text(), "Number of frames used: 10");
}

TEST_F(OneStepTest, SavingATransitionTypeRunsTheWholeTail) {
  useBanner(120, 30);
  select(0);  // Blinds, step 10
  window->SuiSpinEdit3->SetText("5");
  window->suiRadioButton2->setChecked(true);
  window->suiCheckBox2->setChecked(true);  // Preview After Save
  window->suiCheckBox3->setChecked(true);  // Upload to ImageShack
  auto* publish = new FakePublishWindows;
  form->PublishWindows.reset(publish);
  QStringList pages;
  form->WebCode.WritePreviewPage = [&](const QString& image, int h, int w) {
    pages << QString("%1 %2x%3").arg(QFileInfo(image).fileName()).arg(w).arg(h);
  };
  testsupport::RecordingToolOnPath opener("xdg-open");
  form->Crunch = true;
  form->CrunchSize = 0;
  std::vector<bool> during;
  window->TransitionEngine().OnSaved = [&](const QString&) {
    during = controlsEnabled();
    during.push_back(window->Saving);
  };
  testsupport::clearPrompts();
  testsupport::queuedAnswers().push_back({mrNo, {}});  // no cruncher: only the preview opens
  ASSERT_TRUE(window->SaveToFile(dir + "blinds"));     // typed without extension
  EXPECT_EQ(during, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(controlsEnabled(), (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(window->Saving);
  const QString text = info(dir + "blinds.gif");
  EXPECT_EQ(images(text), 10);
  EXPECT_TRUE(text.contains("loop count 4")) << text.toStdString();
  EXPECT_FALSE(text.contains("local color table")) << text.toStdString();
  EXPECT_TRUE(text.trimmed().endsWith("delay 1.50s")) << text.toStdString();
  EXPECT_EQ(window->Label3->text(), "Number of frames used: 10");
  EXPECT_TRUE(textfile::ReadLines(form->QvdDirectory + "blinds.QVD").contains("AnimationType=0"));
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.startsWith("The file size is "));
  EXPECT_EQ(publish->calls,
            QStringList({"show " + dir + "blinds.gif " + form->SaveDirectory, "upload"}));
  EXPECT_EQ(pages, QStringList{"blinds.gif 120x30"});
  EXPECT_EQ(opener.waitForLines(1), QStringList{form->TempDirectory + "temp3.html"});

  form->Crunch = false;
  window->SuiSpinEdit3->SetText("1");
  ASSERT_TRUE(window->SaveToFile(dir + "once.gif"));
  EXPECT_FALSE(info(dir + "once.gif").contains("loop"));

  // An export that yields no frame writes nothing, keeps the old file, and neither uploads
  // nor previews.
  publish->calls.clear();
  pages.clear();
  select(73);
  window->TransitionEngine().SetStartPicture(QImage());
  testsupport::clearPrompts();
  EXPECT_FALSE(window->SaveToFile(dir + "once.gif"));
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "Trouble creating file.");
  EXPECT_EQ(images(info(dir + "once.gif")), 10);
  EXPECT_TRUE(publish->calls.isEmpty());
  EXPECT_TRUE(pages.isEmpty());
  EXPECT_EQ(controlsEnabled(), (std::vector<bool>{true, true, true}));
}

TEST_F(OneStepTest, EveryTransitionTypeSavesTheFramesTheEngineRenders) {
  useBanner(48, 16);
  for (int type = 0; type <= 91; ++type) {
    SCOPED_TRACE(
        QString("type %1 %2").arg(type).arg(window->suiListBox1->item(type)->text()).toStdString());
    select(type);
    const int step = window->SuiSpinEdit2->Value();
    const QString path = dir + QString("type%1.gif").arg(type);
    ASSERT_TRUE(window->SaveToFile(path));

    // The same type rendered straight by an engine of its own.
    TOneStepTransitionEngine direct;
    direct.SetStartPicture(banner);
    direct.Settings.Speed = window->SuiSpinEdit1->Value();
    direct.Settings.Step = step;
    std::vector<QImage> expected;
    if (type <= 67) {
      direct.StylePlayer1.OnAfterNewFrame = [&](const QImage&, const QImage& f) {
        expected.push_back(f);
      };
      direct.PlayStyleEffect(type);
    } else {
      // The exported frames 1, Step, 2 Step ..., then the start picture.
      direct.TransitionExport1.Transition = *OneStepEffect(type, 48, 16, false);
      direct.TransitionExport1.OnFrame = [&](const QImage& f, int index, int, bool&) {
        if (index == 1 || index % step == 0) expected.push_back(f);
      };
      const QImage from = type == 72 ? banner : transitiontest::Flat(48, 16, 0xFFFFFFFF);
      ASSERT_TRUE(direct.TransitionExport1.Export(from, banner));
      expected.push_back(banner);
    }
    // What a viewer shows and for how long: a frame that repeats the one before only extends
    // its time, whether the optimiser dropped it or kept it.
    const int speed = window->SuiSpinEdit1->Value();
    std::vector<int> times(expected.size(), speed);
    times.back() = window->SuiSpinEdit4->Value();
    const Timeline want = Merge(expected, times);
    const giforacle::Gif gif = giforacle::Decode(giforacle::ReadFile(path));
    times.clear();
    for (const auto& f : gif.frames) times.push_back(f.delay);
    const Timeline got = Merge(giforacle::Coalesce(gif), times);
    ASSERT_EQ(got.times, want.times);
    EXPECT_EQ(transitiontest::Diff(got.frames.front(), want.frames.front()), "");
    EXPECT_EQ(transitiontest::Diff(got.frames.back(), want.frames.back()), "");
  }
}

TEST_F(OneStepTest, PreviewWithoutASavedFileAsksToSaveFirst) {
  DataModule1->SaveDialog2.FileName.clear();
  window->LMDShapeButton2Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "Please save the image before previewing.");
  EXPECT_EQ(testsupport::prompts()[0].caption, "One Step Animation");
}

namespace {
// Answers the next file dialog with `file`.
void AnswerFileDialog(const QString& file) {
  QTimer::singleShot(0, [file] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    testsupport::acceptFileDialog(dialog, file);
  });
}
}  // namespace

TEST_F(OneStepTest, ATypeChosenWithTheKeyboardIsSelectedAsAClickSelectsIt) {
  addText("Keys", 10, 20);
  form->OneStep.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QListWidget* list = window->suiListBox1;
  list->setFocus();
  // Blinds plays on opening; the first key comes after it, the others while previews play.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Busy(); }, 10000));
  struct Case {
    Qt::Key key;
    int row;  // -1: wherever the page takes it
  } cases[] = {{Qt::Key_End, 120},     {Qt::Key_PageUp, -1}, {Qt::Key_PageUp, -1},
               {Qt::Key_PageUp, -1},   {Qt::Key_Up, -1},     {Qt::Key_Home, 0},
               {Qt::Key_PageDown, -1}, {Qt::Key_Down, -1}};
  QSet<int> kinds;
  for (const Case& c : cases) {
    const int before = list->currentRow();
    // Values the type's defaults must replace.
    window->SuiSpinEdit1->SetText("777");
    window->SuiSpinEdit2->SetText("77");
    window->SuiSpinEdit4->SetText("7");
    window->Label3->clear();
    QTest::keyClick(list, c.key);
    const int row = list->currentRow();
    SCOPED_TRACE(QString("key %1 to row %2").arg(c.key, 0, 16).arg(row).toStdString());
    if (c.row >= 0) {
      EXPECT_EQ(row, c.row);
    }
    if (c.key == Qt::Key_Up) {
      EXPECT_EQ(row, before - 1);
    }
    ASSERT_NE(row, before);
    const int kind = onestep::KindOfType(row);
    kinds << kind;
    EXPECT_EQ(window->AnimationKind, kind);
    const auto defaults = onestep::TypeDefaults(row);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(window->SuiSpinEdit1->Text(), QString::number(defaults->speed));
    EXPECT_EQ(window->SuiSpinEdit2->Text(), QString::number(defaults->step));
    EXPECT_EQ(window->SuiSpinEdit4->Text(), QString::number(defaults->lastFrameDelay));
    if (kind == 2) {
      // An own animation is built at once and shown in place of the canvas.
      EXPECT_TRUE(window->Label3->text().startsWith("Number of frames used: "));
      EXPECT_TRUE(window->imageviewer->isVisible());
    } else {
      EXPECT_TRUE(window->Busy());  // the transition preview plays
      EXPECT_TRUE(window->StylePlayer1->isVisible());
    }
    EXPECT_EQ(QApplication::focusWidget(), list);
  }
  EXPECT_EQ(kinds, QSet<int>({1, 2, 3}));
  window->grab().save(testsupport::outputDir() + "/one_step_keyboard_choice.png");

  // Save (a click, the file dialog answered) writes the GIF and the project of the type.
  const int row = list->currentRow();
  ASSERT_EQ(onestep::KindOfType(row), 1);
  testsupport::clearPrompts();
  form->Crunch = false;
  AnswerFileDialog(dir + "keyed.gif");
  QTest::mouseClick(window->LMDShapeButton1, Qt::LeftButton);
  EXPECT_TRUE(testsupport::prompts().empty()) << testsupport::prompts()[0].text.toStdString();
  EXPECT_EQ(images(info(dir + "keyed.gif")), 10);
  EXPECT_EQ(window->Label3->text(), "Number of frames used: 10");
  EXPECT_TRUE(textfile::ReadLines(form->QvdDirectory + "keyed.QVD")
                  .contains("AnimationType=" + QString::number(row)));
  window->hide();
}

TEST_F(OneStepTest, AfterAClickOnATypeTypingStaysOnTheListAndTheFieldsTakeDigitsOnly) {
  useBanner(120, 30);
  form->OneStep.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QListWidget* list = window->suiListBox1;
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !window->Busy(); }, 10000));  // Blinds, played on opening
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(2)).center());
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_TRUE(window->Busy());
  EXPECT_EQ(QApplication::focusWidget(), list);
  // Typing a type's name finds that type; the speed keeps its default.
  QTest::keyClicks(QApplication::focusWidget(), "Crush");
  EXPECT_EQ(list->currentItem()->text(), "Crush");
  EXPECT_EQ(window->SuiSpinEdit1->Text(), "10");
  EXPECT_EQ(window->SuiSpinEdit2->Text(), "10");
  EXPECT_EQ(QApplication::focusWidget(), list);

  // A click on the type already selected runs it again: its defaults come back.
  window->SuiSpinEdit2->SetText("4");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->currentItem()).center());
  EXPECT_EQ(window->SuiSpinEdit2->Text(), "10");

  struct Case {
    TSpinField* spin;
    QString typed, kept;
  } cases[] = {{window->SuiSpinEdit1, "4x5-6.7 8", "4567"},  // 1-1000: four digits
               {window->SuiSpinEdit2, "a1b2", "12"},
               {window->SuiSpinEdit3, "5e9x7", "59"},  // 0-99: two digits
               {window->SuiSpinEdit4, "+250s", "250"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spin->objectName().toStdString());
    QTest::mouseClick(c.spin->Edit(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(c.spin->Edit()));
    QTest::keyClick(c.spin->Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(c.spin->Edit(), c.typed);
    EXPECT_EQ(c.spin->Text(), c.kept);
  }
  window->hide();
}

TEST_F(OneStepTest, TheUploadBoxSetsTheMainWindowsUploadAfterSave) {
  form->OneStep.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  form->ImageShackAfterSave = false;
  window->suiCheckBox3->setChecked(false);
  QTest::mouseClick(window->suiCheckBox3, Qt::LeftButton);
  EXPECT_TRUE(window->suiCheckBox3->isChecked());
  EXPECT_TRUE(form->ImageShackAfterSave);
  window->suiCheckBox3->setFocus();
  QTest::keyClick(window->suiCheckBox3, Qt::Key_Space);
  EXPECT_FALSE(form->ImageShackAfterSave);
  // Opening the window takes the main window's choice, and the choice stays the same.
  form->suiCheckBox5->setChecked(true);
  form->OneStep.Show();
  EXPECT_TRUE(window->suiCheckBox3->isChecked());
  EXPECT_TRUE(form->ImageShackAfterSave);
  window->hide();
}

TEST_F(OneStepTest, ASaveThatWritesNothingSaysWhy) {
  useBanner(48, 16);
  select(0);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString path, message;
  } cases[] = {
      {"no file name", [] {}, "", "Please enter a file name for the animation."},
      {"no type",
       [this] {
         const QSignalBlocker quiet(window->suiListBox1);
         window->suiListBox1->setCurrentRow(-1);
       },
       dir + "none.gif", "Please choose an animation type first."},
      {"nothing to animate",
       [this] {
         select(80);
         window->TransitionEngine().SetStartPicture(QImage());
       },
       dir + "none.gif", "Trouble creating file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    testsupport::clearPrompts();
    EXPECT_FALSE(window->SaveToFile(c.path));
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    EXPECT_EQ(testsupport::prompts()[0].text, c.message);
    EXPECT_FALSE(QFileInfo::exists(dir + "none.gif"));
    EXPECT_FALSE(window->Saving);
  }
}

namespace {
// Selects the field's text and types `keys` into it, then leaves it with Tab.
void TypeInto(TSpinField* field, const QString& keys) {
  QTest::mouseClick(field->Edit(), Qt::LeftButton);
  QTest::keyClick(field->Edit(), Qt::Key_A, Qt::ControlModifier);
  if (keys.isEmpty())
    QTest::keyClick(field->Edit(), Qt::Key_Delete);
  else
    QTest::keyClicks(field->Edit(), keys);
  QTest::keyClick(field->Edit(), Qt::Key_Tab);
}
}  // namespace

// The type's defaults come with the first selection only: what the user typed and what a
// project stored stay when the window is shown again, and a re-save uses them.
TEST_F(OneStepTest, ShowingAgainKeepsTheUsersAndTheProjectsValues) {
  useBanner(48, 16);
  addText("Keep", 2, 0);  // what the frames show once the project is opened again
  form->ChangesMade = false;
  form->Crunch = false;
  DataModule1->SaveDialog2.InitialDir = dir;
  // The main window's command and the window's Save, clicked.
  const auto open = [this] { QTest::mouseClick(form->LMDShapeButton55, Qt::LeftButton); };
  const auto saveAs = [this](const QString& name) {
    testsupport::clearPrompts();
    AnswerFileDialog(dir + name);
    QTest::mouseClick(window->LMDShapeButton1, Qt::LeftButton);
    EXPECT_TRUE(testsupport::prompts().empty()) << testsupport::prompts()[0].text.toStdString();
  };
  open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_EQ(window->suiListBox1->currentRow(), 0);  // Blinds, step 10
  ASSERT_EQ(window->SuiSpinEdit2->Text(), "10");
  TypeInto(window->SuiSpinEdit2, "3");
  TypeInto(window->SuiSpinEdit4, "40");
  window->close();
  open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(window->SuiSpinEdit1->Text(), "10");
  EXPECT_EQ(window->SuiSpinEdit2->Text(), "3");
  EXPECT_EQ(window->SuiSpinEdit4->Text(), "40");
  // The preview plays with them: Blinds in steps of 3.
  EXPECT_TRUE(window->Busy());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Busy(); }, 10000));

  // Saved with step 1, the project stores it; opened again, the window shows it and a re-save
  // writes all 100 frames.
  TypeInto(window->SuiSpinEdit2, "1");
  saveAs("fine.gif");
  EXPECT_EQ(window->Label3->text(), "Number of frames used: 100");
  const QString project = form->QvdDirectory + "fine.QVD";
  ASSERT_TRUE(textfile::ReadLines(project).contains("AnimationStep=1"));
  window->close();
  select(5);  // another type and its defaults, as a later session would have
  ASSERT_TRUE(form->LoadProject(form.get(), project, nullptr, false));
  open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(window->suiListBox1->currentRow(), 0);
  EXPECT_EQ(window->SuiSpinEdit2->Text(), "1");
  EXPECT_EQ(window->SuiSpinEdit4->Text(), "40");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Busy(); }, 20000));
  saveAs("again.gif");
  EXPECT_EQ(window->Label3->text(), "Number of frames used: 100");
  // More than the 10 frames that step 10 would give (equal frames are merged when written).
  EXPECT_GT(images(info(dir + "again.gif")), 10);
  window->grab().save(testsupport::outputDir() + "/one_step_shown_again.png");
  // Choosing a type still brings its defaults.
  QListWidget* list = window->suiListBox1;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(2)).center());
  EXPECT_EQ(window->SuiSpinEdit2->Text(), "10");
  window->hide();
}

// A speed, step or delay field left empty or outside its range gets back the value it held,
// with a message, and nothing else changes; a Save clicked from an emptied field saves that
// value, and the project stores it.
TEST_F(OneStepTest, AnEmptiedOrOutOfRangeFieldGetsItsValueBack) {
  useBanner(48, 16);
  form->Crunch = false;
  QTest::mouseClick(form->LMDShapeButton55, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TypeInto(window->SuiSpinEdit1, "20");
  TypeInto(window->SuiSpinEdit2, "5");
  TypeInto(window->SuiSpinEdit4, "60");
  TypeInto(window->SuiSpinEdit3, "2");
  ASSERT_TRUE(testsupport::prompts().empty());
  const auto texts = [this] {
    return QStringList{window->SuiSpinEdit1->Text(), window->SuiSpinEdit2->Text(),
                       window->SuiSpinEdit3->Text(), window->SuiSpinEdit4->Text()}
        .join(' ')
        .toStdString();
  };
  const std::string kept = "20 5 2 60";
  const auto told = [] {
    QStringList t;
    for (const PromptRequest& p : testsupport::prompts()) t << p.caption + ": " + p.text;
    return t.join(" | ").toStdString();
  };
  struct Case {
    TSpinField* field;
    QString typed, message;
  } cases[] = {
      {window->SuiSpinEdit1, "", "The Animation Speed must be a number from 1 to 1000."},
      {window->SuiSpinEdit2, "", "The Step must be a number from 1 to 1000."},
      {window->SuiSpinEdit4, "", "The Last Frame Delay must be a number from 1 to 500."},
      {window->SuiSpinEdit1, "0", "The Animation Speed must be a number from 1 to 1000."},
      {window->SuiSpinEdit2, "1001", "The Step must be a number from 1 to 1000."},
      {window->SuiSpinEdit4, "501", "The Last Frame Delay must be a number from 1 to 500."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.field->objectName() + " '" + c.typed + "'").toStdString());
    testsupport::clearPrompts();
    TypeInto(c.field, c.typed);
    EXPECT_EQ(told(), ("One Step Animation: " + c.message).toStdString());
    EXPECT_EQ(texts(), kept);
    EXPECT_EQ(window->suiListBox1->currentRow(), 0);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Busy(); }, 10000));

  // Emptied, then Save clicked: leaving the field puts 20 back before the save runs.
  QLineEdit* speed = window->SuiSpinEdit1->Edit();
  QTest::mouseClick(speed, Qt::LeftButton);
  QTest::keyClick(speed, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(speed, Qt::Key_Delete);
  testsupport::clearPrompts();
  DataModule1->SaveDialog2.InitialDir = dir;
  AnswerFileDialog(dir + "kept.gif");
  QTest::mouseClick(window->LMDShapeButton1, Qt::LeftButton);
  EXPECT_EQ(told(), "One Step Animation: The Animation Speed must be a number from 1 to 1000.");
  EXPECT_EQ(texts(), kept);
  const QStringList project = textfile::ReadLines(form->QvdDirectory + "kept.QVD");
  EXPECT_TRUE(project.contains("AnimationSpeed=20")) << project.join('\n').toStdString();
  const QString text = info(dir + "kept.gif");
  EXPECT_TRUE(text.contains("delay 0.20s")) << text.toStdString();
  EXPECT_FALSE(text.contains("delay 0.01s")) << text.toStdString();
  window->hide();
}

// Typed on the Text tab, opened from the Animation menu, Fade In chosen and saved: every frame's
// outer rings are those of the banner drawn without a border: no line of the panel's own bevel,
// and none of a border set on the Background tab, which the frames leave out.
TEST_F(OneStepTest, OwnAnimationFramesShowTheBannerWithoutItsBorder) {
  form->Crunch = false;
  DataModule1->SaveDialog2.InitialDir = dir;
  QTest::keyClicks(form->TntEdit1, "AAA");
  ASSERT_NE(form->CurrentText, nullptr);
  DataModule1->BorderColor1.Color = TColor::fromRGB(250, 200, 40);
  DataModule1->BorderColor2.Color = TColor::fromRGB(20, 40, 160);
  struct Case {
    int border;  // the Background tab's border width
    const char* file;
  } cases[] = {{0, "plain.gif"}, {2, "bordered.gif"}};
  form->suiSpinEdit4->setValue(0);
  const QImage banner = form->Preview->RenderBanner().convertToFormat(QImage::Format_RGB32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    form->suiSpinEdit4->setValue(c.border);
    form->OneStep1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QListWidget* list = window->suiListBox1;
    const QList<QListWidgetItem*> fade =
        list->findItems("Text Animation - Fade In", Qt::MatchExactly);
    ASSERT_EQ(fade.size(), 1);
    list->scrollToItem(fade[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(fade[0]).center());
    ASSERT_EQ(list->currentRow(), 93);
    testsupport::clearPrompts();
    AnswerFileDialog(dir + c.file);
    QTest::mouseClick(window->LMDShapeButton1, Qt::LeftButton);
    EXPECT_TRUE(testsupport::prompts().empty()) << testsupport::prompts()[0].text.toStdString();

    const giforacle::Gif gif = giforacle::Decode(giforacle::ReadFile(dir + c.file));
    ASSERT_TRUE(gif.ok);
    const std::vector<QImage> frames = giforacle::Coalesce(gif);
    ASSERT_EQ(int(frames.size()), window->FramesUsed);
    const int w = banner.width(), h = banner.height();
    for (size_t i = 0; i < frames.size(); ++i) {
      const QImage frame = frames[i].convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(frame.size(), banner.size());
      int wrong = 0;
      QString first;
      for (int ring = 0; ring < 3; ++ring)
        for (int y = ring; y < h - ring; ++y)
          for (int x = ring; x < w - ring; ++x) {
            if (y != ring && y != h - 1 - ring && x != ring && x != w - 1 - ring) continue;
            if (frame.pixel(x, y) == banner.pixel(x, y)) continue;
            if (wrong++ == 0)
              first = QString("(%1, %2) %3 where the banner has %4")
                          .arg(x)
                          .arg(y)
                          .arg(frame.pixel(x, y), 0, 16)
                          .arg(banner.pixel(x, y), 0, 16);
          }
      EXPECT_EQ(wrong, 0) << "frame " << i << ": " << first.toStdString();
    }
    // The bottom-right corner of the last frame, eight times as large, to look at.
    frames.back()
        .copy(w - 24, h - 16, 24, 16)
        .scaled(192, 128)
        .save(testsupport::outputDir() + QString("/one_step_own_edge_%1.png").arg(c.border));
    window->hide();
  }
}
