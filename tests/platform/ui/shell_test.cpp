/*
 * Runs ShellExecute over a table of names and checks which ones open, as what kind, and with what
 * target. The fixture installs a sink that records each open request instead of starting anything,
 * and removes it afterwards. A case that is refused must leave the record empty and return 32 or
 * less.
 */
#include "platform/ui/shell.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

struct Opened {
  ShellOpenKind kind;
  std::string target;
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this fixture, so TearDown must take it out before the object goes.
    SetShellOpenSink([this](ShellOpenKind kind, const std::string& target) {
      opened_.push_back({kind, target});
      return true;
    });
  }
  void TearDown() override { SetShellOpenSink(nullptr); }
  std::string Write(const char* name, mode_t mode) {
    std::string path = temp_.Path().string() + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is written before the
    // mode changes.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
    return path;
  }
  TempDir temp_{"shell-"};
  std::vector<Opened> opened_;
};

}  // namespace

TEST_F(Shell, OnlyAnExecutableFileStartsAndADocumentOpensAsOne) {
  const std::string program = Write("run.sh", 0755);
  const std::string document = Write("readme.txt", 0644);
  const std::string folder = temp_.Path().string();
  struct Case {
    const char* what;
    std::string file;
    bool opens;
    ShellOpenKind kind;
  };
  const Case cases[] = {
      {"an executable file", program, true, ShellOpenKind::kProgram},
      {"a document", document, true, ShellOpenKind::kDocument},
      {"a folder", folder, false, {}},
      {"a missing file", folder + "/missing", false, {}},
      {"an empty name", "", false, {}},
      {"an https address", "https://example.com/a?b=1", true, ShellOpenKind::kUrl},
      {"an http address", "HTTP://example.com/", true, ShellOpenKind::kUrl},
      {"an ftp address", "ftp://example.com/", false, {}},
      {"a script address", "javascript:alert(1)", false, {}},
      {"an address without a host", "https:///etc/passwd", false, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty record; otherwise the count below would include earlier
    // opens.
    opened_.clear();
    INT_PTR result = ShellExecute(0, "open", c.file.c_str(), "; rm -rf ~", nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(result > 32, c.opens) << c.what;
    ASSERT_EQ(opened_.size(), c.opens ? 1u : 0u) << c.what;
    if (c.opens) {
      EXPECT_EQ(opened_[0].kind, c.kind) << c.what;
      // The parameters passed with every case must not turn up in the target.
      EXPECT_EQ(opened_[0].target.find("rm -rf"), std::string::npos) << c.what;
    }
  }
}
