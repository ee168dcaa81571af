// Help routing: the context table, unknown contexts, commands, and the pages that ship.
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

#include "editor/main_window/help.h"
#include "platform/folders.h"
#include "support/test_support.h"

// Checks the route from a numeric help context to an HTML page below the program directory, and
// what a help command then does with that page. Both tests first point the program directory at
// the source tree's assets, because the pages are looked up from there. One test compares page
// names and requires the files to exist. The other puts a recording tool in place of xdg-open, so
// that an opened page shows up as a line in a log.
TEST(Help, ContextTable) {
  const std::vector<std::pair<int, const char*>> table = {
      {0, "overview"},          {3, "overview"},      {-1, "overview"},
      {12, "hometab"},          {14, "sizetab"},      {15, "backgroundtab"},
      {16, "bordertab"},        {17, "imagestab"},    {18, "texttab"},
      {19, "savetab"},          {24, "text"},         {26, "shapestab"},
      {27, "animationtab"},     {29, "anglestab"},    {31, "onestepanimation"},
      {32, "bannframebyframe"}, {34, "mouseover"},    {35, "htmlcode"},
      {40, "bannerrotator"},    {50, "powerpreview"}, {51, "powerpreview"},
      {66, "options"},          {75, "imageediting"}, {77, "slideshowanimation"},
      {81, "imageshack"},       {82, "overview"}};
  SetProgramDirectory(QStringLiteral(QUORVEX_SOURCE_DIR) + "/assets");
  for (const auto& [context, page] : table) {
    EXPECT_EQ(help::PageForContext(context), QString("html/%1.htm").arg(page)) << context;
    EXPECT_TRUE(QFileInfo(help::TopicPath(context)).isFile()) << "page shipped for " << context;
  }
}

TEST(Help, CommandsZeroAndOneOpenThePageOthersNothing) {
  testsupport::RecordingToolOnPath opener("xdg-open");
  const QString log = opener.log();
  SetProgramDirectory(QStringLiteral(QUORVEX_SOURCE_DIR) + "/assets");
  testsupport::clearPrompts();

  for (int command : {help::HELP_CONTEXT, help::HELP_CONTEXT_DATA}) {
    QFile::remove(log);
    bool callHelp = true;
    // Context 3 maps to the overview page just as 0 does, so TopicPath(0) is the expected
    // argument. callHelp starts as true so that the call has to clear it.
    EXPECT_TRUE(help::ShowHelpTopic(command, 3, callHelp));
    EXPECT_FALSE(callHelp);
    EXPECT_EQ(opener.waitForLines(1), QStringList{help::TopicPath(0)});
  }
  QFile::remove(log);
  bool callHelp = true;
  EXPECT_TRUE(help::ShowHelpTopic(2, 14, callHelp));
  EXPECT_FALSE(callHelp);
  // A missing log proves something only once the started tools have ended, since one still running
  // could write it later.
  ASSERT_TRUE(testsupport::waitForStartedToolsToEnd());
  EXPECT_FALSE(QFileInfo::exists(log));
  EXPECT_TRUE(testsupport::prompts().empty());

  // Without the pages the request is reported and nothing is opened.
  SetProgramDirectory(testsupport::scratchDir());
  EXPECT_TRUE(help::ShowHelpTopic(help::HELP_CONTEXT, 14, callHelp));
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("sizetab.htm"));
}
