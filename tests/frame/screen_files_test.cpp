#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/menu_items.h"
#include "core/sys_control.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "frame/screen_file.h"
#include "market/report_page_view.h"
#include "pages/compare_block_page.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/afx/profile.h"
#include "platform/ui/message_pump.h"
#include "res/resource.h"
#include "terminal_fixture.h"

namespace {

// A page that notes the descriptor it has when it runs its first update.
class CScreenTestPage : public CBlankView {
  DECLARE_DYNCREATE(CScreenTestPage)

 public:
  void OnInitialUpdate() override {
    CBlankView::OnInitialUpdate();
    s_initialised.push_back(m_pageDesc);
  }
  static std::vector<ST_PageDesc> s_initialised;
};
IMPLEMENT_DYNCREATE(CScreenTestPage, CBlankView)
std::vector<ST_PageDesc> CScreenTestPage::s_initialised;

class CScreenComparePage : public CScreenTestPage, public CCompareBlockPage {
  DECLARE_DYNCREATE(CScreenComparePage)

 public:
  void GetScreenBlock(ST_CompScreenBlock* out) const override { *out = block_; }
  void SetScreenBlock(const ST_CompScreenBlock& block) override { block_ = block; }
  ST_CompScreenBlock block_{};
};
IMPLEMENT_DYNCREATE(CScreenComparePage, CScreenTestPage)

class CScreenFailingPage : public CBlankView {
  DECLARE_DYNCREATE(CScreenFailingPage)

 public:
  void OnInitialUpdate() override {
    CBlankView::OnInitialUpdate();
    m_bPageFailed = 1;
  }
};
IMPLEMENT_DYNCREATE(CScreenFailingPage, CBlankView)

constexpr uint16_t kFailingType = PAGE_SHSZ_TREND;
constexpr uint16_t kTypeWithoutClass = 0x7F01;
// Sent after the loads, so that the server has seen all they sent once it has this.
constexpr uint16_t kSyncMarker = 0x7F02;
constexpr char kMaximizedRefusal[] = "窗口最大化状态下不允许保存或调入屏幕!";

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Drags a leaf's right or bottom border at the root's edge by d pixels inwards: a new pane.
void DragEdge(CNestSplitWnd* leaf, bool right, int d) {
  CRect r;
  leaf->GetClientRect(&r);
  const int x = right ? r.right - 1 : r.Width() / 2;
  const int y = right ? r.Height() / 2 : r.bottom - 1;
  leaf->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  leaf->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(right ? x - d : x, right ? y : y - d));
  leaf->SendMessage(WM_LBUTTONUP, 0, At(right ? x - d : x, right ? y : y - d));
}

// The tree as a file would hold it: P for a pane, R[...] a row of columns, C[...] a column of rows;
// a node of one child stands for nothing.
std::string Shape(const CNestSplitWnd* split) {
  if (split->IsLeaf()) return "P";
  if (split->GetChildCount() == 1) return Shape(split->GetChild(0));
  std::string s = split->GetColumnCount() > 1 ? "R[" : "C[";
  for (int i = 0; i < split->GetChildCount(); ++i) s += (i ? "," : "") + Shape(split->GetChild(i));
  return s + "]";
}

void Leaves(CNestSplitWnd* split, std::vector<CNestSplitWnd*>* out) {
  if (split->IsLeaf()) {
    out->push_back(split);
    return;
  }
  for (int i = 0; i < split->GetChildCount(); ++i) Leaves(split->GetChild(i), out);
}

CBasePageView* PageOf(CNestSplitWnd* leaf) { return dynamic_cast<CBasePageView*>(leaf->GetPane(0, 0)); }

ST_PageDesc Desc(uint16_t type, int32_t param, const char* code) {
  ST_PageDesc d = FreshPageDesc();
  d.type = type;
  d.param = param;
  d.key.market = MKT_SH | 1;
  std::memcpy(d.key.code, code, 6);
  d.key.index = 7;
  d.sidePanel = -3;
  return d;
}

bool SameDesc(const ST_PageDesc& a, const ST_PageDesc& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class ScreenFiles : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    SetPageViewClass(PAGE_DEALS, RUNTIME_CLASS(CScreenTestPage));
    SetPageViewClass(PAGE_NEWS, RUNTIME_CLASS(CScreenTestPage));
    SetPageViewClass(PAGE_QH_COMPARE, RUNTIME_CLASS(CScreenComparePage));
    SetPageViewClass(kFailingType, RUNTIME_CLASS(CScreenFailingPage));
    CScreenTestPage::s_initialised.clear();
    g_strStartScreen = "";
    WriteWorkingFolder();
  }
  void TearDown() override {
    CloseMainFrame();
    for (uint16_t t : {PAGE_DEALS, PAGE_NEWS, PAGE_QH_COMPARE, kFailingType}) SetPageViewClass(t, nullptr);
    g_strStartScreen = "";
    TerminalFixture::TearDown();
  }
  // Opens the frame at 800 x 600 and waits for the quote server's login.
  void Open() {
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 800, 600), TRUE);
    root_ = frame_->m_pRootSplit;
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  }
  CNestSplitWnd* Top() const { return root_->GetChild(0); }
  // A row of two panes, the second a column of two.
  void SplitIntoThree() {
    DragEdge(Top(), true, 300);
    DragEdge(Top()->GetChild(1), false, 200);
    ASSERT_EQ(Shape(root_), "R[P,C[P,P]]");
  }
  // The server has seen everything sent so far.
  void SyncWithServer() {
    uint8_t marker[12] = {};
    StoreLE<uint16_t>(marker, kSyncMarker);
    const int before = service_->Requests(kSyncMarker);
    frame_->Session().SendRawRequest(marker, sizeof marker);
    ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(kSyncMarker) > before; }, kWaitMs));
  }
  // The style was chosen before (Tab), so a start asks nothing of it.
  void CopyPresets(const std::string& blkAttr) {
    WriteFile("BlkAttr.cfg", "[System]\r\nTab=0\r\n" + blkAttr);
    for (const char* name : {"Screen1.scr", "Screen2H.scr", "Screen2V.scr", "Screen3.scr", "Screen4.scr"}) {
      std::filesystem::copy_file(std::string(SHUOHE_BINARY_DIR) + "/dist/" + name, dir_ + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  std::string DistBlkAttr() const {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(std::string(SHUOHE_SOURCE_DIR) + "/dist/BlkAttr.cfg", bytes));
    return bytes;
  }

  CMainFrame* frame_ = nullptr;
  CNestSplitWnd* root_ = nullptr;
};

}  // namespace

// Through the menu: the save dialog names the start screen and appends the extension, the open
// dialog gives the file back; the same shape, pages, pane font and comparison block return, the
// pane numbers start again at 16, every page has its descriptor at its first update, and the server
// hears once that every pane went.
TEST_F(ScreenFiles, TheTreeSavedThroughTheMenuComesBackAfterItWasChanged) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(SplitIntoThree());
  std::vector<CNestSplitWnd*> leaves;
  Leaves(root_, &leaves);
  const ST_PageDesc pages[3] = {Desc(PAGE_DEALS, 3, "600000"), Desc(PAGE_QH_COMPARE, 0, "IF0000"),
                                Desc(PAGE_NEWS, 5, "000001")};
  for (int i = 0; i < 3; ++i) {
    leaves[i]->SetActivePane(0, 0);
    frame_->m_curPage = pages[i];
    ASSERT_EQ(frame_->GoToPage(nullptr), 1) << i;
  }
  leaves.clear();
  Leaves(root_, &leaves);
  ST_CompScreenBlock block;
  for (size_t i = 0; i < sizeof block.block; ++i) block.block[i] = static_cast<uint8_t>(i * 7);
  block.after = 0xA5;
  auto* compare = dynamic_cast<CScreenComparePage*>(PageOf(leaves[1]));
  ASSERT_NE(compare, nullptr);
  compare->block_ = block;
  g_sysControl.SetFont(PANE_FONT_BASE + leaves[0]->GetPaneId(), CSysControl::NewFont("楷体", 17, FONT_BOLD, 0));
  LOGFONT savedFont;
  GetSchemeFont(PANE_FONT_BASE + leaves[0]->GetPaneId())->GetLogFont(&savedFont);

  WritePrivateProfileString("System", "启动屏幕", "start.scr", g_strProfile);
  std::vector<AnswerRequest> fileQuestions;
  std::string answer = dir_ + "layout";
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kSaveFile && r.kind != AnswerKind::kOpenFile) return IDOK;
    fileQuestions.push_back(r);
    *r.fileName = answer.c_str();
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, ID_SCREEN_SAVE);
  ASSERT_EQ(fileQuestions.size(), 1U);
  EXPECT_EQ(fileQuestions[0].kind, AnswerKind::kSaveFile);
  EXPECT_EQ(fileQuestions[0].caption, CString("启动屏幕为:start.scr 保存为:"));
  EXPECT_EQ(fileQuestions[0].text, CString("屏幕文件 (*.scr)|*.scr||"));
  ASSERT_TRUE(Exists("layout.scr")) << "the default extension";
  const std::string file = ReadFile("layout.scr");
  EXPECT_EQ(file.size(), 25U + (8 + 8) + (30 + 60) + (8 + 8) + (30 + 1317) + 30);
  EXPECT_EQ(CheckScreenFile(reinterpret_cast<const uint8_t*>(file.data()), file.size()), nullptr);

  // Changed: another pane, and the first shows another page.
  DragEdge(leaves[0], false, 150);
  leaves[0]->SetActivePane(0, 0);
  frame_->m_curPage = Desc(PAGE_NEWS, 9, "000002");
  frame_->GoToPage(nullptr);
  ASSERT_NE(Shape(root_), "R[P,C[P,P]]");
  CScreenTestPage::s_initialised.clear();
  const size_t releasesBefore = service_->ReleasedPanes().size();

  answer = dir_ + "layout.scr";
  frame_->SendMessage(WM_COMMAND, ID_SCREEN_LOAD);
  ASSERT_EQ(fileQuestions.size(), 2U);
  EXPECT_EQ(fileQuestions[1].kind, AnswerKind::kOpenFile);
  EXPECT_EQ(g_strStartScreen, CString(answer.c_str()));
  EXPECT_EQ(Shape(root_), "R[P,C[P,P]]");
  leaves.clear();
  Leaves(root_, &leaves);
  ASSERT_EQ(leaves.size(), 3U);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(leaves[i]->GetPaneId(), FIRST_PANE_ID + i);
    ASSERT_NE(PageOf(leaves[i]), nullptr);
    EXPECT_TRUE(SameDesc(PageOf(leaves[i])->m_pageDesc, pages[i])) << i;
  }
  ASSERT_EQ(CScreenTestPage::s_initialised.size(), 3U) << "each page runs its first update once";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameDesc(CScreenTestPage::s_initialised[i], pages[i])) << i;
  compare = dynamic_cast<CScreenComparePage*>(PageOf(leaves[1]));
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(std::memcmp(&compare->block_, &block, sizeof block), 0);
  CFont* font = GetSchemeFont(PANE_FONT_BASE + FIRST_PANE_ID);
  ASSERT_NE(font, nullptr);
  LOGFONT loadedFont;
  font->GetLogFont(&loadedFont);
  EXPECT_EQ(std::memcmp(&loadedFont, &savedFont, sizeof savedFont), 0);
  EXPECT_EQ(GetSchemeFont(PANE_FONT_BASE + FIRST_PANE_ID + 1), nullptr);
  EXPECT_EQ(frame_->GetActiveView(), frame_->GetPageView(0));
  EXPECT_EQ(g_bRestoringScreen, 0);

  ASSERT_NO_FATAL_FAILURE(SyncWithServer());
  const std::vector<SimReleasePanes> releases = service_->ReleasedPanes();
  ASSERT_EQ(releases.size(), releasesBefore + 1) << "one release for the whole screen";
  EXPECT_EQ(releases.back().code, RELEASE_ALL_PANES);
  EXPECT_TRUE(releases.back().panes.empty());
}

// Sizes scale to the pane area it is loaded into; a page type nothing shows and a page that fails
// become empty pages in their places, so the tree keeps its shape.
TEST_F(ScreenFiles, AFileSavedElsewhereScalesAndKeepsItsShapeAroundPagesThatCannotBeShown) {
  ASSERT_NO_FATAL_FAILURE(Open());
  std::vector<uint8_t> bytes;
  AppendScrHeader(&bytes, 1000, 300);
  const int32_t columns[] = {600, 395};
  const int32_t rows[] = {100, 195};
  AppendScrSplit(&bytes, true, columns, 2);
  AppendScrPane(&bytes, 40, Desc(kTypeWithoutClass, 0, "600000"), nullptr, nullptr);
  AppendScrSplit(&bytes, false, rows, 2);
  AppendScrPane(&bytes, 41, Desc(kFailingType, 0, "600000"), nullptr, nullptr);
  AppendScrPane(&bytes, 42, Desc(PAGE_NEWS, 2, "000001"), nullptr, nullptr);
  WriteFile("elsewhere.scr", Bytes(bytes));
  CRect placeBefore;
  root_->GetWindowRect(&placeBefore);
  ASSERT_TRUE(frame_->LoadScreenFile((dir_ + "elsewhere.scr").c_str()));

  EXPECT_EQ(Shape(root_), "R[P,C[P,P]]");
  CRect place, area;
  root_->GetWindowRect(&place);
  EXPECT_EQ(place, placeBefore) << "the pane area stays where it was";
  root_->GetClientRect(&area);
  CRect leafArea;
  Top()->GetChild(1)->GetChild(1)->GetWindowRect(&leafArea);
  EXPECT_GT(leafArea.right, place.right - 10) << "the last pane reaches the area's right edge";
  int width = 0, height = 0, minimum = 0;
  Top()->GetColumnInfo(0, width, minimum);
  EXPECT_EQ(width, static_cast<int>(600.0 * area.Width() / 1000));
  Top()->GetChild(1)->GetRowInfo(0, height, minimum);
  EXPECT_EQ(height, static_cast<int>(100.0 * area.Height() / 300));
  std::vector<CNestSplitWnd*> leaves;
  Leaves(root_, &leaves);
  ASSERT_EQ(leaves.size(), 3U);
  for (int i : {0, 1}) {
    EXPECT_EQ(typeid(*PageOf(leaves[i])), typeid(CBlankView)) << i;
    EXPECT_EQ(+PageOf(leaves[i])->m_pageDesc.type, PAGE_BLANK) << i;
  }
  EXPECT_EQ(+PageOf(leaves[2])->m_pageDesc.type, PAGE_NEWS);
  EXPECT_EQ(frame_->GetPageView(3), nullptr);
}

namespace {

// Writers of the damaged files' pieces.
std::vector<uint8_t> Head(int32_t width = 800, int32_t height = 600) {
  std::vector<uint8_t> b;
  AppendScrHeader(&b, width, height);
  return b;
}
void Pane(std::vector<uint8_t>* b, uint16_t type = PAGE_BLANK) {
  ST_PageDesc page = FreshPageDesc();
  page.type = type;
  AppendScrPane(b, 16, page, nullptr, nullptr);
}
void Split(std::vector<uint8_t>* b, bool columns, int n) {
  std::vector<int32_t> sizes(static_cast<size_t>(n), 50);
  AppendScrSplit(b, columns, sizes.data(), n);
}
// Two panes side by side.
std::vector<uint8_t> TwoPanes() {
  std::vector<uint8_t> b = Head();
  Split(&b, true, 2);
  Pane(&b);
  Pane(&b);
  return b;
}
// One pane below depth - 1 splits of one line each.
std::vector<uint8_t> Deep(int depth) {
  std::vector<uint8_t> b = Head();
  for (int i = 1; i < depth; ++i) Split(&b, i % 2 == 0, 1);
  Pane(&b);
  return b;
}
// A column of 15 rows of 15 panes, one of them split in two when more is set.
std::vector<uint8_t> Grid(bool oneMore) {
  std::vector<uint8_t> b = Head();
  Split(&b, false, 15);
  for (int r = 0; r < 15; ++r) {
    Split(&b, true, 15);
    for (int c = 0; c < 15; ++c) {
      if (oneMore && r == 14 && c == 14) {
        Split(&b, false, 2);
        Pane(&b);
      }
      Pane(&b);
    }
  }
  return b;
}
std::vector<uint8_t> WithInt(std::vector<uint8_t> b, size_t at, int32_t value) {
  StoreLE<int32_t>(b.data() + at, value);
  return b;
}
std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t size) {
  b.resize(size);
  return b;
}

constexpr size_t kFirstRecord = sizeof(ST_ScrHeader);
constexpr size_t kFirstPane = kFirstRecord + 8 + 2 * 4;
constexpr size_t kSecondPane = kFirstPane + sizeof(ST_ScrPane);

struct DamagedCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

std::vector<DamagedCase> DamagedFiles() {
  std::vector<uint8_t> noMagic = TwoPanes();
  noMagic[0] = 'X';
  std::vector<uint8_t> magicWithoutNul = TwoPanes();
  magicWithoutNul[12] = '!';
  std::vector<uint8_t> sixteen = Head();
  Split(&sixteen, true, 16);
  for (int i = 0; i < 16; ++i) Pane(&sixteen);
  std::vector<uint8_t> noLines = Head();
  Split(&noLines, false, 0);
  Pane(&noLines);
  std::vector<uint8_t> missingChild = Head();
  Split(&missingChild, true, 3);
  Pane(&missingChild);
  Pane(&missingChild);
  return {
      {"13 bytes", Cut(TwoPanes(), 13)},
      {"a header without a record", Cut(TwoPanes(), kFirstRecord + 7)},
      {"no magic", noMagic},
      {"a magic without its NUL", magicWithoutNul},
      {"a stored width of 0", WithInt(TwoPanes(), 17, 0)},
      {"a negative stored height", WithInt(TwoPanes(), 21, -600)},
      {"a record shorter than its head", WithInt(TwoPanes(), kSecondPane, 4)},
      {"a negative record length", WithInt(TwoPanes(), kFirstPane, -1)},
      {"a record past the end", WithInt(TwoPanes(), kSecondPane, 1000)},
      {"a tree cut short", Cut(TwoPanes(), kSecondPane + 20)},
      {"a split missing a child", missingChild},
      {"a split of 16 columns", sixteen},
      {"a split of no lines", noLines},
      {"a split length that is not 8 + 4n", WithInt(TwoPanes(), kFirstRecord, 18)},
      {"a font flag without the font", WithInt(TwoPanes(), kFirstPane + 4, SCR_PANE | SCR_PANE_FONT)},
      {"a comparison flag without the block", WithInt(TwoPanes(), kSecondPane + 4, SCR_PANE | SCR_PANE_COMPARE)},
      {"unknown flags", WithInt(TwoPanes(), kFirstRecord + 4, 0x203)},
      {"16 records deep", Deep(16)},
      {"226 panes", Grid(true)},
  };
}

}  // namespace

// Each file is refused before anything goes: the same windows, the same pane numbers, and nothing
// reaches the server.
TEST_F(ScreenFiles, ADamagedFileLeavesTheTreeAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(SplitIntoThree());
  std::vector<CNestSplitWnd*> before;
  Leaves(root_, &before);
  std::vector<uint16_t> ids;
  for (CNestSplitWnd* leaf : before) ids.push_back(leaf->GetPaneId());
  CNestSplitWnd* top = Top();
  const size_t releasesBefore = service_->ReleasedPanes().size();
  for (const DamagedCase& c : DamagedFiles()) {
    EXPECT_NE(CheckScreenFile(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    WriteFile("damaged.scr", Bytes(c.bytes));
    EXPECT_FALSE(frame_->LoadScreenFile((dir_ + "damaged.scr").c_str())) << c.what;
    std::vector<CNestSplitWnd*> after;
    Leaves(root_, &after);
    ASSERT_EQ(Top(), top) << c.what;
    ASSERT_EQ(after, before) << c.what;
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i]->GetPaneId(), ids[i]) << c.what;
  }
  EXPECT_FALSE(frame_->LoadScreenFile((dir_ + "missing.scr").c_str()));
  ASSERT_NO_FATAL_FAILURE(SyncWithServer());
  EXPECT_EQ(service_->ReleasedPanes().size(), releasesBefore);
}

// Each limit one below and at it: 15 lines, 15 records deep, 225 panes; a single pane is a header
// and one record of 30 bytes, 90 with its font.
TEST(ScreenFileCheck, FilesAtTheLimitsPassAndASinglePaneIsAHeaderAndOneRecord) {
  std::vector<uint8_t> fifteen = Head();
  Split(&fifteen, false, 15);
  for (int i = 0; i < 15; ++i) Pane(&fifteen);
  for (const std::vector<uint8_t>& b : {fifteen, Deep(15), Grid(false)}) {
    EXPECT_EQ(CheckScreenFile(b.data(), b.size()), nullptr) << b.size();
  }
  std::vector<uint8_t> single = Head();
  Pane(&single);
  EXPECT_EQ(single.size(), 25U + 30);
  LOGFONT lf{};
  std::vector<uint8_t> withFont = Head();
  AppendScrPane(&withFont, 16, FreshPageDesc(), nullptr, &lf);
  EXPECT_EQ(withFont.size(), 25U + 90);
  EXPECT_EQ(CheckScreenFile(withFont.data(), withFont.size()), nullptr);
}

// The commands of the 屏幕 menu load the screens BlkAttr.cfg lists, as the build wrote them; the
// same one twice in a row loads once.
TEST_F(ScreenFiles, ThePredefinedScreensLoadFromTheMenuAndFourWindowsIsTwoByTwo) {
  CopyPresets(DistBlkAttr());
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    UINT command;
    const char* shape;
  };
  const Case cases[] = {{ID_SCREEN_PRESET_FIRST + 1, "R[P,P]"}, {ID_SCREEN_PRESET_FIRST + 2, "C[P,P]"},
                        {ID_SCREEN_PRESET_FIRST + 3, "R[P,C[P,P]]"}, {ID_SCREEN_PRESET_FIRST, "P"},
                        {ID_SCREEN_PRESET_LAST, "C[R[P,P],R[P,P]]"}};
  for (const Case& c : cases) {
    frame_->SendMessage(WM_COMMAND, c.command);
    EXPECT_EQ(Shape(root_), c.shape) << c.command;
  }
  std::vector<CNestSplitWnd*> four;
  Leaves(root_, &four);
  EXPECT_EQ(four.size(), 4U);
  EXPECT_EQ(g_strStartScreen, g_strAppDir + "Screen4.scr");
  frame_->SendMessage(WM_COMMAND, ID_SCREEN_PRESET_LAST);
  std::vector<CNestSplitWnd*> again;
  Leaves(root_, &again);
  EXPECT_EQ(again, four) << "loaded once";
}

TEST_F(ScreenFiles, APredefinedNameThatIsNoFileNameOfTheFolderIsNotOpened) {
  CopyPresets(DistBlkAttr());
  std::filesystem::create_directory(dir_ + "sub");
  std::filesystem::copy_file(dir_ + "Screen4.scr", dir_ + "sub/inner.scr");
  WriteFile("BlkAttr.cfg", "[System]\r\nTab=0\r\n[Scr]\r\na=sub/inner.scr\r\nb=..\r\n");
  ASSERT_NO_FATAL_FAILURE(Open());
  for (UINT command : {ID_SCREEN_PRESET_FIRST, ID_SCREEN_PRESET_FIRST + 1, ID_SCREEN_PRESET_LAST}) {
    frame_->SendMessage(WM_COMMAND, command);
    EXPECT_EQ(Shape(root_), "P") << command;
  }
  EXPECT_EQ(g_strStartScreen, CString());
}

// A save the disk refuses (here a file size limit stands in for a full disk) says which file and
// why, once, and leaves the old screen file as it was.
TEST_F(ScreenFiles, ASaveTheDiskRefusesSaysWhichFileAndWhyAndKeepsTheOldOne) {
  ASSERT_NO_FATAL_FAILURE(Open());
  WriteFile("layout.scr", "old");
  const std::string answer = dir_ + "layout.scr";
  std::vector<std::string> messages;
  int fileAsks = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kSaveFile) {
      *r.fileName = answer.c_str();
      return ++fileAsks < 3 ? IDOK : IDCANCEL;
    }
    if (r.kind != AnswerKind::kMessageBox) return IDOK;
    if ((r.type & 0xF) == MB_YESNO) return IDYES;  // replace the old file
    messages.emplace_back(static_cast<const char*>(r.text));
    return IDOK;
  });
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 8;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  frame_->SendMessage(WM_COMMAND, ID_SCREEN_SAVE);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0], WriteFailureText(answer, EFBIG));
  EXPECT_EQ(ReadFile("layout.scr"), "old");
}

// While a pane is maximized every screen command is refused with the message, no dialog opens,
// and neither function touches the tree or the file.
TEST_F(ScreenFiles, NoScreenIsSavedOrLoadedWhileAPaneIsMaximized) {
  CopyPresets(DistBlkAttr());
  ASSERT_NO_FATAL_FAILURE(Open());
  DragEdge(Top(), true, 300);
  frame_->SendMessage(WM_COMMAND, ID_MAXIMIZE_PANE);
  ASSERT_TRUE(g_bPaneMaximized);
  asked_.clear();
  for (UINT command : {ID_SCREEN_SAVE, ID_SCREEN_LOAD, ID_SCREEN_PRESET_LAST}) {
    frame_->SendMessage(WM_COMMAND, command);
    ASSERT_EQ(asked_.size(), 1U) << command;
    EXPECT_EQ(asked_[0].kind, AnswerKind::kMessageBox);
    EXPECT_EQ(asked_[0].text, kMaximizedRefusal);
    asked_.clear();
  }
  EXPECT_FALSE(frame_->SaveScreenFile((dir_ + "max.scr").c_str()));
  EXPECT_FALSE(Exists("max.scr"));
  EXPECT_FALSE(frame_->LoadScreenFile((dir_ + "Screen4.scr").c_str()));
  EXPECT_TRUE(g_bPaneMaximized);
  EXPECT_EQ(g_strStartScreen, CString());
  frame_->SendMessage(WM_COMMAND, ID_MAXIMIZE_PANE);
  EXPECT_EQ(Shape(root_), "R[P,P]");
}

// The profile's start screen, a name in the application directory, is loaded after the stock
// initial data; the exit dialog's save choice writes the screen back over it.
TEST_F(ScreenFiles, TheStartScreenLoadsAfterTheInitialDataAndTheExitChoiceSavesIt) {
  CopyPresets(DistBlkAttr());
  std::filesystem::copy_file(dir_ + "Screen3.scr", dir_ + "start.scr");
  WritePrivateProfileString("System", "启动屏幕", "start.scr", (dir_ + kTestProfile).c_str());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(PumpMessagesUntil([this] { return Shape(root_) == "R[P,C[P,P]]"; }, kWaitMs)) << Shape(root_);
  EXPECT_EQ(g_strStartScreen, g_strAppDir + "start.scr");

  DragEdge(Top()->GetChild(0), false, 150);
  ASSERT_EQ(Shape(root_), "R[C[P,P],C[P,P]]");
  dialogAnswer_ = static_cast<int>(IDC_EXIT_SAVE);
  frame_->PostMessage(WM_CLOSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  const std::string saved = ReadFile("start.scr");
  ASSERT_EQ(CheckScreenFile(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()), nullptr);
  char name[64] = {};
  GetPrivateProfileString("System", "启动屏幕", "", name, sizeof name, (dir_ + kTestProfile).c_str());
  EXPECT_STREQ(name, "start.scr");

  g_strStartScreen = "";
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(PumpMessagesUntil([this] { return Shape(root_) == "R[C[P,P],C[P,P]]"; }, kWaitMs)) << Shape(root_);
}

// Without a start screen named, the exit dialog's save choice saves the screen as the start screen
// a new working folder has, names it in the profile, and the next start brings it back.
TEST_F(ScreenFiles, WithNoStartScreenNamedTheExitChoiceSavesOneThatTheNextStartOpens) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(SplitIntoThree());
  dialogAnswer_ = static_cast<int>(IDC_EXIT_SAVE);
  frame_->PostMessage(WM_CLOSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  const std::string saved = ReadFile(SCR_START_SCREEN);
  ASSERT_EQ(CheckScreenFile(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()), nullptr);
  char name[64] = {};
  GetPrivateProfileString("System", "启动屏幕", "", name, sizeof name, (dir_ + kTestProfile).c_str());
  EXPECT_STREQ(name, SCR_START_SCREEN);

  g_strStartScreen = "";
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(PumpMessagesUntil([this] { return Shape(root_) == "R[P,C[P,P]]"; }, kWaitMs)) << Shape(root_);
}

// A new working folder starts on the start screen it comes with, not on one empty page: the
// shipped profile names the shipped file, which opens the report that 行情报价 › 沪深分类股 ›
// 上证A股 opens.
TEST_F(ScreenFiles, AFirstStartOpensTheShippedStartScreenOnTheShanghaiAShareReport) {
  RegisterReportPage();
  WriteFile("viDadevi.cfg", ReadFile("viDadevi.cfg") + "[抬头]\n期货=1 2 3 4\n股票=1 2 3 4 5 6 7 8 9 10\n");
  CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg"});
  char start[64] = {};
  GetPrivateProfileString("System", "启动屏幕", "", start, sizeof start, SHUOHE_SOURCE_DIR "/dist/shuohe.INI");
  ASSERT_STRNE(start, "");
  std::filesystem::copy_file(std::string(SHUOHE_BINARY_DIR) + "/dist/" + start, dir_ + start);
  WritePrivateProfileString("System", "启动屏幕", start, (dir_ + kTestProfile).c_str());
  ASSERT_NO_FATAL_FAILURE(Open());
  CReportPageView* report = nullptr;
  ASSERT_TRUE(PumpMessagesUntil([&] { return (report = dynamic_cast<CReportPageView*>(frame_->GetActiveView())) != nullptr; },
                                kWaitMs));
  EXPECT_EQ(Shape(root_), "P");
  EXPECT_STREQ(report->m_strTitle, "上证A股");
  const ST_PageDesc started = report->m_pageDesc;

  CMenu* menu = frame_->GetMenu();
  for (const char* text : {"行情报价", "沪深分类股"}) {
    int found = -1;
    for (int i = 0; menu != nullptr && i < menu->GetMenuItemCount() && found < 0; ++i) {
      CString item;
      menu->GetMenuString(static_cast<UINT>(i), item, MF_BYPOSITION);
      if (item == text) found = i;
    }
    menu = found >= 0 ? menu->GetSubMenu(found) : nullptr;
  }
  ASSERT_NE(menu, nullptr);
  UINT command = 0;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    CString item;
    menu->GetMenuString(static_cast<UINT>(i), item, MF_BYPOSITION);
    if (item == "上证A股") command = menu->GetMenuItemID(i);
  }
  ASSERT_NE(command, 0u);
  frame_->SendMessage(WM_COMMAND, command, 0);
  report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(SameDesc(report->m_pageDesc, started));
  SetPageViewClass(PAGE_REPORT, nullptr);
}
