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

  // True when this process now holds the folder. Otherwise the running terminal has been asked to
  // show its window, and this one should end.
  bool Acquire();

  // The local socket name of the folder (for tests).
  const std::string& ServerName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
