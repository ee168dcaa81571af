// The colour converter window.
#include "tools/frm_color_converter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "platform/exception_text.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "tools/color_convert.h"

// Converts colours in two groups that share no data. The left group passes the typed text to
// HexToRgb and fills R, G, B and the swatch Panel2; the right group reads R1, G1 and B1 and fills
// suiEdit2 and the swatch Panel1. Each handler has its complete input checked before it writes the
// first result. After an error the user therefore sees a message, and the numbers still match the
// swatch beside them.
TfrmColorConverter* frmColorConverter = nullptr;

namespace {
// Makes a field for 0 to 255 that starts at 0. A read-only one is disabled as well, so the user
// cannot step its value with the arrows or the keyboard; hextorgb still fills it through setValue.
TSpinField* channel(const char* name, bool readOnly) {
  auto* spin = new TSpinField(0, 255, 0);
  spin->setObjectName(QString::fromLatin1(name));
  if (readOnly) {
    spin->Edit()->setReadOnly(true);
    spin->setEnabled(false);
  }
  return spin;
}

// The channel as typed; none when the text is no whole number from 0 to 255.
std::optional<int> channelValue(const TSpinField* f) {
  bool ok = false;
  // Parses the text rather than asking for the field's value, so that a bad entry can be reported.
  // " 12 " gives 12; an empty text and "1.5" fail in toInt, and "300" is parsed but fails the
  // range check.
  const int value = f->Text().trimmed().toInt(&ok);
  if (!ok || value < 0 || value > 255) return std::nullopt;
  return value;
}
}  // namespace

TfrmColorConverter::TfrmColorConverter(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmColorConverter"));
  setWindowTitle(QStringLiteral("Color Converter"));
  auto* layout = new QVBoxLayout(this);
  suiPanel1 = new TFoldPanel(QStringLiteral("Color Converter Instructions"), this);
  suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
  auto* text = new QLabel(QStringLiteral(
      "Type a web colour such as #FF8000 and press Convert to see its red, green and blue "
      "values, or set red, green and blue and press Convert to get the web colour."));
  text->setWordWrap(true);
  (new QVBoxLayout(suiPanel1->Content()))->addWidget(text);
  suiPanel1->SetUnfoldedHeight(110);
  layout->addWidget(suiPanel1);

  auto* hexGroup = new QGroupBox(QStringLiteral("Convert HEX to RGB"));
  auto* hex = new QGridLayout(hexGroup);
  // HexToRgb skips this leading "#", so the user can type the digits after it or replace the whole
  // text. Convert pressed on the "#" alone reports a text that is too short.
  suiEdit1 = new QLineEdit(QStringLiteral("#"));
  suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
  R = channel("R", true);
  G = channel("G", true);
  B = channel("B", true);
  Panel2 = new TSwatch(clr::White);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setMinimumSize(40, 40);
  suiButton2 = new QPushButton(QStringLiteral("Convert"));
  suiButton2->setObjectName(QStringLiteral("suiButton2"));
  hex->addWidget(new QLabel(QStringLiteral("HEX")), 0, 0);
  hex->addWidget(suiEdit1, 0, 1);
  hex->addWidget(new QLabel(QStringLiteral("R")), 1, 0);
  hex->addWidget(R, 1, 1);
  hex->addWidget(new QLabel(QStringLiteral("G")), 2, 0);
  hex->addWidget(G, 2, 1);
  hex->addWidget(new QLabel(QStringLiteral("B")), 3, 0);
  hex->addWidget(B, 3, 1);
  // Starts in row 0, column 2 and spans three rows, which leaves row 3 of that column for the
  // button.
  hex->addWidget(Panel2, 0, 2, 3, 1);
  hex->addWidget(suiButton2, 3, 2);

  auto* rgbGroup = new QGroupBox(QStringLiteral("Convert RGB to HEX"));
  auto* rgb = new QGridLayout(rgbGroup);
  R1 = channel("R1", false);
  G1 = channel("G1", false);
  B1 = channel("B1", false);
  suiEdit2 = new QLineEdit;
  suiEdit2->setObjectName(QStringLiteral("suiEdit2"));
  suiEdit2->setReadOnly(true);
  Panel1 = new TSwatch(clr::White);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setMinimumSize(40, 40);
  suiButton3 = new QPushButton(QStringLiteral("Convert"));
  suiButton3->setObjectName(QStringLiteral("suiButton3"));
  rgb->addWidget(new QLabel(QStringLiteral("R")), 0, 0);
  rgb->addWidget(R1, 0, 1);
  rgb->addWidget(new QLabel(QStringLiteral("G")), 1, 0);
  rgb->addWidget(G1, 1, 1);
  rgb->addWidget(new QLabel(QStringLiteral("B")), 2, 0);
  rgb->addWidget(B1, 2, 1);
  rgb->addWidget(new QLabel(QStringLiteral("HEX")), 3, 0);
  rgb->addWidget(suiEdit2, 3, 1);
  rgb->addWidget(Panel1, 0, 2, 3, 1);
  rgb->addWidget(suiButton3, 3, 2);

  auto* groups = new QHBoxLayout;
  groups->addWidget(hexGroup);
  groups->addWidget(rgbGroup);
  layout->addLayout(groups);
  connect(suiButton2, &QPushButton::clicked, this, &TfrmColorConverter::hextorgb);
  // The handler's name does not match its button: suiButton2Click belongs to suiButton3 and
  // converts RGB to HEX, while suiButton2 runs hextorgb.
  connect(suiButton3, &QPushButton::clicked, this, &TfrmColorConverter::suiButton2Click);
  SetSkinColor(this);
}

void TfrmColorConverter::hextorgb() {
  colorconvert::TRgb c;
  try {
    // Returns only when all three pairs could be read, so the fields below never get part of a
    // colour. "#FF8000" gives 255, 128 and 0.
    c = colorconvert::HexToRgb(suiEdit1->text());
  } catch (const std::exception& e) {
    prompt::MessageDlg(ExceptionText(e), TMsgDlgType::mtError, mbOK);
    return;
  }
  R->setValue(c.Red);
  G->setValue(c.Green);
  B->setValue(c.Blue);
  Panel2->SetColor(TColor::fromRGB(c.Red, c.Green, c.Blue));
}

void TfrmColorConverter::suiButton2Click() {
  int rgb[3] = {};
  const std::pair<TSpinField*, QString> channels[] = {
      {R1, QStringLiteral("Red")}, {G1, QStringLiteral("Green")}, {B1, QStringLiteral("Blue")}};
  // Goes through red, green and blue in that order and stops at the first bad one, so one press of
  // the button reports one channel at most.
  for (int i = 0; i < 3; ++i) {
    const auto& [field, name] = channels[i];
    const std::optional<int> value = channelValue(field);
    if (!value) {
      // The result shown stays the one of the last values that could be converted.
      prompt::MessageDlg(name + QStringLiteral(" must be a number from 0 to 255."),
                         TMsgDlgType::mtError, mbOK);
      // The cursor goes to the field the message named, ready for the correction.
      field->Edit()->setFocus();
      return;
    }
    rgb[i] = *value;
  }
  const auto [r, g, b] = rgb;
  // The values are already within 0 to 255, so the clamping in RgbToHex changes nothing: 255, 128
  // and 0 become "#FF8000".
  suiEdit2->setText(colorconvert::RgbToHex(r, g, b));
  Panel1->SetColor(TColor::fromRGB(r, g, b));
}

// No control built here accepts the dialog, so closing the window in the usual way gives mrCancel.
TModalResult TfrmColorConverter::ShowModal() {
  return exec() == QDialog::Accepted ? mrOk : mrCancel;
}
