// TpvlUrl: opens a web address in the user's default browser (xdg-open, the address as one
// argument). Header-only, so the data module and the publishing windows share it.
#pragma once

#include <QString>
#include <stdexcept>

#include "platform/shell.h"

class EBrowserLaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the browser window is asked to show; the desktop's opener decides on Linux, so the value
// is kept for callers and not passed on.
enum class TUrlShowCmd {
  ssHide,
  ssMaximize,
  ssMinimize,
  ssRestore,
  ssShow,
  ssShowDefault,
  ssShowMaximized,
  ssShowMinimized,
  ssShowMinNoActivate,
  ssShowNA,
  ssShowNoActivate,
  ssShowNormal,
};

class TpvlUrl {
 public:
  QString Url;
  TUrlShowCmd UrlShowCommand = TUrlShowCmd::ssShowDefault;

  // Raises "Couldn't launch default browser" when the browser does not start or the address
  // is not an http, https or file address.
  void OpenUrl() const {
    if (!shell::OpenWebAddress(Url)) throw EBrowserLaunchError("Couldn't launch default browser");
  }
};
