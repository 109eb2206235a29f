/*
 * Runs the trade settings sheet: one page for general options, hot keys and the keypad's variety,
 * another for each variety's default lots and stop points. The base page copies globals into its
 * members when it opens, and its OnOK writes changed numbers to the trade ini and the option bytes
 * to their own file. Hot keys change their global as they are typed. The variety page saves the
 * whole table after each edited row and does not wait for OK. ReadKeypadVariety and
 * SetKeypadVariety share one ini text, so the format of one must suit the other.
 */
#include "trade/ui/trade_config_sheet.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "platform/afx/profile.h"
#include "res/trade_settings_ids.h"
#include "trade/session/trade_records.h"
#include "trade/ui/small_dialogs.h"

// Byte 0 is the market and bytes 1 to 3 the prefix, padded with zeros; all four are zero when no
// variety is set.
uint8_t g_keyKeypadVariety[4] = {};
char g_szKeypadVariety[3] = {};

namespace {

constexpr int kOptionsFirstEnd = 14;
constexpr int kOptionsSecondEnd = 20;
constexpr int kMaskDigitsStored = 10;  // a mask of this many digits or more stays on the page only
constexpr int kListFontMax = 2;
constexpr int kSimplestParts[] = {16, 23, 24, 25};
constexpr const char* kFocusNames[TRADE_FOCUS_CHOICES] = {"手数", "价格", "合约", "下单按钮", "客户(多帐户批量)",
                                                          "方式(多帐户批量)", "买卖", "开平仓"};
constexpr const char* kDefaultHotKeys = "123479";

// strnlen stops at two characters, so a code that fills both needs no NUL after it.
CString TwoCharCode(const ST_FutVarity& v) {
  return CString(v.letters, static_cast<int>(strnlen(v.letters, 2)));
}

void WriteSystemInt(const char* key, int value) {
  CString text;
  text.Format("%d", value);
  WritePrivateProfileString("System", key, text, g_strTradeIni);
}

}  // namespace

// Both globals are cleared before the text is parsed, so a missing or malformed entry leaves no
// variety rather than the former one.
void ReadKeypadVariety(const char* tradeIni) {
  char text[64] = {};
  GetPrivateProfileString("System", "VaritySmlKbdDefault", "", text, sizeof text, tradeIni);
  unsigned market = 0;
  char prefix[4] = {};
  char code[3] = {};
  std::memset(g_keyKeypadVariety, 0, sizeof g_keyKeypadVariety);
  std::memset(g_szKeypadVariety, 0, sizeof g_szKeypadVariety);
  // All three fields must be present. From "33 XY cu", %x takes 0x33 and stops at the blank, XY
  // becomes the prefix and cu the code. The blank matters, because %x would otherwise swallow a
  // prefix that starts with a hex digit.
  if (std::sscanf(text, "%x%3s%2s", &market, prefix, code) != 3 || market < 0x30 || market > 0x3F) return;
  g_keyKeypadVariety[0] = static_cast<uint8_t>(market);
  std::memcpy(g_keyKeypadVariety + 1, prefix, 3);
  std::memcpy(g_szKeypadVariety, code, 2);
}

// Takes the first table entry that matches the code and can also be read back from the ini. On
// false, neither the globals nor the ini have changed.
bool SetKeypadVariety(const char* code, const char* tradeIni) {
  // A limit of 3 is enough to tell a code that is too long from one of two characters.
  const size_t n = strnlen(code, 3);
  if (n < 1 || n > 2) return false;
  for (const ST_FutVarity& v : g_futVarities) {
    // The edit shows capitals; the table keeps the exchange's own case.
    auto same = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); };
    // A one-letter code requires a NUL as the second letter, so "c" does not match "cu".
    if (!same(v.letters[0], code[0]) || !same(v.letters[1], n == 2 ? code[1] : '\0')) continue;
    // The same range as in ReadKeypadVariety; a market outside it would be written but refused at
    // the next read.
    if (v.market < 0x30 || v.market > 0x3F) continue;
    char prefix[4] = {};
    std::memcpy(prefix, v.prefix, 3);
    // An empty prefix or one with a blank would not read back.
    if (prefix[0] == 0 || std::strchr(prefix, ' ') != nullptr) continue;
    g_keyKeypadVariety[0] = v.market;
    std::memcpy(g_keyKeypadVariety + 1, v.prefix, 3);
    std::memset(g_szKeypadVariety, 0, sizeof g_szKeypadVariety);
    std::memcpy(g_szKeypadVariety, v.letters, n);
    char text[32];
    std::snprintf(text, sizeof text, "%x %s %s", v.market, prefix, g_szKeypadVariety);
    WritePrivateProfileString("System", "VaritySmlKbdDefault", text, tradeIni);
    return true;
  }
  return false;
}

// Returns 0 for an option without a checkbox of its own; DoDataExchange and OnOK both skip those.
// Each group counts from its own base, so option 14 is the first base plus 14 and option 23 the
// third base plus 1.
UINT TradeOptionControl(int option) {
  if (option < 0 || option >= TA_BASE_CFG_SIZE || option == TRADE_OPTION_RISK || option == TRADE_OPTION_LIST_FONT) return 0;
  if (option <= kOptionsFirstEnd) return IDC_CFG_OPTION_FIRST + static_cast<UINT>(option);
  if (option <= kOptionsSecondEnd) return IDC_CFG_OPTION_SECOND + static_cast<UINT>(option - 16);
  return IDC_CFG_OPTION_THIRD + static_cast<UINT>(option - 22);
}

IMPLEMENT_DYNAMIC(CTradeCfgBasePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CTradeCfgBasePage, CPropertyPage)
ON_CONTROL_RANGE(EN_CHANGE, IDC_CFG_HOTKEY_FIRST, IDC_CFG_HOTKEY_LAST, OnHotKeyChange)
END_MESSAGE_MAP()

CTradeCfgBasePage::CTradeCfgBasePage()
    : CPropertyPage(IDD_TRADE_CFG_BASE),
      m_nMaskDigits(g_nPriceMaskDigits),
      m_nAutoDelSecs(g_nOnekeyAutoDelSecs),
      m_nPriceMoreDots(g_nPriceMoreDots),
      m_nGuajiaMoreDots(g_nGuajiaMoreDots) {}

// Each range check directly follows the exchange of its own field, since a failed check puts the
// focus on the control exchanged last.
void CTradeCfgBasePage::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, static_cast<int>(IDC_CFG_MASK_DIGITS), m_nMaskDigits);
  DDV_MinMaxInt(pDX, m_nMaskDigits, 0, 255);
  DDX_Text(pDX, static_cast<int>(IDC_CFG_AUTO_DEL_SECS), m_nAutoDelSecs);
  DDV_MinMaxInt(pDX, m_nAutoDelSecs, 1, 100);
  DDX_Text(pDX, static_cast<int>(IDC_CFG_PRICE_DOTS), m_nPriceMoreDots);
  DDV_MinMaxInt(pDX, m_nPriceMoreDots, 0, 100);
  DDX_Text(pDX, static_cast<int>(IDC_CFG_GUAJIA_DOTS), m_nGuajiaMoreDots);
  DDV_MinMaxInt(pDX, m_nGuajiaMoreDots, 0, 100);
  DDX_Control(pDX, static_cast<int>(IDC_CFG_FOCUS), m_comboFocus);
  DDX_Text(pDX, static_cast<int>(IDC_CFG_LIST_FONT), m_nListFont);
  DDV_MinMaxInt(pDX, m_nListFont, 0, kListFontMax);
  for (int n = 0; n < TA_BASE_CFG_SIZE; ++n)
    if (UINT id = TradeOptionControl(n)) DDX_Check(pDX, static_cast<int>(id), m_anOption[n]);
  // The global itself is bound, so OnOK has no step for it. Standing last, it is not reached when
  // an earlier check fails.
  DDX_Check(pDX, static_cast<int>(IDC_CFG_SOUND_OFF), g_bSoundOff);
}

BOOL CTradeCfgBasePage::OnInitDialog() {
  for (int n = 0; n < TA_BASE_CFG_SIZE; ++n) m_anOption[n] = g_abTaBaseCfg[n];
  // The risk option is shown as two radio buttons, so a larger stored value counts as the second.
  // An unknown list font falls back to 0, which keeps the field within its range check.
  if (m_anOption[TRADE_OPTION_RISK] > 1) m_anOption[TRADE_OPTION_RISK] = 1;
  if (m_anOption[TRADE_OPTION_LIST_FONT] > kListFontMax) m_anOption[TRADE_OPTION_LIST_FONT] = 0;
  m_nListFont = m_anOption[TRADE_OPTION_LIST_FONT];
  m_nMaskDigits = g_nPriceMaskDigits;
  // The base call runs DoDataExchange, which fills the controls from the members and attaches
  // m_comboFocus. The members must be set before it and the combo filled after it.
  CPropertyPage::OnInitDialog();
  for (int i = 0; i < TRADE_FOCUS_CHOICES; ++i) {
    CString item;
    item.Format("%d.%s", i + 1, kFocusNames[i]);
    m_comboFocus.AddString(item);
    // Item i is chosen by the digit shown before it, '1' for the first; more than nine choices
    // would run past '9'.
    m_comboFocus.m_achKeys[i] = static_cast<char>('1' + i);
  }
  m_comboFocus.m_nKeyCount = TRADE_FOCUS_CHOICES;
  m_comboFocus.m_nCtrlId = IDC_CFG_FOCUS;
  m_comboFocus.SetCurSel(g_nWtFocus);
  CheckDlgButton(static_cast<int>(IDC_CFG_RISK_FIRST), m_anOption[TRADE_OPTION_RISK] == 0 ? 1 : 0);
  CheckDlgButton(static_cast<int>(IDC_CFG_RISK_SECOND), m_anOption[TRADE_OPTION_RISK] == 1 ? 1 : 0);
  if (g_szKeypadVariety[0] != 0) SetDlgItemText(static_cast<int>(IDC_CFG_KEYPAD_VARIETY), g_szKeypadVariety);
  // Setting these texts can raise EN_CHANGE, but OnHotKeyChange ignores an empty text or one equal
  // to the stored key. Slots past the end of the string are shown empty.
  for (UINT i = 0; i <= IDC_CFG_HOTKEY_LAST - IDC_CFG_HOTKEY_FIRST; ++i) {
    const char key[2] = {static_cast<int>(i) < g_strOnekeyHot.GetLength() ? g_strOnekeyHot[static_cast<int>(i)] : '\0', '\0'};
    SetDlgItemText(static_cast<int>(IDC_CFG_HOTKEY_FIRST + i), key);
  }
  return TRUE;
}

// Only the first character typed counts, and a digit is stored at once. With "1" stored and slot 3
// edited, the string is first padded to "1234", then its last character is replaced.
// kDefaultHotKeys must have a character for each slot of the control range.
void CTradeCfgBasePage::OnHotKeyChange(UINT nID) {
  const int slot = static_cast<int>(nID - IDC_CFG_HOTKEY_FIRST);
  CString text;
  GetDlgItemText(static_cast<int>(nID), text);
  if (text.IsEmpty() || (slot < g_strOnekeyHot.GetLength() && text[0] == g_strOnekeyHot[slot])) return;
  // A key set past the end of a short list keeps the default keys before it.
  while (g_strOnekeyHot.GetLength() <= slot) g_strOnekeyHot += kDefaultHotKeys[g_strOnekeyHot.GetLength()];
  if (text[0] >= '0' && text[0] <= '9') {
    g_strOnekeyHot.SetAt(slot, text[0]);
    return;
  }
  // Anything but a digit is replaced by the stored key. The change this raises finds text and key
  // equal and returns, so the handler does not loop.
  const char previous[2] = {g_strOnekeyHot[slot], '\0'};
  SetDlgItemText(static_cast<int>(nID), previous);
  GetDlgItem(static_cast<int>(nID))->SetFocus();
}

void CTradeCfgBasePage::OnOK() {
  // A field out of range stops here, before any option or number is stored.
  if (!UpdateData(TRUE)) return;
  uint8_t before[TA_BASE_CFG_SIZE];
  std::memcpy(before, g_abTaBaseCfg, sizeof before);
  uint8_t* o = g_abTaBaseCfg;
  // These two have no checkbox in TradeOptionControl, so the loop below leaves them alone.
  o[TRADE_OPTION_LIST_FONT] = static_cast<uint8_t>(m_nListFont);
  o[TRADE_OPTION_RISK] = IsDlgButtonChecked(static_cast<int>(IDC_CFG_RISK_SECOND)) ? 1 : 0;
  for (int n = 0; n < TA_BASE_CFG_SIZE; ++n)
    if (TradeOptionControl(n) != 0) o[n] = m_anOption[n] ? 1 : 0;
  // A change of the simplest option overrules the parts' own boxes: from 0 to 1, all four become
  // 1. If it did not change, a part that is off clears it, but turning all four on does not set
  // it.
  if (o[TRADE_OPTION_SIMPLEST] != before[TRADE_OPTION_SIMPLEST]) {
    for (int n : kSimplestParts) o[n] = o[TRADE_OPTION_SIMPLEST];
  } else {
    for (int n : kSimplestParts)
      if (o[n] == 0) o[TRADE_OPTION_SIMPLEST] = 0;
  }
  // Compared only after the rule above, so parts it altered are saved too.
  if (std::memcmp(before, o, sizeof before) != 0) {
    // Switching the performance option off takes effect at the next start.
    if (o[TA_BASE_CFG_LARGE_ARRAYS]) {
      g_nOrderGrowBy = ORDER_GROW_BY_LARGE;
      g_nTradeGrowBy = TRADE_GROW_BY_LARGE;
    }
    SaveTaBaseCfg(g_strAppDir + TA_BASE_CFG_FILE);
    m_bOptionsWritten = true;
  }
  if (m_nMaskDigits != g_nPriceMaskDigits && m_nMaskDigits < kMaskDigitsStored) {
    g_nPriceMaskDigits = m_nMaskDigits;
    WriteSystemInt("PriceMaskDigtals", g_nPriceMaskDigits);
  }
  if (m_nGuajiaMoreDots != g_nGuajiaMoreDots) {
    g_nGuajiaMoreDots = m_nGuajiaMoreDots;
    WriteSystemInt("GuajiaMoreDots", g_nGuajiaMoreDots);
  }
  if (m_nPriceMoreDots != g_nPriceMoreDots) {
    g_nPriceMoreDots = m_nPriceMoreDots;
    WriteSystemInt("PriceMoreDots", g_nPriceMoreDots);
  }
  if (m_nAutoDelSecs != g_nOnekeyAutoDelSecs) {
    g_nOnekeyAutoDelSecs = m_nAutoDelSecs;
    WriteSystemInt("OnekeyWtAutoDelSecs", g_nOnekeyAutoDelSecs);
  }
  CString variety;
  GetDlgItemText(static_cast<int>(IDC_CFG_KEYPAD_VARIETY), variety);
  // Case is ignored, so retyping the same code in capitals writes nothing. A text without a usable
  // match, an empty one included, leaves the former variety in place.
  if (variety.CompareNoCase(g_szKeypadVariety) != 0) SetKeypadVariety(variety, g_strTradeIni);
  const int focus = m_comboFocus.GetCurSel();
  // GetCurSel gives -1 when nothing is selected, and the stored choice then stays.
  if (focus >= 0 && focus < TRADE_FOCUS_CHOICES && focus != g_nWtFocus) {
    g_nWtFocus = focus;
    WriteSystemInt("WtFocus", g_nWtFocus);
  }
}

IMPLEMENT_DYNAMIC(CTradePzCfgPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CTradePzCfgPage, CPropertyPage)
ON_NOTIFY(NM_DBLCLK, IDC_CFG_VARIETY_LIST, OnDblclkList)
END_MESSAGE_MAP()

CTradePzCfgPage::CTradePzCfgPage() : CPropertyPage(IDD_TRADE_CFG_PZ) {}

void CTradePzCfgPage::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, static_cast<int>(IDC_CFG_VARIETY_LIST), m_list); }

BOOL CTradePzCfgPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  struct Column {
    const char* title;
    int format;
    int width;
  };
  static constexpr Column kColumns[] = {{"交易所", LVCFMT_RIGHT, 48},   {"代码", LVCFMT_LEFT, 38},     {"最小价位", LVCFMT_RIGHT, 60},
                                        {"每手量", LVCFMT_RIGHT, 48},   {"默认手数", LVCFMT_RIGHT, 60}, {"默认止损", LVCFMT_RIGHT, 60},
                                        {"默认止盈", LVCFMT_RIGHT, 60}, {"默认追踪止损", LVCFMT_RIGHT, 85}};
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) m_list.InsertColumn(i, kColumns[i].title, kColumns[i].format, kColumns[i].width);
  // Row n of the list is entry n of g_futVarities. ShowRow and OnDblclkList index the table by
  // row, so sorting the list would show and edit the wrong variety.
  for (size_t row = 0; row < g_futVarities.size(); ++row) {
    const ST_FutVarity& v = g_futVarities[row];
    CString exchange = GetExchangeShortName(static_cast<char>(v.market));
    if (v.market == '3') exchange = "沪" + exchange;
    m_list.InsertItem(static_cast<int>(row), exchange);
    ShowRow(static_cast<int>(row));
  }
  return TRUE;
}

// Fills columns 1 to 7 and can be called again after an edit. Column 0, the exchange, is set only
// when the row is inserted.
void CTradePzCfgPage::ShowRow(int row) {
  const ST_FutVarity& v = g_futVarities[static_cast<size_t>(row)];
  CString cell;
  m_list.SetItemText(row, 1, TwoCharCode(v));
  cell.Format("%.3f", v.priceTick);
  m_list.SetItemText(row, 2, cell);
  // The order must follow columns 3 to 7 of kColumns.
  const int32_t numbers[] = {v.lotSize, v.defaultLots, v.stopLossPoints, v.takeProfitPoints, v.trailingPoints};
  for (int i = 0; i < 5; ++i) {
    cell.Format("%d", numbers[i]);
    m_list.SetItemText(row, 3 + i, cell);
  }
}

void CTradePzCfgPage::OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const int row = reinterpret_cast<const NMLISTVIEW*>(pNMHDR)->iItem;
  // A double-click outside the rows gives -1.
  if (row < 0 || row >= static_cast<int>(g_futVarities.size())) return;
  // v refers into the table while the dialog is open, so the table must not be resized before the
  // values are taken.
  ST_FutVarity& v = g_futVarities[static_cast<size_t>(row)];
  CDlgFourValues dlg(this);
  dlg.m_strCaption = "合约代码: " + TwoCharCode(v);
  dlg.m_astrLabel[0] = "默认下单手数";
  dlg.m_astrLabel[1] = "默认止损点数";
  dlg.m_astrLabel[2] = "默认止盈点数";
  dlg.m_astrLabel[3] = "默认追踪止损点数";
  dlg.m_anValue[0] = v.defaultLots;
  dlg.m_anValue[1] = v.stopLossPoints;
  dlg.m_anValue[2] = v.takeProfitPoints;
  dlg.m_anValue[3] = v.trailingPoints;
  if (dlg.DoModal() != IDOK) return;
  bool changed = false;
  // The record is packed: its fields are read and written by value, never bound to a reference.
  auto take = [&](int value, auto current) {
    // A value out of range keeps the old one instead of being clamped, and each field is judged
    // alone, so one bad entry does not discard the other three.
    if (value < 0 || value > FUT_VARITY_MAX_DEFAULT || value == current) return current;
    changed = true;
    return static_cast<decltype(current)>(value);
  };
  v.defaultLots = take(dlg.m_anValue[0], v.defaultLots);
  v.stopLossPoints = take(dlg.m_anValue[1], v.stopLossPoints);
  v.takeProfitPoints = take(dlg.m_anValue[2], v.takeProfitPoints);
  v.trailingPoints = take(dlg.m_anValue[3], v.trailingPoints);
  if (!changed) return;
  ShowRow(row);
  // The whole table goes out: a record written in place could land beyond a shorter file or over
  // another variety when the file's order is not the table's.
  SaveFutVarities();
}

IMPLEMENT_DYNAMIC(CTradeConfigSheet, CPropertySheet)

CTradeConfigSheet::CTradeConfigSheet(const char* caption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(caption, pParentWnd, iSelectPage) {
  // The sheet keeps pointers to the pages, which are its own members and so live as long as it
  // does. The order gives iSelectPage its meaning: 0 opens the base page, 1 the varieties.
  AddPage(&m_pageBase);
  AddPage(&m_pagePz);
}
