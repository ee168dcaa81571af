// Program entry.
#include <QApplication>

#include "app/program.h"
#include "platform/widgets/steady_icons.h"
#include "platform/widgets/window_prompt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  UseSharedStandardIcons();
  prompt::setAnswerer(WidgetPromptAnswerer);
  return RunProgram(QApplication::arguments());
}
