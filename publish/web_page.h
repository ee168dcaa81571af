// Writing generated web pages and code: escaping for where a value lands (HTML text, attribute,
// JavaScript string), local file addresses, and the 8-bit CR LF page files of the previews.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/color.h"

namespace webpage {

// `& < > " '` as entities; characters outside the page's code page as numeric references.
QString HtmlText(const QString& text);
// The same set, for a value inside a double- or single-quoted attribute.
QString HtmlAttr(const QString& text);
// For a value inside a single- or double-quoted JavaScript string: `\ ' "`, line breaks and
// "</" (so the value cannot close the script block); characters outside the code page as \uXXXX.
QString JsString(const QString& text);
// A JavaScript string inside a quoted attribute (onMouseOver="f('...')").
QString JsInAttr(const QString& text);
// A value that the script writes into HTML as an attribute: attribute-escaped, then as a string.
QString JsHtmlAttr(const QString& text);

// The address of a local file ("file:///folder/name.gif"), percent-encoded where needed.
QString FileAddress(const QString& path);
// "<!-- saved from url=(NNNN)address -->", the length in four digits.
QString SavedFromUrl(const QString& address);
// "#RRGGBB" of a colour, upper-case digits.
QString HtmlColor(TColor color);
// The file-name part of a path or address: after the last "/", "\" or ":".
QString FileNamePart(const QString& path);

// The lines as 8-bit text (the Windows code page), each followed by CR LF.
QByteArray EncodePage(const QStringList& lines);
// Writes the page through a temporary file beside it; raises ETextFileError on failure.
void WritePage(const QString& path, const QStringList& lines);

}  // namespace webpage
