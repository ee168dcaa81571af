// The animation lists' rows: frames composed as ImageMagick coalesces them, imports frame by
// frame, the row commands, rows read back from a list file, and the grid that shows them.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QRadioButton>
#include <QTest>

#include "animation/animation_grid.h"
#include "animation/animation_list.h"
#include "animation/animation_list_commands.h"
#include "animation/gif_frames.h"
#include "animation/list_test_util.h"
#include "codecs/gif/gif_image.h"
#include "platform/widgets/spin_field.h"

namespace {

// The order of the three texts is the number a row stores as its disposal: 0 left in place, 1
// background, 2 previous. These are not the GIF format's own codes, where the same choices are 1,
// 2 and 3.
TAnimationGridColumns RefreshColumns() {
  return {"Speed         (1/100 sec)",
          "Frame Refresh Option",
          TAnimationGridColumns::Third::RefreshRadios,
          {"Image left in place", "Restore background", "Restore previous image"}};
}

// Gives each row as file name and frame, such as "red.gif:0", so that one comparison checks both
// the order and the number of rows.
QStringList Frames(const TAnimationList& list) {
  QStringList out;
  for (const TAnimationRow& r : list.Rows())
    out << QFileInfo(r.path).fileName() + ":" + QString::number(r.frame);
  return out;
}

}  // namespace

TEST(GifFrames, ComposedFramesAreImageMagicksCoalescedFrames) {
  SKIP_WITHOUT_TESTDATA();
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  QStringList files = {listtest::MakeDisposalGif(testsupport::scratchDir())};
  const QDir suite(testsupport::testdataDir() + "/gif-suite");
  // ImageMagick refuses the file whose frames leave the screen.
  for (const QString& name : suite.entryList({"animated_*.gif"}))
    if (!name.contains("out_of_bounds")) files << suite.filePath(name);
  int checked = 0;
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    TGIFImage gif;
    gif.LoadFromFile(file);
    const std::vector<QImage> ours = gifframes::ComposeFrames(gif);
    const std::vector<QImage> theirs = listtest::Coalesce(file);
    // The loop indexes both vectors by the same i, so a differing count has to stop the test here.
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(listtest::Differences(ours[i], theirs[i]), 0) << "frame " << i;
      ++checked;
    }
  }
  // The disposal GIF alone gives five frames, so this fails if the suite's files are not found.
  EXPECT_GT(checked, 20);
}

TEST(GifFrames, AnyGifOfSeveralFramesIsAnAnimation) {
  const QString dir = testsupport::scratchDir();
  const QString a = listtest::MakeStillGif(dir, "a.gif", "red");
  const QString b = listtest::MakeStillGif(dir, "b.gif", "blue");
  // Two frames, each with only a control block, no loop block.
  ASSERT_EQ(
      testsupport::run("gifsicle", {"-m", "--no-loopcount", "-d5", a, b, "-o", dir + "/two.gif"}),
      0);
  // A single frame, but with a loop block.
  ASSERT_EQ(testsupport::run("gifsicle", {"--loopcount=0", a, "-o", dir + "/looped.gif"}), 0);
  // The looped still counts as an animation too, so the number of frames is not the only thing
  // that decides. The plain still has neither several frames nor a loop block.
  const struct {
    QString file;
    bool animated;
  } cases[] = {{a, false}, {dir + "/two.gif", true}, {dir + "/looped.gif", true}};
  for (const auto& c : cases) {
    TGIFImage gif;
    gif.LoadFromFile(c.file);
    EXPECT_EQ(gifframes::IsAnimatedGif(gif), c.animated) << c.file.toStdString();
  }
}

TEST(AnimationList, AnImportGivesOneRowPerFrameWithItsDelayRefreshAndPicture) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  const QString dir = testsupport::scratchDir();
  const QString gif = listtest::MakeDisposalGif(dir);
  TAnimationList list;
  // The still goes in first so that the import starts at row 1, and a firstRow that ignored the
  // rows already there would show.
  list.AddFile(listtest::MakeStillGif(dir, "still.gif", "green"));
  const TAnimationList::TAdded added = list.AddFile(gif);
  EXPECT_TRUE(added.animated);
  EXPECT_EQ(added.firstRow, 1);
  EXPECT_EQ(added.count, 5);
  EXPECT_EQ(added.loopSpin, 3);  // loop count 2 plays three times
  EXPECT_EQ(added.screen, QSize(40, 30));
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Row(0).delay, "150");
  EXPECT_EQ(list.Row(0).frame, 0);
  const std::vector<QImage> coalesced = listtest::Coalesce(gif);
  // None and asis both become choice 0, so the row does not tell which of the two the file held.
  const int choices[] = {0, 0, 1, 2, 0};  // disposals none, asis, background, previous, asis
  for (int k = 0; k < 5; ++k) {
    const TAnimationRow& row = list.Row(k + 1);
    EXPECT_EQ(row.frame, k);
    // The five frames have the delays 10, 20, 30, 40 and 50, so a shifted or repeated delay would
    // not match.
    EXPECT_EQ(row.delay, QString::number(10 * (k + 1)));
    EXPECT_EQ(row.disposal, choices[k]) << k;
    EXPECT_EQ(row.path, gif);
    EXPECT_EQ(listtest::Differences(row.thumbnail, coalesced[size_t(k)]), 0) << k;
  }
}

TEST(AnimationList, ABrokenFileAddsNothing) {
  const QString dir = testsupport::scratchDir();
  QFile f(dir + "/broken.gif");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("GIF89a\x10\x00");
  f.close();
  TAnimationList list;
  for (const QString& path : {dir + "/broken.gif", dir + "/gone.gif"})
    EXPECT_ANY_THROW(list.AddFile(path));
  // Both failures must leave the list untouched, with no row half added: one file ends early, the
  // other was never created.
  EXPECT_TRUE(list.IsEmpty());
}

TEST(AnimationList, RowsMoveAndGoAtTheEdgesOnlyWhereTheyCan) {
  const QString dir = testsupport::scratchDir();
  TAnimationList list;
  for (const char* c : {"red", "green", "blue"})
    list.AddFile(listtest::MakeStillGif(dir, QString(c) + ".gif", c));
  // The first row cannot go up, the last cannot go down, and row 7 of three does not exist. Each
  // refusal is a false return, with no change to the order.
  EXPECT_FALSE(list.MoveUp(0));
  EXPECT_FALSE(list.MoveDown(2));
  EXPECT_FALSE(list.MoveUp(7));
  // Red and green change places, giving green, red, blue. Moving row 2 up then takes blue past
  // red.
  EXPECT_TRUE(list.MoveDown(0));
  EXPECT_EQ(Frames(list), QStringList({"green.gif:0", "red.gif:0", "blue.gif:0"}));
  EXPECT_TRUE(list.MoveUp(2));
  EXPECT_EQ(Frames(list), QStringList({"green.gif:0", "blue.gif:0", "red.gif:0"}));
  list.Remove(0);
  // Only two rows are left, so row 5 is out of range and the call does nothing.
  list.Remove(5);
  EXPECT_EQ(Frames(list), QStringList({"blue.gif:0", "red.gif:0"}));
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}

TEST(AnimationList, RowsFromAListFileTakeTheirFrameOrAreRefused) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  const QString gif = listtest::MakeDisposalGif(testsupport::scratchDir());
  const std::vector<QImage> coalesced = listtest::Coalesce(gif);
  TAnimationList list("No Animation");
  // The frame number comes from the caller and not from the row's position: row 0 shows frame 3
  // and row 1 shows frame 1.
  list.AppendFrame(gif, 3, "7", 2, "Alpha Blend");
  // A delay that is not a number does not keep the row out.
  list.AppendFrame(gif, 1, "x", 0, "No Animation");
  EXPECT_EQ(listtest::Differences(list.Row(0).thumbnail, coalesced[3]), 0);
  EXPECT_EQ(listtest::Differences(list.Row(1).thumbnail, coalesced[1]), 0);
  EXPECT_EQ(list.Row(0).delay, "7");
  EXPECT_EQ(list.Row(0).transition, "Alpha Blend");
  // The GIF's frames are 0 to 4, so 5 is the first that does not exist. The refusal must come
  // before a row is added, as the count after it shows.
  EXPECT_ANY_THROW(list.AppendFrame(gif, 5, "1", 0, {}));
  EXPECT_EQ(list.Count(), 2);
}

TEST(AnimationList, RowsNamingFilesInTurnReadEachFileWhileItIsKept) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  const QString dir = testsupport::scratchDir();
  const QString gif = listtest::MakeDisposalGif(dir);
  const std::vector<QImage> coalesced = listtest::Coalesce(gif);
  const QString red = listtest::MakeStillGif(dir, "red.gif", "red");
  const QString blue = listtest::MakeStillGif(dir, "blue.gif", "blue");
  const QImage redPicture = listtest::Coalesce(red)[0], bluePicture = listtest::Coalesce(blue)[0];
  // The stills are one flat colour, so a single pixel tells which file a thumbnail was read from.
  auto colourOf = [](const TAnimationRow& row) {
    return row.thumbnail.pixelColor(5, 5).name().toStdString();
  };
  // Kept while they fit (every file here), and with room for none but the file in use: the
  // rows are the same.
  for (const qint64 room : {TAnimationList::kSourceCacheBytes, qint64(1)}) {
    SCOPED_TRACE(room);
    TAnimationList list("No Animation", room);
    // No two neighbouring rows name the same file. With room for one byte, each row therefore has
    // to read its file again, while the large room can answer from kept copies.
    const std::vector<std::pair<QString, int>> rows = {{gif, 3}, {red, 0}, {gif, 1}, {blue, 0},
                                                       {gif, 4}, {red, 0}, {gif, 0}};
    for (const auto& [path, frame] : rows) list.AppendFrame(path, frame, "5", 0, {});
    ASSERT_EQ(list.Count(), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      const QImage& want = rows[i].first == gif   ? coalesced[size_t(rows[i].second)]
                           : rows[i].first == red ? redPicture
                                                  : bluePicture;
      EXPECT_EQ(listtest::Differences(list.Row(int(i)).thumbnail, want), 0) << "row " << i;
    }
    // A file changed on disk: a kept copy still answers, one let go is read again.
    ASSERT_TRUE(QFile::remove(red));
    // QFile::copy does not overwrite, so the old file has to be removed first. From here the path
    // named red holds the blue picture.
    ASSERT_TRUE(QFile::copy(blue, red));
    // This row makes the GIF the file in use, so the small cache has no reason to hold red when
    // the next row asks for it.
    list.AppendFrame(gif, 2, "5", 0, {});
    list.AppendFrame(red, 0, "5", 0, {});
    // With room 1 the path is read from disk and gives blue. With the large room the copy kept
    // from before the swap still gives red.
    EXPECT_EQ(colourOf(list.Row(list.Count() - 1)), room == 1 ? "#0000ff" : "#ff0000");
    // After this the kept copies are gone, so the same path gives blue in both passes.
    list.ForgetSources();
    list.AppendFrame(red, 0, "5", 0, {});
    EXPECT_EQ(colourOf(list.Row(list.Count() - 1)), "#0000ff");
    // Puts the red picture back, because the second pass compares its rows with redPicture again.
    listtest::MakeStillGif(dir, "red.gif", "red");
  }
}

TEST(AnimationGrid, AListReadAgainReadsItsFilesAfresh) {
  ASSERT_TRUE(testsupport::requireTools({"convert"}));
  const QString dir = testsupport::scratchDir();
  const QString red = listtest::MakeStillGif(dir, "first.gif", "red");
  const QString blue = listtest::MakeStillGif(dir, "second.gif", "blue");
  TAnimationGrid grid(RefreshColumns(), {});
  const std::vector<animlist::TListRowSource> rows = {{red, 0, "5", 0, {}}, {blue, 0, "5", 0, {}}};
  // The result is the number of rows added, two here and one for the second call.
  EXPECT_EQ(animlist::AppendListRows(grid, rows), 2);
  // The pictures change before the list is read again.
  ASSERT_TRUE(QFile::remove(blue));
  listtest::MakeStillGif(dir, "second.gif", "lime");
  EXPECT_EQ(animlist::AppendListRows(grid, {{blue, 0, "5", 0, {}}}), 1);
  // The two earlier rows are still in the grid, so the new one is row 2. A source kept from the
  // first call would show blue here instead of lime.
  EXPECT_EQ(grid.List().Row(2).thumbnail.pixelColor(5, 5).name().toStdString(), "#00ff00");
}

TEST(AnimationGrid, ShowsTheRowsAndItsEditorsChangeThem) {
  const QString dir = testsupport::scratchDir();
  TAnimationGrid grid(RefreshColumns(), {});
  // The model shows one row even when the list has none, so an empty list is told by IsEmpty() or
  // a selected row of -1, not by the row count.
  EXPECT_EQ(grid.model()->rowCount(), 1);  // the empty row
  EXPECT_EQ(grid.SelectedRow(), -1);
  EXPECT_TRUE(grid.isColumnHidden(TAnimationGrid::kPathColumn));
  EXPECT_TRUE(grid.isColumnHidden(TAnimationGrid::kFrameColumn));
  grid.AddFile(listtest::MakeStillGif(dir, "a.gif", "red"));
  grid.AddFile(listtest::MakeStillGif(dir, "b.gif", "blue"));
  EXPECT_EQ(grid.model()->rowCount(), 2);
  // Adding a file selects its row, which the move further down relies on.
  EXPECT_EQ(grid.SelectedRow(), 1);
  EXPECT_EQ(grid.model()->headerData(1, Qt::Vertical).toString(), "2");

  // The text is stored as typed, with no check that it is a number.
  grid.DelayEditor(0)->SetText("25x");
  EXPECT_EQ(grid.List().Row(0).delay, "25x");
  const QList<QRadioButton*> radios = grid.ThirdEditor(1)->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 3);
  EXPECT_TRUE(radios[0]->isChecked());
  // click() acts like the user's mouse and emits clicked, whereas setChecked() would emit only
  // toggled. The button's index, 2, becomes the row's disposal.
  radios[2]->click();
  EXPECT_EQ(grid.List().Row(1).disposal, 2);

  ASSERT_TRUE(grid.MoveSelectedUp());
  // The selection moves with the row. It is now at the top, so the next move up is refused.
  EXPECT_EQ(grid.SelectedRow(), 0);
  EXPECT_EQ(grid.model()->index(0, TAnimationGrid::kPathColumn).data().toString(), dir + "/b.gif");
  EXPECT_FALSE(grid.MoveSelectedUp());
  // The moved row kept its cells.
  EXPECT_EQ(grid.DelayEditor(1)->Text(), "25x");
  // Row 0 is now b.gif, whose disposal was set to 2 while it was row 1.
  EXPECT_TRUE(grid.ThirdEditor(0)->findChildren<QRadioButton*>()[2]->isChecked());
  grid.RemoveSelected();
  EXPECT_EQ(grid.model()->rowCount(), 1);
  EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), "1");
  // The second removal needs no new selection, because the first left the remaining row selected.
  // The row count stays 1, now for the empty row, which is why IsEmpty() is checked as well.
  grid.RemoveSelected();
  EXPECT_TRUE(grid.IsEmpty());
  EXPECT_EQ(grid.model()->rowCount(), 1);
}

namespace {
// Qt's model tester, reporting into a list instead of stopping the program.
class ModelReports {
 public:
  explicit ModelReports(QAbstractItemModel* model) {
    // Set before the handler is installed, since the handler appends through this pointer without
    // testing it.
    reports_ = &messages;
    previous_ = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
          // While this object lives, messages of other kinds or categories are dropped and not
          // passed to the previous handler.
          if (type == QtWarningMsg && context.category == QLatin1String("qt.modeltest"))
            reports_->append(text);
        });
    // Created after the handler is in place, because the tester checks the model as soon as it is
    // constructed.
    tester_ = std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::Warning);
    Watch(model);
  }
  ~ModelReports() {
    // The order matters: the tester goes first, then the previous handler returns, and only then
    // is the pointer cleared, so the handler never runs with a null list.
    tester_.reset();
    qInstallMessageHandler(previous_);
    reports_ = nullptr;
  }
  QStringList messages;

 private:
  // The tester's own check looks at column 0 only: rows beside an insertion or a removal keep
  // every cell.
  QVariantList Cells(QAbstractItemModel* m, int row) {
    QVariantList cells;
    // A row outside the model gives an empty list. Changes at the top or bottom, which have no
    // neighbour on one side, then compare empty with empty.
    if (row < 0 || row >= m->rowCount()) return cells;
    for (int c = 0; c < m->columnCount(); ++c)
      for (int role : {int(Qt::DisplayRole), int(Qt::EditRole)})
        cells << m->index(row, c).data(role);
    return cells;
  }
  void Watch(QAbstractItemModel* m) {
    QObject::connect(
        m, &QAbstractItemModel::rowsAboutToBeInserted, m,
        [this, m](const QModelIndex&, int first, int) { before_ = Cells(m, first - 1); });
    QObject::connect(m, &QAbstractItemModel::rowsInserted, m,
                     [this, m](const QModelIndex&, int first, int) {
                       // The row above keeps its index through an insertion, so first - 1 names
                       // the same row before and after.
                       if (Cells(m, first - 1) != before_)
                         messages << "the row above an insertion changed inside it";
                     });
    QObject::connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, m,
                     [this, m](const QModelIndex&, int first, int last) {
                       // Takes the neighbours on both sides. When row 1 alone is removed, these
                       // are rows 0 and 2.
                       before_ = Cells(m, first - 1) + Cells(m, last + 1);
                     });
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, m,
                     [this, m](const QModelIndex&, int first, int) {
                       // The row that stood at last + 1 has moved up to first, so for a removal of
                       // row 1 the cells now come from rows 0 and 1.
                       if (Cells(m, first - 1) + Cells(m, first) != before_)
                         messages << "a row beside a removal changed inside it";
                     });
  }
  static inline QStringList* reports_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester_;
  // Filled just before a change and read just after it. One value is enough as long as changes do
  // not nest.
  QVariantList before_;
};

// The numbers the rows show, from the vertical header.
QStringList RowNumbers(const QAbstractItemModel& m) {
  QStringList numbers;
  for (int r = 0; r < m.rowCount(); ++r) numbers << m.headerData(r, Qt::Vertical).toString();
  return numbers;
}
}  // namespace

TEST(AnimationGrid, ItsModelPassesQtsModelTesterThroughEveryCommand) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  const QString dir = testsupport::scratchDir();
  const QString animation = listtest::MakeDisposalGif(dir);
  const QString still = listtest::MakeStillGif(dir, "s.gif", "red");
  TAnimationGrid grid(RefreshColumns(), {});
  QAbstractItemModel& model = *grid.model();
  // Declared after the grid, so it is destroyed first, while the model it tests still exists.
  ModelReports reports(&model);
  EXPECT_EQ(RowNumbers(model), QStringList({""})) << "the empty row has no number";

  grid.AddFile(animation);  // five rows into the empty list
  EXPECT_EQ(RowNumbers(model), QStringList({"1", "2", "3", "4", "5"}));
  grid.AddFile(still);
  grid.SelectRow(2);
  // Row 2 goes up to 1 and back down to 2, so the order is unchanged for the steps below.
  ASSERT_TRUE(grid.MoveSelectedUp());
  ASSERT_TRUE(grid.MoveSelectedDown());
  grid.DelayEditor(3)->SetText("40");
  grid.SetDisposal(3, 2);
  grid.SelectRow(1);
  // Six rows become five, and the row edited as row 3 is now row 2.
  grid.RemoveSelected();
  EXPECT_EQ(RowNumbers(model), QStringList({"1", "2", "3", "4", "5"}));
  EXPECT_EQ(grid.List().Row(2).delay, "40") << "the rows below moved up";
  grid.SelectRow(4);
  // This removes the last of the five rows, which has no neighbour below. The loop after it ends
  // only because each removal leaves a row selected while there are any.
  grid.RemoveSelected();
  while (!grid.IsEmpty()) grid.RemoveSelected();
  EXPECT_EQ(RowNumbers(model), QStringList({""}));
  // Here a real row takes the place of the empty one, so the row count stays at 1 while the header
  // changes from blank to "1".
  grid.AddStill(still);  // one row into the emptied list
  EXPECT_EQ(RowNumbers(model), QStringList({"1"}));
  grid.AddFile(animation);
  grid.ClearAll();
  EXPECT_EQ(model.rowCount(), 1);
  grid.AddFile(animation);
  EXPECT_EQ(RowNumbers(model).size(), 5);
  EXPECT_TRUE(reports.messages.isEmpty()) << reports.messages.join("\n").toStdString();
}

TEST(AnimationGrid, ATransitionListKeepsANameItDoesNotKnow) {
  TAnimationGridColumns columns{"Display Time (1/100 sec)",
                                "Transition Effect",
                                TAnimationGridColumns::Third::TransitionList,
                                {"No Animation", "Alpha Blend"}};
  // The second argument is the transition a newly added row starts with.
  TAnimationGrid grid(columns, "No Animation");
  grid.AddFile(listtest::MakeStillGif(testsupport::scratchDir(), "a.gif", "red"));
  EXPECT_EQ(grid.List().Row(0).transition, "No Animation");
  grid.SetTransition(0, "Alpha Blend");
  EXPECT_EQ(grid.List().Row(0).transition, "Alpha Blend");
  // This writes to the list behind the grid's back, so the grid shows it only after Rebuild().
  grid.List().Row(0).transition = "Warp 9";
  grid.Rebuild();
  EXPECT_EQ(grid.ThirdEditor(0)->findChild<QComboBox*>()->currentText(), "Warp 9");
  // Making the combo box must not write one of its known names back into the row.
  EXPECT_EQ(grid.List().Row(0).transition, "Warp 9");
}

TEST(AnimationGrid, ALongListHasEditorsOnlyForTheRowsInViewAndTheyFollowTheKeyboard) {
  TAnimationGrid grid(RefreshColumns(), {});
  // The fixed size lets only a few rows fit, which the limit of 20 editors below depends on.
  grid.resize(600, 330);
  QImage picture(120, 60, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  for (int i = 0; i < 2000; ++i) {
    TAnimationRow row;
    row.thumbnail = picture;
    // Counts from 1, so a row's delay text is its index plus one: row 1999 shows "2000".
    row.delay = QString::number(i + 1);
    row.disposal = i % 3;
    row.path = QStringLiteral("p%1.gif").arg(i);
    // The rows go straight into the list without reading files, and the grid learns of them
    // through ShowAppended().
    grid.List().Append(std::move(row));
  }
  grid.ShowAppended();
  grid.show();
  QApplication::processEvents();
  EXPECT_EQ(grid.model()->rowCount(), 2000);
  // Counts the delay fields that exist at the moment, including any that are discarded but not yet
  // deleted.
  const auto spins = [&] { return grid.findChildren<TSpinField*>().size(); };
  EXPECT_LT(spins(), 20);

  grid.setFocus();
  grid.SelectRow(0);
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_EQ(grid.SelectedRow(), 1999);
  EXPECT_LT(spins(), 20);
  // The last row's editors were made by the scroll, not on request, and show its cells.
  auto* cell = grid.indexWidget(grid.model()->index(1999, TAnimationGrid::kDelayColumn));
  ASSERT_NE(cell, nullptr);
  auto* spin = cell->findChild<TSpinField*>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Text(), "2000");
  // 1999 = 3 * 666 + 1, so the second radio is the one checked.
  EXPECT_TRUE(grid.ThirdEditor(1999)->findChildren<QRadioButton*>()[1999 % 3]->isChecked());
  // Its editors are where the row is drawn.
  const QRect rowRect = grid.visualRect(grid.model()->index(1999, TAnimationGrid::kDelayColumn));
  EXPECT_TRUE(rowRect.contains(cell->geometry().center()));
  spin->SetText("77");
  EXPECT_EQ(grid.List().Row(1999).delay, "77");

  // Up moves the row with its cells; the editors stay with the rows they show.
  ASSERT_TRUE(grid.MoveSelectedUp());
  // The rows swap: "77" goes to 1998, and the row that was there, with its delay "1999", goes to
  // 1999.
  EXPECT_EQ(grid.List().Row(1998).delay, "77");
  EXPECT_EQ(grid.DelayEditor(1998)->Text(), "77");
  EXPECT_EQ(grid.DelayEditor(1999)->Text(), "1999");
  // An editor still tied to its old row would write this into the moved row, so both rows are read
  // back.
  grid.DelayEditor(1999)->SetText("5");
  EXPECT_EQ(grid.List().Row(1999).delay, "5");
  EXPECT_EQ(grid.List().Row(1998).delay, "77");
  // The selection followed the moved row, so the row with "77" goes, and the one with "5" moves up
  // to 1998.
  grid.RemoveSelected();
  EXPECT_EQ(grid.model()->rowCount(), 1999);
  EXPECT_EQ(grid.model()->headerData(1998, Qt::Vertical).toString(), "1999");
  EXPECT_EQ(grid.DelayEditor(1998)->Text(), "5");
  QApplication::processEvents();
  // processEvents() does not carry out deferred deletions, so without this line the discarded
  // editors would still be counted.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_LT(spins(), 20);
  // No editor lies outside the cell it belongs to.
  for (QWidget* w : grid.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisible()) continue;
    // Looks up the cell under the editor's centre and then asks for that cell's editor. A leftover
    // or misplaced editor would find another widget there, or no cell at all.
    const QModelIndex at = grid.indexAt(w->geometry().center());
    ASSERT_TRUE(at.isValid());
    EXPECT_EQ(grid.indexWidget(at), w);
  }
  grid.grab().save(testsupport::outputDir() + "/animation_grid_long_list.png");
}

// Rows of mixed heights: a frame 80 pixels high needs 86 (its margins), smaller ones take the
// height of the three refresh radios, 70. Whichever height most rows share, every row keeps its
// own through each way rows are shown, moved and removed, and the rows lie one after the other.
TEST(AnimationGrid, EveryRowKeepsItsOwnHeightWhateverHeightMostRowsHave) {
  TAnimationGrid grid(RefreshColumns(), {});
  grid.resize(600, 330);
  grid.show();
  QImage low(120, 60, QImage::Format_ARGB32), high(120, 80, QImage::Format_ARGB32);
  low.fill(Qt::red);
  high.fill(Qt::blue);
  // Row i of a batch is high when i is a multiple of highEvery: 3 makes every third row high, 1
  // makes all of them high.
  const auto append = [&](int rows, int highEvery) {
    for (int i = 0; i < rows; ++i) {
      TAnimationRow row;
      row.thumbnail = i % highEvery == 0 ? high : low;
      row.delay = QString::number(grid.List().Count());
      grid.List().Append(std::move(row));
    }
  };
  const auto expectHeights = [&](const char* step) {
    SCOPED_TRACE(step);
    QApplication::processEvents();
    int top = 0, wrong = 0;
    // Wrong rows are counted, not reported one by one, so that a shifted list gives one failure
    // and not hundreds.
    for (int i = 0; i < grid.List().Count(); ++i) {
      const int want = grid.List().Row(i).thumbnail.height() == 80 ? 86 : 70;
      // Checks the position as well as the height: top is the sum of the expected heights above,
      // so a gap or an overlap shows even where the row's own height is right.
      wrong += grid.rowHeight(i) != want || grid.verticalHeader()->sectionPosition(i) != top;
      top += want;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(grid.verticalHeader()->length(), top);
  };
  // 100 rows are high and 200 low, so the expected length is 100 * 86 + 200 * 70 = 22600.
  append(300, 3);  // most rows low
  grid.Rebuild();
  expectHeights("shown afresh");
  // Now 300 of the 500 rows are high. The low rows already shown must stay at 70 although the
  // commonest height has changed, giving 300 * 86 + 200 * 70 = 39800.
  append(200, 1);  // now most rows high
  grid.ShowAppended();
  expectHeights("appended");
  grid.Rebuild();
  expectHeights("shown afresh, most rows high");
  grid.SelectRow(1);  // a low row below a high one
  // Rows of unequal height swap, so the position between them changes too: the second row starts
  // at 70 after this move and at 86 again after the move down.
  ASSERT_TRUE(grid.MoveSelectedUp());
  expectHeights("moved up");
  ASSERT_TRUE(grid.MoveSelectedDown());
  expectHeights("moved down");
  grid.SelectRow(0);
  // A high row goes, so the rows below shift up by 86.
  grid.RemoveSelected();
  expectHeights("removed");
  grid.ClearAll();
  EXPECT_EQ(grid.rowHeight(0), 24) << "the empty row";
  // The one high row replaces the empty row, so row 0 has to grow from 24 to 86.
  append(1, 1);
  grid.ShowAppended();
  expectHeights("one row into the emptied list");
  // Adds a high row and a low one, so the three rows are 86, 86 and 70 high, 242 together.
  append(2, 2);
  grid.ShowAppended();
  expectHeights("two more");
}
