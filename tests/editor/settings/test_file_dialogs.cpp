// Files that are no regular files, and files whose type only their content tells, in the
// program's file dialogs, folder views, lists and loaders: the window's thread is never kept
// waiting, no file is read to show it in a dialog, and a pipe chosen as a file is refused with a
// message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <thread>

#include "codecs/image_views/image_view.h"
#include "codecs/picture.h"
#include "editor/dialogs/select_background_image.h"
#include "platform/text_file.h"
#include "tests/editor/editing_form.h"

namespace {
// Watches the window's thread from another one: the event loop beats every 20 ms, and the
// longest pause between beats is kept. Whenever the thread pauses for more than a second, each
// pipe is opened for writing and closed again, so a reader waiting on one gets its end of file:
// a test of a fault fails instead of hanging.
class ThreadWatch {
 public:
  explicit ThreadWatch(QStringList pipes) : pipes_(std::move(pipes)) {
    clock_.start();
    QObject::connect(&beat_, &QTimer::timeout, [this] { Beat(); });
    beat_.start(20);
    watcher_ = std::thread([this] {
      while (!done_) {
        ::usleep(50000);
        if (clock_.elapsed() - lastBeat_ <= 1000) continue;
        for (const QString& pipe : pipes_) {
          const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }
      }
    });
  }
  ~ThreadWatch() {
    done_ = true;
    watcher_.join();
  }
  // Since the watch began, including a pause still going on.
  qint64 LongestPauseMs() {
    Beat();
    return longest_;
  }

 private:
  void Beat() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max<qint64>(longest_, now - lastBeat_);
    lastBeat_ = now;
  }

  QStringList pipes_;
  QElapsedTimer clock_;
  QTimer beat_;
  std::atomic<qint64> lastBeat_{0};
  qint64 longest_ = 0;
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

// The names of the files (not folders) of some folders that anything opened since the watch
// began.
class OpenedFiles {
 public:
  explicit OpenedFiles(const QStringList& folders) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd_, 0);
    for (const QString& folder : folders)
      EXPECT_GE(::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN), 0);
  }
  ~OpenedFiles() { ::close(fd_); }
  QString Names() {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        // A folder is opened to list it; a file only to read it.
        if (e->len > 0 && !(e->mask & IN_ISDIR) && !names_.contains(QFile::decodeName(e->name)))
          names_ << QFile::decodeName(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    return names_.join(' ');
  }

 private:
  int fd_ = -1;
  QStringList names_;
};

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A folder as a user may meet one: pipes named like a picture and like a project, a file whose
// name tells nothing of its type (as /proc/kmsg), a picture, and a folder with more of the same.
// (The dialogs list no pipes, but every entry is looked at.)
QString hostileFolder(QStringList* pipes) {
  const QString dir = testsupport::scratchDir() + "/hostile";
  EXPECT_TRUE(QDir().mkpath(dir + "/typed"));
  for (const char* name : {"pipe.gif", "pipe.qvd", "pipe.bmp", "pipe", "typed/other.gif"}) {
    const QString path = dir + "/" + name;
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    *pipes << path;
  }
  writeFile(dir + "/kmsg", "<6>[    0.000000] Linux version\n");
  writeFile(dir + "/typed/dmesg", "<6>[    0.000000] Linux version\n");
  writeFile(dir + "/typed/art.gif", "GIF89a");
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  EXPECT_TRUE(picture.save(dir + "/photo.bmp"));
  return dir;
}

// Every entry of `folder` shown in `model`, each with its type worked out.
bool listedWithTypes(QFileSystemModel& model, const QString& folder, int entries) {
  const QModelIndex parent = model.index(folder);
  if (model.rowCount(parent) != entries) return false;
  for (int row = 0; row < entries; ++row)
    if (model.index(row, 2, parent).data().toString().isEmpty()) return false;
  return true;
}
}  // namespace

class FileDialogs : public EditingTest {};

// The program's open dialog on a folder holding pipes and a file without extension, then a
// folder's path typed into the name box: the window's thread answers throughout and no file of
// either folder is opened. (The dialog's filter shows the pictures; the model works out the type
// of every entry.)
TEST_F(FileDialogs, OpenDialogOnAFolderWithPipesReadsNoFile) {
  QStringList pipes;
  const QString dir = hostileFolder(&pipes);
  TFileDialog& dialog = DataModule1->OpenPictureDialog1;
  dialog.InitialDir = dir;
  OpenedFiles opened({dir, dir + "/typed"});
  ThreadWatch watch(pipes);
  bool listed = false, typed = false;
  QTimer::singleShot(0, [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    QFileSystemModel* model = shown->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // photo.bmp and the folder
    listed = QTest::qWaitFor([&] { return listedWithTypes(*model, dir, 2); }, 10000);
    auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, dir + "/typed/");
    typed = QTest::qWaitFor([&] { return listedWithTypes(*model, dir + "/typed", 1); }, 10000);
    shown->reject();
  });
  EXPECT_FALSE(dialog.Execute(form.get()));
  EXPECT_TRUE(listed);
  EXPECT_TRUE(typed);
  EXPECT_LT(watch.LongestPauseMs(), 1000);
  EXPECT_EQ(opened.Names(), "");
}

// The background picker's folder tree reads the folder's entries too; only its pictures are
// opened, for their thumbnails.
TEST_F(FileDialogs, BackgroundPickerTreeReadsOnlyThePictures) {
  QStringList pipes;
  const QString dir = hostileFolder(&pipes);
  OpenedFiles opened({dir});
  ThreadWatch watch(pipes);
  TfrmSelectBackgroundImage picker(form.get(), 468, 60, QString(), dir);
  auto* tree = picker.findChild<QTreeView*>("suiDirectoryListBox1");
  ASSERT_NE(tree, nullptr);
  auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_NE(folders, nullptr);
  bool loaded = false;
  QObject::connect(folders, &QFileSystemModel::directoryLoaded,
                   [&](const QString& path) { loaded = loaded || path == dir; });
  picker.show();
  tree->expand(folders->index(dir));
  folders->fetchMore(folders->index(dir));
  EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
  picker.FinishThumbnails();
  EXPECT_EQ(picker.ThumbnailList1->count(), 1);
  EXPECT_LT(watch.LongestPauseMs(), 1000);
  EXPECT_EQ(opened.Names(), "photo.bmp");
}

// A pipe named like a picture, a project or a list, given to each loader, is refused at once with
// a message that says why, as is a file of /proc; the texture list does not offer a pipe.
TEST_F(FileDialogs, LoadersRefuseAPipeAndTheTextureListSkipsIt) {
  QStringList pipes;
  const QString dir = hostileFolder(&pipes);
  ThreadWatch watch(pipes);
  const QString why = "It is not a regular file (it may be a pipe or a device), so it is not read.";
  try {
    TPicture picture;
    picture.LoadFromFile(dir + "/pipe.gif");
    ADD_FAILURE() << "a pipe was read as a picture";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(QString::fromStdString(e.what()),
              QString("Cannot open file \"%1/pipe.gif\". %2").arg(dir, why));
  }
  try {
    textfile::ReadLines(dir + "/pipe.qvd");
    ADD_FAILURE() << "a pipe was read as a project";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromStdString(e.what()),
              QString("Cannot open file \"%1/pipe.qvd\". %2").arg(dir, why));
  }
  TIEImage view;
  EXPECT_FALSE(view.LoadFromFile(dir + "/pipe.bmp"));
  // The kernel's files are regular but not what they claim to be (/proc/kmsg waits for ever).
  try {
    textfile::ReadLines("/proc/self/status");
    ADD_FAILURE() << "a file of /proc was read";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromStdString(e.what()),
              "Cannot open file \"/proc/self/status\". It is one of the system's own files (in "
              "/proc or /sys), which are not read.");
  }

  // Add Image on the Images tab names the pipe.
  form->fileAnswers.push_back(dir + "/pipe.gif");
  form->suiButton30->click();
  ASSERT_EQ(promptTexts().size(), 1);
  EXPECT_TRUE(promptTexts()[0].contains(why)) << promptTexts()[0].toStdString();
  EXPECT_EQ(form->CurrentTransImage, nullptr);

  form->TextureDirectory = dir + "/";
  form->FillTextureList();
  QStringList textures;
  for (int i = 0; i < form->suiComboBox2->count(); ++i) textures << form->suiComboBox2->itemText(i);
  EXPECT_EQ(textures, QStringList({form->suiComboBox2->itemText(0), "photo.bmp"}));
  EXPECT_LT(watch.LongestPauseMs(), 1000);
}
