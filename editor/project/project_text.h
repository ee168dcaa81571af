// The project file as plain data: one struct per block kind, the writer that turns it into
// the lines of the file and the reader that parses those lines (every accepted version, with
// the conversions of older files) back into it. No window or object is touched here.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

#include "platform/color.h"
#include "platform/text_file.h"

struct QvdHeader {
  QString imageFileName;  // the image last saved from this design; empty in snapshots
  int height = 60;
  int width = 468;
  TColor backgroundColor = clr::White;
  QString backgroundImage;  // written only when non-empty
  int borderWidth = 0;
  QString borderWidthText = QStringLiteral("0");  // the spin box's text, written as "BevelWidth="
  TColor borderHilightColor = clr::White;
  TColor borderShadowColor = clr::Gray;
  // Transparency of saved images. Absent in files that have no such lines.
  std::optional<bool> transparent;
  TColor transparentColor = clr::Lime;
  std::optional<int> pngTransparency;  // 0 none, 1 single colour, 2 entire image
  int pngTransparencyPercent = 0;
  std::optional<int> backgroundType;  // 0 colour, 1 image, 2 gradient, 3 animation
  std::optional<int> backgroundAnim;

  bool operator==(const QvdHeader&) const = default;
};

struct QvdImage {
  QString fileName;
  int left = 0, top = 0, height = 0, width = 0;
  bool stretch = false;
  bool autosize = false;
  int gifNumber = -99;

  bool operator==(const QvdImage&) const = default;
};

struct QvdTransImage {
  QString fileName;
  int left = 0, top = 0, height = 0, width = 0;
  int transPercent = 0;
  int transPercent2 = 0;
  int frameWidth = 0;
  QString transType = QStringLiteral("None");  // one of kTransTypes
  bool stretch = false;
  bool autosize = false;
  int gifNumber = -99;

  bool operator==(const QvdTransImage&) const = default;
};

enum class QvdFill { None, Color, Gradient, Glass, Vista, Picture };

struct QvdShape {
  int left = 0, top = 0, height = 0, width = 0;
  QString shape = QStringLiteral("Rectangle");  // the outline kind's name
  TColor shapeColor = clr::White;
  int roundPercent = 33;
  QvdFill fill = QvdFill::Color;
  int edgeWidth = 2;
  TColor edgeColor = clr::Black;
  QString shadow = QStringLiteral("None");  // shadow style's name: None, Solid, Dither, Glow
  int shadowDepth = 2;
  TColor shadowColor = clr::Gray;
  // Read only from files that have the gradient lines; else the defaults stand.
  bool hasGradientLines = true;
  TColor gradientEndColor = clr::Black;
  int colorCount = 48;
  int gradientStyle = 9;
  // Read only from files that have the transparency and picture lines.
  bool hasExtendedLines = true;
  int transparency = 0;  // alpha 0-255
  bool antialias = false;
  QString pictureFileName;  // the fill picture; empty when none
  int shadowDirection = 45;

  bool operator==(const QvdShape&) const = default;
};

enum class QvdShadowStyle { Sharp, Diffuse, Glow, None };
enum class QvdEffect3D { Flying, Lowered, Raised };

struct QvdText {
  QString text;  // lines joined by CR LF
  int left = 0, top = 0;
  QString font = QStringLiteral("Arial");
  TColor fontColor = clr::Black;
  int fontSize = 12;
  bool bold = false, italic = false, strikeout = false, underline = false;
  TColor shadowColor = clr::Gray;
  std::optional<QvdShadowStyle> shadowStyle;  // absent: an unknown word, keep the object's
  int shadowHeight = 2;                       // effect altitude
  TColor borderColor = clr::Black;
  int borderHeight = 0;
  int letterWidth = 0;
  int direction = 135;
  bool gradient = false;
  TColor gradientBegin = clr::Black;
  TColor gradientEnd = clr::White;
  bool gradientVertical = false;
  std::optional<QvdEffect3D> effect3D;
  std::optional<bool> antialiasing;  // absent when the file has no such line
  std::optional<QString> texture;    // empty: none; absent when the file has no such line
  bool textureRelative = false;      // 1.20 files name the texture inside the texture folder
  int alpha = 0;                     // transparency 0 (opaque) to 255
  int angle = 0;
  int radius = 0;
  bool circle = false;
  bool borderFlat = false;
  std::optional<int> shadowAlpha;  // 0-255

  bool operator==(const QvdText&) const = default;
};

struct QvdAnimation {
  std::optional<int> type;  // index 0-120; absent when an old name is not known
  QString speed, step, loop, lastFrame;
  std::optional<bool> reverse;
  std::optional<TColor> backColor;

  bool operator==(const QvdAnimation&) const = default;
};

struct QvdHtmlCode {
  QString linkTo, imageLocation, imageFileName;
  bool newWindow = false;
  bool includeSize = true;
  QString linkCode, imgCode;

  bool operator==(const QvdHtmlCode&) const = default;
};

struct QvdBackgroundGradient {
  TColor startColor = clr::White;
  TColor endColor = clr::Black;
  int colorCount = 48;
  int style = 3;

  bool operator==(const QvdBackgroundGradient&) const = default;
};

struct QvdBackgroundShape {
  QString fileName;
  int shape = 0;  // outline index on the Background tab, 1..21

  bool operator==(const QvdBackgroundShape&) const = default;
};

using QvdObject = std::variant<QvdImage, QvdTransImage, QvdShape, QvdText>;

struct QvdProject {
  QString version = QStringLiteral("9.00");
  QvdHeader header;
  std::optional<QvdBackgroundGradient> backgroundGradient;
  std::optional<QvdBackgroundShape> backgroundShape;
  std::vector<QvdObject> objects;  // bottom-most first
  std::optional<QvdAnimation> animation;
  std::optional<QvdHtmlCode> htmlCode;

  bool operator==(const QvdProject&) const = default;
};

struct QvdReadResult {
  bool accepted = false;  // false: not a project file, nothing was read
  QvdProject project;
  // A value that could not be converted stops the reading; what came before it is kept.
  QString error;
  // The text ends before its closing line "</QVD>" (inside its header, inside a block or
  // between two blocks): what was there has been read, the rest of the design is missing.
  bool incomplete = false;
};

namespace qvd {
// What the reader takes from a file, so that a hostile one cannot make the editor allocate
// without bound: the Size tab's largest banner, a number of objects and a text length far
// beyond any banner, and numbers small enough that scaling them by the renderers' factors
// stays inside int.
inline constexpr int kMaxBannerWidth = 3001;
inline constexpr int kMaxBannerHeight = 2001;
inline constexpr int kMaxObjects = 2000;
inline constexpr int kMaxTextLength = 10000;
inline constexpr int kMaxFileInteger = 1 << 24;
// The text values that size the renderer's work, bounded far beyond what the Text tab offers
// (sizes 6 to 200, borders to 60, spacing -25 to 60, altitude to 100, radius to 1000).
inline constexpr int kMaxFontSize = 500;
inline constexpr int kMaxTextBorder = 200;
inline constexpr int kMaxLetterWidth = 500;
inline constexpr int kMaxTextAltitude = 500;
inline constexpr int kMaxCircleRadius = 5000;
// Said when the reader stops at kMaxObjects or cuts a text at kMaxTextLength.
QString TooManyObjectsMessage();
QString TextTooLongMessage();
// Said when a text value was beyond the bounds above and was brought back into them.
QString TextValuesClampedMessage();
// Brings a text's work-sizing values into the bounds; true when one of them changed.
bool ClampTextWork(QvdText& text);
// Said when a project file ends inside its header or a block.
QString IncompleteFileMessage(const QString& path);

// The refusal of text that is no project.
inline const QString kNotAProject =
    QStringLiteral("Error loading QVD file.  Make sure it's a valid QVD file.");
extern const QStringList kTransTypes;

QStringList WriteProjectLines(const QvdProject& project);
QvdReadResult ReadProjectLines(const QStringList& lines);
// Reads the lines as it goes and forgets those it passed; the objects past the object limit are
// stepped over without being made, most of their lines without being decoded.
QvdReadResult ReadProjectTextLines(textfile::TTextLines& lines);
}  // namespace qvd
