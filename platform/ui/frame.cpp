/*
 * Implements the document, its views and the frame window around them, and routes commands between
 * them. LoadFrame makes the window, whose WM_CREATE runs OnCreateClient and CreateView; the view
 * joins the document named in the creation context, and a later InitialUpdateFrame gives the views
 * their first update and shows the frame. Document and view point at each other, and AddView,
 * RemoveView and both destructors keep the two sides in step. Frames and views delete themselves
 * once their window is gone, so much of the code holds window handles and looks the objects up
 * again.
 */
#include "platform/ui/frame.h"

#include "platform/afx/path.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/icon_p.h"
#include "platform/ui/idle_p.h"
#include "platform/ui/menu_p.h"
#include "platform/ui/print.h"
#include "platform/ui/resource.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wnd_p.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>
#include <memory>
#include <utility>
#include <cstdio>

namespace {

// A position is the list index plus one, so that index 0 does not become NULL, which means the end
// of the list.
POSITION ToPosition(size_t index) { return reinterpret_cast<POSITION>(static_cast<uintptr_t>(index + 1)); }
size_t FromPosition(POSITION pos) { return static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1; }

// The frame whose WM_CREATE is being handled, if any.
const CFrameWnd* g_pFrameInCreation = nullptr;

}  // namespace

CFrameWnd* CWnd::GetParentFrame() const {
  // The walk starts at the parent, so a frame asked for its own parent frame does not get itself.
  for (CWnd* p = GetParent(); p; p = p->GetParent()) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(p)) return frame;
  }
  return nullptr;
}

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

CDocument::~CDocument() {
  // Views may outlive the document; with the pointer cleared, their destructors do not call
  // RemoveView on a deleted object.
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
  // The file is opened only to learn whether it can be read. On failure the function returns
  // before DeleteContents, so the current contents stay.
  FILE* f = lpszPathName ? std::fopen(ResolvePath(lpszPathName).c_str(), "rb") : nullptr;
  if (f == nullptr) {
    AfxMessageBox("打开文档失败。", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  std::fclose(f);
  DeleteContents();
  return TRUE;
}

void CDocument::OnCloseDocument() {
  std::vector<HWND> frames;
  for (CView* view : m_viewList) {
    if (CFrameWnd* frame = view->GetParentFrame()) frames.push_back(frame->GetSafeHwnd());
  }
  // Destroying a frame deletes its views, which leave this document; a copy of the list is walked.
  BOOL autoDelete = m_bAutoDelete;
  // Held at FALSE while the frames go, so that a nested OnCloseDocument cannot delete this object
  // under the running loop. The saved value decides at the end.
  m_bAutoDelete = FALSE;
  for (HWND h : frames) {
    // A frame holding two of the views is listed twice, hence the lookup by handle before each
    // destruction.
    if (CWnd* frame = CWnd::FromHandle(h)) frame->DestroyWindow();
  }
  DeleteContents();
  m_bAutoDelete = autoDelete;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
  // Must stay the last step: no member may be touched after it.
  if (m_bAutoDelete) delete this;
}

void CDocument::AddView(CView* pView) {
  if (pView == nullptr || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
  m_viewList.push_back(pView);
  pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  pView->m_pDocument = nullptr;
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.empty() ? nullptr : ToPosition(0); }

// With two views the positions run 1, 2, NULL: the first call returns view 0 and sets pos to 2,
// the second returns view 1 and sets pos to NULL. A position past the end, left over from a longer
// list, yields NULL and ends the walk.
CView* CDocument::GetNextView(POSITION& pos) const {
  if (pos == nullptr) return nullptr;
  size_t i = FromPosition(pos);
  if (i >= m_viewList.size()) {
    pos = nullptr;
    return nullptr;
  }
  pos = i + 1 < m_viewList.size() ? ToPosition(i + 1) : nullptr;
  return m_viewList[i];
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  // A copy is walked, so that an OnUpdate that adds or removes a view does not invalidate the
  // loop's iterators.
  std::vector<CView*> views = m_viewList;
  for (CView* view : views) {
    if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
  }
}

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The creation parameter is the context that CreateView passed to Create; a view created without
  // one simply has no document.
  auto* context = lpCreateStruct ? static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams) : nullptr;
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

BOOL CView::IsSelected(const CObject*) const { return FALSE; }

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo) {
  // With the maximum at 0xFFFF, page 1 sets m_bContinuePrinting to TRUE and page 2 sets it to
  // FALSE. A job with any other maximum continues on every page as far as this base is concerned.
  if (pInfo) pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || pInfo->m_nCurPage == 1;
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  if (bActivate && pActivateView == this && CWnd::GetFocus() != this) SetFocus();
}

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

BOOL CView::OnCmdMsg(UINT nID, UINT nCode, CCmdUI* pCmdUI) {
  if (CWnd::OnCmdMsg(nID, nCode, pCmdUI)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pCmdUI);
}

void CView::PostNcDestroy() { delete this; }

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
  CWinApp* app = AfxGetApp();
  // Covers a frame deleted without passing through PostNcDestroy, so that the application keeps no
  // pointer to it.
  if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  if (m_hWnd != 0) return FALSE;
  // A menu already loaded into m_menuDefault is kept.
  if (m_menuDefault.GetSafeHmenu() == nullptr) m_menuDefault.LoadMenu(nIDResource);
  auto* w = new FrameWidget;
  if (pParentWnd) w->setParent(WidgetOf(pParentWnd), Qt::Window);
  w->statusBar();
  // Set before the window is attached, so that a SetMenu call during WM_CREATE replaces this
  // choice and the DrawMenuBar below shows the replacement.
  if (m_menuDefault.GetSafeHmenu()) m_hMenuShown = m_menuDefault.GetSafeHmenu();
  // The icon of the frame's resource id stands for both icons until the window sets its own.
  if (m_pImpl == nullptr) m_pImpl = new CWndImpl;
  m_pImpl->widget = w;
  m_pImpl->classIcon = LoadIconResource(nIDResource);
  ApplyWindowIcons(m_pImpl);
  bool attached;
  {
    // The previous value is put back afterwards, so that a frame created inside another frame's
    // WM_CREATE does not end the outer one's creation state.
    const CFrameWnd* outer = std::exchange(g_pFrameInCreation, this);
    // WS_VISIBLE is held back until the menu, the accelerators and the layout are in place;
    // ShowWindow below makes up for it.
    attached = WndAccess::Attach(this, w, 0, dwDefaultStyle & ~WS_VISIBLE, CRect(0, 0, 800, 600), 0, nullptr, pContext);
    g_pFrameInCreation = outer;
  }
  if (!attached) return FALSE;
  HWND self = m_hWnd;
  DrawMenuBar();
  LoadAccelTable(nIDResource);
  RecalcLayout();
  if ((dwDefaultStyle & WS_VISIBLE) && IsWindow(self)) ShowWindow(SW_SHOW);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  auto* context = lpCreateStruct ? static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams) : nullptr;
  // Returning -1 from WM_CREATE makes the creation of the window fail, so a frame whose view
  // cannot be made is not kept.
  return OnCreateClient(lpCreateStruct, context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) return CreateView(pContext) != nullptr;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return nullptr;
  auto* view = dynamic_cast<CWnd*>(pContext->m_pNewViewClass->CreateObject());
  if (view == nullptr) return nullptr;
  CRect client;
  GetClientRect(&client);
  // The context travels on as the view's creation parameter, where CView::OnCreate reads the
  // document to join.
  if (!view->Create(nullptr, nullptr, WS_VISIBLE, client, this, nID, pContext)) {
    // A failed view has deleted itself when it had a window to destroy.
    return nullptr;
  }
  RecalcLayout();
  return view;
}

void CFrameWnd::RecalcLayout(BOOL) {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(this));
  QWidget* pane = WidgetOf(GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST)));
  // Nothing is done when the pane is already in the middle, so repeated calls cost little.
  if (main == nullptr || pane == nullptr || main->centralWidget() == pane) return;
  // Taken out first, or QMainWindow would delete the window in the middle that another CWnd holds.
  main->takeCentralWidget();
  main->setCentralWidget(pane);
  pane->show();
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  if (GetActiveView() == nullptr) {
    // FALSE: the view becomes the active one without hearing OnActivateView.
    if (auto* view = dynamic_cast<CView*>(GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST)))) SetActiveView(view, FALSE);
  }
  if (pDoc) {
    // Handles are collected before any view is updated, because an OnInitialUpdate may destroy
    // views. Views of the document that sit in other frames are left out.
    std::vector<HWND> views;
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos;) {
      CView* view = pDoc->GetNextView(pos);
      if (view->GetParentFrame() == this) views.push_back(view->GetSafeHwnd());
    }
    for (HWND h : views) {
      if (auto* view = dynamic_cast<CView*>(CWnd::FromHandle(h))) view->OnInitialUpdate();
    }
  }
  if (bMakeVisible && IsWindow(m_hWnd)) {
    // The main window opens as the application asks, at once: shown first at its creation size it
    // would be laid out and drawn at a size it then leaves.
    CWinApp* app = AfxGetApp();
    ShowWindow(app != nullptr && app->m_pMainWnd == this ? app->m_nCmdShow : SW_SHOW);
  }
}

namespace {

// The Qt key of a virtual-key code; 0 for codes no accelerator table here uses.
int QtKeyOf(WORD vk) {
  // Qt's key codes for A to Z and 0 to 9 equal the virtual-key codes, so they pass unchanged.
  // Function keys are mapped by offset: VK_F1 + 4 becomes Qt::Key_F1 + 4, which is F5.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return Qt::Key_0 + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_DIVIDE: return Qt::Key_Slash;
    default: return 0;
  }
}

}  // namespace

BOOL CFrameWnd::LoadAccelTable(UINT nIDResource) {
  QWidget* w = WidgetOf(this);
  const AcceleratorTable* table = FindAcceleratorTable(nIDResource);
  if (w == nullptr || table == nullptr) return FALSE;
  // Reached only when the new table exists, so a failed load keeps the old accelerators. Only
  // direct children go; shortcuts owned by windows inside the frame stay.
  for (QShortcut* old : w->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) delete old;
  HWND h = m_hWnd;
  for (int i = 0; i < table->count; ++i) {
    const ACCEL& a = table->items[i];
    // Without FVIRTKEY the entry holds a character. It is upper-cased because Qt's letter keys
    // have the upper-case codes: 'a' becomes 0x41, Qt::Key_A. The modifier flags are read for
    // virtual keys only.
    int key = (a.fVirt & FVIRTKEY) ? QtKeyOf(a.key) : QChar(a.key).toUpper().unicode();
    if (key == 0) continue;
    int mods = 0;
    if (a.fVirt & FVIRTKEY) {
      if (a.fVirt & FSHIFT) mods |= Qt::SHIFT;
      if (a.fVirt & FCONTROL) mods |= Qt::CTRL;
      if (a.fVirt & FALT) mods |= Qt::ALT;
    }
    auto* shortcut = new QShortcut(QKeySequence(key | mods), w);
    WORD cmd = a.cmd;
    // The handler captures the handle and the command by value; it refers neither to the frame
    // object nor to the table.
    QObject::connect(shortcut, &QShortcut::activated, w, [h, cmd] { ::SendMessage(h, WM_COMMAND, MAKEWPARAM(cmd, 1), 0); });
  }
  return TRUE;
}

// The active view is kept as a handle and looked up at each call; the cast gives NULL when the
// handle does not lead to a view.
CView* CFrameWnd::GetActiveView() const { return dynamic_cast<CView*>(CWnd::FromHandle(m_hActiveView)); }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = GetActiveView();
  // Stored before the handlers run, so that GetActiveView called from OnActivateView already gives
  // the new view.
  m_hActiveView = pViewNew ? pViewNew->GetSafeHwnd() : 0;
  if (old == pViewNew || !bNotify) return;
  // Either handler may destroy windows; each view is looked up again before it is told.
  HWND oldHandle = old ? old->GetSafeHwnd() : 0;
  HWND newHandle = m_hActiveView;
  if (auto* before = dynamic_cast<CView*>(CWnd::FromHandle(oldHandle))) {
    before->OnActivateView(FALSE, dynamic_cast<CView*>(CWnd::FromHandle(newHandle)), before);
  }
  if (auto* now = dynamic_cast<CView*>(CWnd::FromHandle(newHandle))) {
    now->OnActivateView(TRUE, now, dynamic_cast<CView*>(CWnd::FromHandle(oldHandle)));
  }
}

void ActivateViewOnClick(HWND hWnd) {
  // A press in a view, or in a window inside one, makes that view the frame's active view.
  // Views are child windows: the walk ends at the first top-level window.
  for (CWnd* wnd = CWnd::FromHandle(hWnd); wnd && (wnd->GetStyle() & WS_CHILD); wnd = wnd->GetParent()) {
    auto* view = dynamic_cast<CView*>(wnd);
    // A control inside a view is not a view itself, so the walk goes on to its parent.
    if (view == nullptr) continue;
    if (CFrameWnd* frame = view->GetParentFrame(); frame && frame->GetActiveView() != view) frame->SetActiveView(view);
    return;
  }
}

CDocument* CFrameWnd::GetActiveDocument() const {
  CView* view = GetActiveView();
  return view ? view->GetDocument() : nullptr;
}

BOOL CFrameWnd::SetMenu(CMenu* pMenu) {
  m_hMenuShown = pMenu ? pMenu->GetSafeHmenu() : nullptr;
  DrawMenuBar();
  return TRUE;
}

CMenu* CFrameWnd::GetMenu() const { return CMenu::FromHandle(m_hMenuShown); }

void CFrameWnd::DrawMenuBar() {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(this));
  if (main == nullptr) return;
  QMenuBar* bar = main->menuBar();
  // Deferred deletion lets a menu whose command led to this call finish its own work first.
  for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  // The watcher of the previous drawing goes at once, or each redraw would add another idle check.
  delete bar->findChild<QObject*>(QStringLiteral("menuBarStates"), Qt::FindDirectChildrenOnly);
  bar->clear();
  HMENU menu = m_hMenuShown;
  if (menu == nullptr) {
    bar->hide();
    return;
  }
  bar->show();
  HWND h = m_hWnd;
  // While the frame is being made its menu is still being built and the bar is drawn again once
  // it is: the titles are what its layout needs, and a popup fills itself before it opens anyway.
  FillMenuBar(bar, menu, h, g_pFrameInCreation == this);
  UpdateMenuBarNow();
  // A top menu cannot be opened to update itself: while no menu is open the bar asks again, a few
  // times a second at most, whether each has anything enabled to open.
  auto* watcher = new QObject(bar);
  watcher->setObjectName(QStringLiteral("menuBarStates"));
  // Shared, because the lambda holds its captures as constants and still has to restart the timer.
  auto asked = std::make_shared<QElapsedTimer>();
  asked->start();
  // aboutToBlock comes when the event loop is about to wait. No timer wakes the program for this
  // check, and deleting the watcher ends the connection.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, watcher, [h, asked] {
    constexpr qint64 kEveryMs = 250;
    if (asked->elapsed() < kEveryMs || QApplication::activePopupWidget() != nullptr) return;
    asked->restart();
    PaintPendingWindows();
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(h))) frame->UpdateMenuBarNow();
  });
}

void CFrameWnd::UpdateMenuBarNow() {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(this));
  if (main == nullptr || m_hMenuShown == nullptr) return;
  // Comes first, because the loop below reads the item flags to decide which titles are enabled.
  UpdateMenuTree(m_hMenuShown, this);
  // The bar holds one action per item that is not a separator, in the menu's order.
  const QList<QAction*> actions = main->menuBar()->actions();
  qsizetype a = 0;
  for (const MenuItemData& item : m_hMenuShown->items) {
    if (item.flags & MF_SEPARATOR) continue;
    if (a >= actions.size()) return;
    // The index advances for items without a popup too, which keeps items and actions paired: in
    // File, separator, Edit, the title Edit is action 1.
    QMenu* qmenu = actions[a++]->menu();
    if (item.popup == nullptr || qmenu == nullptr) continue;
    const bool on = !(item.flags & (MF_GRAYED | MF_DISABLED));
    if (qmenu->isEnabled() != on) qmenu->setEnabled(on);
  }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, UINT nCode, CCmdUI* pCmdUI) {
  if (CView* view = GetActiveView()) {
    if (view->OnCmdMsg(nID, nCode, pCmdUI)) return TRUE;
  }
  if (CWnd::OnCmdMsg(nID, nCode, pCmdUI)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pCmdUI);
}

void CFrameWnd::OnClose() {
  // Copied to a local, because this object may be deleted by the time the document has closed.
  HWND self = m_hWnd;
  if (CDocument* doc = GetActiveDocument()) {
    // Closing the document destroys, and so deletes, this frame.
    doc->OnCloseDocument();
    // An override of OnCloseDocument may leave the frame standing; it is then destroyed here.
    if (CWnd* still = CWnd::FromHandle(self)) still->DestroyWindow();
    return;
  }
  DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // Cleared before the deletion, so that the application is not left with a pointer to a deleted
    // frame.
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  delete this;
}
