#pragma once
// The order of the tray icon's shell calls, kept apart from the shell itself.
//
// The shell call (Shell_NotifyIconA) waits in a sent message, and while it waits its
// thread takes in messages sent to its windows ("TaskbarCreated", the end of the
// session); another thread may be in a shell call at the same time. So no lock is held
// across a shell call: a plain lock guards only the queue of wanted changes and the
// icon's record. The first thread with work becomes the one that makes the calls and
// works the queue until it is empty; a change asked for meanwhile, by another thread or
// by a handler running inside that thread's shell call, joins the queue and is made
// after the call under way. Nobody ever waits on the lock for the shell.
//
// Removal is final: once it was asked for, nothing adds the icon again. It is the one
// change made nested, at once, when asked for inside a shell call of the same thread:
// that comes from the end of the session, after whose handler the process may end.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/status_colours.h"

// One state of the icon as the shell gets it. A fresh icon has no picture and the tip
// "Quillory"; `window` and `callbackMessage` name the owner window and its message.
struct TrayIconLook {
  std::uintptr_t window = 0;
  unsigned callbackMessage = 0;
  bool picture = false;
  StatusColour colour = kColourWhite;
  int number = -1;
  std::string tip = "Quillory";
};

enum class TrayShellCall { kAdd, kModify, kDelete };

// Where a removal stands when Remove returns.
enum class TrayRemoval {
  kNoIcon,                   // there was no icon object
  kDone,                     // deleted by this call (nested in this thread's call under way)
  kAfterAnotherThreadsCall,  // another thread is inside a shell call: deleted by it after
};

class TrayIconCore {
 public:
  // `shell` makes one call and says whether the shell accepted it; `log` writes one line
  // (error or information). Both are called without any lock held, from whichever
  // thread works the queue, never two at a time.
  using Shell = std::function<bool(TrayShellCall call, const TrayIconLook& look)>;
  using Log = std::function<void(bool error, const char* text)>;
  TrayIconCore(Shell shell, Log log);
  TrayIconCore(const TrayIconCore&) = delete;
  TrayIconCore& operator=(const TrayIconCore&) = delete;

  // Makes the icon object (replacing an earlier one) and adds it fresh; `rebuilt` adds
  // the "TaskbarCreated" log line. False, and nothing done, once removal began.
  bool Create(std::uintptr_t window, unsigned callbackMessage, bool rebuilt);
  // Shows a new picture and tip; dropped when there is no icon object or removal began.
  // A change still waiting in the queue is replaced by a newer one.
  void Update(StatusColour colour, const std::string& tip, int number);
  // Deletes the icon object and closes the door behind it. Any thread; inside a shell
  // call of this thread, the deletion is made before this returns.
  TrayRemoval Remove();

  bool RemovalBegun() const;
  // True when no change waits and no shell call is under way.
  bool Idle() const;
  // A fresh start for a new run (tests): no object, removal not begun. Only while idle.
  void Reset();

 private:
  enum class Step { kCreate, kRebuild, kUpdate, kRemove };
  struct Change {
    Step step;
    TrayIconLook look;
  };
  using Lock = std::unique_lock<std::mutex>;

  void Enqueue(Change change, Lock& lock);
  // Works the queue when no other call is under way; says who makes the changes.
  TrayRemoval Work(Lock& lock);
  void Make(const Change& change);
  void AddFresh(const TrayIconLook& look);
  // One NIM_ADD; true when the shell accepted it.
  bool AddToShell(const TrayIconLook& look);
  void DeleteFromShell(const TrayIconLook& look);

  const Shell shell_;
  const Log log_;

  mutable std::mutex mutex_;
  std::deque<Change> queue_;
  bool removalBegun_ = false;
  bool object_ = false;  // as the callers see it, changes queued included
  TrayIconLook record_;  // owner window and message for the next update
  bool working_ = false;
  std::thread::id worker_;

  // Touched only by the thread working the queue (handed over under mutex_).
  bool shellObject_ = false;
  TrayIconLook shown_;
};
