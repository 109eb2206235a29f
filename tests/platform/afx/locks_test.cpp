/*
 * Checks CMutex, CCriticalSection, CEvent and the scoped CSingleLock across threads. A thread may
 * take a recursive lock again, so whether one is held is probed from a second thread, through
 * OtherThreadGets. Threads are joined before their results are read and before the locals they use
 * go out of scope.
 */
#include "platform/afx/locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Whether another thread can take obj within timeout ms (it unlocks again when it did).
bool OtherThreadGets(CSyncObject& obj, DWORD timeout) {
  bool got = false;
  std::thread t([&] {
    got = obj.Lock(timeout) != FALSE;
    if (got) obj.Unlock();
  });
  t.join();
  return got;
}

}  // namespace

TEST(Locks, MutexIsRecursiveAndTimesOut) {
  CMutex m;
  ASSERT_TRUE(m.Lock());
  ASSERT_TRUE(m.Lock(0));
  EXPECT_FALSE(OtherThreadGets(m, 20));
  m.Unlock();
  EXPECT_FALSE(OtherThreadGets(m, 0));  // still held once
  m.Unlock();
  EXPECT_TRUE(OtherThreadGets(m, INFINITE));

  CMutex owned(TRUE);
  EXPECT_FALSE(OtherThreadGets(owned, 0));
  owned.Unlock();
  EXPECT_TRUE(OtherThreadGets(owned, 0));
}

TEST(Locks, CriticalSectionIsRecursive) {
  CCriticalSection cs;
  cs.Lock();
  cs.Lock();
  cs.Unlock();
  cs.Unlock();
  EXPECT_TRUE(OtherThreadGets(cs, INFINITE));
}

TEST(Locks, SingleLockReleasesAtScopeEnd) {
  CMutex m;
  {
    CSingleLock lock(&m, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    // Were this to add a second hold, one release at the end of the scope would not free m for the
    // check below.
    EXPECT_TRUE(lock.Lock());  // keeps the one lock
    EXPECT_FALSE(OtherThreadGets(m, 0));
  }
  EXPECT_TRUE(OtherThreadGets(m, 0));

  CSingleLock lock(&m);
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_TRUE(lock.Unlock());
  EXPECT_TRUE(lock.Lock(100));
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_TRUE(OtherThreadGets(m, 0));
}

TEST(Locks, SingleLockReportsATimeout) {
  CMutex m;
  m.Lock();
  std::thread t([&] {
    CSingleLock lock(&m);
    EXPECT_FALSE(lock.Lock(10));
    EXPECT_FALSE(lock.IsLocked());
  });
  // m stays held until the thread has given up, so its 10 ms wait can only time out.
  t.join();
  m.Unlock();
}

TEST(Locks, SharedCounterStaysExact) {
  CCriticalSection cs;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 10000; ++j) {
        CSingleLock lock(&cs, TRUE);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

TEST(Events, AutoResetLetsOneWaiterThrough) {
  CEvent e;
  EXPECT_FALSE(e.Lock(0));
  e.SetEvent();
  EXPECT_TRUE(e.Lock(0));
  EXPECT_FALSE(e.Lock(0));  // reset by the first waiter

  std::atomic<int> through{0};
  std::thread waiter([&] {
    if (e.Lock()) ++through;
  });
  // May come before the waiter gets to Lock; the event stays set until a waiter takes it, so the
  // wakeup is not lost.
  e.SetEvent();
  waiter.join();
  EXPECT_EQ(through, 1);

  CEvent initially(TRUE);
  EXPECT_TRUE(initially.Lock(0));
}

TEST(Events, ManualResetStaysSet) {
  // The second argument selects manual reset: one SetEvent lets all three waiters through, whether
  // or not they are waiting yet, and the event stays set until ResetEvent.
  CEvent e(FALSE, TRUE);
  std::atomic<int> through{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (e.Lock()) ++through;
    });
  e.SetEvent();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(through, 3);
  EXPECT_TRUE(e.Lock(0));
  e.ResetEvent();
  EXPECT_FALSE(e.Lock(0));
}
