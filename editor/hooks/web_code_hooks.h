// TWebCodeHooks: the entry points of the web-code windows (link code, mouse-over, banner
// rotator, preview page), which live above the editor; the program installs them at start-up.
#pragma once

#include <QString>
#include <functional>

#include "editor/project/project_text.h"

struct TWebCodeHooks {
  // Writes the preview page of a picture into the temporary folder.
  std::function<void(const QString& imagePath, int height, int width)> WritePreviewPage;
  // Fill and show the generator windows.
  std::function<void()> ShowLinkCode;
  std::function<void()> ShowMouseOver;
  std::function<void()> ShowBannerRotator;
  // The link-code window's fields for the project file, and putting them back.
  std::function<QvdHtmlCode()> LinkCodeFields;
  std::function<void(const QvdHtmlCode&)> SetLinkCodeFields;
};
