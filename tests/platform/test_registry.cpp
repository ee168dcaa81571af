// Settings store: key paths as groups, value kinds, the date, write failures, and files that
// cannot be taken as settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <random>

#include "platform/registry.h"
#include "support/test_support.h"

TEST(Registry, ValuesRoundTripThroughTheIniFileByKind) {
  const QString file = testsupport::scratchDir() + "/r.ini";
  {
    TRegistry reg(file);
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Quorvex 9"));
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Quorvex 9", false));
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", true));
    reg.WriteInteger("BannerWidth", -468);
    reg.WriteBool("Crunch", true);
    reg.WriteString("SaveDirectory", "/home/a b/Quorvex 9/");
    reg.WriteDate("LastDateChecked", 46000.5);
    reg.CloseKey();
  }
  // Another reader of the same file sees the key path as nested groups.
  QSettings raw(file, QSettings::IniFormat);
  EXPECT_EQ(raw.value("SOFTWARE/Quorvex 9/BannerWidth").toInt(), -468);
  EXPECT_EQ(raw.value("SOFTWARE/Quorvex 9/Crunch").toInt(), 1);
  EXPECT_EQ(raw.value("SOFTWARE/Quorvex 9/LastDateChecked").toByteArray().size(), 8);

  TRegistry reg(file);
  EXPECT_TRUE(reg.KeyExists("SOFTWARE\\Quorvex 9"));
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", false));
  EXPECT_EQ(reg.ReadInteger("BannerWidth"), -468);
  EXPECT_TRUE(reg.ReadBool("Crunch"));
  EXPECT_EQ(reg.ReadString("SaveDirectory"), "/home/a b/Quorvex 9/");
  EXPECT_DOUBLE_EQ(reg.ReadDate("LastDateChecked"), 46000.5);
  EXPECT_EQ(reg.GetValueNames().size(), 4);
  // Wrong kinds and missing values raise instead of reading as zero.
  EXPECT_THROW(reg.ReadInteger("SaveDirectory"), ERegistryException);
  EXPECT_THROW(reg.ReadDate("BannerWidth"), ERegistryException);
  EXPECT_THROW(reg.ReadString("Missing"), ERegistryException);
  reg.DeleteValue("Crunch");
  EXPECT_FALSE(reg.ValueExists("Crunch"));
}

TEST(Registry, DayCountStartsAtTheLastDayOf1899) {
  EXPECT_EQ(DateToDateTime(QDate(1899, 12, 30)), 0.0);
  EXPECT_EQ(DateToDateTime(QDate(1900, 1, 1)), 2.0);
  EXPECT_EQ(DateToDateTime(QDate(2000, 1, 1)), 36526.0);
  EXPECT_EQ(DateTimeToDate(36526.75), QDate(2000, 1, 1));
  EXPECT_EQ(DateTimeToDate(Today()), QDate::currentDate());
}

TEST(Registry, AnUnwritableFileRaisesOnClose) {
  // A folder where the file should be cannot be written, whoever runs the test.
  const QString file = testsupport::scratchDir() + "/r.ini";
  ASSERT_TRUE(QDir().mkpath(file));
  TRegistry reg(file);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", true));
  reg.WriteInteger("BannerWidth", 1);
  EXPECT_THROW(reg.CloseKey(), ERegistryException);
}

namespace {
QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}
QByteArray randomBytes(int size) {
  std::mt19937 random(52);
  QByteArray bytes(size, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}
}  // namespace

// Files reading would take for settings while dropping what they hold: each is kept aside
// before anything writes, and the registry starts empty over a new file.
TEST(Registry, DamagedFilesAreKeptAsideBeforeAnythingWrites) {
  const std::pair<const char*, QByteArray> damaged[] = {
      {"a line without '='", "[SOFTWARE]\nQuorvex%209\\BannerWidth=300\nhello\n"},
      {"an unterminated section", "[SOFTWARE\nQuorvex%209\\BannerWidth=300\n"},
      {"random bytes", randomBytes(4096)},
      {"a 20 MB line", "[SOFTWARE]\nQuorvex%209\\BannerWidth=" + QByteArray(20 << 20, '7')},
  };
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    const QString dir = testsupport::scratchDir();
    const QString file = dir + "/settings.ini";
    writeBytes(file, bytes);
    writeBytes(file + ".damaged", "kept earlier");
    {
      TRegistry reg(file);
      EXPECT_EQ(reg.FileState(), TRegistry::TFileState::KeptAside);
      EXPECT_EQ(reg.KeptAs(), file + ".damaged-2") << "an earlier kept copy stays";
      EXPECT_EQ(readBytes(reg.KeptAs()), bytes);
      EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Quorvex 9"));
      ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", true));
      reg.WriteInteger("BannerWidth", 468);
      EXPECT_NO_THROW(reg.CloseKey());
    }
    EXPECT_EQ(readBytes(file + ".damaged"), "kept earlier");
    TRegistry again(file);
    EXPECT_EQ(again.FileState(), TRegistry::TFileState::Read);
    ASSERT_TRUE(again.OpenKey("SOFTWARE\\Quorvex 9", false));
    EXPECT_EQ(again.ReadInteger("BannerWidth"), 468);
  }
}

TEST(Registry, HandWrittenCommentsAndBlankLinesAreNoDamage) {
  const QString file = testsupport::scratchDir() + "/settings.ini";
  writeBytes(file,
             "; kept by hand\r\n\r\n# a note\r\n  [SOFTWARE]\r\nQuorvex%209\\Undo=30\r\n\t\r\n");
  TRegistry reg(file);
  EXPECT_EQ(reg.FileState(), TRegistry::TFileState::Read);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", false));
  EXPECT_EQ(reg.ReadInteger("Undo"), 30);
}

// A folder in the file's place is left alone: values live in memory, and a write is refused with
// a message that says why, never over the folder.
TEST(Registry, AFolderWhereTheFileShouldBeKeepsValuesInMemory) {
  const QString file = testsupport::scratchDir() + "/settings.ini";
  ASSERT_TRUE(QDir().mkpath(file + "/inside"));
  TRegistry reg(file);
  EXPECT_EQ(reg.FileState(), TRegistry::TFileState::Unusable);
  EXPECT_TRUE(reg.Problem().contains("folder")) << reg.Problem().toStdString();
  EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Quorvex 9"));
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", true));
  EXPECT_NO_THROW(reg.CloseKey()) << "nothing written, nothing to refuse";
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", true));
  reg.WriteString("SaveDirectory", "/x/");
  reg.WriteInteger("Undo", 25);
  EXPECT_EQ(reg.ReadString("SaveDirectory"), "/x/");
  EXPECT_EQ(reg.GetValueNames(), QStringList({"SaveDirectory", "Undo"}));
  EXPECT_TRUE(reg.KeyExists("SOFTWARE\\Quorvex 9"));
  try {
    reg.CloseKey();
    ADD_FAILURE() << "a write into a folder reported success";
  } catch (const ERegistryException& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(file)) << e.what();
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("folder")) << e.what();
  }
  EXPECT_TRUE(QFileInfo(file + "/inside").isDir());
  EXPECT_FALSE(QFile::exists(file + ".damaged"));
}

namespace {
// The file's identity: a rewrite replaces it with a new file.
ino_t inodeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

// A save that writes every value as the file already holds it changes nothing: the file is
// neither rewritten nor synced. A value written as the same text in another kind is no change
// either; a real change, or bytes in place of text, is written.
TEST(Registry, ValuesTheFileAlreadyHoldsLeaveItAsItIs) {
  const QString file = testsupport::scratchDir() + "/settings.ini";
  const auto writeAll = [&](int width, const QByteArray& data) {
    TRegistry reg(file);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", true));
    reg.WriteInteger("BannerWidth", width);
    reg.WriteBool("Crunch", true);
    reg.WriteString("SaveDirectory", "/home/a b/@x, y=z;/");
    reg.WriteString("Empty", "");
    reg.WriteBinaryData("FBPass", data);
    reg.WriteDate("LastDateChecked", 46000.5);
    reg.CloseKey();
  };
  writeAll(468, "\x01secret");
  const ino_t first = inodeOf(file);
  const QByteArray bytes = readBytes(file);
  ASSERT_NE(first, ino_t(0));
  writeAll(468, "\x01secret");
  EXPECT_EQ(inodeOf(file), first) << "unchanged values rewrote the file";
  EXPECT_EQ(readBytes(file), bytes);
  {
    TRegistry reg(file);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", false));
    reg.WriteString("BannerWidth", "468");  // the text the number is stored as
    reg.CloseKey();
  }
  EXPECT_EQ(inodeOf(file), first);

  writeAll(300, "\x01secret");
  EXPECT_NE(inodeOf(file), first);
  const ino_t second = inodeOf(file);
  {
    TRegistry reg(file);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", false));
    reg.WriteBinaryData("SaveDirectory", "/home/a b/@x, y=z;/");  // the same characters as bytes
    reg.CloseKey();
  }
  EXPECT_NE(inodeOf(file), second);
  TRegistry reg(file);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", false));
  EXPECT_EQ(reg.ReadInteger("BannerWidth"), 300);
  EXPECT_EQ(reg.ReadBinaryData("SaveDirectory"), "/home/a b/@x, y=z;/");
  EXPECT_EQ(reg.ReadString("Empty"), "");
  EXPECT_EQ(reg.ReadBinaryData("FBPass"), "\x01secret");
}
