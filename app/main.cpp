// Program entry.
#include <QApplication>

#include "app/program.h"
#include "platform/widgets/steady_icons.h"
#include "platform/widgets/window_prompt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  UseSharedStandardIcons();
  // Tests that start the built program read its messages on stderr, each answered with its
  // first button, as the prompt service does without an answerer.
  if (!qEnvironmentVariableIsSet("QUORVEX_PROMPTS_ON_STDERR"))
    prompt::setAnswerer(FocusFollowingPromptAnswerer());
  return RunProgram(QApplication::arguments());
}
