// Pure helpers of the Text and Text+ tabs: the font list's markup, the percent fields'
// conversion to and from the text object's 0..255 values and the note of undrawable letters.
#pragma once

#include <QString>
#include <QStringList>

namespace texttab {
// The item text of a font-list entry: the bare name, or with `showStyle` the markup the list
// draws in the font itself.
QString FontItemText(const QString& fontName, bool showStyle);
// The bare font name of an item text; text that is no markup comes back unchanged.
QString StripFontTags(const QString& itemText);
// Percent 0..100 to 0..255 and back, halves to the even neighbour (50 % is 128).
int PercentToAlpha(int percent);
int AlphaToPercent(int alpha);
// The note beside the text box naming the letters no installed font can draw (empty for none);
// `style` ("bold", "italic", "bold italic") when the fonts have them in another style only.
QString MissingLettersNote(const QStringList& letters, const QString& style = QString());
}  // namespace texttab
