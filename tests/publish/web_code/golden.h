// Golden files of the generated pages: compared byte for byte; QUORVEX_UPDATE_GOLDEN=1 writes
// them anew (review the difference before committing).
#pragma once

#include <gtest/gtest.h>
#include <QFile>
#include <QStringList>

#include "publish/web_code/web_page.h"

inline QString GoldenPath(const QString& name) {
  return QStringLiteral(QUORVEX_SOURCE_DIR "/tests/publish/data/") + name;
}

inline void ExpectGolden(const QString& name, const QStringList& lines) {
  const QByteArray bytes = webpage::EncodePage(lines);
  QFile file(GoldenPath(name));
  if (qEnvironmentVariableIsSet("QUORVEX_UPDATE_GOLDEN")) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return;
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  const QByteArray expected = file.readAll();
  EXPECT_EQ(bytes.toStdString(), expected.toStdString()) << name.toStdString();
}
