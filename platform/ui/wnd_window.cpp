/*
 * Maps MFC-style window calls onto Qt widgets. A CWnd reaches its widget through its CWndImpl, and
 * a table of handles leads from a widget back to the CWnd. Creation runs through
 * WndAccess::Attach, and size changes through SyncWindowSize, which sends WM_SIZE. Painting starts
 * with InvalidateRect adding to a region; UpdateWindow sends WM_PAINT, CPaintDC takes a piece of
 * that region, lets the handler draw into the back store, and then asks Qt to show it. The handle
 * table, mouse capture, cursor clip and the record of the current paint event are globals shared
 * by all windows.
 */
#include "platform/ui/dc.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/idle_p.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/wnd_p.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <unordered_map>
#include <cstdlib>
#include <cstring>

namespace {

// QRect::right() names the last pixel inside, while a RECT's right edge is one past it, so the
// edge is built from left plus width. A QRect at 10 with width 5 has right() 14 but becomes a RECT
// ending at 15.
CRect ToCRect(const QRect& r) { return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
QRect ToQRectFrom(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

void ShowLater(CWndImpl* impl, QWidget* w, const QRect& r) {
  // Qt keeps what it was given until it paints the widget, and giving it again costs a union of
  // its region.
  if (impl->qtPending.Contains(r)) return;
  AskWindowPaint(w, r);
  // A hidden widget gets no paint event from the request. Recording the rectangle anyway would
  // make later calls return early, and the area would stay unshown once the widget appears.
  if (w->isVisible()) impl->qtPending.Add(r);
}

// Chooses what one WM_PAINT covers: the bounding box, or the first rectangle when the region is
// scattered. Two 10 by 10 cells in opposite corners of a 100 by 100 box give 2 * 200 = 400, less
// than 10000, so one cell is returned. Two 50 by 60 blocks in the same box give 12000, and the
// whole box is painted at once.
QRect NextPaintPiece(const PaintRegion& invalid) {
  const QRect bound = invalid.BoundingRect();
  if (invalid.RectCount() <= 1 || invalid.RectCount() > kPaintPieces) return bound;
  long long area = 0;
  for (int i = 0; i < invalid.RectCount(); ++i) {
    const QRect r = invalid.Rect(i);
    // The sum is widened to long long before multiplying, so large rectangles cannot overflow int.
    area += static_cast<long long>(r.width()) * r.height();
  }
  // Pieces pay only when the space between them is larger than they are.
  if (2 * area >= static_cast<long long>(bound.width()) * bound.height()) return bound;
  return invalid.Rect(0);
}

namespace {
QWidget* g_paintedWidget = nullptr;
QRect g_paintedRect;
}  // namespace

// Remembers the outer paint event, because painting one widget can start the painting of another.
// Scopes must end in the reverse order of their creation, or the wrong widget is put back.
PaintEventScope::PaintEventScope(QWidget* w, const QRect& rect) : previous_(g_paintedWidget), previousRect_(g_paintedRect) {
  g_paintedWidget = w;
  g_paintedRect = rect;
}

PaintEventScope::~PaintEventScope() {
  g_paintedWidget = previous_;
  g_paintedRect = previousRect_;
}

// The whole rectangle must lie inside the event's area. A partial overlap counts as not being
// painted, so that the part outside is still requested from Qt.
bool IsBeingPainted(QWidget* w, const QRect& rect) { return w == g_paintedWidget && g_paintedRect.contains(rect); }

namespace {
// The handle of every widget that has one. A dialog's control lookups ask for each child's, so it is
// a table rather than a widget property, which Qt finds by name through the class's meta-object.
std::unordered_map<const QWidget*, HWND> g_widgetHandles;
}  // namespace

void SetWidgetHandle(QWidget* w, HWND h) {
  if (w == nullptr) return;
  // The second member is true when the widget was not in the table yet, so the destroyed signal is
  // connected once even if the handle is replaced later, as WndAccess::Transfer does. The entry
  // has to go with the widget, since a new widget may be given the same address and would inherit
  // a stale handle.
  if (g_widgetHandles.insert_or_assign(w, h).second)
    QObject::connect(w, &QObject::destroyed, [w] { g_widgetHandles.erase(w); });
}

CWnd* WndOfWidget(const QWidget* w) {
  if (w == nullptr) return nullptr;
  const auto found = g_widgetHandles.find(w);
  return found == g_widgetHandles.end() ? nullptr : CWnd::FromHandle(found->second);
}

// Starts at the widget itself and climbs, since inner widgets such as a combo box's line edit may
// have no handle of their own.
CWnd* WndAtOrAbove(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (CWnd* wnd = WndOfWidget(w)) return wnd;
  }
  return nullptr;
}

QWidget* WidgetOf(const CWnd* wnd) { return wnd && wnd->m_pImpl ? wnd->m_pImpl->widget.data() : nullptr; }

QWidget* ClientWidgetOf(const CWnd* wnd) { return WidgetOf(wnd); }

// Gives the client area in the widget's own coordinates, so its top-left corner is the offset
// between client and widget coordinates. The conversion and placement methods below depend on that
// corner.
QRect ClientAreaOf(QWidget* w) {
  if (w == nullptr) return QRect();
  auto* main = qobject_cast<QMainWindow*>(w);
  if (main == nullptr) {
    // A window's own scroll bars lie outside its client area.
    QRect r = w->rect();
    // QRect::bottom() is the last row of the bar, hence the added one: a bar 20 high at the top
    // has bottom 19, and the client area begins at row 20.
    if (QMenuBar* bar = DialogMenuBar(w)) r.setTop(bar->geometry().bottom() + 1);
    CWnd* wnd = WndOfWidget(w);
    if (wnd && wnd->m_pImpl && WidgetOf(wnd) == w) {
      if (wnd->m_pImpl->scroll[SB_VERT].shown) r.setRight(r.right() - kScrollBarSize);
      if (wnd->m_pImpl->scroll[SB_HORZ].shown) r.setBottom(r.bottom() - kScrollBarSize);
    }
    return r;
  }
  // The bars must stand where the present size puts them, even before the window is shown.
  if (QLayout* layout = main->layout()) layout->activate();
  // Here bottom is one past the last client row, unlike QRect::bottom(). With a height of 600, a
  // menu ending at row 19 and a status bar starting at 580, the area is 560 high from row 20. Bars
  // that are hidden take no space, and a window too low for its bars gets a height of zero.
  int top = 0;
  int bottom = main->height();
  if (QWidget* menu = main->menuWidget(); menu != nullptr && !menu->isHidden()) top = menu->geometry().bottom() + 1;
  auto* status = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (status != nullptr && !status->isHidden()) bottom = status->geometry().top();
  return QRect(0, top, main->width(), std::max(0, bottom - top));
}

QMenuBar* DialogMenuBar(QWidget* w) {
  return w == nullptr ? nullptr : w->findChild<QMenuBar*>(QStringLiteral("dialogMenuBar"), Qt::FindDirectChildrenOnly);
}

namespace {

// Where a child's parent puts the origin of its client coordinates, in the parent's widget.
QPoint ParentClientOrigin(QWidget* w) {
  // A top-level window is placed in screen coordinates, so it takes no shift from a parent.
  if (w == nullptr || w->isWindow() || w->parentWidget() == nullptr) return QPoint();
  return ClientAreaOf(w->parentWidget()).topLeft();
}

}  // namespace

// Picks the setter by widget class; a class that matches none of the tests gets the text as its
// window title. WidgetText tests the same classes, so a new class must be added to both or its
// text will not read back.
void SetWidgetText(QWidget* w, const QString& text) {
  if (w == nullptr) return;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) pe->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  // Always as plain text: a statement or notice that contains markup shows its characters.
  else if (auto* te = qobject_cast<QTextEdit*>(w)) te->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A list-only combo box ignores the text, as its shown entry comes from the selection.
    if (c->isEditable()) c->setEditText(text);
  } else w->setWindowTitle(text);
}

QString WidgetText(const QWidget* w) {
  if (w == nullptr) return QString();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  // Line breaks go back to the two-character form that SetWidgetText took out, so callers see the
  // same text and length: "a", a break and "b" count as 4 characters, not 3.
  if (auto* pe = qobject_cast<const QPlainTextEdit*>(w)) return pe->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  if (auto* te = qobject_cast<const QTextEdit*>(w)) return te->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  return w->windowTitle();
}

// Compares the client size with the last one reported and sends WM_SIZE when they differ. The
// scroll bars are placed first, and calling it again at an unchanged size sends nothing.
void SyncWindowSize(CWnd* wnd) {
  QWidget* w = WidgetOf(wnd);
  if (w == nullptr) return;
  PlaceScrollBars(wnd);
  QSize size = ClientAreaOf(w).size();
  if (size == wnd->m_pImpl->sentSize) return;
  // Stored before the message goes out, so a WM_SIZE handler that leads back here at the same size
  // returns above instead of recursing.
  wnd->m_pImpl->sentSize = size;
  // The back store takes the size when it is next drawn on or shown (WindowSurface): the sizes a
  // maximising frame steps through are never painted, and each would cost a whole store.
  if (wnd->m_pImpl->surface) wnd->Invalidate(TRUE);
  UINT kind = w->isWindow() && w->isMaximized() ? SIZE_MAXIMIZED
              : w->isWindow() && w->isMinimized() ? SIZE_MINIMIZED
                                                  : SIZE_RESTORED;
  // Width goes in the low word and height in the high word: 640 by 480 is sent as 0x01E00280.
  wnd->SendMessage(WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

// Brings the back store to the widget's full size before handing it out, so every DC must get its
// store here and not from the impl. The result is null for a window without a store, such as one
// wrapping a plain Qt control.
std::shared_ptr<DrawSurface> WindowSurface(CWnd* wnd) {
  if (wnd == nullptr || wnd->m_pImpl == nullptr || !wnd->m_pImpl->surface) return nullptr;
  QWidget* client = ClientWidgetOf(wnd);
  if (client) wnd->m_pImpl->surface->Resize(client->size(), ToQColor(wnd->m_pImpl->background));
  return wnd->m_pImpl->surface;
}

// Binds a ready-made widget to a CWnd and takes charge of it at once: a refused widget is deleted
// here, so the caller must not touch it after a false result. The order matters: the handle and
// impl exist before WM_CREATE, the scroll bars come before the first size report, and showing
// comes last.
bool WndAccess::Attach(CWnd* wnd, QWidget* w, DWORD exStyle, DWORD style, const RECT& rect, UINT id, LPCSTR text,
                       LPVOID createParams) {
  if (wnd->m_hWnd != 0 || w == nullptr) {
    delete w;
    return false;
  }
  wnd->AttachNewHandle();
  EnsureKeyPreTranslation();
  if (wnd->m_pImpl == nullptr) wnd->m_pImpl = new CWndImpl;
  CWndImpl* impl = wnd->m_pImpl;
  impl->widget = w;
  impl->id = id;
  impl->style = style;
  impl->exStyle = exStyle;
  // This differs from a real client size, so the first SyncWindowSize call sends WM_SIZE even for
  // an empty window.
  impl->sentSize = QSize(-1, -1);
  impl->invalid.Clear();
  SetWidgetHandle(w, wnd->m_hWnd);
  if (dynamic_cast<OwnerDrawButton*>(w)) impl->background = GetSysColor(COLOR_BTNFACE);
  // The store takes the window's size when it is first drawn on or shown (WindowSurface): many
  // windows are made hidden or at a size they never paint at.
  if (dynamic_cast<WndWidget*>(w) || dynamic_cast<OwnerDrawButton*>(w)) {
    impl->surface = std::make_shared<DrawSurface>(QSize(1, 1), ToQColor(impl->background));
  }
  w->setGeometry(ToQRectFrom(rect).translated(ParentClientOrigin(w)));
  if (text && *text) SetWidgetText(w, GbkToQString(text));
  if (style & WS_DISABLED) w->setEnabled(false);
  if (exStyle & WS_EX_TOPMOST) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);

  CWnd* parent = WndAtOrAbove(w->parentWidget());
  CREATESTRUCT cs{createParams, parent ? parent->GetSafeHwnd() : 0, id, rect.bottom - rect.top, rect.right - rect.left,
                  rect.top, rect.left, style, text, nullptr, exStyle};
  // The structure lives on this stack frame, so a WM_CREATE handler must copy what it wants to
  // keep. An answer of -1 cancels the creation and destroys the window.
  if (wnd->SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    wnd->DestroyWindow();
    return false;
  }
  // The handler may have destroyed the window itself without answering -1, so the handle is tested
  // again before the widget is used.
  if (!IsWindow(wnd->m_hWnd)) return false;
  // A window made with WS_HSCROLL or WS_VSCROLL starts with those bars shown.
  if (dynamic_cast<WndWidget*>(w)) {
    if (style & WS_HSCROLL) wnd->ShowScrollBar(SB_HORZ, TRUE);
    if (style & WS_VSCROLL) wnd->ShowScrollBar(SB_VERT, TRUE);
  }
  SyncWindowSize(wnd);
  if (style & WS_VISIBLE) wnd->ShowWindow(SW_SHOW);
  return true;
}

void WndAccess::Transfer(CWnd* from, CWnd* to) {
  // Read before the impl is moved, because WidgetOf(from) gives null afterwards.
  QWidget* w = WidgetOf(from);
  CWndImpl* impl = from->m_pImpl;
  // The old object keeps its handle and dies without its widget; the new one gets a fresh handle.
  from->m_pImpl = nullptr;
  from->DestroyWindow();
  delete to->m_pImpl;
  to->m_pImpl = impl;
  to->AttachNewHandle();
  // Replaces the old handle in the table, so lookups from the widget now lead to the new object.
  SetWidgetHandle(w, to->m_hWnd);
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID pContext) {
  // WS_CHILD is forced on, so CreateEx refuses the call when the parent is missing or has no
  // widget.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  if (m_hWnd != 0) return FALSE;
  CREATESTRUCT cs{lpParam, pParentWnd ? pParentWnd->GetSafeHwnd() : 0, nID, rect.bottom - rect.top, rect.right - rect.left,
                  rect.top, rect.left, dwStyle, lpszWindowName, lpszClassName, dwExStyle};
  if (!PreCreateWindow(cs)) return FALSE;
  // Both styles are taken back from the structure, so PreCreateWindow can change them; the
  // rectangle, id and text used below remain the caller's.
  dwStyle = cs.style;
  dwExStyle = cs.dwExStyle;
  QWidget* parent = ClientWidgetOf(pParentWnd);
  bool child = (dwStyle & WS_CHILD) != 0;
  if (child && parent == nullptr) return FALSE;
  // WS_CAPTION consists of two bits, so the whole mask is compared: WS_BORDER alone shares one of
  // them and must still give a frameless window.
  Qt::WindowFlags flags = child ? Qt::Widget : (dwStyle & WS_CAPTION) == WS_CAPTION ? Qt::Window : Qt::Tool | Qt::FramelessWindowHint;
  auto* w = new WndWidget(child ? parent : WidgetOf(pParentWnd), flags);
  return WndAccess::Attach(this, w, dwExStyle, dwStyle, rect, nID, lpszWindowName, lpParam) ? TRUE : FALSE;
}

// Returns whether the window was visible before the call, not whether the call worked. Commands
// without a case of their own simply show the widget.
BOOL CWnd::ShowWindow(int nCmdShow) {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return FALSE;
  BOOL was = w->isVisible() ? TRUE : FALSE;
  switch (nCmdShow) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMAXIMIZED:
      // Without a window manager nothing maximises the window, so it is given the screen first.
      if (w->isWindow() && w->screen()) w->setGeometry(w->screen()->availableGeometry());
      w->showMaximized();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: w->showMinimized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->isWindow() ? w->showNormal() : w->show(); break;
    default: w->show(); break;
  }
  // Showing or hiding can run handlers that destroy the window, so the handle is checked before
  // the size is reported.
  if (IsWindow(m_hWnd)) SyncWindowSize(this);
  return was;
}

BOOL CWnd::IsWindowVisible() const {
  QWidget* w = WidgetOf(this);
  return w && w->isVisible() ? TRUE : FALSE;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  QRect r(x, y, nWidth < 0 ? 0 : nWidth, nHeight < 0 ? 0 : nHeight);
  if (w->isWindow()) {
    // A window's rectangle includes its frame, as GetWindowRect gives it back: the size goes to
    // the inside, the place to the frame's corner (Qt keeps that corner once the frame is known).
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    // The frame's thickness is the difference between the two rectangles. With a frame of 320 by
    // 240 around an inside of 312 by 210, a request for 400 by 300 resizes the inside to 392 by
    // 270.
    w->resize(std::max(0, r.width() - (frame.width() - inner.width())), std::max(0, r.height() - (frame.height() - inner.height())));
    w->move(r.topLeft());
  } else {
    // A child's position counts from its parent's client area, while Qt counts from the parent
    // widget's corner, so a parent's menu bar pushes the child down by its height.
    w->setGeometry(r.translated(ParentClientOrigin(w)));
  }
  SyncWindowSize(this);
  if (bRepaint && IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  if (lpRect) MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  QWidget* w = WidgetOf(this);
  QRect area = ClientAreaOf(w);
  *lpRect = CRect(0, 0, area.width(), area.height());
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  QWidget* w = WidgetOf(this);
  if (w == nullptr) {
    *lpRect = CRect();
  } else if (w->isWindow()) {
    *lpRect = ToCRect(w->frameGeometry());
  } else {
    *lpRect = ToCRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
  }
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
  QWidget* w = WidgetOf(this);
  if (w == nullptr || lpPoint == nullptr) return;
  // Client coordinates start below a menu bar, so that offset is added before mapping: with a bar
  // 20 high, client point 5,5 is widget point 5,25. ScreenToClient takes the same offset off
  // again.
  QPoint p = w->mapToGlobal(QPoint(lpPoint->x, lpPoint->y) + ClientAreaOf(w).topLeft());
  lpPoint->x = p.x();
  lpPoint->y = p.y();
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  CPoint tl(lpRect->left, lpRect->top);
  ClientToScreen(&tl);
  CRect r(*lpRect);
  // The rectangle is shifted by as much as its corner moved, which keeps its size.
  r.OffsetRect(tl.x - lpRect->left, tl.y - lpRect->top);
  *lpRect = r;
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
  QWidget* w = WidgetOf(this);
  if (w == nullptr || lpPoint == nullptr) return;
  QPoint p = w->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y)) - ClientAreaOf(w).topLeft();
  lpPoint->x = p.x();
  lpPoint->y = p.y();
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  CPoint tl(lpRect->left, lpRect->top);
  ScreenToClient(&tl);
  CRect r(*lpRect);
  r.OffsetRect(tl.x - lpRect->left, tl.y - lpRect->top);
  *lpRect = r;
}

DWORD CWnd::GetStyle() const {
  if (m_pImpl == nullptr) return 0;
  // The stored bits for visible and disabled date from creation, so they are dropped and read from
  // the widget. Qt counts the ancestors too: a control in a hidden or disabled dialog reports as
  // hidden or disabled itself.
  DWORD style = m_pImpl->style & ~(WS_VISIBLE | WS_DISABLED);
  if (IsWindowVisible()) style |= WS_VISIBLE;
  if (!IsWindowEnabled()) style |= WS_DISABLED;
  return style;
}

UINT CWnd::GetDlgCtrlID() const { return m_pImpl ? m_pImpl->id : 0; }

int CWnd::SetDlgCtrlID(int nID) {
  if (m_pImpl == nullptr) return 0;
  int old = static_cast<int>(m_pImpl->id);
  m_pImpl->id = static_cast<UINT>(nID);
  return old;
}

void CWnd::SetWindowText(LPCSTR lpszString) { SetWidgetText(WidgetOf(this), GbkToQString(lpszString)); }

void CWnd::GetWindowText(CString& rString) const { rString = QStringToGbk(WidgetText(WidgetOf(this))); }

int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
  if (lpszStringBuf == nullptr || nMaxCount <= 0) return 0;
  CString text;
  GetWindowText(text);
  // nMaxCount includes the terminator, so a buffer of 5 leaves at most 4 bytes for text.
  // GbkSafeLength works on bytes, not characters, as does the returned count.
  int n = static_cast<int>(GbkSafeLength(text, static_cast<size_t>(nMaxCount - 1)));
  std::memcpy(lpszStringBuf, static_cast<LPCSTR>(text), static_cast<size_t>(n));
  lpszStringBuf[n] = '\0';
  return n;
}

int CWnd::GetWindowTextLength() const {
  CString text;
  GetWindowText(text);
  return text.GetLength();
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  QWidget* w = WidgetOf(this);
  if (w && pFont) w->setFont(ToQFont(pFont->m_logFont));
  // Windows that draw their own text take the font from the message, as on Windows.
  if (pFont) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont), bRedraw);
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return nullptr;
  CWnd* old = GetParent();
  // Visibility and geometry are saved first, since Qt hides a widget when its parent changes and
  // may move it.
  bool visible = w->isVisible();
  QRect geometry = w->geometry();
  if (pWndNewParent) {
    w->setParent(ClientWidgetOf(pWndNewParent), Qt::Widget);
  } else {
    w->setParent(nullptr, Qt::Window);
  }
  w->setGeometry(geometry);
  if (visible) w->show();
  return old;
}

CWnd* CWnd::GetParent() const {
  QWidget* w = WidgetOf(this);
  return w ? WndAtOrAbove(w->parentWidget()) : nullptr;
}

CWnd* CWnd::GetOwner() const {
  if (m_hWndOwner != 0) return CWnd::FromHandle(m_hWndOwner);
  return GetParent();
}

void CWnd::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
  QWidget* w = ClientWidgetOf(this);
  if (w == nullptr || !m_pImpl->surface) return;
  // A null rectangle stands for the whole widget. Anything outside the widget is cut off, and a
  // rectangle wholly outside leaves the region unchanged.
  QRect r = lpRect ? ToQRectFrom(*lpRect).intersected(w->rect()) : w->rect();
  if (r.isEmpty()) return;
  m_pImpl->invalid.Add(r);
  // The flag is set here but not cleared by a later call without bErase; it stays until the region
  // has been painted.
  if (bErase) m_pImpl->erase = true;
  ShowLater(m_pImpl, w, r);
}

// Sends WM_PAINT at once for what is invalid. Each pass tests m_pImpl again because a handler may
// destroy the window. The number of passes is limited, so a handler that keeps invalidating cannot
// hold the loop; what is left waits for a later paint.
void CWnd::UpdateWindow() {
  if (m_pImpl == nullptr || m_pImpl->invalid.IsEmpty()) return;
  // One WM_PAINT per piece of the invalid region (CPaintDC takes one), so scattered changed cells
  // are painted and shown without the space between them.
  for (int i = 0; i <= kPaintPieces && m_pImpl && !m_pImpl->invalid.IsEmpty(); ++i) {
    m_pImpl->invalidBefore = m_pImpl->invalid;
    SendMessage(WM_PAINT, 0, 0);
    if (m_pImpl && m_pImpl->invalid == m_pImpl->invalidBefore) {
      // A handler that drew nothing still validates, or WM_PAINT would repeat forever.
      m_pImpl->invalid.Clear();
      m_pImpl->erase = false;
    }
  }
}

// The caller owns the returned DC and must give it to ReleaseDC, which deletes it.
CDC* CWnd::GetDC() { return m_pImpl ? new CClientDC(this) : nullptr; }

int CWnd::ReleaseDC(CDC* pDC) {
  if (pDC == nullptr) return 0;
  delete pDC;
  return 1;
}

CWnd* CWnd::SetFocus() {
  CWnd* old = GetFocus();
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return old;
  // Focus given inside an inactive window takes effect when that window becomes active, so the
  // window is activated first.
  if (!w->window()->isActiveWindow()) w->window()->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
  return old;
}

CWnd* CWnd::GetFocus() { return WndAtOrAbove(QApplication::focusWidget()); }

namespace {
// Kept here as well as in Qt: platforms without pointer grabs (offscreen) still answer GetCapture.
HWND g_capture = 0;
}  // namespace

CWnd* CWnd::SetCapture() {
  CWnd* old = GetCapture();
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return old;
  // Qt lets visible widgets alone grab the mouse; a hidden one is still recorded in g_capture.
  if (w->isVisible()) w->grabMouse();
  HWND before = g_capture;
  // Changed before WM_CAPTURECHANGED goes out, so the window losing the capture sees the new owner
  // if it calls GetCapture. ReleaseCapture clears the handle before its message for the same
  // reason.
  g_capture = m_hWnd;
  if (before != 0 && before != m_hWnd) ::SendMessage(before, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(m_hWnd));
  return old;
}

CWnd* CWnd::GetCapture() { return CWnd::FromHandle(g_capture); }

int GetSystemMetrics(int nIndex) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0;
  switch (nIndex) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollBarSize;
    case SM_CXSCREEN: return screen->geometry().width();
    case SM_CYSCREEN: return screen->geometry().height();
    case SM_CXFULLSCREEN: return screen->availableGeometry().width();
    case SM_CYFULLSCREEN:
      return screen->availableGeometry().height() - QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    default: return 0;
  }
}

namespace {
bool g_hasCursorClip = false;
CRect g_cursorClip;
}  // namespace

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (lpPoint == nullptr) return FALSE;
  QPoint p = QCursor::pos();
  *lpPoint = ClampToCursorClip(POINT{p.x(), p.y()});
  return TRUE;
}

// Stores the rectangle for ClampToCursorClip and does not confine the pointer on screen; null
// lifts the clip. Normalizing lets callers pass the corners in either order.
BOOL ClipCursor(LPCRECT lpRect) {
  g_hasCursorClip = lpRect != nullptr;
  if (lpRect) {
    g_cursorClip = *lpRect;
    g_cursorClip.NormalizeRect();
  }
  return TRUE;
}

POINT ClampToCursorClip(POINT p) {
  // An empty rectangle has to leave here, because std::clamp needs its lower bound not to exceed
  // the upper one. The right and bottom edges are exclusive: with a clip from 0 to 100, a position
  // of 150 becomes 99.
  if (!g_hasCursorClip || g_cursorClip.IsRectEmpty()) return p;
  p.x = std::clamp(p.x, g_cursorClip.left, g_cursorClip.right - 1);
  p.y = std::clamp(p.y, g_cursorClip.top, g_cursorClip.bottom - 1);
  return p;
}

// Answers for Shift, Control and Alt; other keys read as up. The top bit makes the SHORT negative,
// so both a sign test and a mask with 0x8000 work.
SHORT GetKeyState(int nVirtKey) {
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  bool down = false;
  if (nVirtKey == static_cast<int>(VK_SHIFT)) down = mods & Qt::ShiftModifier;
  if (nVirtKey == static_cast<int>(VK_CONTROL)) down = mods & Qt::ControlModifier;
  if (nVirtKey == static_cast<int>(VK_MENU)) down = mods & Qt::AltModifier;
  return down ? static_cast<SHORT>(0x8000) : 0;
}

BOOL ReleaseCapture() {
  if (QWidget* w = QWidget::mouseGrabber()) w->releaseMouse();
  HWND before = g_capture;
  g_capture = 0;
  if (before != 0) ::SendMessage(before, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return FALSE;
  // The result tells whether the window was disabled before, so an enabled window returns FALSE.
  BOOL wasDisabled = w->isEnabled() ? FALSE : TRUE;
  w->setEnabled(bEnable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  QWidget* w = WidgetOf(this);
  return w && w->isEnabled() ? TRUE : FALSE;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  QWidget* client = ClientWidgetOf(this);
  if (client == nullptr) return nullptr;
  // A dialog's controls are direct children; the deep walk, through every control's own inner
  // widgets, is only for a control placed inside another widget.
  for (Qt::FindChildOptions depth : {Qt::FindDirectChildrenOnly, Qt::FindChildrenRecursively}) {
    const QList<QWidget*> children = client->findChildren<QWidget*>(QString(), depth);
    for (QWidget* child : children) {
      CWnd* wnd = WndOfWidget(child);
      // The nearest CWnd above the child must be this one, so a control with the same id inside a
      // nested window is not taken for ours. Among duplicate ids the first child found wins.
      if (wnd && wnd != this && wnd->m_pImpl && wnd->m_pImpl->id == static_cast<UINT>(nID) && WndAtOrAbove(child->parentWidget()) == this) {
        return wnd;
      }
    }
  }
  return nullptr;
}

void CWnd::RepositionBars(UINT, UINT, UINT nIDLeftOver) {
  CWnd* leftOver = GetDlgItem(static_cast<int>(nIDLeftOver));
  if (leftOver == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // The remaining window gets the whole client area, which for a main window already leaves out
  // the menu and status bars.
  leftOver->MoveWindow(&client, TRUE);
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) {
  if (CWnd* item = GetDlgItem(nID)) item->SetWindowText(lpszString);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  rString.Empty();
  if (CWnd* item = GetDlgItem(nID)) item->GetWindowText(rString);
  return rString.GetLength();
}

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const {
  CWnd* item = GetDlgItem(nID);
  if (item == nullptr) {
    if (lpStr && nMaxCount > 0) lpStr[0] = '\0';
    return 0;
  }
  return item->GetWindowText(lpStr, nMaxCount);
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  CString text;
  if (bSigned) text.Format("%d", static_cast<int>(nValue));
  else text.Format("%u", nValue);
  SetDlgItemText(nID, text);
}

// Accepts a field when its whole trimmed text is one number in range; otherwise it returns 0 with
// lpTrans FALSE, so lpTrans tells a real 0 from a failure. "12a" fails because end stops at the
// letter, and an empty field because end does not move.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  if (lpTrans) *lpTrans = FALSE;
  CString text;
  if (GetDlgItem(nID) == nullptr) return 0;
  GetDlgItemText(nID, text);
  text.Trim();
  const char* s = text;
  char* end = nullptr;
  // strtoll and strtoull set errno on overflow but do not reset it, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long long v = bSigned ? std::strtoll(s, &end, 10) : static_cast<long long>(std::strtoull(s, &end, 10));
  if (end == s || *end != '\0' || errno == ERANGE || (!bSigned && s[0] == '-')) return 0;
  // The text 3000000000 fails as signed, being above 2147483647, but passes as unsigned. A signed
  // -5 is returned as 4294967291, which the caller casts back to int.
  if (bSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return 0;
  if (lpTrans) *lpTrans = TRUE;
  return static_cast<UINT>(v);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
  auto* b = qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(nIDButton)));
  if (b == nullptr) return;
  // Signals are held back so that setting a button from code does not run the handlers meant for a
  // user's click.
  QSignalBlocker block(b);
  // An exclusive group keeps its checked radio; Windows lets a program clear every radio.
  QButtonGroup* group = b->group();
  bool reopen = nCheck == 0 && group && group->exclusive() && b->isChecked();
  if (reopen) group->setExclusive(false);
  b->setChecked(nCheck != 0);
  if (reopen) group->setExclusive(true);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  auto* b = qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(nIDButton)));
  return b && b->isChecked() ? 1 : 0;
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  // Both ends are included and ids without a button are skipped. For 10 to 12 with 11 chosen, 10
  // is cleared, 11 set and 12 cleared.
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id) CheckDlgButton(id, id == nIDCheckButton ? 1 : 0);
}

// Hands an existing control's widget to this object, which must not have a window yet. The id and
// styles move with the impl, so GetDlgItem on the parent then returns this object. Transfer sends
// no WM_CREATE, so set-up done in that handler does not run on this path.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (pParent == nullptr || m_hWnd != 0) return FALSE;
  CWnd* item = pParent->GetDlgItem(static_cast<int>(nID));
  if (item == nullptr) return FALSE;
  WndAccess::Transfer(item, this);
  return TRUE;
}

void CWnd::OnClose() { DefWindowProc(WM_CLOSE, 0, 0); }

// Creating the DC is enough: its constructor takes the piece out of the invalid region and sends
// WM_ERASEBKGND if an erase is due.
void CWnd::OnPaint() { CPaintDC dc(this); }

BOOL CWnd::OnEraseBkgnd(CDC* pDC) {
  return static_cast<BOOL>(DefWindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(pDC), 0));
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd) {
  std::shared_ptr<DrawSurface> surface = WindowSurface(pWnd);
  if (!surface) return;
  CWndImpl* impl = pWnd->m_pImpl;
  QRect r = NextPaintPiece(impl->invalid);
  m_ps.rcPaint = ToCRect(r);
  m_ps.fErase = impl->erase ? TRUE : FALSE;
  // Subtracted before the handler draws, so areas it invalidates while painting stay in the region
  // for another WM_PAINT. The erase flag lasts until the region is empty, so that each piece gets
  // its background.
  impl->invalid.Subtract(r);
  if (impl->invalid.IsEmpty()) impl->erase = false;
  CRect clip(m_ps.rcPaint);
  AttachSurface(surface, &clip);
  // The background handler draws through this DC, so the surface must be attached by now. fErase
  // stays TRUE when the handler returns 0, which tells the painter that the background is still to
  // be filled.
  if (m_ps.fErase) m_ps.fErase = pWnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)), 0) ? FALSE : TRUE;
}

CPaintDC::~CPaintDC() {
  CWnd* wnd = CWnd::FromHandle(m_pWnd ? m_pWnd->GetSafeHwnd() : 0);
  QWidget* w = ClientWidgetOf(wnd);
  if (w == nullptr) return;
  const QRect painted = ToQRectFrom(m_ps.rcPaint);
  // Within the widget's own paint event the store is copied out right after; elsewhere the
  // painted piece is shown with the next one.
  if (!IsBeingPainted(w, painted)) ShowLater(wnd->m_pImpl, w, painted);
}

CClientDC::CClientDC(CWnd* pWnd) : m_pWnd(pWnd) {
  std::shared_ptr<DrawSurface> surface = WindowSurface(pWnd);
  // No clip is passed and the invalid region is left alone, so drawing through this DC does not
  // validate anything.
  if (surface) AttachSurface(surface, nullptr);
}

CClientDC::~CClientDC() {
  QWidget* w = ClientWidgetOf(CWnd::FromHandle(m_pWnd ? m_pWnd->GetSafeHwnd() : 0));
  if (w != nullptr && !m_drawn.IsRectEmpty()) AskWindowPaint(w, ToQRectFrom(m_drawn));
}
