// screen-build <output folder>: writes the predefined screens that BlkAttr.cfg [Scr] lists, each a
// layout of empty pages saved at 1000 x 600, and the start screen of a new working folder.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/market_records.h"
#include "core/menu_items.h"
#include "frame/screen_file.h"
#include "platform/afx/atomic_file.h"

namespace {

constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 600;

class ScreenWriter {
 public:
  ScreenWriter() { AppendScrHeader(&bytes_, kWidth, kHeight); }
  void Pane() {
    ST_PageDesc page = FreshPageDesc();
    page.type = PAGE_BLANK;
    Pane(page);
  }
  void Pane(const ST_PageDesc& page) { AppendScrPane(&bytes_, paneId_++, page, nullptr, nullptr); }
  void Split(bool columns, std::vector<int32_t> sizes) {
    AppendScrSplit(&bytes_, columns, sizes.data(), static_cast<int>(sizes.size()));
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int16_t paneId_ = 16;
};

// The current sizes of the lines, the gaps of 5 pixels between them left out.
ScreenWriter SideBySide() {
  ScreenWriter w;
  w.Split(true, {497, 498});
  w.Pane();
  w.Pane();
  return w;
}

ScreenWriter Stacked() {
  ScreenWriter w;
  w.Split(false, {297, 298});
  w.Pane();
  w.Pane();
  return w;
}

// A wide pane on the left, two stacked on the right.
ScreenWriter Three() {
  ScreenWriter w;
  w.Split(true, {595, 400});
  w.Pane();
  w.Split(false, {297, 298});
  w.Pane();
  w.Pane();
  return w;
}

ScreenWriter Four() {
  ScreenWriter w;
  w.Split(false, {297, 298});
  for (int row = 0; row < 2; ++row) {
    w.Split(true, {497, 498});
    w.Pane();
    w.Pane();
  }
  return w;
}

// What 行情报价 › 沪深分类股 › 上证A股 opens with the shipped menus: the category report of
// Menu.Cfg [Stock]'s second entry, whose menu key is the list's block id in BlkIdSys.cfg plus 1.
constexpr uint8_t kShanghaiAShares = MKT_SH | 1;
constexpr int32_t kShanghaiASharesKey = 200 + 1;

ScreenWriter Start() {
  ST_DynamicPage opens{};
  DynamicPageOf('m', &opens);
  ST_PageDesc page = FreshPageDesc();
  page.type = opens.type;
  page.param = opens.param;
  page.sidePanel = opens.columnSet;
  page.key.market = kShanghaiAShares;
  std::memcpy(page.key.code, &kShanghaiASharesKey, sizeof kShanghaiASharesKey);
  ScreenWriter w;
  w.Pane(page);
  return w;
}

// 单窗口 is the start screen's report: a first start in the single-window style opens it.
struct Preset {
  const char* file;
  ScreenWriter (*build)();
};

const Preset kPresets[] = {
    {"Screen1.scr", Start}, {"Screen2H.scr", SideBySide}, {"Screen2V.scr", Stacked},
    {"Screen3.scr", Three},  {"Screen4.scr", Four}, {SCR_START_SCREEN, Start},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen-build <output folder>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const Preset& p : kPresets) {
    const std::vector<uint8_t> bytes = p.build().Bytes();
    if (const char* why = CheckScreenFile(bytes.data(), bytes.size())) {
      std::fprintf(stderr, "%s: %s\n", p.file, why);
      return 1;
    }
    if (!WriteFileAtomic((out / p.file).string(), bytes.data(), bytes.size())) {
      std::fprintf(stderr, "cannot write %s\n", (out / p.file).c_str());
      return 1;
    }
  }
  return 0;
}
