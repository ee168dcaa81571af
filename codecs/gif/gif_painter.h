// TGIFPainter: plays an animated GIF into a target bitmap, frame by frame with the frames'
// delays, disposal methods and loop count, on a thread of its own or inside the call.
//
// Threading: a threaded painter's thread only times, waits and renders frame bitmaps (the
// frames' bitmap caches are locked). Every drawing step and every event runs on the GUI thread
// through TGUICallQueue, which the GUI thread drains from its event loop and from the Stop
// calls and Draw, so that waiting for a painter never deadlocks.
#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/color.h"

class QThread;
class TGIFImage;
class TGIFPainter;

namespace gifpaint {
inline constexpr std::uint16_t Threaded = 0x0001;
inline constexpr std::uint16_t Transparent = 0x0002;
inline constexpr std::uint16_t Animate = 0x0004;
inline constexpr std::uint16_t Loop = 0x0008;
inline constexpr std::uint16_t LoopInfinitely = 0x0010;
inline constexpr std::uint16_t ValidateCanvas = 0x0020;
inline constexpr std::uint16_t DirectDraw = 0x0040;
inline constexpr std::uint16_t ClearOnLoop = 0x0080;
inline constexpr std::uint16_t Tile = 0x0100;
inline constexpr std::uint16_t Dither = 0x0200;
inline constexpr std::uint16_t AutoDither = 0x0400;

inline constexpr int DelayMultiplier = 12;  // ms per delay unit
inline constexpr int DefaultDelay = 10;     // units, for frames without a delay
inline constexpr int MinimumDelay = 3;
inline constexpr int MaximumDelay = 1000;   // unthreaded painters only
inline constexpr int OverflowWait = 12000;  // ms
}  // namespace gifpaint

// An auto-reset event: Set wakes one wait (or the next one).
class TAutoResetEvent {
 public:
  void Set();
  // Waits up to ms milliseconds (-1: no limit); true when signalled, false at time-out.
  bool Wait(int ms);
  // True when it was signalled (and resets it), without waiting.
  bool TryTake();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool set_ = false;
};

// The painter's time source; tests replace it to run animations without real waiting.
class TPainterClock {
 public:
  virtual ~TPainterClock() = default;
  virtual qint64 NowMs();
  // Waits on the event up to ms (-1: no limit); true when signalled.
  virtual bool WaitOn(TAutoResetEvent& event, int ms);
  virtual void SleepMs(int ms);
};

// Calls from painter threads to the GUI thread (the thread that made the queue).
class TGUICallQueue : public QObject {
  Q_OBJECT
 public:
  TGUICallQueue();
  ~TGUICallQueue() override;
  // Painter thread: runs `call` on the GUI thread and waits for it. False when the owner was
  // cancelled before the call started. An exception of the call is raised here again.
  bool Call(const void* owner, std::function<void()> call);
  // Any thread: runs `call` on the GUI thread later, without waiting.
  void Post(const void* owner, std::function<void()> call);
  // Drops the owner's queued calls; its waiting Call returns false; later ones at once.
  void Cancel(const void* owner);
  // The owner is gone: forgets that it was cancelled.
  void Forget(const void* owner);
  // GUI thread: runs every queued call; returns how many ran.
  int Drain();

 private:
  struct Item;
  void Wake();
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Item>> items_;
  std::vector<const void*> cancelled_;
  std::atomic<bool> wakePosted_{false};
};

using TGIFPaintEvent = std::function<void(TGIFPainter* sender)>;

// The image's painters, guarded by one lock.
struct TGIFPainterList {
  std::recursive_mutex Lock;
  std::vector<TGIFPainter*> Painters;               // from creation to ReleaseResources
  TGIFPainter* DrawPainter = nullptr;               // the painter Draw started
  std::vector<std::unique_ptr<TGIFPainter>> Owned;  // threaded painters until joined
  std::unique_ptr<TGUICallQueue> Queue;             // made on the GUI thread with the first painter
};

class TGIFPainter {
 public:
  // Made suspended; `ref`, when given, receives the painter and is cleared when it ends.
  TGIFPainter(TGIFImage& image, std::uint16_t options, const QRect& rect,
              std::shared_ptr<QImage> target, TGIFPainter** ref = nullptr);
  ~TGIFPainter();
  TGIFPainter(const TGIFPainter&) = delete;
  TGIFPainter& operator=(const TGIFPainter&) = delete;

  void StartPainting();
  // Ends the painter; a threaded one is woken from its wait at once.
  void StopPainting();
  void Execute();

  bool Threaded() const { return (options_ & gifpaint::Threaded) != 0; }
  bool Terminated() const { return terminated_; }
  bool Started() const { return started_; }
  bool Finished() const { return finished_; }
  int ActiveImage() const { return activeImage_; }
  void SetActiveImage(int i) { activeImage_ = i; }
  std::uint16_t Options() const { return options_; }
  const QRect& Rect() const { return rect_; }
  TGIFImage* Image() const { return image_; }
  int Speed() const { return speed_; }
  // The message of an error that ended the painter (also handed to the GUI thread).
  const QString& ErrorMessage() const { return error_; }

  TGIFPaintEvent OnAnimationStart, OnFramePaint, OnFramePainted, OnAnimationLoop, OnAnimationEnd;

 private:
  friend class TGIFImage;
  void Run();
  void RunSynchronized(const std::function<void()>& step);
  void Fire(const TGIFPaintEvent& event);
  void DoPaintFrame();
  void DoPaint();
  void RestoreArea(QImage& buffer, int frameIndex);
  void ReleaseResources();
  void ReportError(const QString& message);
  QImage* LockTarget();

  TGIFImage* image_;
  std::uint16_t options_;
  QRect rect_;
  std::shared_ptr<QImage> target_;    // kept alive, or
  std::weak_ptr<QImage> weakTarget_;  // with ValidateCanvas: the painter ends once it is gone
  TGIFPainter** ref_;
  std::shared_ptr<TPainterClock> clock_;
  std::unique_ptr<TAutoResetEvent> event_;
  std::unique_ptr<QThread> thread_;
  TGUICallQueue* queue_ = nullptr;

  std::atomic<int> activeImage_{-1};
  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  bool threadStarted_ = false;
  int disposal_ = 1, oldDisposal_ = 1;
  QImage background_, backup_, frameBuffer_;
  TColor backgroundColor_ = clr::White;
  int speed_ = 100;
  QString error_;
};
