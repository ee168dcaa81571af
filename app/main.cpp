// Program entry.
#include <QApplication>

#include "app/program.h"
#include "platform/widgets/window_prompt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  prompt::setAnswerer(FocusFollowingPromptAnswerer());
  return RunProgram(QApplication::arguments());
}
