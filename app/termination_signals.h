// TTerminationSignals: SIGTERM, SIGINT and SIGHUP heard on the window's thread, so the program
// ends through its own shutdown rather than wherever the signal found it.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
  Q_OBJECT
 public:
  // From now on the three signals are caught for the life of the process; while this object
  // lives, `heard` gets each one's number on the window's thread, in the order they came.
  explicit TTerminationSignals(std::function<void(int)> heard, QObject* parent = nullptr);

 private:
  void Read();
  std::function<void(int)> heard_;
  QSocketNotifier* notifier_ = nullptr;
};
