// Every file of the PNG test suite against libpng: the valid ones decode to the same pixels,
// the broken ones are refused with the matching exception.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>

#include "codecs/png/png_object.h"
#include "support/test_support.h"
#include "tests/codecs/png_level.h"
#include "tests/codecs/png_oracle.h"

namespace {
QString suiteDir() { return testsupport::testdataDir() + "/pngsuite"; }

QByteArray readAll(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

// Largest difference of any channel, with the position of the first pixel that has it.
int maxDifference(const QImage& a, const QImage& b, QPoint* where) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (d > worst) {
        worst = d;
        *where = QPoint(x, y);
      }
    }
  return worst;
}

class ValidSuiteFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ValidSuiteFile, DecodesLikeLibpng) {
  SKIP_WITHOUT_TESTDATA();
  const QString path = suiteDir() + "/" + QString::fromStdString(GetParam());
  const QByteArray file = readAll(path);
  TPNGObject png;
  ASSERT_NO_THROW(png.LoadFromFile(path));
  const QImage ours = png.ToImage();
  const bool gamma = png.Chunks().ItemFromClass<TChunkgAMA>() != nullptr;
  const bool wide = png.Header().BitDepth == 16;
  // With gamma libpng corrects at its own precision; 16-bit samples are scaled by the
  // simplified reader where we keep the high byte: both may differ by one step.
  const QImage theirs = !gamma ? pngoracle::simpleRead(file)
                        : wide ? pngoracle::gammaOfHighBytes(file)
                               : pngoracle::fullRead(file, true);
  ASSERT_FALSE(theirs.isNull());
  ASSERT_EQ(ours.size(), theirs.size());
  QPoint at;
  const int d = maxDifference(ours, theirs, &at);
  EXPECT_LE(d, gamma || wide ? 1 : 0) << "at " << at.x() << "," << at.y() << ": ours " << std::hex
                                      << ours.pixel(at) << " libpng " << theirs.pixel(at);
}

// Written back, every file passes pngcheck and reads back to the same pixels.
TEST_P(ValidSuiteFile, WrittenBackPassesPngcheckAndReadsTheSame) {
  SKIP_WITHOUT_TESTDATA();
  const QString path = suiteDir() + "/" + QString::fromStdString(GetParam());
  TPNGObject png;
  png.LoadFromFile(path);
  const QString out =
      testsupport::scratchDir() + "/rewritten_" + QString::fromStdString(GetParam());
  png.SaveToFile(out);
  ASSERT_TRUE(testsupport::requireTool("pngcheck"));
  QByteArray report;
  const int rc = testsupport::run("pngcheck", {"-v", out}, &report);
  // pngcheck rejects the year 1970 of one suite file's tIME; that is all it may say.
  if (GetParam() == "cm7n0g04.png")
    EXPECT_TRUE(report.contains("invalid year (1970)") || rc == 0) << report.toStdString();
  else
    EXPECT_EQ(rc, 0) << report.toStdString();
  TPNGObject back;
  back.LoadFromFile(out);
  if (!png.Chunks().ItemFromClass<TChunkgAMA>()) {
    EXPECT_EQ(back.ToImage(), png.ToImage());
  } else {
    // Colours went out through the inverse gamma table, which merges neighbours where the
    // table is steep; a merged colour can also meet a tRNS key, so only colours are compared.
    const QImage a = back.ToImage(), b = png.ToImage();
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        worst = std::max({worst, std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y))),
                          std::abs(qGreen(a.pixel(x, y)) - qGreen(b.pixel(x, y))),
                          std::abs(qBlue(a.pixel(x, y)) - qBlue(b.pixel(x, y)))});
    EXPECT_LE(worst, 8);
  }
}

std::vector<std::string> suiteFiles(bool broken) {
  std::vector<std::string> names;
  for (const QString& n : QDir(suiteDir()).entryList({"*.png"}, QDir::Files, QDir::Name))
    if (n.startsWith('x') == broken) names.push_back(n.toStdString());
  return names;
}

// Without the suite one placeholder case stands for all of them, so the suite shows as skipped
// instead of vanishing from the run (and fails, not knowing the file, where the folder is there).
std::vector<std::string> validCases() {
  std::vector<std::string> names = suiteFiles(false);
  if (names.empty()) names.push_back("NoSuiteFiles.png");
  return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param.substr(0, info.param.size() - 4);
}

INSTANTIATE_TEST_SUITE_P(PngSuite, ValidSuiteFile, ::testing::ValuesIn(validCases()), testName);

template <class E>
bool raises(const QString& path) {
  TPNGObject png;
  try {
    png.LoadFromFile(path);
  } catch (const E&) {
    return true;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "other exception: " << e.what();
  }
  return false;
}

TEST(PngSuite, BrokenFilesAreRefusedWithTheirException) {
  SKIP_WITHOUT_TESTDATA();
  const std::map<std::string, std::function<bool(const QString&)>> expected = {
      {"xc1n0g08.png", raises<EPngInvalidIHDR>},        // colour type 1
      {"xc9n2c08.png", raises<EPngInvalidIHDR>},        // colour type 9
      {"xcrn0g04.png", raises<EPNGInvalidFileHeader>},  // signature with added CR
      {"xlfn0g04.png", raises<EPNGInvalidFileHeader>},  // signature with added LF
      {"xcsn0g01.png", raises<EPngInvalidCRC>},         // IDAT checksum
      {"xhdn0g08.png", raises<EPngInvalidCRC>},         // IHDR checksum
      {"xd0n2c08.png", raises<EPngInvalidIHDR>},        // bit depth 0
      {"xd3n2c08.png", raises<EPngInvalidIHDR>},        // bit depth 3
      {"xd9n2c08.png", raises<EPngInvalidIHDR>},        // bit depth 99
      {"xdtn0g01.png", raises<EPNGNoImageData>},        // no IDAT
      {"xs1n0g01.png", raises<EPNGInvalidFileHeader>},
      {"xs2n0g01.png", raises<EPNGInvalidFileHeader>},
      {"xs4n0g01.png", raises<EPNGInvalidFileHeader>},
      {"xs7n0g01.png", raises<EPNGInvalidFileHeader>},
  };
  const auto files = suiteFiles(true);
  ASSERT_FALSE(files.empty());
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << "no expectation for this file";
    EXPECT_TRUE(it->second(suiteDir() + "/" + QString::fromStdString(name)));
  }
}
}  // namespace
