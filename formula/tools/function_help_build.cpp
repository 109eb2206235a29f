// function-help-build <output folder>: writes the formula dialogs' function help, FormFun.cfg and
// FmFunExplain.Cfg, from the one table of built-in functions.
#include <cstdio>
#include <filesystem>
#include <string>

#include "formula/function_table.h"
#include "platform/afx/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: function-help-build <output folder>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  const std::string cfg = FormFunCfgText(), explain = FunctionExplainText();
  if (!WriteFileAtomic((out / "FormFun.cfg").string(), cfg.data(), cfg.size()) ||
      !WriteFileAtomic((out / "FmFunExplain.Cfg").string(), explain.data(), explain.size())) {
    std::fprintf(stderr, "function-help-build: cannot write into %s\n", out.string().c_str());
    return 1;
  }
  return 0;
}
