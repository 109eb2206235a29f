/*
 * Drives the trade panel's buttons and its hot-key combo box with messages, then checks what they
 * draw and what they report to their parent. Painting goes into a recording device context whose
 * records are searched by kind or, for the soft keypad, into an image grabbed from the widget. The
 * shared fixture gives each test a parent window that logs commands and keypad keys. A hover state
 * follows from the one before it, so the rows of the step tables depend on their order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "core/messages.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/sys_colors.h"
#include "trade/ui/color_button.h"
#include "trade/ui/hotkey_combo_box.h"
#include "platform/ui/wnd_p.h"
#include "res/resource_table.h"
#include "res/trade_ids.h"
#include "trade/ui/hover_button.h"
#include "trade/ui/small_dialogs.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// Logs the commands and keypad keys it receives and still passes each message on to CWnd, so the
// window behaves as usual while a test counts what arrived.
class Parent : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  std::vector<WPARAM> keys;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back({wParam, lParam});
    if (message == UM_KEYPAD_KEY) keys.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class TradeButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
  }
  void TearDown() override {
    // Posted messages are handled while the parent still exists; after DestroyWindow they would
    // have no window to go to.
    PumpMessages();
    parent.DestroyWindow();
  }
  Parent parent;
};

std::vector<DrawRecord> TextsOf(const CRecordingDC& dc) { return dc.Find(DrawOp::kText); }

// Feeds the button hand-made draw requests, one per state, and reads the result from the recorded
// calls. The caption sits one pixel left of centre at rest and one pixel right when pressed.
// Disabled, it is drawn twice, first white at +1 and then grey at -1, which gives an engraved
// look, so the order of the two texts matters.
TEST_F(TradeButtons, ColorButtonDrawsItsStatesIntoTheDC) {
  CColorButton button;
  ASSERT_TRUE(button.Create("买入", BS_PUSHBUTTON | BS_OWNERDRAW, CRect(10, 10, 90, 34), &parent, 1001));
  button.SetColors(RGB(255, 255, 255), RGB(255, 128, 128));
  struct Case {
    const char* name;
    UINT state;
    COLORREF fill;
    std::vector<COLORREF> textColors;
    std::vector<int> textShift;  // left of each text box against the unshifted centre
    int focusRects;
    // Frames in black around the whole button; the focused and the default state each add one.
    int blackFrames;
  } cases[] = {
      {"normal", 0, RGB(255, 128, 128), {RGB(255, 255, 255)}, {-1}, 0, 0},
      {"pressed", ODS_SELECTED, RGB(255, 128, 128), {RGB(255, 255, 255)}, {1}, 0, 0},
      {"focused", ODS_FOCUS, RGB(255, 128, 128), {RGB(255, 255, 255)}, {-1}, 1, 1},
      {"default", ODS_DEFAULT, RGB(255, 128, 128), {RGB(255, 255, 255)}, {-1}, 0, 1},
      {"disabled", ODS_DISABLED, GetSysColor(COLOR_BTNFACE), {RGB(255, 255, 255), RGB(128, 128, 128)}, {1, -1}, 0, 0},
  };
  // The caption is 24 pixels wide, centred in 80: left edge 28 unshifted.
  for (const Case& c : cases) {
    // A fresh recorder for each state, so that the counts below hold nothing from the row before.
    CRecordingDC dc;
    DRAWITEMSTRUCT dis{ODT_BUTTON, 1001, 0, ODA_DRAWENTIRE, c.state, button.m_hWnd, &dc, {0, 0, 80, 24}, 0};
    button.DrawItem(&dis);
    const auto fills = dc.Find(DrawOp::kFillRect);
    ASSERT_FALSE(fills.empty()) << c.name;
    // The face has to be the first fill, since one drawn later would cover what came before it.
    EXPECT_EQ(fills[0].color, c.fill) << c.name;
    EXPECT_EQ(fills[0].rect, CRect(0, 0, 80, 24)) << c.name;
    const auto texts = TextsOf(dc);
    ASSERT_EQ(texts.size(), c.textColors.size()) << c.name;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].text, CString("买入")) << c.name;
      EXPECT_EQ(texts[i].color, c.textColors[i]) << c.name;
      EXPECT_EQ(texts[i].rect.left, 28 + c.textShift[i]) << c.name;
      EXPECT_EQ(texts[i].bkMode, TRANSPARENT) << c.name;
    }
    EXPECT_EQ(static_cast<int>(dc.Find(DrawOp::kFocusRect).size()), c.focusRects) << c.name;
    if (c.focusRects) {
      EXPECT_EQ(dc.Find(DrawOp::kFocusRect)[0].rect, CRect(4, 4, 76, 20));
    }
    int black = 0;
    // Counts just the black frames that span the full button; frames in other colours or of other
    // sizes are ignored.
    for (const DrawRecord& f : dc.Find(DrawOp::kFrameRect)) black += f.color == kBlack && f.rect == CRect(0, 0, 80, 24);
    EXPECT_EQ(black, c.blackFrames) << c.name;
  }
  // Keeping the face changes only the text colour.
  button.SetColors(RGB(0, 0, 255), RGB(1, 2, 3), COLOR_BUTTON_KEEP_FACE);
  // The face passed with the flag was RGB(1, 2, 3), so the old colour here shows that the argument
  // was ignored.
  EXPECT_EQ(button.m_clrFace, RGB(255, 128, 128));
  EXPECT_EQ(button.m_clrText, RGB(0, 0, 255));
}

// A key is looked up by its place in m_achKeys, and that place is the item to select: '3' stands
// at index 1 and picks "3.卖". A selection made this way sends the parent one CBN_SELCHANGE. '2' is
// not in the table and '5' stands at index 2 with two items in the list, so both leave selection
// and count alone.
TEST_F(TradeButtons, HotKeyComboPicksTheItemOfItsKeyOnce) {
  CHotKeyComboBox combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST, CRect(10, 40, 110, 140), &parent, 1200));
  combo.AddString("1.买");
  combo.AddString("3.卖");
  combo.SetCurSel(0);
  // Set by hand, as is the key table; the parent is expected to see this id in the low word of the
  // command.
  combo.m_nCtrlId = 1200;
  combo.m_achKeys[0] = '1';
  combo.m_achKeys[1] = '3';
  combo.m_achKeys[2] = '5';  // beyond the items: nothing to pick
  combo.m_nKeyCount = 3;
  struct Case {
    char key;
    int selected;
    size_t commands;
  } cases[] = {{'3', 1, 1}, {'2', 1, 1}, {'1', 0, 2}, {'5', 0, 2}};
  for (const Case& c : cases) {
    combo.SendMessage(WM_CHAR, static_cast<BYTE>(c.key), 1);
    PumpMessages();
    EXPECT_EQ(combo.GetCurSel(), c.selected) << c.key;
    // The count runs on over the rows, which is why '5' still expects 2. It stops the test on a
    // mismatch because the entries are read by index below.
    ASSERT_EQ(parent.commands.size(), c.commands) << c.key;
  }
  EXPECT_EQ(parent.commands[0].first, MAKEWPARAM(1200, CBN_SELCHANGE));
  EXPECT_EQ(parent.commands[0].second, static_cast<LPARAM>(combo.m_hWnd));
}

// What one painting of a hover button looks like: a flat key has one fill, and a framed one has
// five, the background and four lines.
struct HoverLook {
  size_t fills;  // the background and the frame's lines
  COLORREF text;
  CPoint at;
};

// Paints the button as it stands into a fresh recorder. Without any text, colour and position stay
// zero, so the comparison fails instead of reading past the end.
HoverLook LookOf(CHoverButton& button) {
  CRecordingDC dc;
  button.Paint(&dc);
  const auto texts = dc.Find(DrawOp::kText);
  HoverLook look{dc.Find(DrawOp::kFillRect).size(), 0, {}};
  if (!texts.empty()) look = {look.fills, texts[0].color, texts[0].rect.TopLeft()};
  return look;
}

// Takes one key through a whole visit of the mouse. Moving in with the button held does not count
// as entering. Pressing shifts the caption from (17, 6) to (18, 7) and gives it the normal colour
// again. Leaving is noticed by the hover timer, which goes by where the cursor is, not by a
// message.
TEST_F(TradeButtons, HoverButtonIsFlatRaisedSunkenAndFlatAgainOnceTheMouseLeaves) {
  CHoverButton key;
  ASSERT_TRUE(key.Create("7", BS_PUSHBUTTON | BS_OWNERDRAW, CRect(100, 60, 140, 84), &parent, 1415));
  key.m_bTransparent = false;
  CRect screen;
  key.GetWindowRect(&screen);
  // One pixel wide and high, so that clipping the cursor to it fixes the cursor at a known point,
  // here inside the key and below well outside it.
  const CRect inside(screen.left + 5, screen.top + 5, screen.left + 6, screen.top + 6);
  const CRect outside(screen.right + 50, screen.bottom + 50, screen.right + 51, screen.bottom + 51);
  const COLORREF hover = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF normal = GetSysColor(COLOR_WINDOWTEXT);
  // The caption is 6 x 12 in a 40 x 24 client: (17, 6) at rest.
  struct Step {
    const char* name;
    UINT message;
    WPARAM wParam;
    const CRect* cursor;
    int state;
    HoverLook look;
  } steps[] = {
      {"at rest", WM_NULL, 0, nullptr, HOVER_STATE_NORMAL, {1, normal, {17, 6}}},
      {"dragged in", WM_MOUSEMOVE, MK_LBUTTON, nullptr, HOVER_STATE_NORMAL, {1, normal, {17, 6}}},
      {"entered", WM_MOUSEMOVE, 0, nullptr, HOVER_STATE_HOVER, {5, hover, {17, 6}}},
      {"pressed", WM_LBUTTONDOWN, MK_LBUTTON, nullptr, HOVER_STATE_PRESSED, {5, normal, {18, 7}}},
      {"released", WM_LBUTTONUP, 0, nullptr, HOVER_STATE_RELEASED, {5, hover, {17, 6}}},
      {"still inside", WM_TIMER, HOVER_TIMER, &inside, HOVER_STATE_RELEASED, {5, hover, {17, 6}}},
      {"left", WM_TIMER, HOVER_TIMER, &outside, HOVER_STATE_NORMAL, {1, normal, {17, 6}}},
  };
  for (const Step& s : steps) {
    ClipCursor(s.cursor);
    if (s.message != WM_NULL) key.SendMessage(s.message, s.wParam, 0);
    // Freed before the looks are checked, so the clip does not reach into the next step.
    ClipCursor(nullptr);
    EXPECT_EQ(key.m_nState, s.state) << s.name;
    const HoverLook look = LookOf(key);
    EXPECT_EQ(look.fills, s.look.fills) << s.name;
    EXPECT_EQ(look.text, s.look.text) << s.name;
    EXPECT_EQ(look.at, s.look.at) << s.name;
  }
  // A disabled key shows no hover effect.
  key.EnableWindow(FALSE);
  // The key is told of its disabled state through a draw request, so this comes before the mouse
  // move that must leave it flat.
  CRecordingDC dc;
  DRAWITEMSTRUCT dis{ODT_BUTTON, 1415, 0, ODA_DRAWENTIRE, ODS_DISABLED, key.m_hWnd, &dc, {0, 0, 40, 24}, 0};
  key.DrawItem(&dis);
  key.SendMessage(WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(key.m_nState, HOVER_STATE_NORMAL);
  EXPECT_EQ(LookOf(key).fills, 1u);
  EXPECT_EQ(LookOf(key).text, GetSysColor(COLOR_GRAYTEXT));
}

// Delivers a mouse event to the widget at once, without the queue. For a move Qt wants no causing
// button, while the buttons held down are passed separately; for a release the left button is the
// cause and is no longer among those held.
void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The left and right edge halfway down, as the key shows on the screen.
std::pair<COLORREF, COLORREF> EdgesOf(QWidget* w) {
  const QImage shot = w->grab().toImage();
  const int y = shot.height() / 2;
  return {FromQColor(shot.pixelColor(0, y)), FromQColor(shot.pixelColor(shot.width() - 1, y))};
}

TEST_F(TradeButtons, KeypadKeysShowTheirRestHoverPressedAndDisabledLooksOnTheScreen) {
  LoadResources();
  const uint8_t layout[12] = {'3', '8', '1', '0', '9', '2', '7', '4', '6', '5', 0, 0};
  CDlgSoftKeypad keypad(CRect(120, 200, 220, 220), layout, &parent);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  // Called while the dialog runs modally, so the body acts as the user and its return value ends
  // DoModal.
  SetAnswerer([&](const AnswerRequest& r) {
    CDialog* d = r.dialog;
    d->ShowWindow(SW_SHOW);
    auto* key = dynamic_cast<CHoverButton*>(d->GetDlgItem(static_cast<int>(IDC_TRADE_KEY_FIRST)));
    EXPECT_NE(key, nullptr);
    // The ASSERT macros cannot be used in a function that returns a value, so a missing key is
    // reported above and the dialog is closed here.
    if (key == nullptr) return IDCANCEL;
    QWidget* w = WidgetOf(key);
    // The key lies flat on the dialog's own background until the mouse comes.
    const COLORREF back = d->m_pImpl->background;
    CRect screen;
    key->GetWindowRect(&screen);
    const CRect inside(screen.left + 5, screen.top + 5, screen.left + 6, screen.top + 6);
    // Held for all the steps, so the hover timer finds the cursor inside the key should it fire
    // between them.
    ClipCursor(&inside);
    struct Step {
      const char* name;
      QEvent::Type event;
      Qt::MouseButtons held;
      int state;
      // Expected left and right edge. Light on the left and shadow on the right make the key look
      // raised; pressed, the two are swapped.
      std::pair<COLORREF, COLORREF> edges;
    } steps[] = {
        {"at rest", QEvent::None, Qt::NoButton, HOVER_STATE_NORMAL, {back, back}},
        {"hovered", QEvent::MouseMove, Qt::NoButton, HOVER_STATE_HOVER, {light, shadow}},
        {"pressed", QEvent::MouseButtonPress, Qt::LeftButton, HOVER_STATE_PRESSED, {shadow, light}},
        {"released", QEvent::MouseButtonRelease, Qt::NoButton, HOVER_STATE_RELEASED, {light, shadow}},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      if (s.event != QEvent::None) SendMouse(w, s.event, s.held);
      EXPECT_EQ(key->m_nState, s.state);
      EXPECT_EQ(EdgesOf(w), s.edges);
    }
    ClipCursor(nullptr);
    // Disabled, the drawing is told so and the key lies flat again.
    key->EnableWindow(FALSE);
    EXPECT_EQ(EdgesOf(w), std::make_pair(back, back));
    // Read after the grab above, because it is the drawing that passes the disabled state to the
    // key.
    EXPECT_FALSE(key->m_bEnabled);
    return IDOK;
  });
  EXPECT_EQ(keypad.DoModal(), IDOK);
  // The callback refers to locals of this test, so it is removed before they go.
  SetAnswerer(nullptr);
  PumpMessages();
  // The click went through: key 0 and then the return.
  EXPECT_EQ(parent.keys, (std::vector<WPARAM>{0, KEYPAD_KEY_RETURN}));
}

}  // namespace
