// Help routing: help context numbers to the pages in the program folder's "help/" folder,
// opened with the desktop's default program.
#pragma once

#include <QString>

class QObject;

namespace help {
// Help commands a request can carry.
inline constexpr int HELP_CONTEXT = 1;
inline constexpr int HELP_CONTEXT_DATA = 0;  // the same topic, the context passed along

// The page of a context ("html/overview.htm" for 0 and every number not listed).
QString PageForContext(int context);
// ProgramDirectory() + "help/" + the page.
QString TopicPath(int context);

// Shows the page of `data` for commands 0 and 1 and nothing for any other command; always
// handles the request itself (`callHelp` := false) and answers true. A missing page is
// reported with a message and the program goes on.
bool ShowHelpTopic(int command, int data, bool& callHelp);

// The help context a window or control carries for F1 (a property, so any window can set it
// without knowing the router); -1 when it carries none.
void SetHelpContext(QObject* object, int context);
int HelpContextOf(const QObject* object);
}  // namespace help
