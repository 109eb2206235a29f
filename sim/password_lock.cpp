/*
 * Keeps a mutex-guarded count of wrong passwords in a row per user and compares it with the lock
 * threshold.
 */
#include "sim/password_lock.h"

namespace sim {

bool PasswordLock::Locked(const std::string& user) const { return Failures(user) >= kPasswordTriesBeforeLock; }

bool PasswordLock::Count(const std::string& user, bool right) {
  std::lock_guard lock(m_mutex);
  int& n = m_failures[user];
  // A locked account stays locked, even for a right password.
  if (n >= kPasswordTriesBeforeLock) return false;
  n = right ? 0 : n + 1;
  return n == kPasswordTriesBeforeLock;
}

int PasswordLock::Failures(const std::string& user) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_failures.find(user);
  return it != m_failures.end() ? it->second : 0;
}

}  // namespace sim
