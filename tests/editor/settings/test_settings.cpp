// Settings: first run, reading back, the texture fallback, old-version migration, saving.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "editor/settings/settings.h"
#include "platform/folders.h"
#include "support/test_support.h"

namespace {
// Runs TForm1Settings against an INI file in a scratch folder and checks both what the object
// holds and what reaches the disk. The fixture points the program directory at that scratch folder
// before a test loads, because the default data paths are built from it. Most tests pass a
// TRegistry opened on the fixture's file, while stored and store reach the same values through
// QSettings, so a test can plant or inspect a value without the class under test. The last two
// tests use the program's default store instead.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = testsupport::scratchDir() + "/";
    QDir().mkpath(program_ + "textures");
    SetProgramDirectory(program_);
    file_ = testsupport::scratchDir() + "/settings.ini";
  }
  // A name that is not in the file comes back as an invalid QVariant, which is how a test tells a
  // missing value from an empty one.
  QVariant stored(const QString& name) const {
    QSettings raw(file_, QSettings::IniFormat);
    return raw.value("SOFTWARE/Quorvex 9/" + name);
  }
  // The local QSettings writes its pending change out when it is destroyed, so the value is on
  // disk when this returns and fileBytes can see it.
  void store(const QString& name, const QVariant& value) const {
    QSettings raw(file_, QSettings::IniFormat);
    raw.setValue("SOFTWARE/Quorvex 9/" + name, value);
  }
  QByteArray fileBytes() const {
    QFile f(file_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString program_, file_;
};
}  // namespace

TEST_F(Settings, FirstRunWritesEveryValueAndMakesTheDocumentsFolder) {
  const QString docs = GetSpecialFolderPath() + "Quorvex 9/";
  // The folder is removed first, so finding it after the load proves that LoadSettings made it.
  QDir(docs).removeRecursively();
  TForm1Settings s;
  TRegistry reg(file_);
  s.LoadSettings(reg);
  EXPECT_TRUE(QFileInfo(docs).isDir());

  const std::vector<std::pair<const char*, QVariant>> expected = {
      {"BannerHeight", 60},
      {"BannerWidth", 468},
      {"FontSize", 12},
      {"SaveDirectory", docs},
      {"QvdDirectory", docs},
      {"ImageDirectory", program_ + "images/"},
      {"BackgroundDirectory", program_ + "backgrounds/"},
      {"TextureDirectory", program_ + "textures/"},
      {"FrameDirectory", program_ + "frames/"},
      {"ShowFontStyle", 1},
      {"UseFontDiskCache", 0},
      {"FileFormat", 2},
      {"Version", "7.00"},
      {"MinorVersion", "8.0.0"},
      {"Crunch", 1},
      {"CrunchSize", 100},
      {"Undo", 20},
      {"PreviewPanelImage", program_ + "preview9.bmp"},
      {"PreviewPanelColor", 0xFF0000},
      {"PreviewWebPageColor", 0xFFFFD7},
      {"PreviewUseImage", 1},
      {"DefaultWebSite", kDefaultWebSite},
      {"DefaultWebImageDirectory", "images"},
      {"CheckForUpdate", 1},
      {"UpdateInterval", 20},
      {"CustomColor1", 0},
      {"CustomColor16", 0},
      {"PreviewAfterSave", 1},
      {"ImageShackAfterSave", 0},
      {"CompatibleSaving", 0},
      {"File1", ""},
      {"File4", ""}};
  // The INI file gives its values back as text, so both sides are compared as strings: the color
  // 0xFF0000 has to match "16711680".
  for (const auto& [name, value] : expected)
    EXPECT_EQ(stored(name).toString(), value.toString()) << name;
  TRegistry back(file_);
  back.OpenKey(kSettingsKey, false);
  EXPECT_EQ(back.ReadDate("LastDateChecked"), Today());
  EXPECT_FALSE(back.ValueExists("FBUser"));
  EXPECT_FALSE(back.ValueExists("FBPass"));
  // The table names 32 values and LastDateChecked is the 33rd; this count guards the other 16. A
  // setting added to the first run has to raise it.
  EXPECT_EQ(back.GetValueNames().size(), 49);

  EXPECT_EQ(s.BannerWidth, 468);
  EXPECT_EQ(s.SaveDirectory, docs);
  EXPECT_EQ(s.PreviewPanelColor, TColor(0xFF0000));
  EXPECT_EQ(s.LastDateChecked, Today());
  EXPECT_EQ(s.MinorVersion, "8.0.0");
}

TEST_F(Settings, ASecondRunReadsWithoutWriting) {
  {
    TForm1Settings first;
    TRegistry reg(file_);
    first.LoadSettings(reg);
  }
  // Both values differ from the first run's 468 and empty string, so reading them back shows that
  // the file was used and not the defaults.
  store("BannerWidth", 728);
  store("File2", "/home/u/b.qvd");
  // Taken after the edits, so the comparison at the end covers the second load alone.
  const QByteArray before = fileBytes();
  TForm1Settings second;
  TRegistry reg(file_);
  second.LoadSettings(reg);
  EXPECT_EQ(second.BannerWidth, 728);
  EXPECT_EQ(second.File2, "/home/u/b.qvd");
  EXPECT_EQ(fileBytes(), before);
}

TEST_F(Settings, MissingValuesAndReplacements) {
  // A key from another version with only a few values of its own.
  store("Version", "7.00");
  store("MinorVersion", "7.0.0");
  store("TextureDirectory", "/no/such/folder/");
  // An old preview picture is replaced by preview8.bmp, although a first run stores preview9.bmp.
  store("PreviewPanelImage", "C:/Program Files/Old/PREVIEW5.BMP");
  store("BannerHeight", "not a number");
  TForm1Settings s;
  TRegistry reg(file_);
  s.LoadSettings(reg);
  EXPECT_EQ(s.TextureDirectory, program_ + "textures/");
  EXPECT_EQ(s.PreviewPanelImage, program_ + "preview8.bmp");
  EXPECT_EQ(s.BannerHeight, 60);
  // Defaults for values missing from an existing key are not those of a first run: QvdDirectory
  // becomes the program folder instead of the documents folder, and SaveDirectory and
  // ImageDirectory stay empty.
  EXPECT_EQ(s.QvdDirectory, program_);
  EXPECT_EQ(s.SaveDirectory, "");
  EXPECT_EQ(s.ImageDirectory, "");
  EXPECT_EQ(s.FrameDirectory, program_ + "frames/");
  EXPECT_EQ(s.LastDateChecked, Today());
  EXPECT_FALSE(stored("BannerWidth").isValid()) << "missing values are not written back on load";
}

// Run once from a build folder and then installed: the first run's folders named the build's
// data, which the installed program must not keep reading; the user's own choices stay.
TEST_F(Settings, DataFoldersOfAnotherCopyOfTheProgramFollowTheOneThatRuns) {
  const QString build = testsupport::scratchDir() + "/build/";
  for (const char* folder : {"textures", "backgrounds"}) QDir().mkpath(build + folder);
  QFile(build + "preview9.bmp").open(QIODevice::WriteOnly);
  const QString mine = testsupport::scratchDir() + "/mine/";
  QDir().mkpath(mine + "textures");
  // The first load now stores paths below the build folder. Its textures, backgrounds and preview
  // picture exist on disk, so the later move to program_ cannot be put down to a missing folder.
  SetProgramDirectory(build);
  {
    TForm1Settings first;
    TRegistry reg(file_);
    first.LoadSettings(reg);
  }
  store("FrameDirectory", mine + "textures/");  // a folder of the user's that only looks like ours
  SetProgramDirectory(program_);
  TForm1Settings s;
  TRegistry reg(file_);
  s.LoadSettings(reg);
  EXPECT_EQ(s.TextureDirectory, program_ + "textures/");
  EXPECT_EQ(s.BackgroundDirectory, program_ + "backgrounds/");
  EXPECT_EQ(s.ImageDirectory, program_ + "images/");
  EXPECT_EQ(s.PreviewPanelImage, program_ + "preview9.bmp");
  EXPECT_EQ(s.FrameDirectory, mine + "textures/");
}

TEST_F(Settings, OldVersionsGetTheContentFoldersReset) {
  // Migration needs both an old or absent Version and no MinorVersion: "4.00" alone migrates,
  // "4.00" with a minor version does not, and neither does "6.00" alone.
  struct Case {
    QVariant version;  // invalid: no value
    bool hasMinor;
    bool migrates;
  };
  for (const Case& c : {Case{"4.00", false, true}, Case{"2.00", false, true}, Case{{}, false, true},
                        Case{"6.00", false, false}, Case{"4.00", true, false}}) {
    // Each case starts without a file, so that values migrated in the round before cannot leak
    // into it.
    QFile::remove(file_);
    if (c.version.isValid()) store("Version", c.version);
    if (c.hasMinor) store("MinorVersion", "6.1.0");
    store("ImageDirectory", "/old/images/");
    store("FrameDirectory", "/old/frames/");
    TForm1Settings s;
    TRegistry reg(file_);
    s.LoadSettings(reg);
    const std::string what = c.version.toString().toStdString() + (c.hasMinor ? " with minor" : "");
    // Comparing the equality with the flag checks both directions: for "6.00" the path must still
    // differ from the program's, so false has to equal false.
    EXPECT_EQ(s.ImageDirectory == program_ + "images/", c.migrates) << what;
    EXPECT_EQ(s.FrameDirectory == program_ + "frames/", c.migrates) << what;
    // Migrated folders are written back during the load itself, unlike values that are merely
    // missing.
    EXPECT_EQ(stored("ImageDirectory").toString() == program_ + "images/", c.migrates) << what;
    if (c.migrates) {
      EXPECT_EQ(stored("Version").toString(), "7.00");
      EXPECT_EQ(stored("MinorVersion").toString(), "7.0.0");
      EXPECT_EQ(stored("BackgroundDirectory").toString(), program_ + "backgrounds/");
    }
  }
}

TEST_F(Settings, SaveWritesEveryFieldAndLoadReadsItBack) {
  TForm1Settings s;
  TRegistry reg(file_);
  s.LoadSettings(reg);
  s.BannerWidth = 120;
  s.FileFormat = 4;
  s.PreviewWebPageColor = TColor(0x123456);
  s.LastDateChecked = 45000;
  s.CustomColor7 = 0x00FF00;
  s.File1 = "/a b/c.qvd";
  s.FBUser = "me@example.com";
  s.FBPass = "protected-text";
  s.CompatibleSaving = true;
  s.MinorVersion = "8.0.0";
  s.SaveSettings(reg);
  // The field held "8.0.0", yet the save writes "7.0.0": the stored minor version does not come
  // from the field.
  EXPECT_EQ(stored("MinorVersion").toString(), "7.0.0");
  EXPECT_EQ(stored("Version").toString(), "7.00");

  // A fresh object and registry, so the values can only have come through the file.
  TForm1Settings r;
  TRegistry again(file_);
  r.LoadSettings(again);
  EXPECT_EQ(r.BannerWidth, 120);
  EXPECT_EQ(r.FileFormat, 4);
  EXPECT_EQ(r.PreviewWebPageColor, TColor(0x123456));
  EXPECT_EQ(r.LastDateChecked, 45000);
  EXPECT_EQ(r.CustomColor7, 0x00FF00);
  EXPECT_EQ(r.File1, "/a b/c.qvd");
  EXPECT_EQ(r.FBUser, "me@example.com");
  EXPECT_EQ(r.FBPass, "protected-text");
  EXPECT_TRUE(r.CompatibleSaving);
}

TEST_F(Settings, TheUpdateDayIsWrittenOnlyWhenTheIntervalHasPassed) {
  TForm1Settings s;
  TRegistry reg(file_);
  s.LoadSettings(reg);
  // Opens a new registry on each call to read the stored day, not the field in s.
  const auto day = [&] {
    TRegistry r(file_);
    r.OpenKey(kSettingsKey, false);
    return r.ReadDate("LastDateChecked");
  };
  s.LastDateChecked = Today() - 20;
  s.UpdateLastDateChecked(reg);
  EXPECT_EQ(day(), Today());  // unchanged: today is not later than 20 days on
  // The store still held today from the first run, which would look the same as an update. Saving
  // puts the older day there, so the next call visibly leaves it alone.
  s.SaveSettings(reg);
  EXPECT_EQ(day(), Today() - 20);
  s.UpdateLastDateChecked(reg);
  EXPECT_EQ(day(), Today() - 20);
  // One day past the interval of 20: 21 days ago plus 20 is yesterday, so today is later and gets
  // written. Only the store changes; the field keeps its old day.
  s.LastDateChecked = Today() - 21;
  s.UpdateLastDateChecked(reg);
  EXPECT_EQ(day(), Today());
  EXPECT_EQ(s.LastDateChecked, Today() - 21);
}

TEST_F(Settings, TheDefaultStoreIsTheConfigFolder) {
  TForm1Settings s;
  s.LoadSettings();
  EXPECT_TRUE(QFileInfo(ConfigDirectory() + "settings.ini").isFile());
  s.BannerWidth = 300;
  s.SaveSettings();
  TForm1Settings r;
  r.LoadSettings();
  EXPECT_EQ(r.BannerWidth, 300);
}

// A file that cannot be read is said once, in our words, and the defaults are taken; a damaged
// one is kept aside and the next start reads the new file in silence. A folder stays, and every
// later save says it failed without raising.
TEST_F(Settings, AnUnreadableFileIsToldOnceAndTheDefaultsAreTaken) {
  struct Case {
    const char* name;
    QByteArray bytes;  // none: a folder in the file's place
  };
  const Case cases[] = {
      {"a line without '='", "[SOFTWARE]\nQuorvex%209\\BannerWidth=300\nhello\n"},
      {"a folder", {}},
  };
  // The program's own store, as start-up and the Save command use it.
  file_ = TRegistry::DefaultFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(file_));
    } else {
      QFile f(file_);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    testsupport::clearPrompts();
    TForm1Settings s;
    EXPECT_NO_THROW(s.LoadSettings());
    // The damaged file says 300, so 468 shows that nothing was taken from it.
    EXPECT_EQ(s.BannerWidth, 468);
    EXPECT_EQ(s.Version, "7.00") << "the first-run values";
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    const QString told = testsupport::prompts()[0].text;
    EXPECT_TRUE(told.contains("default settings")) << told.toStdString();
    // Cleared again so that the count after SaveSettings covers the save's own message.
    testsupport::clearPrompts();
    if (c.bytes.isEmpty()) {
      EXPECT_TRUE(told.contains("folder")) << told.toStdString();
      EXPECT_FALSE(s.SaveSettings());
      ASSERT_EQ(testsupport::prompts().size(), 1u);
      EXPECT_TRUE(testsupport::prompts()[0].text.contains("could not be saved"));
      EXPECT_TRUE(QFileInfo(file_).isDir());
      QDir(file_).removeRecursively();
    } else {
      EXPECT_TRUE(told.contains(file_ + ".damaged")) << told.toStdString();
      QFile kept(file_ + ".damaged");
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.readAll(), c.bytes);
      EXPECT_EQ(stored("BannerWidth"), 468) << "the first-run values were written";
      TForm1Settings second;
      second.LoadSettings();
      EXPECT_TRUE(testsupport::prompts().empty());
      // The next case makes a folder under this same name, which fails while a file is there.
      QFile::remove(file_);
      kept.remove();
    }
  }
}
