// formula-build <starter folder> <former.cfg> <output folder>: compiles every starter formula into a new
// formula store (former.idx, former.con, former/) and writes the category table in GBK beside it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formula/starter_file.h"
#include "platform/afx/atomic_file.h"

namespace fs = std::filesystem;

// Returns 2 for wrong usage and 1 at the first file that cannot be read, parsed or saved. Formulas
// saved before that stay in the output folder, without a new former.cfg.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: formula-build <starter folder> <former.cfg> <output folder>\n");
    return 2;
  }
  const fs::path starter = argv[1], out = argv[3];
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(starter))
    if (entry.path().extension() == ".fml") files.push_back(entry.path());
  // Directory iteration has no defined order; sorting makes the formulas enter the store in the
  // same order on every run.
  std::sort(files.begin(), files.end());

  std::error_code ec;
  // The error code keeps a missing old store from throwing. The removal comes before the store
  // object is built on the folder, so no formula of an earlier run is left in it.
  fs::remove(out / "former.idx", ec);
  fs::remove(out / "former.con", ec);
  fs::remove_all(out / "former", ec);
  fs::create_directories(out);
  CFormerStore store(out.string());
  for (const fs::path& file : files) {
    std::string utf8, gbk, error;
    FormerEdit edit;
    if (!ReadWholeFile(file.string(), utf8) || !Utf8ToGbk(utf8, &gbk) || !ParseStarterFormula(gbk, &edit, &error)) {
      // The error text comes from the parser, so it is empty when reading or the GBK conversion
      // failed.
      std::fprintf(stderr, "%s: cannot read %s\n", file.c_str(), error.c_str());
      return 1;
    }
    int result = store.SaveFormer(edit, FORMER_FROM_IMPORT);
    if (result != 0) {
      std::fprintf(stderr, "%s: result %d\n", file.c_str(), result);
      for (const FormerMessage& m : edit.compiled.messages)
        std::fprintf(stderr, "  line %d: %s\n", m.line, m.text.c_str());
      return 1;
    }
  }
  std::string cfg, cfgGbk;
  if (!ReadWholeFile(argv[2], cfg) || !Utf8ToGbk(cfg, &cfgGbk) ||
      !WriteFileAtomic((out / "former.cfg").string(), cfgGbk.data(), cfgGbk.size())) {
    std::fprintf(stderr, "cannot write former.cfg\n");
    return 1;
  }
  std::printf("formula-build: %zu formulas\n", files.size());
  return 0;
}
