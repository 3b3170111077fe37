#include "ui/tray_icon_core.h"

#include <utility>

TrayIconCore::TrayIconCore(Shell shell, Log log) : shell_(std::move(shell)), log_(std::move(log)) {}

bool TrayIconCore::Create(std::uintptr_t window, unsigned callbackMessage, bool rebuilt) {
  Lock lock(mutex_);
  if (removalBegun_) return false;
  record_ = TrayIconLook{};
  record_.window = window;
  record_.callbackMessage = callbackMessage;
  object_ = true;
  Enqueue({rebuilt ? Step::kRebuild : Step::kCreate, record_}, lock);
  Work(lock);
  return true;
}

void TrayIconCore::Update(StatusColour colour, const std::string& tip, int number) {
  Lock lock(mutex_);
  if (removalBegun_ || !object_) return;
  TrayIconLook look = record_;
  look.picture = true;
  look.colour = colour;
  look.number = number;
  look.tip = tip;
  Enqueue({Step::kUpdate, std::move(look)}, lock);
  Work(lock);
}

TrayRemoval TrayIconCore::Remove() {
  Lock lock(mutex_);
  removalBegun_ = true;
  const bool hadObject = std::exchange(object_, false);
  // Nothing queued before the removal may add or show the icon after it.
  queue_.clear();
  if (!hadObject) return TrayRemoval::kNoIcon;
  if (working_ && worker_ == std::this_thread::get_id()) {
    // Inside a shell call of this thread (the end of the session taken in meanwhile):
    // deleted now, nested in that call, since the process may end as soon as the
    // handler returns, before the call under way does. The shell gets this call after
    // the one it is answering; a call under way that adds the icon is answered first.
    lock.unlock();
    try {
      if (shellObject_) DeleteFromShell(shown_);
    } catch (...) {
      // A log line that could not be written.
    }
    return TrayRemoval::kDone;
  }
  Enqueue({Step::kRemove, record_}, lock);
  return Work(lock);
}

bool TrayIconCore::RemovalBegun() const {
  Lock lock(mutex_);
  return removalBegun_;
}

bool TrayIconCore::Idle() const {
  Lock lock(mutex_);
  return !working_ && queue_.empty();
}

void TrayIconCore::Reset() {
  Lock lock(mutex_);
  queue_.clear();
  removalBegun_ = false;
  object_ = false;
  shellObject_ = false;
  record_ = TrayIconLook{};
}

void TrayIconCore::Enqueue(Change change, Lock&) {
  // Only the newest picture matters: an update still waiting gives way to a newer one.
  if (change.step == Step::kUpdate && !queue_.empty() && queue_.back().step == Step::kUpdate) {
    queue_.back() = std::move(change);
    return;
  }
  queue_.push_back(std::move(change));
}

TrayRemoval TrayIconCore::Work(Lock& lock) {
  // A change asked for inside this thread's own call is made by the loop below after it
  // (Remove deals with its own case first).
  if (working_) return TrayRemoval::kAfterAnotherThreadsCall;
  working_ = true;
  worker_ = std::this_thread::get_id();
  while (!queue_.empty()) {
    const Change change = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      Make(change);
    } catch (...) {
      // A log line that could not be written; the queue goes on all the same.
    }
    lock.lock();
  }
  working_ = false;
  worker_ = std::thread::id();
  return TrayRemoval::kDone;
}

void TrayIconCore::Make(const Change& change) {
  switch (change.step) {
    case Step::kCreate:
    case Step::kRebuild:
      if (shellObject_) DeleteFromShell(shown_);
      // Removed for good inside that deletion: nothing may add the icon back.
      if (RemovalBegun()) return;
      AddFresh(change.look);
      if (change.step == Step::kRebuild) log_(false, "Tray icon rebuilt after crash");
      return;
    case Step::kUpdate:
      if (!shellObject_) return;
      shown_ = change.look;
      if (shell_(TrayShellCall::kModify, change.look)) return;
      // Removal began while the shell was busy: adding the icon back would outlive it.
      if (RemovalBegun()) return;
      // The shell has lost the icon: add it again with the new picture and tip.
      shell_(TrayShellCall::kDelete, change.look);
      log_(true, "Tray icon could not be modified");
      // Removed for good inside that deletion: nothing may add the icon back.
      if (RemovalBegun()) return;
      if (AddToShell(change.look)) {
        log_(false, "Tray icon rebuilt");
      } else {
        log_(true, "Tray icon could not be rebuilt");
      }
      return;
    case Step::kRemove:
      if (shellObject_) DeleteFromShell(shown_);
      return;
  }
}

void TrayIconCore::AddFresh(const TrayIconLook& look) {
  shellObject_ = true;
  shown_ = look;
  if (AddToShell(look)) {
    log_(false, "Tray icon created");
  } else {
    log_(true, "Tray icon could not be created");
  }
}

bool TrayIconCore::AddToShell(const TrayIconLook& look) {
  const bool removedBefore = RemovalBegun();
  const bool added = shell_(TrayShellCall::kAdd, look);
  // The removal made inside this call deleted the icon nested in it, and the shell may
  // have taken that deletion before this add: deleted once more, so that no icon is
  // left behind the removal. A modify cannot add an icon, and needs no such care.
  if (!removedBefore && RemovalBegun()) shell_(TrayShellCall::kDelete, look);
  return added;
}

void TrayIconCore::DeleteFromShell(const TrayIconLook& look) {
  shellObject_ = false;
  if (shell_(TrayShellCall::kDelete, look)) {
    log_(false, "Tray icon removed");
  } else {
    log_(true, "Tray icon could not be removed");
  }
}
