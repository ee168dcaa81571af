// Every save path onto a full file system and onto a folder without write access: the old file
// stays byte for byte, no temporary is left, the failure is reported with the file's name and
// the document still counts as changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "codecs/image_views/image_view.h"
#include "codecs/png/png_object.h"
#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/document/bmp_writer.h"
#include "editor/document/jpeg_banner.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/project/project_text.h"
#include "editor/settings/data_module.h"
#include "editor/settings/ftp_sites.h"
#include "editor/settings/settings.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"
#include "platform/checked_file.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "support/test_support.h"

namespace {

enum class Fault { FullDisk, NoWriteAccess };

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Old files of real formats, so readers that look at the old file (the PNG dialog) work.
QByteArray pngBytes() {
  TPNGObject png;
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  png.AssignImage(image);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  png.SaveToStream(buffer);
  return out;
}

// A folder that refuses writes. As root: a small tmpfs of our own, either filled to its last
// block or remounted read-only. Otherwise only the read-only case, as a folder without the
// write bit; a full disk cannot be made without mounting.
class FailingFolder {
 public:
  // `path` defaults to a new folder of the test's own.
  FailingFolder(Fault fault, const std::map<QString, QByteArray>& oldFiles,
                const QString& path = QString())
      : files_(oldFiles) {
    path_ = path.isEmpty() ? testsupport::scratchDir() + "/target" : path;
    QDir().mkpath(path_);
    root_ = ::geteuid() == 0;
    if (!root_ && fault == Fault::FullDisk) {
      unusable_ =
          "a full file system is made by mounting a small tmpfs, which needs root: "
          "run the tests as root, as CI does";
      return;
    }
    if (root_) {
      if (testsupport::run("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", path_}) != 0) {
        unusable_ = "mount -t tmpfs failed: the test needs a system that lets root mount";
        return;
      }
      mounted_ = true;
    }
    for (const auto& [name, bytes] : files_) {
      QFile f(path_ + "/" + name);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    if (fault == Fault::FullDisk) {
      fill();
    } else if (root_) {
      EXPECT_EQ(testsupport::run("mount", {"-o", "remount,ro", path_}), 0);
    } else {
      QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
    }
  }
  ~FailingFolder() {
    if (mounted_) testsupport::run("umount", {"-l", path_});
    if (!root_)
      QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Why the folder could not be made to refuse writes; empty when it does.
  const QString& unusable() const { return unusable_; }
  QString file(const QString& name) const { return path_ + "/" + name; }

  // Every old file as it was, and nothing new beside them (no temporary left behind).
  void expectUntouched() const {
    for (const auto& [name, bytes] : files_)
      EXPECT_EQ(readFile(file(name)), bytes) << name.toStdString();
    QStringList expected;
    for (const auto& entry : files_) expected << entry.first;
    if (filled_) expected << "filler";
    expected.sort();
    EXPECT_EQ(QDir(path_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              expected);
  }

 private:
  // Writes one file until the disk refuses; the tmpfs then has no block left.
  void fill() {
    const QByteArray name = QFile::encodeName(file("filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::write(fd, block.data(), 1);  // the last partial block
    ::close(fd);
    filled_ = true;
    struct statvfs s {};
    ASSERT_EQ(::statvfs(QFile::encodeName(path_).constData(), &s), 0);
    EXPECT_EQ(s.f_bavail, 0u);
  }

  std::map<QString, QByteArray> files_;
  QString path_;
  QString unusable_;
  bool root_ = false;
  bool mounted_ = false;
  bool filled_ = false;
};

bool promptedAbout(const QString& fileName) {
  for (const PromptRequest& r : testsupport::prompts())
    if (r.text.contains(fileName)) return true;
  return false;
}

class SaveFailure : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    // Without root there is no way to make a file system full; CI runs as root.
    if (GetParam() == Fault::FullDisk && ::geteuid() != 0)
      GTEST_SKIP() << "a full file system is made by mounting a small tmpfs, which needs root";
    testsupport::installRecordingPrompt();
    testsupport::clearPrompts();
    testsupport::queuedAnswers().clear();
    delete DataModule1;
    DataModule1 = new TDataModule1;
    DataModule1->SaveDialog1.Options = 0;  // no overwrite question from the file dialog
    form_ = std::make_unique<TForm1>();
    form_->QvdDirectory = testsupport::scratchDir() + "/projects/";
    QDir().mkpath(form_->QvdDirectory);
    gif_ = std::make_unique<TfrmGifCompress>();
    jpeg_ = std::make_unique<TfrmJpegCompress>();
    png_ = std::make_unique<TfrmpngCompress>();
    frmGifCompress = gif_.get();
    frmJpegCompress = jpeg_.get();
    frmpngCompress = png_.get();
    form_->Preview->resize(60, 20);
    auto* t = new TSmoothLabel3D(form_->Preview);
    QvdText b;
    b.text = "Sale";
    b.font = "Liberation Sans";
    projectblocks::ApplyTextBlock(*t, b, {});
    t->show();
    testsupport::clearPrompts();
    // Should a write wrongly succeed, its compress dialog must not hold the test up.
    closer_.callOnTimeout([] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (!qobject_cast<QFileDialog*>(d)) d->reject();
      }
    });
    closer_.start(50);
  }
  void TearDown() override {
    closer_.stop();
    frmGifCompress = nullptr;
    frmJpegCompress = nullptr;
    frmpngCompress = nullptr;
  }

  static void answerFileDialog(const QString& file) {
    QTimer::singleShot(0, [file] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      testsupport::acceptFileDialog(dialog, file);
    });
  }

  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TfrmGifCompress> gif_;
  std::unique_ptr<TfrmJpegCompress> jpeg_;
  std::unique_ptr<TfrmpngCompress> png_;
  QTimer closer_;
};

TEST_P(SaveFailure, SaveCommandKeepsTheOldFileInEveryFormat) {
  const std::map<QString, QByteArray> old{{"banner.gif", "old gif"},
                                          {"banner.png", pngBytes()},
                                          {"banner.jpg", "old jpeg"},
                                          {"banner.bmp", "old bmp"},
                                          {"banner.qvd", "<QVD>\r\nold project\r\n</QVD>\r\n"}};
  FailingFolder folder(GetParam(), old);
  ASSERT_TRUE(folder.unusable().isEmpty()) << folder.unusable().toStdString();
  for (const auto& entry : old) {
    const QString& name = entry.first;
    SCOPED_TRACE(name.toStdString());
    testsupport::clearPrompts();
    form_->ChangesMade = true;
    DataModule1->SaveDialog1.FileName = folder.file(name);
    answerFileDialog(folder.file(name));
    form_->Button1Click();
    EXPECT_TRUE(form_->ChangesMade);
    EXPECT_TRUE(promptedAbout(folder.file(name)));
    EXPECT_FALSE(QFile::exists(form_->QvdDirectory + QFileInfo(name).baseName() + ".QVD"));
  }
  folder.expectUntouched();
}

TEST_P(SaveFailure, EveryWriterRaisesWithTheFileNameAndKeepsTheOldFile) {
  const QImage image = [] {
    QImage i(8, 8, QImage::Format_RGB32);
    i.fill(qRgb(200, 10, 10));
    return i;
  }();
  const std::vector<std::pair<QString, std::function<void(const QString&)>>> writers{
      {"project.qvd",
       [this](const QString& f) { form_->SaveProject(f, {}, nullptr, false, false); }},
      {"object.png",
       [&](const QString& f) {
         TPNGObject png;
         png.AssignImage(image);
         png.SaveToFile(f);
       }},
      {"view.gif",
       [&](const QString& f) {
         TIEImage view;
         view.Bitmap.FromQImage(image);
         if (!view.SaveToFile(f)) throw std::runtime_error("not written");
       }},
      {"view.jpg",
       [&](const QString& f) {
         TIEImage view;
         view.Bitmap.FromQImage(image);
         if (!view.SaveToFile(f)) throw std::runtime_error("not written");
       }},
      {"banner.bmp", [&](const QString& f) { bmp::Save32(image, f); }},
      {"banner.jpeg", [&](const QString& f) { jpegbanner::Save(image, f, 90, false); }},
      {"ftpsites.txt",
       [](const QString& f) {
         TFTPSites sites;
         sites[0].Host = "ftp.example.org";
         sites[0].Password = "secret";
         SaveFtpSites(sites, f);
       }},
      {"settings.ini",
       [](const QString& f) {
         TForm1Settings settings;
         TRegistry reg(f);
         settings.SaveSettings(reg);
       }},
      {"raw.bin", [](const QString& f) { checkedfile::Replace(f, QByteArray(100000, 'n')); }},
  };
  std::map<QString, QByteArray> old;
  // Each old file a whole line the settings and site list readers take, so it is read rather
  // than kept aside.
  for (const auto& w : writers) old[w.first] = "old=" + w.first.toUtf8() + "\r\n";
  FailingFolder folder(GetParam(), old);
  ASSERT_TRUE(folder.unusable().isEmpty()) << folder.unusable().toStdString();
  for (const auto& [name, write] : writers) {
    try {
      write(folder.file(name));
      ADD_FAILURE() << name.toStdString() << " reported success";
    } catch (const std::exception& e) {
      EXPECT_TRUE(QString::fromStdString(e.what()).contains(folder.file(name)))
          << name.toStdString() << ": " << e.what();
    }
  }
  folder.expectUntouched();
}

TEST_P(SaveFailure, CompressDialogsKeepTheOriginalAndStayOpen) {
  const std::map<QString, QByteArray> old{
      {"g.gif", "old gif"}, {"j.jpg", "old jpeg"}, {"p.png", pngBytes()}};
  // The compressed copy the GIF dialog would put in place, made outside the folder.
  const QString copy = testsupport::scratchDir() + "/gifcompress_g.gif";
  {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("GIF89a new");
  }
  FailingFolder folder(GetParam(), old);
  ASSERT_TRUE(folder.unusable().isEmpty()) << folder.unusable().toStdString();

  gif_->OpenDialog1.FileName = folder.file("g.gif");
  gif_->CompressedFileName = copy;
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(qRgb(0, 90, 200));
  jpeg_->ImageView1->IO().Bitmap.FromQImage(image);
  jpeg_->ImageView1->Update();
  jpeg_->OpenDialog1.FileName = folder.file("j.jpg");
  png_->OpenDialog1.FileName = folder.file("p.png");
  const std::pair<TCompressDialog*, QString> dialogs[] = {
      {gif_.get(), "g.gif"}, {jpeg_.get(), "j.jpg"}, {png_.get(), "p.png"}};
  for (const auto& [dialog, name] : dialogs) {
    SCOPED_TRACE(name.toStdString());
    testsupport::clearPrompts();
    dialog->setResult(0);
    dialog->suiButton1->click();  // "Save Compressed"
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(promptedAbout(folder.file(name)));
  }
  EXPECT_TRUE(QFile::exists(copy)) << "the compressed copy stays for another try";
  folder.expectUntouched();
}

// The temporary folder refusing writes costs a GIF, PNG or JPEG save only the smaller copy its
// compress dialog would offer: the banner is written whole, and so is its project; that the
// copy cannot be offered is said, and the design counts as saved. A project that cannot be
// written after its banner is said to be not saved.
TEST_P(SaveFailure, ATemporaryFolderThatRefusesWritesCostsOnlyTheSmallerCopy) {
  const QString out = testsupport::scratchDir() + "/banners/";
  QDir().mkpath(out);
  form_->suiCheckBox2->setChecked(false);  // no preview page, which goes there too
  form_->suiCheckBox5->setChecked(false);
  // A reduced copy an earlier save of that name left there.
  FailingFolder temporary(GetParam(), {{"gifcompress_banner.gif", "stale copy"}}, TempDirectory());
  ASSERT_TRUE(temporary.unusable().isEmpty()) << temporary.unusable().toStdString();
  for (const QString name : {"banner.gif", "banner.png", "banner.jpg"}) {
    SCOPED_TRACE(name.toStdString());
    testsupport::clearPrompts();
    form_->ChangesMade = true;
    DataModule1->SaveDialog1.FileName = out + name;
    answerFileDialog(out + name);
    EXPECT_TRUE(form_->Button1Click());
    EXPECT_FALSE(form_->ChangesMade);
    EXPECT_FALSE(QImage(out + name).isNull());
    const QString project = form_->QvdDirectory + "banner.QVD";
    EXPECT_EQ(qvd::ReadProjectLines(textfile::ReadLines(project)).project.objects.size(), 1u);
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    const QString told = testsupport::prompts()[0].text;
    EXPECT_TRUE(told.startsWith("The banner was saved as \"" + out + name +
                                "\" at full size; no smaller copy of it can be offered."))
        << told.toStdString();
    QFile::remove(project);
  }
  // The GIF dialog opened afterwards offers no copy: "Save Compressed" keeps the banner.
  const QByteArray gif = readFile(out + "banner.gif");
  gif_->suiButton1->click();
  EXPECT_EQ(readFile(out + "banner.gif"), gif);
  // A project that cannot be written after its banner was is said plainly, and the design still
  // counts as changed.
  QDir().mkpath(form_->QvdDirectory + "banner.QVD");
  testsupport::clearPrompts();
  form_->ChangesMade = true;
  DataModule1->SaveDialog1.FileName = out + "banner.bmp";
  answerFileDialog(out + "banner.bmp");
  EXPECT_FALSE(form_->Button1Click());
  EXPECT_TRUE(form_->ChangesMade);
  EXPECT_FALSE(QImage(out + "banner.bmp").isNull());
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.startsWith(
      "The banner was saved as \"" + out + "banner.bmp\", but its project was not saved."))
      << testsupport::prompts()[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFailure,
                         ::testing::Values(Fault::FullDisk, Fault::NoWriteAccess),
                         [](const auto& info) {
                           return info.param == Fault::FullDisk ? "FullDisk" : "NoWriteAccess";
                         });

}  // namespace

// A damaged settings file that cannot be moved aside is never written over: start-up says so
// once and takes the defaults, and a later save is refused.
TEST(SettingsInAReadOnlyFolder, ADamagedFileThatCannotBeMovedStaysAsItWas) {
  testsupport::clearPrompts();
  FailingFolder folder(Fault::NoWriteAccess, {{"settings.ini", "[SOFTWARE\ndamaged\n"}});
  ASSERT_TRUE(folder.unusable().isEmpty()) << folder.unusable().toStdString();
  TForm1Settings settings;
  TRegistry reg(folder.file("settings.ini"));
  settings.LoadSettings(reg);
  EXPECT_EQ(settings.BannerWidth, 468);
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  const QString told = testsupport::prompts()[0].text;
  EXPECT_TRUE(told.contains("could not be moved aside")) << told.toStdString();
  EXPECT_TRUE(told.contains("default settings")) << told.toStdString();
  EXPECT_THROW(settings.SaveSettings(reg), ERegistryException);
  folder.expectUntouched();
}

// On a full disk a damaged site list goes aside and the new one cannot take its name: what is
// said names the kept copy and that the new list was not written, never that the file stayed.
TEST(SiteListOnAFullDisk, SaysTheDamagedListWasKeptAsideAndTheNewOneNotWritten) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a full file system is made by mounting a small tmpfs, which needs root";
  const QByteArray damaged("a.com,u,p\0,21,/,FALSE\r\n", 23);
  FailingFolder folder(Fault::FullDisk, {{"ftpsites.txt", damaged}});
  ASSERT_TRUE(folder.unusable().isEmpty()) << folder.unusable().toStdString();
  TFTPSites sites;
  sites[0].Host = "ftp.example.org";
  const QString list = folder.file("ftpsites.txt");
  try {
    SaveFtpSites(sites, list);
    ADD_FAILURE() << "reported success";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromStdString(e.what()),
              "The damaged FTP site list was kept as \"" + list +
                  ".damaged\", but the new list could not be written to \"" + list +
                  "\": No space left on device. The sites are kept while Quorvex runs.");
  }
  EXPECT_EQ(readFile(list + ".damaged"), damaged);
  EXPECT_FALSE(QFileInfo::exists(list));
}
