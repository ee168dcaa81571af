// The image-host uploader: the multipart request as a standard-library parser reads it, the
// answer's nodes read wherever they stand, and failures that leave no stale results.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <string_view>

#include "publish/ftp/ftp_servers.h"
#include "publish/image_host/image_host_server.h"
#include "publish/image_host/upload_image_shack.h"
#include "support/loopback_http.h"

namespace {
// Tests the uploader in two ways: Execute() makes a whole upload to a local server, while
// SetTextXml() followed by ParseAnswer() reads a prepared answer without any network. The two
// treat old results differently: a failed Execute() must leave them empty, but ParseAnswer()
// changes only the nodes it finds and keeps the rest until ClearResults(). Failures arrive as
// EImageShackError, and the tests look for a telling piece of its message instead of the full
// text.
QString picture(const QString& name, const QByteArray& data) {
  const QString path = testsupport::scratchDir() + "/" + name;
  ftptest::writeFile(path, data);
  return path;
}

// An empty string means that Execute() threw nothing. Exceptions of other types are not caught
// here and fail the test that called this.
std::string failure(TUploadFileToImageShack& up) {
  try {
    up.Execute();
  } catch (const EImageShackError& e) {
    return e.what();
  }
  return {};
}
}  // namespace

TEST(ImageShackUpload, SendsTheFileThenXmlYesAndReadsEveryNode) {
  imagehosttest::FakeImageHost host;
  ASSERT_TRUE(host.running());
  host.answer(imagehosttest::fullAnswer("q1"));
  TUploadFileToImageShack up;
  up.Host = host.host();
  // The length is given because the data holds a zero byte: without it the array would stop after
  // 8 of the 10 bytes, and the test would not show that binary content arrives whole.
  up.FileName = picture("my banner.gif", QByteArray("GIF89a\x01\x02\0\xff", 10));
  ASSERT_NO_THROW(up.Execute());

  const QJsonObject req = host.lastRequest();
  EXPECT_EQ(req["method"].toString(), "POST");
  EXPECT_EQ(req["path"].toString(), "/index.php");
  const QJsonArray parts = req["parts"].toArray();
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0]["name"].toString(), "fileupload");
  EXPECT_EQ(parts[0]["filename"].toString(), "my banner.gif");
  EXPECT_EQ(parts[0]["type"].toString(), "image/gif");
  // The server stored each byte as one latin-1 character, so toLatin1() gives back the exact
  // bytes, including the zero and 0xff.
  EXPECT_EQ(parts[0]["content"].toString().toLatin1(), QByteArray("GIF89a\x01\x02\0\xff", 10));
  EXPECT_EQ(parts[1]["name"].toString(), "xml");
  // Python's None is stored as JSON null, which shows that this part was sent as a plain form
  // field without a file name.
  EXPECT_TRUE(parts[1]["filename"].isNull());
  EXPECT_EQ(parts[1]["content"].toString(), "yes");

  EXPECT_EQ(up.ImageLink(), "http://img1.host.example/img1/q1/banner.gif");
  EXPECT_EQ(up.ThumbLink(), "http://img1.host.example/img1/q1/banner.th.gif");
  EXPECT_EQ(up.AdLink(), "http://img1.host.example/my.php?image=q1");
  EXPECT_EQ(up.ThumbExists(), "yes");
  EXPECT_EQ(up.TotalRaters(), 12);
  EXPECT_EQ(up.AveRating(), "4.5");
  EXPECT_EQ(up.ImageLocation(), "img1/q1/banner.gif");
  EXPECT_EQ(up.ThumbLocation(), "img1/q1/banner.th.gif");
  EXPECT_EQ(up.Server(), "img1");
  EXPECT_EQ(up.ImageName(), "banner_q1.gif");
  EXPECT_EQ(up.DonePage(), "https://img1.host.example/content.php?page=done&l=q1");
  EXPECT_EQ(up.Resolution(), "468x60");
  EXPECT_EQ(up.Filesize(), 4096u);
  EXPECT_EQ(up.ImageClass(), "r");
  EXPECT_GT(up.TextXml().size(), 0);
}

TEST(ImageShackUpload, ParseAnswerReadsNodesWhereverTheyStandAndOnlyThose) {
  TUploadFileToImageShack up;
  up.SetTextXml(QString::fromUtf8(imagehosttest::fullAnswer("old")).split('\n'));
  up.ParseAnswer();
  // A copy taken before the second parse, so that the nodes missing from the next answer can be
  // compared with their old values.
  const TImageShackResult before = up.Result();

  // Some nodes, one nested deeper, split over lines: only those properties change.
  up.SetTextXml({"<?xml version=\"1.0\"?>", "<answer><files><file>",
                 "<image_link>http://x.example/new.gif</image_link>", "</file></files>",
                 "<filesize> 77 </filesize><server><b>img</b>9</server></answer>"});
  // No ClearResults() comes before this call, so the new values are laid over the old ones. The
  // spaces around 77 are ignored, and the text inside and after the inner element is joined: "img"
  // and "9" give "img9".
  up.ParseAnswer();
  EXPECT_EQ(up.ImageLink(), "http://x.example/new.gif");
  EXPECT_EQ(up.Filesize(), 77u);
  EXPECT_EQ(up.Server(), "img9");
  EXPECT_EQ(up.AdLink(), before.AdLink);
  EXPECT_EQ(up.TotalRaters(), before.TotalRaters);
  EXPECT_EQ(up.DonePage(), before.DonePage);

  // No ad_link at all: the property stays empty after a cleared start.
  up.ClearResults();
  up.SetTextXml({"<links><image_link>http://x.example/a.gif</image_link></links>"});
  up.ParseAnswer();
  EXPECT_TRUE(up.AdLink().isEmpty());
}

TEST(ImageShackUpload, AnswersThatCannotBeReadRaise) {
  // An answer with a document type or entities of its own is refused before any node is read.
  const QString laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE links [<!ENTITY lol \"lol\"><!ENTITY lol9 "
      "\"&lol;&lol;&lol;\">]><links><ad_link>http://x/ad</ad_link>"
      "<image_link>http://x/&lol9;.png</image_link></links>";
  // Each case pairs the lines of an answer with text the error must contain. The entity cases
  // cover a declaration inside the document type, an external document type, and an undeclared
  // reference both in a node's text and in an attribute, since each of these must be refused.
  const std::pair<QStringList, const char*> cases[] = {
      {{"<html><body>Service down</body>"}, "no XML"},
      {{"Internal error"}, "no XML"},
      {{""}, "no XML"},
      {{"<links><ad_link>http://a.example/</ad_link><filesize>4 KB</filesize></links>"},
       "'4 KB' is not a valid size"},
      {{"<links><filesize>-1</filesize></links>"}, "not a valid size"},
      {{"<links><total_raters>many</total_raters></links>"}, "'many' is not a valid count"},
      {{laughs}, "entities"},
      {{"<!DOCTYPE links SYSTEM \"http://x/links.dtd\">",
        "<links><ad_link>http://x/ad</ad_link></links>"},
       "entities"},
      {{"<links><ad_link>http://x/ad</ad_link><image_link>http://x/&lol9;.png</image_link></"
        "links>"},
       "entities"},
      {{"<links><ad_link>http://x/ad</ad_link><server name=\"&who;\">img</server></links>"},
       "entities"},
  };
  // A new uploader for each case keeps values read in one case from showing up in the next.
  for (const auto& [lines, message] : cases) {
    TUploadFileToImageShack up;
    up.SetTextXml(lines);
    try {
      up.ParseAnswer();
      ADD_FAILURE() << lines.join("\n").toStdString();
    } catch (const EImageShackError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
    // Only the entity cases must leave the results empty, because a bad number is found after
    // other nodes may have been read. The string_view makes this compare the characters; two plain
    // pointers would compare addresses.
    if (std::string_view(message) == "entities") {
      EXPECT_EQ(up.Result(), TImageShackResult{}) << lines.join("\n").toStdString();
    }
  }
  // XML's own references, character references and a CDATA section are read as ever.
  TUploadFileToImageShack plain;
  // Here &amp; gives "&", &#50; gives "2", &#x33; gives "3" and &lt; gives "<", so the link ends
  // in "c=23<". Inside CDATA, "&img;" is plain text and not a reference, so it must not set off
  // the refusal.
  plain.SetTextXml(
      {"<links><ad_link>http://x/a?b=1&amp;c=&#50;&#x33;&lt;</ad_link>"
       "<server><![CDATA[&img;]]></server></links>"});
  EXPECT_NO_THROW(plain.ParseAnswer());
  EXPECT_EQ(plain.AdLink(), "http://x/a?b=1&c=23<");
  EXPECT_EQ(plain.Server(), "&img;");

  // The nodes before a bad size keep what they read.
  TUploadFileToImageShack up;
  up.SetTextXml({"<links><ad_link>http://a.example/</ad_link><filesize>x</filesize></links>"});
  EXPECT_THROW(up.ParseAnswer(), EImageShackError);
  EXPECT_EQ(up.AdLink(), "http://a.example/");
}

TEST(ImageShackUpload, AFailedUploadLeavesNoResultsOfTheOneBefore) {
  imagehosttest::FakeImageHost host;
  ASSERT_TRUE(host.running());
  TUploadFileToImageShack up;
  up.Host = host.host();
  up.FileName = picture("b.png", "\x89PNG");
  // The first upload has to succeed and fill the results, or the empty results checked later would
  // prove nothing.
  host.answer(imagehosttest::fullAnswer("first"));
  ASSERT_NO_THROW(up.Execute());
  ASSERT_FALSE(up.AdLink().isEmpty());

  // The body is a complete, readable answer, so only the status can cause this failure, and none
  // of the "second" links may be taken from it.
  host.answer(imagehosttest::fullAnswer("second"), 500);
  EXPECT_NE(failure(up).find("500"), std::string::npos);
  EXPECT_EQ(up.Result(), TImageShackResult{});

  // The status is back to 200 here, so the failure comes from reading the body.
  host.answer("not xml at all");
  EXPECT_NE(failure(up).find("no XML"), std::string::npos);
  EXPECT_EQ(up.Result(), TImageShackResult{});

  up.FileName = testsupport::scratchDir() + "/missing.gif";
  EXPECT_NE(failure(up).find("could not be found"), std::string::npos);
}

TEST(ImageShackUpload, NoServiceAndASilentOneEndInTime) {
  TUploadFileToImageShack up;
  up.FileName = picture("c.gif", "GIF89a");
  testsupport::SilentListener refused(false);
  up.Host = QStringLiteral("127.0.0.1:%1").arg(refused.port());
  EXPECT_FALSE(failure(up).empty());

  testsupport::SilentListener silent(true);
  up.Host = QStringLiteral("127.0.0.1:%1").arg(silent.port());
  // These short limits are set only for the second listener and keep the test brief. The first
  // attempt runs with the uploader's own defaults.
  up.ConnectTimeoutMs = 500;
  up.TimeoutMs = 1000;
  EXPECT_FALSE(failure(up).empty());
  EXPECT_EQ(up.Result(), TImageShackResult{});
}

TEST(ImageShackUpload, OnlyWebAddressesAreSafeLinks) {
  const std::pair<QString, QString> cases[] = {
      {"http://a.example/x.gif", "http://a.example/x.gif"},
      {" https://a.example/p?q=1&r=2 ", "https://a.example/p?q=1&r=2"},
      {"javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {"img1/a/banner.gif", ""},
      {"http://", ""},
      {"", ""},
  };
  for (const auto& [link, safe] : cases) EXPECT_EQ(SafeWebLink(link), safe) << link.toStdString();
}
