// Watches the work window that a command opens while it waits on the network. The command
// returns only once its work has ended, so the checks run from a timer inside the window's own
// event loop: proof in itself that the window's thread is free.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/widgets/work_dialog.h"

namespace testsupport {
class WorkWindowWatch {
 public:
  // `onBusy` runs every 20 ms while a work window shows; when it returns true, Cancel is clicked.
  // After `failSafeMs` Cancel is clicked anyway, so a broken build cannot hang the test.
  explicit WorkWindowWatch(std::function<bool(TWorkDialog&)> onBusy, int failSafeMs = 30000)
      : onBusy_(std::move(onBusy)), failSafeMs_(failSafeMs) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(20);
    clock.start();
  }

  QElapsedTimer clock;
  qint64 cancelledAtMs = -1;  // on `clock`
  bool failSafeFired = false;
  int ticksWhileBusy = 0;
  QStringList statuses;  // every status text shown, in order, without repeats

 private:
  void Tick() {
    auto* work = qobject_cast<TWorkDialog*>(QApplication::activeModalWidget());
    if (!work || cancelledAtMs >= 0) return;
    ++ticksWhileBusy;
    const QString status = work->lblStatus->text();
    if (statuses.isEmpty() || statuses.last() != status) statuses << status;
    const bool late = clock.elapsed() > failSafeMs_;
    if (late || onBusy_(*work)) {
      failSafeFired = late;
      cancelledAtMs = clock.elapsed();
      QTest::mouseClick(work->btnCancel, Qt::LeftButton);
    }
  }

  std::function<bool(TWorkDialog&)> onBusy_;
  int failSafeMs_;
  QTimer timer_;
};
}  // namespace testsupport
