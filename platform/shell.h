// Opening documents and addresses with the desktop's default program, and composing mail,
// through xdg-open and xdg-email started with an argument list (never through a shell).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// Starts `program` with `args` without waiting for it; false when it is not on PATH or does not
// start. The openers start the real program and then end, with a non-zero code when that
// failed: when that happens within a few seconds, `failed` runs later on the GUI thread.
bool StartWatched(const QString& program, const QStringList& args, std::function<void()> failed);

// The message that tells the user `target` could not be opened.
void ShowOpenFailure(const QString& target);

// Opens a file or address with the default program ("xdg-open" with it as one argument).
// False when the opener does not start (the caller tells the user); an opener that starts and
// then fails is told to the user with ShowOpenFailure.
bool OpenDocument(const QString& target);

// True for http, https and file addresses, the only ones handed to the browser.
bool IsWebAddress(const QString& address);
// Opens a web address in the default browser; false when it is no web address or the opener
// does not start. A browser that fails after starting is told as OpenDocument tells it.
bool OpenWebAddress(const QString& address);

// Open a document or web address and tell the user of any failure, for commands without a
// message of their own; false when it failed to start.
bool OpenDocumentOrTell(const QString& target);
bool OpenWebAddressOrTell(const QString& address);

// True when the desktop's mail composer ("xdg-email") is installed.
bool MailToolAvailable();

// The argument list for "xdg-email": subject, body and attachment when given, then the
// recipient address when given.
QStringList MailArguments(const QString& subject, const QString& body, const QString& attachment,
                          const QString& recipientAddress);

}  // namespace shell
