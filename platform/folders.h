// The program's folders: the private temporary folder, the program folder and Documents.
// Every folder name ends with "/".
#pragma once

#include <QString>

// A private folder (mode 0700) inside the system temp folder, made on first use, removed at exit.
QString TempDirectory();
// The folder of the installation files: <prefix>/share/quorvex/ beside an installed program's
// <prefix>/bin/, else the executable's own folder, where the build copies them.
QString ProgramDirectory();
// That folder for a program whose executable is in `executableFolder`.
QString DataDirectoryFor(const QString& executableFolder);
// Tests point the program folder elsewhere.
void SetProgramDirectory(const QString& folder);
// The user's Documents folder, or empty when none can be had.
QString GetSpecialFolderPath();
// Adds the trailing separator when missing.
QString IncludeTrailingPathDelimiter(const QString& folder);
// The user's configuration folder for this program (made when missing, mode 0700).
QString ConfigDirectory();
