// Colour notation, numbers, versions and path parts of the project file.
#include <gtest/gtest.h>

#include "editor/project/qvd_format.h"

using namespace qvd;

TEST(QvdColor, NamesFromTheTableElseLowerCaseHex) {
  EXPECT_EQ(ColorToString(TColor(0x00FFF5EC)), "$00fff5ec");
  EXPECT_EQ(ColorToString(clr::White), "clWhite");
  EXPECT_EQ(ColorToString(clr::Black), "clBlack");
  EXPECT_EQ(ColorToString(TColor(0x00000001)), "$00000001");
  EXPECT_EQ(ColorToString(syscolor::BtnFace), "clBtnFace");
  // The cast is needed because values from 0x80000000 up do not fit a positive 32-bit integer, and
  // the colour is built from a signed one.
  EXPECT_EQ(ColorToString(TColor(std::int32_t(0xFF00001Eu))), "clMenuBar");
  EXPECT_EQ(ColorToString(clr::None), "clNone");
  EXPECT_EQ(ColorToString(clr::Default), "clDefault");
  // A high byte of FF does not make a name by itself: a value missing from the table falls back to
  // eight hex digits.
  EXPECT_EQ(ColorToString(TColor(std::int32_t(0xFF000063u))), "$ff000063");
}

TEST(QvdColor, ReadsNamesDecimalAndHexAlike) {
  for (const char* text : {"clWhite", "clwhite", "16777215", "$00FFFFFF", "$00ffffff"})
    EXPECT_EQ(StringToColor(text), clr::White) << text;
  EXPECT_EQ(StringToColor("clBtnFace"), syscolor::BtnFace);
  EXPECT_EQ(StringToColor("$FF000005"), syscolor::Window);
  // The same bits as the line above, read as signed decimal: 0xFF000005 is 4278190085, and less
  // 2^32 that is -16777211.
  EXPECT_EQ(StringToColor("-16777211"), syscolor::Window);
  // Unlike StrToIntDef, a bad colour throws rather than giving a default; nine hex digits are
  // refused, not cut to 32 bits.
  for (const char* bad : {"", "white", "12x", "$", "$1FFFFFFFF", "99999999999"})
    EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

TEST(QvdColor, EveryTableNameRoundTrips) {
  for (std::uint32_t v : {0x00C0DCC0u, 0x00F0CAA6u, 0x00F0FBFFu, 0x00A4A0A0u, 0xFF000015u,
                          0xFF000016u, 0xFF000000u, 0x1FFFFFFFu}) {
    const TColor c(static_cast<std::int32_t>(v));
    const QString name = ColorToString(c);
    // Hex notation would survive the round trip too, so the prefix check is what proves the value
    // was found in the table.
    EXPECT_TRUE(name.startsWith("cl")) << name.toStdString();
    EXPECT_EQ(StringToColor(name), c);
  }
}

TEST(QvdNumbers, DefaultsForTextThatIsNoInteger) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"12", 12},        {"  12", 12},
               {"-3", -3},        {"+4", 4},
               {"$1F", 31},       {"0x10", 16},
               {"12 ", 7},        {"", 7},
               {"1.5", 7},        {"abc", 7},
               {"-", 7},          {"2147483647", 2147483647},
               {"2147483648", 7}, {"-2147483648", -2147483647 - 1}};
  // No valid case equals 7, so a 7 means the default was taken. Leading blanks are accepted,
  // trailing ones are not, and 2147483648 gives the default instead of wrapping.
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, 7), c.expected) << c.text;
}

TEST(QvdNumbers, RoundsHalvesToEven) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  // 127.5 goes up because 128 is the even neighbour, while 2.5 above goes down to 2.
  EXPECT_EQ(RoundHalfEven(127.5), 128);
  EXPECT_EQ(RoundHalfEven(2.6), 3);
}

TEST(QvdVersion, ComparesAsTextInTheOrderOfReleases) {
  const char* order[] = {"1.20", "6.00", "7.00", "7.02", "7.03", "8.00", "9.00"};
  // Text order matches release order while one digit stands before the point; as text, "10.00"
  // would sort below "6.00".
  for (int i = 0; i + 1 < 7; ++i) {
    EXPECT_TRUE(VersionBelow(order[i], order[i + 1]));
    EXPECT_FALSE(VersionBelow(order[i + 1], order[i]));
    EXPECT_TRUE(VersionAtLeast(order[i], order[i]));
  }
  EXPECT_EQ(VersionOf("QVD Version 7.03"), "7.03");
  EXPECT_EQ(VersionOf("QVD Version"), "");
}

TEST(QvdPaths, FileNamePartAndExtension) {
  EXPECT_EQ(ExtractFileName("C:\\pics\\a.png"), "a.png");
  EXPECT_EQ(ExtractFileName("/home/u/b.gif"), "b.gif");
  EXPECT_EQ(ExtractFileName("x/y\\"), "");
  EXPECT_EQ(ChangeFileExt("/a/banner.gif", ".QVD"), "/a/banner.QVD");
  // The dot belongs to the folder, so the name has no extension and the new one is appended.
  EXPECT_EQ(ChangeFileExt("/a.b/banner", ".QVD"), "/a.b/banner.QVD");
  EXPECT_EQ(ChangeFileExt("/a/x.tar.gz", ".QVD"), "/a/x.tar.QVD");
}
