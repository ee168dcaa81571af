// The HTTP client against a loopback server: statuses, redirects, cookies, posts, time-outs,
// and failures told in our own words, naming the address.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/http.h"
#include "support/loopback_http.h"
#include "support/test_support.h"

namespace {
// A self-signed certificate for 127.0.0.1 in `folder`: cert.pem and key.pem.
void makeCertificate(const QString& folder) {
  ASSERT_EQ(testsupport::run("openssl",
                             {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                              folder + "/key.pem", "-out", folder + "/cert.pem", "-days", "2",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}),
            0);
}

class Http : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QString(testsupport::scratchDir());
    QFile f(*folder_ + "/page.html");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>9.02</p>");
    f.close();
    server_ = new testsupport::LoopbackHttpServer(*folder_);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete folder_;
  }
  void SetUp() override { ASSERT_TRUE(server_->running()); }
  static QString url(const QString& path) { return server_->url(path); }
  static inline testsupport::LoopbackHttpServer* server_ = nullptr;
  static inline QString* folder_ = nullptr;
};
}  // namespace

TEST_F(Http, StatusDecidesSuccess) {
  THttpClient client;
  const THttpResponse page = client.get(url("/page.html"));
  EXPECT_TRUE(page.ok) << page.error.toStdString();
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>9.02</p>");
  for (int status : {204, 399, 400, 404, 500}) {
    const THttpResponse r = client.get(url(QString("/_status/%1").arg(status)));
    EXPECT_EQ(r.ok, status < 400) << status;
    EXPECT_EQ(r.status, status);
    if (status >= 400) {
      EXPECT_TRUE(r.error.contains(QString::number(status)));
    }
  }
}

TEST_F(Http, RedirectsAreFollowedUpToTwenty) {
  THttpClient client;
  const THttpResponse twenty = client.get(url("/_redirect/20"));
  EXPECT_TRUE(twenty.ok) << twenty.error.toStdString();
  EXPECT_EQ(twenty.body, "done");
  EXPECT_TRUE(twenty.effectiveUrl.endsWith("/_redirect/0"));
  EXPECT_FALSE(client.get(url("/_redirect/21")).ok);
}

TEST_F(Http, EachClientKeepsItsOwnCookies) {
  THttpClient a, b;
  ASSERT_TRUE(a.get(url("/_setcookie/one")).ok);
  EXPECT_EQ(a.get(url("/_echo")).body, "GET\nq=one\n\n");
  EXPECT_EQ(b.get(url("/_echo")).body, "GET\n\n\n");
  EXPECT_EQ(a.cookies().size(), 1);
  a.clearCookies();
  EXPECT_EQ(a.get(url("/_echo")).body, "GET\n\n\n");
}

TEST_F(Http, FormAndMultipartPostsReachTheServer) {
  THttpClient client;
  const THttpResponse form =
      client.postForm(url("/_echo"), {{"email", "a@b.c"}, {"pass", "x&y z"}});
  EXPECT_EQ(form.body, "POST\n\napplication/x-www-form-urlencoded\nemail=a%40b.c&pass=x%26y%20z");

  const QString file = testsupport::scratchDir() + "/up load.gif";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("GIF89a-bytes");
  f.close();
  const THttpResponse multi = client.postMultipart(
      url("/_echo"),
      {THttpPart::field("key", "v1"), THttpPart::file("fileupload", file, "image/gif")});
  ASSERT_TRUE(multi.ok);
  EXPECT_TRUE(multi.body.contains("multipart/form-data; boundary="));
  EXPECT_TRUE(multi.body.contains("name=\"key\"\r\n\r\nv1\r\n"));
  EXPECT_TRUE(multi.body.contains(
      "filename=\"up load.gif\"\r\nContent-Type: image/gif\r\n\r\nGIF89a-bytes"));
  EXPECT_FALSE(client.postMultipart(url("/_echo"), {THttpPart::file("f", file + ".missing")}).ok);
}

TEST_F(Http, DownloadReplacesTheTargetOnlyOnSuccess) {
  THttpClient client;
  const QString target = testsupport::scratchDir() + "/got.html";
  ASSERT_TRUE(client.download(url("/page.html"), target).ok);
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "<p>9.02</p>");
  f.close();
  EXPECT_FALSE(client.download(url("/_status/404"), target).ok);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "<p>9.02</p>");
}

TEST_F(Http, OversizedAnswersAreRefused) {
  THttpClient client;
  client.setMaxBodySize(4);
  const THttpResponse r = client.get(url("/page.html"));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("too large"));
}

TEST(HttpFailures, RefusedSilentAndForeignAddressesFailWithAMessage) {
  THttpClient client;
  {
    // Bound but not listening: the connection is refused.
    testsupport::SilentListener closed(false);
    ASSERT_GT(closed.port(), 0);
    const THttpResponse refused =
        client.get(QString("http://127.0.0.1:%1/version.html").arg(closed.port()));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.isEmpty());
  }

  // A server that accepts but never answers runs into the time-out.
  testsupport::SilentListener silent(true);
  ASSERT_GT(silent.port(), 0);
  client.setTimeoutMs(300);
  const THttpResponse late =
      client.get(QString("http://user:secret@127.0.0.1:%1/v?token=abc").arg(silent.port()));
  EXPECT_FALSE(late.ok);
  EXPECT_TRUE(late.error.contains("timed out")) << late.error.toStdString();
  EXPECT_FALSE(late.error.contains("secret"));
  EXPECT_FALSE(late.error.contains("abc"));

  EXPECT_FALSE(client.get("file:///etc/passwd").ok) << "only http and https";
}

// A request on a worker thread to a host that never answers: the cancel flag ends it within a
// tenth of a second, and a host that stops sending runs into the stall time-out long before the
// total one. The progress reports count what was sent.
TEST(HttpFailures, CancelFlagStallTimeOutAndProgress) {
  testsupport::SilentHttpServer silent;
  ASSERT_TRUE(silent.running());
  std::atomic<bool> cancel{false};
  std::atomic<qint64> sent{0};
  std::atomic<bool> done{false};
  THttpResponse answer;
  const QByteArray body(100 * 1024, 'x');
  std::thread worker([&] {
    THttpClient client;
    client.setCancelFlag(&cancel);
    client.setProgress([&](qint64 s, qint64, qint64, qint64) { sent = s; });
    answer = client.post(silent.url("/upload"), body, "application/octet-stream");
    done = true;
  });
  // The whole body reaches the silent host; then only Cancel ends the wait.
  QElapsedTimer clock;
  clock.start();
  while (sent < body.size() && clock.elapsed() < 20000) QThread::msleep(10);
  EXPECT_EQ(sent, body.size());
  EXPECT_FALSE(done);
  cancel = true;
  clock.restart();
  while (!done && clock.elapsed() < 20000) QThread::msleep(10);
  const qint64 stopped = clock.elapsed();
  worker.join();
  EXPECT_LT(stopped, 3000);
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.cancelled);
  EXPECT_TRUE(answer.error.contains("cancelled")) << answer.error.toStdString();

  THttpClient client;
  client.setStallTimeoutSec(1);
  clock.restart();
  const THttpResponse stalled = client.get(silent.url("/page"));
  EXPECT_LT(clock.elapsed(), 20000) << "the total time-out of 60 s ended it, not the stall";
  EXPECT_FALSE(stalled.ok);
  EXPECT_FALSE(stalled.cancelled);
  EXPECT_TRUE(stalled.error.contains("timed out")) << stalled.error.toStdString();
}

// Each way a transfer can fail gets a sentence of ours that names the address, never libcurl's
// own text; a CA file that cannot be loaded is named too.
TEST(HttpFailures, FailuresAreToldInOurWordsNamingTheAddress) {
  const QString folder = testsupport::scratchDir();
  testsupport::LoopbackHttpServer server(folder);
  ASSERT_TRUE(server.running());
  const QString cert = folder + "/cert.pem", key = folder + "/key.pem";
  makeCertificate(folder);
  testsupport::LoopbackHttpServer tls(folder, cert, key);
  ASSERT_TRUE(tls.running());
  testsupport::SilentListener closed(false);
  const QString missingCa = folder + "/no-such-ca.pem";

  struct Case {
    QString url, says, caFile;
    QString named = {};  // the address the message names, when not `url`
  };
  const QString ftp = "ftp://127.0.0.1/banner.gif", file = "file:///etc/passwd";
  const Case cases[] = {
      // Redirects refused at the second address name that address.
      {server.url("/_goto/302?" + ftp), "not a web address", {}, ftp},
      {server.url("/_goto/301?" + file), "not a web address", {}, file},
      {server.url("/_goto/307?" + tls.url("/page.html")), "certificate", {}, tls.url("/page.html")},
      {server.url("/_redirect/21"), "too many times", {}},
      {server.url("/_close"), "closed the connection without answering", {}},
      {server.url("/_cut"), "cut off", {}},
      {server.url("/_reset"), "broke while the answer was being received", {}},
      // Cut before the end of its headers: libcurl alone would take it as a whole answer.
      {server.url("/_gotocut/200?/page.html"), "cut off", {}, server.url("/_gotocut/200")},
      {server.url("/_nohttp"), "not valid HTTP", {}},
      {closed.url("/page.html"), "Could not connect", {}},
      {"http://no-such-host.invalid/page.html", "was not found", {}},
      {tls.url("/page.html"), "certificate", {}},
      {tls.url("/page.html"), missingCa, missingCa},
      {"file:///etc/passwd", "not a web address", {}},
  };
  QStringList libcurlTexts;
  for (int code = 1; code < CURL_LAST; ++code)
    libcurlTexts << QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
  for (const Case& c : cases) {
    THttpClient client;
    client.setCaFile(c.caFile);
    const THttpResponse r = client.get(c.url);
    EXPECT_FALSE(r.ok) << c.url.toStdString();
    EXPECT_TRUE(r.error.contains(c.says)) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(c.named.isEmpty() ? c.url : c.named)) << r.error.toStdString();
    if (!c.named.isEmpty()) {
      EXPECT_FALSE(r.error.contains(server.url("/_goto/"))) << r.error.toStdString();
    }
    for (const QString& text : libcurlTexts)
      EXPECT_FALSE(r.error.contains(text, Qt::CaseInsensitive))
          << r.error.toStdString() << " holds libcurl's \"" << text.toStdString() << "\"";
  }
  // Trusted, the same server answers.
  THttpClient trusting;
  trusting.setCaFile(cert);
  EXPECT_TRUE(trusting.get(tls.url("/_status/204")).ok);
}

// A secure address that sends the request on to a plain one, at once or further down the chain:
// whatever the status and the method, nothing goes there in clear, and the message names the
// refused address. A plain address may still send a request on to a secure one.
TEST(HttpRedirects, NothingFollowsARedirectFromHttpsToPlainHttp) {
  const QString folder = testsupport::scratchDir();
  makeCertificate(folder);
  const QString cert = folder + "/cert.pem";
  testsupport::LoopbackHttpServer plain(folder), sink(folder),
      tls(folder, cert, folder + "/key.pem");
  ASSERT_TRUE(plain.running() && sink.running() && tls.running());
  const QString target = sink.url("/_record");

  QStringList starts;
  for (int status : {301, 302, 303, 307, 308})
    starts << tls.url(QString("/_goto/%1?").arg(status) + target);
  starts << tls.url("/_goto/307?" + target.toUpper().replace("/_RECORD", "/_record"))
         << plain.url("/_goto/302?" + tls.url("/_goto/307?" + target))
         << tls.url("/_goto/301?" + tls.url("/_goto/308?" + target));
  for (const QString& start : starts) {
    for (bool post : {false, true}) {
      THttpClient client;
      client.setCaFile(cert);
      const THttpResponse r =
          post ? client.postForm(start, {{"email", "a@b.c"}, {"pass", "Secret1"}})
               : client.get(start);
      EXPECT_FALSE(r.ok) << start.toStdString();
      EXPECT_TRUE(r.error.contains(target)) << r.error.toStdString();
      EXPECT_TRUE(r.error.contains("not encrypted")) << r.error.toStdString();
      // Not a broken connection, which callers answer by sending the request again.
      EXPECT_FALSE(r.connectionFailed);
      EXPECT_EQ(r.header("Location").toLower(), target.toLower().toUtf8());
    }
  }
  EXPECT_EQ(sink.requests().join('\n').toStdString(), "") << "reached the plain address";

  THttpClient client;
  client.setCaFile(cert);
  const THttpResponse up =
      client.postForm(plain.url("/_goto/307?" + tls.url("/_echo")), {{"pass", "Secret1"}});
  EXPECT_TRUE(up.ok) << up.error.toStdString();
  EXPECT_EQ(up.body, "POST\n\napplication/x-www-form-urlencoded\npass=Secret1");
  EXPECT_EQ(up.effectiveUrl, tls.url("/_echo"));
  // A relative address stays on the secure server; 302 turns a post into a get without a body,
  // as libcurl does.
  const THttpResponse along = client.postForm(tls.url("/_goto/302?/_echo"), {{"pass", "Secret1"}});
  EXPECT_TRUE(along.ok) << along.error.toStdString();
  EXPECT_EQ(along.body, "GET\n\napplication/x-www-form-urlencoded\n");
}

// An answer whose status line and headers trickle in a byte at a time outlasts the total
// time-out: that is told as a time-out, not as an answer that is no HTTP.
TEST_F(Http, HeadersThatTrickleInEndAsATimeOut) {
  // Cut in the status line, and in the headers after it.
  for (const long timeoutMs : {600L, 2000L}) {
    THttpClient client;
    client.setTimeoutMs(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    const THttpResponse r = client.get(url("/_trickle/50"));
    EXPECT_LT(clock.elapsed(), timeoutMs + 3000);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("timed out")) << timeoutMs << ": " << r.error.toStdString();
    EXPECT_FALSE(r.error.contains("not valid HTTP")) << r.error.toStdString();
  }
}

// A refused redirect's answer is read to the end of its headers: a cookie it sets after its
// Location reaches the cookie store. An answer cut after its Location, which libcurl would take
// as complete and follow, sends nothing to the plain address either.
TEST(HttpRedirects, ARefusedRedirectKeepsItsCookiesAndACutOneIsNotFollowed) {
  const QString folder = testsupport::scratchDir();
  makeCertificate(folder);
  const QString cert = folder + "/cert.pem";
  testsupport::LoopbackHttpServer sink(folder), tls(folder, cert, folder + "/key.pem");
  ASSERT_TRUE(sink.running() && tls.running());
  const QString target = sink.url("/_record");
  for (const char* status : {"302", "303", "307"}) {
    THttpClient client;
    client.setCaFile(cert);
    const THttpResponse r =
        client.postForm(tls.url(QString("/_gotoset/%1?").arg(status) + target), {{"a", "b"}});
    EXPECT_FALSE(r.ok) << status;
    EXPECT_EQ(r.refusedRedirect, target) << status;
    EXPECT_EQ(r.header("Set-Cookie"), "q=after; Path=/") << status;
    EXPECT_TRUE(client.cookies().join('\n').contains("\tq\tafter"))
        << status << ": " << client.cookies().join('\n').toStdString();
  }
  for (const char* status : {"302", "307"}) {
    THttpClient client;
    client.setCaFile(cert);
    const THttpResponse r =
        client.postForm(tls.url(QString("/_gotocut/%1?").arg(status) + target), {{"a", "b"}});
    EXPECT_FALSE(r.ok) << status;
    EXPECT_TRUE(r.error.contains("not encrypted")) << r.error.toStdString();
  }
  EXPECT_EQ(sink.requests().join('\n').toStdString(), "") << "reached the plain address";
}
