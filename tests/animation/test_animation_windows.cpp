// What the three animation windows do alike, driven through their own buttons and keys: a file
// name of blanks typed into the save dialog is no name, Escape closes the window, and the two
// lists draw each thumbnail inside its own cell, clear of the row number and the next column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "animation/animation_grid.h"
#include "animation/frame_by_frame/frame_animation.h"
#include "animation/main_window_fixture.h"
#include "animation/one_step/one_step_animation.h"
#include "animation/qva_file.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "codecs/gif/gif_build.h"
#include "objects/art_panel.h"
#include "platform/text_file.h"
#include "platform/widgets/spin_field.h"

namespace {
QString WriteGif(const QString& path, QRgb colour, QSize size = {48, 16}) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(colour);
  TGIFBuilder gif(1);
  gif.AddFrame(picture, 0, 0);
  gif.SaveToFile(path);
  return path;
}

class AnimationWindows : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    form->SaveDirectory = dir + "saved/";
    QDir().mkpath(form->SaveDirectory);
    form->Crunch = false;
    form->Preview->resize(48, 16);
    oneStep = std::make_unique<TfrmOneStepAnimation>();
    frmOneStepAnimation = oneStep.get();
    frames = std::make_unique<TfrmAnimation>();
    frmAnimation = frames.get();
    slides = std::make_unique<TfrmTransitionAnimation>();
    frmTransitionAnimation = slides.get();
    form->OneStep.Show = [this] { oneStep->ShowFromMainWindow(); };
  }
  void TearDown() override {
    oneStep.reset();
    frames.reset();
    slides.reset();
    frmOneStepAnimation = nullptr;
    frmAnimation = nullptr;
    frmTransitionAnimation = nullptr;
    MainWindowFixture::TearDown();
  }
  struct Window {
    const char* name;
    QWidget* window;
    QPushButton* save;
    QString noNameMessage;
  };
  // Each window shown with something to save.
  std::vector<Window> Windows() {
    form->OneStep.Show();
    frames->ShowFromMainWindow();
    frames->AddImage(WriteGif(dir + "red.gif", 0xFFFF0000));
    slides->ShowFromMainWindow();
    slides->AddFile(WriteGif(dir + "blue.gif", 0xFF0000FF));
    slides->AddFile(WriteGif(dir + "green.gif", 0xFF00FF00));
    return {{"one step", oneStep.get(), oneStep->LMDShapeButton1,
             "Please enter a file name for the animation."},
            {"frame by frame", frames.get(), frames->LMDShapeButton48,
             "Please enter a file name for the animation."},
            {"slide show", slides.get(), slides->LMDShapeButton48,
             "Please enter a file name for the slide show."}};
  }
  // Clicks `button`; the save dialog that opens gets `keys` typed as its file name and Return.
  // Any other modal window (an overwrite question) is noted and closed, so nothing hangs.
  void SaveTyping(QPushButton* button, const QString& keys) {
    bool answered = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
      if (!name || answered) {
        ++otherModals;
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        return;
      }
      answered = true;
      name->setFocus();
      name->selectAll();
      QTest::keyClick(name, Qt::Key_Delete);
      QTest::keyClicks(name, keys);
      // Queued: a question the dialog asks on Return is answered by the next tick.
      QMetaObject::invokeMethod(
          name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
    });
    answer.start(20);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(answered);
  }
  static QStringList Messages() {
    QStringList texts;
    for (const PromptRequest& p : testsupport::prompts()) texts << p.text;
    return texts;
  }

  // A save previews the page in the browser: a stand-in takes it, never the system's opener,
  // whose failure to start a browser would be told whenever it came.
  testsupport::RecordingToolOnPath opener{QStringLiteral("xdg-open")};
  std::unique_ptr<TfrmOneStepAnimation> oneStep;
  std::unique_ptr<TfrmAnimation> frames;
  std::unique_ptr<TfrmTransitionAnimation> slides;
  int otherModals = 0;
};
}  // namespace

TEST_F(AnimationWindows, AFileNameOfBlanksIsNoNameAndNothingIsWritten) {
  for (const Window& w : Windows()) {
    SCOPED_TRACE(w.name);
    for (TFileDialog* d : {&DataModule1->SaveDialog2, &DataModule1->dlgSaveAnimatedGIF}) {
      d->InitialDir = form->SaveDirectory;
      d->FileName.clear();
    }
    testsupport::clearPrompts();
    SaveTyping(w.save, "   ");
    EXPECT_EQ(Messages(), QStringList{w.noNameMessage});
    EXPECT_EQ(QDir(form->SaveDirectory).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(form->QvdDirectory).entryList(QDir::Files | QDir::Hidden), QStringList());
    // A name with letters is saved as usual.
    testsupport::clearPrompts();
    SaveTyping(w.save, " named ");
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(form->SaveDirectory + " named .gif"));
    EXPECT_EQ(otherModals, 0);
    QDir(form->SaveDirectory).removeRecursively();
    QDir(form->QvdDirectory).removeRecursively();
    QDir().mkpath(form->SaveDirectory);
    QDir().mkpath(form->QvdDirectory);
  }
}

// Escape closes each window, from whichever of its controls has the focus, as it closes the
// program's dialogs; a key the window does not use leaves it open.
TEST_F(AnimationWindows, EscapeClosesTheWindowFromAnyOfItsControls) {
  for (const Window& w : Windows()) {
    SCOPED_TRACE(w.name);
    QList<QWidget*> controls;
    for (QWidget* c : w.window->findChildren<QWidget*>())
      if (c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus) controls << c;
    ASSERT_GE(controls.size(), 5);
    for (QWidget* control : controls) {
      SCOPED_TRACE(control->metaObject()->className() +
                   (" " + control->objectName()).toStdString());
      w.window->show();
      w.window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
      control->setFocus();
      QWidget* focused = QApplication::focusWidget();
      ASSERT_NE(focused, nullptr);
      QTest::keyClick(focused, Qt::Key_F12);
      EXPECT_TRUE(w.window->isVisible());
      QTest::keyClick(focused, Qt::Key_Escape);
      EXPECT_FALSE(w.window->isVisible());
    }
  }
}

// A list of 2000 banners (468 x 60, thumbnails 234 wide) in each list window, scrolled to its
// end and rendered: in every row in view the thumbnail's colour is inside the picture cell only,
// and the number column holds the widest number whole.
TEST_F(AnimationWindows, TheListsDrawEachThumbnailInsideItsOwnCell) {
  const QRgb magenta = 0xFFFF00FF;
  const QString banner = WriteGif(dir + "banner.gif", magenta, {468, 60});
  constexpr int kRows = 2000;
  qva::FrameList frameList;
  qva::SlideList slideList;
  frameList.loop = slideList.loop = "0";
  for (int i = 1; i <= kRows; ++i) {
    frameList.rows.append({i, "150", 0, banner, 0});
    slideList.rows.append({i, "150", "No Animation", banner, 0});
  }
  textfile::WriteLines(dir + "frames.qva", qva::FrameListLines(frameList));
  textfile::WriteLines(dir + "slides.qva", qva::SlideListLines(slideList));
  frames->ShowFromMainWindow();
  ASSERT_TRUE(frames->OpenFile(dir + "frames.qva"));
  slides->ShowFromMainWindow();
  slides->OpenFile(dir + "slides.qva");
  const std::pair<const char*, TAnimationGrid*> grids[] = {
      {"frame by frame", frames->AdvStringGrid1}, {"slide show", slides->AdvStringGrid1}};
  for (const auto& [name, grid] : grids) {
    SCOPED_TRACE(name);
    ASSERT_EQ(grid->List().Count(), kRows);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    grid->window()->grab().save(testsupport::outputDir() +
                                QStringLiteral("/list_window_%1.png").arg(name).replace(' ', '_'));
    const QImage shown = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.save(testsupport::outputDir() +
               QStringLiteral("/list_thumbnails_%1.png").arg(name).replace(' ', '_'));
    const int widest = grid->fontMetrics().horizontalAdvance(QString::number(kRows));
    EXPECT_GE(grid->columnWidth(TAnimationGrid::kNumberColumn), widest + 4);
    const int first = grid->rowAt(0), last = grid->rowAt(grid->viewport()->height() - 1);
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first);
    EXPECT_EQ(grid->rowAt(shown.height() - 1), kRows - 1) << "scrolled to the end";
    for (int row = first; row <= last; ++row) {
      for (int column = 0; column < TAnimationGrid::kPathColumn; ++column) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column)) & shown.rect();
        int seen = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
          for (int x = cell.left(); x <= cell.right(); ++x) seen += shown.pixel(x, y) == magenta;
        if (column == TAnimationGrid::kImageColumn) {
          if (cell.height() >= 20) {
            EXPECT_GT(seen, 0) << "row " << row;
          }
        } else {
          EXPECT_EQ(seen, 0) << "row " << row << " column " << column;
        }
      }
    }
  }
}
