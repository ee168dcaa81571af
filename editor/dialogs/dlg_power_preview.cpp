// The "Power Preview" options dialog.
#include "editor/dialogs/dlg_power_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/main_window/help.h"
#include "editor/project/shape_names.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"

// Collects the settings for a run of random banner variations. The constructor creates the
// controls and lays them out, and Options turns their state into a TPowerOptions, forcing the
// numbers into range. OK accepts without a check of its own, so it is Options that guarantees
// usable values.
TdlgPowerPreview* dlgPowerPreview = nullptr;

namespace {
// Names a widget and returns it with its own type, so that a control can be created and named in
// one expression of the initializer list.
template <typename T>
T* named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}
}  // namespace

// The controls are created without a parent. Adding them to layouts that belong to this dialog
// gives them one, and Qt then deletes them with it, so a control left out of the layouts would not
// be freed.
TdlgPowerPreview::TdlgPowerPreview(QWidget* parent)
    : QDialog(parent),
      SuiSpinEdit1(
          named(new TSpinField(kMinPowerCombinations, kMaxPowerCombinations, 100), "SuiSpinEdit1")),
      suiGroupBox1(named(new QGroupBox(QStringLiteral("Text")), "suiGroupBox1")),
      suiCheckBox1(named(new QCheckBox(QStringLiteral("View/Change Fonts")), "suiCheckBox1")),
      suiCheckBox2(named(new QCheckBox(QStringLiteral("View/Change Colors")), "suiCheckBox2")),
      suiBackground(
          named(new TRadioGroup(
                    QStringLiteral("Background"),
                    {QStringLiteral("Change/View Colors"), QStringLiteral("Change/View Gradients"),
                     QStringLiteral("Change/View Images"), QStringLiteral("No Change")}),
                "suiBackground")),
      suiGroupBox2(named(new QGroupBox(QStringLiteral("Gradient Options")), "suiGroupBox2")),
      SuiSpinEdit2(named(new TSpinField(2, 236, 48), "SuiSpinEdit2")),
      suicbGradientStyle(named(new QComboBox, "suicbGradientStyle")),
      suiPanel1(named(new TFoldPanel(QStringLiteral("Power Preview Instructions")), "suiPanel1")),
      Label3(named(new QLabel(QStringLiteral(
                       "Power Preview draws many random variations of your banner: other "
                       "background colors, gradients or pictures, and other fonts and colors "
                       "for its text. Choose how many variations to draw and what to vary, "
                       "then click OK. Page through the variations five at a time with the "
                       "arrow buttons. When you find one you like, click its \"Change Current "
                       "Image\" button to give your banner that look.")),
                   "Label3")),
      suiButton1(named(new QPushButton(QStringLiteral("O&K")), "suiButton1")),
      suiButton2(named(new QPushButton(QStringLiteral("&Cancel")), "suiButton2")) {
  setObjectName(QStringLiteral("dlgPowerPreview"));
  setWindowTitle(QStringLiteral("Power Preview"));
  help::SetHelpContext(this, 50);

  suiCheckBox1->setChecked(true);
  suiCheckBox2->setChecked(true);
  suiBackground->SetItemIndex(0);
  // Random takes index 0, so the gradient captions start at 1: the third caption has index 3. Code
  // that uses GradientStyleChoice must allow for this shift.
  suicbGradientStyle->addItem(QStringLiteral("Random"));
  suicbGradientStyle->addItems(GradientStyleCaptions());
  // No style is selected at first, and Options reads that as Random.
  suicbGradientStyle->setCurrentIndex(-1);
  Label3->setWordWrap(true);
  suiButton1->setDefault(true);

  auto* count = new QHBoxLayout;
  count->addWidget(new QLabel(QStringLiteral("Number of Different Combinations")));
  count->addWidget(SuiSpinEdit1);
  count->addStretch(1);

  auto* text = new QVBoxLayout(suiGroupBox1);
  text->addWidget(suiCheckBox1);
  text->addWidget(suiCheckBox2);
  text->addStretch(1);

  auto* gradient = new QGridLayout(suiGroupBox2);
  gradient->addWidget(new QLabel(QStringLiteral("Number of Colors")), 0, 0);
  gradient->addWidget(SuiSpinEdit2, 0, 1);
  gradient->addWidget(new QLabel(QStringLiteral("Style")), 1, 0);
  gradient->addWidget(suicbGradientStyle, 1, 1);
  gradient->setRowStretch(2, 1);

  // The layout goes on the panel's content widget, not on the panel itself.
  auto* instructions = new QVBoxLayout(suiPanel1->Content());
  instructions->addWidget(Label3);
  suiPanel1->SetUnfoldedHeight(150);
  // The instructions start folded, which keeps the window small until the user opens them.
  suiPanel1->SetFolded(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(suiButton1);
  buttons->addWidget(suiButton2);

  auto* grid = new QGridLayout(this);
  grid->addLayout(count, 0, 0, 1, 2);
  grid->addWidget(suiGroupBox1, 1, 0);
  // The background group spans two rows, standing beside both the text and the gradient groups.
  grid->addWidget(suiBackground, 1, 1, 2, 1);
  grid->addWidget(suiGroupBox2, 2, 0);
  grid->addWidget(suiPanel1, 3, 0, 1, 2);
  grid->addLayout(buttons, 4, 0, 1, 2);
  // The window follows the instructions panel as it folds and unfolds.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(suiButton1, &QPushButton::clicked, this, &QDialog::accept);
  connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TdlgPowerPreview::FormCreate() { SetSkinColor(this); }

// Reads the controls as they are at the time of the call and changes nothing in the dialog.
TPowerOptions TdlgPowerPreview::Options() const {
  TPowerOptions o;
  o.Count = std::clamp(SuiSpinEdit1->Value(), kMinPowerCombinations, kMaxPowerCombinations);
  o.ChangeFonts = suiCheckBox1->isChecked();
  o.ChangeColors = suiCheckBox2->isChecked();
  // The item index is cast straight to the enum, so the order of the captions in the constructor
  // must match the order of the values in TPowerBackground. An index of -1, for no selection,
  // becomes 0.
  o.Background = TPowerBackground(std::clamp(suiBackground->ItemIndex(), 0, 3));
  // The limits repeat those given to the spin field in the constructor, so change both together. A
  // value of 300 would come out as 236.
  o.GradientColors = std::clamp(SuiSpinEdit2->Value(), 2, 236);
  // An index of -1 becomes 0, the Random entry.
  o.GradientStyleChoice = std::max(0, suicbGradientStyle->currentIndex());
  return o;
}
