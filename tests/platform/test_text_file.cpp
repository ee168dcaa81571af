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

// Forgotten lines read as empty and are no longer kept; those not decoded yet never are, and the
// lines after them read as before, whether the text was split already or not.
TEST(TextFile, ForgottenLinesAreLetGoAndTheOthersStay) {
  const QStringList whole{"<A>", "b", "</X>", "d", "</X>", "f", "g"};
  const textfile::TTextLines sources[] = {textfile::TTextLines(whole.join("\r\n").toLatin1()),
                                          textfile::TTextLines(whole)};
  for (const textfile::TTextLines& source : sources) {
    textfile::TTextLines lines = source;
    ASSERT_EQ(lines[1], "b");
    lines.Forget(4);
    EXPECT_TRUE(lines.Has(2));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[5], "f");
    EXPECT_EQ(lines[4], "</X>");
    EXPECT_EQ(lines.LastIndexesOf({"</X>", "<A>"}), (QList<qsizetype>{4, -1}));
    EXPECT_EQ(lines.ToList(), whole.mid(4));
    EXPECT_EQ(lines.Last(), "g");
    EXPECT_FALSE(lines.Has(7));
  }
  textfile::TTextLines lazy(whole.join(u'\n').toLatin1());
  ASSERT_EQ(lazy[1], "b");
  lazy.Forget(4);  // lines 0 and 1 made and let go, 2 and 3 never made
  EXPECT_EQ(lazy.Kept(), 0);
  EXPECT_EQ(lazy[6], "g");
  EXPECT_EQ(lazy.Kept(), 3);
  EXPECT_EQ(lazy.Decoded(), 5);
}

// The search for a line by its first character makes none of the lines it passes, and finds
// the same lines in a text split already, whether the lines on the way were made or not.
TEST(TextFile, ForgettingUntilALineStartsWithACharacter) {
  const QStringList whole{"<A>", "b", "", "<c", "d", "</X>", "e"};
  for (const QByteArray& bytes : {whole.join(u'\n').toLatin1(), textfile::EncodeLines(whole),
                                  QByteArray(whole.join("\r\n").toLatin1() + "\r\n")}) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    for (const bool split : {false, true}) {
      for (const qsizetype made : {0, 2, 6}) {
        SCOPED_TRACE(testing::Message() << "split " << split << ", made up to " << made);
        textfile::TTextLines lines =
            split ? textfile::TTextLines(whole) : textfile::TTextLines(bytes);
        (void)lines[made];
        EXPECT_EQ(lines.ForgetUntilLineStartingWith(0, u'<'), 0);
        EXPECT_EQ(lines.ForgetUntilLineStartingWith(1, u'<'), 3);
        EXPECT_EQ(lines[3], "<c");
        EXPECT_EQ(lines[1], QString());
        EXPECT_EQ(lines.ForgetUntilLineStartingWith(4, u'<'), 5);
        EXPECT_EQ(lines.ForgetUntilLineStartingWith(6, u'<'), 7);
        EXPECT_FALSE(lines.Has(7));
        EXPECT_EQ(lines.ForgetUntilLineStartingWith(9, u'<'), 7);
        if (!split && made == 0) {
          EXPECT_EQ(lines.Decoded(), 2) << "only the two lines read were made";
        }
      }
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
