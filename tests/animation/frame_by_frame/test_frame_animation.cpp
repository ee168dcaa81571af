// The frame-by-frame window driven headless: GIFs opened frame by frame, saved and read back by
// giflib and ImageMagick, the list file reopened, the loop, delay, refresh and transparency
// rules, the refusals, and the ways in from the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include "animation/animation_list_commands.h"
#include "animation/frame_by_frame/frame_animation.h"
#include "animation/list_test_util.h"
#include "animation/main_window_fixture.h"
#include "codecs/gif/gif_image.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "support/sanitizers.h"
#include "tests/codecs/gif_oracle.h"

// Under AddressSanitizer a memory limit makes its allocator stop the program instead of failing
// the allocation; here a failed allocation is what the out-of-memory test needs to see. Only this
// program's allocations are affected: ASAN_OPTIONS from the environment still add to these.
#ifdef QUORVEX_ASAN
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {
class FrameAnimationTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    form->SaveDirectory = dir;
    window = std::make_unique<TfrmAnimation>();
    frmAnimation = window.get();
    form->AnimationLists.OpenList = [this](const QString& path) {
      animlist::OpenListFile(
          path, [this](const QString& p) { window->OpenFromRecentFiles(p); },
          [this](const QString& p) { slideShowOpened = p; });
    };
    form->AddSavedBannerToAnimationList = [this](const QString& f) { window->AddSavedBanner(f); };
    testsupport::clearPrompts();
  }
  void TearDown() override {
    window.reset();
    frmAnimation = nullptr;
    MainWindowFixture::TearDown();
  }
  const TAnimationList& list() const { return window->AdvStringGrid1->List(); }
  QString save(const QString& name) {
    window->suiCheckBox2->setChecked(false);
    window->suiCheckBox3->setChecked(false);
    const QString path = dir + name;
    EXPECT_TRUE(window->SaveToFile(path));
    return path;
  }
  static QStringList prompted() { return testsupport::promptTexts(); }
  std::unique_ptr<TfrmAnimation> window;
  QString slideShowOpened;
};

struct Row {
  QString path;
  int frame;
  QString delay;
  int disposal;
  bool operator==(const Row&) const = default;
};
std::vector<Row> Rows(const TAnimationList& list) {
  std::vector<Row> out;
  for (const TAnimationRow& r : list.Rows()) out.push_back({r.path, r.frame, r.delay, r.disposal});
  return out;
}
}  // namespace

TEST_F(FrameAnimationTest, AnOpenedGifIsSavedAsItsFramesAndItsListReopensIt) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  const QString source = listtest::MakeDisposalGif(dir);
  const QString three = dir + "three.gif";
  ASSERT_EQ(testsupport::run("gifsicle", {source, "#0-2", "-o", three}), 0);
  ASSERT_TRUE(window->OpenFile(three));
  ASSERT_EQ(list().Count(), 3);
  const std::vector<QImage> threeShown = listtest::Coalesce(three);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(list().Row(k).frame, k);
    EXPECT_EQ(listtest::Differences(list().Row(k).thumbnail, threeShown[size_t(k)]), 0) << k;
  }

  // The five frames with disposals 0-3 and see-through pixels, saved and shown again.
  ASSERT_TRUE(window->OpenFile(source));
  EXPECT_EQ(window->SuiSpinEdit1->Text(), "3");  // loop count 2 plays three times
  ASSERT_EQ(list().Count(), 5);
  const QString saved = save("saved.gif");
  const giforacle::Gif ref = giforacle::Decode(giforacle::ReadFile(saved));
  ASSERT_TRUE(ref.ok);
  EXPECT_EQ(ref.loop, 2);
  ASSERT_EQ(ref.frames.size(), 5u);
  const int disposals[] = {1, 1, 2, 3, 1};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(ref.frames[size_t(k)].delay, 10 * (k + 1)) << k;
    EXPECT_EQ(ref.frames[size_t(k)].disposal, disposals[k]) << k;
  }
  const std::vector<QImage> before = listtest::Coalesce(source);
  const std::vector<QImage> after = listtest::Coalesce(saved);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < after.size(); ++k)
    EXPECT_EQ(listtest::Differences(after[k], before[k]), 0) << "frame " << k;

  // The list file beside the projects, reopened from the recent files.
  const QString listFile = form->QvdDirectory + "saved.QVA";
  ASSERT_TRUE(QFile::exists(listFile));
  EXPECT_EQ(form->File1, listFile);
  const std::vector<Row> rows = Rows(list());
  window->AdvStringGrid1->ClearAll();
  DataModule1->dlgSaveAnimatedGIF.FileName.clear();
  window->SuiSpinEdit1->SetText("0");
  form->openfilefrommenuclick(nullptr, listFile);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Rows(list()), rows);
  EXPECT_EQ(DataModule1->dlgSaveAnimatedGIF.FileName, saved);
  EXPECT_EQ(window->SuiSpinEdit1->Text(), "3");
  EXPECT_TRUE(slideShowOpened.isEmpty());
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(listtest::Differences(list().Row(k).thumbnail, before[size_t(k)]), 0) << k;
}

TEST_F(FrameAnimationTest, LoopDelayAndRefreshCellsBecomeTheFramesBlocks) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  for (const char* c : {"red", "green", "blue"})
    ASSERT_TRUE(window->AddImage(listtest::MakeStillGif(dir, QString(c) + ".gif", c)));
  ASSERT_EQ(list().Count(), 3);
  window->AdvStringGrid1->DelayEditor(0)->SetText("soon");
  window->AdvStringGrid1->DelayEditor(1)->SetText("20");
  window->AdvStringGrid1->DelayEditor(2)->SetText("5000");
  // The last frame's refresh choice, which no later frame makes pointless.
  const struct {
    const char* spin;
    int loop;  // -1: no loop block
    int choice, disposal;
  } cases[] = {{"0", 0, 0, 1}, {"1", -1, 1, 2}, {"3", 2, 2, 3}, {"x", 0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spin);
    window->SuiSpinEdit1->SetText(c.spin);
    window->AdvStringGrid1->SetDisposal(2, c.choice);
    const giforacle::Gif ref = giforacle::Decode(giforacle::ReadFile(save("loop.gif")));
    ASSERT_TRUE(ref.ok);
    EXPECT_EQ(ref.loop, c.loop);
    ASSERT_EQ(ref.frames.size(), 3u);
    EXPECT_EQ(ref.frames[0].delay, 150);
    EXPECT_EQ(ref.frames[1].delay, 20);
    EXPECT_EQ(ref.frames[2].delay, 5000);
    EXPECT_EQ(ref.frames[0].disposal, 1);
    EXPECT_EQ(ref.frames[2].disposal, c.disposal);
  }
}

TEST_F(FrameAnimationTest, TheTransparentColourIsSeeThroughOnlyWhereAFrameHasIt) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString lime = dir + "lime.gif";
  ASSERT_EQ(testsupport::run("convert", {"-size", "30x20", "xc:red", "-fill", "lime", "-draw",
                                         "rectangle 0,0 9,19", lime}),
            0);
  ASSERT_TRUE(window->AddImage(lime));
  ASSERT_TRUE(window->AddImage(listtest::MakeStillGif(dir, "blue.gif", "blue")));
  window->suiCheckBox1->setChecked(true);
  DataModule1->TransparentColorDialog.Color = clr::Lime;
  const QString saved = save("transparent.gif");
  const giforacle::Gif ref = giforacle::Decode(giforacle::ReadFile(saved));
  ASSERT_TRUE(ref.ok);
  ASSERT_EQ(ref.frames.size(), 2u);
  // On screen: the lime band of the first picture shows nothing; the blue one covers it all.
  const std::vector<QImage> shown = giforacle::Coalesce(ref);
  ASSERT_EQ(shown[0].size(), QSize(30, 20));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      ASSERT_EQ(shown[0].pixel(x, y), x < 10 ? 0u : qRgb(255, 0, 0)) << x << "," << y;
      ASSERT_EQ(shown[1].pixel(x, y), qRgb(0, 0, 255)) << x << "," << y;
    }
  // The list file keeps the tick and the colour.
  const QStringList lines = textfile::ReadLines(form->QvdDirectory + "transparent.QVA");
  EXPECT_EQ(lines.value(3), "Transparent=TRUE");
  EXPECT_EQ(lines.value(4), "TransparentColor=clLime");
}

TEST_F(FrameAnimationTest, RefusalsLeaveTheListAndFilesAlone) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  // Nothing to save.
  EXPECT_FALSE(window->SaveToFile(dir + "empty.gif"));
  EXPECT_FALSE(QFile::exists(dir + "empty.gif"));
  EXPECT_EQ(prompted(), QStringList({"Add at least one image to the list before saving."}));

  ASSERT_TRUE(window->AddImage(listtest::MakeStillGif(dir, "red.gif", "red")));
  const std::vector<Row> rows = Rows(list());
  // A list file cut short inside a block is refused as a whole.
  const QStringList lines = qva::FrameListLines(window->FrameList());
  textfile::WriteLines(dir + "cut.qva", lines.mid(0, lines.size() - 3));
  testsupport::clearPrompts();
  EXPECT_FALSE(window->LoadQVA(dir + "cut.qva"));
  EXPECT_EQ(prompted(), QStringList({qva::kRefusedMessage}));
  EXPECT_EQ(Rows(list()), rows);

  // A damaged GIF adds no row.
  QFile bad(dir + "bad.gif");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("GIF89a\x01");
  bad.close();
  testsupport::clearPrompts();
  EXPECT_FALSE(window->AddImage(dir + "bad.gif"));
  EXPECT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(Rows(list()), rows);

  // Preview before any save.
  testsupport::clearPrompts();
  window->LMDShapeButton47Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].caption, "View Animated GIF");
  EXPECT_EQ(testsupport::prompts()[0].text,
            "The animated gif does not exist yet. Please save the image before viewing.");
}

TEST_F(FrameAnimationTest, AMissingPictureIsLookedForOrSkipped) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString a = listtest::MakeStillGif(dir, "a.gif", "red");
  const QString b = listtest::MakeStillGif(dir, "b.gif", "blue");
  const QString found = listtest::MakeStillGif(dir, "found.gif", "green");
  qva::FrameList file;
  file.loop = "0";
  file.rows = {{1, "10", 0, a, 0}, {2, "20", 1, dir + "gone.gif", 0}, {3, "30", 2, b, 0}};
  textfile::WriteLines(dir + "missing.qva", qva::FrameListLines(file));
  std::optional<QString> answer = found;
  window->LocateMissingPicture = [&] { return answer; };

  testsupport::queuedAnswers().push_back({mrNo, {}});
  ASSERT_TRUE(window->OpenFile(dir + "missing.qva"));
  EXPECT_EQ(Rows(list()), (std::vector<Row>{{a, 0, "10", 0}, {b, 0, "30", 2}}));
  EXPECT_EQ(prompted(), QStringList({"The file " + dir +
                                     "gone.gif does not exist. Would you like to look for it?"}));

  // Yes and a file that exists: the row takes it.
  testsupport::clearPrompts();
  ASSERT_TRUE(window->OpenFile(dir + "missing.qva"));  // the clear question answered Yes
  EXPECT_EQ(Rows(list()),
            (std::vector<Row>{{a, 0, "10", 0}, {found, 0, "20", 1}, {b, 0, "30", 2}}));

  // Yes and a file that is gone too.
  answer = dir + "also-gone.gif";
  testsupport::clearPrompts();
  ASSERT_TRUE(window->OpenFile(dir + "missing.qva"));
  EXPECT_EQ(list().Count(), 2);
  EXPECT_EQ(prompted().last(), "The file does not exist.");
}

TEST_F(FrameAnimationTest, NewClearAsksAndAlwaysForgetsTheOutputName) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  ASSERT_TRUE(window->AddImage(listtest::MakeStillGif(dir, "red.gif", "red")));
  DataModule1->dlgSaveAnimatedGIF.FileName = dir + "out.gif";
  testsupport::queuedAnswers().push_back({mrNo, {}});
  EXPECT_FALSE(window->LMDShapeButton45Click());
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].caption, "Clear All Images");
  EXPECT_EQ(testsupport::prompts()[0].text,
            "Are you sure you want to clear all images from the list?");
  EXPECT_EQ(list().Count(), 1);
  EXPECT_TRUE(DataModule1->dlgSaveAnimatedGIF.FileName.isEmpty());
  EXPECT_TRUE(window->LMDShapeButton45Click());
  EXPECT_TRUE(list().IsEmpty());
  // An empty list is cleared without a question.
  testsupport::clearPrompts();
  EXPECT_TRUE(window->LMDShapeButton45Click());
  EXPECT_TRUE(testsupport::prompts().empty());
}

TEST_F(FrameAnimationTest, TheMainWindowOpensTheWindowAndHandsItsBannersAndLists) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  form->suiCheckBox2->setChecked(true);
  form->suiCheckBox5->setChecked(false);
  form->AnimationLists.ShowFrameByFrame = [this] { window->ShowFromMainWindow(); };
  form->FramebyFrame1->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->suiCheckBox2->isChecked());
  EXPECT_FALSE(window->suiCheckBox3->isChecked());

  DataModule1->SaveDialog1.FileName = listtest::MakeStillGif(dir, "banner.gif", "red");
  form->AddSavedBannerToAnimationList(DataModule1->SaveDialog1.FileName);
  ASSERT_EQ(list().Count(), 1);
  EXPECT_EQ(list().Row(0).delay, "150");

  // A slide-show list goes to the slide-show window.
  qva::SlideList slides;
  slides.loop = "0";
  textfile::WriteLines(dir + "slides.QVA", qva::SlideListLines(slides));
  form->openfilefrommenuclick(nullptr, dir + "slides.QVA");
  EXPECT_EQ(slideShowOpened, dir + "slides.QVA");
  EXPECT_EQ(list().Count(), 1);
}

TEST_F(FrameAnimationTest, TheProposedNameIsTheTextFilteredWithAnA) {
  EXPECT_EQ(window->ProposedFileName(), "");
  form->TntEdit1->setText("Big Sale! 50%/../x");
  EXPECT_EQ(window->ProposedFileName(), "Big Sale xa");
}

TEST_F(FrameAnimationTest, TheWindowShowsItsFrames) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  ASSERT_TRUE(window->OpenFile(listtest::MakeDisposalGif(dir)));
  window->AdvStringGrid1->SelectRow(0);
  window->show();
  QApplication::processEvents();
  const QImage shot = window->grab().toImage();
  shot.save(testsupport::outputDir() + "/frame_animation_window.png");
  // The first thumbnail (the red 40x30 frame) is whole in the first row's picture cell.
  TAnimationGrid* grid = window->AdvStringGrid1;
  const QRect cell = grid->visualRect(grid->model()->index(0, TAnimationGrid::kImageColumn));
  ASSERT_TRUE(cell.isValid());
  const QPoint centre = grid->viewport()->mapTo(window.get(), cell.center());
  EXPECT_EQ(shot.pixel(centre), qRgb(255, 0, 0));
  EXPECT_GE(grid->rowHeight(0), 3 * 22);  // the three refresh radios fit
  const QList<QRadioButton*> radios = grid->ThirdEditor(3)->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 3);
  EXPECT_TRUE(radios[2]->isChecked());  // frame 3 restores the previous image
  for (QRadioButton* r : radios)
    EXPECT_GE(r->width(), r->sizeHint().width()) << r->text().toStdString();
}

TEST_F(FrameAnimationTest, ASaveWithoutAFileNameSaysWhy) {
  ASSERT_TRUE(window->AddImage(listtest::MakeStillGif(dir, "red.gif", "red")));
  testsupport::clearPrompts();
  EXPECT_FALSE(window->SaveToFile(QString()));
  EXPECT_EQ(prompted(), QStringList({"Please enter a file name for the animation."}));
}

TEST_F(FrameAnimationTest, AHundredRowsWithMissingAndUnreadablePicturesAskOnceAndLoadTheRest) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString a = listtest::MakeStillGif(dir, "a.gif", "red");
  const QString bad = dir + "bad.gif";
  textfile::WriteLines(bad, {"not a picture"});
  qva::FrameList file;
  file.loop = "0";
  std::vector<Row> expected;
  for (int i = 0; i < 100; ++i) {
    const QString delay = QString::number(i + 1);
    if (i >= 20 && i < 70)
      file.rows.append({i + 1, delay, 0, dir + QStringLiteral("gone%1.gif").arg(i), 0});
    else if (i == 75 || i == 76)
      file.rows.append({i + 1, delay, 0, bad, 0});
    else if (i == 85)
      file.rows.append({i + 1, delay, 0, a, 4});  // a still picture has no frame 4
    else {
      file.rows.append({i + 1, delay, i % 3, a, 0});
      expected.push_back({a, 0, delay, i % 3});
    }
  }
  textfile::WriteLines(dir + "long.qva", qva::FrameListLines(file));
  window->LocateMissingPicture = [] { return std::optional<QString>(); };
  // The first missing picture's question: skip all of them.
  testsupport::queuedAnswers().push_back({mrIgnore, {}});
  ASSERT_TRUE(window->OpenFile(dir + "long.qva"));
  EXPECT_EQ(Rows(list()), expected);
  const std::vector<PromptRequest>& asked = testsupport::prompts();
  ASSERT_EQ(asked.size(), 3u) << prompted().join('\n').toStdString();
  EXPECT_EQ(asked[0].text,
            "The file " + dir + "gone20.gif does not exist. Would you like to look for it?");
  EXPECT_EQ(asked[0].buttons, unsigned(mbYes | mbNo | mbIgnore));
  EXPECT_EQ(asked[0].buttonCaptions, QStringList({"Yes", "No", "Skip All Missing"}));
  EXPECT_EQ(asked[1].type, TMsgDlgType::mtError);
  EXPECT_EQ(asked[2].text, "The file " + a + " has no frame 4.");
  // The rows after the ones that failed are shown and numbered in the list.
  TAnimationGrid* grid = window->AdvStringGrid1;
  EXPECT_EQ(grid->model()->rowCount(), int(expected.size()));
  EXPECT_EQ(grid->model()->headerData(int(expected.size()) - 1, Qt::Vertical),
            QString::number(expected.size()));
  EXPECT_EQ(grid->SelectedRow(), int(expected.size()) - 1);
}

TEST_F(FrameAnimationTest, AHugeGifInAListIsTooLargeAndTheRowsAfterItStillLoad) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString a = listtest::MakeStillGif(dir, "a.gif", "red");
  const QString b = listtest::MakeStillGif(dir, "b.gif", "blue");
  // Nine frames on a 8192 x 8192 screen: over half a gigabyte composed, from 150 bytes.
  const QString huge = listtest::MakeSparseGif(dir, "huge.gif", 8192, 8192, 9);
  // A file of 4 GiB, sparse on disk: a picture followed by a hole.
  const QString sparse = listtest::MakeSparseGif(dir, "sparse.gif", 64, 64, 1);
  {
    QFile f(sparse);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(qint64(4) << 30));
  }
  qva::FrameList file;
  file.loop = "0";
  file.rows = {
      {1, "10", 0, a, 0}, {2, "20", 0, huge, 3}, {3, "30", 0, sparse, 0}, {4, "40", 0, b, 0}};
  textfile::WriteLines(dir + "huge.qva", qva::FrameListLines(file));
  ASSERT_TRUE(window->OpenFile(dir + "huge.qva"));
  EXPECT_EQ(Rows(list()), (std::vector<Row>{{a, 0, "10", 0}, {b, 0, "40", 0}}));
  ASSERT_EQ(prompted().size(), 2) << prompted().join('\n').toStdString();
  for (const QString& told : prompted()) {
    EXPECT_TRUE(told.contains("too large")) << told.toStdString();
    EXPECT_FALSE(told.contains("std::")) << told.toStdString();
  }

  // Opened on its own it is refused with the same words and leaves the list empty.
  testsupport::clearPrompts();
  EXPECT_FALSE(window->OpenFile(huge));
  EXPECT_TRUE(list().IsEmpty());
  ASSERT_EQ(prompted().size(), 2);  // the clear question, then the refusal
  EXPECT_TRUE(prompted()[1].contains("too large"));
}

TEST_F(FrameAnimationTest, RunningOutOfMemoryIsToldInWordsNotTheLibrarysName) {
  // One frame on a 8192 x 8192 screen is within the bound, but not within a memory limit of a
  // hundred megabytes more than the test already uses.
  const QString big = listtest::MakeSparseGif(dir, "big.gif", 8192, 8192, 1);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  std::ifstream status("/proc/self/status");
  std::string key;
  rlim_t used = 0;
  while (status >> key)
    if (key == "VmSize:" && status >> used) break;
  rlimit capped = old;
  capped.rlim_cur = used * 1024 + (rlim_t(100) << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
  const bool opened = window->ImportAnimatedGif(big);
  setrlimit(RLIMIT_AS, &old);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(list().IsEmpty());
  ASSERT_EQ(prompted().size(), 1);
  EXPECT_EQ(prompted()[0], "There is not enough memory to add the file " + big + " to the list.");
}

// Add Image with several names typed between quotes into the dialog's name box, key by key as a
// user types them, adds each, in the order typed, as picking them with the mouse does.
TEST_F(FrameAnimationTest, AddImageAddsEachNameTypedInTheNameBox) {
  listtest::MakeStillGif(dir, "s4.gif", "red");
  listtest::MakeStillGif(dir, "s5.gif", "blue");
  listtest::MakeStillGif(dir, "s6.gif", "lime");
  bool typed = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || typed) return;
    typed = true;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QApplication::setActiveWindow(dialog);
    name->setFocus();
    QTest::keyClicks(name, R"("s5.gif" "s4.gif" "s6")");
    QTest::keyClick(name, Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();
  });
  user.start(20);
  window->Button1->click();
  ASSERT_TRUE(typed);
  QStringList added;
  for (const TAnimationRow& row : list().Rows()) added << QFileInfo(row.path).fileName();
  EXPECT_EQ(added, QStringList({"s5.gif", "s4.gif", "s6.gif"}));
  EXPECT_EQ(prompted(), QStringList());
}
