// Colours, folders and the prompt service.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/color.h"
#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/prompt.h"
#include "support/test_support.h"

TEST(Color, RedIsTheLowByteAndSystemColoursResolve) {
  EXPECT_EQ(TColor::fromRGB(255, 0, 0).value, 0x0000FF);
  EXPECT_EQ(toQRgb(TColor(0x0000FF)), qRgb(255, 0, 0));
  EXPECT_EQ(ColorToRGB(syscolor::BtnFace), TColor::fromRGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(syscolor::BtnHighlight), clr::White);
  EXPECT_EQ(fromQRgb(qRgb(1, 2, 3)), TColor::fromRGB(1, 2, 3));
}

TEST(Folders, TempDirectoryIsPrivateAndEndsWithSeparator) {
  const QString t = TempDirectory();
  ASSERT_TRUE(t.endsWith('/'));
  QFileInfo info(t);
  EXPECT_TRUE(info.isDir());
  EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
            QFileDevice::Permissions());
  EXPECT_TRUE(ProgramDirectory().endsWith('/'));
  EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
}

TEST(NamedMutex, TwoHoldersCoexistAndTheLastOneRemovesTheName) {
  const std::string name = "QuorvexTest9-" + std::to_string(QCoreApplication::applicationPid());
  const QString path = QStringLiteral("/dev/shm/") + QString::fromStdString(name);
  {
    TNamedMutex a(name);
    {
      TNamedMutex b(name);
      EXPECT_TRUE(a.valid());
      EXPECT_TRUE(b.valid());
      EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_TRUE(QFileInfo::exists(path)) << "the first to leave must not take the name away";
  }
  EXPECT_FALSE(QFileInfo::exists(path)) << "nothing may stay behind in /dev/shm";
}

TEST(Prompt, QuestionsReachTheAnswererAsPlainText) {
  testsupport::clearPrompts();
  testsupport::queuedAnswers().push_back({mrNo, {}});
  EXPECT_EQ(prompt::MessageBox("Quorvex", "<b>Save?</b>", mbYesNoCancel), mrNo);
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "<b>Save?</b>");
  EXPECT_EQ(testsupport::prompts()[0].buttons, mbYesNoCancel);
  prompt::ShowMessage("done");
  EXPECT_EQ(testsupport::prompts().back().text, "done");
}

TEST(ExceptionText, RunningOutOfMemoryIsToldInWordsAndOtherMessagesStandAsTheyAre) {
  const std::bad_alloc noMemory;
  const std::length_error tooLong("vector::_M_default_append");
  for (const std::exception* e : {static_cast<const std::exception*>(&noMemory),
                                  static_cast<const std::exception*>(&tooLong)}) {
    const QString text = ExceptionText(*e);
    EXPECT_TRUE(text.startsWith("There was not enough memory")) << text.toStdString();
    EXPECT_FALSE(text.contains("std::") || text.contains("_M_")) << text.toStdString();
  }
  EXPECT_EQ(ExceptionText(std::runtime_error("Cannot create file \"a.gif\"")),
            "Cannot create file \"a.gif\"");
}
