// Playing animated GIFs: timing, loops, disposal composition and the calls to the GUI thread.
#include "codecs/gif/gif_painter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "codecs/gif/gif_image.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"

// --- event and clock ---------------------------------------------------------------------------

void TAutoResetEvent::Set() {
  {
    // Changing the flag under the mutex keeps a waiter from missing it between testing the flag
    // and going to sleep.
    std::lock_guard<std::mutex> lock(m_);
    set_ = true;
  }
  cv_.notify_one();
}

bool TAutoResetEvent::Wait(int ms) {
  std::unique_lock<std::mutex> lock(m_);
  // The flag is tested before sleeping, so a Set that came earlier ends the wait at once, and a
  // spurious wake-up does not end it.
  if (ms < 0)
    cv_.wait(lock, [&] { return set_; });
  else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return set_; }))
    return false;
  // Reset under the same lock: one Set releases one wait, and two Sets before a wait count as one.
  set_ = false;
  return true;
}

bool TAutoResetEvent::TryTake() {
  std::lock_guard<std::mutex> lock(m_);
  const bool was = set_;
  set_ = false;
  return was;
}

qint64 TPainterClock::NowMs() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed. Only differences between its
  // values mean anything.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TPainterClock::WaitOn(TAutoResetEvent& event, int ms) { return event.Wait(ms); }

void TPainterClock::SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// --- calls to the GUI thread -------------------------------------------------------------------

struct TGUICallQueue::Item {
  const void* owner = nullptr;
  std::function<void()> call;
  bool blocking = false;
  bool started = false;
  bool done = false;
  // Written before done is set under the lock and read only after done was seen under it, so the
  // waiting thread gets a complete value.
  std::exception_ptr error;
};

TGUICallQueue::TGUICallQueue() = default;
TGUICallQueue::~TGUICallQueue() = default;

void TGUICallQueue::Wake() {
  // One posted event drains everything queued until it runs.
  if (wakePosted_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before draining: an item queued while Drain runs then posts a new event.
        // Clearing it afterwards could leave such an item without a wake-up.
        wakePosted_ = false;
        Drain();
      },
      Qt::QueuedConnection);
}

// Must not be called on the GUI thread, which would then wait for a call that only it can run.
bool TGUICallQueue::Call(const void* owner, std::function<void()> call) {
  auto item = std::make_shared<Item>();
  item->owner = owner;
  item->call = std::move(call);
  item->blocking = true;
  std::unique_lock<std::mutex> lock(m_);
  auto cancelled = [&] {
    return std::find(cancelled_.begin(), cancelled_.end(), owner) != cancelled_.end();
  };
  // Tested under the same lock that guards the push, so either this sees the cancellation or
  // Cancel finds the item in the queue.
  if (cancelled()) return false;
  items_.push_back(item);
  lock.unlock();
  Wake();
  lock.lock();
  // Once the call has started, cancelling no longer ends the wait: the call may use variables on
  // this thread's stack, as the lambda in Fire does.
  cv_.wait(lock, [&] { return item->done || (!item->started && cancelled()); });
  if (!item->done) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    return false;
  }
  if (item->error) std::rethrow_exception(item->error);
  return true;
}

void TGUICallQueue::Post(const void* owner, std::function<void()> call) {
  auto item = std::make_shared<Item>();
  item->owner = owner;
  item->call = std::move(call);
  {
    std::lock_guard<std::mutex> lock(m_);
    items_.push_back(std::move(item));
  }
  Wake();
}

void TGUICallQueue::Cancel(const void* owner) {
  {
    std::lock_guard<std::mutex> lock(m_);
    // Each owner is entered once, however often it is cancelled, and stays until Forget, so that
    // its later Calls fail too.
    if (std::find(cancelled_.begin(), cancelled_.end(), owner) == cancelled_.end())
      cancelled_.push_back(owner);
    // Only blocking calls are dropped; posted ones still run. A call that has started has already
    // left the queue and is not affected.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const auto& i) { return i->owner == owner && i->blocking; }),
                 items_.end());
  }
  cv_.notify_all();
}

void TGUICallQueue::Forget(const void* owner) {
  std::lock_guard<std::mutex> lock(m_);
  cancelled_.erase(std::remove(cancelled_.begin(), cancelled_.end(), owner), cancelled_.end());
}

int TGUICallQueue::Drain() {
  // On any thread but the queue's own this does nothing and returns 0, so calls cannot run on the
  // wrong thread.
  if (QThread::currentThread() != thread()) return 0;
  int n = 0;
  for (;;) {
    std::shared_ptr<Item> item;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (items_.empty()) break;
      item = items_.front();
      items_.pop_front();
      // Taking the item and marking it started happen under one lock, so a cancelled Call cannot
      // return while its item is about to run.
      item->started = true;
    }
    try {
      // Runs without the lock, because the call may use the queue itself: an event handler that
      // calls StopPainting gets to Cancel, which locks the same non-recursive mutex.
      item->call();
    } catch (...) {
      // A blocking caller gets the error back on its own thread; a posted call has nobody.
      item->error = std::current_exception();
    }
    ++n;
    {
      std::lock_guard<std::mutex> lock(m_);
      item->done = true;
    }
    cv_.notify_all();
  }
  return n;
}

// --- painter -----------------------------------------------------------------------------------

namespace {
const TGIFGraphicControlExtension* ControlOf(const TGIFSubImage& f) { return f.ControlExtension(); }

// Source mode replaces the pixels, alpha included, instead of blending, so nothing of the old
// picture shows through transparent parts of src.
void CopyInto(QImage& dest, const QPoint& at, const QImage& src) {
  QPainter p(&dest);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(at, src);
}
}  // namespace

TGIFPainter::TGIFPainter(TGIFImage& image, std::uint16_t options, const QRect& rect,
                         std::shared_ptr<QImage> target, TGIFPainter** ref)
    : image_(&image), options_(options), rect_(rect), ref_(ref) {
  if (options & gifpaint::ValidateCanvas)
    weakTarget_ = target;
  else
    target_ = target;
  clock_ = image.PainterClock ? image.PainterClock : std::make_shared<TPainterClock>();
  speed_ = image.PlaybackSpeed;
  // Only a threaded animation of several frames with a speed of 0 or more gets an event to wait
  // on. Run tests for null, and with a negative speed a threaded painter does not wait at all.
  if ((options & gifpaint::Threaded) && (options & gifpaint::Animate) &&
      image.Frames().GetCount() > 1 && speed_ >= 0)
    event_ = std::make_unique<TAutoResetEvent>();
  if (image.BackgroundFillColor != clr::None)
    backgroundColor_ = image.BackgroundFillColor;
  else if (image.GetGlobalColorMap().Count() == 0)
    backgroundColor_ = syscolor::Window;
  else
    backgroundColor_ = image.GetBackgroundColor();

  // These flags decide whether buffers are needed. If no frame has disposal 2 or 3 and ClearOnLoop
  // is off, backup_ stays null and Run draws straight into the target with DoPaint.
  bool restoreBackground = options & gifpaint::ClearOnLoop, restorePrevious = false;
  for (const auto& f : image.Frames())
    if (const auto* g = ControlOf(*f)) {
      restoreBackground |= g->GetDisposal() == 2;
      restorePrevious |= g->GetDisposal() == 3;
    }
  const QImage* t = target.get();
  auto copyOfTarget = [&] {
    QImage c(rect.size(), QImage::Format_ARGB32_Premultiplied);
    c.fill(toQRgb(backgroundColor_));
    if (t) CopyInto(c, QPoint(0, 0), t->copy(rect));
    return c;
  };
  // Kept apart from backup_, which changes with the frames: this copy stays as the target was
  // before playing, and RestoreArea puts back its pixels.
  if (restoreBackground && (options & gifpaint::Transparent)) background_ = copyOfTarget();
  if (restoreBackground || restorePrevious) {
    backup_ = copyOfTarget();
    frameBuffer_ = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
  }
}

TGIFPainter::~TGIFPainter() {
  // The thread releases its resources itself as its last step, so it is only joined here. A
  // threaded painter should be destroyed only when its playing is over: a thread blocked in Call
  // would wait for the very thread that waits here.
  if (thread_) thread_->wait();
  if (!Threaded()) ReleaseResources();
  if (queue_) queue_->Forget(this);
}

QImage* TGIFPainter::LockTarget() {
  if (target_) return target_.get();
  // With ValidateCanvas the owner may drop the target at any time: that ends the painter.
  auto t = weakTarget_.lock();
  return t.get();
}

void TGIFPainter::StartPainting() {
  if (thread_ && !threadStarted_ && !finished_) {
    threadStarted_ = true;
    // 0 to 6 are the priorities from idle to time-critical; 3 is normal. The clamp keeps out 7,
    // which means inherit and is not a level of its own.
    const int p = image_ ? std::clamp(image_->PainterPriority, 0, 6) : 3;
    thread_->start(QThread::Priority(p));
  }
}

void TGIFPainter::StopPainting() {
  // Set before the event and the queue are touched, so that a thread woken by either already finds
  // it true and leaves its loop.
  terminated_ = true;
  if (Threaded()) {
    if (event_) event_->Set();
    if (queue_) queue_->Cancel(this);
    // A painter that was never started has no thread to end it.
    if (!threadStarted_ && !finished_) ReleaseResources();
  }
}

// Returns nothing when the step was cancelled or skipped, so Run tests terminated_ after its
// calls. An exception thrown by the step comes out here and ends in Execute.
void TGIFPainter::RunSynchronized(const std::function<void()>& step) {
  if (terminated_) return;
  if (Threaded() && queue_)
    queue_->Call(this, step);
  else
    step();
}

void TGIFPainter::Fire(const TGIFPaintEvent& event) {
  if (event) RunSynchronized([&] { event(this); });
}

void TGIFPainter::ReportError(const QString& message) {
  error_ = message;
  // The GUI thread shows it, as the application's handler would; nothing is raised later.
  if (Threaded() && queue_)
    queue_->Post(nullptr, [message] { prompt::ShowMessage(message); });
  else
    prompt::ShowMessage(message);
}

void TGIFPainter::Execute() {
  // Errors of event handlers and drawing steps arrive here too, since Call raises them again on
  // this thread. None may leave the thread's function, as that would end the program.
  try {
    Run();
  } catch (const std::exception& e) {
    terminated_ = true;
    ReportError(ExceptionText(e));
  } catch (...) {
    terminated_ = true;
    ReportError(QStringLiteral("The animation stopped because of an unknown error."));
  }
}

void TGIFPainter::Run() {
  const bool threaded = Threaded();
  activeImage_ = 0;
  Fire(OnAnimationStart);
  started_ = false;
  // One pass is the default. A positive count drops by one after each pass; -1 never reaches 0 and
  // so plays on until stopped.
  int loops = 1, loopStart = 0;
  bool loopSeen = false;
  int wait = threaded ? 0 : 1;  // delay units before the active frame
  oldDisposal_ = 1;
  qint64 last = clock_->NowMs(), previousWait = 0;
  while ((loops != 0 || (options_ & gifpaint::LoopInfinitely)) && !terminated_) {
    // Later passes begin at the frame that carried the loop extension, so frames before it play
    // only once.
    activeImage_ = loopStart;
    if (started_) Fire(OnAnimationLoop);
    do {
      const int i = activeImage_;
      if (!image_ || i < 0 || i >= image_->Frames().GetCount() || terminated_) break;
      const TGIFSubImage& frame = *image_->Frames()[i];
      if (frame.GetEmpty()) break;
      if (wait < 1) {
        QThread::yieldCurrentThread();
      } else {
        // Rendering before the wait lets the wait absorb its time.
        frame.GetBitmap();
        const qint64 now = clock_->NowMs();
        qint64 ms;
        // At speed 0 a threaded painter waits on its event without limit, which holds the picture
        // until StopPainting. An unthreaded one has no event and waits 12000 ms instead.
        if (speed_ < 1) {
          ms = threaded ? -1 : gifpaint::OverflowWait;
        } else {
          // Half of the time lost since the last wait is taken off this one. With a delay of 10
          // units (120 ms), 140 ms gone by and 120 planned, half is 10, leaving 110 ms at speed
          // 100 and 55 at speed 200. The division rounds to nearest.
          const qint64 half = (now - last - previousWait) / 2;
          const qint64 num = (qint64(wait) * gifpaint::DelayMultiplier - half) * 100;
          const qint64 v = (num >= 0 ? num + speed_ / 2 : num - speed_ / 2) / speed_;
          if (v > INT_MAX || v < INT_MIN) {
            ms = gifpaint::OverflowWait;
            previousWait = 0;
          } else {
            ms = v;
            previousWait = v;
          }
        }
        last = now;
        if (threaded) {
          if (ms > 0 || speed_ == 0) {
            const bool woken = event_ ? clock_->WaitOn(*event_, ms > 0 ? int(ms) : -1) : false;
            if (!event_ && ms > 0) clock_->SleepMs(int(ms));
            if (woken) {
              // A wait cut short did not use its planned time, so the measuring starts afresh
              // instead of correcting by a wrong amount.
              previousWait = 0;
              last = clock_->NowMs();
            }
          }
        } else {
          if (ms < 1) ms = 1;
          // Sleeping in slices of at most 100 ms keeps the GUI alive and lets a handler stop the
          // painter in between. At least 1 ms is taken off each time, so the loop ends even if the
          // clock stands still.
          while (ms > 0 && !terminated_) {
            const qint64 t0 = clock_->NowMs();
            clock_->SleepMs(int(std::min<qint64>(ms, 100)));
            ms -= std::max<qint64>(1, clock_->NowMs() - t0);
            if (QCoreApplication::instance()) {
              if (QCoreApplication::closingDown()) terminated_ = true;
              QCoreApplication::processEvents();
            }
          }
        }
      }
      if (terminated_) break;
      Fire(OnFramePaint);
      if (terminated_) break;
      disposal_ = 1;
      for (const auto& e : frame.ExtensionList()) {
        // Only the first loop extension counts. A count of 3 gives three passes, this one
        // included, if Animate and Loop are set. A count of 0 becomes endless for a threaded
        // painter; an unthreaded one stops after this pass unless LoopInfinitely is set.
        if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(e.get()); loop && !loopSeen) {
          loopSeen = true;
          loops = (loop->LoopCount == 0 || (options_ & gifpaint::LoopInfinitely)) && threaded
                      ? -1
                      : loop->LoopCount;
          loopStart = i;
        } else if (auto* g = dynamic_cast<const TGIFGraphicControlExtension*>(e.get())) {
          disposal_ = g->GetDisposal();
        }
      }
      RunSynchronized([this] {
        if (!backup_.isNull())
          DoPaintFrame();
        else
          DoPaint();
      });
      oldDisposal_ = disposal_;
      if (terminated_) break;
      const auto* g = ControlOf(frame);
      // The delay applies before the next frame. At speed 100, a missing or zero delay gives 10
      // units or 120 ms, the minimum of 3 gives 36 ms, and the unthreaded maximum of 1000 gives 12
      // seconds.
      wait = g && g->GetDelay() != 0 ? g->GetDelay() : gifpaint::DefaultDelay;
      wait = std::max(wait, gifpaint::MinimumDelay);
      if (!threaded) wait = std::min(wait, gifpaint::MaximumDelay);
      Fire(OnFramePainted);
      if (terminated_) break;
      // A handler may have chosen another frame through SetActiveImage; that choice is kept, and
      // only an unchanged index moves on.
      if (activeImage_ == i) activeImage_ = i + 1;
    } while (options_ & gifpaint::Animate);
    if (loops > 0) --loops;
    if (!((options_ & gifpaint::Animate) && (options_ & gifpaint::Loop))) break;
  }
  activeImage_ = -1;
  // Fire does nothing once terminated_ is set, so this event comes only when the animation ran out
  // by itself, not after a stop or an error.
  Fire(OnAnimationEnd);
}

void TGIFPainter::DoPaint() {
  QImage* target = LockTarget();
  if (!target || !image_) {
    terminated_ = true;
    return;
  }
  {
    // The inner block ends the QPainter before OnChange runs, so a handler can paint on the target
    // itself.
    QPainter p(target);
    image_->Frames()[activeImage_]->Draw(p, rect_, options_ & gifpaint::Tile,
                                         options_ & gifpaint::Transparent);
  }
  started_ = true;
  if (image_->OnChange) image_->OnChange();
}

void TGIFPainter::RestoreArea(QImage& buffer, int frameIndex) {
  if (!image_ || frameIndex >= image_->Frames().GetCount()) return;
  const TGIFSubImage& f = *image_->Frames()[frameIndex];
  const QRect bufferRect(QPoint(0, 0), buffer.size());
  std::vector<QRect> areas;
  if (options_ & gifpaint::Tile) {
    // A step of at least 1 keeps the loops finite for an image without size. With a buffer 100
    // wide, an image 40 wide and a frame at left 10, the copies start at 10, 50 and 90.
    const int sw = std::max(1, image_->GetWidth()), sh = std::max(1, image_->GetHeight());
    for (int y = f.Top(); y < bufferRect.height(); y += sh)
      for (int x = f.Left(); x < bufferRect.width(); x += sw)
        areas.emplace_back(x, y, f.Width(), f.Height());
  } else {
    areas.push_back(f.ScaleRect(bufferRect));
  }
  QPainter p(&buffer);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& a : areas) {
    // background_ has the buffer's size and origin, so the same rectangle serves as source and
    // destination.
    if ((options_ & gifpaint::Transparent) && !background_.isNull())
      p.drawImage(a.topLeft(), background_, a);
    else
      p.fillRect(a, QColor::fromRgba(toQRgb(backgroundColor_)));
  }
}

// Between frames backup_ holds the picture the next frame is drawn over, with the last frame's
// disposal already applied. The target may still show a frame that is due to vanish.
void TGIFPainter::DoPaintFrame() {
  QImage* target = LockTarget();
  if (!target || !image_) {
    terminated_ = true;
    return;
  }
  const int index = activeImage_;
  const TGIFSubImage& f = *image_->Frames()[index];
  const bool tile = options_ & gifpaint::Tile, transparent = options_ & gifpaint::Transparent;
  // Reserved disposal values play as "leave in place".
  const int d = disposal_ >= 0 && disposal_ <= 3 ? disposal_ : 1;
  const int od = oldDisposal_ >= 0 && oldDisposal_ <= 3 ? oldDisposal_ : 1;
  if ((options_ & gifpaint::ClearOnLoop) && index == 0) RestoreArea(backup_, 0);
  const QRect local(QPoint(0, 0), rect_.size());
  // After a frame left in place the target already equals backup_, so this frame can be drawn
  // directly on it. After disposal 2 or 3 the target still shows the old frame, and the picture
  // must be rebuilt from the backup below.
  if (d == 3 && od <= 1) {
    // The backup keeps the picture from before this frame.
    QPainter p(target);
    p.setClipRect(rect_);
    f.Draw(p, rect_, tile, transparent);
  } else {
    QImage* canvas = &backup_;
    if (d == 3) {
      frameBuffer_ = backup_.copy();
      canvas = &frameBuffer_;
    }
    {
      QPainter p(canvas);
      f.Draw(p, local, tile, transparent);
    }
    CopyInto(*target, rect_.topLeft(), *canvas);
    // Done after the copy to the target, so the frame stays visible for its delay and is missing
    // only from what the next frame builds on.
    if (d == 2) RestoreArea(backup_, index);
  }
  started_ = true;
  if (image_->OnChange) image_->OnChange();
}

void TGIFPainter::ReleaseResources() {
  TGIFImage* image = image_;
  if (image) {
    TGIFPainterList& list = image->Painters();
    std::lock_guard<std::recursive_mutex> lock(list.Lock);
    // Cleared only if it still points here, as the caller's variable may have been given another
    // painter since.
    if (ref_ && *ref_ == this) *ref_ = nullptr;
    list.Painters.erase(std::remove(list.Painters.begin(), list.Painters.end(), this),
                        list.Painters.end());
    image_ = nullptr;
  }
  background_ = backup_ = frameBuffer_ = QImage();
  // Set last: from then on ProcessPainterCalls may take the painter and destroy it, so the thread
  // must not use its members afterwards.
  finished_ = true;
}

// --- the image's painters ----------------------------------------------------------------------

TGIFPainter* TGIFImage::CreatePainter(TGIFPainter** ref, std::shared_ptr<QImage> target,
                                      std::uint16_t options, const QRect& rect) {
  if (GetEmpty() || rect.isEmpty()) {
    if (ref) *ref = nullptr;
    return nullptr;
  }
  // A single frame has nothing to time, so it is drawn within this call, and the caller gets null
  // even if it asked for a thread.
  if (frames_.GetCount() == 1) options &= std::uint16_t(~(gifpaint::Threaded | gifpaint::Animate));
  auto painter = std::make_unique<TGIFPainter>(*this, options, rect, std::move(target), ref);
  TGIFPainter* p = painter.get();
  p->OnAnimationStart = OnAnimationStart;
  p->OnFramePaint = OnFramePaint;
  p->OnFramePainted = OnFramePainted;
  p->OnAnimationLoop = OnAnimationLoop;
  p->OnAnimationEnd = OnAnimationEnd;
  TGIFPainterList& list = *painters_;
  if (options & gifpaint::Threaded) {
    // A QObject belongs to the thread that makes it, and Drain works only there, so the first
    // threaded painter must be created on the GUI thread.
    if (!list.Queue) list.Queue = std::make_unique<TGUICallQueue>();
    p->queue_ = list.Queue.get();
    // The thread is only prepared here; nothing plays until StartPainting. The list owns the
    // painter, and the returned pointer does not.
    p->thread_.reset(QThread::create([p] {
      p->Execute();
      p->ReleaseResources();
    }));
    std::lock_guard<std::recursive_mutex> lock(list.Lock);
    if (ref) *ref = p;
    list.Painters.push_back(p);
    list.Owned.push_back(std::move(painter));
    return p;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(list.Lock);
    if (ref) *ref = p;
    list.Painters.push_back(p);
  }
  // Blocks until the animation ends. The painter is already in the list and in ref, so handlers
  // running meanwhile can find and stop it.
  p->Execute();
  painter.reset();  // the unthreaded painter ends with its run
  if (ref) *ref = nullptr;
  return nullptr;
}

void TGIFImage::ProcessPainterCalls() const {
  TGIFPainterList& list = *painters_;
  if (list.Queue) list.Queue->Drain();
  // Painters whose threads have ended are joined and freed here, on the GUI thread.
  std::vector<std::unique_ptr<TGIFPainter>> ended;
  {
    std::lock_guard<std::recursive_mutex> lock(list.Lock);
    // Finished painters are moved out under the lock but destroyed after it, so the lock is not
    // held while their threads are joined.
    for (auto& p : list.Owned)
      if (p->Finished()) ended.push_back(std::move(p));
    list.Owned.erase(std::remove(list.Owned.begin(), list.Owned.end(), nullptr), list.Owned.end());
  }
  ended.clear();
}

void TGIFImage::StopDrawPainter() {
  TGIFPainterList& list = *painters_;
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(list.Lock);
      TGIFPainter* p = list.DrawPainter;
      if (!p) break;
      const bool threaded = p->Threaded();
      p->StopPainting();
      // An unthreaded painter is running further up this same call stack and can end only after
      // this returns, so waiting for it would never finish.
      if (!threaded) break;
    }
    // Outside the lock, which the painter's thread needs in ReleaseResources to leave the list.
    ProcessPainterCalls();
    QThread::yieldCurrentThread();
  }
  ProcessPainterCalls();
  FreeBitmap();
}

void TGIFImage::StopAllPainters() {
  TGIFPainterList& list = *painters_;
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(list.Lock);
      if (list.Painters.empty()) break;
      bool threaded = false;
      // A copy: a painter that never started leaves the list as it is stopped.
      const std::vector<TGIFPainter*> painters = list.Painters;
      for (auto it = painters.rbegin(); it != painters.rend(); ++it) {
        threaded |= (*it)->Threaded();
        (*it)->StopPainting();
      }
      if (!threaded) break;
    }
    ProcessPainterCalls();
    QThread::yieldCurrentThread();
  }
  // Threads that have left the list are still finishing; join them all.
  std::vector<std::unique_ptr<TGIFPainter>> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(list.Lock);
    owned.swap(list.Owned);
  }
  owned.clear();
  // Runs what the ended threads had still posted, such as error messages.
  if (list.Queue) list.Queue->Drain();
  FreeBitmap();
}
