// Settings store: key paths as groups, value kinds, the date, and write failures.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "platform/registry.h"
#include "support/test_support.h"

TEST(Registry, ValuesRoundTripThroughTheIniFileByKind) {
  const QString file = testsupport::scratchDir() + "/r.ini";
  {
    TRegistry reg(file);
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Quorvex 9"));
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Quorvex 9", false));
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", true));
    reg.WriteInteger("BannerWidth", -468);
    reg.WriteBool("Crunch", true);
    reg.WriteString("SaveDirectory", "/home/a b/Quorvex 9/");
    reg.WriteDate("LastDateChecked", 46000.5);
    reg.CloseKey();
  }
  // Another reader of the same file sees the key path as nested groups.
  QSettings raw(file, QSettings::IniFormat);
  EXPECT_EQ(raw.value("SOFTWARE/Quorvex 9/BannerWidth").toInt(), -468);
  EXPECT_EQ(raw.value("SOFTWARE/Quorvex 9/Crunch").toInt(), 1);
  EXPECT_EQ(raw.value("SOFTWARE/Quorvex 9/LastDateChecked").toByteArray().size(), 8);

  TRegistry reg(file);
  EXPECT_TRUE(reg.KeyExists("SOFTWARE\\Quorvex 9"));
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", false));
  EXPECT_EQ(reg.ReadInteger("BannerWidth"), -468);
  EXPECT_TRUE(reg.ReadBool("Crunch"));
  EXPECT_EQ(reg.ReadString("SaveDirectory"), "/home/a b/Quorvex 9/");
  EXPECT_DOUBLE_EQ(reg.ReadDate("LastDateChecked"), 46000.5);
  EXPECT_EQ(reg.GetValueNames().size(), 4);
  // Wrong kinds and missing values raise instead of reading as zero.
  EXPECT_THROW(reg.ReadInteger("SaveDirectory"), ERegistryException);
  EXPECT_THROW(reg.ReadDate("BannerWidth"), ERegistryException);
  EXPECT_THROW(reg.ReadString("Missing"), ERegistryException);
  reg.DeleteValue("Crunch");
  EXPECT_FALSE(reg.ValueExists("Crunch"));
}

TEST(Registry, DayCountStartsAtTheLastDayOf1899) {
  EXPECT_EQ(DateToDateTime(QDate(1899, 12, 30)), 0.0);
  EXPECT_EQ(DateToDateTime(QDate(1900, 1, 1)), 2.0);
  EXPECT_EQ(DateToDateTime(QDate(2000, 1, 1)), 36526.0);
  EXPECT_EQ(DateTimeToDate(36526.75), QDate(2000, 1, 1));
  EXPECT_EQ(DateTimeToDate(Today()), QDate::currentDate());
}

TEST(Registry, AnUnwritableFileRaisesOnClose) {
  // A folder where the file should be cannot be written, whoever runs the test.
  const QString file = testsupport::scratchDir() + "/r.ini";
  ASSERT_TRUE(QDir().mkpath(file));
  TRegistry reg(file);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvex 9", true));
  reg.WriteInteger("BannerWidth", 1);
  EXPECT_THROW(reg.CloseKey(), ERegistryException);
}
