// The design variations: the drawn combinations, the size folder's pictures, paging five at a
// time, the copies on the viewer's canvases and applying one to the banner with one undo step.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <tuple>

#include "editor/dialogs/dlg_power_preview.h"
#include "editor/dialogs/dlg_power_viewer.h"
#include "editor/document/power_combinations.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "objects/pictures/name_image.h"
#include "objects/pictures/picture_copy.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/registry.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "support/image_difference.h"
#include "support/test_support.h"

namespace {
// The main window test compares this with the recorded prompt word for word, so a change of
// wording or punctuation in the program fails it.
const QString kNoImages =
    QStringLiteral("No other background images could be found for this size.");
// The order matters: the last name is the one that must never be drawn. The fixture's texts use
// that same "Liberation Sans", so a copy that shows its record's font cannot have got there by
// keeping the banner's own.
const QStringList kFonts{"DejaVu Sans", "Liberation Serif", "Liberation Sans"};

// Draws the largest value every time: the top of each range.
int highest(int k) { return k - 1; }

bool anyByte255(TColor c) { return c.red() == 255 || c.green() == 255 || c.blue() == 255; }
}  // namespace

TEST(PowerCombinations, DrawsStayInRangeAndTheTableHoldsTheWholeRequest) {
  // The real generator over many draws, and one that always draws the top of the range.
  TPowerRandom seeded(12345);
  // The lambda holds the generator by reference, so the three backgrounds draw on from one
  // sequence instead of each starting again at the seed. The fixed seed makes a failing draw
  // repeatable.
  const TRandomDraw generators[] = {[&](int k) { return seeded(k); }, highest};
  for (const TRandomDraw& random : generators) {
    // Colours, gradient style and font are checked for every background, also where the background
    // does not use them, so a record has to hold valid values in those fields whatever was asked
    // for.
    for (const TPowerBackground b :
         {TPowerBackground::Colors, TPowerBackground::Gradients, TPowerBackground::Images}) {
      TPowerOptions o;
      o.Count = 1000;
      o.Background = b;
      const auto table = DrawPowerCombinations(o, 5, kFonts, random);
      ASSERT_EQ(table.size(), 1000u);
      for (const PowerCombination& c : table) {
        EXPECT_FALSE(anyByte255(c.BackColor) || anyByte255(c.EndColor) || anyByte255(c.TextColor));
        EXPECT_GE(c.GradientStyle, 1);
        EXPECT_LE(c.GradientStyle, 9);
        // The picture index is checked for this background only; for the other two the test sets
        // no rule on it.
        if (b == TPowerBackground::Images) {
          // Never the first or the last of the five pictures.
          EXPECT_GE(c.PictureIndex, 1);
          EXPECT_LE(c.PictureIndex, 3);
        }
        EXPECT_NE(c.FontName, "Liberation Sans");  // the last font is never drawn
        EXPECT_TRUE(kFonts.contains(c.FontName));
      }
    }
  }
  // The lowest and the highest draw reach the second and the last-but-one picture.
  TPowerOptions images;
  images.Background = TPowerBackground::Images;
  images.Count = 1;
  // Indexes count from 0. Three pictures are 0 to 2, which leaves only 1, so the lowest and the
  // highest draw must agree; nine are 0 to 8, which leaves 1 to 7.
  for (const auto& [count, low, high] : {std::tuple{3, 1, 1}, {4, 1, 2}, {9, 1, 7}}) {
    EXPECT_EQ(DrawPowerCombinations(images, count, kFonts, [](int) { return 0; })[0].PictureIndex,
              low)
        << count;
    EXPECT_EQ(DrawPowerCombinations(images, count, kFonts, highest)[0].PictureIndex, high) << count;
  }
  // A typed count outside the dialog's range is kept within it.
  for (const auto& [asked, kept] : {std::pair{0, 1}, {-5, 1}, {1000, 1000}, {5000, 1000}}) {
    // Both ends are covered: 0 and -5 rise to 1, 1000 passes unchanged and 5000 drops to 1000.
    TPowerOptions o;
    o.Count = asked;
    EXPECT_EQ(int(DrawPowerCombinations(o, 0, kFonts, highest).size()), kept) << asked;
  }
}

TEST(PowerCombinations, ColourBytesAreDrawnBlueGreenRed) {
  std::deque<int> draws{10, 20, 30};
  const TColor c = RandomPowerColor([&](int) {
    const int v = draws.front();
    draws.pop_front();
    return v;
  });
  EXPECT_EQ(c.blue(), 10);
  EXPECT_EQ(c.green(), 20);
  EXPECT_EQ(c.red(), 30);
}

TEST(PowerCombinations, SizeFolderListsOnlyPicturesTheProgramReads) {
  const QString dir = testsupport::scratchDir();
  for (const char* name :
       {"b.GIF", "a.jpg", "h.JPEG", "c.bmp", "d.wmf", "e.EMF", "f.ico", "g.png", "notes.txt"}) {
    // Opening for writing leaves an empty file, so the listing has to go by the extension and must
    // not depend on the contents being a readable picture.
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A folder whose name ends like a picture's must not be listed.
  QDir().mkpath(dir + "/sub.jpg");
  QStringList names;
  for (const QString& f : PowerPictureFiles(dir)) names << QFileInfo(f).fileName();
  // The extension is matched whatever its case, and the result is ordered by name, not by
  // creation. Picture indexes elsewhere in these tests rely on that order.
  EXPECT_EQ(names, (QStringList{"a.jpg", "b.GIF", "c.bmp", "h.JPEG"}));
  // A folder that does not exist gives an empty list, the same answer as one without usable
  // pictures.
  EXPECT_TRUE(PowerPictureFiles(dir + "/missing").isEmpty());
  // The slash at the end of the library folder is not doubled. The X is upper case, which matters
  // where file names are case-sensitive.
  EXPECT_EQ(PowerSizeFolder("/lib/backgrounds/", 468, 60), "/lib/backgrounds/468X60");
}

TEST(PowerCombinations, PagingFiveAtATime) {
  // The expected state of a page: its first and last record, counted from 1, and whether there is
  // a page before and after it.
  struct Step {
    int first, last;
    bool previous, next;
  };
  auto expect = [](const TPowerPage& p, Step s, const char* where) {
    EXPECT_EQ(p.First, s.first) << where;
    EXPECT_EQ(p.Last, s.last) << where;
    EXPECT_EQ(p.PreviousEnabled, s.previous) << where;
    EXPECT_EQ(p.NextEnabled, s.next) << where;
  };
  TPowerPage p = TPowerPage::Start(7);
  expect(p, {1, 5, false, true}, "7: start");
  p.Next(7);
  expect(p, {6, 7, true, false}, "7: next");
  // Shows takes a canvas number counted from 1. With records 6 and 7 on the page, canvas 2 holds
  // record 7 and canvas 3 would need record 8, which does not exist.
  EXPECT_TRUE(p.Shows(2));
  EXPECT_FALSE(p.Shows(3));
  p.Previous(7);
  expect(p, {1, 5, false, true}, "7: back");
  expect(TPowerPage::Start(3), {1, 3, false, false}, "3");
  // A count that fills the page exactly must not offer a next page, which would be empty. Ten
  // records check the same rule on the second page.
  expect(TPowerPage::Start(5), {1, 5, false, false}, "5");
  p = TPowerPage::Start(10);
  p.Next(10);
  expect(p, {6, 10, true, false}, "10: next");
  p = TPowerPage::Start(15);
  p.Next(15);
  expect(p, {6, 10, true, true}, "15: middle page");
  p.Next(15);
  p.Previous(15);
  expect(p, {6, 10, true, true}, "15: back to the middle");
  // Every page of the largest request, there and back, stays within the records.
  p = TPowerPage::Start(1000);
  int pages = 1;
  while (p.NextEnabled) {
    p.Next(1000);
    ++pages;
    // The assertion ends the test at the first overrun, so a page that runs past the records
    // cannot keep the loop going.
    ASSERT_LE(p.Last, 1000);
  }
  // 1000 records at five a page make 200 pages, reached by 199 steps from the first. The last one
  // starts at 1 + 199 * 5 = 996.
  EXPECT_EQ(pages, 200);
  expect(p, {996, 1000, true, false}, "1000: last page");
  while (p.PreviousEnabled) p.Previous(1000);
  expect(p, {1, 5, false, true}, "1000: first page");
}

namespace {
// Gives each test a fresh main window and a viewer that has not generated anything yet. Tests put
// objects on the window's banner with the helpers, let the viewer generate from it, then look at
// the viewer's slots and records or press a slot's button and look at the banner.
class PowerViewerTest : public ::testing::Test {
 protected:
  // The order counts: the data module is replaced and the stored settings are removed before the
  // main window is created, so nothing left by an earlier test can reach it.
  void SetUp() override {
    testsupport::clearPrompts();
    testsupport::queuedAnswers().clear();
    // Deleting a null pointer does nothing, so this also holds for the first test and after a
    // teardown that cleared the pointer.
    delete DataModule1;
    DataModule1 = new TDataModule1;
    QFile::remove(TRegistry::DefaultFile());
    form = std::make_unique<TForm1>();
    form->BackgroundDirectory = testsupport::scratchDir() + "/";
    viewer = std::make_unique<TdlgPowerViewer>();
    viewer->SetFonts(kFonts);
    // Prompts are cleared again after the windows are built, so the tests that count them see only
    // what they caused themselves.
    testsupport::clearPrompts();
  }
  // The windows go before the data module, and the viewer before the main window whose banner it
  // copied. The global pointer is set to null so that the next setup does not delete the module
  // twice.
  void TearDown() override {
    viewer.reset();
    form.reset();
    delete DataModule1;
    DataModule1 = nullptr;
  }
  // Adds a text to the banner, which becomes its parent and so deletes it. The snapshot at the end
  // records the banner with the text in place, giving a later undo a state to return to.
  TSmoothLabel3D* addText(const QString& caption, int left) {
    auto* t = new TSmoothLabel3D(form->Preview);
    QvdText b;
    b.text = caption;
    b.left = left;
    b.font = "Liberation Sans";
    projectblocks::ApplyTextBlock(*t, b, {});
    // The main window hands out the name; the first text gets "s1", which the copy test expects to
    // find on the canvases.
    t->setObjectName(form->NextTextName());
    t->show();
    form->ChangesMade = true;
    form->TakeSnapshot();
    return t;
  }
  TPowerOptions options(int count, TPowerBackground background = TPowerBackground::Colors) {
    TPowerOptions o;
    o.Count = count;
    o.Background = background;
    return o;
  }
  // Finds the texts by caption each time it is called, so a test can ask again after an undo
  // instead of holding on to earlier pointers.
  QList<TSmoothLabel3D*> mainTexts(const QString& caption) {
    QList<TSmoothLabel3D*> out;
    for (TSmoothLabel3D* t : form->Preview->findChildren<TSmoothLabel3D*>())
      if (t->CaptionW() == caption) out << t;
    return out;
  }
  // Asks whether a panel would show once the viewer does. Plain visibility would be false for
  // every panel while the viewer itself is hidden, as it is in many of these tests.
  QStringList shownLabels() {
    QStringList out;
    for (const auto& s : viewer->Slots)
      if (s.Panel->isVisibleTo(viewer.get())) out << s.Label->text();
    return out;
  }
  // Writes small single-colour pictures, with the colours given out in the order of the names:
  // a.bmp red, b.bmp green, c.bmp blue, d.bmp yellow. A pixel on a canvas then tells which file it
  // came from. The folder is created first because saving does not create it.
  void makePictures(const QString& folder, const QStringList& names) {
    QDir().mkpath(folder);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    int i = 0;
    for (const QString& n : names) {
      QImage image(20, 10, QImage::Format_RGB32);
      // The index wraps, so a fifth name would be red again and could no longer be told from the
      // first.
      image.fill(colours[i++ % 4]);
      image.setPixel(0, 9, qRgb(0, 0, 0));  // the bottom-left colour a see-through picture drops
      ASSERT_TRUE(image.save(folder + "/" + n));
    }
  }

  std::unique_ptr<TForm1> form;
  std::unique_ptr<TdlgPowerViewer> viewer;
};
}  // namespace

TEST_F(PowerViewerTest, SevenCombinationsPageFiveThenTwo) {
  addText("Sale", 5);
  ASSERT_TRUE(viewer->GenerateCombinations(*form, options(7)));
  EXPECT_EQ(viewer->CombinationCount, 7);
  // On the first page the two buttons that lead back, 4 and 2, are off, and the two that lead
  // forward, 3 and 1, are on.
  EXPECT_FALSE(viewer->AdvGlowButton4->isEnabled());
  EXPECT_FALSE(viewer->AdvGlowButton2->isEnabled());
  EXPECT_TRUE(viewer->AdvGlowButton3->isEnabled());
  EXPECT_TRUE(viewer->AdvGlowButton1->isEnabled());
  ASSERT_EQ(shownLabels().size(), 5);
  // With fonts varied each label names its record's font.
  EXPECT_EQ(viewer->Slots[3].Label->text(), "4. Font = " + viewer->Combinations[3].FontName);

  viewer->show();
  viewer->grab().save(testsupport::outputDir() + "/power_viewer_page1.png");
  viewer->AdvGlowButton1->click();
  EXPECT_EQ(viewer->FirstShown, 6);
  EXPECT_EQ(viewer->LastShown, 7);
  const QStringList page2 = shownLabels();
  ASSERT_EQ(page2.size(), 2);  // panels 3 to 5 hidden
  EXPECT_TRUE(page2[0].startsWith("6. Font = "));
  EXPECT_TRUE(page2[1].startsWith("7. Font = "));
  EXPECT_FALSE(viewer->AdvGlowButton3->isEnabled());
  EXPECT_FALSE(viewer->AdvGlowButton1->isEnabled());
  EXPECT_TRUE(viewer->AdvGlowButton4->isEnabled());
  // The copies show records 6 and 7.
  for (int k = 0; k < 2; ++k) {
    // Slots count from 0 on each page while records run on: with record 6 first, slot 0 shows
    // Combinations[5] and slot 1 shows Combinations[6].
    const PowerCombination& r = viewer->Combinations[std::size_t(5 + k)];
    // The banner holds a single text, so the first one found on the canvas can only be its copy.
    auto* copy = viewer->Slots[std::size_t(k)].Canvas->findChild<TSmoothLabel3D*>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Font().Name(), r.FontName);
    EXPECT_EQ(copy->Font3D().FrontColor(), r.TextColor);
    EXPECT_EQ(viewer->Slots[std::size_t(k)].Canvas->Color(), r.BackColor);
  }

  viewer->AdvGlowButton4->click();
  EXPECT_EQ(viewer->FirstShown, 1);
  EXPECT_EQ(viewer->LastShown, 5);
  EXPECT_EQ(shownLabels().size(), 5);
  EXPECT_FALSE(viewer->AdvGlowButton2->isEnabled());
  EXPECT_TRUE(viewer->AdvGlowButton3->isEnabled());
}

TEST_F(PowerViewerTest, ThreeCombinationsShowThreePanelsAndNoPaging) {
  ASSERT_TRUE(viewer->GenerateCombinations(*form, options(3)));
  // The banner has no text here, so the labels are bare numbers, although the same kind of options
  // gave labels with a font name when there was a text.
  EXPECT_EQ(shownLabels(), (QStringList{"1", "2", "3"}));
  for (QToolButton* b : {viewer->AdvGlowButton1, viewer->AdvGlowButton2, viewer->AdvGlowButton3,
                         viewer->AdvGlowButton4}) {
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(b->autoRepeat()) << b->objectName().toStdString();  // pages on while held
  }
  // The canvases take the banner's size; the panels fit them, at least 440 wide.
  EXPECT_EQ(viewer->Slots[0].Canvas->size(), form->Preview->size());
  EXPECT_EQ(viewer->Slots[0].Panel->height(), form->Preview->height() + 33);
  // The minimum applies up to a banner width of 428. A banner 300 wide gets a panel of 440, one
  // 468 wide gets 468 + 12 = 480, and the viewer is then 480 + 40 = 520 wide.
  EXPECT_EQ(viewer->Slots[0].Panel->width(), std::max(440, form->Preview->width() + 12));
  EXPECT_EQ(viewer->width(), viewer->Slots[0].Panel->width() + 40);
}

TEST_F(PowerViewerTest, CopiesTextsShapesAndPlainPicturesButNoBlendedOnes) {
  addText("Sale", 5);
  auto* shape = new TSmootShape3D(form->Preview);
  shape->setObjectName("sss1");
  shape->setGeometry(100, 5, 40, 40);
  shape->Brush().SetStyle(brsGradient);
  shape->Brush().SetColor(clr::Red);
  shape->Brush().SetEndColor(clr::Yellow);
  shape->show();
  QImage blue(30, 20, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  auto* plain = new TNameImage(form->Preview);
  plain->setObjectName("iii1");
  AssignPictureImage(plain->Picture(), blue);
  plain->SetStretch(true);
  plain->setGeometry(200, 10, 30, 20);
  plain->show();
  auto* see = new TNameImage(form->Preview);
  see->setObjectName("iii2");
  AssignPictureImage(see->Picture(), blue);
  see->SetTransparent(true);
  see->show();
  auto* blended = new TNameTransImage(form->Preview);
  blended->setObjectName("iii3");
  blended->show();
  auto* gone = new TSmootShape3D(form->Preview);
  gone->setObjectName("sss2");
  // An object marked as deleted must not turn up on any canvas, so its name is missing from the
  // expected list below.
  MarkDeleted(gone);

  // The background is left unvaried, so the canvases can be compared with the banner's own look.
  ASSERT_TRUE(viewer->GenerateCombinations(*form, options(5, TPowerBackground::NoChange)));
  for (const auto& s : viewer->Slots) {
    QStringList names;
    // Each canvas also has its own picture and fill for the varied background. They are passed
    // over, which leaves the copied objects. Child order is stacking order for widgets, so
    // comparing the lists also checks that the copies overlap as the originals do.
    for (QObject* o : s.Canvas->children())
      if (o != s.Picture && o != s.Fill) names << o->objectName();
    EXPECT_EQ(names, (QStringList{"s1", "sss1", "iii1", "iii2"}));
    const auto* copy = s.Canvas->findChild<TSmootShape3D*>("sss1");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Brush().Style(), brsGradient);
    EXPECT_EQ(copy->Brush().EndColor(), clr::Yellow);
    EXPECT_EQ(copy->geometry(), shape->geometry());
  }
  // The plain pictures show on the copy where they show on the banner.
  const QImage shown = viewer->Slots[0].Canvas->RenderBanner();
  // The point lies inside the plain picture, which covers 200 to 229 across and 10 to 29 down.
  EXPECT_EQ(QColor(shown.pixel(215, 20)), QColor(Qt::blue));
  const auto* seeThrough = viewer->Slots[0].Canvas->findChild<TNameImage*>("iii2");
  ASSERT_NE(seeThrough, nullptr);
  EXPECT_TRUE(seeThrough->Transparent());
  // The white canvas of the banner is the copies' background with nothing varied.
  EXPECT_EQ(viewer->Slots[2].Canvas->Color(), form->Preview->Color());
}

// A PNG with an alpha channel becomes a plain picture object when it is added; every variation
// of the main window's Power Preview shows it as the banner does, over the banner's own
// background and over varied colours.
TEST_F(PowerViewerTest, APictureWithItsOwnTransparencyShowsOnEveryCanvas) {
  // The picture has a fully transparent margin of four pixels, an opaque orange left half and a
  // half-transparent green right half, so one comparison covers all three degrees of transparency.
  QImage logo(40, 30, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  for (int y = 4; y < 26; ++y)
    for (int x = 4; x < 36; ++x)
      logo.setPixel(x, y, x < 20 ? qRgba(240, 120, 20, 255) : qRgba(20, 160, 60, 128));
  const QString file = testsupport::scratchDir() + "/logo.png";
  ASSERT_TRUE(logo.save(file));
  // The file name is put into the dialog object beforehand, so adding the image finds its choice
  // already made.
  DataModule1->OpenPictureDialog1.FileName = file;
  form->AddImageObject(false);  // the Images tab's Add Image
  auto* picture = form->Preview->findChild<TNameImage*>();
  ASSERT_NE(picture, nullptr);
  // The position fixes the pixels tested below: banner point (160, 25) is picture point (10, 10),
  // in the opaque orange half, and (151, 16) is picture point (1, 1), in the transparent margin.
  picture->move(150, 15);
  const QImage banner = form->Preview->RenderBanner();
  ASSERT_EQ(banner.pixel(160, 25), qRgb(240, 120, 20));

  // The command reaches both dialogs through global pointers. This one is owned by the test and
  // the viewer by the fixture, so both pointers are set to null at the end and none outlives its
  // dialog.
  auto preview = std::make_unique<TdlgPowerPreview>();
  dlgPowerPreview = preview.get();
  dlgPowerViewer = viewer.get();
  // The options dialog answered: five variations of the background only, or of nothing.
  const auto run = [&](TPowerBackground background) {
    // The answer is queued before the click because the click does not return until the options
    // dialog is closed. The timer fires inside that dialog's own event loop, when its controls can
    // be worked.
    QTimer::singleShot(0, [&, background] {
      dlgPowerPreview->suiBackground->SetItemIndex(int(background));
      dlgPowerPreview->SuiSpinEdit1->SetText("5");
      dlgPowerPreview->suiCheckBox1->setChecked(false);
      dlgPowerPreview->suiCheckBox2->setChecked(false);
      dlgPowerPreview->suiButton1->click();
    });
    form->LMDShapeButton50->click();
    EXPECT_TRUE(viewer->isVisible());
  };
  run(TPowerBackground::NoChange);
  for (const auto& s : viewer->Slots)
    EXPECT_EQ(testsupport::ImageDifference(s.Canvas->RenderBanner(), banner), "")
        << s.Canvas->objectName().toStdString();
  // With varied colours the whole image can no longer equal the banner's, so only an opaque and a
  // see-through point are compared.
  run(TPowerBackground::Colors);
  for (const auto& s : viewer->Slots) {
    const QImage shown = s.Canvas->RenderBanner();
    EXPECT_EQ(shown.pixel(160, 25), qRgb(240, 120, 20)) << s.Canvas->objectName().toStdString();
    EXPECT_EQ(QColor(shown.pixel(151, 16)), toQColor(s.Canvas->Color()));  // see-through corner
  }
  viewer->grab().save(testsupport::outputDir() + "/power_viewer_picture.png");
  viewer->hide();
  dlgPowerPreview = nullptr;
  dlgPowerViewer = nullptr;
}

TEST_F(PowerViewerTest, ApplyRecoloursMatchingTextsAndOneUndoTakesItBack) {
  addText("Sale", 5);
  addText("Sale", 60);
  addText("Other", 120);
  // Adding the texts set the flag. It is cleared here so that finding it set later shows that
  // applying a variation did it.
  form->ChangesMade = false;
  const TColor before = mainTexts("Sale")[0]->Font3D().FrontColor();
  const TColor canvasBefore = form->Preview->Color();
  ASSERT_TRUE(viewer->GenerateCombinations(*form, options(5)));
  // A text changed after the run no longer matches its copy.
  mainTexts("Other")[0]->SetCaptionW("Changed");
  // Counted after the caption is changed, so the difference measured later comes from applying
  // alone.
  const int snapshots = form->UndoRedo->Count();

  viewer->Slots[1].Button->click();
  const PowerCombination& r = viewer->Combinations[1];
  // Both texts share the caption "Sale", and both must take the record's font and colour, not just
  // the first one found.
  for (TSmoothLabel3D* t : mainTexts("Sale")) {
    EXPECT_EQ(t->Font().Name(), r.FontName);
    EXPECT_EQ(t->Font().Color(), r.TextColor);
    EXPECT_EQ(t->Font3D().FrontColor(), r.TextColor);
    EXPECT_EQ(t->Font3D().Gradient().BeginColor(), r.TextColor);
  }
  EXPECT_EQ(mainTexts("Changed")[0]->Font3D().FrontColor(), before);
  EXPECT_EQ(form->Preview->Color(), r.BackColor);
  EXPECT_EQ(DataModule1->ColorDialog1.Color, r.BackColor);
  EXPECT_EQ(form->pnlFontColor->Color(), r.TextColor);
  EXPECT_TRUE(form->ChangesMade);
  // Two texts and the background changed, yet only one snapshot is added; a snapshot for each
  // change would need several undos to take back.
  EXPECT_EQ(form->UndoRedo->Count(), snapshots + 1);

  form->UndoButtonClick();
  for (TSmoothLabel3D* t : mainTexts("Sale")) EXPECT_EQ(t->Font3D().FrontColor(), before);
  EXPECT_EQ(form->Preview->Color(), canvasBefore);
  EXPECT_TRUE(testsupport::prompts().empty());
}

TEST_F(PowerViewerTest, GradientVariationShowsOnTheCanvasesAndApplies) {
  // Six records are one more than the canvases, so only the first five are compared here.
  TPowerOptions o = options(6, TPowerBackground::Gradients);
  o.GradientColors = 64;
  o.GradientStyleChoice = 0;
  ASSERT_TRUE(viewer->GenerateCombinations(*form, o));
  for (int k = 0; k < kPowerCanvases; ++k) {
    const auto& s = viewer->Slots[std::size_t(k)];
    const PowerCombination& r = viewer->Combinations[std::size_t(k)];
    // Tested as not hidden instead of visible, since the viewer has not been shown and nothing in
    // it counts as visible yet.
    EXPECT_FALSE(s.Fill->isHidden());
    EXPECT_EQ(s.Fill->StartColor(), r.BackColor);
    EXPECT_EQ(s.Fill->EndColor(), r.EndColor);
    EXPECT_EQ(s.Fill->ColorCount(), 64);
    // Records number the styles from 1 to 9 while the fill's values start at 0, so a record with
    // style 9 must give fill value 8.
    EXPECT_EQ(int(s.Fill->GradientStyle()), r.GradientStyle - 1);
  }
  viewer->Slots[2].Button->click();
  const auto& s = viewer->Slots[2];
  ASSERT_NE(form->LMDGradientFill, nullptr);
  EXPECT_FALSE(form->LMDGradientFill->isHidden());
  EXPECT_EQ(form->LMDGradientFill->StartColor(), s.Fill->StartColor());
  EXPECT_EQ(form->LMDGradientFill->EndColor(), s.Fill->EndColor());
  EXPECT_EQ(form->LMDGradientFill->ColorCount(), 64);
  EXPECT_EQ(form->LMDGradientFill->GradientStyle(), s.Fill->GradientStyle());
  // The project values, the controls and the dialog colours must all follow the applied variation.
  // If one lagged behind, the window would show a setting that differs from the banner.
  EXPECT_EQ(form->ProjectTabValues.BackgroundType, 2);
  EXPECT_EQ(form->suiBackgroundTypeGroup->ItemIndex(), 2);
  EXPECT_EQ(form->cbsuiGradientStyle->currentIndex(), int(s.Fill->GradientStyle()));
  EXPECT_EQ(form->suiSpinEdit3->Value(), 64);
  EXPECT_EQ(DataModule1->GradientBackgroundColor.Color, s.Fill->EndColor());
}

TEST_F(PowerViewerTest, PictureVariationDrawsFromTheSizeFolderAndApplies) {
  const QString folder =
      PowerSizeFolder(form->BackgroundDirectory, form->Preview->width(), form->Preview->height());
  // Sorted by name these are indexes 0 to 3, red, green, blue and yellow. Only 1 and 2 lie between
  // the first and the last.
  makePictures(folder, {"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
  // The real generator over a thousand variations shows only the middle two pictures.
  ASSERT_TRUE(viewer->GenerateCombinations(*form, options(1000, TPowerBackground::Images)));
  QSet<int> drawn;
  for (const PowerCombination& c : viewer->Combinations) drawn << c.PictureIndex;
  EXPECT_EQ(drawn, (QSet<int>{1, 2}));
  // The colours stand in the order of the sorted file names, so a slot's picture tag can be used
  // directly as an index. The tested point (30, 30) lies outside a single 20 by 10 picture, so the
  // picture has to cover the canvas beyond its own size.
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
  for (const auto& s : viewer->Slots)
    EXPECT_EQ(s.Canvas->RenderBanner().pixel(30, 30), colours[s.PictureTag]) << s.PictureTag;

  // The highest draw: the last-but-one picture, c.bmp.
  viewer->SetRandom(highest);
  ASSERT_TRUE(viewer->GenerateCombinations(*form, options(5, TPowerBackground::Images)));
  // The list keeps all four pictures, also the two that are never drawn, so that a picture index
  // means the same place in the list and in the folder.
  ASSERT_EQ(viewer->ThumbnailList1.size(), 4);
  EXPECT_EQ(viewer->Slots[0].PictureTag, 2);
  EXPECT_EQ(viewer->Slots[0].Picture->Picture().Width(), 20);
  viewer->Slots[0].Button->click();
  EXPECT_EQ(DataModule1->OpenBackgroundPictureDialog1.FileName, folder + "/c.bmp");
  EXPECT_EQ(form->Image2->objectName(), "Background");
  EXPECT_EQ(form->ProjectTabValues.BackgroundType, 1);
  // The loading flag must be off again once the picture has been applied.
  EXPECT_FALSE(form->Loading);
  EXPECT_EQ(QColor(form->Preview->RenderBanner().pixel(30, 30)), QColor(Qt::blue));
  // Closing the viewer only empties its picture list.
  viewer->close();
  EXPECT_TRUE(viewer->ThumbnailList1.isEmpty());
  EXPECT_EQ(viewer->CombinationCount, 5);
}

TEST_F(PowerViewerTest, ASizeFolderWithoutAMiddlePictureIsRefusedAndKeepsTheLastRun) {
  ASSERT_TRUE(viewer->GenerateCombinations(*form, options(4)));
  const QString folder =
      PowerSizeFolder(form->BackgroundDirectory, form->Preview->width(), form->Preview->height());
  QDir().mkpath(folder);
  makePictures(folder, {"only.png"});  // not among the pictures the viewer shows
  EXPECT_FALSE(viewer->GenerateCombinations(*form, options(9, TPowerBackground::Images)));
  // Two pictures are a first and a last, neither of which is drawn.
  makePictures(folder, {"a.bmp", "b.bmp"});
  EXPECT_FALSE(viewer->GenerateCombinations(*form, options(9, TPowerBackground::Images)));
  // A refused run has to leave the earlier one whole: the count is still 4, not the 9 asked for,
  // and the options still name colours.
  EXPECT_EQ(viewer->CombinationCount, 4);
  EXPECT_EQ(viewer->Options().Background, TPowerBackground::Colors);
}

TEST_F(PowerViewerTest, MainWindowCommandAsksThenShowsTheViewer) {
  auto preview = std::make_unique<TdlgPowerPreview>();
  dlgPowerPreview = preview.get();
  dlgPowerViewer = viewer.get();
  auto answer = [&](int background) {
    QTimer::singleShot(0, [&, background] {
      // Checked inside the queued answer because the dialog is open only then. It runs on every
      // opening, so the gradient style has to start at "Random" each time.
      EXPECT_EQ(dlgPowerPreview->suicbGradientStyle->currentText(), "Random");
      dlgPowerPreview->suiBackground->SetItemIndex(background);
      dlgPowerPreview->SuiSpinEdit1->SetText("12");
      dlgPowerPreview->suiButton1->click();
    });
  };
  // Pictures for a size with no folder: the message, and no viewer.
  answer(2);
  form->LMDShapeButton50->click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, kNoImages);
  EXPECT_FALSE(viewer->isVisible());
  // The folder is there but holds nothing the viewer can show: the same message.
  QDir().mkpath(
      PowerSizeFolder(form->BackgroundDirectory, form->Preview->width(), form->Preview->height()));
  answer(2);
  // The second attempt goes through the menu action, which has to lead to the same question and
  // the same message as the button.
  form->PowerPreview1->trigger();
  ASSERT_EQ(testsupport::prompts().size(), 2u);
  EXPECT_EQ(testsupport::prompts()[1].text, kNoImages);
  EXPECT_FALSE(viewer->isVisible());

  answer(0);
  form->LMDShapeButton50->click();
  EXPECT_TRUE(viewer->isVisible());
  // The viewer is not modal, so the main window stays usable beside it.
  EXPECT_FALSE(viewer->isModal());
  EXPECT_EQ(viewer->CombinationCount, 12);
  // Cancel leaves the last run as it was.
  const TColor first = viewer->Combinations[0].BackColor;
  QTimer::singleShot(0, [] { dlgPowerPreview->suiButton2->click(); });
  form->LMDShapeButton50->click();
  EXPECT_EQ(viewer->Combinations[0].BackColor, first);
  EXPECT_EQ(testsupport::prompts().size(), 2u);
  viewer->hide();
  dlgPowerPreview = nullptr;
  dlgPowerViewer = nullptr;
}

TEST_F(PowerViewerTest, TheLargestRequestPagesToItsEndAndBack) {
  addText("Sale", 5);
  TPowerOptions o = options(1000, TPowerBackground::Gradients);
  ASSERT_TRUE(viewer->GenerateCombinations(*form, o));
  ASSERT_EQ(viewer->Combinations.size(), 1000u);
  int pages = 1;
  // The button's own state ends the loop. After the first page it takes 199 clicks to switch it
  // off.
  while (viewer->AdvGlowButton3->isEnabled()) {
    viewer->AdvGlowButton3->click();
    ++pages;
  }
  EXPECT_EQ(pages, 200);
  EXPECT_EQ(viewer->FirstShown, 996);
  EXPECT_EQ(viewer->LastShown, 1000);
  EXPECT_EQ(viewer->Slots[4].Label->text(), "1000. Font = " + viewer->Combinations[999].FontName);
  // The fifth slot on the last page stands for record 996 + 4 = 1000, held at index 999. Applying
  // must add the page's start to the slot number; the slot number alone would pick record 5.
  viewer->Slots[4].Button->click();
  EXPECT_EQ(form->LMDGradientFill->StartColor(), viewer->Combinations[999].BackColor);
  while (viewer->AdvGlowButton4->isEnabled()) viewer->AdvGlowButton4->click();
  EXPECT_EQ(viewer->FirstShown, 1);
}
