// One terminal per working folder and user: a lock file held while the terminal runs, and a local
// socket by which a second start asks the running one to come to the front.
#pragma once

#include <memory>
#include <string>

class CSingleInstance {
 public:
  // folder: the application directory (ending with a separator).
  explicit CSingleInstance(const std::string& folder);
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  enum class Result { kAcquired, kRunning, kFolderFailed };
  // kAcquired when this process now holds the folder. kRunning: another terminal holds it and has
  // been asked to show its window. kFolderFailed: the lock file could not be made (a full or
  // unwritable folder), FolderError() tells why. Either way but the first, this one should end.
  Result Acquire();
  // Why the lock file could not be made, for the user (GBK).
  const std::string& FolderError() const;

  // The local socket name of the folder (for tests).
  const std::string& ServerName() const;

 private:
  class Listener;
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
