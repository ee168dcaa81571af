// The banner rotator generator: HTML and JavaScript that shows several banners in one place of
// a page (a random one per load, a random one per interval, or all in order), the test page,
// the banner-type check with its download of every address, and the additional-rotator copy.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class THttpClient;

struct TRotatorBanner {
  QString address;  // the banner's address on the web
  QString link;     // may be empty: no link tag
  QString altText;
};

enum class TRotatorKind { RandomOnce = 0, RandomTimed = 1, Sequential = 2 };

struct TRotatorSettings {
  TRotatorKind kind = TRotatorKind::RandomOnce;
  bool newWindow = false;  // clicking opens a new browser window
  int seconds = 5;
  int width = 468;
  int height = 60;
  int number = 1;  // the rotator's number N on the page, 1..10
};

namespace bannerrotator {
inline const QString kTooFewBanners = QStringLiteral("More than one banner must be entered.");
inline const QString kAdditionalStart =
    QStringLiteral("<!-- Code for Additional Banner Rotator -->");
inline const QString kAdditionalEnd =
    QStringLiteral("<!-- End Code for Additional Banner Rotator -->");
inline const QString kIefix = QStringLiteral("iefix.js");
inline const QString kTestPageFileName = QStringLiteral("temp3.html");
// Where the test downloads go, inside the temporary folder.
inline const QString kDownloadFolder = QStringLiteral("rotator-check/");

// "FLASH", "IMAGE" or "ERROR" by the address's extension, in any case.
QString BannerType(const QString& address);
// The text after the last "/", the whole address when there is none.
QString ExtractUrlFileName(const QString& address);
// A safe local name for a download from the last segment of the address: no folders, no "..",
// no leading dot; empty when nothing usable is left.
QString DownloadName(const QString& address);
// Downloads an http or https address to `file`; false on any failure (other schemes, refused
// connection, status 400 or more, too large, not written).
bool DownloadUrlToFile(THttpClient& client, const QString& address, const QString& file);

// The generated code; `types` holds the type of each banner in order.
QStringList CodeLines(const TRotatorSettings& settings, const std::vector<TRotatorBanner>& banners,
                      const QStringList& types);
// The lines from the additional-rotator marker on, without the last three; empty when there is
// no marker.
QStringList AdditionalCodeLines(const QStringList& code);
QStringList TestPageLines(const QString& publisherSite, const QStringList& code,
                          const QStringList& failedAddresses);
}  // namespace bannerrotator
