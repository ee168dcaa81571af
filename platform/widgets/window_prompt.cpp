// Answers prompts with QMessageBox and QInputDialog over the active window.
#include "platform/widgets/window_prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

PromptAnswer WidgetPromptAnswerer(const PromptRequest& request) {
  if (request.kind == PromptRequest::Kind::Input) {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), request.caption,
                                               request.text, QLineEdit::Normal, request.value, &ok);
    return {ok ? mrOk : mrCancel, text};
  }
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(request.caption);
  box.setTextFormat(Qt::PlainText);
  box.setText(request.text);
  switch (request.type) {
    case TMsgDlgType::mtWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case TMsgDlgType::mtError:
      box.setIcon(QMessageBox::Critical);
      break;
    case TMsgDlgType::mtInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case TMsgDlgType::mtConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
    case TMsgDlgType::mtCustom:
      break;
  }
  struct Map {
    unsigned bit;
    QMessageBox::StandardButton button;
    TModalResult result;
  };
  static const Map kMap[] = {
      {mbYes, QMessageBox::Yes, mrYes},
      {mbNo, QMessageBox::No, mrNo},
      {mbOK, QMessageBox::Ok, mrOk},
      {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort},
      {mbRetry, QMessageBox::Retry, mrRetry},
      {mbIgnore, QMessageBox::Ignore, mrIgnore},
  };
  QMessageBox::StandardButtons buttons;
  for (const Map& m : kMap)
    if (request.buttons & m.bit) buttons |= m.button;
  box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
  int captionIndex = 0;
  for (const Map& m : kMap)
    if ((request.buttons & m.bit) && captionIndex < request.buttonCaptions.size())
      box.button(m.button)->setText(request.buttonCaptions[captionIndex++]);
  const int pressed = box.exec();
  for (const Map& m : kMap)
    if (pressed == m.button) return {m.result, {}};
  return {(request.buttons & mbCancel) ? mrCancel : mrOk, {}};
}
