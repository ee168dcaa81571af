// The data module: shared dialogs, the current colours and the services other windows use.
// Dialogs keep their settings as plain members and open a window only when Execute is called.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/background_work.h"
#include "platform/browser_launcher.h"
#include "platform/color.h"

class QWidget;

// A colour dialog whose colour is the program's store of that colour.
struct TColorDialog {
  TColor Color;
  // Opens the dialog (full mode); true and the new colour on OK.
  bool Execute(QWidget* parent = nullptr);
};

enum TOpenOption : unsigned {
  ofOverwritePrompt = 1u << 0,
  ofPathMustExist = 1u << 1,
  ofFileMustExist = 1u << 2,
  ofAllowMultiSelect = 1u << 3,  // open several existing files at once (Files)
};

// An open or save dialog. `Filter` pairs descriptions and patterns with "|" as the program
// writes them; `FilterIndex` counts from 1.
struct TFileDialog {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  QString Title;
  QString Filter;
  QString DefaultExt;
  QString FileName;
  QStringList Files;  // every file chosen, FileName first
  QString InitialDir;
  int FilterIndex = 1;
  unsigned Options = 0;

  // The filter as Qt name filters ("GIF Image (*.gif) (*.gif)"; the details are hidden).
  QStringList NameFilters() const;
  // The patterns of filter entry `index` (from 1), e.g. {"*.gif"}; empty when out of range.
  QStringList Patterns(int index) const;
  // Opens the dialog; on OK sets FileName, Files and FilterIndex and answers true.
  bool Execute(QWidget* parent = nullptr);
};

struct TFontDialog {
  QString Name = QStringLiteral("Arial");
  int Height = -16;  // negative: the em height in pixels
  TColor Color = clr::Black;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  bool Execute(QWidget* parent = nullptr);
};

class TDataModule1 : public QObject {
  Q_OBJECT
 public:
  explicit TDataModule1(QObject* parent = nullptr);

  // Colour stores (initial colours as the program starts).
  TColorDialog ColorDialog1{clr::White};
  TColorDialog ColorDialog2{clr::Black};
  TColorDialog GradientBackgroundColor{clr::Black};
  TColorDialog TransparentColorDialog{clr::Lime};
  TColorDialog BorderColor1{clr::Black};
  TColorDialog BorderColor2{clr::Black};
  TColorDialog BorderColorDialog{clr::Red};
  TColorDialog SmoothGradientColorDialog{clr::Blue};
  TColorDialog TextShadowColorDialog{clr::Gray};
  TColorDialog InnerColorDialog{clr::Red};
  TColorDialog ShapeGradientBeginColorDlg{clr::Blue};
  TColorDialog ShapeGradientEndColorDlg{clr::Blue};
  TColorDialog EdgeColorDialog{clr::Black};
  TColorDialog ShapeShadowColor{clr::Gray};
  TColorDialog OneStepAnimColorDialog{clr::White};
  TColorDialog PreviewSaveColorDialog{TColor(0xFFFFD7)};
  TColorDialog ColorPreviewPanelDialog1{clr::White};
  TColorDialog ColorDialog3{clr::Black};
  TColorDialog EdgeHilightColorDialog{clr::Navy};

  // File and font dialogs. SaveDialog1.FileName is the last saved banner.
  TFileDialog OpenBannerDialog;
  TFileDialog OpenAnimatedDialog;
  TFileDialog OpenPictureDialog1;
  TFileDialog OpenBackgroundPictureDialog1;
  TFileDialog dlgAddGIFtoAnimate;
  TFileDialog SaveDialog1;
  TFileDialog SaveDialog2;
  TFileDialog dlgSaveAnimatedGIF;
  TFileDialog OpenPreviewPanelDialog;
  TFontDialog FontDialog1;

  // The publisher's site and its pages; settings so tests can point them at a loopback server.
  QString PublisherWebSite = QStringLiteral("https://www.quorvex.example/");
  QString VersionPageUrl = PublisherWebSite + QStringLiteral("version.html");
  QString LocalVersion = QStringLiteral("9.02");
  long UpdateTimeoutMs = 20000;
  // The image host the "Upload to ImageShack" window sends to (host and optional port).
  QString ImageHostAddress = QStringLiteral("www.imageshack.us");
  // Opens the online GIF cruncher page.
  TpvlUrl pvlUrl1;
  // Uploads and their clean-ups that windows left running when they went. The data module goes
  // last, after every window, and lets them end then, bounded.
  TBackgroundWork BackgroundWork;

  // Composes one message in the desktop's mail program ("xdg-email") for the user to send.
  // 0 when the composer started, -1 when there is none, 2 when it did not start. The desktop
  // composer has no sender field: the sender comes from the user's mail account.
  int SendMailMAPI(const QString& MailSubject, const QString& MailBody,
                   const QString& AttachmentPath, const QString& SenderName,
                   const QString& SenderAddress, const QString& RecipientName,
                   const QString& RecipientAddress);

  // The Help menu's check for a new version: fetches VersionPageUrl and reports in a box
  // captioned "Check for Update"; a failed fetch is reported in the same box.
  void CheckForNewVersion();
  // Reports the version the page named.
  void mxWebUpdate1AfterGetInfo(const QString& fetchedVersion);

  // The report text for a local and a fetched version.
  static QString UpdateReport(const QString& local, const QString& fetched, const QString& site);
  // <0, 0, >0 as `a` is older than, as new as or newer than `b`. The first part is a whole
  // number; the digits after the first dot are a decimal fraction (9.1 == 9.10 > 9.02); later
  // parts are whole numbers.
  static int CompareVersions(const QString& a, const QString& b);
  // The first version number on a version page ("9.02" of "<p>Version 9.02</p>"), or empty.
  static QString VersionFromPage(const QByteArray& page);
};

extern TDataModule1* DataModule1;
