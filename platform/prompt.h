// The one service through which every message box and modal question is asked.
// The program installs the window-based answerer (widgets/window_prompt.h); tests install their
// own and read what was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons as a bit set, so a question can offer several.
enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
};
constexpr unsigned mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr unsigned mbYesNo = mbYes | mbNo;
constexpr unsigned mbOKCancel = mbOK | mbCancel;

enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
};

struct PromptRequest {
  enum class Kind { Message, Question, Input };
  Kind kind = Kind::Message;
  QString caption;
  QString text;
  TMsgDlgType type = TMsgDlgType::mtInformation;
  unsigned buttons = mbOK;
  QString value;  // Input: the proposed text
  // Own captions for the offered buttons, in the order of their bits (empty: the standard ones).
  QStringList buttonCaptions;
};

struct PromptAnswer {
  TModalResult result = mrOk;
  QString value;  // Input: the text entered
};

using PromptAnswerer = std::function<PromptAnswer(const PromptRequest&)>;

namespace prompt {
// Replaces the answerer; returns the previous one.
PromptAnswerer setAnswerer(PromptAnswerer answerer);

// A plain message with an OK button (caption: the application title).
void ShowMessage(const QString& text);
// A message box of the given type; returns the button pressed.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons);
// A box with its own caption, as the main window's message box.
TModalResult MessageBox(const QString& caption, const QString& text, unsigned buttons,
                        TMsgDlgType type = TMsgDlgType::mtInformation,
                        const QStringList& buttonCaptions = {});
}  // namespace prompt
