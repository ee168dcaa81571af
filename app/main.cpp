// Program entry: starts the application and its windows.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvex"));
  QLabel label(QStringLiteral("Quorvex"));
  label.resize(468, 60);
  label.show();
  return app.exec();
}
