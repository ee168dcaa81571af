// The program's command line: --help and --version, Qt's own options left to Qt, and the one
// project or animation list to open; read from the bytes the system gives, before any window.
#pragma once

#include <QByteArray>
#include <QString>

struct TCommandLine {
  enum class TAction { Run, Help, Version, Refuse };
  TAction Action = TAction::Run;
  // The file argument as the system gave it (a name need not be UTF-8); empty for none.
  QByteArray File;
  // Why the line was refused.
  QString Error;
};

TCommandLine ParseCommandLine(int argc, const char* const* argv);
// What --help and --version print.
QString UsageText();
QString VersionText();
// Prints what a line other than Run asks for (the usage or version on standard output, a
// refusal on standard error) and gives the exit code: 0, or 2 for a refused line (1 when the
// output cannot be written).
int AnswerCommandLine(const TCommandLine& line);

// A name the program's file functions open `bytes` by. Qt's names are Unicode, so a name that
// is not UTF-8 is reached through a link in `linkFolder` with its name made readable (the
// extension kept). For a name that leads nowhere, or without a link, the decoded name comes
// back, whose open then fails and says so.
QString OpenableFileName(const QByteArray& bytes, const QString& linkFolder);
// Whether the name is an animation list's (".qva", any case) rather than a project's.
bool IsAnimationListName(const QString& name);
