// The "Options" dialog: its tabs, filling and reading back, and the buttons that act at once.
#include "editor/dialogs/frm_options_v6.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "editor/main_window/help.h"
#include "platform/prompt.h"
#include "platform/registry.h"
#include "platform/widgets/directory_edit.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

namespace {
// Returns the pointer it was given with its own type, so a control can be created, named and
// stored in its typed member in one expression. Ownership does not change: a new control has no
// parent until a layout or the tab widget takes it.
template <typename T>
T* named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The arguments run minimum, maximum, starting value. The minimum and maximum matter beyond the
// field itself, because spinValue and the OK check read them back from it.
TSpinField* spin(const char* name, int min, int max, int value) {
  auto* s = named(new TSpinField(min, max, value), name);
  s->setFixedWidth(80);
  return s;
}

// Adding the page to the tab widget also makes the tab widget its parent. Tabs appear in the order
// of the calls, so the order in the constructor is the order on screen.
QWidget* addSheet(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* sheet = named(new QWidget, name);
  tabs->addTab(sheet, caption);
  return sheet;
}

// The value of a text that is an integer, else `fallback`.
int integerOr(const QString& text, int fallback) {
  // Spaces around the number are allowed, so " 14 " gives 14, while "", "abc" and a number too
  // large for an int give the fallback. No range is applied here.
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// A spin's value kept within its range, as the spin itself would report it.
int spinValue(const TSpinField* s) { return std::clamp(s->Value(), s->MinValue(), s->MaxValue()); }
}  // namespace

// Builds the tabs and their controls, connects the buttons and sets the two default hooks. The
// stored settings are not touched here: they arrive through Fill and leave through ReadBack, while
// the colour and FTP buttons write straight to Settings once that pointer is set.
TfrmOptionsV6::TfrmOptionsV6(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOptionsV6"));
  help::SetHelpContext(this, 66);
  setWindowTitle(QStringLiteral("Options"));
  // The tab widget has no parent yet. It joins the dialog when the main layout takes it further
  // down, and the sheets with all their controls come along as its descendants.
  suiPageControl1 = named(new QTabWidget, "suiPageControl1");
  suiTabSheet1 = addSheet(suiPageControl1, "suiTabSheet1", QStringLiteral("Defaults"));
  suiTabSheet2 = addSheet(suiPageControl1, "suiTabSheet2", QStringLiteral("Directories"));
  suiTabSheet3 = addSheet(suiPageControl1, "suiTabSheet3", QStringLiteral("Background"));
  suiTabSheet4 = addSheet(suiPageControl1, "suiTabSheet4", QStringLiteral("Web/FTP"));
  suiTabSheet5 = addSheet(suiPageControl1, "suiTabSheet5", QStringLiteral("Crunchers"));

  // ---- Defaults ----
  {
    auto* grid = new QGridLayout(suiTabSheet1);
    auto* size = new QGroupBox(QStringLiteral("Default Banner Size"));
    auto* sizeGrid = new QGridLayout(size);
    SuiSpinEdit1 = spin("SuiSpinEdit1", 10, 3000, 468);
    SuiSpinEdit2 = spin("SuiSpinEdit2", 10, 2000, 60);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Width")), 0, 0);
    sizeGrid->addWidget(SuiSpinEdit1, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Height")), 1, 0);
    sizeGrid->addWidget(SuiSpinEdit2, 1, 1);
    sizeGrid->setColumnStretch(2, 1);

    auto* font = new QGroupBox(QStringLiteral("Default Font Size"));
    auto* fontRow = new QHBoxLayout(font);
    // The starting 12 is also what ReadBack stores when the text of this field is not an integer,
    // so the two numbers belong together.
    SuiSpinEdit3 = spin("SuiSpinEdit3", 6, 200, 12);
    fontRow->addWidget(new QLabel(QStringLiteral("Size")));
    fontRow->addWidget(SuiSpinEdit3);
    fontRow->addStretch(1);
    suiCheckBox1 =
        named(new QCheckBox(QStringLiteral("Show Font Style on Font List")), "suiCheckBox1");

    auto* undo = new QGroupBox(QStringLiteral("Undo Limit"));
    auto* undoRow = new QHBoxLayout(undo);
    suiSpinEdit20 = spin("suiSpinEdit20", 20, 100, 20);
    undoRow->addWidget(suiSpinEdit20);
    undoRow->addStretch(1);

    // The position of a caption is the value stored as FileFormat: JPEG is 0, JPG 1, GIF 2, BMP 3
    // and PNG 4. Putting a new format anywhere but at the end would change the meaning of settings
    // already saved.
    suiRadioGroup1 =
        named(new TRadioGroup(QStringLiteral("Default Graphic File Format (Extension)"),
                              {QStringLiteral("JPEG"), QStringLiteral("JPG"), QStringLiteral("GIF"),
                               QStringLiteral("BMP"), QStringLiteral("PNG")}),
              "suiRadioGroup1");

    auto* update = new QGroupBox(QStringLiteral("Check for Update"));
    auto* updateGrid = new QGridLayout(update);
    suiCheckBox2 =
        named(new QCheckBox(QStringLiteral("Check for Update on Startup")), "suiCheckBox2");
    suiSpinEdit5 = spin("suiSpinEdit5", 20, 100, 20);
    Label18 = named(new QLabel(QStringLiteral("Last Update Check: ")), "Label18");
    updateGrid->addWidget(suiCheckBox2, 0, 0, 1, 2);
    updateGrid->addWidget(new QLabel(QStringLiteral("Every X Number of Days")), 1, 0);
    updateGrid->addWidget(suiSpinEdit5, 1, 1);
    updateGrid->addWidget(Label18, 2, 0, 1, 2);

    suiCheckBox4 = named(new QCheckBox(QStringLiteral("Preview After Save")), "suiCheckBox4");
    suiCheckBox5 =
        named(new QCheckBox(QStringLiteral("Upload to ImageShack After Save")), "suiCheckBox5");
    suiCheckBox6 =
        named(new QCheckBox(QStringLiteral("Use Compatible Image Saving")), "suiCheckBox6");

    grid->addWidget(size, 0, 0);
    grid->addWidget(font, 1, 0);
    grid->addWidget(suiCheckBox1, 2, 0);
    grid->addWidget(undo, 3, 0);
    // The last two numbers are row and column spans. The format group stands beside both the size
    // and font boxes (rows 0 and 1), the update box beside rows 2 and 3, and the empty row 5 takes
    // up the spare height.
    grid->addWidget(suiRadioGroup1, 0, 1, 2, 1);
    grid->addWidget(update, 2, 1, 2, 1);
    auto* after = new QVBoxLayout;
    after->addWidget(suiCheckBox4);
    after->addWidget(suiCheckBox5);
    after->addWidget(suiCheckBox6);
    grid->addLayout(after, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
  }

  // ---- Directories ----
  {
    auto* grid = new QGridLayout(suiTabSheet2);
    // The table holds the addresses of the member pointers, so the loop below can create each box
    // and store it in its member. Its order is the order on screen, which is why AdvDirectoryEdit2
    // comes before AdvDirectoryEdit1.
    const std::pair<TDirectoryEdit**, std::pair<const char*, const char*>> boxes[] = {
        {&AdvDirectoryEdit2, {"AdvDirectoryEdit2", "Default Saved .QVD Directory"}},
        {&AdvDirectoryEdit1, {"AdvDirectoryEdit1", "Default Saved Image Directory"}},
        {&AdvDirectoryEdit3, {"AdvDirectoryEdit3", "Default Image Directory"}},
        {&AdvDirectoryEdit4, {"AdvDirectoryEdit4", "Default Background Directory"}},
        {&AdvDirectoryEdit5, {"AdvDirectoryEdit5", "Default Textures Directory"}},
        {&AdvDirectoryEdit6, {"AdvDirectoryEdit6", "Default Frames Directory"}}};
    int row = 0;
    // Each pass uses two grid rows, the caption and then its box: the first pair takes rows 0 and
    // 1, the sixth rows 10 and 11. That leaves row at 12, the empty row given the stretch.
    for (const auto& [box, names] : boxes) {
      *box = named(new TDirectoryEdit, names.first);
      auto* label = new QLabel(QString::fromLatin1(names.second));
      label->setBuddy((*box)->Edit());
      grid->addWidget(label, row++, 0);
      grid->addWidget(*box, row++, 0);
    }
    grid->setRowStretch(row, 1);
  }

  // ---- Background ----
  {
    auto* grid = new QGridLayout(suiTabSheet3);
    // Fill and ReadBack depend on this order: index 0, "Use Image", stands for PreviewUseImage
    // being true.
    suiRadioGroup2 =
        named(new TRadioGroup(QStringLiteral("Preview Background"),
                              {QStringLiteral("Use Image"), QStringLiteral("Use Color")}),
              "suiRadioGroup2");
    auto* file = new QGroupBox(QStringLiteral("Preview Image File"));
    auto* fileRow = new QHBoxLayout(file);
    suiEdit3 = named(new QLineEdit, "suiEdit3");
    // A line edit has no signal for gaining the focus, so the dialog watches its events instead.
    // eventFilter turns a suitable focus change into a call of suiEdit3Enter.
    suiEdit3->installEventFilter(this);
    fileRow->addWidget(suiEdit3);

    auto* area = new QGroupBox(QStringLiteral("Preview Area Color"));
    auto* areaRow = new QHBoxLayout(area);
    suiButton11 = named(new QPushButton(QStringLiteral("Select a Color")), "suiButton11");
    // White is only a starting colour; Fill replaces it with the stored one, and suiButton11Click
    // with the one the user picks.
    Panel2 = named(new TSwatch(clr::White), "Panel2");
    Panel2->setFixedSize(40, 22);
    areaRow->addWidget(suiButton11);
    areaRow->addWidget(Panel2);
    areaRow->addStretch(1);

    auto* page = new QGroupBox(QStringLiteral("Preview Color on Website Preview (after saving)"));
    auto* pageRow = new QHBoxLayout(page);
    suiButton4 = named(new QPushButton(QStringLiteral("Preview Color")), "suiButton4");
    Panel1 = named(new TSwatch(clr::White), "Panel1");
    Panel1->setFixedSize(40, 22);
    pageRow->addWidget(suiButton4);
    pageRow->addWidget(Panel1);
    pageRow->addStretch(1);

    grid->addWidget(suiRadioGroup2, 0, 0);
    grid->addWidget(file, 1, 0);
    grid->addWidget(area, 2, 0);
    grid->addWidget(page, 3, 0);
    grid->setRowStretch(4, 1);
    connect(suiButton11, &QPushButton::clicked, this, &TfrmOptionsV6::suiButton11Click);
    connect(suiButton4, &QPushButton::clicked, this, &TfrmOptionsV6::suiButton4Click);
  }

  // ---- Web/FTP ----
  {
    auto* column = new QVBoxLayout(suiTabSheet4);
    auto* web = new QGroupBox(QStringLiteral("Website Information"));
    auto* webGrid = new QVBoxLayout(web);
    suiEdit1 = named(new QLineEdit, "suiEdit1");
    suiEdit2 = named(new QLineEdit, "suiEdit2");
    webGrid->addWidget(new QLabel(QStringLiteral("Default Website URL")));
    webGrid->addWidget(suiEdit1);
    webGrid->addWidget(new QLabel(QStringLiteral("Default Image Location and/or Directory")));
    webGrid->addWidget(suiEdit2);

    auto* ftp = new QGroupBox(QStringLiteral("FTP Information"));
    auto* ftpColumn = new QVBoxLayout(ftp);
    suiButton3 =
        named(new QPushButton(QStringLiteral("Add/Modify/Delete FTP Sites")), "suiButton3");
    suiListBox1 = named(new QListWidget, "suiListBox1");
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(suiButton3);
    buttonRow->addStretch(1);
    ftpColumn->addLayout(buttonRow);
    ftpColumn->addWidget(suiListBox1, 1);
    column->addWidget(web);
    column->addWidget(ftp, 1);
    // The list beside this button is filled by FillSiteList, not by Fill, and the button refreshes
    // it after a successful edit.
    connect(suiButton3, &QPushButton::clicked, this, &TfrmOptionsV6::suiButton3Click);
  }

  // ---- Crunchers ----
  {
    auto* column = new QVBoxLayout(suiTabSheet5);
    auto* cruncher = new QGroupBox(QStringLiteral("GIF Cruncher"));
    auto* grid = new QGridLayout(cruncher);
    suiCheckBox3 = named(new QCheckBox(QStringLiteral("Ask to start the Online GIF Cruncher when")),
                         "suiCheckBox3");
    // This range limits the field, but ReadBack takes the number from the text, with 30 for text
    // that is not an integer.
    SuiSpinEdit4 = spin("SuiSpinEdit4", 1, 1000000, 100);
    grid->addWidget(suiCheckBox3, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("the file size is greater than  ")), 1, 0);
    grid->addWidget(SuiSpinEdit4, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("KB ")), 1, 2);
    grid->setColumnStretch(3, 1);
    column->addWidget(cruncher);
    column->addStretch(1);
  }

  suiButton1 = named(new QPushButton(QStringLiteral("O&K")), "suiButton1");
  suiButton2 = named(new QPushButton(QStringLiteral("&Cancel")), "suiButton2");
  suiButton1->setDefault(true);
  connect(suiButton1, &QPushButton::clicked, this, &TfrmOptionsV6::suiButton1Click);
  // Cancel goes straight to reject and writes nothing. Colours already picked and FTP sites
  // already edited through Settings are not rolled back, since those buttons act at once.
  connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(suiButton1);
  buttons->addWidget(suiButton2);
  auto* main = new QVBoxLayout(this);
  main->addWidget(suiPageControl1, 1);
  main->addLayout(buttons);
  resize(560, 440);

  OpenDialog1.Filter = QStringLiteral("Bitmap|*.bmp");
  OpenDialog1.Options = ofFileMustExist;
  // These defaults run the real dialogs with this window as their parent, and can be replaced
  // after construction. EditFtpSites, Settings and the two colour dialog pointers get no value
  // here, so the handlers that need them test them first.
  ExecuteColor = [this](TColorDialog& d) { return d.Execute(this); };
  ExecuteOpen = [this](TFileDialog& d) { return d.Execute(this); };
  // Has to come after the sheets are created, because FormCreate passes each of them to
  // SetSkinColor.
  FormCreate();
}

void TfrmOptionsV6::FormCreate() {
  SetSkinColor(this);
  for (QWidget* sheet : {suiTabSheet1, suiTabSheet2, suiTabSheet3, suiTabSheet4, suiTabSheet5})
    SetSkinColor(sheet);
}

// A show event arrives each time the dialog is shown, so a dialog object that is used again
// returns to its starting tab instead of the one left open.
void TfrmOptionsV6::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmOptionsV6::FormShow() {
  // The flag is read here and not reset, so it has to be set before the dialog is shown and holds
  // for later showings until it is changed.
  suiPageControl1->setCurrentWidget(OpenOnBackgroundTab ? suiTabSheet3 : suiTabSheet1);
}

// Copies from the settings to the controls and keeps no reference to s. A setting added here
// normally needs its counterpart in ReadBack, or a change made by the user is lost.
void TfrmOptionsV6::Fill(const TForm1Settings& s) {
  SuiSpinEdit1->setValueSilently(s.BannerWidth);
  SuiSpinEdit2->setValueSilently(s.BannerHeight);
  // The font size goes in as text, as the cruncher size does below, and ReadBack likewise reads
  // these two from their text. The other spin fields go by value.
  SuiSpinEdit3->SetText(QString::number(s.FontSize));
  suiCheckBox1->setChecked(s.ShowFontStyle);
  suiRadioGroup1->SetItemIndex(s.FileFormat);
  suiSpinEdit20->setValueSilently(s.Undo);
  suiCheckBox2->setChecked(s.CheckForUpdate);
  suiSpinEdit5->setValueSilently(s.UpdateInterval);
  // The date is shown in the short form of the user's locale, without the time. It is display
  // only: ReadBack leaves LastDateChecked as it was.
  Label18->setText(QStringLiteral("Last Update Check: ") +
                   QLocale().toString(DateTimeToDate(s.LastDateChecked), QLocale::ShortFormat));
  suiCheckBox4->setChecked(s.PreviewAfterSave);
  suiCheckBox5->setChecked(s.ImageShackAfterSave);
  suiCheckBox6->setChecked(s.CompatibleSaving);
  AdvDirectoryEdit2->SetText(s.QvdDirectory);
  AdvDirectoryEdit1->SetText(s.SaveDirectory);
  AdvDirectoryEdit3->SetText(s.ImageDirectory);
  AdvDirectoryEdit4->SetText(s.BackgroundDirectory);
  AdvDirectoryEdit5->SetText(s.TextureDirectory);
  AdvDirectoryEdit6->SetText(s.FrameDirectory);
  suiRadioGroup2->SetItemIndex(s.PreviewUseImage ? 0 : 1);
  suiEdit3->setText(s.PreviewPanelImage);
  Panel2->SetColor(s.PreviewPanelColor);
  Panel1->SetColor(s.PreviewWebPageColor);
  suiEdit1->setText(s.DefaultWebSite);
  suiEdit2->setText(s.DefaultWebImageDirectory);
  suiCheckBox3->setChecked(s.Crunch);
  SuiSpinEdit4->SetText(QString::number(s.CrunchSize));
}

// Overwrites only the settings that have a control read here, so s should already hold the current
// values. The FTP sites, the date of the last check and the two preview colours stay as they are;
// the colours are written by their buttons.
void TfrmOptionsV6::ReadBack(TForm1Settings& s) const {
  // The value is brought into the field's range: for the width, with its range of 10 to 3000, a
  // value of 5 is stored as 10 and 4000 as 3000.
  s.BannerWidth = spinValue(SuiSpinEdit1);
  s.BannerHeight = spinValue(SuiSpinEdit2);
  s.FontSize = integerOr(SuiSpinEdit3->Text(), 12);
  s.ShowFontStyle = suiCheckBox1->isChecked();
  // With no format selected the index is negative, and the format already in s is kept.
  if (suiRadioGroup1->ItemIndex() >= 0) s.FileFormat = suiRadioGroup1->ItemIndex();
  s.Undo = spinValue(suiSpinEdit20);
  s.CheckForUpdate = suiCheckBox2->isChecked();
  s.UpdateInterval = spinValue(suiSpinEdit5);
  s.PreviewAfterSave = suiCheckBox4->isChecked();
  s.ImageShackAfterSave = suiCheckBox5->isChecked();
  s.CompatibleSaving = suiCheckBox6->isChecked();
  s.QvdDirectory = AdvDirectoryEdit2->Text();
  s.SaveDirectory = AdvDirectoryEdit1->Text();
  s.ImageDirectory = AdvDirectoryEdit3->Text();
  s.BackgroundDirectory = AdvDirectoryEdit4->Text();
  s.TextureDirectory = AdvDirectoryEdit5->Text();
  s.FrameDirectory = AdvDirectoryEdit6->Text();
  // Any index other than 0, no selection included, counts as using the colour.
  s.PreviewUseImage = suiRadioGroup2->ItemIndex() == 0;
  s.PreviewPanelImage = suiEdit3->text();
  s.DefaultWebSite = suiEdit1->text();
  s.DefaultWebImageDirectory = suiEdit2->text();
  s.Crunch = suiCheckBox3->isChecked();
  s.CrunchSize = integerOr(SuiSpinEdit4->Text(), 30);
}

// Checks the four fields that ReadBack would otherwise adjust, then closes with OK. It does not
// store anything itself: the values remain in the controls for ReadBack.
void TfrmOptionsV6::suiButton1Click() {
  // Text that is no number reads as the minimum, as the tabs' fields do; a number outside the
  // range would be kept within it without a word.
  const std::pair<TSpinField*, QString> ranged[] = {
      {SuiSpinEdit1, QStringLiteral("The Default Banner Width")},
      {SuiSpinEdit2, QStringLiteral("The Default Banner Height")},
      {suiSpinEdit20, QStringLiteral("The Undo Limit")},
      {suiSpinEdit5, QStringLiteral("The number of days between update checks")}};
  // Stops at the first field out of range, in table order, so the user sees one message at a time.
  for (const auto& [field, what] : ranged) {
    bool ok = false;
    // The raw text is checked because spinValue would hide what was typed. A width of "5" is a
    // number below 10 and is refused; "abc" leaves ok false and passes on to the next field.
    const int typed = field->Text().trimmed().toInt(&ok);
    if (!ok || (typed >= field->MinValue() && typed <= field->MaxValue())) continue;
    // All four fields sit on this sheet. It is brought forward before the focus is set, as a
    // control on a hidden page cannot show the focus; a field from another tab would need its own
    // sheet here.
    suiPageControl1->setCurrentWidget(suiTabSheet1);
    // Each arg call fills the lowest-numbered marker left, so the order must stay name, minimum,
    // maximum.
    prompt::ShowMessage(QStringLiteral("%1 must be between %2 and %3.")
                            .arg(what)
                            .arg(field->MinValue())
                            .arg(field->MaxValue()));
    // Runs once the message has been shown; with the text selected, typing replaces the refused
    // number.
    field->Edit()->setFocus();
    field->Edit()->selectAll();
    return;
  }
  accept();
}

void TfrmOptionsV6::FillSiteList(const TFTPSites& sites) {
  // The list is rebuilt from nothing, so calling this again after an edit does not double the
  // hosts.
  suiListBox1->clear();
  // An entry with an empty host is an unused slot and gets no row. A row number is therefore not a
  // table index: with hosts only in slots 0 and 2, slot 2 appears in row 1.
  for (const FTPRec& r : sites)
    if (!r.Host.isEmpty()) suiListBox1->addItem(r.Host);
}

void TfrmOptionsV6::suiButton3Click() {
  if (!Settings || !EditFtpSites) return;
  // The editor works on the table in Settings itself, not on a copy, and the list is refilled only
  // when the editor reports OK.
  if (EditFtpSites(Settings->FTPSites)) FillSiteList(Settings->FTPSites);
}

void TfrmOptionsV6::suiButton4Click() {
  if (!PreviewSaveColorDialog || !ExecuteColor) return;
  // The dialog starts from the colour now on the swatch, not from the one it was last left with.
  PreviewSaveColorDialog->Color = Panel1->Color();
  if (!ExecuteColor(*PreviewSaveColorDialog)) return;
  // The colour is stored at once, without waiting for OK, since ReadBack does not read the
  // swatches. Without Settings only the swatch changes.
  if (Settings) Settings->PreviewWebPageColor = PreviewSaveColorDialog->Color;
  Panel1->SetColor(PreviewSaveColorDialog->Color);
}

// Works like suiButton4Click, but for the work-area colour: its own colour dialog, Panel2 and
// PreviewPanelColor.
void TfrmOptionsV6::suiButton11Click() {
  if (!ColorPreviewPanelDialog1 || !ExecuteColor) return;
  ColorPreviewPanelDialog1->Color = Panel2->Color();
  if (!ExecuteColor(*ColorPreviewPanelDialog1)) return;
  if (Settings) Settings->PreviewPanelColor = ColorPreviewPanelDialog1->Color;
  Panel2->SetColor(ColorPreviewPanelDialog1->Color);
}

void TfrmOptionsV6::suiEdit3Enter() {
  if (!ExecuteOpen) return;
  // The dialog starts at the file now in the box; cancelling leaves the text untouched.
  OpenDialog1.FileName = suiEdit3->text();
  if (ExecuteOpen(OpenDialog1)) suiEdit3->setText(OpenDialog1.FileName);
}

bool TfrmOptionsV6::eventFilter(QObject* watched, QEvent* event) {
  if (watched == suiEdit3 && event->type() == QEvent::FocusIn) {
    // Only the user entering the box opens the file dialog: focus coming back when a window
    // (the file dialog itself) closes must not open it again.
    switch (static_cast<QFocusEvent*>(event)->reason()) {
      // These are the ways a user enters the box: a click, Tab, Shift+Tab or a label's shortcut.
      // Other reasons, such as the window becoming active again or a plain setFocus call, do
      // nothing.
      case Qt::MouseFocusReason:
      case Qt::TabFocusReason:
      case Qt::BacktabFocusReason:
      case Qt::ShortcutFocusReason:
        // After the focus change completes, so the file dialog does not open inside it.
        QMetaObject::invokeMethod(this, &TfrmOptionsV6::suiEdit3Enter, Qt::QueuedConnection);
        break;
      default:
        break;
    }
  }
  // The event is passed on in either case, so the box still receives its focus normally.
  return QDialog::eventFilter(watched, event);
}
