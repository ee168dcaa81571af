// A fixed project with every block kind, shared by the project file tests.
#pragma once

#include "editor/project/project_text.h"

// Builds one project in memory with header, backgrounds, four objects, animation and HTML code all
// filled in. The objects go in as image, transparent image, shape, text, and that order is part of
// the expected data. Numbers within a block mostly differ from each other, so two fields swapped
// in reading or writing tend to show up. Each call returns a new value, so a test may change its
// copy freely.
inline QvdProject FixtureProject() {
  QvdProject p;
  QvdHeader& h = p.header;
  h.imageFileName = "/home/user/Quorvex 9/sale.gif";
  h.height = 60;
  h.width = 468;
  h.backgroundColor = TColor(0x00FFF5EC);
  h.backgroundImage = "/home/user/backgrounds/sky.jpg";
  h.borderWidth = 2;
  // The width is held both as a number and as text; change the two together.
  h.borderWidthText = "2";
  h.borderHilightColor = clr::White;
  h.borderShadowColor = TColor(0x00404040);
  h.transparent = true;
  h.transparentColor = clr::Lime;
  h.pngTransparency = 2;
  h.pngTransparencyPercent = 50;
  h.backgroundType = 2;
  h.backgroundAnim = -1;
  // Filled by position here and in the animation and HTML blocks below, so reordering fields of
  // the same type would still compile but shift the values.
  p.backgroundGradient = QvdBackgroundGradient{clr::Navy, TColor(0x00123456), 64, 7};
  p.backgroundShape = QvdBackgroundShape{"", 3};

  QvdImage img;
  img.fileName = "/home/user/pics/logo.gif";
  img.left = 5;
  img.top = 6;
  img.height = 40;
  img.width = 80;
  img.stretch = true;
  img.autosize = false;
  img.gifNumber = 2;
  p.objects.emplace_back(img);

  QvdTransImage ti;
  ti.fileName = "/home/user/Quorvex 9/photo.png";
  // Negative on purpose to a reader's benefit: it makes the sign of a position part of the data.
  ti.left = -3;
  ti.top = 1;
  ti.height = 50;
  ti.width = 120;
  ti.transPercent = 30;
  ti.transPercent2 = 70;
  ti.frameWidth = 4;
  ti.transType = "LeftDown";
  ti.stretch = true;
  ti.autosize = true;
  ti.gifNumber = -99;
  p.objects.emplace_back(ti);

  QvdShape sh;
  sh.left = 10;
  sh.top = 12;
  sh.height = 30;
  sh.width = 100;
  sh.shape = "16 Point Star";
  sh.shapeColor = clr::Red;
  sh.roundPercent = 20;
  sh.fill = QvdFill::Glass;
  sh.edgeWidth = 3;
  sh.edgeColor = TColor(0x00010203);
  // Shape and shadow are kept as file names, while the text object below holds its shadow style as
  // an enum.
  sh.shadow = "Dither";
  sh.shadowDepth = 4;
  sh.shadowColor = clr::Gray;
  sh.gradientEndColor = clr::Yellow;
  sh.colorCount = 32;
  sh.gradientStyle = 4;
  sh.transparency = 77;
  sh.antialias = true;
  sh.pictureFileName = "/home/user/fill.bmp";
  sh.shadowDirection = 90;
  p.objects.emplace_back(sh);

  QvdText t;
  // The euro sign lies outside Latin-1 and the text spans three lines with CR LF breaks, so both
  // the encoding and the line handling matter to get it back unchanged.
  t.text = QString::fromUtf16(u"Big \u20AC Sale\r\nline two\r\nthird");
  t.left = 20;
  t.top = 4;
  t.font = "Liberation Sans";
  t.fontColor = clr::Blue;
  t.fontSize = 24;
  t.bold = true;
  t.italic = true;
  t.strikeout = false;
  t.underline = true;
  t.shadowColor = TColor(0x00333333);
  t.shadowStyle = QvdShadowStyle::Diffuse;
  t.shadowHeight = 3;
  t.borderColor = clr::Maroon;
  t.borderHeight = 1;
  t.letterWidth = 2;
  t.direction = 45;
  t.gradient = true;
  t.gradientBegin = clr::Aqua;
  t.gradientEnd = clr::Purple;
  t.gradientVertical = true;
  t.effect3D = QvdEffect3D::Lowered;
  t.antialiasing = true;
  t.texture = "/home/user/textures/wood.bmp";
  t.alpha = 128;
  t.angle = 15;
  t.radius = 80;
  t.circle = true;
  t.borderFlat = true;
  t.shadowAlpha = 51;
  p.objects.emplace_back(t);

  p.animation = QvdAnimation{17, "10", "5", "0", "200", true, clr::Black};
  // The quotes, angle brackets and square brackets are plain content here and have to come back
  // unchanged.
  p.htmlCode = QvdHtmlCode{"https://example.org/",
                           "https://example.org/img/",
                           "sale.gif",
                           true,
                           false,
                           "<a href=\"https://example.org/\">x</a>",
                           "[img]y[/img]"};
  return p;
}
