// Program entry: the command line is answered before any window system is touched.
#include <QApplication>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/folders.h"
#include "platform/widgets/steady_icons.h"
#include "platform/widgets/window_prompt.h"

int main(int argc, char** argv) {
  KeepNoCoreFiles();
  const TCommandLine line = ParseCommandLine(argc, argv);
  if (line.Action != TCommandLine::TAction::Run) return AnswerCommandLine(line);
  QApplication app(argc, argv);
  UseSharedStandardIcons();
  // Tests that start the built program read its messages on stderr, each answered with its
  // first button, as the prompt service does without an answerer.
  if (!qEnvironmentVariableIsSet("QUORVEX_PROMPTS_ON_STDERR"))
    prompt::setAnswerer(FocusFollowingPromptAnswerer());
  QStringList arguments = {QApplication::applicationFilePath()};
  if (!line.File.isEmpty())
    arguments << OpenableFileName(line.File, TempDirectory() + QStringLiteral("command line/"));
  return RunProgram(arguments);
}
