// The program as it runs, with a driver in the user's place: it sends a file with the "FTP to
// Website" command, closes the upload window once the server has received a given command line,
// and quits the program at once. Once the program block has ended it says on stderr how many
// threads of our own still run ("threads left: N"): Qt's threads carry names of their own.
// Arguments: the server's port, its certificate, the file to send, the server's command log,
// the command line to close the window at.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/program.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "publish/ftp/dlg_select_ftp.h"

namespace {
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Threads besides the main one that bear its name, as a std::thread does.
int threadsOfOurOwn() {
  const QByteArray name = contents(QStringLiteral("/proc/self/comm"));
  const QString main = QString::number(::getpid());
  int n = 0;
  for (const QString& task :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (task != main && contents("/proc/self/task/" + task + "/comm") == name) ++n;
  return n;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 6) {
    std::fprintf(stderr, "quit_probe: port, certificate, file, command log, command line\n");
    return 2;
  }
  enum class TStep { Start, Open, Sending, Quit } step = TStep::Start;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    switch (step) {
      case TStep::Start: {
        if (!Form1 || !Form1->isVisible() || !dlgSelectFTPSites) return;
        FTPRec site;
        site.Host = QStringLiteral("127.0.0.1");
        site.UserName = QStringLiteral("banner");
        site.Password = QStringLiteral("Quit-Pw,71");
        site.Port = args[1];
        site.Passive = true;
        Form1->FTPSites = {};
        Form1->FTPSites[0] = site;
        Form1->SaveFtpSites();
        DataModule1->SaveDialog1.FileName = args[3];
        dlgSelectFTPSites->IdFTP1->CaFile = args[2];
        step = TStep::Open;
        // The command shows the window modally: the next steps run in its loop.
        QTimer::singleShot(0, Form1, &TForm1::LMDShapeButton47Click);
        return;
      }
      case TStep::Open:
        if (!dlgSelectFTPSites->isVisible()) return;
        dlgSelectFTPSites->suiButton1->click();
        step = TStep::Sending;
        return;
      case TStep::Sending:
        if (!contents(args[4]).split('\n').contains(args[5].toUtf8())) return;
        dlgSelectFTPSites->close();
        QCoreApplication::exit(0);
        step = TStep::Quit;
        return;
      case TStep::Quit:
        return;
    }
  });
  driver.start(10);
  const int rc = RunProgram({args[0]});
  std::fprintf(stderr, "threads left: %d\n", threadsOfOurOwn());
  return rc;
}
