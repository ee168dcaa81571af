// The FTP site list file: limits, odd lines, protected and legacy passwords, reloading, damaged,
// cut and unreadable files, devices and pipes in its place, and the code page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <random>

#include "editor/settings/ftp_sites.h"
#include "editor/settings/settings.h"
#include "platform/data_protection.h"
#include "support/test_support.h"

namespace {
QString writeFile(const QByteArray& bytes) {
  const QString path = testsupport::scratchDir() + "/ftpsites.txt";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
FTPRec site(const QString& host, const QString& user, const QString& pass, const QString& dir,
            bool passive) {
  return FTPRec{host, user, pass, "21", dir, passive};
}
}  // namespace

TEST(FtpSites, SixtyLinesFillFiftyEntries) {
  QByteArray bytes;
  for (int i = 0; i < 60; ++i) bytes += "h" + QByteArray::number(i) + ",u,plain,21,/,TRUE\r\n";
  TFTPSites sites;
  LoadFtpSites(sites, writeFile(bytes));
  EXPECT_EQ(sites[0].Host, "h0");
  EXPECT_EQ(sites[49].Host, "h49");
  EXPECT_TRUE(sites[49].Passive);
  EXPECT_EQ(sites[49].Password, "plain");
}

TEST(FtpSites, LinesAreSplitAtCommasAsOlderFilesExpect) {
  const QString path = writeFile(
      "ftp.a.com,,pw,2121,public_html,FALSE\r\n"
      "no commas at all\r\n"
      "ftp.b.com,user\n"
      "ftp.c.com,u,p,21,/www,true\r\n");
  TFTPSites sites;
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0], (FTPRec{"ftp.a.com", "", "pw", "2121", "public_html", false}));
  EXPECT_EQ(sites[1], FTPRec{}) << "a line without commas is a free entry";
  EXPECT_EQ(sites[2], (FTPRec{"ftp.b.com", "", "", "", "", false}))
      << "fields without commas are empty";
  EXPECT_FALSE(sites[3].Passive) << "only TRUE sets passive";
}

TEST(FtpSites, SaveAndLoadRoundTripWithProtectedPasswords) {
  TFTPSites sites;
  sites[0] = site("ftp.example.com", "", "se cr\xC3\xA9t", "C:\\inetpub\\wwwroot\\", true);
  sites[3] = site("ftp.other.net", "bob", "", "/", false);
  const QString path = testsupport::scratchDir() + "/ftpsites.txt";
  SaveFtpSites(sites, path);
  const QByteArray bytes = readFile(path);
  EXPECT_FALSE(bytes.contains("se cr"));
  EXPECT_TRUE(bytes.startsWith("ftp.example.com,,"));
  EXPECT_TRUE(bytes.endsWith(",21,/,FALSE\r\n"));
  EXPECT_EQ(bytes.count("\r\n"), 2);
  EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
            QFileDevice::Permissions());

  TFTPSites back;
  back[40] = site("stale", "x", "y", "/", false);
  LoadFtpSites(back, path);
  EXPECT_EQ(back[0], sites[0]);
  EXPECT_EQ(back[1], sites[3]) << "used entries are written in table order, one line each";
  EXPECT_EQ(back[40], FTPRec{}) << "loading clears what was in memory";
}

TEST(FtpSites, DeletingAndReloadingGivesNoDuplicate) {
  const QString path = testsupport::scratchDir() + "/ftpsites.txt";
  TFTPSites sites;
  sites[0] = site("one", "", "", "/", false);
  sites[1] = site("two", "", "", "/", false);
  SaveFtpSites(sites, path);
  sites[0] = FTPRec{};
  SaveFtpSites(sites, path);
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Host, "two");
  EXPECT_EQ(sites[1].Host, "");
}

TEST(FtpSites, PlainPasswordsOfOlderFilesAreProtectedOnTheNextSave) {
  const QString path = writeFile("ftp.old.com,me,hunter2,21,/,FALSE\r\n");
  TFTPSites sites;
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Password, "hunter2");
  SaveFtpSites(sites, path);
  EXPECT_FALSE(readFile(path).contains("hunter2"));
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Password, "hunter2");
}

TEST(FtpSites, AnotherUsersPasswordIsNoPassword) {
  const QString foreign =
      dataprotection::Protect("theirs", testsupport::scratchDir() + "/other.key");
  const QString path = writeFile(("ftp.x.com,u," + foreign + ",21,/,FALSE\r\n").toLatin1());
  TFTPSites sites;
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Host, "ftp.x.com");
  EXPECT_EQ(sites[0].Password, "") << "the stored text is never taken as the password";
}

TEST(FtpSites, DamagedProtectedPasswordsAreNoPasswordAndSaidOnce) {
  const QString stored = dataprotection::Protect("secret");
  QString notBase64 = stored;
  notBase64[12] = QLatin1Char('!');
  const QString path = writeFile(("a.com,u," + stored.left(20) + ",21,/,FALSE\r\n" + "b.com,u," +
                                  notBase64 + ",21,/,FALSE\r\n" + "c.com,u," + stored +
                                  ",21,/,FALSE\r\n" + "d.com,u,plain old,21,/,FALSE\r\n")
                                     .toLatin1());
  testsupport::clearPrompts();
  TFTPSites sites;
  LoadFtpSites(sites, path);
  EXPECT_EQ(sites[0].Password, "") << "cut short";
  EXPECT_EQ(sites[1].Password, "") << "no longer Base64";
  EXPECT_EQ(sites[2].Password, "secret");
  EXPECT_EQ(sites[3].Password, "plain old") << "clear text of older files still migrates";
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("FTP password"));
}

TEST(FtpSites, MissingFileChangesNothingAndBadFieldsAreRefused) {
  TFTPSites sites;
  sites[5] = site("kept", "", "", "/", false);
  LoadFtpSites(sites, testsupport::scratchDir() + "/none.txt");
  EXPECT_EQ(sites[5].Host, "kept");

  EXPECT_FALSE(FtpFieldError("user name", "a,b").isEmpty());
  EXPECT_FALSE(FtpFieldError("directory", "a\r\nb").isEmpty());
  EXPECT_TRUE(FtpFieldError("password is protected anyway", "p").isEmpty());
  const QString path = writeFile("good,,,21,/,FALSE\r\n");
  // Every character a field may hold the file keeps: a tab, as older lists held; no other
  // control character, which would make the list damaged at the next read.
  EXPECT_TRUE(FtpFieldError("user name", "a\tb").isEmpty());
  for (const QString& directory : {QString("/a,b"), QString(QChar(0)) + "/www", QString("/\x1b")}) {
    sites[5].Directory = directory;
    EXPECT_THROW(SaveFtpSites(sites, path), std::runtime_error);
    EXPECT_EQ(readFile(path), "good,,,21,/,FALSE\r\n") << "the old file stays";
  }
  sites[5].Directory = "/";
  sites[5].Password = "a,b";
  EXPECT_NO_THROW(SaveFtpSites(sites, path)) << "passwords are stored protected, commas and all";
}

// A list the reader cannot take (random bytes, a control character, a line too long, a last
// site cut short) is said, kept aside before any save writes, and read as no sites; a later
// save keeps aside a damaged file that came back too.
TEST(FtpSites, ADamagedListIsKeptAsideAndSaid) {
  QByteArray random(4096, '\0');
  std::mt19937 generator(54);
  for (char& c : random) c = char(generator());
  const std::pair<const char*, QByteArray> damaged[] = {
      {"random bytes", random},
      {"a NUL inside a line", QByteArray("a.com,u,p,21,/,FALSE\r\nb.com\0,u,p,21,/,FALSE\r\n", 45)},
      {"a line too long for a site", "a.com,u,p,21,/" + QByteArray(100000, 'x') + ",FALSE\r\n"},
      {"cut inside a site's password", "a.com,u,p,21,/,FALSE\r\nb.com,u,pa"},
      {"cut inside a site's last field", "a.com,u,p,21,/,FALSE\r\nb.com,u,p,21,/,FAL"},
  };
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    const QString path = writeFile(bytes);
    testsupport::clearPrompts();
    TFTPSites sites;
    sites[7] = site("in.memory", "", "", "/", false);
    LoadFtpSites(sites, path);
    EXPECT_EQ(sites, TFTPSites{});
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    EXPECT_TRUE(testsupport::prompts()[0].text.contains(path + ".damaged"));
    EXPECT_EQ(readFile(path + ".damaged"), bytes);
    EXPECT_FALSE(QFile::exists(path));

    // Damaged again by the time the sites are saved: that copy goes aside too.
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly) && again.write(bytes) == bytes.size());
    again.close();
    sites[0] = site("new.example", "", "", "/", false);
    SaveFtpSites(sites, path);
    EXPECT_EQ(readFile(path + ".damaged-2"), bytes);
    EXPECT_EQ(readFile(path + ".damaged"), bytes);
    EXPECT_TRUE(readFile(path).startsWith("new.example,"));
  }
}

// The file is Windows-1252: its letters round-trip byte for byte, files of earlier versions read
// as they did (their Latin-1 letters are the same bytes), and a letter it has not is refused by
// name before anything is written.
TEST(FtpSites, LettersOfTheCodePageRoundTripAndOthersAreRefusedByName) {
  TFTPSites sites;
  sites[0] = site("ftp.example.com", "J\u00FCrgen", "p", "/\u20ACuro/\u0192oo\u2122", false);
  const QString path = testsupport::scratchDir() + "/ftpsites.txt";
  SaveFtpSites(sites, path);
  EXPECT_TRUE(readFile(path).contains(",J\xFCrgen,"));
  EXPECT_TRUE(readFile(path).contains(",/\x80uro/\x83oo\x99,"));
  TFTPSites back;
  LoadFtpSites(back, path);
  EXPECT_EQ(back[0], sites[0]);

  // An earlier version's file: Latin-1 letters and a tab read as before; the bytes 0x80-0x9F
  // are the code page's letters now and go back as the same bytes.
  const QByteArray older = "ftp.old.com,Ren\xE9\t,pw,21,/caf\xE9/\x80,FALSE\r\n";
  LoadFtpSites(back, writeFile(older));
  EXPECT_EQ(back[0].UserName, "Ren\u00E9\t");
  EXPECT_EQ(back[0].Directory, "/caf\u00E9/\u20AC");
  back[0].Password = "";
  SaveFtpSites(back, path);
  EXPECT_TRUE(readFile(path).contains(",/caf\xE9/\x80,"));

  const std::pair<QString, QString> refused[] = {
      {QString::fromUtf8("\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9/sub"),
       QString::fromUtf8("\xE6\x96\x87")},
      {QString::fromUtf8("/up/\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x80")},
  };
  const QByteArray before = readFile(path);
  for (const auto& [directory, letter] : refused) {
    const QString error = FtpFieldError("directory", directory);
    EXPECT_TRUE(error.contains("\"" + letter + "\"")) << error.toStdString();
    sites[0].Directory = directory;
    EXPECT_THROW(SaveFtpSites(sites, path), std::runtime_error);
    EXPECT_EQ(readFile(path), before);
  }
}

// Only a site cut inside its line is damaged: a last line without its line end that holds the
// whole site, or one cut between CR and LF, is read as it is.
TEST(FtpSites, ALastSiteWithoutItsLineEndIsReadWhenItIsWhole) {
  for (const QByteArray& bytes : {QByteArray("a.com,u,p,21,/,FALSE\r\nb.com,,,2121,/www,TRUE"),
                                  QByteArray("a.com,u,p,21,/,FALSE\r\nb.com,,,2121,/www,TRUE\r")}) {
    testsupport::clearPrompts();
    const QString path = writeFile(bytes);
    TFTPSites sites;
    LoadFtpSites(sites, path);
    EXPECT_EQ(sites[1], (FTPRec{"b.com", "", "", "2121", "/www", true}));
    EXPECT_TRUE(testsupport::prompts().empty());
    EXPECT_EQ(readFile(path), bytes);
  }
}

// A device or a pipe in the list's place is no list, and reading one could last for ever: it is
// said and moved aside (the link or the pipe itself), never read, and a save writes a plain file.
TEST(FtpSites, ADeviceOrAPipeInTheListsPlaceIsKeptAsideUnread) {
  const QString path = testsupport::scratchDir() + "/ftpsites.txt";
  const auto makePipe = [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
  const std::pair<const char*, std::function<bool()>> specials[] = {
      {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", path); }},
      {"a pipe", makePipe},
  };
  for (const auto& [name, make] : specials) {
    SCOPED_TRACE(name);
    for (const QString& old : QDir(testsupport::scratchDir()).entryList({"ftpsites.txt*"}))
      ASSERT_TRUE(QFile::remove(testsupport::scratchDir() + "/" + old));
    ASSERT_TRUE(make());
    testsupport::clearPrompts();
    TFTPSites sites;
    sites[3] = site("in.memory", "", "", "/", false);
    LoadFtpSites(sites, path);
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    EXPECT_TRUE(testsupport::prompts()[0].text.contains(path + ".damaged"));
    ASSERT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    const QFileInfo kept(path + ".damaged");
    EXPECT_TRUE(kept.exists() && !kept.isFile());
    EXPECT_EQ(sites, TFTPSites{});
  }
  // A pipe back in its place by the time the sites are saved goes aside as well.
  ASSERT_TRUE(makePipe());
  TFTPSites sites;
  sites[0] = site("new.example", "", "", "/", false);
  SaveFtpSites(sites, path);
  EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
  EXPECT_TRUE(readFile(path).startsWith("new.example,"));
  EXPECT_FALSE(QFileInfo(path + ".damaged-2").isFile());
  EXPECT_TRUE(QFileInfo(path + ".damaged-2").exists());
}

// A list that is there but cannot be read (here a folder, which not even root reads) is left as
// it is: the load says why and that the sites cannot be saved there, the table keeps what it
// held, and a save changes nothing there. The main window's table says it once: closing a window
// that changed nothing says nothing more, a change that cannot be saved is said.
TEST(FtpSites, AListThatCannotBeReadIsNeverWrittenOver) {
  const QString path = FtpSitesFile();
  ASSERT_TRUE(QDir().mkpath(path));
  const QString inside = path + "/keep.txt";
  QFile(inside).open(QIODevice::WriteOnly);
  TForm1Settings settings;
  settings.FTPSites[2] = site("in.memory", "", "", "/", false);
  const TFTPSites before = settings.FTPSites;
  try {
    settings.LoadFtpSites();
    ADD_FAILURE() << "read";
  } catch (const EFtpSiteListUnreadable& e) {
    const QString told = QString::fromStdString(e.what());
    EXPECT_TRUE(told.contains(path + "\" cannot be read: it is a folder")) << e.what();
    EXPECT_TRUE(told.contains("cannot be saved there until that file is put right")) << e.what();
  }
  EXPECT_EQ(settings.FTPSites, before);
  EXPECT_NO_THROW(settings.SaveFtpSites()) << "nothing changed since the load said it";
  settings.FTPSites[3] = site("added.example", "", "", "/", false);
  try {
    settings.SaveFtpSites();
    ADD_FAILURE() << "saved";
  } catch (const EFtpSiteListUnreadable& e) {
    EXPECT_TRUE(QString::fromStdString(e.what()).contains("could not be saved")) << e.what();
  }
  EXPECT_THROW(SaveFtpSites(settings.FTPSites, path), EFtpSiteListUnreadable);
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_TRUE(QFile::exists(inside));
  EXPECT_FALSE(QFileInfo::exists(path + ".damaged"));
  EXPECT_EQ(settings.FTPSites[3].Host, "added.example") << "the sites live in memory";
  QDir(path).removeRecursively();
}
