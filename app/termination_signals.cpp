// The termination signals: the handler only writes the signal's number into a socket (all it
// may do safely); a notifier on the window's thread reads it.
#include "app/termination_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <mutex>

namespace {
// [0] is written by the handler, [1] read on the window's thread. Both stay open until the
// process ends: a handler may run at any moment until then.
int signalSockets[2] = {-1, -1};

void onSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  // A full socket drops the byte: the signals before it are still to be read.
  [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
  errno = saved;
}

bool installHandlers() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSockets) != 0)
    return false;
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    // One ignored at start stays ignored, as under nohup or in a script's background job.
    struct sigaction before = {};
    if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
  return true;
}
}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> heard, QObject* parent)
    : QObject(parent), heard_(std::move(heard)) {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] { installed = installHandlers(); });
  if (!installed) return;
  notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::Read);
}

void TTerminationSignals::Read() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(signalSockets[1], bytes, sizeof bytes);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i)
      if (heard_) heard_(bytes[i]);
  }
}
