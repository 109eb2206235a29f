// Control windows by control id: buttons, edits, lists, combo boxes, list views, tabs, spins, sliders.
#pragma once

#include "platform/ui/owner_draw.h"
#include "platform/ui/resource.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window_macros.h"
#include "platform/ui/wnd.h"

constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_CENTER = 0x1;
constexpr DWORD ES_RIGHT = 0x2;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_UPPERCASE = 0x8;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
// A picture control: the caption names its bitmap resource as "#id".
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOTIFY = 0x100;  // a click sends STN_CLICKED to the parent
constexpr UINT STN_CLICKED = 0;

constexpr DWORD CBS_DROPDOWN = 0x2;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_SORT = 0x100;
constexpr DWORD LBS_NOTIFY = 0x1;
constexpr DWORD LBS_SORT = 0x2;
constexpr DWORD LBS_EXTENDEDSEL = 0x800;  // several items selected with Shift and Ctrl
constexpr int CB_ERR = -1;
constexpr int LB_ERR = -1;

constexpr DWORD LVS_REPORT = 0x1;
constexpr DWORD LVS_SINGLESEL = 0x4;
constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
// The list keeps no rows: it asks its parent for a cell's text (LVN_GETDISPINFO) when it draws it.
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_EX_GRIDLINES = 0x1;
// Every row has a check box in column 0; a click on it toggles the row and notifies LVN_ITEMCHANGED
// with the state image (LVIS_STATEIMAGEMASK: 1 unchecked, 2 checked).
constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x10;  // the user may drag the column headers into another order
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
constexpr UINT LVIF_STATE = 0x8;
constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_SELECTED = 0x2;
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
constexpr UINT LVN_GETDISPINFO = static_cast<UINT>(-150);
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

constexpr DWORD TBS_VERT = 0x2;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr DWORD UDS_SETBUDDYINT = 0x2;
constexpr DWORD UDS_AUTOBUDDY = 0x10;
constexpr DWORD UDS_ARROWKEYS = 0x20;

// WM_NOTIFY of a list view: the row, column and state change.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// A cell an owner-data list asks for: the parent writes its text into pszText (cchTextMax bytes).
struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};

// WM_NOTIFY of a spin: the position before and the step taken.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};

struct PositionTag;

// Makes the widget of a control of kind cls as a child of pParent, rect in pixels, and attaches
// it to wnd. Notifications reach the parent as WM_COMMAND or WM_NOTIFY (sliders: WM_HSCROLL or
// WM_VSCROLL); changes made through the wrappers notify only where Windows does (edit text).
BOOL CreateControl(CWnd* wnd, DlgClass cls, LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID);

// A BS_OWNERDRAW push button paints by sending WM_DRAWITEM to its parent whenever it is shown,
// pressed, released, focused, enabled or disabled; the parent's default handling gives it back to
// DrawItem of the button's own class.
class CButton : public CWnd {
 public:
  using CWnd::Create;
  // The kind (push, check box, radio, group box, owner-drawn push button) follows the BS_ style.
  BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCheck() const;
  void SetCheck(int nCheck);
  // An owner-drawn button's look; a class that does not draw leaves the erased background.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A multi-line edit (ES_MULTILINE) also stands in for a rich edit; its window text separates lines
// with CR LF.
class CEdit : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetLimitText(UINT nMax);
  void LimitText(int nChars = 0) { SetLimitText(static_cast<UINT>(nChars)); }
  UINT GetLimitText() const;
  // Byte positions of the GBK text; (0, -1) selects all.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  // The rich edit's word wrap: line width 0 wraps at the window's width, any other does not wrap.
  // Multi-line edits only.
  BOOL SetTargetDevice(CDC* pDC, long lLineWidth);
};

class CStatic : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
};

class CComboBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int AddString(LPCSTR lpszString);
  int InsertString(int nIndex, LPCSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetLBText(int nIndex, CString& rString) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  DWORD_PTR GetItemData(int nIndex) const;
};

class CListBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int AddString(LPCSTR lpszItem);
  int InsertString(int nIndex, LPCSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  // The selected items of an extended-selection list: their count, and up to nMaxItems of their
  // indexes in list order (the number written); SetSel selects or clears one item, -1 all.
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, int* rgIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetText(int nIndex, CString& rString) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  DWORD_PTR GetItemData(int nIndex) const;
  // One height for every item (nIndex is ignored, as for a list box without variable heights);
  // the default is the font's line height. LB_ERR above 255 pixels.
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  // Tab stops in dialog units for the '\t' of item texts: none given is every 32 units, one is
  // that distance repeated, several are the stops in order (then every 32 units after the last).
  BOOL SetTabStops();
  BOOL SetTabStops(const int& cxEachStop);
  BOOL SetTabStops(int nTabStops, const int* rgTabStops);
};

class CProgressCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
  void SetRange32(int nLower, int nUpper);
  int SetPos(int nPos);
  int GetPos() const;
  int OffsetPos(int nPos);
  int SetStep(int nStep);
  int StepIt();

 private:
  int m_nStep = 10;
};

// The report view of a Windows list view.
class CListCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  DWORD GetExtendedStyle() const { return m_dwExStyle; }
  int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int nCol, int cx);
  int GetColumnWidth(int nCol) const;
  int InsertItem(int nItem, LPCSTR lpszItem);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
  CString GetItemText(int nItem, int nSubItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const;
  // The next row after nItem (-1: from the start) with the LVNI_ flags; -1 when none.
  int GetNextItem(int nItem, int nFlags) const;
  int GetSelectedCount() const;
  int GetSelectionMark() const;
  PositionTag* GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(PositionTag*& pos) const;
  // A row's check box (LVS_EX_CHECKBOXES); setting it notifies as a click would.
  BOOL GetCheck(int nItem) const;
  BOOL SetCheck(int nItem, BOOL bCheck = TRUE);
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  // An owner-data list's row count; rows already shown keep their place when it grows.
  BOOL SetItemCountEx(int nItems, DWORD dwFlags = 0);

 private:
  DWORD m_dwExStyle = 0;
};

class CTabCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int InsertItem(int nItem, LPCSTR lpszItem);
  // A tab with a value of the caller's kept beside it.
  int InsertItem(int nItem, LPCSTR lpszItem, LPARAM lParam);
  BOOL SetItem(int nItem, LPCSTR lpszItem, LPARAM lParam);
  CString GetItemText(int nItem) const;
  LPARAM GetItemData(int nItem) const;
  // The tab's rectangle in the control's client coordinates.
  BOOL GetItemRect(int nItem, LPRECT lpRect) const;
  // The tab at a point of the client area, -1 for none.
  int HitTest(CPoint point) const;
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int nItem);
};

class CSpinButtonCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
  void SetRange32(int nLower, int nUpper);
  void GetRange32(int& nLower, int& nUpper) const;
  int SetPos(int nPos);
  int GetPos() const;
  // With UDS_SETBUDDYINT the buddy shows the position.
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
};

class CSliderCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int nPos);
  int GetPos() const;
  void SetTicFreq(int nFreq);
  int SetPageSize(int nSize);
  int SetLineSize(int nSize);
};
