/*
 * Builds tool bars from registered templates and keeps their buttons in step with the frame's
 * command handlers. SetToolBarTemplates has to run before LoadToolBar, and so does CreateEx, since
 * loading fails without a widget. A click posts WM_COMMAND to the frame, and just before the event
 * loop sleeps each button's id is sent through the frame's OnCmdMsg to refresh its action.
 * SaveState and LoadState carry the side, visibility and floating position through a profile file.
 */
#include "platform/ui/tool_bar.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>
#include <cstdio>

#include "platform/afx/profile.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/icon_p.h"
#include "platform/ui/idle_p.h"
#include "platform/ui/wnd_p.h"

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

struct CToolBar::Bar {
  // Turns null by itself when the main window deletes the tool bar, so methods test it before use.
  QPointer<QToolBar> bar;
};

namespace {

// Only the pointer is kept, so the array and its templates must live as long as bars are loaded
// from it.
const ToolBarTemplate* const* g_toolBars = nullptr;
int g_toolBarCount = 0;

// The first bit that matches wins, in the order left, right, bottom; CBRS_ALIGN_ANY therefore
// gives the left side, and no bit gives the top.
Qt::ToolBarArea AreaOf(DWORD side) {
  if (side & CBRS_ALIGN_LEFT) return Qt::LeftToolBarArea;
  if (side & CBRS_ALIGN_RIGHT) return Qt::RightToolBarArea;
  if (side & CBRS_ALIGN_BOTTOM) return Qt::BottomToolBarArea;
  return Qt::TopToolBarArea;
}

Qt::ToolBarAreas AreasOf(DWORD sides) {
  Qt::ToolBarAreas areas;
  if (sides & CBRS_ALIGN_LEFT) areas |= Qt::LeftToolBarArea;
  if (sides & CBRS_ALIGN_RIGHT) areas |= Qt::RightToolBarArea;
  if (sides & CBRS_ALIGN_TOP) areas |= Qt::TopToolBarArea;
  if (sides & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomToolBarArea;
  return areas;
}

// The command UI of one button: what the update handler says lands on its action.
class ButtonCmdUI : public CCmdUI {
 public:
  explicit ButtonCmdUI(QAction* action) : action_(action) {}
  void Enable(BOOL bOn) override {
    CCmdUI::Enable(bOn);
    action_->setEnabled(bOn != FALSE);
  }
  void SetCheck(int nCheck) override {
    CCmdUI::SetCheck(nCheck);
    // Qt ignores setChecked on an action that is not checkable. Any nonzero nCheck shows as
    // checked.
    action_->setCheckable(true);
    action_->setChecked(nCheck != 0);
  }

 private:
  QAction* action_;
};

}  // namespace

void SetToolBarTemplates(const ToolBarTemplate* const* bars, int count) {
  g_toolBars = bars;
  g_toolBarCount = count;
}

const ToolBarTemplate* FindToolBarTemplate(UINT id) {
  for (int i = 0; i < g_toolBarCount; ++i) {
    if (g_toolBars[i]->id == id) return g_toolBars[i];
  }
  return nullptr;
}

CToolBar::CToolBar() : m_pBar(std::make_unique<Bar>()) {}

// Deleting the widget also ends the idle connection made in CreateEx, whose lambda holds this
// object's pointer. If the main window deleted the bar first, the pointer is null and the delete
// does nothing.
CToolBar::~CToolBar() { delete m_pBar->bar.data(); }

BOOL CToolBar::CreateEx(CFrameWnd* pParent, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(pParent));
  // Fails when the parent's widget is not a QMainWindow or when this object already has a bar.
  if (main == nullptr || m_pBar->bar) return FALSE;
  m_dwStyle = dwStyle & CBRS_ALL;
  m_nBarID = nID;
  m_hFrame = pParent->GetSafeHwnd();
  auto* bar = new QToolBar(main);
  bar->setObjectName(QStringLiteral("bar%1").arg(nID));
  bar->setMovable((dwStyle & CBRS_GRIPPER) != 0);
  bar->setFloatable(true);
  // The user can dock the bar nowhere by dragging until EnableDocking names the sides.
  bar->setAllowedAreas(Qt::NoToolBarArea);
  if (!(dwCtrlStyle & TBSTYLE_FLAT)) bar->setStyleSheet(QStringLiteral("QToolButton { border: 1px outset gray; }"));
  main->addToolBar(AreaOf(dwStyle), bar);
  m_pBar->bar = bar;
  bar->setVisible((dwStyle & WS_VISIBLE) != 0);
  // The buttons follow their update handlers whenever the queue has nothing else to do.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, bar, [this] {
    // One flag serves every bar: a handler that runs a nested event loop brings this signal up
    // again, and without the flag the updates would re-enter themselves.
    static bool running = false;
    if (running) return;
    running = true;
    PaintPendingWindows();
    UpdateCmdUINow();
    running = false;
  });
  return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
  const ToolBarTemplate* t = FindToolBarTemplate(nIDResource);
  if (t == nullptr || !m_pBar->bar) return FALSE;
  // Loading again replaces the earlier buttons instead of adding to them.
  m_pBar->bar->clear();
  // The click handler keeps the handle, not a pointer, and looks the window up at each click; when
  // none is found the click is dropped.
  HWND frame = m_hFrame;
  for (int i = 0; i < t->count; ++i) {
    const ToolBarButtonTemplate& b = t->buttons[i];
    if (b.id == 0) {
      m_pBar->bar->addSeparator();
      continue;
    }
    QString tip = GbkToQString(b.tip != nullptr ? b.tip : "");
    QAction* action = m_pBar->bar->addAction(tip);
    if (b.image != nullptr) action->setIcon(QIcon(TemplatePixmap(*b.image)));
    if (m_dwStyle & CBRS_TOOLTIPS) action->setToolTip(tip);
    // GetItemID and OnUpdateCmdUI read the id back from here. Separators carry no data, which
    // reads as 0.
    action->setData(QVariant::fromValue<uint>(b.id));
    UINT id = b.id;
    QObject::connect(action, &QAction::triggered, m_pBar->bar, [frame, id] {
      if (CWnd* w = CWnd::FromHandle(frame)) w->PostMessage(WM_COMMAND, id, 0);
    });
  }
  return TRUE;
}

void CToolBar::SetWindowText(LPCSTR lpszTitle) {
  if (m_pBar->bar) m_pBar->bar->setWindowTitle(GbkToQString(lpszTitle != nullptr ? lpszTitle : ""));
}

void CToolBar::EnableDocking(DWORD dwDockStyle) {
  if (m_pBar->bar) m_pBar->bar->setAllowedAreas(AreasOf(dwDockStyle));
}

void CToolBar::DockAt(DWORD side) {
  if (!m_pBar->bar) return;
  auto* main = qobject_cast<QMainWindow*>(m_pBar->bar->parentWidget());
  if (main == nullptr) return;
  // Read before removeToolBar, which hides the bar. isHidden rather than isVisible, so a bar in a
  // frame not yet shown still counts as shown.
  bool visible = !m_pBar->bar->isHidden();
  QToolBar* bar = m_pBar->bar;
  main->removeToolBar(bar);
  // A floating bar is a tool window of its own, as when the user drags it out by its gripper.
  if (side & CBRS_FLOATING) {
    // Changing window flags hides a widget, which is one more reason visibility is put back at the
    // end. The main window stays the parent, so a later DockAt can still find it.
    bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  } else {
    if (bar->isWindow()) bar->setWindowFlags(Qt::Widget);
    main->addToolBar(AreaOf(side), bar);
  }
  m_pBar->bar->setVisible(visible);
}

DWORD CToolBar::GetDockSide() const {
  if (!m_pBar->bar) return 0;
  if (m_pBar->bar->isFloating()) return CBRS_FLOATING;
  auto* main = qobject_cast<QMainWindow*>(m_pBar->bar->parentWidget());
  if (main == nullptr) return 0;
  switch (main->toolBarArea(m_pBar->bar)) {
    case Qt::LeftToolBarArea: return CBRS_ALIGN_LEFT;
    case Qt::RightToolBarArea: return CBRS_ALIGN_RIGHT;
    case Qt::BottomToolBarArea: return CBRS_ALIGN_BOTTOM;
    default: return CBRS_ALIGN_TOP;
  }
}

void CToolBar::ShowBar(BOOL bShow) {
  if (m_pBar->bar) m_pBar->bar->setVisible(bShow != FALSE);
}

// Tells whether the bar itself was hidden, not whether it can be seen: it stays true while only
// the frame is hidden.
BOOL CToolBar::IsBarVisible() const { return m_pBar->bar && !m_pBar->bar->isHidden(); }

int CToolBar::GetCount() const { return m_pBar->bar ? static_cast<int>(m_pBar->bar->actions().size()) : 0; }

UINT CToolBar::GetItemID(int nIndex) const {
  if (!m_pBar->bar || nIndex < 0 || nIndex >= GetCount()) return 0;
  return m_pBar->bar->actions().at(nIndex)->data().toUInt();
}

// Indices count separators too: with ids 101, 0, 102, command 102 is at index 2. An nID of 0 is
// refused, as it would match a separator. Without a bar the count is 0 and the result -1.
int CToolBar::CommandToIndex(UINT nID) const {
  for (int i = 0; nID != 0 && i < GetCount(); ++i) {
    if (GetItemID(i) == nID) return i;
  }
  return -1;
}

BOOL CToolBar::IsButtonEnabled(UINT nID) const {
  int i = CommandToIndex(nID);
  // An index of 0 or more also proves the bar exists, so it is not tested again.
  return i >= 0 && m_pBar->bar->actions().at(i)->isEnabled();
}

BOOL CToolBar::IsButtonChecked(UINT nID) const {
  int i = CommandToIndex(nID);
  return i >= 0 && m_pBar->bar->actions().at(i)->isChecked();
}

void CToolBar::UpdateCmdUINow() {
  if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(m_hFrame))) OnUpdateCmdUI(frame, TRUE);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  if (pTarget == nullptr || !m_pBar->bar) return;
  HWND frame = pTarget->GetSafeHwnd();
  // The watched pointer and the frame handle are local copies because a handler may destroy this
  // object or pTarget; after each handler only these are checked before going on.
  QPointer<QToolBar> bar = m_pBar->bar;
  const QList<QAction*> actions = m_pBar->bar->actions();
  for (QAction* action : actions) {
    UINT id = action->data().toUInt();
    if (id == 0) continue;
    ButtonCmdUI ui(action);
    ui.m_nID = id;
    // A command nobody handles cannot be pressed.
    if (!pTarget->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui) && bDisableIfNoHndler) {
      // No update handler ran, so the button is enabled only if something answers that it handles
      // the command. With bDisableIfNoHndler false the action is left as it was.
      action->setEnabled(pTarget->OnCmdMsg(id, CN_QUERY_HANDLER, nullptr) != FALSE);
    }
    // A handler may take the frame or the bar away.
    if (!IsWindow(frame) || !bar) return;
  }
}

void CToolBar::SaveState(LPCSTR lpszFile, LPCSTR lpszSection) const {
  if (!m_pBar->bar) return;
  char key[32];
  char value[16];
  std::snprintf(key, sizeof key, "Bar%uSide", m_nBarID);
  // Written in decimal, as LoadState reads it: the left side, 0x1000, becomes "4096" and floating
  // becomes "1".
  std::snprintf(value, sizeof value, "%lu", static_cast<unsigned long>(GetDockSide()));
  WritePrivateProfileString(lpszSection, key, value, lpszFile);
  std::snprintf(key, sizeof key, "Bar%uVisible", m_nBarID);
  WritePrivateProfileString(lpszSection, key, IsBarVisible() ? "1" : "0", lpszFile);
  // A docked bar leaves any earlier FloatAt entry in place; LoadState reads that key only when the
  // saved side is floating.
  if (GetDockSide() == CBRS_FLOATING) {
    const QPoint at = m_pBar->bar->pos();
    char place[32];
    std::snprintf(place, sizeof place, "%d %d", at.x(), at.y());
    std::snprintf(key, sizeof key, "Bar%uFloatAt", m_nBarID);
    WritePrivateProfileString(lpszSection, key, place, lpszFile);
  }
}

void CToolBar::LoadState(LPCSTR lpszFile, LPCSTR lpszSection) {
  if (!m_pBar->bar) return;
  char key[32];
  std::snprintf(key, sizeof key, "Bar%uSide", m_nBarID);
  // A missing key gives 0, which matches no side below, so the bar is not moved.
  UINT side = GetPrivateProfileInt(lpszSection, key, 0, lpszFile);
  if (side == CBRS_ALIGN_LEFT || side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_RIGHT || side == CBRS_ALIGN_BOTTOM ||
      side == CBRS_FLOATING) {
    // Comes before the position is restored, since the bar must already be a window of its own for
    // move to take screen coordinates.
    DockAt(side);
  }
  if (side == CBRS_FLOATING) {
    // A floating bar goes back where it was, as long as that place is on a screen now.
    char place[32] = {};
    std::snprintf(key, sizeof key, "Bar%uFloatAt", m_nBarID);
    GetPrivateProfileString(lpszSection, key, "", place, sizeof place, lpszFile);
    int x = 0, y = 0;
    // Both numbers must parse and the point must lie on a current screen; a position saved on a
    // monitor since unplugged is ignored.
    if (std::sscanf(place, "%d %d", &x, &y) == 2 && QGuiApplication::screenAt(QPoint(x, y)) != nullptr)
      m_pBar->bar->move(x, y);
  }
  std::snprintf(key, sizeof key, "Bar%uVisible", m_nBarID);
  // The default of 2 stands for no saved value: only 0 and 1 change the visibility.
  UINT visible = GetPrivateProfileInt(lpszSection, key, 2, lpszFile);
  if (visible <= 1) ShowBar(visible);
}
