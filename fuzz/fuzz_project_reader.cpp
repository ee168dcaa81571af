// Feeds arbitrary bytes to the main window's project reader in snapshot (stream) mode.
#include <QApplication>
#include <QBuffer>
#include <cstdint>
#include <cstdlib>

#include "editor/data_module.h"
#include "editor/main_window.h"
#include "platform/prompt.h"

namespace {
TForm1* window() {
  static TForm1* form = [] {
    static int argc = 1;
    static char name[] = "fuzz_project_reader";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    // Every question is answered "No", so missing files never open a dialog.
    prompt::setAnswerer([](const PromptRequest& r) {
      return PromptAnswer{r.buttons & mbNo ? mrNo : mrOk, {}};
    });
    DataModule1 = new TDataModule1;
    return new TForm1;
  }();
  return form;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TForm1* form = window();
  QBuffer stream;
  stream.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  stream.open(QIODevice::ReadOnly);
  form->LoadProject(form, QString(), &stream, true);
  return 0;
}
