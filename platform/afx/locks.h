// CCriticalSection, CMutex, CEvent and CSingleLock over the standard thread primitives.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/afx/types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;

// What CSingleLock holds. Lock returns false when the timeout (ms) passed first.
class CSyncObject {
 public:
  virtual ~CSyncObject() = default;
  virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
  virtual BOOL Unlock() = 0;
};

// Recursive; the timeout is not used, as with a Windows critical section.
class CCriticalSection : public CSyncObject {
 public:
  BOOL Lock(DWORD timeout = INFINITE) override;
  BOOL Unlock() override;

 private:
  std::recursive_mutex mutex_;
};

// Recursive, within this process; the owning thread must unlock as often as it locked.
class CMutex : public CSyncObject {
 public:
  explicit CMutex(BOOL initiallyOwn = FALSE);
  BOOL Lock(DWORD timeout = INFINITE) override;
  BOOL Unlock() override;

 private:
  std::recursive_timed_mutex mutex_;
};

// Lock waits until the event is set. An auto-reset event lets one waiter through and resets;
// a manual-reset event stays set until ResetEvent.
class CEvent : public CSyncObject {
 public:
  explicit CEvent(BOOL initiallySet = FALSE, BOOL manualReset = FALSE);
  BOOL SetEvent();
  BOOL ResetEvent();
  BOOL Lock(DWORD timeout = INFINITE) override;
  BOOL Unlock() override { return TRUE; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_;
  bool manual_;
};

// Holds one lock on object for a scope; the destructor unlocks what it still holds.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  ~CSingleLock();
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

  // Locking again while locked keeps the one lock and returns true.
  BOOL Lock(DWORD timeout = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() const { return locked_; }

 private:
  CSyncObject* object_;
  bool locked_ = false;
};
