// A chart bench's working folder: the exchanges' clock, an offscreen widget application, the shipped
// colour scheme (and other dist/ files asked for) and a formula store of starter formulas with the
// indicator makers installed, as the terminal sets them up; the folder goes when the bench ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/sys_control.h"
#include "formula/builtin_indicators.h"
#include "formula/starter_file.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "platform/ui/message_pump.h"

struct ChartBenchFolder {
  ChartBenchFolder(const char* name, std::initializer_list<const char*> formulas,
                   std::initializer_list<const char*> moreDist = {}) {
    namespace fs = std::filesystem;
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureWidgetApplication();
    dir = fs::temp_directory_path() / ("shuohe_bench_" + std::string(name) + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (std::initializer_list<const char*> files : {std::initializer_list<const char*>{"InitColor.cfg", "default.clr"}, moreDist})
      for (const char* file : files)
        fs::copy_file(fs::path(SHUOHE_SOURCE_DIR) / "dist" / file, dir / file, fs::copy_options::overwrite_existing);
    SetAppDir(dir.c_str());
    LoadSchemeTable();
    LoadColorScheme(g_strAppDir + "default.clr");
    store = std::make_unique<CFormerStore>(dir.string());
    store->LoadFormerStore();
    for (const char* formula : formulas) {
      std::ifstream in(fs::path(SHUOHE_SOURCE_DIR) / "formula" / "starter" / (std::string(formula) + ".fml"));
      std::stringstream text;
      text << in.rdbuf();
      std::string gbk, error;
      FormerEdit e;
      if (Utf8ToGbk(text.str(), &gbk) && ParseStarterFormula(gbk, &e, &error)) store->SaveFormer(e, FORMER_FROM_IMPORT);
    }
    InstallFormerStore(store.get());
    InstallBuiltinIndicators();
    InstallFormerIndicators();
  }
  ~ChartBenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  ChartBenchFolder(const ChartBenchFolder&) = delete;
  ChartBenchFolder& operator=(const ChartBenchFolder&) = delete;

  std::filesystem::path dir;
  std::unique_ptr<CFormerStore> store;
};
