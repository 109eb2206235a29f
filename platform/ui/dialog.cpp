/*
 * Builds dialogs from templates, runs them modally or modelessly, and exchanges data between
 * controls and variables. DoModal and Create both go through Build, which attaches the window,
 * creates the controls and calls OnInitDialog, whose base version loads the controls through
 * UpdateData(FALSE). OnOK runs the same DoDataExchange in the other direction and calls EndDialog
 * only if no check failed. EndDialog ends the modal wait, after which DoModal destroys the window;
 * a modeless dialog is merely hidden.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/frame.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/text_browser.h"
#include "platform/ui/tree_ctrl.h"

#include "platform/ui/gbk_p.h"
#include "platform/ui/menu_p.h"
#include "platform/ui/resource.h"
#include "platform/ui/wnd_p.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Dialog units are a quarter of the 6-pixel average character width and an eighth of the
// 12-pixel line of the dialog font (宋体, 12 pixels).
int UnitsToX(int du) { return du * 6 / 4; }
int UnitsToY(int du) { return du * 12 / 8; }

// Converts edges rather than sizes, so items that share an edge in dialog units still meet in
// pixels. With x = 1 and cx = 1 the edges are 1 and 3, two pixels apart, although one unit alone
// truncates to 1.
CRect ItemRect(const DlgItemTemplate& t) {
  return CRect(UnitsToX(t.x), UnitsToY(t.y), UnitsToX(t.x + t.cx), UnitsToY(t.y + t.cy));
}

// The caller owns the returned wrapper, which has no window until CreateControl gives it one.
CWnd* NewWrapper(DlgClass cls) {
  switch (cls) {
    case DlgClass::kButton:
    case DlgClass::kCheckBox:
    case DlgClass::kRadio:
    case DlgClass::kGroupBox: return new CButton;
    case DlgClass::kEdit: return new CEdit;
    case DlgClass::kStatic: return new CStatic;
    case DlgClass::kComboBox: return new CComboBox;
    case DlgClass::kListBox: return new CListBox;
    case DlgClass::kProgress: return new CProgressCtrl;
    case DlgClass::kListCtrl: return new CListCtrl;
    case DlgClass::kTabCtrl: return new CTabCtrl;
    case DlgClass::kSpin: return new CSpinButtonCtrl;
    case DlgClass::kSlider: return new CSliderCtrl;
    case DlgClass::kRichEdit: return new CRichEditCtrl;
    case DlgClass::kDateTime: return new CDateTimeCtrl;
    case DlgClass::kBrowser: return new CTextBrowser;
    case DlgClass::kTreeCtrl: return new CTreeCtrl;
  }
  return new CWnd;
}

// The screen's area clear of panels and the menu bar, on the screen of w (NULL: the primary one).
QRect AvailableArea(QWidget* w) {
  QScreen* screen = w != nullptr ? w->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// A window of the given size at (x, y), moved as little as it takes to lie inside area; one larger
// than the area keeps to its top-left corner.
CRect InsideArea(int x, int y, CSize size, const QRect& area) {
  if (area.isValid()) {
    // The far edge is left plus width because QRect::right() is one less. In an area 1000 wide
    // from 0, a 300-wide window asked for at 900 goes to 700.
    x = std::max(area.left(), std::min(x, area.left() + area.width() - size.cx));
    y = std::max(area.top(), std::min(y, area.top() + area.height() - size.cy));
  }
  return CRect(x, y, x + size.cx, y + size.cy);
}

// As on Windows, a dialog belongs to its owner's top-level window and opens centred on it, or on
// the screen while that window is hidden, and always inside the screen's available area.
CRect PlaceOnOwner(QWidget* owner, CSize size) {
  QWidget* top = owner != nullptr ? owner->window() : nullptr;
  const QRect area = AvailableArea(top);
  const QRect around = top != nullptr && top->isVisible() && !top->isMinimized() ? top->frameGeometry() : area;
  // With no valid area either, half the size serves as the centre, which puts the window at (0,
  // 0).
  const QPoint centre = around.isValid() ? around.center() : QPoint(size.cx / 2, size.cy / 2);
  return InsideArea(centre.x() - size.cx / 2, centre.y() - size.cy / 2, size, area);
}

// Accepts a whole decimal number with blanks around it; empty text, "12a" and values beyond long
// long fail and leave *out alone. errno is cleared first because strtoll sets it on overflow but
// never resets it.
bool ParseInt(CString text, long long* out) {
  text.Trim();
  const char* s = text;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  if (end == s || *end != '\0' || errno == ERANGE) return false;
  *out = v;
  return true;
}

}  // namespace

void CDataExchange::Fail(LPCSTR lpszMessage) {
  // Only the first failure is reported. The flag is set before the message box opens, so the later
  // DDX and DDV calls of the same exchange do nothing.
  if (m_bFailed) return;
  m_bFailed = true;
  AfxMessageBox(lpszMessage, MB_OK | MB_ICONEXCLAMATION);
  // The control to focus is the one the last DDX call noted, so a DDV check belongs right after
  // the DDX call for its value.
  if (m_pDlgWnd && m_idLastControl) {
    if (CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl)) control->SetFocus();
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->Failed()) return;
  pDX->m_idLastControl = nIDC;
  if (pDX->m_bSaveAndValidate) pDX->m_pDlgWnd->GetDlgItemText(nIDC, value);
  else pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->Failed()) return;
  pDX->m_idLastControl = nIDC;
  if (!pDX->m_bSaveAndValidate) {
    pDX->m_pDlgWnd->SetDlgItemInt(nIDC, static_cast<UINT>(value), TRUE);
    return;
  }
  CString text;
  pDX->m_pDlgWnd->GetDlgItemText(nIDC, text);
  long long v = 0;
  // Parsing in 64 bits lets the range test see the true number: 3000000000 is refused instead of
  // wrapping to a negative int. On failure value keeps its old contents.
  if (!ParseInt(text, &v) || v < INT32_MIN || v > INT32_MAX) {
    pDX->Fail("请输入一个整数。");
    return;
  }
  value = static_cast<int>(v);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  if (pDX->Failed()) return;
  pDX->m_idLastControl = nIDC;
  if (!pDX->m_bSaveAndValidate) {
    pDX->m_pDlgWnd->SetDlgItemInt(nIDC, value, FALSE);
    return;
  }
  CString text;
  pDX->m_pDlgWnd->GetDlgItemText(nIDC, text);
  long long v = 0;
  // Accepts 0 to 4294967295; a minus sign yields a negative long long here and is refused rather
  // than wrapped.
  if (!ParseInt(text, &v) || v < 0 || v > UINT32_MAX) {
    pDX->Fail("请输入一个正整数。");
    return;
  }
  value = static_cast<UINT>(v);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  if (pDX->Failed()) return;
  pDX->m_idLastControl = nIDC;
  if (!pDX->m_bSaveAndValidate) {
    CString text;
    // Fifteen digits show 0.1 as 0.1 and not 0.10000000000000001. The price is that a value
    // needing more digits comes back slightly changed when saved.
    text.Format("%.15g", value);
    pDX->m_pDlgWnd->SetDlgItemText(nIDC, text);
    return;
  }
  CString text;
  pDX->m_pDlgWnd->GetDlgItemText(nIDC, text);
  text.Trim();
  const char* s = text;
  char* end = nullptr;
  double v = std::strtod(s, &end);
  // strtod also reads "inf" and "nan" and returns infinity on overflow, so the finite test is
  // needed besides the check for leftover text.
  if (end == s || *end != '\0' || !std::isfinite(v)) {
    pDX->Fail("请输入一个数字。");
    return;
  }
  value = v;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->Failed()) return;
  pDX->m_idLastControl = nIDC;
  if (pDX->m_bSaveAndValidate) value = static_cast<int>(pDX->m_pDlgWnd->IsDlgButtonChecked(nIDC));
  else pDX->m_pDlgWnd->CheckDlgButton(nIDC, static_cast<UINT>(value));
}

// Exchanges the position of the checked button in its group's button list, not a control ID.
// Saving gives -1 when none is checked; loading -1 matches no position, so every button is passed
// 0. A control that is no button or has no group leaves value unchanged.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->Failed()) return;
  pDX->m_idLastControl = nIDC;
  auto* first = qobject_cast<QAbstractButton*>(WidgetOf(pDX->m_pDlgWnd->GetDlgItem(nIDC)));
  if (first == nullptr || first->group() == nullptr) return;
  const QList<QAbstractButton*> buttons = first->group()->buttons();
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) value = static_cast<int>(i);
    }
    return;
  }
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    if (CWnd* w = WndOfWidget(buttons[i])) pDX->m_pDlgWnd->CheckDlgButton(static_cast<int>(w->GetDlgCtrlID()), i == value ? 1 : 0);
  }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  if (pDX->Failed()) return;
  pDX->m_idLastControl = nIDC;
  auto* combo = static_cast<CComboBox*>(pDX->m_pDlgWnd->GetDlgItem(nIDC));
  // Confirm that a combo box widget really stands behind the ID before the wrapper is used as a
  // CComboBox.
  if (combo == nullptr || qobject_cast<QComboBox*>(WidgetOf(combo)) == nullptr) return;
  if (pDX->m_bSaveAndValidate) index = combo->GetCurSel();
  else combo->SetCurSel(index);
}

// Binds the member to the template's control on the first exchange. DoDataExchange runs again on
// each UpdateData, so a member that already has a window is left as it is.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (pDX->Failed() || rControl.GetSafeHwnd() != 0) return;
  rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal) {
    CString text;
    text.Format("请输入一个介于 %d 和 %d 之间的整数。", minVal, maxVal);
    pDX->Fail(text);
  }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->Failed()) return;
  if (!pDX->m_bSaveAndValidate) {
    // While loading, the limit goes to the edit box of the preceding DDX call, so typing stops
    // there; the length test below covers the save direction.
    if (auto* edit = qobject_cast<QLineEdit*>(WidgetOf(pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)))) {
      edit->setMaxLength(nChars);
    }
    return;
  }
  if (value.GetLength() > nChars) {
    CString text;
    text.Format("最多只能输入 %d 个字符。", nChars);
    pDX->Fail(text);
  }
}

CSize DialogTemplateSize(const DialogTemplate& t) { return CSize(UnitsToX(t.cx), UnitsToY(t.cy)); }

// The 12-pixel height matches the constants in UnitsToX and UnitsToY; changing one without the
// other makes texts and control sizes disagree.
LOGFONT DialogFont() {
  LOGFONT lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  std::strcpy(lf.lfFaceName, "宋体");
  return lf;
}

void CreateTemplateControls(const DialogTemplate& t, CWnd* pParent, std::vector<std::unique_ptr<CWnd>>& controls) {
  for (int i = 0; i < t.count; ++i) {
    const DlgItemTemplate& item = t.items[i];
    CWnd* wrapper = NewWrapper(item.cls);
    // The vector owns the wrapper from here on, before its window is created.
    controls.emplace_back(wrapper);
    DWORD style = item.style | WS_CHILD | WS_VISIBLE;
    // The low four style bits hold the button type. Only an OK button whose type is 0 becomes the
    // default; a type given by the template is kept.
    if (item.cls == DlgClass::kButton && item.id == static_cast<UINT>(IDOK) && !(item.style & 0xF)) style |= BS_DEFPUSHBUTTON;
    CreateControl(wrapper, item.cls, item.caption, style, ItemRect(item), pParent, item.id);
  }
}

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOKCommand)
  ON_COMMAND(IDCANCEL, OnCancelCommand)
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CDialog::~CDialog() {
  // Virtual calls no longer reach a derived class here, so an override of DestroyWindow is not run
  // by this call.
  if (m_hWnd != 0) DestroyWindow();
}

// Prefers m_pTemplate to the resource ID. Returns FALSE when there is no template, a window
// already exists, a child has no parent client area, attaching fails, or OnInitDialog destroys the
// window.
BOOL CDialog::Build(CWnd* pParentWnd) {
  const DialogTemplate* t = m_pTemplate != nullptr ? m_pTemplate : FindDialogTemplate(m_nIDTemplate);
  if (t == nullptr || m_hWnd != 0) return FALSE;
  // Wrappers of an earlier run stay in the vector after its window is gone and are freed only
  // here, which lets the same object be opened again.
  m_controls.clear();
  if (m_pImpl == nullptr) m_pImpl = new CWndImpl;
  m_pImpl->background = RGB(240, 240, 240);
  // A popup template without a caption is a borderless window, as on Windows; a child template
  // is a panel inside its parent's client area.
  const bool child = (t->style & WS_CHILD) != 0;
  if (child && ClientWidgetOf(pParentWnd) == nullptr) return FALSE;
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared: a border
  // alone is not a caption.
  bool frameless = !child && (t->style & WS_CAPTION) != WS_CAPTION;
  auto* w = child ? new WndWidget(ClientWidgetOf(pParentWnd), Qt::Widget)
                  : new WndWidget(WidgetOf(pParentWnd), frameless ? Qt::Tool | Qt::FramelessWindowHint : Qt::Dialog);
  const LOGFONT lf = DialogFont();
  w->setFont(ToQFont(lf));
  const bool popup = !(t->style & WS_CHILD);
  CRect rect(0, 0, UnitsToX(t->cx), UnitsToY(t->cy));
  if (popup) rect = PlaceOnOwner(WidgetOf(pParentWnd), rect.Size());
  // WS_VISIBLE is held back so the window stays hidden while it is filled; DoModal and Create show
  // it afterwards.
  if (!WndAccess::Attach(this, w, 0, t->style & ~WS_VISIBLE, rect, 0, t->caption, nullptr)) return FALSE;
  m_menu.DestroyMenu();
  if (t->menu != 0 && m_menu.LoadMenu(t->menu)) {
    // The bar lies above the client area, which keeps the template's size, as on Windows.
    auto* bar = new QMenuBar(w);
    bar->setObjectName(QStringLiteral("dialogMenuBar"));
    bar->setNativeMenuBar(false);
    FillMenuBar(bar, m_menu.GetSafeHmenu(), m_hWnd);
    const int height = bar->sizeHint().height();
    bar->setGeometry(0, 0, w->width(), height);
    bar->show();
    w->resize(w->width(), w->height() + height);
  }
  CreateTemplateControls(*t, this, m_controls);
  // Reset before OnInitDialog, which may itself call EndDialog; resetting afterwards would lose
  // that result and leave DoModal waiting.
  m_bEnded = false;
  m_nModalResult = -1;
  // The handle is kept in a local because OnInitDialog may destroy the window, after which neither
  // m_hWnd nor w may be relied on.
  HWND self = m_hWnd;
  BOOL focusDefault = OnInitDialog();
  if (!IsWindow(self)) return FALSE;
  // A dialog that sized itself while it opened still opens inside the available area.
  if (popup) {
    CRect placed;
    GetWindowRect(&placed);
    const CRect inside = InsideArea(placed.left, placed.top, placed.Size(), AvailableArea(w));
    if (inside != placed) MoveWindow(&inside, FALSE);
  }
  // TRUE from OnInitDialog asks for the default focus: the first enabled child that has a wrapper
  // and takes Tab. The wrapper test passes over widgets Qt makes for its own use. FALSE leaves the
  // focus where the handler put it.
  if (focusDefault) {
    for (QWidget* child : w->findChildren<QWidget*>()) {
      if (WndOfWidget(child) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
        child->setFocus();
        break;
      }
    }
  }
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  // Set before Build so that an EndDialog from inside OnInitDialog is recorded as the end of a
  // modal run instead of just hiding the window.
  m_bModal = true;
  if (!Build(m_pParentWnd)) {
    m_bModal = false;
    return -1;
  }
  HWND self = m_hWnd;
  if (HasAnswerer()) {
    // OnOK may keep the dialog open (a failed check); the answerer is asked again, a bounded number
    // of times, so a test whose answers never satisfy the dialog ends instead of hanging.
    for (int round = 0; round < 100 && !m_bEnded && IsWindow(self); ++round) {
      int id = Ask(AnswerRequest{AnswerKind::kDialog, CString(), CString(), 0, this, nullptr, nullptr});
      CWnd* button = GetDlgItem(id);
      // The answer travels as the WM_COMMAND a click on that button would send, so the dialog's
      // own handlers and checks run. The window is never shown on this path.
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), button ? static_cast<LPARAM>(button->GetSafeHwnd()) : 0);
    }
  } else {
    QWidget* w = WidgetOf(this);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    QEventLoop loop;
    // The loop is a local published through m_pLoop so that EndDialog and DestroyWindow can quit
    // it; the pointer is cleared before the loop goes out of scope.
    m_pLoop = &loop;
    // A quit issued before exec() has no effect, so a dialog that ended while it was opening must
    // not enter the loop.
    if (!m_bEnded) loop.exec();
    m_pLoop = nullptr;
  }
  // The result stays -1 when the window was destroyed without EndDialog, or when the answerer used
  // up its rounds.
  INT_PTR result = m_bEnded ? m_nModalResult : -1;
  if (IsWindow(self)) DestroyWindow();
  m_bModal = false;
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  m_pParentWnd = pParentWnd;
  m_bModal = false;
  if (!Build(pParentWnd)) return FALSE;
  const DialogTemplate* t = FindDialogTemplate(nIDTemplate);
  // Build removed WS_VISIBLE from the window's style, so the template is asked again whether the
  // dialog shows at once.
  if (t && (t->style & WS_VISIBLE)) ShowWindow(SW_SHOW);
  return TRUE;
}

void CDialog::DrawMenuBar() {
  QMenuBar* bar = DialogMenuBar(WidgetOf(this));
  if (bar == nullptr) return;
  // Deletion waits for the event loop, so a menu whose command led here outlives its own handler.
  for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  bar->clear();
  if (m_menu.GetSafeHmenu() != nullptr) FillMenuBar(bar, m_menu.GetSafeHmenu(), m_hWnd);
}

void CDialog::RemoveMenuBar() {
  m_menu.DestroyMenu();
  QWidget* w = WidgetOf(this);
  QMenuBar* bar = DialogMenuBar(w);
  if (bar == nullptr) return;
  // The height is read before the bar is deleted, then taken off the window, reversing the growth
  // added in Build.
  const int height = bar->height();
  delete bar;
  w->resize(w->width(), w->height() - height);
}

// Loads the controls from the variables. An override has to call this version or UpdateData(FALSE)
// itself, or the controls keep their template contents.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // After a failed check the dialog stays open, with the message already shown by Fail.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::DestroyWindow() {
  // Without this a modal DoModal would go on waiting for a window that no longer exists.
  if (m_pLoop) m_pLoop->quit();
  return CWnd::DestroyWindow();
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  // A modeless dialog keeps its window and controls; the caller still has to destroy it. In the
  // modal case DoModal does that once its loop returns.
  if (!m_bModal) {
    ShowWindow(SW_HIDE);
    return;
  }
  m_bEnded = true;
  if (m_pLoop) m_pLoop->quit();
}

// TRUE reads the controls into the variables, FALSE does the reverse. A failed save is not rolled
// back: variables exchanged before the failing control already hold their new values, while later
// ones are skipped.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  if (m_hWnd == 0) return FALSE;
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return dx.Failed() ? FALSE : TRUE;
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  *lpRect = CRect(UnitsToX(lpRect->left), UnitsToY(lpRect->top), UnitsToX(lpRect->right), UnitsToY(lpRect->bottom));
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Closing the window is turned into the Cancel command, so it ends the same way as the button,
    // and the base class never handles WM_CLOSE.
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_ESCAPE) {
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
  } else if (nChar == VK_RETURN) {
    // Enter presses the default button, or OK when none is marked. If several wrapped buttons are
    // marked, the last one found wins.
    UINT id = IDOK;
    for (QPushButton* b : WidgetOf(this)->findChildren<QPushButton*>()) {
      if (b->isDefault() && WndOfWidget(b)) id = WndOfWidget(b)->GetDlgCtrlID();
    }
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
  }
}
