/*
 * Loads the main frame's settings from three ini files into globals and writes changed ones back.
 * Most integer settings are rows of one table: a group read walks the table, checks each value,
 * stores it in the global and keeps a copy as the baseline. OnekeyHot and PeriodFlex are strings
 * with baselines of their own. The two write-backs compare the globals with these baselines, so
 * the matching reads must run first; otherwise built-in defaults would differ from the zero or
 * empty baselines and be written over the user's settings.
 */
#include "core/frame_settings.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "core/app_paths.h"
#include "core/common_utils.h"

int g_nExtraRowSpacing = 0;
int g_nColSpacing = 0;
// The initial value matters for rows marked kKeep: when 最大行数 is missing or outside 25 to 99, the
// first read leaves 33 in place.
int g_nMaxRowsPerPage = 33;
int g_bAxisWithMa = 0;
int g_bPredictAlertOn = 0;
int g_bSoundOff = 0;
int g_bWtCjRefreshOff = 0;
int g_bOptT = 0;
int g_nPositionDays = 888;
int g_byQuickOrderMode = 0;
int g_nOnekeyAutoDelSecs = 9;
int g_nZhenzhouContrYyMm = 0;
int g_nBidAsk2WtPrice = 1;
int g_nPriceMaskDigits = 2;
int g_nPriceMoreDots = 0;
int g_nGuajiaMoreDots = 0;
int g_nWtFocus = 0;
int g_nShfeMarketTicks = 10;
int g_nNewsFont = 3;
uint32_t g_dwNewsNum = 0;
int g_nSysTechObjCnt = 0;
int g_bDrawToolBar = 1;
int g_bFenShiTuMa = 0;
int g_bySidePanelMode = 1;
int g_bOncePassword = 0;
int g_nKsxdBar = 0;
int g_nUpdatePending = 0;
CString g_strOnekeyHot = "123479";
uint16_t g_wPeriodFlex[3] = {10, 15, 30};
CString g_strColorFile;
int g_bDecimalUnderline = 0;
int g_bLinkPages = 0;
int g_bIndexBar = 0;
float g_fChartSpacing = 0;
int g_bF10HardNewLine = 0;
int g_nAdCount = 0;
CString g_strAdHead;
CString g_strAdTail;

namespace {

enum class File : uint8_t { kProfile, kCfg, kTradeIni };
enum class Check : uint8_t { kAny, kRange, kSwitch };
enum class Group : uint8_t { kDisplay, kTrade, kNews, kTool, kUpdate };

// A default or fallback of kKeep leaves the value that was in use before the read.
constexpr int kKeep = INT_MIN;

// One integer setting: where it is stored, which global holds it and how a read value is checked.
// lo, hi and bad count for kRange alone; the other checks ignore them.
struct IntRow {
  Group group;
  File file;
  const char* section;
  const char* key;
  int* value;
  int def;          // a missing key
  Check check;
  int lo, hi;       // accepted, for kRange
  int bad;          // taken for a value outside [lo, hi]
  int loaded;       // the value as loaded
};

// A new row is read with its group without further code, but is written back only when its key
// also stands in one of the two lists below. The keys named in those lists must stay unique across
// sections and files, because FindRow compares the key alone and takes the first match.
IntRow g_rows[] = {
    {Group::kDisplay, File::kCfg, "Setup", "行间隔", &g_nExtraRowSpacing, 0, Check::kRange, 0, 20, 0, 0},
    {Group::kDisplay, File::kCfg, "Setup", "ColSpace", &g_nColSpacing, 0, Check::kRange, 0, 80, 0, 0},
    {Group::kDisplay, File::kCfg, "Setup", "最大行数", &g_nMaxRowsPerPage, kKeep, Check::kRange, 25, 99, kKeep, 0},
    {Group::kDisplay, File::kCfg, "Setup", "坐标考虑均线", &g_bAxisWithMa, 0, Check::kSwitch, 0, 0, 0, 0},
    {Group::kDisplay, File::kCfg, "Setup", "PredictAlertOn", &g_bPredictAlertOn, 0, Check::kSwitch, 0, 0, 0, 0},
    {Group::kDisplay, File::kCfg, "Setup", "SoundOff", &g_bSoundOff, 0, Check::kSwitch, 0, 0, 0, 0},
    {Group::kDisplay, File::kCfg, "Setup", "WtCjRefreshOff", &g_bWtCjRefreshOff, 0, Check::kSwitch, 0, 0, 0, 0},
    {Group::kDisplay, File::kCfg, "Setup", "Opt_T", &g_bOptT, 0, Check::kSwitch, 0, 0, 0, 0},
    {Group::kDisplay, File::kCfg, "Setup", "持仓剩余天数", &g_nPositionDays, 888, Check::kRange, INT_MIN, 159, kKeep, 0},
    // The settings page takes 1-100 seconds; anything else would leave it unable to close.
    {Group::kTrade, File::kTradeIni, "System", "OnekeyWtAutoDelSecs", &g_nOnekeyAutoDelSecs, 9, Check::kRange, 1, 100, 9, 0},
    {Group::kTrade, File::kCfg, "Setup", "SelTradeWay", &g_byQuickOrderMode, kKeep, Check::kRange, 0, 3, 0, 0},
    {Group::kTrade, File::kProfile, "System", "ZhenzhouContrYyMm", &g_nZhenzhouContrYyMm, 0, Check::kAny, 0, 0, 0, 0},
    {Group::kTrade, File::kCfg, "Setup", "TaBidAsk2WtPrice", &g_nBidAsk2WtPrice, kKeep, Check::kRange, 0, 3, 1, 0},
    {Group::kTrade, File::kTradeIni, "System", "ShfeShijiaCaojiaDots", &g_nShfeMarketTicks, 10, Check::kRange, 1, 5000, 10, 0},
    {Group::kTrade, File::kTradeIni, "System", "PriceMaskDigtals", &g_nPriceMaskDigits, 2, Check::kRange, 0, 9, 2, 0},
    {Group::kTrade, File::kTradeIni, "System", "PriceMoreDots", &g_nPriceMoreDots, 0, Check::kRange, 0, 100, 0, 0},
    {Group::kTrade, File::kTradeIni, "System", "GuajiaMoreDots", &g_nGuajiaMoreDots, 0, Check::kRange, 0, 100, 0, 0},
    {Group::kTrade, File::kTradeIni, "System", "WtFocus", &g_nWtFocus, 0, Check::kRange, 0, 7, 0, 0},
    {Group::kNews, File::kCfg, "Setup", "NewsFont", &g_nNewsFont, kKeep, Check::kRange, 1, 6, 3, 0},
    {Group::kNews, File::kProfile, "System", "SysTechObjCnt", &g_nSysTechObjCnt, 0, Check::kAny, 0, 0, 0, 0},
    {Group::kTool, File::kProfile, "System", "工具画线", &g_bDrawToolBar, 1, Check::kAny, 0, 0, 0, 0},
    {Group::kTool, File::kProfile, "System", "FenShiTuMa", &g_bFenShiTuMa, 0, Check::kAny, 0, 0, 0, 0},
    {Group::kTool, File::kCfg, "Setup", "技分右栏行情", &g_bySidePanelMode, 1, Check::kAny, 0, 0, 0, 0},
    {Group::kTool, File::kCfg, "Setup", "OncePassword", &g_bOncePassword, 0, Check::kAny, 0, 0, 0, 0},
    {Group::kTool, File::kCfg, "Setup", "KsxdBar", &g_nKsxdBar, 0, Check::kRange, 0, 2, 0, 0},
    {Group::kUpdate, File::kCfg, "Setup", "Update", &g_nUpdatePending, 0, Check::kAny, 0, 0, 0, 0},
};

// Each key in these lists needs a row in g_rows, as the write-backs use FindRow's result directly.
const char* const kFirstWriteBack[] = {"PredictAlertOn", "SoundOff", "WtCjRefreshOff", "KsxdBar", "Opt_T"};
const char* const kLastWriteBack[] = {"工具画线", "FenShiTuMa", "技分右栏行情", "OncePassword", "NewsFont",
                                      "SelTradeWay", "TaBidAsk2WtPrice"};

CString g_strOnekeyHotLoaded;
uint16_t g_wPeriodFlexLoaded[3] = {};

// The result points into the global path strings, so it is good only while those are unchanged.
const char* PathOf(File f) {
  switch (f) {
    case File::kProfile: return g_strProfile;
    case File::kCfg: return g_strCfgFile;
    case File::kTradeIni: return g_strTradeIni;
  }
  return "";
}

void ReadRow(IntRow& r) {
  // Taken before the global is overwritten, since kKeep may need it as the default or as the
  // fallback.
  int before = *r.value;
  int def = r.def == kKeep ? before : r.def;
  int v = static_cast<int>(GetPrivateProfileInt(r.section, r.key, def, PathOf(r.file)));
  switch (r.check) {
    case Check::kAny: break;
    case Check::kSwitch: v = v != 0 ? 1 : 0; break;
    case Check::kRange:
      // A default goes through this check as well. For 持仓剩余天数 a missing key yields 888, which
      // exceeds 159, so the value in use stays; a stored 120 is taken and a stored 200 is not.
      if (v < r.lo || v > r.hi) v = r.bad == kKeep ? before : r.bad;
      break;
  }
  *r.value = v;
  // The baseline is the corrected value, not the file's: NewsFont=9 loads as 3, and the file keeps
  // 9 until the setting changes.
  r.loaded = v;
}

void ReadGroup(Group g) {
  for (IntRow& r : g_rows)
    if (r.group == g) ReadRow(r);
}

IntRow* FindRow(const char* key) {
  for (IntRow& r : g_rows)
    if (std::strcmp(r.key, key) == 0) return &r;
  return nullptr;
}

void WriteInt(const IntRow& r) {
  WritePrivateProfileString(r.section, r.key, std::to_string(*r.value).c_str(), PathOf(r.file));
}

// size counts the terminator, so 260 admits 259 bytes of text. n is the length copied, and the
// rest of the buffer is dropped.
CString ReadString(File f, const char* section, const char* key, const char* def, DWORD size = 260) {
  std::string buf(size, '\0');
  DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, PathOf(f));
  return CString(buf.data(), static_cast<int>(n));
}

// "a b c": three unsigned numbers, else nothing changes.
bool ParsePeriodFlex(const CString& text, uint16_t out[3]) {
  unsigned a = 0, b = 0, c = 0;
  char tail = 0;
  // The extra %c catches trailing text: "10 15 30" converts three items, "10 15 30 x" four and "10
  // 15" two, so the last two are refused. out is written after all checks, so a refusal cannot
  // leave it half changed.
  if (std::sscanf(text, "%u %u %u %c", &a, &b, &c, &tail) != 3) return false;
  if (a > 0xFFFF || b > 0xFFFF || c > 0xFFFF) return false;
  out[0] = static_cast<uint16_t>(a);
  out[1] = static_cast<uint16_t>(b);
  out[2] = static_cast<uint16_t>(c);
  return true;
}

}  // namespace

// These values are stored as read, without the table's checks, baselines or write-back.
void ReadStartupSwitches() {
  const char* cfg = g_strCfgFile;
  g_bDecimalUnderline = static_cast<int>(GetPrivateProfileInt("Setup", "小数划线", 0, cfg));
  g_bLinkPages = static_cast<int>(GetPrivateProfileInt("Setup", "窗口联动", 0, cfg));
  g_bIndexBar = static_cast<int>(GetPrivateProfileInt("Setup", "指数条", 0, cfg));
  // The value passes through int first: a stored -5 comes back as a large unsigned number, and
  // converting that straight to float would give about 4.29 billion instead of -5.
  g_fChartSpacing = static_cast<float>(static_cast<int>(GetPrivateProfileInt("Setup", "图表间隔", 0, cfg)));
  g_bF10HardNewLine = static_cast<int>(GetPrivateProfileInt("Setup", "F10HardNewLine", 0, cfg));
}

void ReadDisplaySettings() { ReadGroup(Group::kDisplay); }

void ReadTradeSettings() {
  ReadGroup(Group::kTrade);
  CString hot = ReadString(File::kTradeIni, "System", "OnekeyHot", "123479");
  // Cut before the baseline is taken, so shortening a long entry does not by itself cause a write.
  if (hot.GetLength() > 6) hot = hot.Left(6);
  g_strOnekeyHot = hot;
  g_strOnekeyHotLoaded = hot;
}

void ReadNewsSettings() {
  ReadGroup(Group::kNews);
  CString flex = ReadString(File::kCfg, "Setup", "PeriodFlex", "");
  ParsePeriodFlex(flex, g_wPeriodFlex);
  // Copied whether or not the text parsed: after a refusal the periods in use become the baseline,
  // and the file is left alone until they change.
  std::memcpy(g_wPeriodFlexLoaded, g_wPeriodFlex, sizeof g_wPeriodFlex);
  g_dwNewsNum = GetPrivateProfileInt("System", "NewsNum", 0, g_strProfile);
}

void ReadToolSettings() { ReadGroup(Group::kTool); }

void ReadUpdateSetting() { ReadGroup(Group::kUpdate); }

// Tries the name as a path first and, when it opens, keeps it as written, not resolved. Otherwise
// the application directory is put in front, with no test that this second file exists.
void ReadColorFileSetting() {
  CString name = ReadString(File::kProfile, "System", "颜色文件", "");
  if (name.IsEmpty()) {
    g_strColorFile = g_strAppDir + "default.clr";
    return;
  }
  std::string resolved = ResolvePath(static_cast<const char*>(name));
  FILE* f = std::fopen(resolved.c_str(), "rb");
  if (f != nullptr) {
    std::fclose(f);
    g_strColorFile = name;
  } else {
    g_strColorFile = g_strAppDir + name;
  }
}

void ReadAdvertising() {
  g_nAdCount = static_cast<int>(GetPrivateProfileInt("AdQhgs", "Count", 0, g_strProfile));
  // With a count of zero the head and tail keep whatever they held.
  if (g_nAdCount == 0) return;
  g_strAdHead = ReadString(File::kProfile, "AdQhgs", "AdHead", "", 200);
  g_strAdTail = ReadString(File::kProfile, "AdQhgs", "AdTail", "", 200);
}

// For the alert switch a key absent from the file counts as 0, so a switch that is off adds no
// entry. If the file already says 1 and the global is 1, nothing is written even when 0 was
// loaded.
void WriteBackFirstSettings() {
  for (const char* key : kFirstWriteBack) {
    IntRow* r = FindRow(key);
    // The alert switch may have been written meanwhile by the alert window: compare with the file.
    int stored = r->value == &g_bPredictAlertOn
                     ? static_cast<int>(GetPrivateProfileInt(r->section, r->key, 0, PathOf(r->file)))
                     : r->loaded;
    if (*r->value != stored) WriteInt(*r);
  }
}

// Baselines are not refreshed after a write, so a second call would write the changed keys again.
void WriteBackLastSettings() {
  for (const char* key : kLastWriteBack) {
    IntRow* r = FindRow(key);
    if (*r->value != r->loaded) WriteInt(*r);
  }
  if (g_strOnekeyHot != g_strOnekeyHotLoaded)
    WritePrivateProfileString("System", "OnekeyHot", g_strOnekeyHot, g_strTradeIni);
  if (std::memcmp(g_wPeriodFlex, g_wPeriodFlexLoaded, sizeof g_wPeriodFlex) != 0) {
    CString text;
    // This is the three-number form that ParsePeriodFlex reads.
    text.Format("%d %d %d", g_wPeriodFlex[0], g_wPeriodFlex[1], g_wPeriodFlex[2]);
    WritePrivateProfileString("Setup", "PeriodFlex", text, g_strCfgFile);
  }
}
