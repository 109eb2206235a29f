// The notebook tab button: its face, drawn once per change, and a group whose focused tab is the
// selected one.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "chart/selfdraw_button.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/wnd_p.h"

namespace {

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);

COLORREF PixelAt(const QImage& shot, int x, int y) { return FromQColor(shot.pixelColor(x, y)); }

// grab() paints the widget at the moment of the call, so a test reads the tab's current face
// without waiting for a queued repaint.
QImage Shot(CWnd& wnd) { return WidgetOf(&wnd)->grab().toImage(); }

// Each case draws a 60 by 20 face into a real bitmap and reads one pixel back. The bottom row
// tells the two states apart: at (30, 19) a plain tab is white, while a selected one shows the
// face grey.
TEST(SelfdrawButton, TheFaceOpensItsLowerEdgeOnlyWhenSelected) {
  struct Case {
    const char* name;
    bool selected;
    CPoint at;
    COLORREF color;
  } cases[] = {
      {"frame top", false, {30, 0}, kBlack},         {"frame left", false, {0, 10}, kBlack},
      {"white left", false, {2, 10}, kWhite},        {"white left inner", false, {3, 10}, kWhite},
      {"white top", false, {30, 3}, kWhite},         {"face", false, {30, 8}, kFace},
      {"shadow 3 in", false, {57, 10}, kShadow},     {"shadow 2 in", false, {58, 10}, kShadow},
      {"frame right", false, {59, 10}, kBlack},      {"line 3 above", false, {30, 17}, kBlack},
      {"white bottom", false, {30, 18}, kWhite},     {"white bottom edge", false, {30, 19}, kWhite},
      {"open bottom", true, {30, 19}, kFace},        {"open above it", true, {30, 17}, kFace},
      {"lower left corner", true, {0, 19}, kWhite},  {"lower right corner", true, {59, 19}, kWhite},
      {"selected frame top", true, {30, 0}, kBlack}, {"selected shadow", true, {57, 10}, kShadow},
  };
  for (const Case& c : cases) {
    CDC memory;
    CBitmap bitmap;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&memory, 60, 20));
    CBitmap* old = memory.SelectObject(&bitmap);
    DrawTabFace(&memory, CRect(0, 0, 60, 20), "", c.selected, nullptr);
    EXPECT_EQ(memory.GetPixel(c.at.x, c.at.y), c.color) << c.name;
    // The bitmap is declared after the DC and so destroyed before it. Selecting the old one back
    // first means it is not deleted while still selected.
    memory.SelectObject(old);
  }
  // The caption is centred on one line over the grey.
  CRecordingDC dc;
  DrawTabFace(&dc, CRect(0, 0, 60, 20), "日线", true, nullptr);
  const auto texts = dc.Find(DrawOp::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, CString("日线"));
  // A left edge of 18 means a centred caption 24 pixels wide: (60 - 24) / 2.
  EXPECT_EQ(texts[0].rect.left, 18);
  EXPECT_EQ(texts[0].bkColor, kFace);
  EXPECT_EQ(texts[0].color, kBlack);
}

class Owner : public CWnd {};

// Two tabs with the ids 1100 and 1101 share one variable that holds the selected id. Both get its
// address, so the fixture's member must outlive them; TearDown destroys the tabs first, then their
// parent window.
class SelfdrawGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    // The class is looked up by its run-time name, so SetUp also fails when the button is not
    // registered under it. The cast below relies on that name.
    CRuntimeClass* byName = CRuntimeClass::FromName("CSelfdrawButton");
    ASSERT_NE(byName, nullptr);
    const char* captions[] = {"五分钟", "个股资料"};
    for (int i = 0; i < 2; ++i) {
      tabs[i].reset(static_cast<CSelfdrawButton*>(byName->CreateObject()));
      // The tabs span x 10 to 70 and 80 to 140. Both are 60 by 20, so (30, 19) is on the lower
      // edge of either.
      ASSERT_TRUE(tabs[i]->Create(captions[i], BS_PUSHBUTTON | BS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE,
                                  CRect(10 + 70 * i, 10, 70 + 70 * i, 30), &owner, 1100 + i));
      tabs[i]->SetGroup(&selected, nullptr);
    }
  }
  void TearDown() override {
    for (auto& t : tabs) t.reset();
    owner.DestroyWindow();
    PumpMessages();
  }
  Owner owner;
  int selected = 1100;
  std::unique_ptr<CSelfdrawButton> tabs[2];
};

TEST_F(SelfdrawGroup, TheFocusedTabTakesTheSelectionAndThePreviousOneIsRedrawnPlain) {
  EXPECT_EQ(tabs[1]->m_strCaption, CString("个股资料"));
  EXPECT_EQ(PixelAt(Shot(*tabs[0]), 30, 19), kFace);
  EXPECT_EQ(PixelAt(Shot(*tabs[1]), 30, 19), kWhite);

  tabs[1]->SetFocus();
  ASSERT_TRUE(PumpMessagesUntil([this] { return CWnd::GetFocus() == tabs[1].get(); }, 5000));
  EXPECT_EQ(PixelAt(Shot(*tabs[1]), 30, 19), kFace);
  EXPECT_EQ(selected, 1101);
  // The pump handles what the change of selection queued before the first tab is examined.
  PumpMessages();
  EXPECT_EQ(PixelAt(Shot(*tabs[0]), 30, 19), kWhite);
  EXPECT_EQ(tabs[0]->m_bDrawnSelected, 0);
  EXPECT_EQ(tabs[1]->m_bDrawnSelected, 1);
}

// The steps build on each other, because the tab remembers the state it last drew. Reordering them
// changes the expected counts.
TEST_F(SelfdrawGroup, AnUnchangedTabDrawsNothingUntilAFullRedraw) {
  struct Step {
    const char* name;
    UINT action;
    UINT state;
    size_t blits;
  } steps[] = {
      {"first", ODA_DRAWENTIRE, 0, 1},      {"press only", ODA_SELECT, ODS_SELECTED, 0},
      {"again", ODA_SELECT, 0, 0},          {"full redraw", ODA_DRAWENTIRE, 0, 1},
      {"focus selects", ODA_FOCUS, ODS_FOCUS, 1}, {"focus again", ODA_FOCUS, ODS_FOCUS, 0},
  };
  selected = 1100;
  for (const Step& s : steps) {
    CRecordingDC dc;
    // The control id 1101 differs from the selected 1100, so the tab starts plain and only the
    // focus step changes its face.
    DRAWITEMSTRUCT dis{ODT_BUTTON, 1101, 0, s.action, s.state, tabs[1]->m_hWnd, &dc, {0, 0, 60, 20}, 0};
    tabs[1]->DrawItem(&dis);
    EXPECT_EQ(dc.Find(DrawOp::kBitBlt).size(), s.blits) << s.name;
    // The target receives just the finished picture by BitBlt; a fill made directly on it would
    // show up here.
    EXPECT_TRUE(dc.Find(DrawOp::kFillRect).empty()) << s.name;
  }
  EXPECT_EQ(selected, 1101);
}

}  // namespace
