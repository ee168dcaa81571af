// The work window and its worker thread.
#include "platform/widgets/work_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <thread>

// Runs a piece of work on its own thread while a modal dialog keeps the window thread's event loop
// going. The work talks to the dialog through this context: status texts are queued to the
// window's thread, and cancelling sets an atomic flag that the work has to look at itself. When
// the work ends, a queued call closes the dialog, and Run then joins the thread and reports the
// outcome.
class TWorkDialog::Context : public TWorkContext {
 public:
  explicit Context(TWorkDialog* dialog) : dialog_(dialog) {}
  void Status(const QString& text) override {
    // Queued to the window's thread; dropped if the window is gone by then.
    QMetaObject::invokeMethod(
        dialog_, [d = dialog_, text] { d->lblStatus->setText(text); }, Qt::QueuedConnection);
  }
  void Cancel() { cancelled_ = true; }

 private:
  TWorkDialog* dialog_;
};

TWorkDialog::TWorkDialog(QWidget* parent, const QString& title, const QString& status)
    : QDialog(parent) {
  setObjectName(QStringLiteral("WorkDialog"));
  setWindowTitle(title);
  setModal(true);
  lblStatus = new QLabel(status, this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setTextFormat(Qt::PlainText);
  lblStatus->setWordWrap(true);
  lblStatus->setMinimumWidth(360);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblStatus);
  layout->addWidget(btnCancel, 0, Qt::AlignRight);
  connect(btnCancel, &QPushButton::clicked, this, &TWorkDialog::Cancel);
}

// Only asks the work to stop; the dialog stays open until it does. Further calls do nothing once
// the flag is set.
void TWorkDialog::Cancel() {
  if (!context_ || context_->Cancelled()) return;
  context_->Cancel();
  lblStatus->setText(QStringLiteral("Cancelling..."));
  btnCancel->setEnabled(false);
}

void TWorkDialog::reject() {
  // The window stays until the work has stopped; it closes itself then.
  if (finished_)
    QDialog::reject();
  else
    Cancel();
}

bool TWorkDialog::Run(QWidget* parent, const QString& title, const QString& status,
                      const std::function<void(TWorkContext&)>& work) {
  TWorkDialog dialog(parent, title, status);
  Context context(&dialog);
  dialog.context_ = &context;
  // Written by the worker and read only after join(), so it needs no lock.
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work(context);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog] {
          // Set on the window's thread, where reject() and the loop in Run read it, and before
          // done() so that the loop ends once exec() returns.
          dialog.finished_ = true;
          dialog.done(QDialog::Accepted);
        },
        Qt::QueuedConnection);
  });
  // exec() returns only through the finishing call above, which the worker always posts.
  while (!dialog.finished_) dialog.exec();
  // The worker holds references to locals of this function, so it must have ended before they go
  // out of scope.
  worker.join();
  // Checked before the error, so an exception from cancelled work is dropped. Work that completes
  // despite a Cancel also returns false.
  if (context.Cancelled()) return false;
  if (error) std::rethrow_exception(error);
  return true;
}

// Rounds up to whole KB: 0 bytes give 0, 1 byte gives 1 and 1025 bytes give 2. A total of zero or
// less counts as unknown and is left out.
QString TransferText(const QString& verb, qint64 done, qint64 total) {
  const auto kb = [](qint64 bytes) { return QString::number((bytes + 1023) / 1024); };
  if (total <= 0) return QStringLiteral("%1 %2 KB").arg(verb, kb(done));
  return QStringLiteral("%1 %2 KB of %3 KB").arg(verb, kb(done), kb(total));
}
