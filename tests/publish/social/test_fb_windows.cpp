// The social-network login, upload and profile-banner windows against the loopback service.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QListWidget>

#include "editor/settings/settings.h"
#include "platform/data_protection.h"
#include "publish/social/fb_service.h"
#include "publish/social/frm_facebook_banner.h"
#include "publish/social/frm_facebook_login.h"
#include "publish/social/frm_facebook_upload.h"
#include "support/loopback_http.h"
#include "support/test_support.h"
#include "support/work_window_watch.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The prompts raised since the last clearPrompts(), in order. Comparing the whole list also
// catches a prompt too many.
QStringList Asked() { return testsupport::promptTexts(); }

// Every byte stored under the settings folder.
QByteArray StoredSettings() {
  // Raw bytes of all files are joined, so a password in clear text is found whichever file or key
  // it was written under.
  QByteArray all;
  QDirIterator it(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) all += f.readAll();
  }
  return all;
}

// Start() is left to each test, because the server options differ and some tests need no such
// server.
class FbWindows : public FbService {
 protected:
  // The recorded prompts are not part of the fixture, so those of an earlier test would otherwise
  // show up in this one.
  void SetUp() override { testsupport::clearPrompts(); }

  // Logs in through the login window with the box as given.
  void LogIn(TfbClient& client, bool save, const QString& password = kPassword) {
    // The window holds plain pointers, so the client has to live as long as the window may use it.
    // A test that logs in with another client sets the pointer again through this call.
    login_.Client = &client;
    login_.Settings = &settings_;
    login_.username->setText(kEmail);
    login_.passwordedit->setText(password);
    login_.suiCheckBox1->setChecked(save);
    // Calls the button's handler directly. The login is over when it returns, so tests can read
    // the result and the prompts at once.
    login_.suiuploadbuttonClick();
  }

  // Declared before login_, so the window is destroyed first and its pointer to the settings stays
  // valid throughout its life.
  TForm1Settings settings_;
  Tfrmfacebook_login login_;
};

}  // namespace

TEST_F(FbWindows, LoginKeepsThePasswordOnlyProtected) {
  Start();
  // The save box is ticked, yet a failed login must store nothing.
  auto failing = Client();
  LogIn(*failing, true, "wrong");
  EXPECT_EQ(login_.result(), QDialog::Rejected);
  EXPECT_EQ(Asked(), QStringList{"Login Fail"});
  EXPECT_TRUE(settings_.FBUser.isEmpty());

  auto client = Client();
  LogIn(*client, true);
  EXPECT_EQ(login_.result(), QDialog::Accepted);
  EXPECT_EQ(settings_.FBUser, kEmail);
  EXPECT_NE(settings_.FBPass, kPassword);
  // The stored text differs from the password but opens to it again, so it is protected and not
  // merely damaged.
  EXPECT_EQ(dataprotection::Unprotect(settings_.FBPass).text, kPassword);
  EXPECT_FALSE(StoredSettings().contains(kPassword.toUtf8()));
  // Shows that the settings did reach the disk; without this the search for the clear password
  // could pass on files that were never written.
  EXPECT_TRUE(StoredSettings().contains("FBPass"));

  // Shown again from the store on the next showing.
  login_.passwordedit->clear();
  login_.FormShow();
  EXPECT_EQ(login_.passwordedit->text(), kPassword);

  // A new client is needed because the previous one is already logged in. Logging in with the box
  // cleared also removes the name and password stored earlier.
  auto again = Client();
  LogIn(*again, false);
  EXPECT_TRUE(settings_.FBUser.isEmpty());
  EXPECT_TRUE(settings_.FBPass.isEmpty());

  // A stored value that does not open is no password.
  settings_.FBPass = "plain text";
  login_.FormShow();
  EXPECT_EQ(login_.passwordedit->text(), "");
}

// A password protected under another key (or damaged) is no password, and the window says so
// each time it shows one, as the FTP site list does.
TEST_F(FbWindows, AStoredPasswordThatDoesNotOpenIsToldWhenTheWindowShows) {
  // Neither server nor client is set up, since showing the window only reads the settings.
  login_.Settings = &settings_;
  settings_.FBUser = kEmail;
  // Protected with a different key file, so the value is well formed but cannot be opened with the
  // key used by default.
  settings_.FBPass =
      dataprotection::Protect("theirs", testsupport::scratchDir() + "/another-user.key");
  login_.show();
  // Only the password is lost; the stored user name is still filled in.
  EXPECT_EQ(login_.username->text(), kEmail);
  EXPECT_EQ(login_.passwordedit->text(), "");
  ASSERT_EQ(Asked().size(), 1);
  EXPECT_TRUE(Asked()[0].contains("Facebook password could not be read"))
      << Asked()[0].toStdString();
  login_.hide();
  // The second showing has a password that opens, so the message must depend on the stored value
  // and not stay on from the first showing.
  testsupport::clearPrompts();
  settings_.FBPass = dataprotection::Protect(kPassword);
  login_.show();
  EXPECT_EQ(login_.passwordedit->text(), kPassword);
  EXPECT_TRUE(Asked().isEmpty());
  login_.hide();
}

TEST_F(FbWindows, UploadWindowFiltersAlbumsAndRefusesAnimatedGifs) {
  Start();
  auto client = Client();
  LogIn(*client, false);
  TfrmFacebookUpload upload;
  upload.Client = client.get();
  upload.LoginWindow = &login_;
  upload.FillAlbumList();
  QStringList names;
  for (int i = 0; i < upload.listAlbum->count(); ++i) names << upload.listAlbum->item(i)->text();
  // The service lists four albums, but this window leaves out "Mobile Uploads". The first
  // remaining one is selected, so an upload can start without a click in the list.
  EXPECT_EQ(names, (QStringList{"Banners '12", "One part", "profile Pictures"}));
  EXPECT_EQ(upload.listAlbum->currentRow(), 0);

  const QString gif = state_.filePath("anim.gif");
  // Two colour images written to one GIF become two frames, which makes the file animated.
  ASSERT_EQ(testsupport::run("convert", {"-size", "10x10", "xc:red", "xc:blue", "-loop", "0", gif}),
            0);
  upload.ShowFile(gif);
  ClearLog();
  testsupport::clearPrompts();
  upload.suiuploadbuttonClick();
  // The refusal comes before any request is sent; the log was cleared after the login for this
  // check.
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_EQ(Asked(), QStringList{"Facebook does not allow animated gifs. Please choose a "
                                 "non-animated image."});
}

TEST_F(FbWindows, UploadRetriesAfterARefusalThenSucceedsSilently) {
  Start({"--refuse-upload", "1"});
  auto client = Client();
  LogIn(*client, false);
  TfrmFacebookUpload upload;
  upload.Client = client.get();
  upload.LoginWindow = &login_;
  upload.FillAlbumList();
  const QString png = state_.filePath("banner.png");
  QImage(20, 10, QImage::Format_RGB32).save(png);
  upload.ShowFile(png);

  testsupport::clearPrompts();
  // Queued before the click, because the handler asks its question and takes the answer before it
  // returns.
  testsupport::queuedAnswers().push_back({mrRetry, {}});
  upload.suiuploadbuttonClick();
  // Refused once, retried after a fresh login, then silent success.
  EXPECT_EQ(Asked(), QStringList{"Error uploading file."});
  EXPECT_EQ(Requests("POST", "/photos_upload.php").size(), 2);
  EXPECT_EQ(Requests("POST", "/login.php").size(), 1);  // the retry's login saw "already in"

  // An upload that works at the first try does announce itself, unlike the one that succeeded on
  // retry above.
  testsupport::clearPrompts();
  upload.suiuploadbuttonClick();
  EXPECT_EQ(Asked(), QStringList{"Upload Successful."});
}

TEST_F(FbWindows, BannerWindowRefusesAlbumsAndTagsTheChosenPerson) {
  Start();
  auto client = Client();
  LogIn(*client, false);
  TfrmFacebookBanner banner;
  banner.Client = client.get();
  banner.LoginWindow = &login_;
  // The banner's pieces are written here on their way to the service.
  banner.PieceFolder = state_.path();
  banner.FillAlbumList();
  banner.LoadFriendList();
  ASSERT_EQ(banner.listTag->count(), 3);
  // The user's own entry is chosen from the start, so the banner is tagged with the user unless
  // someone else is picked.
  EXPECT_EQ(banner.listTag->currentItem()->text(), "me (Ann Lee)");

  testsupport::clearPrompts();
  // No picture is loaded yet, so the click only asks for one.
  banner.suiuploadbuttonClick();
  EXPECT_EQ(Asked(), QStringList{"Choose an image"});

  const QString png = state_.filePath("wide.png");
  QImage wide(470, 60, QImage::Format_RGB32);
  wide.fill(Qt::darkGreen);
  wide.save(png);
  // SavedBanner names the file, and FormShow() loads it into BannerPicture, as happens when the
  // window opens.
  banner.SavedBanner = png;
  banner.FormShow();
  ASSERT_FALSE(banner.BannerPicture.isNull());

  // Unlike the upload window this one keeps all four albums in its list, so the refusal has to
  // come at the upload.
  banner.listAlbum->setCurrentRow(3);  // "Mobile Uploads"
  testsupport::clearPrompts();
  // The answers are used up in order: OK for the message about the album, then Cancel for the
  // offer to retry, which ends the attempt.
  testsupport::queuedAnswers().push_back({mrOk, {}});
  testsupport::queuedAnswers().push_back({mrCancel, {}});
  banner.suiuploadbuttonClick();
  EXPECT_EQ(Asked(), (QStringList{"Mobile Uploads cannot be used for facebook banners. Please "
                                  "select another album.",
                                  "Error uploading file."}));
  EXPECT_TRUE(Requests("POST", "/photos_upload.php").isEmpty());

  banner.listAlbum->setCurrentRow(0);
  testsupport::clearPrompts();
  banner.suiuploadbuttonClick();
  EXPECT_EQ(Asked(), QStringList{"Upload Successful."});
  const QList<Logged> tags = Requests("POST", "/editphoto.php");
  ASSERT_EQ(tags.size(), 1);
  // The tag carries the user's own id and bare name, the entry selected when the friend list was
  // loaded.
  EXPECT_TRUE(tags[0].body.contains("_*100042_*Ann%2520Lee=val_*"));
}

// A login refused for a redirect to plain http says so beneath "Login Fail", naming the address.
TEST_F(FbWindows, ALoginSentOnToPlainHttpSaysWhyItFailed) {
  Start({"--login-redirect", "307"});
  auto client = Client();
  LogIn(*client, true);
  EXPECT_EQ(login_.result(), QDialog::Rejected);
  // Reason and "Login Fail" share one prompt, separated by an empty line, so the user has a single
  // message to close.
  ASSERT_EQ(Asked().size(), 1);
  EXPECT_TRUE(Asked()[0].startsWith("Login Fail\n\n")) << Asked()[0].toStdString();
  EXPECT_TRUE(Asked()[0].contains(hosts_.web + "/login.php")) << Asked()[0].toStdString();
  // The save box was ticked, but a refused login stores nothing.
  EXPECT_TRUE(settings_.FBUser.isEmpty());
}

// A service that takes each request and never answers: the login and the album list run off the
// window's thread, the work window says what it waits for, and Cancel ends each at once and
// quietly (no "Login Fail"); the login window stays for another try.
TEST_F(FbWindows, ASilentServiceLetsTheUserCancelLoginAndAlbumList) {
  testsupport::SilentHttpServer silent;
  ASSERT_TRUE(silent.running());
  // All three addresses lead to the silent server, so no request of this client gets an answer.
  TfbClient client({silent.url(""), silent.url(""), silent.url("")});
  login_.Client = &client;
  login_.Settings = &settings_;
  login_.username->setText(kEmail);
  login_.passwordedit->setText(kPassword);
  login_.show();
  QString status;
  int ticks = 0;
  // The function sees the work window at each tick and cancels it by returning true. Here that is
  // on the eleventh tick, which shows that the window stays up while the login waits.
  testsupport::WorkWindowWatch watch([&](TWorkDialog& work) {
    status = work.lblStatus->text();
    return ++ticks > 10;
  });
  // A real click, so the button's connection is tested too. The call returns only after the login
  // has ended, and the watch has to do its cancelling in the meantime.
  QTest::mouseClick(login_.suiuploadbutton, Qt::LeftButton);
  // The value stays negative if no work window was seen and cancelled.
  ASSERT_GE(watch.cancelledAtMs, 0) << "no work window while the service was silent";
  EXPECT_FALSE(watch.failSafeFired);
  // Measured from the cancel to the return of the click, so the time spent waiting for the ticks
  // does not count.
  EXPECT_LT(watch.clock.elapsed() - watch.cancelledAtMs, 3000);
  EXPECT_TRUE(status.startsWith("Logging in...")) << status.toStdString();
  EXPECT_TRUE(Asked().isEmpty()) << Asked().join(" | ").toStdString();
  EXPECT_TRUE(login_.isVisible());
  EXPECT_FALSE(client.LoggedIn);
  login_.hide();

  TfrmFacebookUpload upload;
  upload.Client = &client;
  // This watch cancels as soon as the expected status appears, so a cancel also proves the text.
  testsupport::WorkWindowWatch albums([](TWorkDialog& work) {
    return work.lblStatus->text().startsWith("Reading the album list...");
  });
  // Cancelling counts as no list: the call returns false, the list stays empty and no prompt
  // appears.
  EXPECT_FALSE(upload.FillAlbumList());
  EXPECT_GE(albums.cancelledAtMs, 0);
  EXPECT_LT(albums.clock.elapsed() - albums.cancelledAtMs, 3000);
  EXPECT_EQ(upload.listAlbum->count(), 0);
  EXPECT_TRUE(Asked().isEmpty());
}
