// The character map window.
#include "tools/frm_character_map.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "editor/main_window/main_window.h"
#include "platform/widgets/fold_panel.h"
#include "tools/character_map.h"

// Ties a table view over the computed character model to the text field of the main window. The
// constructor builds and links the widgets once, while FormShow runs on every showing to take over
// the main window's current font and reset the model. Moving to a cell puts its shortcut into the
// status bar, and the button appends that cell's character to the text. Without Form1 the window
// still opens, with an empty font name and a button that does nothing.
TfrmCharacterMap* frmCharacterMap = nullptr;

TfrmCharacterMap::TfrmCharacterMap(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCharacterMap"));
  setWindowTitle(QStringLiteral("Character Map"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  suiPanel1 = new TFoldPanel(QStringLiteral("Character Map Instructions"), this);
  suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
  auto* text = new QLabel(QStringLiteral(
      "Click a character to see its keyboard shortcut, then press Add Character to Text to "
      "add it to the text on the Text tab."));
  text->setWordWrap(true);
  (new QVBoxLayout(suiPanel1->Content()))->addWidget(text);
  suiPanel1->SetUnfoldedHeight(100);
  layout->addWidget(suiPanel1);

  TntLabel1 = new QLabel(QStringLiteral("Font Name: "));
  TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
  layout->addWidget(TntLabel1);
  GridModel = new TCharacterMapModel(this);
  TntStringGrid1 = new QTableView;
  TntStringGrid1->setObjectName(QStringLiteral("TntStringGrid1"));
  // This gives the view its selection model, so it has to come before the link to currentChanged
  // below; a later setModel would bring a new selection model without that link.
  TntStringGrid1->setModel(GridModel);
  TntStringGrid1->horizontalHeader()->hide();
  TntStringGrid1->verticalHeader()->hide();
  // Left alone, the minimum follows the font and the style and could keep columns wider than the
  // 24 pixels the grid's width is worked out from.
  TntStringGrid1->horizontalHeader()->setMinimumSectionSize(24);
  TntStringGrid1->horizontalHeader()->setDefaultSectionSize(24);
  TntStringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  TntStringGrid1->verticalHeader()->setDefaultSectionSize(24);
  TntStringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  TntStringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  TntStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // 480 pixels for the 20 columns and 24 more for the vertical scroll bar and the frame; the
  // height is that of about ten rows.
  TntStringGrid1->setMinimumSize(24 * 20 + 24, 24 * 10);
  layout->addWidget(TntStringGrid1, 1);
  suiButton1 = new QPushButton(QStringLiteral("Add Character to Text"));
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  layout->addWidget(suiButton1);
  suiStatusBar1 = new QStatusBar;
  suiStatusBar1->setObjectName(QStringLiteral("suiStatusBar1"));
  suiStatusBar1->setSizeGripEnabled(false);
  StatusPanel = new QLabel;
  suiStatusBar1->addWidget(StatusPanel, 1);
  layout->addWidget(suiStatusBar1);

  // The empty name is no raster font, so the grid has 3250 rows until FormShow sets the real font.
  GridModel->SetFontName(QString());
  // The model is reset on every showing, so the selection model stays and keeps this link.
  connect(TntStringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) suiStringGrid1SelectCell(current.column(), current.row());
          });
  connect(suiButton1, &QPushButton::clicked, this, &TfrmCharacterMap::suiButton1Click);
  SetSkinColor(this);
}

void TfrmCharacterMap::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmCharacterMap::FormShow() {
  suiPanel1->SetFolded(true);
  suiPanel1->SetCaptionColor(clr::White);
  // The font a text gets from the Text tab, also when the list has no entry selected.
  const QString font = Form1 && Form1->TreeNT1 ? Form1->SelectedFontName() : QString();
  // The model supplies no font of its own, so the view's font is what draws the characters.
  TntStringGrid1->setFont(QFont(font, 12));
  TntLabel1->setText(QStringLiteral("Font Name: ") + font);
  GridModel->SetFontName(font);
  // The model reset drops the current cell without a currentChanged signal, so the old shortcut
  // would otherwise stay on show.
  StatusPanel->clear();
}

// Takes the column first, while CodeAt takes the row first. Column 4 in row 3 is code 65 and shows
// "Alt + 65"; from code 256 on the text is empty, which clears the panel.
void TfrmCharacterMap::suiStringGrid1SelectCell(int column, int row) {
  StatusPanel->setText(charmap::StatusText(charmap::CodeAt(row, column)));
}

void TfrmCharacterMap::suiButton1Click() {
  const QModelIndex current = TntStringGrid1->currentIndex();
  if (!current.isValid() || !Form1 || !Form1->TntEdit1) return;
  const QString ch = charmap::CharacterAt(current.row(), current.column());
  if (ch.isEmpty()) return;  // a code that is no character
  QLineEdit* edit = Form1->TntEdit1;
  // Tag 1 makes the text-change handler apply the text even though it was not typed.
  Form1->TntEdit1Tag = 1;
  // setText emits textChanged before it returns, so the tag must be set by now. The character goes
  // to the end of the text, wherever the cursor is.
  edit->setText(edit->text() + ch);
  // setText clears the modified flag, so it can only be set afterwards.
  edit->setModified(true);
}
