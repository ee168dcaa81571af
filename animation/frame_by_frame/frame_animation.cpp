// The frame-by-frame animation window.
#include "animation/frame_by_frame/frame_animation.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <exception>

#include "animation/animation_list_commands.h"
#include "animation/gif_frames.h"
#include "animation/gif_save_tail.h"
#include "animation/save_option_groups.h"
#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_image.h"
#include "editor/hooks/publish_windows.h"
#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "platform/checked_file.h"
#include "platform/convert_error.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/text_file.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

// Runs the window that strings GIF pictures together and saves them as one animated GIF with a
// list file beside it. The rows live in AdvStringGrid1, while the output name and the transparent
// colour live in DataModule1's dialogs, so loading, saving and previewing all go through that
// shared state. OpenFile empties the list first and then takes either LoadQVA or
// ImportAnimatedGif. Save runs from LMDShapeButton48Click to SaveToFile, which builds the GIF,
// writes the list and only then uploads, previews and offers the cruncher. DataModule1 and Form1
// must both exist before a save.
TfrmAnimation* frmAnimation = nullptr;

namespace {
// Serves as the window title and as the title of this window's own messages.
const QString kCaption = QStringLiteral("Frame by Frame Animation");
const QString kGifFilter = QStringLiteral("GIF Image (*.gif)|*.gif");

TAnimationGridColumns FrameColumns() {
  return {QStringLiteral("Speed         (1/100 sec)"),
          QStringLiteral("Frame Refresh Option"),
          TAnimationGridColumns::Third::RefreshRadios,
          {QStringLiteral("Image left in place"), QStringLiteral("Restore background"),
           QStringLiteral("Restore previous image")}};
}

// The name goes in as a Latin-1 literal and the height is fixed at 28, so a caller gives only the
// place and the width.
QPushButton* button(const QString& text, const char* name, QWidget* parent, int x, int y, int w) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, w, 28);
  return b;
}

void Tell(const QString& text) { prompt::MessageBox(kCaption, text, mbOK); }

// A frame that already has see-through parts carries them in its mask; the transparent colour
// joins that mask so that one transparent index serves both.
QImage MaskColor(const QImage& image, TColor color) {
  const QRgb key = qRgb(color.red(), color.green(), color.blue());
  if (image.format() == QImage::Format_Indexed8) {
    const std::array<QRgb, 256> entries = TrueColourEntries(image);
    // Only the colour table changes, not the pixels: each pixel that points at a cleared entry
    // turns see-through with it. The copy is taken first, so the caller's picture keeps its
    // colours.
    QList<QRgb> table(entries.begin(), entries.end());
    // Alpha 128 and up counts as opaque, and the comparison leaves alpha out. With the key 00FF00,
    // an entry 8000FF00 has alpha 128 and becomes 0, while 7F00FF00 has alpha 127 and stays as it
    // is.
    for (QRgb& c : table)
      if (qAlpha(c) >= 128 && (c & 0x00FFFFFF) == (key & 0x00FFFFFF)) c = 0;
    QImage masked = image;
    masked.setColorTable(table);
    return masked;
  }
  // ARGB32 holds one QRgb per pixel with colours not multiplied by alpha, which the row cast and
  // the exact comparison below both rely on.
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x]) >= 128 && (row[x] & 0x00FFFFFF) == (key & 0x00FFFFFF)) row[x] = 0;
  }
  return argb;
}
}  // namespace

TfrmAnimation::TfrmAnimation(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmAnimation"));
  help::SetHelpContext(this, 32);
  setWindowTitle(kCaption);
  setStyleSheet(QStringLiteral("TfrmAnimation { background: #ECF5FF; }"));
  // A plain QWidget subclass does not paint a style sheet background unless this attribute is set.
  setAttribute(Qt::WA_StyledBackground);

  OpenPictureDialog1.kind = TFileDialog::Kind::Open;
  OpenPictureDialog1.Filter = kGifFilter;
  OpenPictureDialog1.DefaultExt = QStringLiteral("gif");
  // One file at a time by default, as the missing-picture question needs; ChooseGifs allows
  // several for the length of one run.
  OpenPictureDialog1.Options = ofFileMustExist;

  AdvStringGrid1 = new TAnimationGrid(FrameColumns(), QString(), this);
  AdvStringGrid1->setGeometry(10, 10, 600, 330);

  Button1 = button(QStringLiteral("Add Image"), "Button1", this, 620, 10, 110);
  LMDShapeButton2 = button(QStringLiteral("Remove"), "LMDShapeButton2", this, 620, 44, 110);
  Button2 = button(QStringLiteral("Up"), "Button2", this, 620, 78, 110);
  LMDShapeButton4 = button(QStringLiteral("Down"), "LMDShapeButton4", this, 620, 112, 110);

  AddLoopCaption(this, 10, 350, 180);
  // The range 0 to 100 binds the arrows. SetLoopFromImport and LoadQVA set the text directly, so a
  // larger count from a file can stand here.
  SuiSpinEdit1 = new TSpinField(0, 100, 0, this);
  SuiSpinEdit1->setObjectName(QStringLiteral("SuiSpinEdit1"));
  SuiSpinEdit1->setGeometry(10, 388, 80, 24);

  auto* transparency = new QGroupBox(QStringLiteral("Transparency"), this);
  transparency->setGeometry(200, 348, 170, 96);
  suiCheckBox1 = new QCheckBox(QStringLiteral("Transparent"), transparency);
  suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
  suiCheckBox1->setGeometry(8, 20, 150, 22);
  // Lime stands in when there is no data module; FormShow takes the colour again each time the
  // window is shown.
  pnlTrans = new TSwatch(DataModule1 ? DataModule1->TransparentColorDialog.Color : clr::Lime,
                         transparency);
  pnlTrans->setObjectName(QStringLiteral("pnlTrans"));
  pnlTrans->setGeometry(8, 52, 28, 30);
  LMDShapeButton49 =
      button(QStringLiteral("Transparent Color"), "LMDShapeButton49", transparency, 42, 52, 122);

  {
    const TSaveOptionControls options = AddSaveOptionGroups(
        this, {380, 348, 175, 76}, {565, 348, 165, 76}, "suiCheckBox2", "suiCheckBox3");
    suiCheckBox2 = options.PreviewAfterSave;
    suiCheckBox3 = options.Upload;
    suiRadioButton1 = options.BetterQuality;
    suiRadioButton2 = options.SmallerFile;
  }

  LMDShapeButton45 = button(QStringLiteral("New/Clear"), "LMDShapeButton45", this, 10, 454, 100);
  LMDShapeButton50 = button(QStringLiteral("Open"), "LMDShapeButton50", this, 120, 454, 100);
  LMDShapeButton48 = button(QStringLiteral("Save"), "LMDShapeButton48", this, 230, 454, 100);
  LMDShapeButton47 = button(QStringLiteral("Preview"), "LMDShapeButton47", this, 340, 454, 100);

  suiPanel4 = new TFoldPanel(QStringLiteral("Frame by Frame Animation Instructions"), this);
  suiPanel4->setObjectName(QStringLiteral("suiPanel4"));
  suiPanel4->setGeometry(10, 492, 720, 350);
  suiPanel4->SetUnfoldedHeight(350);
  auto* help = new QVBoxLayout(suiPanel4->Content());
  for (const char* paragraph :
       {"Add GIF images to the list with Add Image. An animated GIF adds one row per frame.",
        "Speed is how long each frame is shown, in 1/100 of a second. The frame refresh option "
        "says what happens to a frame before the next one is shown.",
        "Up and Down change the order of the frames. Save writes the animated GIF and a list "
        "file that Open reads back."}) {
    auto* p = new QLabel(QString::fromLatin1(paragraph));
    p->setWordWrap(true);
    p->setTextFormat(Qt::PlainText);
    help->addWidget(p);
  }
  help->addStretch();  // the paragraphs read top down, not spread over a tall panel
  suiPanel4->SetFolded(true);
  // The window is sized for the folded panel: unfolded, the panel would reach down to 492 + 350 =
  // 842, well past 530.
  resize(740, 530);

  connect(Button1, &QPushButton::clicked, this, &TfrmAnimation::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfrmAnimation::Button2Click);
  connect(LMDShapeButton4, &QPushButton::clicked, this, &TfrmAnimation::LMDShapeButton4Click);
  connect(LMDShapeButton2, &QPushButton::clicked, this, &TfrmAnimation::LMDShapeButton2Click);
  connect(LMDShapeButton45, &QPushButton::clicked, this, [this] { LMDShapeButton45Click(); });
  connect(LMDShapeButton50, &QPushButton::clicked, this, &TfrmAnimation::LMDShapeButton50Click);
  connect(LMDShapeButton48, &QPushButton::clicked, this, &TfrmAnimation::LMDShapeButton48Click);
  connect(LMDShapeButton47, &QPushButton::clicked, this, &TfrmAnimation::LMDShapeButton47Click);
  connect(LMDShapeButton49, &QPushButton::clicked, this, &TfrmAnimation::LMDShapeButton49Click);
  // The signal is toggled rather than clicked, so the main window's flag also follows a tick
  // changed by code.
  connect(suiCheckBox3, &QCheckBox::toggled, this, &TfrmAnimation::suiCheckBox3Click);
}

TfrmAnimation::~TfrmAnimation() = default;

// ---- showing --------------------------------------------------------------------------------

void TfrmAnimation::ShowFromMainWindow() {
  // Needed for a window that is already visible, where show() sends no show event. For a hidden
  // one showEvent calls FormShow a second time, so FormShow must stay harmless to repeat.
  FormShow();
  show();
  raise();
  activateWindow();  // the keys go to the window the command opened
}

void TfrmAnimation::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TfrmAnimation::keyPressEvent(QKeyEvent* event) {
  // Only Escape without modifiers closes the window; other keys go on to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmAnimation::FormShow() {
  // The main window's choices win over what was ticked here before, each time the window is shown.
  TakeMainWindowSaveChoices(suiCheckBox2, suiCheckBox3);
  if (DataModule1) pnlTrans->SetColor(DataModule1->TransparentColorDialog.Color);
}

// The window is shown before the file is read, so the clear question and the missing-picture
// question come up with the window already on screen.
void TfrmAnimation::OpenFromRecentFiles(const QString& path) {
  suiPanel4->SetCaptionColor(clr::White);
  suiPanel4->SetUnfoldedHeight(350);
  suiPanel4->SetFolded(true);
  ShowFromMainWindow();
  OpenFile(path);
}

// ---- adding ---------------------------------------------------------------------------------

bool TfrmAnimation::IsAnimatedGif(const QString& path) {
  // The file is loaded to find out, and a load that throws gives false without a message. False
  // therefore means a still picture or an unreadable one.
  try {
    TGIFImage gif;
    gif.LoadFromFile(path);
    return gifframes::IsAnimatedGif(gif);
  } catch (const std::exception&) {
    return false;
  }
}

// An import that brings no loop count leaves the spin as it was. A count of 300 is shown as 300,
// and 70000 as 65535.
void TfrmAnimation::SetLoopFromImport(const TAnimationList::TAdded& added) {
  // The spin holds what the file asks for, even beyond its arrows' range.
  if (added.loopSpin) SuiSpinEdit1->SetText(QString::number(std::min(*added.loopSpin, 65535)));
}

bool TfrmAnimation::AddImage(const QString& path) {
  const auto added = animlist::AddFileOrTell(*AdvStringGrid1, path);
  // A still picture must not touch the loop count, so only an animation sets it; ImportAnimatedGif
  // passes on whatever count it gets.
  if (added && added->animated) SetLoopFromImport(*added);
  return added.has_value();
}

bool TfrmAnimation::ImportAnimatedGif(const QString& path) {
  const auto added = animlist::ImportGifOrTell(*AdvStringGrid1, path);
  if (added) SetLoopFromImport(*added);
  return added.has_value();
}

void TfrmAnimation::AddSavedBanner() {
  if (DataModule1) AddSavedBanner(DataModule1->SaveDialog1.FileName);
}

// An empty name means no banner has been saved yet, and nothing is added or said.
void TfrmAnimation::AddSavedBanner(const QString& file) {
  if (!file.isEmpty()) AddImage(file);
}

// The result of each AddImage is ignored on purpose of the loop: a file that fails is told of, and
// the next one is still tried. Cancel gives an empty list, so the loop does not run.
void TfrmAnimation::Button1Click() {
  for (const QString& path :
       animlist::ChooseGifs(OpenPictureDialog1, Form1 ? Form1->SaveDirectory : QString(), this))
    AddImage(path);
}

// ---- rows -----------------------------------------------------------------------------------

void TfrmAnimation::Button2Click() { AdvStringGrid1->MoveSelectedUp(); }

void TfrmAnimation::LMDShapeButton4Click() { AdvStringGrid1->MoveSelectedDown(); }

void TfrmAnimation::LMDShapeButton2Click() { AdvStringGrid1->RemoveSelected(); }

// The result tells OpenFile whether it may go on; false means the user kept the rows.
bool TfrmAnimation::LMDShapeButton45Click() { return animlist::ClearWithQuestion(*AdvStringGrid1); }

// ---- list files -----------------------------------------------------------------------------

void TfrmAnimation::LMDShapeButton50Click() {
  TFileDialog& dialog = DataModule1->OpenAnimatedDialog;
  // The project folder is proposed only while the dialog has no folder of its own.
  if (dialog.InitialDir.isEmpty() && Form1) dialog.InitialDir = Form1->QvdDirectory;
  if (!dialog.Execute(this)) return;
  OpenFile(dialog.FileName);
}

bool TfrmAnimation::OpenFile(const QString& path) {
  // A list kept on No is not mixed with the file's rows.
  if (!LMDShapeButton45Click()) return false;
  // The suffix is what follows the last dot, so "trip.v2.QVA" is read as a list. Any other name,
  // even one without a suffix, is tried as a GIF.
  if (QFileInfo(path).suffix().compare(QStringLiteral("qva"), Qt::CaseInsensitive) == 0)
    return LoadQVA(path);
  return ImportAnimatedGif(path);
}

bool TfrmAnimation::LoadQVA(const QString& path) {
  const std::optional<QStringList> lines = animlist::ReadListLines(path);
  if (!lines) return false;
  // LocateMissingPicture, when set, takes the place of the file dialog; the question and the
  // not-found message stay the same. The finder is made anew for each load, so "Skip All Missing"
  // does not carry over to the next list.
  const qva::LocatePicture locate =
      LocateMissingPicture ? animlist::MissingPictureFinder(
                                 LocateMissingPicture, QStringLiteral("The file does not exist."))
                           : animlist::MissingPictureFinder(
                                 OpenPictureDialog1, Form1 ? Form1->SaveDirectory : QString(),
                                 QStringLiteral("The file does not exist."), this);
  std::optional<qva::FrameList> list;
  try {
    list = qva::ReadFrameList(
        *lines, [](const QString& name) { return QFileInfo(name).isFile(); }, locate);
  } catch (const EConvertError& e) {
    prompt::MessageDlg(ExceptionText(e), TMsgDlgType::mtError, mbOK);
    return false;
  }
  // The parser refuses in two ways: a value that does not convert throws and brings its own text,
  // while an empty result gets the fixed message.
  if (!list) {
    prompt::ShowMessage(qva::kRefusedMessage);
    return false;
  }
  // The settings change only from here on, once the whole list has been parsed, so a refused file
  // leaves the loop and transparency as they were. The name was emptied by the clear before, and
  // now Save proposes the list's own output file.
  DataModule1->dlgSaveAnimatedGIF.FileName = list->outputFile;
  suiCheckBox1->setChecked(list->transparent);
  DataModule1->TransparentColorDialog.Color = list->transparentColor;
  // Must follow the line above, as it reads the new colour back from the dialog.
  ShowTransparentColor();
  SuiSpinEdit1->SetText(list->loop);
  std::vector<animlist::TListRowSource> rows;
  for (const qva::FrameRow& r : list->rows)
    rows.push_back({r.name, r.frame, r.delay, r.disposal, QString()});
  // The number of rows made is not looked at: a list whose pictures were partly skipped still
  // counts as loaded.
  animlist::AppendListRows(*AdvStringGrid1, rows);
  return true;
}

qva::FrameList TfrmAnimation::FrameList() const {
  qva::FrameList list;
  list.outputFile = DataModule1->dlgSaveAnimatedGIF.FileName;
  list.transparent = suiCheckBox1->isChecked();
  list.transparentColor = DataModule1->TransparentColorDialog.Color;
  // The loop goes in as the text shown, not as a number, and LoadQVA puts it back the same way.
  list.loop = SuiSpinEdit1->Text();
  const TAnimationList& rows = AdvStringGrid1->List();
  for (int i = 0; i < rows.Count(); ++i) {
    const TAnimationRow& r = rows.Row(i);
    // Rows are numbered from 1 in the file, while the grid counts from 0.
    list.rows.append({i + 1, r.delay, r.disposal, r.path, r.frame});
  }
  return list;
}

// The list's name is derived from the GIF name in the save dialog, so that name must be set before
// the call, as SaveToFile does.
QString TfrmAnimation::SaveFrameAnimationList(TFolderSyncs* later) {
  const QString path =
      qva::ListPathFor(Form1->QvdDirectory, DataModule1->dlgSaveAnimatedGIF.FileName);
  textfile::WriteLines(path, qva::FrameListLines(FrameList()), later);
  // Comes after the write, so an exception there keeps the path out of the recent files.
  Form1->AddRecentFile(path);
  return path;
}

// ---- save and preview -----------------------------------------------------------------------

void TfrmAnimation::LMDShapeButton48Click() {
  // SaveToFile checks this again for callers that bring their own path; here it spares the user a
  // file dialog that would lead nowhere.
  if (AdvStringGrid1->IsEmpty()) {
    Tell(QStringLiteral("Add at least one image to the list before saving."));
    return;
  }
  TFileDialog& dialog = DataModule1->dlgSaveAnimatedGIF;
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = Form1->SaveDirectory;
  // A name from a loaded list or an earlier save is kept. New/Clear empties it, and then a new one
  // is proposed.
  if (dialog.FileName.isEmpty()) dialog.FileName = ProposedFileName();
  if (!dialog.Execute(this)) return;
  SaveToFile(dialog.FileName);
}

QString TfrmAnimation::ProposedFileName() const {
  // The text is the banner's, not a file name: what it holds must not lead the dialog elsewhere.
  const QString text = Form1 && Form1->TntEdit1 ? Form1->TntEdit1->text() : QString();
  // The text "Holiday" is passed to the filter as "Holidaya". An empty text proposes nothing
  // instead of a lone "a".
  return text.isEmpty() ? QString() : Form1->FilterFileName(text + QLatin1Char('a'));
}

bool TfrmAnimation::SaveToFile(const QString& chosen) {
  if (gifsave::HasNoFileName(chosen)) {
    Tell(QStringLiteral("Please enter a file name for the animation."));
    return false;
  }
  if (AdvStringGrid1->IsEmpty()) {
    Tell(QStringLiteral("Add at least one image to the list before saving."));
    return false;
  }
  QString path = chosen;
  // "trip" becomes "trip.gif"; a name that already has a suffix is left alone.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".gif");
  TFileDialog& dialog = DataModule1->dlgSaveAnimatedGIF;
  // Set before anything is written, because FrameList, SaveFrameAnimationList and the preview all
  // take the name from the dialog and not from `path`.
  dialog.FileName = path;
  std::int64_t size = 0;
  try {
    TAnimatedGifSave gif(gifsave::LoopSetting(SuiSpinEdit1->Text()));
    // Frames are added in row order, which is the order they play in. The clamp works at both
    // ends: a delay of 70000 is written as 65535, and -5 as 0.
    for (const TAnimationRow& row : AdvStringGrid1->List().Rows()) {
      // A delay beyond what the file can hold is held as long as it can.
      AddGifFrame(gif, row.thumbnail, row.disposal,
                  std::clamp(gifsave::IntOfText(row.delay, 150), 0, 65535));
    }
    // Runs after the last frame is in and before the file is written; "Smaller File" decides the
    // first argument.
    gif.Optimize(suiRadioButton2->isChecked(), 7);
    // The folders of the GIF and its list are synced once, after both are in place.
    TFolderSyncs folders;
    gif.Write(path, &folders);
    // Measured from the finished file, for the cruncher offer further down.
    size = QFileInfo(path).size();
    SaveFrameAnimationList(&folders);
    folders.Sync();
  } catch (const std::exception& e) {
    Tell(ExceptionText(e));
    return false;
  }
  // Reached only when the GIF and its list were written without an exception. Without publish
  // windows the tick has no effect.
  if (suiCheckBox3->isChecked() && Form1->PublishWindows) {
    Form1->PublishWindows->ShowImageShack(path, Form1->SaveDirectory);
    Form1->PublishWindows->UploadToImageShack();
  }
  if (suiCheckBox2->isChecked()) LMDShapeButton47Click();
  OfferCruncher(size, Form1->Crunch, Form1->CrunchSize, [] { DataModule1->pvlUrl1.OpenUrl(); });
  // The next save starts in this folder; a save that failed leaves the folder as it was.
  dialog.InitialDir = QFileInfo(path).absolutePath();
  return true;
}

// There are three ways in: unticked, no colour is passed; ticked, the colour is either worked into
// a mask the frame already has or handed over for the builder to apply.
int TfrmAnimation::AddGifFrame(TAnimatedGifSave& gif, const QImage& picture, int disposalChoice,
                               int delay) {
  // The list keeps its pictures indexed where it can; the save takes them as their 32-bit
  // copies, a palette picture worked out from its table.
  constexpr auto input = TGIFBuilder::TPaletteInput::AsTrueColour;
  // Palette pictures stay indexed here, so MaskColor can take its table route for them; other
  // formats become ARGB32.
  const QImage bitmap = picture.format() == QImage::Format_Indexed8
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32);
  if (!suiCheckBox1->isChecked())
    return gif.AddGifFrame(bitmap, disposalChoice, delay, std::nullopt, input);
  const TColor color = DataModule1->TransparentColorDialog.Color;
  // Asked of the picture as it came, before the colour is removed. The masked copy goes on without
  // a colour, since its see-through parts already include it.
  if (HasSeeThroughPixelsAsTrueColour(bitmap))
    return gif.AddGifFrame(MaskColor(bitmap, color), disposalChoice, delay, std::nullopt, input);
  return gif.AddGifFrame(bitmap, disposalChoice, delay, color, input);
}

void TfrmAnimation::LMDShapeButton47Click() {
  // The name comes from the save dialog, so after New/Clear, which empties it, the preview answers
  // that the GIF does not exist yet.
  animlist::PreviewAnimatedGif(DataModule1->dlgSaveAnimatedGIF.FileName, WritePreviewPage,
                               Form1 ? Form1->TempDirectory : QString());
}

// ---- transparency ---------------------------------------------------------------------------

void TfrmAnimation::LMDShapeButton49Click() {
  // Cancel leaves the swatch and the main window untouched.
  if (DataModule1->TransparentColorDialog.Execute(this)) ShowTransparentColor();
}

// The dialog in DataModule1 holds the colour and the swatches only show it, so a new colour must
// be stored there before this is called.
void TfrmAnimation::ShowTransparentColor() {
  pnlTrans->SetColor(DataModule1->TransparentColorDialog.Color);
  if (Form1) Form1->ShowTransparentColor();
}

// The way back of FormShow: a tick changed here becomes the main window's choice, and the next
// FormShow takes it from there.
void TfrmAnimation::suiCheckBox3Click() {
  if (Form1) Form1->ImageShackAfterSave = suiCheckBox3->isChecked();
}
