// The help context table.
#include "editor/main_window/help.h"

#include <QFileInfo>
#include <QObject>
#include <QVariant>

#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/shell.h"

namespace help {

// Answers a help request by turning its context number into a page path and opening that file on
// the desktop. ShowHelpTopic drives the chain through TopicPath and PageForContext, while
// SetHelpContext and HelpContextOf keep a number on an object for later lookup. The path is worked
// out anew for each request.
QString PageForContext(int context) {
  switch (context) {
    case 12:
      return QStringLiteral("html/hometab.htm");
    case 14:
      return QStringLiteral("html/sizetab.htm");
    case 15:
      return QStringLiteral("html/backgroundtab.htm");
    case 16:
      return QStringLiteral("html/bordertab.htm");
    case 17:
      return QStringLiteral("html/imagestab.htm");
    case 18:
      return QStringLiteral("html/texttab.htm");
    case 19:
      return QStringLiteral("html/savetab.htm");
    case 24:
      return QStringLiteral("html/text.htm");
    case 26:
      return QStringLiteral("html/shapestab.htm");
    case 27:
      return QStringLiteral("html/animationtab.htm");
    case 29:
      return QStringLiteral("html/anglestab.htm");
    case 31:
      return QStringLiteral("html/onestepanimation.htm");
    case 32:
      return QStringLiteral("html/bannframebyframe.htm");
    case 34:
      return QStringLiteral("html/mouseover.htm");
    case 35:
      return QStringLiteral("html/htmlcode.htm");
    case 40:
      return QStringLiteral("html/bannerrotator.htm");
    case 50:
    case 51:
      return QStringLiteral("html/powerpreview.htm");
    case 66:
      return QStringLiteral("html/options.htm");
    case 75:
      return QStringLiteral("html/imageediting.htm");
    case 77:
      return QStringLiteral("html/slideshowanimation.htm");
    case 81:
      return QStringLiteral("html/imageshack.htm");
    default:
      return QStringLiteral("html/overview.htm");
  }
}

QString TopicPath(int context) {
  // The parts are simply joined, so ProgramDirectory() must end with a separator; context 14 gives
  // "help/html/sizetab.htm" below it.
  return ProgramDirectory() + QStringLiteral("help/") + PageForContext(context);
}

bool ShowHelpTopic(int command, int data, bool& callHelp) {
  // Cleared before the command is looked at, so commands that show nothing leave it false as well.
  callHelp = false;
  if (command == HELP_CONTEXT || command == HELP_CONTEXT_DATA) {
    const QString path = TopicPath(data);
    // The opener is tried once the file is known to exist; a missing page and a failed opening end
    // in the same message.
    if (!QFileInfo(path).isFile() || !shell::OpenDocument(path))
      prompt::MessageDlg(QStringLiteral("Cannot open the help page \"%1\".").arg(path),
                         TMsgDlgType::mtError, mbOK);
  }
  return true;
}

namespace {
// The setter and the getter must use the same property name, so it is kept in one place.
constexpr char kHelpContextProperty[] = "HelpContext";
}

void SetHelpContext(QObject* object, int context) {
  if (object) object->setProperty(kHelpContextProperty, context);
}

int HelpContextOf(const QObject* object) {
  if (!object) return -1;
  bool ok = false;
  // An unset property converts to 0 with ok false, so ok is what tells "no context" from a real
  // context 0.
  const int context = object->property(kHelpContextProperty).toInt(&ok);
  return ok ? context : -1;
}

}  // namespace help
