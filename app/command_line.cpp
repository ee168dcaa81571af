// The command line.
#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {
// Qt takes these off the command line itself (QGuiApplication, QApplication and the X11
// platform), with one or two dashes; those of the first list take a value.
constexpr std::array<std::string_view, 13> kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "qmljsdebugger"};
// These take no value; written with an equals sign they are refused as unrecognized.
constexpr std::array<std::string_view, 2> kQtFlags = {"reverse", "widgetcount"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

TCommandLine refuse(const QString& error) {
  TCommandLine line;
  line.Action = TCommandLine::TAction::Refuse;
  line.Error = error;
  return line;
}

QString quoted(std::string_view arg) {
  return QLatin1Char('\'') + QString::fromLocal8Bit(arg.data(), qsizetype(arg.size())) +
         QLatin1Char('\'');
}

// The flush is part of the test because a short text may only reach the stream's buffer: on a full
// disk fwrite can succeed and fflush fail. It stands first in the condition so that it runs even
// after a failed write.
bool print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) ==
                       std::size_t(bytes.size());
  return std::fflush(stream) == 0 && written;
}
}  // namespace

// Reads from left to right and stops at the first help, version or error, so --help before an
// unknown option prints the help, and after it the line is refused. Whether the file exists is not
// looked at here.
TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  bool haveFile = false;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone dash and an empty argument count as the file, as does everything after the double
    // dash.
    const bool option = options && arg.size() > 1 && arg.front() == '-';
    if (!option) {
      if (haveFile) return refuse(QStringLiteral("extra operand ") + quoted(arg));
      // Kept apart from line.File, because an empty argument leaves that empty and still uses up
      // the one place for a file.
      haveFile = true;
      line.File = QByteArray(arg.data(), qsizetype(arg.size()));
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      line.Action = TCommandLine::TAction::Help;
      return line;
    }
    if (arg == "--version") {
      line.Action = TCommandLine::TAction::Version;
      return line;
    }
    // One or two dashes are equal from here on, so -style and --style find the same entry.
    std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool inlineValue = equals != std::string_view::npos;
    if (inlineValue) name = name.substr(0, equals);
    if (name == "help" || name == "version")
      return refuse(QStringLiteral("option '--%1' doesn't allow an argument")
                        .arg(QString::fromLatin1(name.data(), qsizetype(name.size()))));
    if (listed(kQtOptionsWithValue, name)) {
      // Steps over the value so that it is not taken for the file: in "-style fusion a.qvd" the
      // file is a.qvd. With an inline value the increment is not reached.
      if (!inlineValue && ++i >= argc)
        return refuse(QStringLiteral("option ") + quoted(arg) +
                      QStringLiteral(" requires an argument"));
      continue;
    }
    if (listed(kQtFlags, name) && !inlineValue) continue;
    return refuse(QStringLiteral("unrecognized option ") + quoted(arg));
  }
  return line;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: quorvex [OPTION]... [FILE]\n"
      "Design, animate and publish small web banners.\n"
      "\n"
      "FILE is opened at start-up: a project (.qvd) in the main window, or an animation\n"
      "list (.qva) in the window that made it. Any other file is read as a project.\n"
      "\n"
      "  -h, --help     print this help and exit\n"
      "      --version  print the version and exit\n"
      "      --         end the options: the argument after it is the file\n"
      "\n"
      "Qt's own options, such as -platform and -style, are passed on to it.\n");
}

QString VersionText() { return QStringLiteral("Quorvex " QUORVEX_VERSION "\n"); }

int AnswerCommandLine(const TCommandLine& line) {
  const auto answer = [](const QString& text) {
    if (print(stdout, text)) return 0;
    print(stderr, QStringLiteral("quorvex: write error: %1\n")
                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
  };
  switch (line.Action) {
    case TCommandLine::TAction::Help:
      return answer(UsageText());
    case TCommandLine::TAction::Version:
      return answer(VersionText());
    case TCommandLine::TAction::Refuse:
      // The exit code stays 2 even if this message cannot be written.
      print(stderr, QStringLiteral("quorvex: ") + line.Error +
                        QStringLiteral("\nTry 'quorvex --help' for more information.\n"));
      return 2;
    case TCommandLine::TAction::Run:
      break;
  }
  return 0;
}

QString OpenableFileName(const QByteArray& bytes, const QString& linkFolder) {
  const QString name = QFile::decodeName(bytes);
  // If the decoded name encodes back to the same bytes, Qt reaches the same file by it and no link
  // is needed.
  if (QFile::encodeName(name) == bytes) return name;
  QByteArray target = bytes;
  // A link's relative target is resolved from the link's own folder, not from the working
  // directory, so the target is made absolute first.
  if (!target.startsWith('/')) {
    std::array<char, 4096> cwd{};
    if (!::getcwd(cwd.data(), cwd.size())) return name;
    target = QByteArray(cwd.data()) + '/' + target;
  }
  // A name that leads nowhere is told by its own (decoded) name, not by a link's.
  struct stat info = {};
  if (::stat(target.constData(), &info) != 0 || !QDir().mkpath(linkFolder)) return name;
  // The link takes the readable file name with its extension, which IsAnimationListName later goes
  // by.
  const QString link = QDir(linkFolder).filePath(QFileInfo(name).fileName());
  // symlink fails when the name is already there, for instance from an earlier start. Removing a
  // link leaves its target alone.
  QFile::remove(link);
  if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0) return name;
  return link;
}

bool IsAnimationListName(const QString& name) {
  // Only the part after the last dot counts: "a.b.QVA" is a list, "a.qva.qvd" a project.
  return QFileInfo(name).suffix().compare(QStringLiteral("qva"), Qt::CaseInsensitive) == 0;
}
