// Wide text files: the written bytes, every readable encoding, and atomic replacement.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/text_file.h"
#include "support/test_support.h"

using textfile::Encoding;

TEST(TextFile, WritesMarkAndCrLfAfterEveryLine) {
  const QByteArray bytes = textfile::EncodeLines({"A", QString(QChar(0x20AC))});
  EXPECT_EQ(bytes, QByteArray("\xFF\xFE"
                              "A\0\r\0\n\0"
                              "\xAC\x20\r\0\n\0",
                              14));
  EXPECT_EQ(textfile::EncodeLines({}), QByteArray("\xFF\xFE"));
}

TEST(TextFile, ReadsEveryEncodingToTheSameLines) {
  const QStringList lines = {"<QVD>", QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"), ""};
  const QString text = lines.join("\r\n") + "\r\n";
  QByteArray be("\xFE\xFF");
  for (QChar c : text) {
    be.append(char(c.unicode() >> 8));
    be.append(char(c.unicode() & 0xFF));
  }
  struct Case {
    QByteArray bytes;
    Encoding encoding;
  } cases[] = {
      {textfile::EncodeLines(lines), Encoding::Utf16LE},
      {be, Encoding::Utf16BE},
      {"\xEF\xBB\xBF" + text.toUtf8(), Encoding::Utf8},
      {textfile::ToWindows1252(text), Encoding::Ansi},
  };
  for (const Case& c : cases) {
    Encoding got{};
    EXPECT_EQ(textfile::DecodeLines(c.bytes, &got), lines);
    EXPECT_EQ(got, c.encoding);
  }
}

TEST(TextFile, SplitsOnAnyBreakAndKeepsInnerEmptyLines) {
  EXPECT_EQ(textfile::SplitLines("a\nb\r\rc\r\n"), QStringList({"a", "b", "", "c"}));
  EXPECT_EQ(textfile::SplitLines("a"), QStringList({"a"}));
  EXPECT_TRUE(textfile::SplitLines("").isEmpty());
}

// Lines decoded as they are asked for are the lines of the whole text split at once, in every
// encoding and with every kind of break at the end; the last line and the search for lines
// need none of the others decoded.
TEST(TextFile, LinesDecodedOnDemandAreTheWholeTextsLines) {
  const QString texts[] = {"",          "a",     "a\r\n",      "a\n\n", "\r\n",
                           "a\r",       "a\n\r", "\n</X>\r\r", "</X>",  "x\r\n</X>\r\n</Y>",
                           "\u20ACb\nc"};
  const auto be = [](const QString& text) {
    QByteArray out("\xFE\xFF");
    for (QChar c : text) out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return out;
  };
  for (const QString& text : texts) {
    const QByteArray encodings[] = {
        textfile::ToWindows1252(text), "\xEF\xBB\xBF" + text.toUtf8(), be(text),
        "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)};
    const QStringList whole = textfile::SplitLines(text);
    QList<qsizetype> last{-1, -1};
    for (qsizetype i = 0; i < whole.size(); ++i)
      for (int k = 0; k < 2; ++k)
        if (whole[i] == QStringList({"</X>", "</Y>"})[k]) last[k] = i;
    for (const QByteArray& bytes : encodings) {
      SCOPED_TRACE(bytes.toHex().toStdString());
      const textfile::TTextLines lines(bytes);
      EXPECT_EQ(lines.Last(), whole.isEmpty() ? QString() : whole.last());
      EXPECT_EQ(lines.LastIndexesOf({"</X>", "</Y>"}), last);
      EXPECT_EQ(lines.Decoded(), 0);
      for (qsizetype i = 0; i < whole.size(); ++i) {
        ASSERT_TRUE(lines.Has(i));
        EXPECT_EQ(lines[i], whole[i]);
      }
      EXPECT_FALSE(lines.Has(whole.size()));
      EXPECT_EQ(lines[whole.size()], QString());
      EXPECT_EQ(textfile::TTextLines(bytes).ToList(), whole);
    }
  }
}

TEST(TextFile, Windows1252HighBytesAndUnmappableCharacters) {
  EXPECT_EQ(textfile::FromWindows1252("\x80\x9F\xE9\x81"),
            QString::fromUtf16(u"\u20AC\u0178\u00E9\u0081"));
  EXPECT_EQ(textfile::ToWindows1252(QString::fromUtf16(u"\u20AC\u00E9\u4E2D")),
            QByteArray("\x80\xE9?"));
}

TEST(TextFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
  const QString dir = testsupport::scratchDir();
  const QString path = dir + "/a.qvd";
  textfile::WriteLines(path, {"old"});
  EXPECT_EQ(textfile::ReadLines(path), QStringList({"old"}));
  // A directory in place of the target cannot be replaced by a file.
  QDir(dir).mkdir("blocked");
  EXPECT_THROW(textfile::WriteLines(dir + "/blocked", {"new"}), ETextFileError);
  EXPECT_TRUE(QFileInfo(dir + "/blocked").isDir());
  EXPECT_THROW(textfile::WriteLines(dir + "/missing/x.qvd", {"new"}), ETextFileError);
  EXPECT_THROW(textfile::ReadLines(dir + "/none.qvd"), ETextFileError);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({"a.qvd"}));
}
