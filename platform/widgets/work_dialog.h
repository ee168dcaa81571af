// TWorkDialog: runs network work on a worker thread while a small modal window shows what is
// being done and offers Cancel; the program's other windows keep repainting meanwhile.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>

class QLabel;
class QPushButton;

// What the work sees: the flag that Cancel sets (hand it to the HTTP clients) and a way to say
// what it is doing. Status may be called from any thread.
class TWorkContext {
 public:
  virtual ~TWorkContext() = default;
  const std::atomic<bool>* CancelFlag() const { return &cancelled_; }
  bool Cancelled() const { return cancelled_.load(); }
  virtual void Status(const QString& text) = 0;

 protected:
  std::atomic<bool> cancelled_{false};
};

class TWorkDialog : public QDialog {
  Q_OBJECT
 public:
  // Runs `work` off the window's thread and returns once it has ended: true when it ran to its
  // end, false when the user cancelled. An exception from the work is raised again here, unless
  // the user cancelled (the work then ends by failing, which is no news to the user).
  static bool Run(QWidget* parent, const QString& title, const QString& status,
                  const std::function<void(TWorkContext&)>& work);

  QLabel* lblStatus = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void reject() override;  // Escape and the window's close box cancel, as the button does

 private:
  TWorkDialog(QWidget* parent, const QString& title, const QString& status);
  void Cancel();
  class Context;
  Context* context_ = nullptr;
  bool finished_ = false;
};

// "Sent 12 KB of 300 KB": bytes as the progress of a transfer.
QString TransferText(const QString& verb, qint64 done, qint64 total);
