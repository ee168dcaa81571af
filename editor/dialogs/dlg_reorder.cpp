// The "Re-Order Items" dialog.
#include "editor/dialogs/dlg_reorder.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

// Lets the user move items up and down a list and hands back their new order. The caller loads the
// rows with Fill, runs the dialog and reads Names. The list widget holds the only state, each row
// carrying its item's name as user data behind the visible text. Names reports the rows as they
// stand even after Cancel, so the caller has to check the dialog's result first.
TdlgReOrder* dlgReOrder = nullptr;

TdlgReOrder::TdlgReOrder(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(
          QStringLiteral("The items listed below are in order that they were added to the "
                         "image. To move items so that they appear in front of other items, "
                         "move them up in the list. To move items behind other items, move "
                         "them down the list."),
          this)),
      Label2(new QLabel(
          QStringLiteral("Click OK to re-arrange the items to the new revised order."), this)),
      SpeedButton1(new QToolButton(this)),
      SpeedButton2(new QToolButton(this)),
      ListBox1(new QListWidget(this)),
      suiButton1(new QPushButton(QStringLiteral("OK"), this)),
      suiButton2(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("dlgReOrder"));
  setWindowTitle(QStringLiteral("Re-Order Items"));
  setFixedSize(398, 414);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xEC, 0xF5, 0xFF));
  setPalette(pal);
  setAutoFillBackground(true);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setWordWrap(true);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setArrowType(Qt::UpArrow);
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setToolTip(QStringLiteral("Move up"));
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton2->setArrowType(Qt::DownArrow);
  SpeedButton2->setAutoRaise(true);
  SpeedButton2->setToolTip(QStringLiteral("Move down"));
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  suiButton2->setObjectName(QStringLiteral("suiButton2"));
  suiButton1->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0, 1, 3);
  grid->addWidget(SpeedButton1, 1, 0);
  grid->addWidget(SpeedButton2, 1, 1);
  grid->addWidget(Label2, 1, 2);
  grid->addWidget(ListBox1, 2, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(suiButton1);
  buttons->addWidget(suiButton2);
  grid->addLayout(buttons, 3, 0, 1, 3);
  // The column of the second label and the row of the list take the spare space, so the arrows
  // stay small.
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(2, 1);

  connect(SpeedButton1, &QToolButton::clicked, this, &TdlgReOrder::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TdlgReOrder::SpeedButton2Click);
  connect(suiButton1, &QPushButton::clicked, this, &QDialog::accept);
  connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces earlier rows. The first of each pair is the text shown, the second the name that Names
// returns.
void TdlgReOrder::Fill(const QList<QPair<QString, QString>>& entries) {
  ListBox1->clear();
  for (const auto& [text, name] : entries) {
    auto* item = new QListWidgetItem(text, ListBox1);
    item->setData(Qt::UserRole, name);
  }
  // Selecting the first row lets the arrows work at once; an empty list has no current row.
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

QStringList TdlgReOrder::Names() const {
  QStringList names;
  for (int i = 0; i < ListBox1->count(); ++i)
    names << ListBox1->item(i)->data(Qt::UserRole).toString();
  return names;
}

void TdlgReOrder::Swap(int from, int to) {
  // Text and name travel together: the item is moved whole.
  QListWidgetItem* item = ListBox1->takeItem(from);
  // takeItem gives up the list's ownership, so the item must go back in. The target counts rows
  // after the removal: moving row 0 of A, B, C to 1 gives B, A, C.
  ListBox1->insertItem(to, item);
  // The selection follows the item, so repeated clicks keep moving the same one.
  ListBox1->setCurrentRow(to);
}

void TdlgReOrder::SpeedButton1Click() {
  const int i = ListBox1->currentRow();
  if (i > 0) Swap(i, i - 1);
}

void TdlgReOrder::SpeedButton2Click() {
  const int i = ListBox1->currentRow();
  // Without a current row the index is -1, which would pass the upper check alone, hence the lower
  // one.
  if (i >= 0 && i < ListBox1->count() - 1) Swap(i, i + 1);
}
