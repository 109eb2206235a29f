/*
 * Drives the code search popup inside a running frame: characters typed on a page or in its edit
 * narrow a grid of stocks, contracts, commands and formulas, and Enter or a chosen row opens a
 * page or runs a command. Rows are recognised by the number range of their key, with stocks below
 * futures and futures below commands. The input mode, the selected code and the search rows are
 * globals shared by the wizard and the frame, so tests set them directly and the fixture resets
 * some of them. Typed keys and chosen codes take effect through messages, which is why most checks
 * wait on the message pump.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/code_search_rows.h"
#include "core/code_tables.h"
#include "core/exchange_items.h"
#include "core/market_records.h"
#include "formula/store.h"
#include "frame/main_frame.h"
#include "pages/page_desc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/search_ids.h"
#include "terminal_fixture.h"

namespace {

// An empty view registered as the report page: the tests need only see that the page type changes,
// without a real report's data. The frame creates views from their runtime class, hence the
// DYNCREATE macros.
class CStandInReport : public CBlankView {
  DECLARE_DYNCREATE(CStandInReport)
};
IMPLEMENT_DYNCREATE(CStandInReport, CBlankView)

class CodeWizard : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    SetPageViewClass(PAGE_REPORT, RUNTIME_CLASS(CStandInReport));
    WriteWorkingFolder();
    // Two entries in the first section and three in the second make the five markets that the
    // market menu test counts. The file has to be there before the frame opens.
    WriteFile("Menu.Cfg", "[Stock]\n沪市=1\n深市=2\n[交易所]\n上期所=SQ 30\n大商所=DL 31\n港股=HK 50\n");
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 800, 600), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  // The input mode and the selected code are globals. The latter points into the stock table, so
  // it must not survive into a test that loads its own.
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    g_nCodeInputMode = 0;
    g_pSelectedCode = nullptr;
    TerminalFixture::TearDown();
  }
  // Goes through frame_ at each call, so it stays right after a test has closed the frame and
  // opened another.
  CCodeSearchDlg& Wizard() { return frame_->m_codeWizard; }
  std::string EditText() {
    CString text;
    Wizard().m_edit.GetWindowText(text);
    return static_cast<const char*>(text);
  }
  // Types each character where a person's key would land: the wizard's edit once it has the
  // focus, the active page before.
  void Type(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
      // The target is looked up anew for each character, because the first one typed on a page
      // brings up the wizard and moves the focus to its edit.
      CWnd* target = CWnd::GetFocus() == &Wizard().m_edit ? static_cast<CWnd*>(&Wizard().m_edit)
                                                          : frame_->GetActiveView();
      // The cast to BYTE keeps a character above 127 from being sign-extended into a huge wParam.
      target->SendMessage(WM_CHAR, static_cast<BYTE>(*p), 1);
      // The condition is never true, so this simply handles messages for 20 ms, long enough for
      // the focus to move before the next character.
      PumpMessagesUntil([] { return false; }, 20);
    }
  }
  std::string Code(int row) { return Wizard().m_grid.GetCellText(row, 0); }
  CMainFrame* frame_ = nullptr;
};

}  // namespace

TEST_F(CodeWizard, TypingOnTheBlankPageNarrowsTheListAndEnterOpensTheReport) {
  Type("600");
  ASSERT_TRUE(PumpMessagesUntil([this] { return EditText() == "600"; }, kWaitMs)) << EditText();
  EXPECT_TRUE(Wizard().IsWindowVisible());
  CGridCtrl& grid = Wizard().m_grid;
  int shown = 0;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    // Narrowing hides rows and leaves them in the grid, so a walk over the rows has to skip the
    // hidden ones.
    if (!grid.IsRowShown(r)) continue;
    ++shown;
    const std::string code = Code(r), abbr = grid.GetCellText(r, 1), name = grid.GetCellText(r, 2);
    // A row may match at the start of its code, abbreviation or name, or with the last three
    // characters of its code: 000600 would match by its tail. The size test comes first because
    // size() - 3 would wrap round for a shorter code.
    const bool matches = code.rfind("600", 0) == 0 || abbr.rfind("600", 0) == 0 || name.rfind("600", 0) == 0 ||
                         (code.size() >= 3 && code.compare(code.size() - 3, 3, "600") == 0);
    EXPECT_TRUE(matches) << code;
  }
  EXPECT_GT(shown, 0);
  const int selected = grid.GetSelectedRow();
  ASSERT_GE(selected, 0);
  EXPECT_EQ(Code(selected), "600000");

  Wizard().ChooseCode(VK_RETURN);
  ASSERT_TRUE(PumpMessagesUntil([this] { return frame_->GetActivePage() && frame_->GetActivePage()->type == PAGE_REPORT; },
                                kWaitMs));
  // The key's code is read as exactly six bytes, without counting on a terminator.
  EXPECT_EQ(std::string(frame_->GetActivePage()->key.code, 6), "600000");
  EXPECT_FALSE(Wizard().IsWindowVisible());
  EXPECT_EQ(frame_->m_nCodeLen, 0);
}

// The edit shows the letters in capitals while the contract's own id starts with a small ag, so
// the search has to ignore case. The digits may stand apart from the letters, as in ag2709.
TEST_F(CodeWizard, AFuturesTextFindsItsContractWhateverItsCase) {
  Type("ag09");
  ASSERT_TRUE(PumpMessagesUntil([this] { return EditText() == "AG09"; }, kWaitMs)) << EditText();
  const int selected = Wizard().m_grid.GetSelectedRow();
  ASSERT_GE(selected, 0);
  const uint32_t key = Wizard().m_grid.GetRowKey(selected);
  EXPECT_GE(key, static_cast<uint32_t>(CODE_ID_QH));
  const std::string id = Code(selected);
  EXPECT_EQ(id.rfind("ag", 0), 0u) << id;
  EXPECT_NE(id.find("09"), std::string::npos) << id;
}

// The 6 is typed as text, but the comma is taken as a range key: it does not appear in the edit,
// and the switch also clears the 6 typed before it.
TEST_F(CodeWizard, RangeKeysSwitchTheRangeWithoutTyping) {
  Type("6,");
  ASSERT_TRUE(PumpMessagesUntil([this] { return Wizard().m_strRangeTitle == "非沪深券"; }, kWaitMs));
  EXPECT_EQ(EditText(), "");
  CGridCtrl& grid = Wizard().m_grid;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    if (grid.IsRowShown(r)) {
      EXPECT_GE(grid.GetRowKey(r), static_cast<uint32_t>(CODE_ID_QH)) << r;
    }
  }
  Type("`");
  // The menu is answered by the fixture, which records what was asked in asked_; finding a popup
  // menu there shows that the key opened it.
  EXPECT_TRUE(PumpMessagesUntil([this] {
    for (const Asked& a : asked_) {
      if (a.kind == AnswerKind::kPopupMenu) return true;
    }
    return false;
  }, kWaitMs));
}

TEST_F(CodeWizard, TheMarketMenuSeparatesTheMarketFamiliesAndItsEntryFiltersTheList) {
  ASSERT_EQ(g_exchangeItems.size(), 5u);
  std::vector<std::string> items;
  SetAnswerer([&items](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kPopupMenu) return IDOK;
    CMenu* markets = r.menu->GetSubMenu(5);
    if (markets == nullptr) return 0;
    for (int i = 0; i < markets->GetMenuItemCount(); ++i) {
      CString text;
      markets->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
      // A separator has the item id 0, which is how it is told from an entry and noted as a dash.
      items.push_back(markets->GetMenuItemID(i) == 0 ? std::string("-") : std::string(static_cast<const char*>(text)));
    }
    // Market ids count entries and not menu positions: 沪市 is 0, 深市 1 and 上期所 2, although a
    // separator puts 上期所 at position 3.
    return static_cast<int>(ID_RANGE_MARKET_FIRST + 2);
  });
  Type("`");
  ASSERT_TRUE(PumpMessagesUntil([this] { return Wizard().m_strRangeTitle == "上期所"; }, kWaitMs));
  EXPECT_EQ(items, (std::vector<std::string>{"沪市", "深市", "-", "上期所", "大商所", "-", "港股"}));
  CGridCtrl& grid = Wizard().m_grid;
  int shown = 0;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    const uint32_t key = grid.GetRowKey(r);
    // Command rows carry no market, so a market range leaves them as they are.
    if (!grid.IsRowShown(r) || key >= GRID_KEY_COMMAND) continue;
    ++shown;
    ASSERT_GE(key, static_cast<uint32_t>(CODE_ID_QH));
    // A contract row's key is CODE_ID_QH plus its index in the contract table, so subtracting the
    // base gives the record.
    EXPECT_EQ(g_pQhCodes[key - CODE_ID_QH].market, '0') << r;
  }
  EXPECT_GT(shown, 0);
}

// A contract key takes at most seven bytes, and a shorter text gives only the bytes it has.
TEST_F(CodeWizard, TheCodeInputTakesAtMostWhatTheTextHas) {
  struct Case {
    int mode;
    const char* text;
    int len;
    const char* kept;
  };
  // In the last case the reported length is the full 11 while only nine characters are kept, so
  // m_nCodeLen is not the length of the stored text.
  const Case cases[] = {
      {0, "600000", 6, "600000"},
      {2, "ag", 2, "ag"},
      {2, "0ag2709", 7, "0ag2709"},
      {1, "ABCDEFGHIJK", 11, "ABCDEFGHI"},
  };
  for (const Case& c : cases) {
    g_nCodeInputMode = c.mode;
    const size_t n = std::strlen(c.text) + 1;
    // The buffer is exactly as long as the text and its terminator, so a memory checker can catch
    // any read beyond it.
    std::unique_ptr<char[]> exact(new char[n]);
    std::memcpy(exact.get(), c.text, n);
    frame_->SetCodeInputText(exact.get());
    EXPECT_EQ(frame_->m_nCodeLen, c.len) << c.text;
    // strnlen stops at the buffer's size, as a text that fills it may leave no terminator.
    EXPECT_EQ(std::string(frame_->m_szCodeInput, strnlen(frame_->m_szCodeInput, sizeof frame_->m_szCodeInput)), c.kept);
  }
}

TEST_F(CodeWizard, TheMachineSeedIsKeptInAFileOnlyItsUserReads) {
  const std::string path = dir_ + "config/machine.seed";
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask leaves only the permission bits, which must give the owner read and write and
  // everyone else nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string seed = ReadFile("config/machine.seed");
  ASSERT_EQ(seed.size(), 8u);
  // A second initialisation must take the seed from the file; making a new one would change the
  // content compared here.
  frame_->InitRegistrySeed();
  EXPECT_EQ(ReadFile("config/machine.seed"), seed);
}

TEST_F(CodeWizard, F12PostsTheCommandBoundToIt) {
  const ST_CodeRec* stock = FindZqCodeRec("600000", MKT_SH | 1, ZQ_MATCH_CODE);
  ASSERT_NE(stock, nullptr);
  // The pick is set by hand as the base plus the record's index, so the third stock would be
  // CODE_ID_ZQ + 2. The command bound to F12 then has something to open.
  Wizard().m_nChosenKey = CODE_ID_ZQ + static_cast<int>(stock - g_pZqCodes);
  g_nF12Command = ID_CODE_CHOSEN;
  frame_->SendMessage(WM_KEYDOWN, VK_F12, static_cast<LPARAM>(0xFFFF0000u));
  // The binding is needed only while the key press is handled; the posted command arrives later in
  // the wait below and no longer reads it.
  g_nF12Command = 0;
  EXPECT_TRUE(PumpMessagesUntil([this] { return frame_->GetActivePage()->type == PAGE_REPORT; }, kWaitMs));
}

TEST_F(CodeWizard, EnterWithoutAMatchChoosesNothingAndTheShownRangeKeepsTheText) {
  Type("QQQQ");
  ASSERT_TRUE(PumpMessagesUntil([this] { return EditText() == "QQQQ"; }, kWaitMs));
  EXPECT_EQ(Wizard().m_grid.GetSelectedRow(), -1);
  Wizard().m_edit.SetFocus();
  Wizard().ChooseCode(VK_RETURN);
  EXPECT_EQ(Wizard().m_nChosenKey, -1);
  // A command posted by mistake would be handled within these 50 ms, so the page type read next is
  // a real check that nothing was opened.
  PumpMessagesUntil([] { return false; }, 50);
  const uint16_t type = frame_->GetActivePage()->type;
  EXPECT_EQ(type, PAGE_BLANK);

  Type("6");
  Wizard().SendMessage(WM_COMMAND, ID_RANGE_ALL, 0);
  // Unlike a change of range, which empties the edit, choosing the range already in use leaves the
  // text alone.
  EXPECT_EQ(EditText(), "6") << "the range shown already";
}

// A dialog that borrows the popup gets the choice only on Enter; "=" is typed.
TEST_F(CodeWizard, ABorrowedPopupTypesTheChoiceCharacters) {
  CWnd borrower;
  ASSERT_TRUE(borrower.CreateEx(0, nullptr, "borrower", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
  Type("ag");
  Wizard().SetOwner(&borrower);
  Wizard().m_bAutoHide = 0;
  Wizard().m_edit.SendMessage(WM_CHAR, '=', 1);
  EXPECT_EQ(EditText(), "AG=");
  EXPECT_EQ(Wizard().m_pChosenContract, nullptr);
  // The owner is put back before the borrower is destroyed, since the wizard would otherwise be
  // left with a window that no longer exists.
  Wizard().SetOwner(frame_);
  Wizard().m_bAutoHide = 1;
  borrower.DestroyWindow();
}

// The key goes down on the grid, yet the letter has to follow the 6 already in the edit.
// PreTranslateMessage returns true to show that the grid itself does not get the key.
TEST_F(CodeWizard, ALetterTypedOnTheGridLandsInTheEdit) {
  Type("6");
  ASSERT_TRUE(PumpMessagesUntil([this] { return EditText() == "6"; }, kWaitMs));
  Wizard().m_grid.SetFocus();
  MSG down{Wizard().m_grid.GetSafeHwnd(), WM_KEYDOWN, 'A', 1, 0, POINT{0, 0}};
  EXPECT_TRUE(Wizard().PreTranslateMessage(&down));
  EXPECT_TRUE(PumpMessagesUntil([this] { return EditText() == "6A"; }, kWaitMs)) << EditText();
}

// The wizard's grid is where the rows live: what the initial data writes is in it at once, and a
// futures rebuild takes away the contract rows only.
TEST_F(CodeWizard, TheGridHoldsTheOneCopyOfTheRows) {
  CGridCtrl& grid = Wizard().m_grid;
  EXPECT_TRUE(g_codeSearchRows.Rows().empty()) << "nothing is kept beside the grid";
  ASSERT_EQ(g_codeSearchRows.Count(), grid.GetRowCount());
  ASSERT_GE(g_codeSearchRows.FindKey(CODE_ID_ZQ), 0);
  // Looks up a row by key and reads the key back from the grid at that position, which holds only
  // if both number their rows alike.
  EXPECT_EQ(grid.GetRowKey(g_codeSearchRows.FindKey(CODE_ID_QH + 3)), static_cast<uint32_t>(CODE_ID_QH + 3));

  ST_CodeSearchRow command{};
  command.key = WIZKEY_COMMAND_BASE + 34999;
  SetRowText(command.text[0], "99", 2);
  g_codeSearchRows.Append(command);
  const int row = g_codeSearchRows.FindKey(command.key);
  ASSERT_GE(row, 0);
  EXPECT_STREQ(grid.GetCellText(row, 0), "99");

  const int stocks = g_nZqCodes;
  // Removes the whole key range of the contracts at once; the stock keys below it and the command
  // keys above it fall outside.
  g_codeSearchRows.RemoveKeys(CODE_ID_QH, CODE_ID_QH + 0xFFFF);
  int stockRows = 0, futuresRows = 0;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    const uint32_t key = grid.GetRowKey(r);
    // Each comparison adds 0 or 1, so the sums count the rows in the two key ranges.
    stockRows += key >= static_cast<uint32_t>(CODE_ID_ZQ) && key < static_cast<uint32_t>(CODE_ID_QH);
    futuresRows += key >= static_cast<uint32_t>(CODE_ID_QH) && key < GRID_KEY_COMMAND;
  }
  EXPECT_EQ(stockRows, stocks);
  EXPECT_EQ(futuresRows, 0);
  EXPECT_EQ(g_codeSearchRows.FindKey(CODE_ID_QH + 3), -1);
  EXPECT_STREQ(grid.GetCellText(g_codeSearchRows.FindKey(command.key), 0), "99") << "the command rows stay";
}

// A command or key row is acted on at once and leaves no pick behind for the next Enter.
TEST_F(CodeWizard, ACommandOrKeyRowLeavesNoPickBehind) {
  const ST_CodeRec* stock = FindZqCodeRec("600000", MKT_SH | 1, ZQ_MATCH_CODE);
  ASSERT_NE(stock, nullptr);
  const struct {
    const char* what;
    int key;
  } cases[] = {
      {"a command nobody takes", WIZKEY_COMMAND_BASE + 1},
      {"F16", 0x100004FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The selection, mode and text are filled in on purpose before each case, so that the checks
    // see them being cleared and not merely empty from the start.
    g_pSelectedCode = stock;
    g_nCodeInputMode = 1;
    g_nCodeInputSel = 5;
    frame_->SetCodeInputText("600000");
    Wizard().m_nChosenKey = c.key;
    // Sent and not posted, so the cleared state can be checked at once; what the command itself
    // posts is handled at the end of the pass.
    frame_->SendMessage(WM_COMMAND, ID_CODE_CHOSEN, 0);
    EXPECT_EQ(g_pSelectedCode, nullptr);
    EXPECT_EQ(g_nCodeInputMode, 0);
    EXPECT_EQ(g_nCodeInputSel, -1);
    EXPECT_EQ(frame_->m_nCodeLen, 0);
    PumpMessages();
  }
}

// Formula i posts chart command 35006 + i: past 35299 that is another command, so no row offers it.
TEST_F(CodeWizard, FormulaRowsStopWhereTheirCommandWouldLeaveTheChartRange) {
  // The frame from SetUp started with other formulas, so it is closed and a new one opened once
  // the index has been written.
  CloseMainFrame();
  std::string index;
  // 300 formulas are more than fit: 35006 + 293 = 35299 is the last usable command, so numbers 0
  // to 293 get a row and 294 is the first without one.
  for (int i = 0; i < 300; ++i) {
    ST_FormerIdx r{};
    r.nKind = 10;
    std::snprintf(r.szName, sizeof r.szName, "F%d", i);
    // The index is written as the raw bytes of one record after another; zeroing each record first
    // keeps its unused bytes defined.
    index.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  WriteFile("former.idx", index);
  frame_ = OpenDocument();
  ASSERT_NE(frame_, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_codeSearchRows.FindKey(WIZKEY_FORMULA_BASE) >= 0; }, kWaitMs));
  EXPECT_GE(g_codeSearchRows.FindKey(WIZKEY_FORMULA_BASE + 293), 0) << "command 35299";
  EXPECT_LT(g_codeSearchRows.FindKey(WIZKEY_FORMULA_BASE + 294), 0);
}
