// The checked file writer: what a save killed mid-write leaves is cleared by the next save of
// the same file, and nothing else beside it is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/checked_file.h"
#include "support/test_support.h"

namespace {
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A child process starts a save of `path` and dies before it commits, as a killed program
// does: the writer's own temporary stays behind.
QString killedSaveLeftover(const QString& dir, const QString& path) {
  const QStringList before = QDir(dir).entryList(QDir::Files | QDir::Hidden);
  const pid_t child = ::fork();
  if (child == 0) {
    TCheckedFile file(path);
    file.Write(QByteArray(1000, 'x'));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    if (!before.contains(name)) return name;
  return {};
}
}  // namespace

TEST(CheckedFile, SaveRemovesTheTemporariesKilledSavesLeftAndNothingElse) {
  const QString dir = testsupport::scratchDir();
  // Characters that mean something in a pattern: the name must be taken as it stands.
  const QString name = "a+b (1).qvd";
  const QString target = dir + "/" + name;
  writeFile(target, "old");

  const QString killed = killedSaveLeftover(dir, target);
  ASSERT_FALSE(killed.isEmpty()) << "the killed save left no temporary";
  EXPECT_EQ(readFile(target), "old");
  const QStringList leftovers{killed, "." + name + ".0a1b2c.tmp", "." + name + ".ffffff.tmp"};
  for (const QString& l : leftovers.mid(1)) writeFile(dir + "/" + l, "partial");

  const QStringList lookAlikes{"." + name + ".0A1B2C.tmp",   // upper-case digits: not the writer's
                               "." + name + ".0a1b2.tmp",    // five digits
                               "." + name + ".0a1b2c3.tmp",  // seven
                               "." + name + ".0a1b2c.tmp.bak",  // something after
                               "." + name + ".0a1b2g.tmp",      // not hexadecimal
                               name + ".0a1b2c.tmp",            // not hidden
                               ".a+b (1).qvdx.0a1b2c.tmp",      // another file's
                               ".aab (1).qvd.0a1b2c.tmp",  // what the name would match as a pattern
                               ".other.qvd.0a1b2c.tmp",    // another file's
                               "keep.txt"};
  for (const QString& l : lookAlikes) writeFile(dir + "/" + l, "keep");
  QDir(dir).mkdir("sub");
  writeFile(dir + "/sub/." + name + ".0a1b2c.tmp", "keep");
  // Named like a leftover but no plain file: a folder and a link to a file of the user's.
  QDir(dir).mkdir("." + name + ".abcdef.tmp");
  ASSERT_TRUE(QFile::link(dir + "/keep.txt", dir + "/." + name + ".123456.tmp"));
  // A save of the same file still being written holds its temporary locked.
  const QString live = "." + name + ".aaaaaa.tmp";
  writeFile(dir + "/" + live, "being written");
  const int liveFd = ::open(QFile::encodeName(dir + "/" + live).constData(), O_RDONLY);
  ASSERT_GE(liveFd, 0);
  ASSERT_EQ(::flock(liveFd, LOCK_EX | LOCK_NB), 0);

  checkedfile::Replace(target, QByteArray("new"));
  ::close(liveFd);

  EXPECT_EQ(readFile(target), "new");
  for (const QString& l : leftovers)
    EXPECT_FALSE(QFileInfo::exists(dir + "/" + l)) << l.toStdString();
  for (const QString& l : lookAlikes) EXPECT_EQ(readFile(dir + "/" + l), "keep") << l.toStdString();
  EXPECT_EQ(readFile(dir + "/sub/." + name + ".0a1b2c.tmp"), "keep");
  EXPECT_TRUE(QFileInfo(dir + "/." + name + ".abcdef.tmp").isDir());
  EXPECT_TRUE(QFileInfo(dir + "/." + name + ".123456.tmp").isSymLink());
  EXPECT_EQ(readFile(dir + "/" + live), "being written");

  // A save that fails removes nothing: only a file safely in place makes leftovers stale.
  writeFile(dir + "/" + leftovers[1], "partial");
  TCheckedFile failing(target);
  failing.Write(QByteArray("x"));
  failing.Cancel();
  EXPECT_THROW(failing.Commit(), EFileWriteError);
  EXPECT_TRUE(QFileInfo::exists(dir + "/" + leftovers[1]));
  EXPECT_EQ(readFile(target), "new");
}
