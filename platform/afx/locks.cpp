/*
 * Blocking calls go to standard mutexes, or for events to a flag guarded by a mutex and a
 * condition variable. For CMutex and CEvent, INFINITE waits without limit and other timeouts
 * become timed waits in milliseconds. CSingleLock reaches them through CSyncObject and records
 * success in locked_, which decides whether its destructor releases anything.
 */
#include "platform/afx/locks.h"

#include <chrono>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

BOOL CCriticalSection::Lock(DWORD) {
  mutex_.lock();
  return TRUE;
}

BOOL CCriticalSection::Unlock() {
  mutex_.unlock();
  return TRUE;
}

CMutex::CMutex(BOOL initiallyOwn) {
  if (initiallyOwn) mutex_.lock();
}

BOOL CMutex::Lock(DWORD timeout) {
  if (timeout == INFINITE) {
    mutex_.lock();
    return TRUE;
  }
#if defined(__SANITIZE_THREAD__)
  // The C library's lock against the steady clock is one ThreadSanitizer does not intercept.
  __tsan_mutex_pre_lock(&mutex_, __tsan_mutex_try_lock);
  const bool got = mutex_.try_lock_for(std::chrono::milliseconds(timeout));
  __tsan_mutex_post_lock(&mutex_, got ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
  return got ? TRUE : FALSE;
#else
  return mutex_.try_lock_for(std::chrono::milliseconds(timeout)) ? TRUE : FALSE;
#endif
}

BOOL CMutex::Unlock() {
  mutex_.unlock();
  return TRUE;
}

CEvent::CEvent(BOOL initiallySet, BOOL manualReset) : set_(initiallySet), manual_(manualReset) {}

BOOL CEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  // With no waiter the flag stays set and the next Lock passes at once; two calls before that Lock
  // still let just one through an auto-reset event.
  if (manual_)
    cv_.notify_all();
  else
    cv_.notify_one();
  return TRUE;
}

BOOL CEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
  return TRUE;
}

BOOL CEvent::Lock(DWORD timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto isSet = [this] { return set_; };
  if (timeout == INFINITE)
    cv_.wait(lock, isSet);
  else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout), isSet))
    return FALSE;
  // Cleared under the mutex that guarded the test, so two waiters cannot both consume one signal.
  if (!manual_) set_ = false;
  return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : object_(object) {
  if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
  if (!object_) return FALSE;
  // Takes a recursive object only once, so that the single Unlock balances it.
  if (!locked_) locked_ = object_->Lock(timeout) != FALSE;
  return locked_ ? TRUE : FALSE;
}

BOOL CSingleLock::Unlock() {
  if (!locked_) return TRUE;
  locked_ = false;
  return object_->Unlock();
}
