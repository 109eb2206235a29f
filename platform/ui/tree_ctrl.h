// CTreeCtrl: the Windows tree view (items with text and data under parents, one selected), on a
// Qt tree widget; a changed selection reaches the parent as TVN_SELCHANGED.
#pragma once

#include "platform/ui/wnd.h"

struct TreeItemTag;
using HTREEITEM = TreeItemTag*;

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(-0x10000);
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(-0x0FFFE);

constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_COLLAPSE = 0x1;
constexpr DWORD TVS_HASBUTTONS = 0x1;
constexpr DWORD TVS_HASLINES = 0x2;
constexpr DWORD TVS_LINESATROOT = 0x4;
constexpr DWORD TVS_SHOWSELALWAYS = 0x20;

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  LPARAM lParam;
};

// WM_NOTIFY of a tree view: the item selected before and now.
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
};

class CTreeCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // A new item under the parent (TVI_ROOT for the top), last; null when there is no such parent.
  HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  BOOL DeleteAllItems();
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  CString GetItemText(HTREEITEM hItem) const;
  UINT GetCount() const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  HTREEITEM GetSelectedItem() const;
  // Selects the item (null: none), telling the parent as a click does.
  BOOL SelectItem(HTREEITEM hItem);
  BOOL Expand(HTREEITEM hItem, UINT nCode);
};
