// The data module's dialogs and services.
#include "editor/settings/data_module.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "platform/http.h"
#include "platform/prompt.h"
#include "platform/shell.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/work_dialog.h"

// Holds the application's shared dialogs and two services: handing mail to the desktop's mail
// program and looking for a newer version. The dialog classes keep their settings as plain fields;
// Execute copies these into a Qt dialog, runs it, and writes the answer back only if the user
// accepts. The data module's constructor fills in the file dialogs through makeDialog. For the
// update check, CheckForNewVersion fetches the page under a work dialog, VersionFromPage picks the
// number out, and CompareVersions decides which sentence UpdateReport builds.
TDataModule1* DataModule1 = nullptr;

namespace {
const QString kPictureFilter = QStringLiteral(
    "All (*.gif;*.jpg;*.jpeg;*.bmp, *.png)|*.gif;*.jpg;*.jpeg;*.bmp;*.png|GIF Image (*.gif)|*.gif|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "PNG Image (*.png)|*.png");
const QString kBackgroundFilter = QStringLiteral(
    "All (*.gif;*.jpg;*.jpeg;*.bmp)|*.gif;*.jpg;*.jpeg;*.bmp|GIF Image (*.gif)|*.gif|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
// The order of the entries counts: SaveDialog1 starts on number 5, the GIF entry, and a new entry
// before it would shift that choice.
const QString kSaveBannerFilter = QStringLiteral(
    "Graphic Formats (*.bmp; *.jpeg; *.jpg; *.gif; *.tiff)|*.bmp;*.jpeg;*.jpg;*.gif;*.png|"
    "Bitmap (*.bmp)|*.bmp|JPEG Image File (*.jpeg)|*.jpeg|JPEG Image File (*.jpg)|*.jpg|"
    "GIF Image (*.gif)|*.gif|PNG Image (*.png)|*.png|Quorvex File only (*.qvd)|*.qvd");

TFileDialog makeDialog(TFileDialog::Kind kind, const QString& title, const QString& filter,
                       const QString& defaultExt, unsigned options, int filterIndex = 1) {
  TFileDialog d;
  d.kind = kind;
  d.Title = title;
  d.Filter = filter;
  d.DefaultExt = defaultExt;
  d.Options = options;
  d.FilterIndex = filterIndex;
  return d;
}

// The names typed between quotes in the dialog's name box ("a.gif" "b.gif"), in the order typed,
// as the dialog reads them (folder and default suffix added). Qt's own list of the chosen files
// follows the list view instead, whose selection its completion toggles while such names are
// typed, so it may hold only some of them.
QStringList quotedNames(const QFileDialog& dialog) {
  // The name box is found by the object name Qt gives it inside its own dialog. Without that box,
  // or without quotes in it, the result is empty and Execute keeps Qt's own list.
  const auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!box || !box->text().contains(u'"')) return {};
  const QStringList parts = box->text().split(u'"');
  const QDir folder = dialog.directory();
  QStringList files;
  // Text between quotes lands on the odd positions: "a.gif" "b.gif" splits into an empty string,
  // a.gif, a blank, b.gif and an empty string, so 1 and 3 are taken.
  for (qsizetype i = 1; i < parts.size(); i += 2) {
    if (parts[i].isEmpty()) continue;
    QString path = QDir::cleanPath(folder.absoluteFilePath(parts[i]));
    // An existing file named without extension is taken as it stands; the suffix is added only if
    // no such file exists and the name has no dot.
    if (!dialog.defaultSuffix().isEmpty() && !parts[i].contains(u'.') && !QFileInfo::exists(path))
      path += u'.' + dialog.defaultSuffix();
    files << path;
  }
  return files;
}

// Version parts: the whole number, then the first fraction padded to a common width.
int compareParts(const QStringList& a, const QStringList& b) {
  const qsizetype n = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    QString x = i < a.size() ? a[i] : QString(), y = i < b.size() ? b[i] : QString();
    if (i == 1) {
      // Padding on the right makes the second part a decimal fraction: 1.5 against 1.25 compares
      // 50 with 25, and 1.05 against 1.5 compares 05 with 50. It has to come before the leading
      // zeros are stripped, or 1.05 and 1.5 would look equal.
      const qsizetype w = std::max(x.size(), y.size());
      x = x.leftJustified(w, QLatin1Char('0'));
      y = y.leftJustified(w, QLatin1Char('0'));
    }
    // Digit strings of equal value compare by length first, then text: no overflow.
    while (x.size() > 1 && x.startsWith(QLatin1Char('0'))) x.remove(0, 1);
    while (y.size() > 1 && y.startsWith(QLatin1Char('0'))) y.remove(0, 1);
    // A missing part counts as zero, so 9 and 9.0.0 are equal.
    if (x.isEmpty()) x = QStringLiteral("0");
    if (y.isEmpty()) y = QStringLiteral("0");
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}
}  // namespace

bool TColorDialog::Execute(QWidget* parent) {
  const QColor chosen = QColorDialog::getColor(toQColor(Color), parent);
  // Cancelling gives an invalid colour; Color then keeps its value.
  if (!chosen.isValid()) return false;
  Color = fromQColor(chosen);
  return true;
}

QStringList TFileDialog::NameFilters() const {
  QStringList out;
  const QStringList parts = Filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt reads the patterns from the last brackets, separated by blanks, so GIF Image
    // (*.gif)|*.gif becomes GIF Image (*.gif) (*.gif) although the caption already shows them.
    out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out;
}

QStringList TFileDialog::Patterns(int index) const {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  // Indexes start at 1 and list positions at 0, so entry 5 has its patterns at 9. Index 0 gives
  // -1, which the next line turns away.
  const qsizetype at = qsizetype(index - 1) * 2 + 1;
  if (index < 1 || at >= parts.size()) return {};
  return parts[at].split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool TFileDialog::Execute(QWidget* parent) {
  QFileDialog dialog(parent, Title);
  PrepareFileDialog(dialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  const bool mustExist = kind == Kind::Open && (Options & ofFileMustExist);
  if (kind == Kind::Open && (Options & ofAllowMultiSelect))
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (kind == Kind::Save && !(Options & ofOverwritePrompt))
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = NameFilters();
  dialog.setNameFilters(filters);
  if (FilterIndex >= 1 && FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  // A name typed without extension takes the chosen filter's own extension ("*.qvd" gives
  // ".qvd"); a filter of several patterns leaves it to DefaultExt.
  auto suffixFor = [this](int index) {
    const QStringList patterns = Patterns(index);
    // Needs exactly one pattern with a fixed extension: *.gif gives gif, while *.* has a second
    // star and falls to DefaultExt.
    if (patterns.size() == 1 && patterns.first().startsWith(QStringLiteral("*.")) &&
        patterns.first().indexOf(u'*', 1) < 0)
      return patterns.first().mid(2);
    return DefaultExt;
  };
  dialog.setDefaultSuffix(suffixFor(FilterIndex));
  // The dialog names the chosen filter as shown, its patterns hidden: find it by that name.
  auto chosenIndex = [&dialog, filters] {
    const QString shown = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < filters.size(); ++i) {
      const QString& f = filters[i];
      // GIF Image (*.gif) (*.gif) may be reported as GIF Image (*.gif), so the text before the
      // last bracket is compared as well as the full text. The result counts from 1, which leaves
      // 0 for not found.
      if (f == shown || f.left(f.lastIndexOf(QStringLiteral(" ("))) == shown) return int(i) + 1;
    }
    return 0;
  };
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog, suffixFor, chosenIndex] { dialog.setDefaultSuffix(suffixFor(chosenIndex())); });
  // The folder is set before the file, since selectFile moves to the folder of an absolute
  // FileName, and that one then wins.
  if (!InitialDir.isEmpty()) dialog.setDirectory(InitialDir);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  // No field is changed before this point, so a cancelled dialog leaves the last choice in place
  // for the next call.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  Files = dialog.selectedFiles();
  if (dialog.fileMode() == QFileDialog::ExistingFiles)
    if (const QStringList typed = quotedNames(dialog); !typed.isEmpty()) Files = typed;
  FileName = Files.constFirst();
  FilterIndex = std::max(1, chosenIndex());
  return true;
}

bool TFontDialog::Execute(QWidget* parent) {
  QFont font(Name);
  // A negative Height is a pixel size with its sign turned; 0 becomes 1, as Qt accepts only sizes
  // above zero.
  font.setPixelSize(Height < 0 ? -Height : std::max(Height, 1));
  font.setBold(Bold);
  font.setItalic(Italic);
  font.setUnderline(Underline);
  font.setStrikeOut(StrikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font, parent);
  if (!ok) return false;
  Name = chosen.family();
  // pixelSize is -1 for a font sized in points, and Height then stays as it was. Otherwise the
  // result is stored negative, even if Height came in positive.
  if (chosen.pixelSize() > 0) Height = -chosen.pixelSize();
  Bold = chosen.bold();
  Italic = chosen.italic();
  Underline = chosen.underline();
  StrikeOut = chosen.strikeOut();
  return true;
}

TDataModule1::TDataModule1(QObject* parent) : QObject(parent) {
  using K = TFileDialog::Kind;
  OpenBannerDialog = makeDialog(K::Open, {}, QStringLiteral("Quorvex Image Files (*.qvd)|*.qvd"),
                                {}, ofPathMustExist);
  OpenAnimatedDialog = makeDialog(
      K::Open, {}, QStringLiteral("Quorvex Animations (*.qva)|*.qva|gif (*.gif)|*.gif"), {}, 0);
  OpenPictureDialog1 = makeDialog(K::Open, {}, kPictureFilter, {}, 0);
  OpenBackgroundPictureDialog1 = makeDialog(K::Open, {}, kBackgroundFilter, {}, 0);
  dlgAddGIFtoAnimate =
      makeDialog(K::Open, QStringLiteral("Add GIF to Animate List"),
                 QStringLiteral("GIF Image (*.gif)|*.gif"), QStringLiteral("gif"), ofFileMustExist);
  // The gif default serves the first entry, which has several patterns; for the others Execute
  // takes the extension from the chosen entry itself.
  SaveDialog1 = makeDialog(K::Save, QStringLiteral("Save Banner As"), kSaveBannerFilter,
                           QStringLiteral("gif"), ofOverwritePrompt, 5);
  SaveDialog2 = makeDialog(K::Save, QStringLiteral("Save Image As"),
                           QStringLiteral("GIF Image (*.gif)|*.gif"), QStringLiteral("jpg"),
                           ofOverwritePrompt);
  dlgSaveAnimatedGIF = makeDialog(K::Save, QStringLiteral("Save Animated GIF"),
                                  QStringLiteral("Image GIF (*.gif)|*.gif"), QStringLiteral("gif"),
                                  ofOverwritePrompt);
  OpenPreviewPanelDialog = makeDialog(K::Open, {}, QStringLiteral("Bitmaps (*.bmp)|*.bmp"), {}, 0);
  pvlUrl1.Url = PublisherWebSite + QStringLiteral("gifcruncher.html");
}

// Returns -1 when no mail tool is available, 2 when it could not be started and 0 once it was
// started, which does not mean that the mail was sent. The sender's details and the recipient's
// name are not passed on.
int TDataModule1::SendMailMAPI(const QString& MailSubject, const QString& MailBody,
                               const QString& AttachmentPath, const QString& SenderName,
                               const QString& SenderAddress, const QString& RecipientName,
                               const QString& RecipientAddress) {
  Q_UNUSED(SenderName);
  Q_UNUSED(SenderAddress);
  Q_UNUSED(RecipientName);
  if (!shell::MailToolAvailable()) return -1;
  const QStringList args =
      shell::MailArguments(MailSubject, MailBody, AttachmentPath, RecipientAddress);
  const QString what = AttachmentPath.isEmpty() ? MailSubject : AttachmentPath;
  const bool started = shell::StartWatched(QStringLiteral("xdg-email"), args, [what] {
    prompt::MessageDlg(
        QStringLiteral("The e-mail program could not be started to send \"%1\".").arg(what),
        TMsgDlgType::mtError, mbOK);
  });
  return started ? 0 : 2;
}

QString TDataModule1::VersionFromPage(const QByteArray& page) {
  // Takes the first number on the page with its dotted parts: Version 9.02 build 5 gives 9.02, but
  // a number standing earlier in the text would win. Only the first 64 KiB are searched.
  static const QRegularExpression number(QStringLiteral("\\d+(?:\\.\\d+)*"));
  const QRegularExpressionMatch m = number.match(QString::fromUtf8(page.left(64 * 1024)));
  return m.hasMatch() ? m.captured(0) : QString();
}

int TDataModule1::CompareVersions(const QString& a, const QString& b) {
  return compareParts(a.trimmed().split(QLatin1Char('.')), b.trimmed().split(QLatin1Char('.')));
}

QString TDataModule1::UpdateReport(const QString& local, const QString& fetched,
                                   const QString& site) {
  const int order = CompareVersions(local, fetched);
  if (order < 0)
    return QStringLiteral("This version is ") + local +
           QStringLiteral(" and the most current version is ") + fetched +
           QStringLiteral(".\r\n\r\nYou can download the newest update from our website - ") +
           site + QStringLiteral(".");
  // 9.0 and 9.00 count as equal, and the text then names the fetched spelling.
  if (order == 0) return QStringLiteral("This is the most recent version of Quorvex - ") + fetched;
  return QStringLiteral("This version of Quorvex is newer than the current version - ") + fetched;
}

void TDataModule1::mxWebUpdate1AfterGetInfo(const QString& fetchedVersion) {
  prompt::MessageBox(QStringLiteral("Check for Update"),
                     UpdateReport(LocalVersion, fetchedVersion, PublisherWebSite), mbOK);
}

void TDataModule1::CheckForNewVersion() {
  // Fetched off the window's thread: a slow or silent site must not freeze the window.
  THttpResponse r;
  const bool finished =
      TWorkDialog::Run(QApplication::activeWindow(), QStringLiteral("Check for Update"),
                       QStringLiteral("Asking ") + QUrl(VersionPageUrl).host() +
                           QStringLiteral(" for the newest version..."),
                       [this, &r](TWorkContext& work) {
                         THttpClient client;
                         // Connecting gets at most 10 seconds: a limit of 30000 ms is cut to 10000
                         // here, one of 5000 ms is used as it is.
                         client.setConnectTimeoutMs(std::min(UpdateTimeoutMs, 10000L));
                         client.setTimeoutMs(UpdateTimeoutMs);
                         client.setMaxBodySize(1 << 20);
                         // Has to be set before get, which returns only when the request is over;
                         // through the flag a cancel can reach a running transfer.
                         client.setCancelFlag(work.CancelFlag());
                         r = client.get(VersionPageUrl);
                       });
  if (!finished) return;  // the user cancelled: nothing to report
  // A failed request and a page without a number both end as an empty string and share the warning
  // below, which picks its reason by r.ok.
  const QString fetched = r.ok ? VersionFromPage(r.body) : QString();
  if (fetched.isEmpty()) {
    const QString why = r.ok ? QStringLiteral("The version page named no version.") : r.error;
    prompt::MessageBox(QStringLiteral("Check for Update"),
                       QStringLiteral("The newest version could not be found out.\r\n\r\n") + why,
                       mbOK, TMsgDlgType::mtWarning);
    return;
  }
  mxWebUpdate1AfterGetInfo(fetched);
}
