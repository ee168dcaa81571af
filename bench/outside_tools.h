// The outside programs the benchmarks time or measure with beside ours: ImageMagick by the paths
// its package installs (a program named convert or compare earlier in PATH may be anything), and
// a line that says which binary a figure was timed with.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <cstdio>

namespace benchtools {

inline QString ImageMagickConvert() { return QStringLiteral("/usr/bin/convert"); }
inline QString ImageMagickCompare() { return QStringLiteral("/usr/bin/compare"); }

// Prints the program's path, what it resolves to and its first version line; false (with the
// package to install) when it is not there.
inline bool ReportTimedTool(const QString& program, const QStringList& versionArgs,
                            const char* package) {
  const QString path =
      QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty() || !QFileInfo(path).isExecutable()) {
    std::fprintf(stderr, "%s is missing (Debian package %s)\n", qPrintable(program), package);
    return false;
  }
  QProcess p;
  p.start(path, versionArgs);
  QString version;
  if (p.waitForFinished(10000))
    version = QString::fromLocal8Bit(p.readAllStandardOutput()).section('\n', 0, 0).trimmed();
  const QString real = QFileInfo(path).canonicalFilePath();
  std::printf("timed: %s%s%s, %s\n", qPrintable(path), real == path ? "" : " -> ",
              real == path ? "" : qPrintable(real), qPrintable(version));
  return true;
}

inline bool ReportImageMagick() {
  return ReportTimedTool(ImageMagickConvert(), {QStringLiteral("-version")}, "imagemagick");
}

inline bool ReportGifsicle() {
  return ReportTimedTool(QStringLiteral("gifsicle"), {QStringLiteral("--version")}, "gifsicle");
}

}  // namespace benchtools
