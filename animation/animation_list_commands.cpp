// The list commands of the animation editors.
#include "animation/animation_list_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "codecs/picture.h"
#include "editor/settings/data_module.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/shell.h"
#include "platform/text_file.h"

namespace animlist {
namespace {
// Gives the animation editors their list commands: adding GIFs to a TAnimationGrid, emptying it,
// reading list files into it and previewing the saved GIF. A list file goes through ReadListLines,
// then a parser that asks a MissingPictureFinder about absent pictures, and last through
// AppendListRows. Read failures end in a message box and an empty or smaller result, except in
// GetImageSize, which lets them through to its caller. The file dialogs belong to the callers and
// keep their folder and file name from one command to the next.
void Tell(const std::exception& e) {
  prompt::MessageDlg(ExceptionText(e), TMsgDlgType::mtError, mbOK);
}

void Tell(const std::exception& e, const QString& path) {
  prompt::MessageDlg(ReadFailureText(e, path), TMsgDlgType::mtError, mbOK);
}

// `add` must return a filled result or throw, because the result is used without a check; the
// empty result comes from the catch alone.
template <class Add>
std::optional<TAnimationList::TAdded> AddOrTell(const QString& path, Add add) {
  try {
    std::optional<TAnimationList::TAdded> added = add();
    // A file cut short still counts as added: the user is warned and the caller gets the result as
    // usual.
    if (added->cutShort)
      prompt::MessageDlg(CutShortMessage(QDir::toNativeSeparators(path)), TMsgDlgType::mtWarning,
                         mbOK);
    return added;
  } catch (const std::exception& e) {
    // Named, as Add Image may add several files at once.
    prompt::MessageDlg(IsOutOfMemory(e)
                           ? ReadFailureText(e, path)
                           : QStringLiteral("The file %1 cannot be added to the list: %2")
                                 .arg(QDir::toNativeSeparators(path), ExceptionText(e)),
                       TMsgDlgType::mtError, mbOK);
    return std::nullopt;
  }
}
}  // namespace

// The path appears only in the out-of-memory text. For other errors the exception's own words
// stand alone, so AddOrTell puts the file name in front itself.
QString ReadFailureText(const std::exception& e, const QString& path) {
  // The library's own words for running out of memory mean nothing to the user.
  if (IsOutOfMemory(e))
    return QStringLiteral("There is not enough memory to add the file %1 to the list.")
        .arg(QDir::toNativeSeparators(path));
  return ExceptionText(e);
}

std::optional<TAnimationList::TAdded> AddFileOrTell(TAnimationGrid& grid, const QString& path) {
  return AddOrTell(path, [&] { return grid.AddFile(path); });
}

std::optional<TAnimationList::TAdded> ImportGifOrTell(TAnimationGrid& grid, const QString& path) {
  return AddOrTell(path, [&] { return grid.ImportAnimatedGif(path); });
}

QStringList ChooseGifs(TFileDialog& dialog, const QString& saveDirectory, QWidget* parent) {
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = saveDirectory;
  // Only Add Image takes several: the same dialog looks for one missing picture of a list.
  const unsigned options = dialog.Options;
  dialog.Options |= ofAllowMultiSelect;
  const bool chosen = dialog.Execute(parent);
  // Put back before the Cancel check, so both outcomes leave the dialog with the options it came
  // with.
  dialog.Options = options;
  if (!chosen) return {};
  dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
  return dialog.Files;
}

bool ClearWithQuestion(TAnimationGrid& grid) {
  // Whatever the answer, the next Save proposes a name afresh.
  if (DataModule1) DataModule1->dlgSaveAnimatedGIF.FileName.clear();
  // An empty grid needs no question and counts as cleared.
  if (grid.IsEmpty()) return true;
  if (prompt::MessageBox(QStringLiteral("Clear All Images"),
                         QStringLiteral("Are you sure you want to clear all images from the list?"),
                         mbYesNo, TMsgDlgType::mtConfirmation) != mrYes)
    return false;
  grid.ClearAll();
  return true;
}

qva::LocatePicture MissingPictureFinder(std::function<std::optional<QString>()> choose,
                                        const QString& notFoundMessage) {
  // One answer can skip every missing picture of the list, so a long list asks once.
  auto skipAll = std::make_shared<bool>(false);
  // The flag is shared through a pointer, so copies of the returned function see the same answer.
  // Each call of MissingPictureFinder makes a new flag, so a skip ends with its finder.
  return [choose = std::move(choose), notFoundMessage,
          skipAll](const QString& missing) -> std::optional<QString> {
    if (*skipAll) return std::nullopt;
    const TModalResult answer =
        prompt::MessageBox(QGuiApplication::applicationDisplayName(),
                           QStringLiteral("The file ") + missing +
                               QStringLiteral(" does not exist. Would you like to look for it?"),
                           mbYesNo | mbIgnore, TMsgDlgType::mtConfirmation,
                           {QStringLiteral("Yes"), QStringLiteral("No"), kSkipAllMissing});
    // Ignore stands for the third caption. It sets the flag and then leaves through the next line,
    // as No does.
    if (answer == mrIgnore) *skipAll = true;
    if (answer != mrYes) return std::nullopt;
    const std::optional<QString> chosen = choose();
    if (!chosen) return std::nullopt;
    // The user gets one try per picture: a chosen name that is no file skips the row without
    // asking again.
    if (!QFileInfo(*chosen).isFile()) {
      prompt::ShowMessage(notFoundMessage);
      return std::nullopt;
    }
    return chosen;
  };
}

qva::LocatePicture MissingPictureFinder(TFileDialog& dialog, const QString& saveDirectory,
                                        const QString& notFoundMessage, QWidget* parent) {
  // The dialog is captured by reference and must outlive the returned function; the folder is
  // copied.
  return MissingPictureFinder(
      [&dialog, saveDirectory, parent]() -> std::optional<QString> {
        if (dialog.InitialDir.isEmpty()) dialog.InitialDir = saveDirectory;
        if (!dialog.Execute(parent)) return std::nullopt;
        return dialog.FileName;
      },
      notFoundMessage);
}

std::optional<QStringList> ReadListLines(const QString& path) {
  try {
    return textfile::ReadLines(path);
  } catch (const std::exception& e) {
    Tell(e);
    return std::nullopt;
  }
}

// A missing frame spoils one row, an unreadable file spoils the rest of its rows. Say a.gif has
// two frames and the rows ask for its frames 0, 9 and 1: the second throws ENoSuchFrame and is
// told, the third is still tried, and `made` ends at 2.
int AppendListRows(TAnimationGrid& grid, const std::vector<TListRowSource>& rows) {
  int made = 0;
  // Each file is told of once: its other rows are skipped (unreadable) or skipped silently
  // (another frame it lacks).
  QSet<QString> unreadable, told;
  for (const TListRowSource& r : rows) {
    if (unreadable.contains(r.name)) continue;
    try {
      grid.List().AppendFrame(r.name, r.frame, r.delay, r.disposal, r.transition);
      ++made;
    } catch (const TAnimationList::ENoSuchFrame& e) {
      if (!told.contains(r.name)) Tell(e, r.name);
      told.insert(r.name);
    } catch (const std::exception& e) {
      unreadable.insert(r.name);
      // A file already told of for a missing frame gets no second message when it later turns out
      // unreadable.
      if (!told.contains(r.name)) Tell(e, r.name);
      told.insert(r.name);
    }
  }
  // The files are read again by the next open: they may have changed by then.
  grid.List().ForgetSources();
  grid.ShowAppended();
  // Rows are added at the end, so Count() - 1 is the last one made.
  if (made > 0) grid.SelectRow(grid.List().Count() - 1);
  return made;
}

void OpenListFile(const QString& path, const std::function<void(const QString&)>& frameByFrame,
                  const std::function<void(const QString&)>& slideShow) {
  const std::optional<QStringList> lines = ReadListLines(path);
  if (!lines) return;
  // A reference to one of the two openers, so neither is copied.
  const auto& open = qva::OpensSlideShow(*lines) ? slideShow : frameByFrame;
  if (open) open(path);
}

QSize GetImageSize(const QString& path) {
  TPicture picture;
  picture.LoadFromFile(path);
  return picture.Graphic() ? QSize(picture.Graphic()->Width(), picture.Graphic()->Height())
                           : QSize(0, 0);
}

void PreviewAnimatedGif(const QString& gifPath,
                        const std::function<void(const QString&, int, int)>& writePreviewPage,
                        const QString& tempDirectory) {
  if (gifPath.isEmpty() || !QFileInfo(gifPath).isFile()) {
    prompt::MessageBox(
        QStringLiteral("View Animated GIF"),
        QStringLiteral(
            "The animated gif does not exist yet. Please save the image before viewing."),
        mbOK);
    return;
  }
  QSize size;
  try {
    // Measured before the page is written, so an unreadable GIF ends here with a message and no
    // browser.
    size = GetImageSize(gifPath);
  } catch (const std::exception& e) {
    Tell(e);
    return;
  }
  // Height comes before width; both are int, so a swap would still compile.
  if (writePreviewPage) writePreviewPage(gifPath, size.height(), size.width());
  shell::OpenDocumentOrTell(QDir(tempDirectory).filePath(QStringLiteral("temp3.html")));
}

}  // namespace animlist
