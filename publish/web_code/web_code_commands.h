// The main window's web-code commands as the windows of this folder carry them out: the
// preview page, and filling the link-code, mouse-over and banner rotator windows before they
// are shown. The program installs them once the windows exist.
#pragma once

#include <QString>
#include <functional>

#include "publish/image_host/image_host_links.h"

class TForm1;
class TfrmAddHTMLCode;
class TfrmMouseOver;

namespace webcodecommands {
// Hooks the commands into the main window. `imageHostLinks` tells the links of the last
// image-host upload (none when empty).
void Install(TForm1& form, std::function<TImageHostLinks()> imageHostLinks = {});

// The preview page of a picture, written to the form's temporary folder.
void WritePreviewPage(TForm1& form, const TImageHostLinks* host, const QString& imagePath,
                      int height, int width);
// What the link-code and mouse-over commands put into their windows.
void FillLinkCode(const TForm1& form, TfrmAddHTMLCode& window);
void FillMouseOver(const TForm1& form, TfrmMouseOver& window);
// Two parts of an address with one "/" between them, however many each brings; an empty part
// adds nothing.
QString JoinAddress(const QString& head, const QString& tail);
// The proposed web address of a picture in the mouse-over window.
QString MouseOverAddress(const QString& defaultWebSite, const QString& webImageDirectory,
                         const QString& fileName);
// The proposed image location of the link-code window.
QString LinkCodeLocation(const QString& defaultWebSite, const QString& webImageDirectory);
}  // namespace webcodecommands
