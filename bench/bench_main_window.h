// The main window as the animation benchmarks use it: offscreen, every question answered No,
// its folders in a temporary folder; and running the outside tools they compare with.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "platform/prompt.h"

namespace benchwindow {

// Before the application exists: offscreen unless the caller chose a platform.
inline void UseOffscreenUnlessSet() {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline bool RunTool(const QString& program, const QStringList& args, int timeoutMs) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit &&
         p.exitCode() == 0;
}

inline long long SizeOf(const QString& path) { return QFileInfo(path).size(); }

// With an argument "keep=FOLDER", copies `files` there (replacing older copies), so that the
// files two builds wrote can be compared byte for byte; false when a copy failed.
inline bool KeepCopies(const QStringList& arguments, const QStringList& files) {
  for (const QString& a : arguments) {
    if (!a.startsWith(QStringLiteral("keep="))) continue;
    const QDir folder(a.mid(5));
    for (const QString& f : files) {
      const QString to = folder.filePath(QFileInfo(f).fileName());
      QFile::remove(to);
      if (!QFile::copy(f, to)) return false;
    }
  }
  return true;
}

struct TMainWindow {
  QTemporaryDir dir;
  QString folder;  // dir with a trailing "/"
  std::unique_ptr<TForm1> form;

  TMainWindow() : folder(dir.path() + "/") {
    prompt::setAnswerer([](const PromptRequest&) { return PromptAnswer{mrNo, {}}; });
    SetProgramDirectory(folder);
    DataModule1 = new TDataModule1;
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->QvdDirectory = folder + "projects/";
    form->TempDirectory = folder + "temp/";
    form->Crunch = false;
    QDir().mkpath(form->QvdDirectory);
    QDir().mkpath(form->TempDirectory);
  }
};

}  // namespace benchwindow
