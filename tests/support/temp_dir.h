// A fresh folder for one test under the system's temporary folder, removed with all it holds.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class TempDir {
 public:
  // The folder is named after prefix and made unique; throws when it cannot be made.
  explicit TempDir(std::string_view prefix = "shuohe_");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The path of a file in the folder.
  std::string File(std::string_view name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};
