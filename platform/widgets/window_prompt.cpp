// Answers prompts with QMessageBox and QInputDialog over the window they belong to.
#include "platform/widgets/window_prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace {
// Gives `owner` the keyboard back, at the control that had it, when the box is answered: without
// a window manager handing the input focus back (or with one that hands it elsewhere) the next
// key would go nowhere.
class TFocusReturn {
 public:
  // Notes the focused control before the box opens, since the box takes the focus. A null owner is
  // allowed and makes the destructor do nothing.
  explicit TFocusReturn(QWidget* owner) : owner_(owner) {
    if (QWidget* focus = owner ? owner->focusWidget() : nullptr) focus_ = focus;
  }
  ~TFocusReturn() {
    // Both pointers are QPointers, so an owner or control destroyed while the box was open reads
    // as null here.
    if (!owner_ || !owner_->isVisible()) return;
    owner_->activateWindow();
    if (focus_ && focus_->isVisible() && focus_->isEnabled())
      focus_->setFocus(Qt::ActiveWindowFocusReason);
  }
  TFocusReturn(const TFocusReturn&) = delete;
  TFocusReturn& operator=(const TFocusReturn&) = delete;

 private:
  QPointer<QWidget> owner_;
  QPointer<QWidget> focus_;
};

QWidget* activeOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return QApplication::activeModalWidget();
}

PromptAnswer answerOver(QWidget* owner, const PromptRequest& request) {
  // Declared first and so destroyed last: the message box is already gone when the owner is
  // activated again.
  const TFocusReturn focusReturn(owner);
  if (request.kind == PromptRequest::Kind::Input) {
    bool ok = false;
    const QString text = QInputDialog::getText(owner, request.caption, request.text,
                                               QLineEdit::Normal, request.value, &ok);
    return {ok ? mrOk : mrCancel, text};
  }
  QMessageBox box(owner);
  box.setWindowTitle(request.caption);
  // Markup in the text is shown as typed, not interpreted.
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
  // The order matters: button captions are handed out in this order, and it need not match the
  // order on screen.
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
  // A request naming no known button still gets OK, so the box can be answered.
  box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
  int captionIndex = 0;
  // Only requested buttons use up a caption: with Yes and Cancel requested and captions "Save" and
  // "Back", Yes becomes "Save" and Cancel becomes "Back". Buttons beyond the end of the list keep
  // their standard text.
  for (const Map& m : kMap)
    if ((request.buttons & m.bit) && captionIndex < request.buttonCaptions.size())
      box.button(m.button)->setText(request.buttonCaptions[captionIndex++]);
  const int pressed = box.exec();
  for (const Map& m : kMap)
    if (pressed == m.button) return {m.result, {}};
  // Reached only when the result matches no table entry; it counts as Cancel if that was offered,
  // otherwise as OK.
  return {(request.buttons & mbCancel) ? mrCancel : mrOk, {}};
}
}  // namespace

PromptAnswer WidgetPromptAnswerer(const PromptRequest& request) {
  return answerOver(activeOwner(), request);
}

PromptAnswerer FocusFollowingPromptAnswerer() {
  // The modeless window that had the input focus last; modal ones are found while they are open.
  auto lastFocused = std::make_shared<QPointer<QWidget>>();
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [lastFocused](QWidget*, QWidget* now) {
    // A null `now`, as when the whole application loses the focus, leaves the remembered window in
    // place.
    if (now && now->window()->windowModality() == Qt::NonModal) *lastFocused = now->window();
  });
  return [lastFocused](const PromptRequest& request) {
    QWidget* owner = activeOwner();
    // The remembered window is only a fallback, and a hidden one is passed over so that the box
    // does not belong to a window out of sight.
    if (!owner && *lastFocused && (*lastFocused)->isVisible()) owner = *lastFocused;
    return answerOver(owner, request);
  };
}
