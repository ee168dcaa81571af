// Opening documents and addresses with the desktop's default program, and composing mail,
// through xdg-open and xdg-email started with an argument list (never through a shell).
#pragma once

#include <QString>
#include <QStringList>

namespace shell {

// Starts `program` with `args` detached; false when it is not on PATH or does not start.
bool StartDetached(const QString& program, const QStringList& args);

// Opens a file or address with the default program ("xdg-open" with it as one argument).
bool OpenDocument(const QString& target);

// True for http, https and file addresses, the only ones handed to the browser.
bool IsWebAddress(const QString& address);
// Opens a web address in the default browser; false when it is no web address or the opener
// does not start.
bool OpenWebAddress(const QString& address);

// True when the desktop's mail composer ("xdg-email") is installed.
bool MailToolAvailable();

// The argument list for "xdg-email": subject, body and attachment when given, then the
// recipient address when given.
QStringList MailArguments(const QString& subject, const QString& body, const QString& attachment,
                          const QString& recipientAddress);

}  // namespace shell
