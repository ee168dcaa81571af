// Routes every message box and question through the installed answerer.
#include "platform/prompt.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
// One process-wide answerer, made on first use, serves every box. ShowMessage, MessageDlg and
// MessageBox each build a PromptRequest, ask() hands it to the answerer, and the latter two return
// the button from its answer. While no answerer is installed, ask() returns at once with an
// offered button.
PromptAnswerer& currentAnswerer() {
  static PromptAnswerer answerer;
  return answerer;
}

// Tested in this order, not by bit value: mbYesNoCancel (1 | 2 | 8 = 11) lacks mbOK (4), so mbYes
// decides and gives mrYes.
TModalResult firstOffered(unsigned buttons) {
  if (buttons & mbOK) return mrOk;
  if (buttons & mbYes) return mrYes;
  if (buttons & mbCancel) return mrCancel;
  return mrOk;
}

PromptAnswer ask(const PromptRequest& request) {
  if (auto& a = currentAnswerer()) return a(request);
  // No answerer installed: say it on stderr and take the first button offered.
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
  // Handing back the old answerer lets a caller put it back later.
  PromptAnswerer previous = std::move(currentAnswerer());
  currentAnswerer() = std::move(answerer);
  return previous;
}

void ShowMessage(const QString& text) {
  ask({PromptRequest::Kind::Message,
       applicationTitle(),
       text,
       TMsgDlgType::mtCustom,
       mbOK,
       {},
       {}});
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons) {
  // Any bit besides mbOK makes it a question: mbOKCancel (12) leaves 8 after the mask, mbOK alone
  // leaves 0.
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
}  // namespace prompt
