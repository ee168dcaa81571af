// The social-network client and the profile banner against loopback servers that play the
// service's pages: web host and upload host on two loopback addresses, the login over HTTPS.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "publish/social/fb_banner.h"
#include "publish/social/fb_client.h"
#include "publish/social/fb_service.h"
#include "support/test_support.h"

// Setting a field again keeps its first position, so "a" still leads with its new value 2. An
// empty value adds no field and removes one that is there. setEncoded() takes the text as it is;
// encoding it again would turn pre%20done into pre%2520done.
TEST(FbForm, OrderedFieldsWithoutEmptyValues) {
  TfbForm form;
  form.set("a", "1");
  form.set("b", "");
  form.set("c", "x y&z");
  form.set("a", "2");  // replaces in place
  form.setEncoded("d", "pre%20done");
  form.set("c", "");  // takes it out
  EXPECT_EQ(form.body(), "a=2&d=pre%20done");
  EXPECT_EQ(FbHostsFor("www.social.test").upload, "http://www.upload.social.test");
  EXPECT_EQ(FbHostsFor("www.social.test").login, "https://www.social.test");
}

// Login() returns 0 when it logged in, 1 when it failed and 2 when the session was already logged
// in. One client goes through all three here, in the order 1, 0, 2.
TEST_F(FbService, LoginResultsFieldOrderAndUserId) {
  Start();
  auto client = Client();
  EXPECT_EQ(client->Login(kEmail, "wrong"), 1);
  EXPECT_FALSE(client->LoggedIn);

  EXPECT_EQ(client->Login(kEmail, kPassword), 0);
  EXPECT_TRUE(client->LoggedIn);
  EXPECT_EQ(client->UserId, "100042");  // the first "Profile" item only
  // The refused attempt posted the form too, so posts[0] is the wrong password and posts[1] the
  // login that worked.
  const QList<Logged> posts = Requests("POST", "/login.php");
  ASSERT_EQ(posts.size(), 2);
  EXPECT_EQ(posts[1].scheme, "https");
  // The address is expected with "&amp;" still in it, not turned into "&". QString::arg() fills
  // only the lowest-numbered marker, here %1 for the port, so the %2F and %3A escapes stay as they
  // are.
  EXPECT_EQ(posts[1].path, QStringLiteral("/login.php?m=m&amp;refsrc=http%3A%2F%2F127.0.0.1%3A%1%2F"
                                          "&amp;refid=8")
                               .arg(web_->port()));
  // Compared as one string, so the order of the fields counts as well as their encoding.
  EXPECT_EQ(posts[1].body,
            QString::fromLatin1("charset_test=" + kFbCharsetTest) +
                "&lsd=raxTQ&locale=en_US&email=a%2Bb%40x.org&pass=p%26%3D%2B%25%23&persistent=1"
                "&default_persistent=1");

  EXPECT_EQ(client->Login(kEmail, kPassword), 2);
  EXPECT_EQ(Requests("POST", "/login.php").size(), 2);  // nothing posted for "already in"

  // A second client has a session of its own and reaches the form again. The empty address is left
  // out of the body altogether, not sent as "email=".
  auto second = Client();
  EXPECT_EQ(second->Login("", kPassword), 1);
  EXPECT_FALSE(Requests("POST", "/login.php").last().body.contains("email="));
}

TEST_F(FbService, UserIdFromTheScriptAndTheLogoutButtonRule) {
  {
    // With this option the page after the login gives the user id in another way, and the same id
    // has to come out.
    Start({"--after-login", "env"});
    auto client = Client();
    EXPECT_EQ(client->Login(kEmail, kPassword), 0);
    EXPECT_EQ(client->UserId, "100042");
  }
  // The page served after the login is chosen on the command line, so the servers have to be ended
  // and started anew to change it.
  web_.reset();
  tls_.reset();
  upload_.reset();
  ClearLog();
  Start({"--after-login", "logoutbutton"});
  auto client = Client();
  EXPECT_EQ(client->Login(kEmail, kPassword), 1);  // only "log out" counts after the form
}

// The secure login form sends the request on to the plain web host: neither the password nor
// a request for the refused address goes there, and the login says why it failed.
TEST_F(FbService, NoLoginFollowsARedirectToPlainHttp) {
  // By the HTTP standard 307 and 308 repeat the POST with its body, which would carry the password
  // to the plain host, while clients commonly turn 301 and 302 into a GET. The loop covers both
  // kinds.
  for (const char* status : {"301", "302", "307", "308"}) {
    SCOPED_TRACE(status);
    ClearLog();
    Start({"--login-redirect", status});
    auto client = Client();
    EXPECT_EQ(client->Login(kEmail, kPassword), 1);
    EXPECT_FALSE(client->LoggedIn);
    const QString refused = hosts_.web + "/login.php";
    EXPECT_TRUE(client->LoginError.contains(refused)) << client->LoginError.toStdString();
    // Checks requests of any method, so a GET to the refused address fails the test just as a
    // repeated POST does.
    for (const Logged& l : Log()) {
      EXPECT_FALSE(l.scheme == "http" && l.path.startsWith("/login.php"))
          << l.method.toStdString() << " " << l.body.toStdString();
    }
    EXPECT_EQ(Requests("POST", "/login.php").size(), 1);  // the secure one
    // Ended here because the assignments in Start() would build each new server before destroying
    // the old one, and two rounds would then share the state folder.
    web_.reset();
    tls_.reset();
    upload_.reset();
  }
}

// The secure login answers with a redirect to the plain home page that is refused, yet the
// cookie it sets counts wherever it stands among the headers: the log-in goes on to the home
// page with it and succeeds.
TEST_F(FbService, ACookieSetByARefusedLoginRedirectCounts) {
  // The value says whether the cookie header stands before or after the redirect header. A client
  // that stops reading at the refused address would lose the cookie in the "after" round.
  for (const char* order : {"before", "after"}) {
    SCOPED_TRACE(order);
    ClearLog();
    Start({"--login-cookie", order});
    auto client = Client();
    EXPECT_EQ(client->Login(kEmail, kPassword), 0) << client->LoginError.toStdString();
    EXPECT_TRUE(client->LoggedIn);
    EXPECT_EQ(client->UserId, "100042");
    const QList<Logged> homes = Requests("GET", "/home.php");
    // The home page is asked for twice during one login, and the later request has to bring the
    // cookie from the refused redirect.
    ASSERT_EQ(homes.size(), 2);
    EXPECT_EQ(homes[1].cookie, "sess=ok");
    for (const Logged& l : Log()) {
      EXPECT_FALSE(l.scheme == "http" && l.method == "POST") << l.path.toStdString();
    }
    web_.reset();
    tls_.reset();
    upload_.reset();
  }
}

// A login form whose answer's headers come a byte at a time runs into the client's time-out,
// and the login says that it timed out.
TEST_F(FbService, ALoginAnswerThatTricklesInIsToldAsATimeOut) {
  Start({"--trickle", "/login.php"});
  auto client = Client();
  // The limit has to cover the whole answer. Each byte that trickles in counts as activity, so a
  // limit on silence alone would not run out.
  client->SetTimeoutMs(1200);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(client->Login(kEmail, kPassword), 1);
  // Far above the 1.2 seconds set, to allow for a slow machine, but low enough to show that the
  // client's own limit ended the wait.
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(client->LoginError.contains("timed out")) << client->LoginError.toStdString();
}

// libcurl treats 127.0.0.1 itself as a secure context, so the web host sits on 127.0.0.3 here.
TEST_F(FbService, CookiesStayWithTheirHostAndScheme) {
  Start({}, "127.0.0.3");
  auto client = Client();
  ASSERT_EQ(client->Login(kEmail, kPassword), 0);
  // Login, album list and upload together cause requests to the TLS host, the plain web host and
  // the upload host, so the loop below has entries from each.
  ASSERT_GE(client->Pictures.GetAlbumCount(), 1);
  ASSERT_TRUE(client->Pictures.UploadPicture(Script(), "111", false));
  // Guards against an empty success: if the client sent no cookies at all, the checks inside the
  // loop would pass too.
  bool sawWebCookie = false;
  for (const Logged& l : Log()) {
    if (l.host == "127.0.0.2") {
      EXPECT_EQ(l.cookie, "") << l.path.toStdString();
    }
    // "sec=1" belongs to the https side, so no plain request may carry it, even to the same
    // address.
    if (l.scheme == "http") {
      EXPECT_FALSE(l.cookie.contains("sec=1")) << l.path.toStdString();
    }
    if (l.host == "127.0.0.3" && l.cookie.contains("sess=ok")) sawWebCookie = true;
  }
  EXPECT_TRUE(sawWebCookie);
}

TEST_F(FbService, AlbumsAndPictures) {
  Start();
  auto client = Client();
  ASSERT_EQ(client->Login(kEmail, kPassword), 0);
  // GetAlbumCount() is the call that fetches the list from the server; GetAlbum() is then asked
  // for entries by index.
  ASSERT_EQ(client->Pictures.GetAlbumCount(), 4);
  TfbAlbum album;
  client->Pictures.GetAlbum(0, album);
  EXPECT_EQ(album.Name, "Banners '12");
  EXPECT_EQ(album.ObjectId, "111");
  EXPECT_EQ(album.AlbumId, "222");
  // This album's set token has only one part, so neither id can be taken from it. The album still
  // counts and keeps its place in the list.
  client->Pictures.GetAlbum(1, album);
  EXPECT_EQ(album.Name, "One part");
  EXPECT_EQ(album.ObjectId, "");
  EXPECT_EQ(album.AlbumId, "");
  // An index past the four albums leaves the caller's record as it was. GetPicture() below
  // differs: an index past the end throws EFbError.
  TfbAlbum untouched{"keep", "k", "k"};
  client->Pictures.GetAlbum(9, untouched);
  EXPECT_EQ(untouched.Name, "keep");
  EXPECT_EQ(client->Pictures.GetAlbumId("444"), "555");
  EXPECT_TRUE(client->Pictures.IsProfileAlbum("444"));
  EXPECT_FALSE(client->Pictures.IsProfileAlbum("111"));

  ASSERT_EQ(client->Pictures.GetPictureCount("111"), 2);
  const TfbPicture p = client->Pictures.GetPicture("111", 1);
  EXPECT_EQ(p.PictureId, "9002");
  EXPECT_EQ(p.Url, "http://img/100042_9002_n.jpg");
  EXPECT_THROW(client->Pictures.GetPicture("111", 2), EFbError);
  // The set token is built from object id, album id and user id: 111, 222 and 100042 give
  // a.111.222.100042.
  EXPECT_EQ(Requests("GET", "/media/set/").last().path, "/media/set/?set=a.111.222.100042&type=1");
}

TEST_F(FbService, UploadFormsAndSuccessTexts) {
  // The server refuses the third upload. Those that reach it are the one to 111, the one to 444
  // and the last one to 111, so only the last meets the refusal.
  Start({"--refuse-upload", "3"});
  auto client = Client();
  ASSERT_EQ(client->Login(kEmail, kPassword), 0);
  ASSERT_EQ(client->Pictures.GetAlbumCount(), 4);
  const QString file = Script();

  // One-part set token: no album id, so nothing is sent.
  ClearLog();
  EXPECT_FALSE(client->Pictures.UploadPicture(file, "", false));
  EXPECT_TRUE(Log().isEmpty());
  // A file that is not there throws, while an album without an id only returns false.
  EXPECT_THROW(client->Pictures.UploadPicture("/no/such.png", "111", false), EFbError);

  ASSERT_TRUE(client->Pictures.UploadPicture(file, "111", false));
  const Logged normal = Requests("POST", "/photos_upload.php").last();
  EXPECT_EQ(normal.host, "127.0.0.2");
  QStringList names;
  // The names go into a list because their order is checked and some occur twice: "return" in both
  // forms, "post_form_id" in the profile one.
  for (const QJsonValue& part : normal.parts) names << part.toArray()[0].toString();
  EXPECT_EQ(names, (QStringList{"charset_test", "fb_dtsg", "post_form_id", "return", "aid", "id",
                                "add", "return", "file1"}));
  EXPECT_EQ(normal.parts[1].toArray()[3].toString(), "DT5G");
  // The caller passed only object id 111; the client looked up album id 222 for it and added the
  // user id.
  EXPECT_EQ(normal.parts[7].toArray()[3].toString(), "/editphoto.php?aid=222&id=100042");
  // Only the file's own name is sent, without the local folder.
  EXPECT_EQ(normal.parts[8].toArray()[1].toString(), "fb_server.py");

  // "profile Pictures" in another case takes the profile form.
  ASSERT_TRUE(client->Pictures.UploadPicture(file, "444", false));
  const Logged profile = Requests("POST", "/pic_upload.php").last();
  names.clear();
  for (const QJsonValue& part : profile.parts) names << part.toArray()[0].toString();
  EXPECT_EQ(names, (QStringList{"fb_dtsg", "post_form_id", "return", "id", "post_form_id", "type",
                                "return", "pic"}));
  EXPECT_EQ(profile.parts[6].toArray()[3].toString(),
            "/ajax/profile/picture/upload_iframe.php?pic_type=1&id=100042");

  // An answer without the confirmation is a failure.
  EXPECT_FALSE(client->Pictures.UploadPicture(file, "111", false));
}

// The first album request loses its connection. The session is then rebuilt, so the second login
// posts the form again instead of returning 2, and the repeated album request succeeds. That makes
// two requests of each kind, all within one GetAlbumCount().
TEST_F(FbService, BrokenConnectionRebuildsTheSessionAndRetriesOnce) {
  Start({"--drop", "/media/albums/"});
  auto client = Client();
  ASSERT_EQ(client->Login(kEmail, kPassword), 0);
  ASSERT_EQ(client->Pictures.GetAlbumCount(), 4);
  EXPECT_EQ(Requests("GET", "/media/albums/").size(), 2);
  EXPECT_EQ(Requests("POST", "/login.php").size(), 2);  // logged in again in between
  EXPECT_TRUE(client->LoggedIn);
}

TEST(FbBanner, PiecesCoverTheWidthAsImageMagickCutsIt) {
  QTemporaryDir dir;
  // 470 divides evenly into five pieces of 94. 468 and 13 do not, so their pieces differ in width,
  // and the rounding has to agree with ImageMagick's.
  for (int width : {470, 468, 13}) {
    QImage banner(width, 60, QImage::Format_RGB32);
    banner.fill(Qt::white);
    const QString path = dir.filePath("b.png");
    banner.save(path);
    QProcess convert;
    // "5x1@" cuts the image into five columns and one row, and the format prints width, height and
    // x offset of each piece. The offset comes with its plus sign, which is why the strings built
    // below contain one.
    convert.start(testsupport::toolPath("convert"),
                  {path, "-crop", "5x1@", "-format", "%w %h %X\n", "info:"});
    ASSERT_TRUE(convert.waitForFinished(20000));
    QStringList expected, ours;
    for (const QByteArray& line : convert.readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) expected << QString::fromLatin1(line);
    for (const QRect& r : fbbanner::PieceRects(width, 60))
      ours << QStringLiteral("%1 %2 +%3").arg(r.width()).arg(r.height()).arg(r.x());
    EXPECT_EQ(ours, expected) << width;
  }
  // Four pixels cannot give five pieces, so the result is an empty list and not pieces of zero
  // width.
  EXPECT_TRUE(fbbanner::PieceRects(4, 60).isEmpty());
}

TEST(FbBanner, FriendListAndTagForm) {
  QFile f(QStringLiteral(QUORVEX_SOURCE_DIR "/tests/publish/data/fb_pages/friends.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<fbbanner::TfbFriend> friends =
      fbbanner::ParseFriendList(QString::fromUtf8(f.readAll()), "100042");
  // The user's own entry comes first and shows the name as "me (Ann Lee)". An entry without a type
  // is kept.
  EXPECT_EQ(friends, (QList<fbbanner::TfbFriend>{
                         {"100042", "me (Ann Lee)"}, {"8", "John Smith"}, {"9", "No Type"}}));
  // The text is made from the error number and the caller's description of the step; the service's
  // own summary is not used.
  EXPECT_EQ(
      fbbanner::ServiceErrorText("loading friends", R"({"error":1357001,"errorSummary":"x"})"),
      "error: 1357001 - loading friends");

  // Two picture ids give two tag fields, each with the friend's id and name. The space in the name
  // is encoded twice in the field's name (%20, then %2520) but once in its value, where it becomes
  // "+".
  const TfbForm form = fbbanner::TagForm("D", "P", "222", {"9100", "9101"}, friends[1]);
  EXPECT_EQ(form.body(),
            QByteArray("charset_test=") + kFbCharsetTest +
                "&fb_dtsg=D&post_form_id=P&aid=222&save=1&publish=1"
                "&tag_*9100_*8_*John%2520Smith=val_*9100_*8_*John+Smith_*0.008130081300811_*"
                "0.079422382671481_*"
                "&tag_*9101_*8_*John%2520Smith=val_*9101_*8_*John+Smith_*0.008130081300811_*"
                "0.079422382671481_*"
                "&save_changes=Save+Changes");
  // For the user's own entry the tag uses the bare name, "Ann Lee" out of "me (Ann Lee)". The
  // empty first token leaves no fb_dtsg field, since the form drops empty values.
  const TfbForm mine = fbbanner::TagForm("", "P", "222", {"1"}, friends[0]);
  EXPECT_TRUE(mine.body().contains("&tag_*1_*100042_*Ann%2520Lee=val_*1_*100042_*Ann+Lee_*"));
  EXPECT_FALSE(mine.body().contains("fb_dtsg"));
}

TEST_F(FbService, ProfileBannerUploadsFivePiecesThenTags) {
  Start();
  auto client = Client();
  ASSERT_EQ(client->Login(kEmail, kPassword), 0);
  ASSERT_EQ(client->Pictures.GetAlbumCount(), 4);
  QTemporaryDir pieces;
  QImage banner(470, 60, QImage::Format_RGB32);
  banner.fill(Qt::blue);
  const fbbanner::TfbFriend person{"8", "John Smith"};
  fbbanner::Refusal why = fbbanner::Refusal::None;
  // Album 3 is refused by its name before anything is uploaded, and the last argument receives the
  // reason.
  EXPECT_FALSE(
      fbbanner::UploadBanner(*client, banner, 3, "Mobile Uploads", person, pieces.path(), &why));
  EXPECT_EQ(why, fbbanner::Refusal::MobileUploads);
  EXPECT_TRUE(Requests("POST", "/photos_upload.php").isEmpty());

  ASSERT_TRUE(
      fbbanner::UploadBanner(*client, banner, 0, "Banners '12", person, pieces.path(), &why));
  EXPECT_EQ(Requests("POST", "/photos_upload.php").size(), 5);
  const QList<Logged> tags = Requests("POST", "/editphoto.php");
  ASSERT_EQ(tags.size(), 1);
  // The five new pieces have ids 9101 to 9105, and all are tagged in a single form. 9001 is not
  // one of them and must not be tagged.
  for (int n = 9101; n <= 9105; ++n)
    EXPECT_TRUE(tags[0].body.contains(QStringLiteral("tag_*%1_*8_*John%2520Smith=").arg(n))) << n;
  EXPECT_FALSE(tags[0].body.contains("9001"));
  // The cut pieces are written to this folder only for the upload and are deleted afterwards.
  EXPECT_TRUE(QDir(pieces.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(FbService, AFailedPieceSendsNoTagsAndLeavesNoPieces) {
  // The third of five pieces fails, so exactly three posts are expected: two that worked and the
  // failed one. A repeat or a fourth piece would raise the count.
  Start({"--fail-upload", "3"});
  auto client = Client();
  ASSERT_EQ(client->Login(kEmail, kPassword), 0);
  ASSERT_EQ(client->Pictures.GetAlbumCount(), 4);
  QTemporaryDir pieces;
  QImage banner(468, 60, QImage::Format_RGB32);
  banner.fill(Qt::red);
  EXPECT_FALSE(
      fbbanner::UploadBanner(*client, banner, 0, "Banners '12", {"8", "J"}, pieces.path()));
  EXPECT_EQ(Requests("POST", "/photos_upload.php").size(), 3);  // not sent twice, none after
  EXPECT_TRUE(Requests("POST", "/editphoto.php").isEmpty());
  // The piece files have to go after a failure as well as after a success.
  EXPECT_TRUE(QDir(pieces.path()).entryList(QDir::Files).isEmpty());
}
