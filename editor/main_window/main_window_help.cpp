// Help for the whole program: F1 in any window and the Help menu reach the main window's router,
// which opens the page of the active tab or of the window's own help context.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/prompt.h"
#include "platform/shell.h"

namespace {
// Sees F1 before any window does, so every window gets help without a handler of its own. The
// window holds it and frees it before its own members go (see ~TForm1).
class THelpKeyFilter : public QObject {
 public:
  explicit THelpKeyFilter(TForm1* form) : form_(form) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() == form_) {
      form_->Index1Click();
    } else {
      bool callHelp = true;
      form_->ShowHelpTopic(help::HELP_CONTEXT, form_->HelpContextFor(widget->window(), widget),
                           callHelp);
    }
    return true;
  }

 private:
  TForm1* form_;
};

QString publisherPage(const QString& page) {
  QString site = DataModule1 ? DataModule1->PublisherWebSite : QString();
  if (!site.endsWith(u'/')) site += u'/';
  return site + page;
}
}  // namespace

void TForm1::SetupHelp() {
  helpKeyFilter_ = std::make_unique<THelpKeyFilter>(this);

  // The Help menu: the topic of the active tab first, About last.
  auto add = [this](const char* name, const QString& caption, void (TForm1::*handler)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    mnuHelp->insertAction(About1, action);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  // The key is shown, not bound: the filter above answers F1 in every window alike.
  Index1 = add("Index1", QStringLiteral("&Index\tF1"), &TForm1::Index1Click);
  HelpSixtySecondQuickStartGuide1 =
      add("HelpSixtySecondQuickStartGuide1", QStringLiteral("60 Second Quick Start Guide"),
          &TForm1::HelpSixtySecondQuickStartGuide1Click);
  mnuHelp->insertSeparator(About1);
  QuorvexWebsite1 = add("QuorvexWebsite1", QStringLiteral("&Quorvex Website (web)"),
                        &TForm1::QuorvexWebsite1Click);
  FrequentlyAskedQuestions1 =
      add("FrequentlyAskedQuestions1", QStringLiteral("Frequently Asked Questions (web)"),
          &TForm1::FrequentlyAskedQuestions1Click);
  Tutorials1 = add("Tutorials1", QStringLiteral("Tutorials (web)"), &TForm1::Tutorials1Click);
  HelpCheckforNewVersion1 =
      add("HelpCheckforNewVersion1", QStringLiteral("&Check for New Version (web)"),
          &TForm1::HelpCheckforNewVersion1Click);
  mnuHelp->insertSeparator(About1);

  suiButtonHelp = new QPushButton(QStringLiteral("Help"), suiTabSheet1);
  suiButtonHelp->setObjectName(QStringLiteral("suiButtonHelp"));
  suiButtonHelp->setGeometry(20, 140, 120, 32);
  connect(suiButtonHelp, &QPushButton::clicked, this, &TForm1::Button18Click);
}

bool TForm1::ShowHelpTopic(int Command, int Data, bool& CallHelp) {
  return help::ShowHelpTopic(Command, Data, CallHelp);
}

int TForm1::ActiveTabHelpContext() const {
  const QWidget* page = suiPageControl1->currentWidget();
  if (page == suiTabSheet2) return 14;
  if (page == suiTabSheet3) return 15;
  if (page == suiTabSheet5) return 26;
  if (page == suiTabSheet6) return 17;
  if (page == suiTabSheet7 || page == suiTabSheet8) return 18;
  if (page == suiTabSheet11) return 27;
  if (page == suiTabSheet10) return 19;
  return 0;
}

int TForm1::HelpContextFor(QWidget* window, QWidget* focus) const {
  if (window == this) return ActiveTabHelpContext();
  for (QWidget* w = focus; w; w = w->parentWidget()) {
    if (const int context = help::HelpContextOf(w); context >= 0) return context;
    if (w == window) break;
  }
  const int context = help::HelpContextOf(window);
  return context >= 0 ? context : 0;
}

void TForm1::Button18Click() {
  bool callHelp = true;
  ShowHelpTopic(help::HELP_CONTEXT, 0, callHelp);
}

void TForm1::Index1Click() {
  bool callHelp = true;
  ShowHelpTopic(help::HELP_CONTEXT, ActiveTabHelpContext(), callHelp);
}

void TForm1::HelpSixtySecondQuickStartGuide1Click() {
  // By its bare name, but in the program folder: the working folder of a desktop start is
  // anyone's guess.
  const QString guide = ProgramDirectory + QStringLiteral("quickstart.html");
  if (!QFileInfo(guide).isFile() || !shell::OpenDocument(guide))
    prompt::MessageDlg(QStringLiteral("Cannot open the help page \"%1\".").arg(guide),
                       TMsgDlgType::mtError, mbOK);
}

void TForm1::QuorvexWebsite1Click() { shell::OpenWebAddressOrTell(publisherPage(QString())); }

void TForm1::FrequentlyAskedQuestions1Click() {
  shell::OpenWebAddressOrTell(publisherPage(QStringLiteral("faq.html")));
}

void TForm1::Tutorials1Click() {
  shell::OpenWebAddressOrTell(publisherPage(QStringLiteral("tutorials.html")));
}

void TForm1::HelpCheckforNewVersion1Click() {
  if (DataModule1) DataModule1->CheckForNewVersion();
}
