// The slide-show window driven headless: a three-picture show saved through the save dialog
// and decoded by ImageMagick, its list file reopened from the recent files, the refusals, the
// kept column widths and the window as a user sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "animation/animation_grid.h"
#include "animation/animation_list_commands.h"
#include "animation/main_window_fixture.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "codecs/gif/gif_build.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/text_file.h"
#include "platform/widgets/spin_field.h"
#include "support/test_support.h"

namespace {
constexpr QRgb kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00, kRed = 0xFFFF0000;

QImage Flat(int w, int h, QRgb c) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c);
  return image;
}

// The folder must end in a separator, since the name is simply appended. Returning the path lets a
// test write a picture and add it in one call.
QString WriteGif(const QString& dir, const QString& name, const QImage& picture) {
  const QString path = dir + name;
  TGIFBuilder gif(1);
  gif.AddFrame(picture, 0, 0);
  gif.SaveToFile(path);
  return path;
}

// Alpha is forced to opaque before the comparison, so pixels match by colour alone and the colour
// passed in must have full alpha, as the constants above do.
int CountColour(const QImage& image, QRgb c) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) | 0xFF000000u) == c;
  return n;
}

// Holds the slide-show window on top of the main window of the base fixture. Tests either call the
// window's methods directly or go through ThroughDialog where a file dialog will block; message
// prompts are recorded by the test support and read back through Messages.
class SlideShowWindow : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    form->SaveDirectory = dir + "saved/";
    QDir().mkpath(form->SaveDirectory);
    MakeWindow();
    // The lambda reads the window member when it is called, so it still reaches the right window
    // after MakeWindow has replaced it.
    form->SlideShow.Show = [this] { window->ShowFromMainWindow(); };
    // The program's routing of recent lists, the frame-by-frame window left out.
    form->AnimationLists.OpenSlideShowList = [this](const QString& path) {
      window->ShowFromMainWindow();
      window->OpenFile(path);
    };
    form->AnimationLists.OpenList = [this](const QString& path) {
      animlist::OpenListFile(path, {}, form->AnimationLists.OpenSlideShowList);
    };
    // Cleared last, so that a test counts only the prompts it causes itself.
    testsupport::clearPrompts();
  }
  void TearDown() override {
    // The slide-show window goes before the base fixture takes the main window down, and the
    // global pointer is cleared so that it does not outlive its window.
    window.reset();
    frmTransitionAnimation = nullptr;
    MainWindowFixture::TearDown();
  }
  void MakeWindow() {
    // The old window is destroyed before the next is built, so the two do not overlap and the new
    // one starts from the settings the old one left behind.
    window.reset();
    window = std::make_unique<TfrmTransitionAnimation>();
    frmTransitionAnimation = window.get();
  }
  // Three 80x60 pictures: A (200, "Alpha Blend"), B (100, "No Animation"), C (150, "Push Left").
  void AddThree() {
    window->AddFile(WriteGif(dir, "a.gif", Flat(80, 60, kBlue)));
    window->AddFile(WriteGif(dir, "b.gif", Flat(80, 60, kYellow)));
    window->AddFile(WriteGif(dir, "c.gif", Flat(80, 60, kRed)));
    // Rows 0 to 2 are addressed directly, so the list has to be empty when AddThree is called.
    TAnimationGrid& grid = *window->AdvStringGrid1;
    const std::pair<const char*, const char*> cells[] = {
        {"200", "Alpha Blend"}, {"100", "No Animation"}, {"150", "Push Left"}};
    for (int i = 0; i < 3; ++i) {
      grid.DelayEditor(i)->SetText(QString::fromLatin1(cells[i].first));
      grid.SetTransition(i, QString::fromLatin1(cells[i].second));
    }
  }
  // Runs `action`, which opens a file dialog; the dialog's proposed file is kept and `chosen`
  // accepted (an empty `chosen` cancels). Any other modal window is counted and rejected.
  QString ThroughDialog(const std::function<void()>& action, const QString& chosen) {
    // Stays empty when no file dialog appears.
    QString proposed;
    QTimer answer;
    // The action blocks inside the dialog's own event loop, so the answer has to come from a timer
    // running in that loop. Ticks with no modal window open do nothing, and the timer ends with
    // this function.
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) {
        ++otherModals;
        // The modal is known only as a QWidget, which has no reject, so the slot is called by
        // name. Leaving the window open would hang the test.
        QMetaObject::invokeMethod(modal, "reject");
        return;
      }
      // Read before the answer is given, because accepting another file changes the selection.
      proposed = dialog->selectedFiles().value(0);
      if (chosen.isEmpty()) {
        dialog->reject();
        return;
      }
      testsupport::acceptFileDialog(dialog, chosen);
    });
    // Must be started before the action, which does not return until its dialog is closed.
    answer.start(20);
    action();
    return proposed;
  }
  QStringList Messages() const {
    QStringList texts;
    for (const PromptRequest& p : testsupport::prompts()) texts << p.text;
    return texts;
  }

  std::unique_ptr<TfrmTransitionAnimation> window;
  // Adds up over all the ThroughDialog calls of one test; each test gets a fresh fixture and so
  // starts at 0.
  int otherModals = 0;
};
}  // namespace

TEST_F(SlideShowWindow, ThreePictureShowSavesDecodesAndReopensFromTheRecentFiles) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "identify"}));
  AddThree();
  EXPECT_EQ(window->SlideSize, QSize(80, 60));
  window->suiCheckBox1->setChecked(false);
  form->TntEdit1->setText("Sale: 50% / today");
  const QString gif = dir + "saved/show.gif";
  const QString proposed = ThroughDialog([this] { window->LMDShapeButton48Click(); }, gif);
  // The proposed name is the banner text with "a", filtered as the one-step window does.
  EXPECT_EQ(QFileInfo(proposed).completeBaseName(), form->FilterFileName("Sale: 50% / todaya"));
  EXPECT_EQ(otherModals, 0);
  EXPECT_TRUE(testsupport::prompts().empty()) << Messages().join('\n').toStdString();
  ASSERT_TRUE(QFileInfo(gif).isFile());

  // Each picture for its display time, the transition frames between, the last back to the first.
  QByteArray out;
  ASSERT_EQ(testsupport::run("identify", {"-format", "%T,", gif}, &out), 0);
  // Twelve frames: A for 200, five blend frames, B for 100, C for 150 straight after it because B
  // has no animation, then four push frames leading back to A.
  EXPECT_EQ(out, "200,10,10,10,10,10,100,150,10,10,10,10,");
  const QString frames = testsupport::scratchDir();
  // Coalescing turns each stored frame into the full picture as shown, so whole-picture colour
  // counts hold. The two-digit numbers make name order the same as frame order.
  ASSERT_EQ(testsupport::run("convert", {gif, "-coalesce", frames + "/f%02d.png"}), 0);
  const QStringList files = QDir(frames).entryList({"f*.png"}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 12);
  auto frame = [&](int k) { return QImage(frames + "/" + files[k]); };
  EXPECT_EQ(CountColour(frame(0), kBlue), 80 * 60);
  EXPECT_EQ(CountColour(frame(6), kYellow), 80 * 60);
  EXPECT_EQ(CountColour(frame(7), kRed), 80 * 60);
  // The last push frame has almost arrived at A: more than 78 of the 80 columns' worth of pixels
  // are already blue.
  EXPECT_GT(CountColour(frame(11), kBlue), 78 * 60);

  // The list file lies in the project folder and heads the recent files.
  const QString list = form->QvdDirectory + "show.QVA";
  QFile raw(list);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  // FF FE is the byte order mark of little-endian UTF-16.
  EXPECT_TRUE(raw.read(2) == QByteArray("\xFF\xFE", 2));
  raw.close();
  const QStringList lines = textfile::ReadLines(list);
  EXPECT_EQ(lines.size(), 26);
  // Indices count from 0, and value gives an empty string for a missing line, so a short list
  // fails the comparison instead of stopping the run.
  EXPECT_EQ(lines.value(6), "Type=Transition");
  EXPECT_EQ(lines.value(10), "Animation=Alpha Blend");
  EXPECT_EQ(form->File1, list);
  EXPECT_EQ(DataModule1->dlgSaveAnimatedGIF.InitialDir, QFileInfo(gif).absolutePath());

  // Reopened from the recent files after the list was cleared: the same rows.
  const QList<qva::SlideRow> saved = window->SlideRows();
  // The answer to the clearing question has to be queued before the click that asks it.
  testsupport::queuedAnswers().push_back({mrYes, {}});
  ASSERT_TRUE(window->LMDShapeButton45Click());
  EXPECT_TRUE(DataModule1->dlgSaveAnimatedGIF.FileName.isEmpty());
  // Emptied by hand so that the size checked after reopening can only come from the reopened list.
  window->SlideSize = {};
  // The path arrives at the handlers set in SetUp, which show the window before loading the list;
  // hence the visibility check.
  form->openfilefrommenuclick(nullptr, list);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->SlideRows(), saved);
  EXPECT_EQ(window->SlideSize, QSize(80, 60));
  EXPECT_EQ(DataModule1->dlgSaveAnimatedGIF.FileName, gif);

  window->grab().save(testsupport::outputDir() + "/slide_show_three_rows.png");
}

// "Add Image" with several pictures picked at once adds each, in the order picked; a picture that
// cannot be read among them is told and the others are still added.
TEST_F(SlideShowWindow, AddImageAddsEveryPicturePicked) {
  const QString folder = form->SaveDirectory;  // where the dialog opens
  WriteGif(folder, "a.gif", Flat(80, 60, kBlue));
  WriteGif(folder, "b.gif", Flat(80, 60, kYellow));
  QFile broken(folder + "broken.gif");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // Only the six signature bytes, with no screen size or picture after them, so reading the file
  // has to fail.
  broken.write("GIF89a");
  broken.close();
  WriteGif(folder, "c.gif", Flat(80, 60, kRed));
  // Several quoted names in one line are how Qt's file dialog takes a multiple choice; they are
  // looked up in the folder it shows. The order b, a, c is not alphabetical, so sorting the names
  // on the way would show.
  ThroughDialog([this] { window->Button1->click(); }, R"("b.gif" "a.gif" "broken.gif" "c.gif")");
  EXPECT_EQ(otherModals, 0);
  QStringList added;
  for (const TAnimationRow& row : window->AdvStringGrid1->List().Rows())
    added << QFileInfo(row.path).fileName();
  EXPECT_EQ(added, QStringList({"b.gif", "a.gif", "c.gif"}));
  ASSERT_EQ(testsupport::prompts().size(), 1u) << Messages().join('\n').toStdString();
  EXPECT_TRUE(Messages()[0].contains("broken.gif")) << Messages()[0].toStdString();
}

TEST_F(SlideShowWindow, SaveNeedsTwoPicturesAndAskForNothingElse) {
  for (int rows = 0; rows < 2; ++rows) {
    SCOPED_TRACE(rows);
    testsupport::clearPrompts();
    // A real target is passed although no dialog is expected: if one did open, it would be
    // accepted, and the check for never.gif at the end could catch the result.
    ThroughDialog([this] { window->LMDShapeButton48Click(); }, dir + "never.gif");
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    EXPECT_EQ(testsupport::prompts()[0].text, "At least 2 images are needed.");
    // Added after the checks, so the first round saves with no picture and the second with one.
    window->AddFile(WriteGif(dir, "a.gif", Flat(20, 10, kRed)));
  }
  EXPECT_EQ(otherModals, 0);
  EXPECT_FALSE(QFileInfo::exists(dir + "never.gif"));
}

TEST_F(SlideShowWindow, PictureGoneBeforeTheSaveEndsItBeforeAnythingIsWritten) {
  AddThree();
  window->suiCheckBox1->setChecked(false);
  // The row is still in the list, but the save needs the picture's file.
  ASSERT_TRUE(QFile::remove(dir + "b.gif"));
  EXPECT_FALSE(window->SaveToFile(dir + "saved/show.gif"));
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(dir + "saved/show.gif"));
  const QString list = form->QvdDirectory + "show.QVA";
  EXPECT_FALSE(QFileInfo::exists(list));
  for (const QString& recent : {form->File1, form->File2, form->File3, form->File4})
    EXPECT_NE(recent, list);
}

TEST_F(SlideShowWindow, OpenKeepsAListTheUserDidNotClear) {
  AddThree();
  window->suiCheckBox1->setChecked(false);
  ASSERT_TRUE(window->SaveToFile(dir + "saved/show.gif"));
  // A fourth row makes the list differ from the saved file of three, so the final comparison tells
  // an untouched list from a reloaded one.
  window->AddFile(WriteGif(dir, "d.gif", Flat(80, 60, kBlue)));
  const QList<qva::SlideRow> four = window->SlideRows();
  testsupport::clearPrompts();
  testsupport::queuedAnswers().push_back({mrNo, {}});
  window->OpenFile(form->QvdDirectory + "show.QVA");
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text,
            "Are you sure you want to clear all images from the list?");
  EXPECT_EQ(window->SlideRows(), four);
}

TEST_F(SlideShowWindow, ColumnWidthsStartAsDesignedAndAreKeptInTheirOwnKey) {
  QHeaderView* header = window->AdvStringGrid1->horizontalHeader();
  EXPECT_EQ(header->sectionSize(TAnimationGrid::kNumberColumn), 20);
  EXPECT_EQ(header->sectionSize(TAnimationGrid::kDelayColumn), 86);
  EXPECT_EQ(header->sectionSize(TAnimationGrid::kThirdColumn), 160);
  EXPECT_TRUE(window->AdvStringGrid1->isColumnHidden(TAnimationGrid::kPathColumn));
  EXPECT_TRUE(window->AdvStringGrid1->isColumnHidden(TAnimationGrid::kFrameColumn));
  EXPECT_EQ(header->sectionResizeMode(TAnimationGrid::kImageColumn), QHeaderView::Stretch);
  window->AdvStringGrid1->setColumnWidth(TAnimationGrid::kDelayColumn, 120);
  window->AdvStringGrid1->setColumnWidth(TAnimationGrid::kThirdColumn, 190);
  MakeWindow();
  // The earlier header belonged to the destroyed window, so it has to be fetched again.
  header = window->AdvStringGrid1->horizontalHeader();
  EXPECT_EQ(header->sectionSize(TAnimationGrid::kDelayColumn), 120);
  EXPECT_EQ(header->sectionSize(TAnimationGrid::kThirdColumn), 190);
  EXPECT_TRUE(window->AdvStringGrid1->isColumnHidden(TAnimationGrid::kPathColumn));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 8\\SlideShowCols", false));
  // Col2 holds the width given to the delay column above.
  EXPECT_EQ(reg.ReadInteger("Col2"), 120);
  // The program's own key holds none of them.
  TRegistry own;
  ASSERT_TRUE(own.OpenKey("SOFTWARE\\Quorvex 9", true));
  EXPECT_FALSE(own.ValueExists("Col2"));
}

TEST_F(SlideShowWindow, MainWindowCommandCopiesTheSaveOptionsAndShowsTheWindow) {
  // The two boxes get opposite values, so options copied crosswise would show.
  form->suiCheckBox2->setChecked(false);
  form->suiCheckBox5->setChecked(true);
  form->suiButton10->click();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->suiCheckBox1->isChecked());
  EXPECT_TRUE(window->suiCheckBox2->isChecked());
  // The click unticks the box, and the main window's flag has to follow it at once.
  window->suiCheckBox2->click();
  EXPECT_FALSE(form->ImageShackAfterSave);
  ASSERT_NE(form->SlideShow1, nullptr);
  EXPECT_EQ(form->SlideShow1->text(), "Slide Show");
  // Hidden again so that the next visibility check speaks for the menu entry and not for the
  // button.
  window->hide();
  form->SlideShow1->trigger();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(SlideShowWindow, FrameListOpenedHereGivesNoAnimationRowsAndARefusedFileIsTold) {
  qva::FrameList frames;
  frames.outputFile = dir + "saved/frames.gif";
  frames.loop = "3";
  for (const char* name : {"a.gif", "b.gif"}) {
    qva::FrameRow row;
    row.delay = "40";
    row.disposal = 2;
    row.name = WriteGif(dir, QString::fromLatin1(name), Flat(30, 20, kRed));
    frames.rows.append(row);
  }
  const QString list = dir + "frames.qva";
  textfile::WriteLines(list, qva::FrameListLines(frames));
  window->OpenFile(list);
  const QList<qva::SlideRow> rows = window->SlideRows();
  ASSERT_EQ(rows.size(), 2);
  // The frame's delay becomes the display time of the row, the list's loop count goes to the spin
  // field, and the slide size comes from the 30x20 pictures.
  for (const qva::SlideRow& row : rows) {
    EXPECT_EQ(row.transition, "No Animation");
    EXPECT_EQ(row.displayTime, "40");
  }
  EXPECT_EQ(window->SuiSpinEdit1->Text(), "3");
  EXPECT_EQ(window->SlideSize, QSize(30, 20));

  // A file with neither tag is refused with the message; no row is made.
  const QString broken = dir + "broken.qva";
  textfile::WriteLines(broken, {"QVA", "QVA Version 2.00", "FileName=x.gif"});
  testsupport::clearPrompts();
  // Two rows are listed by now, so opening asks first whether to clear them. The refusal is
  // therefore the second prompt, and the list is empty afterwards because the answer was Yes.
  testsupport::queuedAnswers().push_back({mrYes, {}});
  window->OpenFile(broken);
  ASSERT_EQ(testsupport::prompts().size(), 2u);
  EXPECT_EQ(testsupport::prompts()[1].text, qva::kRefusedMessage);
  EXPECT_TRUE(window->SlideRows().isEmpty());
}

namespace {
// Bands of unequal height, each its own colour, so a row out of place or a mirrored stretch
// of rows shows.
QImage Bands(int w, int h, int hue) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0, band = 0, next = 0; y < h; ++y) {
    // Bands are 4, 5, 6 and 3 rows high in turn: the first covers rows 0 to 3, the second rows 4
    // to 8. A side of 60 gives 14 bands, few enough colours for a GIF palette.
    if (y == next) next += 3 + ++band % 4;
    // The remainders keep saturation and value below 250, inside the range fromHsv accepts.
    const QRgb c = QColor::fromHsv(hue, 90 + band * 37 % 160, 110 + band * 53 % 140).rgb();
    for (int x = 0; x < w; ++x) image.setPixel(x, y, c);
  }
  return image;
}
// d when `frame` is `top` moved up by d rows with `bottom` following below it; -1 when no d
// gives the frame.
int ScrolledUpBy(const QImage& frame, const QImage& top, const QImage& bottom) {
  const int h = frame.height();
  // Compares one whole row of each picture by colour, leaving alpha out; both must have the same
  // width.
  auto same = [](const QImage& a, int ya, const QImage& b, int yb) {
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, ya) | 0xFF000000u) != (b.pixel(x, yb) | 0xFF000000u)) return false;
    return true;
  };
  // Tries every shift from 0, all top, to h, all bottom, and returns the smallest that fits. With
  // h = 60 and d = 15, rows 0 to 44 must be rows 15 to 59 of the top picture and rows 45 to 59
  // rows 0 to 14 of the bottom one.
  for (int d = 0; d <= h; ++d) {
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
      ok = y < h - d ? same(frame, y, top, y + d) : same(frame, y, bottom, y - (h - d));
    if (ok) return d;
  }
  return -1;
}
}  // namespace

TEST_F(SlideShowWindow, ScrollUpAndDownMoveThePicturesWhole) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const int side = 60;
  // The same band heights in two hues, so a row of one picture cannot pass for a row of the other.
  const QImage a = Bands(side, side, 10), b = Bands(side, side, 220);
  window->ShowFromMainWindow();
  window->AddFile(WriteGif(dir, "a.gif", a));
  window->AddFile(WriteGif(dir, "b.gif", b));
  window->suiCheckBox1->setChecked(false);
  window->suiCheckBox2->setChecked(false);
  form->Crunch = false;
  std::vector<std::vector<QImage>> shown;
  for (const bool up : {true, false}) {
    SCOPED_TRACE(up ? "Scroll Up" : "Scroll Down");
    window->AdvStringGrid1->SetTransition(0, up ? "Scroll Up" : "Scroll Down");
    // With no animation on the second row, the only frames between pictures are those of the
    // scroll from A to B.
    window->AdvStringGrid1->SetTransition(1, "No Animation");
    const QString gif = dir + (up ? "up.gif" : "down.gif");
    testsupport::clearPrompts();
    ThroughDialog([this] { QTest::mouseClick(window->LMDShapeButton48, Qt::LeftButton); }, gif);
    ASSERT_TRUE(testsupport::prompts().empty()) << Messages().join('\n').toStdString();
    const QString folder = testsupport::scratchDir();
    ASSERT_EQ(testsupport::run("convert", {gif, "-coalesce", folder + "/f%02d.png"}), 0);
    shown.emplace_back();
    int partWay = 0;
    for (const QString& file : QDir(folder).entryList({"f*.png"}, QDir::Files, QDir::Name)) {
      SCOPED_TRACE(file.toStdString());
      const QImage frame(folder + "/" + file);
      ASSERT_EQ(frame.size(), a.size());
      shown.back().push_back(frame);
      // Both pictures whole and in order, one above the other: going up, A leaves at the top
      // as B comes in below; going down, B comes in from above.
      const int d = up ? ScrolledUpBy(frame, a, b) : ScrolledUpBy(frame, b, a);
      EXPECT_GE(d, 0);
      // Shifts of 0 and 60 are a whole picture standing still; only frames showing part of both
      // count.
      partWay += d > 0 && d < side;
    }
    // A save that left the scroll out would pass every shift check above, so some frames must be
    // caught in between.
    EXPECT_GE(partWay, 3);
  }
  // The frames side by side, a row for each direction, for a person to look at.
  QImage sheet(12 * (side + 4), 2 * (side + 4), QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter paint(&sheet);
  for (size_t r = 0; r < shown.size(); ++r)
    for (size_t k = 0; k < shown[r].size() && k < 12; ++k)
      paint.drawImage(int(k) * (side + 4), int(r) * (side + 4), shown[r][k]);
  // The painter has to let go of the image before it is saved.
  paint.end();
  sheet.save(testsupport::outputDir() + "/slide_show_scroll_frames.png");
  window->hide();
}

TEST_F(SlideShowWindow, ASaveThatCannotStartSaysWhy) {
  AddThree();
  // Three pictures are listed, so the rule of at least two is met and the empty name is the one
  // thing left to refuse.
  EXPECT_FALSE(window->SaveToFile(QString()));
  EXPECT_EQ(Messages(), QStringList{"Please enter a file name for the slide show."});
}
