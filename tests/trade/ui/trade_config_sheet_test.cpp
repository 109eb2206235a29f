/*
 * Checks the trade settings sheet, and the reader of the keypad's default variety, in a temporary
 * program folder. Run opens the sheet modally while an answerer plays the user: it lets the test's
 * callback edit the pages and then returns a button. The outcome is read from the option globals,
 * the [System] section of the ini file and the two binary files for options and varieties. SetUp
 * gives the option globals known values, since an accepted sheet can change them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"
#include "res/trade_ids.h"
#include "res/trade_settings_ids.h"
#include "tests/support/temp_dir.h"
#include "trade/ui/trade_config_sheet.h"

namespace {

// Starts from a zeroed record, so the fields not named here, such as the prefix and the
// take-profit and trailing points, are 0. strncpy pads the letters with zeros but adds no
// terminator when they fill the field.
ST_FutVarity Varity(uint8_t market, const char* letters, double tick, int lots, int16_t stop) {
  ST_FutVarity v{};
  v.market = market;
  std::strncpy(v.letters, letters, sizeof v.letters);
  v.priceTick = tick;
  v.lotSize = lots;
  v.defaultLots = 1;
  v.stopLossPoints = stop;
  return v;
}

class TradeConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    // The folder name ends in a slash because file names are appended to it directly, as in the
    // next line.
    g_strAppDir = (temp_.Path().string() + "/").c_str();
    g_strTradeIni = g_strAppDir + "DiDerav.ini";
    // Holds nothing but the hot keys, so any other key found there later was written by the sheet.
    std::ofstream(std::string(g_strTradeIni)) << "[System]\r\nOnekeyHot=123479\r\n";
    std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
    g_nPriceMaskDigits = 2;
    g_nOnekeyAutoDelSecs = 9;
    g_nPriceMoreDots = 0;
    g_nGuajiaMoreDots = 0;
    g_nWtFocus = 0;
    g_strOnekeyHot = "123479";
    g_bSoundOff = 0;
    g_futVarities = {Varity('0', "cu", 10, 5, 0), Varity('3', "sc", 0.1, 1000, 8)};
  }
  void TearDown() override {
    // The callback refers to locals of Run that are gone by now, so it is dropped before messages
    // are pumped.
    SetAnswerer(nullptr);
    g_futVarities.clear();
    PumpMessages();
  }
  // Runs the sheet; edit fills the pages, the sheet is then answered with button.
  INT_PTR Run(const std::function<void(CTradeConfigSheet&)>& edit, int button = IDOK) {
    CTradeConfigSheet sheet("下单设置", nullptr, 0);
    // Cleared for each run, so a test that calls Run in a loop sees the boxes of its last sheet
    // alone.
    boxes_.clear();
    int rounds = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      // Message boxes come through the same callback as dialogs. Their text is kept for the test,
      // and they do not count as a round.
      if (r.kind == AnswerKind::kMessageBox) {
        boxes_.emplace_back(r.text);
        return IDOK;
      }
      if (r.dialog != &sheet) return IDCANCEL;
      if (rounds++ > 0) return IDCANCEL;  // a refused OK: give up
      edit(sheet);
      return button;
    });
    const INT_PTR result = sheet.DoModal();
    // Copied out because the sheet and its pages are destroyed when Run returns.
    written_ = sheet.m_pageBase.m_bOptionsWritten;
    return result;
  }
  static void Check(CTradeConfigSheet& s, int option, bool on) {
    s.m_pageBase.CheckDlgButton(static_cast<int>(TradeOptionControl(option)), on ? 1 : 0);
  }
  static void Type(CTradeConfigSheet& s, UINT id, const char* text) { s.m_pageBase.SetDlgItemText(static_cast<int>(id), text); }
  // A file that is not there gives an empty string, which the rows that expect no write rely on.
  std::string File(const char* name) const {
    std::string bytes;
    ReadWholeFile(temp_.Path().string() + "/" + name, bytes);
    return bytes;
  }
  // The default is empty, so a key that was not written reads as "". The buffer holds at most 31
  // characters of a value.
  std::string SystemKey(const char* key) const {
    char value[32] = {};
    GetPrivateProfileString("System", key, "", value, sizeof value, g_strTradeIni);
    return value;
  }

  TempDir temp_{"tradecfg_"};
  std::vector<std::string> boxes_;
  bool written_ = false;
};

// What the page shows of the stored options, and what stays grey.
TEST_F(TradeConfig, ThePageShowsTheStoredOptionsAndGreysThoseNothingReadsYet) {
  g_abTaBaseCfg[2] = 1;
  g_abTaBaseCfg[8] = 1;
  g_abTaBaseCfg[TRADE_OPTION_RISK] = 1;
  g_abTaBaseCfg[TRADE_OPTION_LIST_FONT] = 7;  // above 2: 0
  g_nWtFocus = 3;
  g_nPriceMoreDots = 4;
  Run([](CTradeConfigSheet& s) {
    CTradeCfgBasePage& p = s.m_pageBase;
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(TradeOptionControl(2))));
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(TradeOptionControl(8))));
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(IDC_CFG_RISK_SECOND)));
    EXPECT_FALSE(p.IsDlgButtonChecked(static_cast<int>(IDC_CFG_RISK_FIRST)));
    EXPECT_EQ(p.GetDlgItemInt(static_cast<int>(IDC_CFG_LIST_FONT)), 0u);
    EXPECT_EQ(p.GetDlgItemInt(static_cast<int>(IDC_CFG_PRICE_DOTS)), 4u);
    EXPECT_EQ(p.GetDlgItemInt(static_cast<int>(IDC_CFG_MASK_DIGITS)), 2u);
    EXPECT_EQ(p.m_comboFocus.GetCurSel(), 3);
    EXPECT_EQ(p.m_comboFocus.GetCount(), TRADE_FOCUS_CHOICES);
    CString key;
    // The sixth box shows the sixth character of "123479".
    p.GetDlgItemText(static_cast<int>(IDC_CFG_HOTKEY_FIRST + 5), key);
    EXPECT_EQ(key, CString("9"));
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26})
      EXPECT_TRUE(p.GetDlgItem(static_cast<int>(TradeOptionControl(n)))->IsWindowEnabled()) << n;
    EXPECT_TRUE(p.GetDlgItem(static_cast<int>(IDC_CFG_HOTKEY_FIRST))->IsWindowEnabled());
    EXPECT_TRUE(p.GetDlgItem(static_cast<int>(IDC_CFG_AUTO_DEL_SECS))->IsWindowEnabled());
    EXPECT_TRUE(p.GetDlgItem(static_cast<int>(IDC_CFG_KEYPAD_VARIETY))->IsWindowEnabled());
    EXPECT_TRUE(p.GetDlgItem(static_cast<int>(IDC_CFG_PRICE_DOTS))->IsWindowEnabled());
    // "期货合约": one row per variety, INE with its 沪.
    CListCtrl& list = s.m_pagePz.m_list;
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetColumnCount(), 8);
    // The 0.1 tick is shown with three decimals. The last four columns are the default lots and
    // the stop-loss, take-profit and trailing points; the last two are 0 because the record left
    // them so.
    const char* row1[] = {"沪能源", "sc", "0.100", "1000", "1", "8", "0", "0"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(list.GetItemText(1, c), CString(row1[c])) << c;
    EXPECT_EQ(list.GetItemText(0, 0), CString("上期"));
  }, IDCANCEL);
}

// One row per behaviour of OK: the options before, what is ticked, the options after and whether
// TaBaseCfg.dat was written.
TEST_F(TradeConfig, OkStoresTheOptionsAndWritesTheFileOnlyWhenOneChanged) {
  // Option 26 and options 16, 23, 24 and 25 are tied together. Ticking 26 ticks the other four,
  // and unticking it clears them. Unticking just 24 also clears 26 but leaves 16, 23 and 25 on.
  struct Case {
    const char* what;
    std::vector<int> before;  // options on before
    std::function<void(CTradeConfigSheet&)> edit;
    // The risk option is left out of this list and compared on its own, through the next field.
    std::vector<int> after;
    int risk;
    bool written;
  } cases[] = {
      {"nothing changed", {2, 16}, [](CTradeConfigSheet&) {}, {2, 16}, 0, false},
      {"最简洁 ticks its four", {}, [](CTradeConfigSheet& s) { Check(s, 26, true); }, {16, 23, 24, 25, 26}, 0, true},
      {"unticking 24 clears 最简洁", {16, 23, 24, 25, 26}, [](CTradeConfigSheet& s) { Check(s, 24, false); },
       {16, 23, 25}, 0, true},
      {"unticking 最简洁 clears its four", {16, 23, 24, 25, 26}, [](CTradeConfigSheet& s) { Check(s, 26, false); }, {}, 0, true},
      {"risk formula only",
       {},
       [](CTradeConfigSheet& s) {
         s.m_pageBase.CheckDlgButton(static_cast<int>(IDC_CFG_RISK_FIRST), 0);
         s.m_pageBase.CheckDlgButton(static_cast<int>(IDC_CFG_RISK_SECOND), 1);
       },
       {},
       1,
       true},
      {"a grey option keeps its value", {8, 22}, [](CTradeConfigSheet& s) { Check(s, 3, true); }, {3, 8, 22}, 0, true},
  };
  for (const Case& c : cases) {
    std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
    for (int n : c.before) g_abTaBaseCfg[n] = 1;
    // Removed before each run, so that a file found afterwards was written by this row and not by
    // an earlier one.
    std::remove((temp_.Path().string() + "/TaBaseCfg.dat").c_str());
    EXPECT_EQ(Run(c.edit), IDOK) << c.what;
    std::vector<int> on;
    for (int n = 0; n < TA_BASE_CFG_SIZE; ++n)
      if (n != TRADE_OPTION_RISK && g_abTaBaseCfg[n]) on.push_back(n);
    EXPECT_EQ(on, c.after) << c.what;
    EXPECT_EQ(g_abTaBaseCfg[TRADE_OPTION_RISK], c.risk) << c.what;
    EXPECT_EQ(written_, c.written) << c.what;
    // The file is the array byte for byte. When nothing changed it must not exist at all, since it
    // was removed above.
    EXPECT_EQ(File("TaBaseCfg.dat"), c.written ? std::string(reinterpret_cast<const char*>(g_abTaBaseCfg), 27) : std::string())
        << c.what;
  }
}

TEST_F(TradeConfig, OkWritesEachChangedSystemKeyAndKeepsAMaskOfTenOnThePage) {
  // Moved away from the fixture's 9, so the 50 typed below is a change from a three-digit value.
  g_nOnekeyAutoDelSecs = 100;
  EXPECT_EQ(Run([](CTradeConfigSheet& s) {
              Type(s, IDC_CFG_MASK_DIGITS, "10");
              Type(s, IDC_CFG_PRICE_DOTS, "3");
              Type(s, IDC_CFG_AUTO_DEL_SECS, "50");
              s.m_pageBase.m_comboFocus.SetCurSel(6);
            }),
            IDOK);
  // The sheet still closes with OK: a mask of 10 digits brings no refusal, but neither the global
  // nor the ini key takes it.
  EXPECT_EQ(g_nPriceMaskDigits, 2) << "10 digits are not stored";
  EXPECT_EQ(SystemKey("PriceMaskDigtals"), "");
  EXPECT_EQ(g_nPriceMoreDots, 3);
  EXPECT_EQ(SystemKey("PriceMoreDots"), "3");
  EXPECT_EQ(g_nOnekeyAutoDelSecs, 50);
  EXPECT_EQ(SystemKey("OnekeyWtAutoDelSecs"), "50");
  EXPECT_EQ(g_nWtFocus, 6);
  EXPECT_EQ(SystemKey("WtFocus"), "6");
  EXPECT_EQ(SystemKey("GuajiaMoreDots"), "") << "unchanged keys are not written";
  // These settings go to the ini file, so changing them must not cause the option file to be
  // written.
  EXPECT_FALSE(written_);
}

// Out of range: the range message, the page stays and nothing is stored.
TEST_F(TradeConfig, AValueOutOfRangeIsRefusedWithTheRangeMessage) {
  // The limits are tested one step outside, with 101, -1 and 3. A number out of range names the
  // range, while text that is no number gets a message of its own.
  struct Case {
    UINT id;
    const char* typed;
    const char* message;
  } cases[] = {{IDC_CFG_PRICE_DOTS, "101", "请输入一个介于 0 和 100 之间的整数。"},
               {IDC_CFG_GUAJIA_DOTS, "-1", "请输入一个介于 0 和 100 之间的整数。"},
               {IDC_CFG_LIST_FONT, "3", "请输入一个介于 0 和 2 之间的整数。"},
               {IDC_CFG_PRICE_DOTS, "x", "请输入一个整数。"}};
  for (const Case& c : cases) {
    // IDCANCEL stands for a refusal here: the first OK leaves the sheet open, and Run cancels when
    // it is asked a second time.
    EXPECT_EQ(Run([&](CTradeConfigSheet& s) { Type(s, c.id, c.typed); }), IDCANCEL) << c.typed;
    EXPECT_EQ(boxes_, std::vector<std::string>{c.message}) << c.typed;
    EXPECT_EQ(g_nPriceMoreDots, 0);
    EXPECT_EQ(g_nGuajiaMoreDots, 0);
    EXPECT_EQ(g_abTaBaseCfg[TRADE_OPTION_LIST_FONT], 0);
  }
}

// A digit is the hot key at once, even when the sheet is cancelled; anything else restores it.
TEST_F(TradeConfig, AHotKeyTakesADigitAtOnceAndRefusesOtherText) {
  std::vector<CString> shown;
  Run([&](CTradeConfigSheet& s) {
        CTradeCfgBasePage& p = s.m_pageBase;
        // Typed one after another into the third box, whose digit is 3. "a" is put back to 3 and
        // "5" is taken, so the list becomes 125479. Emptying the box leaves it empty on the page,
        // but the stored 5 stays.
        for (const char* typed : {"a", "5", ""}) {
          p.SetDlgItemText(static_cast<int>(IDC_CFG_HOTKEY_FIRST + 2), typed);
          p.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CFG_HOTKEY_FIRST + 2, EN_CHANGE), 0);
          CString text;
          p.GetDlgItemText(static_cast<int>(IDC_CFG_HOTKEY_FIRST + 2), text);
          shown.push_back(text);
        }
      },
      IDCANCEL);
  EXPECT_EQ(shown, (std::vector<CString>{"3", "5", ""}));
  EXPECT_EQ(g_strOnekeyHot, CString("125479"));

  // Opening the sheet over a short list changes nothing; a key past its end keeps the defaults before.
  g_strOnekeyHot = "12";
  Run([](CTradeConfigSheet&) {}, IDCANCEL);
  EXPECT_EQ(g_strOnekeyHot, CString("12"));
  Run([](CTradeConfigSheet& s) { s.m_pageBase.SetDlgItemText(static_cast<int>(IDC_CFG_HOTKEY_FIRST + 4), "8"); }, IDCANCEL);
  // The fifth key was set in a list of two: 1 and 2 are kept, the third and fourth places are
  // filled with 3 and 4, and then the 8 follows.
  EXPECT_EQ(g_strOnekeyHot, CString("12348"));
}

// A double-click edits a variety's four defaults; 5000 is ignored; the table goes to the file whole.
TEST_F(TradeConfig, AVarietysDefaultsAreEditedByDoubleClickAndTheTableIsWrittenWhole) {
  // A file longer than the table, as one that held more varieties: a record written in place
  // would leave the others behind.
  const std::string longer(39 * 5, '\x01');
  WriteFileAtomic(temp_.Path().string() + "/" + FUT_VARITY_FILE, longer.data(), longer.size());
  CString caption;
  Run([&](CTradeConfigSheet& s) {
    SetAnswerer([&](const AnswerRequest& r) {
      r.dialog->GetWindowText(caption);
      // In the order of the list's columns 4 to 7: default lots, stop-loss, take-profit and
      // trailing points. The four edit boxes have consecutive ids.
      const int values[] = {3, 5000, 12, 7};
      for (int i = 0; i < 4; ++i) r.dialog->SetDlgItemInt(static_cast<int>(IDC_TRADE_VALUE_FIRST) + i, static_cast<UINT>(values[i]));
      return IDOK;
    });
    // Stands in for the notification the list sends on a double-click. Row 1 is the "sc" variety,
    // whose stop-loss of 8 must survive the 5000.
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = s.m_pagePz.m_list.GetSafeHwnd();
    nm.hdr.idFrom = IDC_CFG_VARIETY_LIST;
    nm.hdr.code = NM_DBLCLK;
    nm.iItem = 1;
    s.m_pagePz.SendMessage(WM_NOTIFY, IDC_CFG_VARIETY_LIST, reinterpret_cast<LPARAM>(&nm));
    // The list shows the new values as soon as the dialog closes. They are stored by then too,
    // which is why cancelling the sheet afterwards does not undo them.
    EXPECT_EQ(s.m_pagePz.m_list.GetItemText(1, 4), CString("3"));
    EXPECT_EQ(s.m_pagePz.m_list.GetItemText(1, 5), CString("8")) << "5000 is ignored";
    EXPECT_EQ(s.m_pagePz.m_list.GetItemText(1, 6), CString("12"));
    EXPECT_EQ(s.m_pagePz.m_list.GetItemText(1, 7), CString("7"));
  }, IDCANCEL);
  EXPECT_EQ(caption, CString("合约代码: sc"));
  const ST_FutVarity& v = g_futVarities[1];
  // The plus sign turns the field into a plain int, so the macro takes no reference to a record's
  // member and a failing one-byte value prints as a number.
  EXPECT_EQ(+v.defaultLots, 3);
  EXPECT_EQ(+v.stopLossPoints, 8);
  EXPECT_EQ(+v.takeProfitPoints, 12);
  EXPECT_EQ(+v.trailingPoints, 7);
  const std::string file = File(FUT_VARITY_FILE);
  ASSERT_EQ(file.size(), 2 * sizeof(ST_FutVarity));
  EXPECT_EQ(std::memcmp(file.data(), g_futVarities.data(), file.size()), 0);
  // Emptied before loading, so that the values checked next can have come from the file alone.
  g_futVarities.clear();
  EXPECT_EQ(LoadFutVarities(), VarityLoad::Loaded);
  ASSERT_EQ(g_futVarities.size(), 2u);
  EXPECT_EQ(+g_futVarities[1].takeProfitPoints, 12);
}

// The value starts with the market byte in hex: 31 is accepted and becomes 0x31 in the key. The
// other rows expect an empty code although "cs" was read just before, so a refused value also
// clears the old variety.
TEST_F(TradeConfig, TheKeypadVarietyIsReadOnlyWithAFuturesMarketByte) {
  struct Case {
    const char* stored;
    const char* code;
  } cases[] = {{"31 01 cs", "cs"}, {"20 01 cs", ""}, {"", ""}, {"3f", ""}};
  for (const Case& c : cases) {
    WritePrivateProfileString("System", "VaritySmlKbdDefault", c.stored, g_strTradeIni);
    ReadKeypadVariety(g_strTradeIni);
    EXPECT_STREQ(g_szKeypadVariety, c.code) << c.stored;
    EXPECT_EQ(g_keyKeypadVariety[0], c.code[0] ? 0x31 : 0) << c.stored;
  }
}

// A code typed in 1422 names the keypad's default variety by its letters; the file keeps it in the
// form it is read back from, and an unknown code changes nothing.
TEST_F(TradeConfig, TheKeypadVarityTypedIsStoredAndReadBack) {
  // Three characters are copied without a terminator, matching the three-character middle part of
  // the stored value.
  std::memcpy(g_futVarities[0].prefix, "117", 3);
  std::memcpy(g_futVarities[1].prefix, "sc0", 3);
  g_futVarities.push_back(Varity('1', "m", 1, 10, 0));
  std::memcpy(g_futVarities[2].prefix, "282", 3);
  // The stored form is the market byte in hex, the prefix and the letters: '0', "117" and "cu"
  // give "30 117 cu". The rows build on each other, so "zz" and the empty text must still find
  // what "m" stored.
  struct Case {
    const char* typed;
    const char* stored;
    uint8_t market;
  } cases[] = {{"cu", "30 117 cu", '0'}, {"m", "31 282 m", '1'}, {"zz", "31 282 m", '1'}, {"", "31 282 m", '1'}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run([&](CTradeConfigSheet& s) { Type(s, IDC_CFG_KEYPAD_VARIETY, c.typed); }), IDOK) << c.typed;
    EXPECT_EQ(SystemKey("VaritySmlKbdDefault"), c.stored) << c.typed;
    // Zeroed so that the market checked below must have been read back from the file and not left
    // there by the sheet.
    std::memset(g_keyKeypadVariety, 0, sizeof g_keyKeypadVariety);
    ReadKeypadVariety(g_strTradeIni);
    EXPECT_EQ(g_keyKeypadVariety[0], c.market) << c.typed;
    // The first seven characters, as in "30 117 ", are cut off, which leaves the letters.
    EXPECT_STREQ(g_szKeypadVariety, std::string(c.stored).substr(7).c_str()) << c.typed;
  }
  // SetUp does not reset the keypad's variety, so it is cleared here for tests that run later.
  std::memset(g_keyKeypadVariety, 0, sizeof g_keyKeypadVariety);
  std::memset(g_szKeypadVariety, 0, sizeof g_szKeypadVariety);
}

}  // namespace
