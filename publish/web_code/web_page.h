// Writing generated web pages and code: escaping for where a value lands (HTML text, attribute,
// JavaScript string), local file addresses, and the 8-bit CR LF page files of the previews.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/color.h"

namespace webpage {

// Generated code keeps every other character as typed, so the code the user copies reads as
// typed; only the 8-bit page files turn what their code page lacks into escapes (EncodePage).

// `& < > " '` as entities.
QString HtmlText(const QString& text);
// The same set, for a value inside a double- or single-quoted attribute.
QString HtmlAttr(const QString& text);
// For a value inside a single- or double-quoted JavaScript string: `\ ' "`, line breaks and
// control characters, and every "<" as \x3C (so the value can neither close the script block nor
// open a comment or a script inside it).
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

// True for a link target that runs code or brings a document of its own instead of opening a
// page: "javascript:", "data:" or "vbscript:" in any case, blanks and control characters before
// or inside the scheme included (a browser drops them).
bool IsScriptAddress(const QString& address);
// The first target in HTML or forum code that IsScriptAddress refuses, read as a browser reads an
// attribute (character references decoded), quoted or not; empty when there is none.
QString ScriptAddressIn(const QString& code);
// Why such a target is left out, for the windows to say.
QString ScriptAddressRefusal(const QString& address);

// The lines as 8-bit text (the Windows code page), each followed by CR LF. A character the code
// page lacks becomes \uXXXX inside a script block and a numeric reference elsewhere.
QByteArray EncodePage(const QStringList& lines);
// Writes the page through a temporary file beside it; raises ETextFileError on failure.
void WritePage(const QString& path, const QStringList& lines);

}  // namespace webpage
