// Routes every message box and question through the installed answerer.
#include "platform/prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace {
PromptAnswerer& currentAnswerer() {
  static PromptAnswerer answerer;
  return answerer;
}

TModalResult firstOffered(unsigned buttons) {
  if (buttons & mbOK) return mrOk;
  if (buttons & mbYes) return mrYes;
  if (buttons & mbCancel) return mrCancel;
  return mrOk;
}

PromptAnswer ask(const PromptRequest& request) {
  if (auto& a = currentAnswerer()) return a(request);
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return WidgetPromptAnswerer(request);
  // No window system: say it on stderr and take the first button offered.
  std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
  return {firstOffered(request.buttons), request.value};
}

QString applicationTitle() {
  const QString name = QCoreApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Quorvex") : name;
}
}  // namespace

namespace prompt {
PromptAnswerer setAnswerer(PromptAnswerer answerer) {
  PromptAnswerer previous = std::move(currentAnswerer());
  currentAnswerer() = std::move(answerer);
  return previous;
}

void ShowMessage(const QString& text) {
  ask({PromptRequest::Kind::Message, applicationTitle(), text, TMsgDlgType::mtCustom, mbOK, {}, {}});
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons) {
  const PromptRequest::Kind kind =
      (buttons & ~unsigned(mbOK)) ? PromptRequest::Kind::Question : PromptRequest::Kind::Message;
  return ask({kind, applicationTitle(), text, type, buttons, {}, {}}).result;
}

TModalResult MessageBox(const QString& caption, const QString& text, unsigned buttons,
                        TMsgDlgType type, const QStringList& buttonCaptions) {
  const PromptRequest::Kind kind =
      (buttons & ~unsigned(mbOK)) ? PromptRequest::Kind::Question : PromptRequest::Kind::Message;
  return ask({kind, caption, text, type, buttons, {}, buttonCaptions}).result;
}

bool InputQuery(const QString& caption, const QString& label, QString& value) {
  const PromptAnswer a =
      ask({PromptRequest::Kind::Input, caption, label, TMsgDlgType::mtCustom, mbOKCancel, value, {}});
  if (a.result != mrOk) return false;
  value = a.value;
  return true;
}
}  // namespace prompt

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
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: break;
  }
  struct Map {
    unsigned bit;
    QMessageBox::StandardButton button;
    TModalResult result;
  };
  static const Map kMap[] = {
      {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
      {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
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
