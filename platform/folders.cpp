// Folder services: a private temp folder for the run, the program folder, Documents, config.
#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace {
// Works out the folders the program uses and returns them ending in "/", so callers can append a
// file name directly. The program folder comes from an override shared through programOverride, or
// else from the executable's location. The temporary folder is made once and kept for the run,
// while the configuration folder is made and restricted again on each call.
struct ProgramFolderOverride {
  QString folder;
};
ProgramFolderOverride& programOverride() {
  static ProgramFolderOverride o;
  return o;
}
}  // namespace

QString IncludeTrailingPathDelimiter(const QString& folder) {
  // An empty name stays empty; adding the slash would turn it into the root folder.
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

QString TempDirectory() {
  // QTemporaryDir makes the folder 0700 and removes it (with its contents) when destroyed.
  static std::unique_ptr<QTemporaryDir> dir = [] {
    auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvex-XXXXXX"));
    return d;
  }();
  // If the private folder could not be made, the shared system one serves instead; the static is
  // set once, so creation is not retried.
  if (!dir->isValid()) return IncludeTrailingPathDelimiter(QDir::tempPath());
  return IncludeTrailingPathDelimiter(dir->path());
}

QString DataDirectoryFor(const QString& executableFolder) {
  // Relative to the executable, so an installed tree copied elsewhere finds its own data.
  const QString installed =
      QDir::cleanPath(executableFolder + QStringLiteral("/" QUORVEX_DATA_FROM_BIN));
  if (QFileInfo(installed).isDir()) return IncludeTrailingPathDelimiter(installed);
  return IncludeTrailingPathDelimiter(executableFolder);
}

QString ProgramDirectory() {
  // The override wins, and an empty one means none is set, so SetProgramDirectory with an empty
  // name restores the normal lookup.
  if (!programOverride().folder.isEmpty()) return programOverride().folder;
  return DataDirectoryFor(QCoreApplication::applicationDirPath());
}

void SetProgramDirectory(const QString& folder) {
  programOverride().folder = IncludeTrailingPathDelimiter(folder);
}

QString GetSpecialFolderPath() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QString() : IncludeTrailingPathDelimiter(docs);
}

QString ConfigDirectory() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  const QString folder = IncludeTrailingPathDelimiter(base) + QStringLiteral("quorvex/");
  QDir().mkpath(folder);
  // mkpath leaves an existing folder's mode alone, so owner-only access is set here each time.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder;
}
