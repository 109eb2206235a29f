// Wrong-password counts per account of a simulated peer: five in a row lock the account, a right
// password before that starts the count again.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace sim {

constexpr int kPasswordTriesBeforeLock = 5;
constexpr const char* kAccountLockedText = "密码连续错误5次, 帐户已锁定";

class PasswordLock {
 public:
  bool Locked(const std::string& user) const;
  // One login's password check; true when this failure locked the account.
  bool Count(const std::string& user, bool right);
  // Wrong passwords in a row so far.
  int Failures(const std::string& user) const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, int> m_failures;
};

}  // namespace sim
