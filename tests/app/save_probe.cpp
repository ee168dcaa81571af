// The program as it runs, with a driver in the user's place: it gives the Save command for a
// GIF banner and says "ready" on stderr at the moment asked for, the save dialog or the GIF
// compress dialog open, so that the test can send a signal then. Arguments: the banner's file,
// and "save dialog" or "compress dialog".
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

#include "app/program.h"
#include "editor/compress/gif_compress_dialog.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "save_probe: banner file, \"save dialog\" or \"compress dialog\"\n");
    return 2;
  }
  const QString file = args[1];
  const bool atSaveDialog = args[2] == "save dialog";
  enum class TStep { Start, Saving, Ready } step = TStep::Start;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (step == TStep::Start) {
      if (!Form1 || !Form1->isVisible()) return;
      DataModule1->SaveDialog1.FileName = file;
      step = TStep::Saving;
      QTimer::singleShot(0, Form1, [] { Form1->Button1Click(); });
      return;
    }
    if (step != TStep::Saving) return;
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    const bool ready = atSaveDialog ? dialog != nullptr : frmGifCompress->isVisible();
    if (ready) {
      step = TStep::Ready;
      std::fprintf(stderr, "ready\n");
      std::fflush(stderr);
    } else if (dialog) {
      if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(file);
      QMetaObject::invokeMethod(dialog, "accept");
    }
  });
  driver.start(10);
  return RunProgram({args[0]});
}
