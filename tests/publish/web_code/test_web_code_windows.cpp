// The web-code windows and the main window's commands driven headless: what the commands fill
// in, the messages, the pages written and opened, the clipboard, the link code in the project
// file, and the rotator's download check against a loopback server.
#include <gtest/gtest.h>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/text_file.h"
#include "platform/widgets/radio_group.h"
#include "publish/web_code/dlg_banner_rotator.h"
#include "publish/web_code/frm_add_html.h"
#include "publish/web_code/frm_banner_rotator_code.h"
#include "publish/web_code/frm_mouse_over.h"
#include "publish/web_code/web_code_commands.h"
#include "publish/web_code/web_page.h"
#include "support/loopback_http.h"
#include "support/test_support.h"
#include "support/work_window_watch.h"

namespace {
// Needs ImageMagick's convert on the path and returns false if it fails. The "GIF:" prefix sets
// the format, so the content is a GIF whatever ending the path has.
bool makeGif(const QString& path, int w, int h) {
  return testsupport::run("convert", {"-size", QStringLiteral("%1x%2").arg(w).arg(h), "xc:red",
                                      "GIF:" + path}) == 0;
}

// Reads a written page back into lines. The CRLF after the last line would leave an empty string
// at the end, which is dropped so that last() is a real line. A file that can't be opened gives an
// empty list, so a check that a line is absent proves something just when another check finds a
// line.
QStringList pageLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = textfile::FromWindows1252(f.readAll()).split("\r\n");
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// While it lives, closes every modal window that shows and counts them; a work window is left
// to end by itself.
class ModalCloser {
 public:
  // A modal window runs its own event loop and the click that opened it doesn't return until it
  // closes. The timer fires inside that loop and rejects the window, so a closer has to exist
  // before the click or the test would hang.
  ModalCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // With no modal window open the cast gives null and the tick does nothing.
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (d && !qobject_cast<TWorkDialog*>(d)) {
        ++shown;
        d->reject();
      }
    });
    timer_.start(5);
  }
  int shown = 0;

 private:
  // Destroyed with the closer, which stops the ticks, so the lambda can't run with a dead this
  // pointer.
  QTimer timer_;
};

class WebCodeWindows : public ::testing::Test {
 protected:
  // The order counts: stored settings are removed before the data module, the form and the windows
  // are made, and the commands are installed once those exist. The prompts are cleared again at
  // the end so that a test counts just its own messages.
  void SetUp() override {
    testsupport::clearPrompts();
    testsupport::queuedAnswers().clear();
    QFile::remove(TRegistry::DefaultFile());
    SetProgramDirectory(QStringLiteral(QUORVEX_SOURCE_DIR "/assets/"));
    // The data module is a global that outlives a test. Making it anew drops the file name that an
    // earlier test put into its save dialog.
    delete DataModule1;
    DataModule1 = new TDataModule1;
    dir = testsupport::scratchDir() + "/";
    form = std::make_unique<TForm1>();
    form->QvdDirectory = dir + "projects/";
    QDir().mkpath(form->QvdDirectory);
    link = std::make_unique<TfrmAddHTMLCode>();
    mouse = std::make_unique<TfrmMouseOver>();
    rotator = std::make_unique<TdlgBannerRotator>();
    code = std::make_unique<TfrmBannerRotatorCode>();
    // The program reaches its windows through these globals, which borrow the fixture's windows
    // and don't own them.
    frmAddHTMLCode = link.get();
    frmMouseOver = mouse.get();
    dlgBannerRotator = rotator.get();
    frmBannerRotatorCode = code.get();
    webcodecommands::Install(*form);
    testsupport::clearPrompts();
  }
  // Runs before the fixture's members are destroyed, so the globals are null by the time the
  // windows they pointed to are gone.
  void TearDown() override {
    frmAddHTMLCode = nullptr;
    frmMouseOver = nullptr;
    dlgBannerRotator = nullptr;
    frmBannerRotatorCode = nullptr;
  }
  QStringList messages() const { return testsupport::promptTexts(); }

  QString dir;
  // Members are destroyed in reverse order, so the four windows go before the form. Keep the form
  // first.
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TfrmAddHTMLCode> link;
  std::unique_ptr<TfrmMouseOver> mouse;
  std::unique_ptr<TdlgBannerRotator> rotator;
  std::unique_ptr<TfrmBannerRotatorCode> code;
};
}  // namespace

TEST_F(WebCodeWindows, PreviewCommandNeedsASavedBannerThenWritesAndOpensThePage) {
  // Takes the place of the browser opener on the path and records its arguments. It must exist
  // before a command that opens a page, or the real one would start.
  testsupport::RecordingToolOnPath opener("xdg-open");
  form->LMDShapeButton54Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "Please save the image before previewing.");
  EXPECT_FALSE(QFile::exists(form->TempDirectory + "temp3.html"));

  const QString banner = dir + "sale.gif";
  ASSERT_TRUE(makeGif(banner, 468, 60));
  // The file name in the save dialog is how the command knows that the banner was saved. While it
  // was empty, the first click gave the message and wrote no page.
  DataModule1->SaveDialog1.FileName = banner;
  form->LMDShapeButton54Click();
  const QString page = form->TempDirectory + "temp3.html";
  // The opener is a separate process, so its line may arrive after the click has returned and has
  // to be waited for.
  EXPECT_EQ(opener.waitForLines(1), QStringList{QUrl::fromLocalFile(page).toString()});
  const QStringList lines = pageLines(page);
  EXPECT_TRUE(lines.contains("<TITLE>Quorvex Preview - sale.gif</TITLE>"));
  EXPECT_TRUE(lines.contains("<BODY bgcolor=\"#D7FFFF\">"));
  EXPECT_TRUE(lines.contains("\t\t<td>60</td>"));
  EXPECT_TRUE(lines.contains("\t\t<td>468</td>"));
  // Rounds to the nearest KB in whole numbers: 1500 bytes gives (3000 + 1024) / 2048 = 1. Below
  // 512 bytes the result is 0 and the row is not checked.
  const qint64 kb = (QFileInfo(banner).size() * 2 + 1024) / 2048;
  if (kb > 0) {
    EXPECT_TRUE(lines.contains(QStringLiteral("\t\t<td>%1KB </td>").arg(kb)));
  }
}

TEST_F(WebCodeWindows, LinkCodeCommandFillsTheWindowUnlessTheProjectDid) {
  // A page name after the host is cut off before the folder is added, so ".../shop/index.htm"
  // becomes ".../shop/images". "index.html" has no slash to cut at and is kept whole. A folder
  // that is a full address replaces the site.
  struct {
    QString site, imageDirectory, location;
  } cases[] = {
      {"https://www.mysite.example", "images", "https://www.mysite.example/images"},
      {"https://www.mysite.example/", "images", "https://www.mysite.example/images"},
      {"https://www.mysite.example/shop/index.htm", "images",
       "https://www.mysite.example/shop/images"},
      {"index.html", "pics", "index.html/pics"},
      {"https://www.mysite.example/", "https://cdn.example/img/", "https://cdn.example/img/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(webcodecommands::LinkCodeLocation(c.site, c.imageDirectory), c.location)
        << c.site.toStdString();

  // The link target takes this address as it is, with its page name, while the image location is
  // built from it without the name. The empty boxes are filled in this first round.
  form->DefaultWebSite = "https://www.mysite.example/index.htm";
  DataModule1->SaveDialog1.FileName = dir + "sale.gif";
  ModalCloser closer;
  form->LMDShapeButton52Click();
  EXPECT_EQ(closer.shown, 1);
  EXPECT_EQ(link->suiEdit1->text(), "https://www.mysite.example/index.htm");
  EXPECT_EQ(link->suiEdit2->text(), "https://www.mysite.example/images");
  EXPECT_EQ(link->suiEdit3->text(), dir + "sale.gif");

  // Kept: a typed link target and file name, and the location a project supplied.
  link->suiEdit1->setText("https://typed.example/");
  link->suiEdit2->setText("https://from.project/");
  link->suiEdit3->setText("kept.gif");
  // The flag marks the location as supplied by a project, so the command leaves it alone. The
  // other two boxes are kept because they are no longer empty.
  form->HtmlCodeLoaded = true;
  form->LMDShapeButton52Click();
  EXPECT_EQ(link->suiEdit1->text(), "https://typed.example/");
  EXPECT_EQ(link->suiEdit2->text(), "https://from.project/");
  EXPECT_EQ(link->suiEdit3->text(), "kept.gif");
}

TEST_F(WebCodeWindows, LinkCodeWindowMessagesCodeClipboardAndPreview) {
  testsupport::RecordingToolOnPath opener("xdg-open");
  // The location is a folder and the file name is blank, so nothing names a picture. Creating
  // fails, the boxes stay empty, and copying and previewing then each give their own message in
  // the order of the clicks.
  link->suiEdit2->setText("https://www.example.com/images");
  link->LMDShapeButton23Click();
  link->suiButton1Click();
  link->LMDShapeButton3Click();
  EXPECT_EQ(messages(), QStringList({"The Image File Name cannot be blank.",
                                     "Create the HTML Code before copying and pasting.",
                                     "Create the HTML Code before previewing."}));
  EXPECT_EQ(testsupport::prompts()[0].caption, "Create HTML Link Code");
  EXPECT_TRUE(link->suiEdit4->text().isEmpty());

  const QString banner = dir + "sale.gif";
  // The window reads the size from the file itself, which is how width=120 and height=40 get into
  // the code below.
  ASSERT_TRUE(makeGif(banner, 120, 40));
  link->suiEdit1->setText("https://www.example.com/");
  link->suiEdit3->setText(banner);
  // Cleared so that the later check shows that creating the code marks the project as changed.
  form->ChangesMade = false;
  link->LMDShapeButton23Click();
  EXPECT_EQ(link->suiEdit4->text(),
            "<A HREF=\"https://www.example.com/\"><IMG "
            "SRC=\"https://www.example.com/images/sale.gif\" border=0 width=120 height=40 ></a>");
  EXPECT_EQ(link->suiEdit5->text(), "[IMG]https://www.example.com/images/sale.gif[/IMG]");
  EXPECT_TRUE(form->ChangesMade);
  // The two copy buttons differ: this one takes the forum code, the next one the HTML code.
  // Copying in this order shows that the second replaces the first.
  link->LMDShapeButton1Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), link->suiEdit5->text());
  link->suiButton1Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), link->suiEdit4->text());

  link->LMDShapeButton3Click();
  const QString page = form->TempDirectory + "temp2.html";
  EXPECT_EQ(opener.waitForLines(1), QStringList{QUrl::fromLocalFile(page).toString()});
  const QStringList lines = pageLines(page);
  EXPECT_TRUE(lines.contains(link->suiEdit4->text()));
  EXPECT_TRUE(lines.contains(link->LocalLinkCode));
  EXPECT_TRUE(link->LocalLinkCode.contains("SRC=\"file://" + banner + "\""));

  // Code the window did not write (a foreign project file) is not run by the preview.
  link->suiEdit4->setText("<script>alert(1)</script>");
  // The page is read straight after the click, so it must be written before the click returns. The
  // local code comes from the last creation and not from the edited box, so it is still shown.
  link->LMDShapeButton3Click();
  const QStringList again = pageLines(page);
  EXPECT_FALSE(again.join("\n").contains("<script>"));
  EXPECT_TRUE(again.contains(link->LocalLinkCode));
}

TEST_F(WebCodeWindows, LinkCodeTravelsWithTheProjectFile) {
  // New window and size are set to unlike values, so a mix-up of the two flags on saving or
  // loading would show.
  QvdHtmlCode fields;
  fields.linkTo = "https://www.example.com/";
  fields.imageLocation = "https://www.example.com/images";
  fields.imageFileName = "/home/user/sale.gif";
  fields.newWindow = true;
  fields.includeSize = false;
  // Code the user edited by hand, unlike anything the window writes: it comes back as saved.
  fields.linkCode =
      "<A HREF=\"https://www.example.com/?a=1&amp;b=2\" title=\"Sale: 20% off\"><IMG SRC=\"x\" "
      "alt=\"Sale\" border=0></a>";
  fields.imgCode = "[URL=https://www.example.com/][IMG]x[/IMG][/URL]";
  link->SetFields(fields);
  EXPECT_EQ(link->Fields(), fields);
  EXPECT_TRUE(link->lblLinkWarning->isHidden());
  const QString path = dir + "design.qvd";
  // With a path and no device the project goes to the file. The snapshot further down does the
  // opposite: an empty path, a buffer and the fourth argument true.
  form->SaveProject(path, {}, nullptr, false, false);
  const QStringList lines = textfile::ReadLines(path);
  const qsizetype at = lines.indexOf("<HTML CODE>");
  ASSERT_GE(at, 0);
  // Pins the order of the section line by line. The next test relies on ImgCode following directly
  // after LinkCode when it edits a saved file.
  EXPECT_EQ(lines.mid(at, 9), QStringList({"<HTML CODE>", "LinkTo=https://www.example.com/",
                                           "ImageLocation=https://www.example.com/images",
                                           "ImageFileName=/home/user/sale.gif", "Window=NEW",
                                           "IncludeSize=FALSE", "LinkCode=" + fields.linkCode,
                                           "ImgCode=" + fields.imgCode, "</HTML CODE>"}));
  EXPECT_EQ(lines.last(), "</QVD>");

  // Emptied first, so what is found after loading can just have come from the file.
  link->SetFields({});
  form->ChangesMade = false;
  ASSERT_TRUE(form->LoadProject(form.get(), path, nullptr, false));
  EXPECT_EQ(link->Fields(), fields);
  EXPECT_EQ(link->suiEdit4->text(), fields.linkCode);
  EXPECT_EQ(link->suiEdit5->text(), fields.imgCode);
  EXPECT_TRUE(link->lblLinkWarning->isHidden());
  // This is the flag that keeps the link code command from replacing the loaded location.
  EXPECT_TRUE(form->HtmlCodeLoaded);

  // Undo snapshots do not carry it.
  QBuffer snapshot;
  snapshot.open(QIODevice::ReadWrite);
  form->SaveProject({}, {}, &snapshot, true, false);
  EXPECT_FALSE(textfile::DecodeLines(snapshot.data()).contains("<HTML CODE>"));
}

// A project file's link-code section cannot bring a live link to a target that runs code: such
// code is written anew from its fields, with no live link to the target, and the window says why.
TEST_F(WebCodeWindows, HostileLinkCodeFromAProjectFileIsWrittenAnew) {
  QvdHtmlCode fields;
  fields.linkTo = "\x01 JavaScript:alert(1)";
  fields.imageLocation = "https://www.example.com/images";
  fields.imageFileName = "sale.gif";
  // The size in the new code is read from this stored code, since none of the other fields holds
  // 10 or 20. The handler and the script tag are lost because nothing else is carried over.
  fields.linkCode =
      "<A HREF=\"javascript:alert(1)\" onmouseover=\"alert(2)\"><IMG SRC=\"x\" "
      "border=0 width=10 height=20 ></a><script>alert(3)</script>";
  fields.imgCode = "[IMG]x[/IMG]";
  link->SetFields(fields);
  EXPECT_EQ(link->suiEdit4->text(),
            "<A><IMG SRC=\"https://www.example.com/images/sale.gif\" border=0 width=10 height=20 "
            "></a>");
  EXPECT_EQ(link->suiEdit5->text(), "[IMG]https://www.example.com/images/sale.gif[/IMG]");
  EXPECT_FALSE(link->LocalLinkCode.contains("HREF"));
  EXPECT_EQ(link->suiEdit1->text(), fields.linkTo);  // shown, so the user sees what was refused
  EXPECT_FALSE(link->lblLinkWarning->isHidden());
  EXPECT_TRUE(link->lblLinkWarning->text().contains("javascript:")) << "says why";
  // Loading warns in the window without a message box. A box does come up when the user creates
  // code from a typed target, as tested further down.
  EXPECT_TRUE(testsupport::prompts().empty());

  // A safe target, but stored code that links to one that runs code, read from a project file.
  const QString generated =
      "<A HREF=\"https://www.example.com/\"><IMG SRC=\"https://www.example.com/images/sale.gif\" "
      "border=0></a>";
  struct {
    // The last field is the part of the target that the warning must quote. Where a control
    // character sits inside the scheme, just the text after it is compared, so the check doesn't
    // depend on how the label shows that character.
    QString linkCode, imgCode, refused;
  } stored[] = {
      {"<a href=\" JaVaScript:alert(1)\"><img src=x></a>", "[IMG]x[/IMG]", "JaVaScript:alert(1)"},
      {"<a href=\"java\tscript:alert(1)\"><img src=x></a>", "[IMG]x[/IMG]", "script:alert(1)"},
      {QString("<a href=\"\x02java\x01script:alert(1)\">"), "", "script:alert(1)"},
      {"<a href=&#106;avascript:alert(1)><img src=x></a>", "", "javascript:alert(1)"},
      {"<a href=\"https://www.example.com/\">", "[URL=vbscript:msgbox(1)][IMG]x[/IMG][/URL]",
       "vbscript:msgbox(1)"},
  };
  const QString path = dir + "hostile.qvd";
  // "<A>" is a marker that is easy to find in the saved lines, so that the loop can put other code
  // in its place.
  link->SetFields({"https://www.example.com/", "https://www.example.com/images", "sale.gif", false,
                   false, "<A>", "[IMG]x[/IMG]"});
  form->SaveProject(path, {}, nullptr, false, false);
  const QStringList saved = textfile::ReadLines(path);
  const qsizetype at = saved.indexOf("LinkCode=<A>");
  ASSERT_GE(at, 0);
  for (const auto& c : stored) {
    SCOPED_TRACE(c.linkCode.toStdString());
    QStringList lines = saved;
    // The file is edited directly, because SetFields would already rewrite such code and it would
    // not reach the file.
    lines[at] = "LinkCode=" + c.linkCode;
    lines[at + 1] = "ImgCode=" + c.imgCode;
    textfile::WriteLines(path, lines);
    link->SetFields({});
    ASSERT_TRUE(form->LoadProject(form.get(), path, nullptr, false));
    EXPECT_EQ(link->suiEdit1->text(), "https://www.example.com/");
    EXPECT_EQ(link->suiEdit4->text(), generated);
    // A forum code that was empty in the file stays empty when the code is written anew; none is
    // made up for it.
    EXPECT_EQ(link->suiEdit5->text(),
              c.imgCode.isEmpty() ? "" : "[IMG]https://www.example.com/images/sale.gif[/IMG]");
    EXPECT_FALSE(link->lblLinkWarning->isHidden());
    EXPECT_TRUE(link->lblLinkWarning->text().contains(c.refused))
        << link->lblLinkWarning->text().toStdString();
  }
  EXPECT_TRUE(testsupport::prompts().empty());

  // Typed: the code has no live link, the box says why, and a safe target clears the warning.
  link->suiEdit1->setText("vbscript:msgbox(1)");
  link->LMDShapeButton23Click();
  EXPECT_EQ(link->suiEdit4->text(),
            "<A><IMG SRC=\"https://www.example.com/images/sale.gif\" border=0></a>");
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains("\"vbscript:msgbox(1)\" was left out"))
      << messages()[0].toStdString();
  // Seen as the user sees it: the warning inside the window, over no other control.
  for (QWidget* w : {static_cast<QWidget*>(link.get()), static_cast<QWidget*>(mouse.get())}) {
    // The window has to be shown before its children have their final geometry and count as
    // visible.
    w->show();
    QLabel* warning = w->findChild<QLabel*>("lblLinkWarning");
    ASSERT_TRUE(warning);
    warning->setText(webpage::ScriptAddressRefusal("vbscript:msgbox(1)"));
    warning->show();
    w->grab().save(testsupport::outputDir() + "/" + w->objectName() + "_link_warning.png");
    EXPECT_TRUE(w->rect().contains(warning->geometry()));
    // The text wraps, so its height depends on the label's width. A longer refusal text that no
    // longer fits would be cut off, and this line fails first.
    EXPECT_LE(warning->heightForWidth(warning->width()), warning->height());
    // Just the direct children, because their geometry is in the same coordinates as the
    // warning's. Deeper widgets are placed relative to their own parent and could not be compared.
    for (QWidget* other : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other != warning && other->isVisible()) {
        EXPECT_FALSE(other->geometry().intersects(warning->geometry()))
            << other->objectName().toStdString();
      }
    }
    w->hide();
  }
  // The loop above left the warning showing, so creating code for a good target has to hide it.
  link->suiEdit1->setText("mailto:me@example.com");
  link->LMDShapeButton23Click();
  EXPECT_TRUE(link->suiEdit4->text().startsWith("<A HREF=\"mailto:me@example.com\">"));
  EXPECT_TRUE(link->lblLinkWarning->isHidden());

  // The mouse-over window the same way; its code still changes the picture.
  testsupport::clearPrompts();
  mouse->suiEdit1->setText("data:text/html,<script>alert(1)</script>");
  mouse->suiEdit2->setText("a.gif");
  mouse->LMDShapeButton23Click();
  EXPECT_TRUE(mouse->MemoLines().contains("<A"));
  EXPECT_TRUE(mouse->MemoLines().filter("HREF").isEmpty());
  EXPECT_FALSE(mouse->lblLinkWarning->isHidden());
  EXPECT_EQ(messages().size(), 1);
}

TEST_F(WebCodeWindows, MouseOverCommandPreviewsAndCode) {
  testsupport::RecordingToolOnPath opener("xdg-open");
  // A banner with round dots, so that the rendered previews show how they are stretched.
  const QString big = dir + "big.gif";
  ASSERT_EQ(testsupport::run("convert", {"-size", "468x60", "xc:red", "-fill", "white", "-draw",
                                         "circle 30,30 30,5 circle 234,30 234,5 circle 438,30 "
                                         "438,5",
                                         "GIF:" + big}),
            0);
  DataModule1->SaveDialog1.FileName = big;
  form->DefaultWebSite = "https://www.example.com";
  form->DefaultWebImageDirectory = "images";
  // Old code in the memo must be gone after the command runs. The preview button further down
  // relies on that to give its message.
  mouse->suiMemo1->setPlainText("old");
  ModalCloser closer;
  form->LMDShapeButton53Click();
  EXPECT_EQ(closer.shown, 1);
  // The banner is 468 by 60, so the width is cut to 170 and the height stays: the picture is
  // squeezed sideways. The 100 by 40 picture further down fits and keeps its size.
  for (QLabel* view : {mouse->Image1, mouse->Image2, mouse->Image3})
    EXPECT_EQ(view->size(), QSize(170, 60));
  mouse->grab().save(testsupport::outputDir() + "/mouse_over_banner_previews.png");
  EXPECT_EQ(mouse->suiEdit1->text(), "https://www.example.com");
  for (QLineEdit* e : {mouse->suiEdit2, mouse->suiEdit3, mouse->suiEdit4})
    EXPECT_EQ(e->text(), "https://www.example.com/images/big.gif");
  EXPECT_TRUE(mouse->suiMemo1->toPlainText().isEmpty());

  const QString small = dir + "small.gif";
  ASSERT_TRUE(makeGif(small, 100, 40));
  TfrmMouseOver::LoadPreview(mouse->Image2, small);
  EXPECT_EQ(mouse->Image2->size(), QSize(100, 40));
  // One "/" between site, folder and name, however many each brings.
  struct {
    QString site, folder, address;
  } joins[] = {
      {"https://www.example.com/", "images", "https://www.example.com/images/b.gif"},
      {"https://www.example.com", "/images/", "https://www.example.com/images/b.gif"},
      {"https://www.example.com/", "/images", "https://www.example.com/images/b.gif"},
      {"https://www.example.com/", "", "https://www.example.com/b.gif"},
      {"https://www.example.com", "images", "https://www.example.com/images/b.gif"},
  };
  for (const auto& j : joins)
    EXPECT_EQ(webcodecommands::MouseOverAddress(j.site, j.folder, "b.gif"), j.address)
        << j.site.toStdString() << " + " << j.folder.toStdString();
  // A folder that is a full address replaces the site, so "s" must not show up in the result.
  EXPECT_EQ(webcodecommands::MouseOverAddress("s", "https://cdn.example/i/", "b.gif"),
            "https://cdn.example/i/b.gif");
  EXPECT_EQ(webcodecommands::MouseOverAddress("s", "https://cdn.example/i", "b.gif"),
            "https://cdn.example/i/b.gif");

  mouse->LMDShapeButton6Click();
  EXPECT_EQ(messages(), QStringList{"Create the Mouse-Over Code before previewing the results in "
                                    "the web browser."});
  mouse->LMDShapeButton23Click();
  const QStringList codeLines = mouse->MemoLines();
  EXPECT_EQ(codeLines.first(), "<!-- Add this code to the <HEAD> </HEAD> section. -->");
  EXPECT_EQ(codeLines.last(), "<!-- End of body section -->");
  mouse->LMDShapeButton1Click();
  // The clipboard gets CRLF line ends, whatever the memo uses inside.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), codeLines.join("\r\n"));
  mouse->LMDShapeButton6Click();
  const QString page = form->TempDirectory + "tempmouseover.html";
  EXPECT_EQ(opener.waitForLines(1), QStringList{QUrl::fromLocalFile(page).toString()});
  EXPECT_TRUE(pageLines(page).contains("<H2>Quorvex - Mouse-Over Test</H2>"));
}

TEST_F(WebCodeWindows, RotatorRefusesTooFewBannersAndUnknownTypes) {
  // Here the closer is a guard as well: its count must still be 0 at the end, which shows that the
  // code window did not open in either case.
  ModalCloser closer;
  rotator->Edit2->setText("http://127.0.0.1:9/a.gif");
  rotator->LMDShapeButton23Click();
  EXPECT_EQ(messages(), QStringList{"More than one banner must be entered."});

  testsupport::clearPrompts();
  // The second address gets past the count check, so now the unknown ending is what stops the
  // command.
  rotator->Edit4->setText("http://127.0.0.1:9/favicon.ico");
  rotator->LMDShapeButton23Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].caption, "Banner Rotator Error");
  EXPECT_TRUE(testsupport::prompts()[0].text.startsWith(
      "Make sure the Image Name and Location on the Web points to a .gif, .jpg, .jpeg or .swf "
      "file\r\n\r\nAn example of a correct Image Name and Location is:\r\n\r\n"));
  EXPECT_EQ(closer.shown, 0);
  // The code is there, with ERROR for that banner.
  EXPECT_TRUE(code->MemoLines().filter("banner1.add(\"ERROR\"").size() == 1);
}

TEST_F(WebCodeWindows, RotatorListsOnlyTheMissingBannerAndWritesTheTestPage) {
  const QString site = dir + "site/";
  QDir().mkpath(site);
  ASSERT_TRUE(makeGif(site + "present.GiF", 468, 60));
  testsupport::LoopbackHttpServer server(site);
  ASSERT_TRUE(server.running());
  // These three boxes are the first banner's address, link and text. The second banner has an
  // address alone, and it points to a file the server does not have.
  rotator->Edit2->setText(server.url("/present.GiF"));
  rotator->Edit3->setText("https://www.example.com/");
  rotator->Edit12->setText("Present");
  rotator->Edit4->setText(server.url("/missing.gif"));
  // Three rotators on one page: this is what brings banner3 into the code and makes the button for
  // the additional code visible.
  rotator->BannerNumber->setValue(3);
  rotator->suiRadioGroup2->SetItemIndex(2);
  ModalCloser closer;
  rotator->LMDShapeButton23Click();
  EXPECT_EQ(closer.shown, 1);
  EXPECT_TRUE(testsupport::prompts().empty());
  EXPECT_EQ(rotator->FailedAddresses(), QStringList{server.url("/missing.gif")});
  // The check downloads the pictures, and the one it found lies under its own name, in the case
  // used in the address.
  EXPECT_TRUE(QFile::exists(form->TempDirectory + "rotator-check/present.GiF"));
  EXPECT_FALSE(code->suiButton5->isHidden());
  const QStringList lines = code->MemoLines();
  EXPECT_TRUE(lines.contains("  banner3.add(\"IMAGE\", \"" + server.url("/present.GiF") +
                             "\", 5,60,468, \"Present\", \"https://www.example.com/\");"));

  code->suiButton5Click();
  const QStringList extra = QGuiApplication::clipboard()->text().split("\r\n");
  EXPECT_EQ(extra.first(), "<!-- Code for Additional Banner Rotator -->");
  EXPECT_EQ(extra.last(), "<!-- End Code for Additional Banner Rotator -->");

  testsupport::RecordingToolOnPath opener("xdg-open");
  // Removed first, so finding it at the end shows that the test page button put it next to the
  // page.
  QFile::remove(form->TempDirectory + "iefix.js");
  code->suiButton4Click();
  const QString page = form->TempDirectory + "temp3.html";
  EXPECT_EQ(opener.waitForLines(1), QStringList{QUrl::fromLocalFile(page).toString()});
  const QStringList test = pageLines(page);
  EXPECT_TRUE(test.contains(server.url("/missing.gif") + "<BR>"));
  EXPECT_FALSE(test.contains(server.url("/present.GiF") + "<BR>"));
  // Three lines of the page come before the code, so its first eleven lines must follow unchanged
  // from index 3.
  EXPECT_EQ(test.mid(3, 11), lines.mid(0, 11));
  EXPECT_TRUE(QFile::exists(form->TempDirectory + "iefix.js"));
}

// Ten addresses that never answer (five hosts that drop the connection attempt, five that accept
// the request and stay silent) are checked side by side, off the window's thread: the work window
// says which address is awaited, and all ten are listed as not found within about one time-out.
TEST_F(WebCodeWindows, RotatorChecksTenDeadAddressesSideBySide) {
  testsupport::SilentHttpServer silent;
  ASSERT_TRUE(silent.running());
  // The objects stay in this list until the test ends, because each one keeps its address
  // unreachable while it lives.
  std::vector<std::unique_ptr<testsupport::UnreachableAddress>> dropped;
  QStringList addresses;
  for (int i = 0; i < 5; ++i) {
    dropped.push_back(std::make_unique<testsupport::UnreachableAddress>());
    ASSERT_GT(dropped.back()->port(), 0);
    addresses << dropped.back()->url(QStringLiteral("/d%1.gif").arg(i));
    // The two kinds alternate (d0, s0, d1, s1 and so on). They may fail at different moments, so
    // the later comparison also shows that the failed list keeps the order of the rows.
    addresses << silent.url(QStringLiteral("/s%1.gif").arg(i));
  }
  for (int i = 0; i < 10; ++i) rotator->Rows[i].address->setText(addresses[i]);
  // The two limits match the two kinds of dead address: this one ends the attempt to connect, the
  // next one ends the wait for an answer. Note the units, milliseconds here and seconds there.
  rotator->DownloadConnectTimeoutMs = 2000;
  rotator->DownloadStallTimeoutSec = 2;
  rotator->show();
  ModalCloser closer;
  // The function decides whether to press Cancel, and false lets the check run to its end. It is
  // made right before the click because its clock measures the whole run.
  testsupport::WorkWindowWatch watch([](TWorkDialog&) { return false; }, 60000);
  QTest::mouseClick(rotator->suiButton2, Qt::LeftButton);
  const qint64 took = watch.clock.elapsed();
  EXPECT_FALSE(watch.failSafeFired);
  EXPECT_EQ(closer.shown, 1);  // the code window
  EXPECT_EQ(rotator->FailedAddresses(), addresses);
  // One after another, the ten would take ten time-outs (20 s and more).
  EXPECT_LT(took, 15000);
  // Ticks counted during the check show that the event loop kept running. A download on the
  // window's thread would stop them.
  EXPECT_GT(watch.ticksWhileBusy, 10);
  EXPECT_FALSE(watch.statuses.filter("; waiting for " + addresses[0]).isEmpty())
      << watch.statuses.join(" | ").toStdString();

  // Cancel stops the check: no code window, nothing listed.
  rotator->DownloadConnectTimeoutMs = 20000;
  rotator->DownloadStallTimeoutSec = 20;
  testsupport::WorkWindowWatch cancel([](TWorkDialog&) { return true; });
  QTest::mouseClick(rotator->suiButton2, Qt::LeftButton);
  EXPECT_LT(cancel.clock.elapsed() - cancel.cancelledAtMs, 3000);
  EXPECT_TRUE(rotator->CheckCancelled);
  // Still the 1 from the first run, so no second code window came up. The ten addresses listed by
  // that run must be gone too.
  EXPECT_EQ(closer.shown, 1);
  EXPECT_TRUE(rotator->FailedAddresses().isEmpty());
  EXPECT_TRUE(testsupport::prompts().empty());
  rotator->hide();
}

TEST_F(WebCodeWindows, CopyIefixKeepsAnExistingFile) {
  // Answers the folder question without a dialog, which nobody could operate in a headless run.
  // The rest is the real window.
  struct Folder : TfrmBannerRotatorCode {
    QString folder;
    QString SelectDirectory() override { return folder; }
  } window;
  window.folder = dir + "web";
  QDir().mkpath(window.folder);
  window.suiButton2Click();
  QFile copied(window.folder + "/iefix.js");
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copied.readAll().startsWith("// iefix.js"));
  copied.close();
  {
    QFile mine(window.folder + "/iefix.js");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
  }
  window.suiButton2Click();
  QFile kept(window.folder + "/iefix.js");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The second click finds a file of that name and leaves it, so a version the user changed is not
  // lost.
  EXPECT_EQ(kept.readAll(), "mine");
}
