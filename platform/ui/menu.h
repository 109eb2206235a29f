// CMenu: menus and popups held as plain data, loaded from resource tables, shown by Qt.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/geometry.h"
#include "platform/ui/message.h"

class CWnd;
struct MenuData;
using HMENU = MenuData*;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_END = 0x0080;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// A CMenu destroys the menu it holds (with its popups) unless it was detached first; the popups of
// GetSubMenu and FromHandle are views owned by their menu.
class CMenu {
 public:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  ~CMenu();

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  // From the menu table of that id; FALSE when there is none.
  BOOL LoadMenu(UINT nIDResource);
  BOOL DestroyMenu();
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  HMENU GetSafeHmenu() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU hMenu);

  CMenu* GetSubMenu(int nPos) const;
  int GetMenuItemCount() const;
  // The command id; 0xFFFFFFFF for a popup or a position past the end, 0 for a separator.
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const;
  // MF_ flags of the item; 0xFFFFFFFF when there is none.
  UINT GetMenuState(UINT nID, UINT nFlags) const;

  // With MF_POPUP, nIDNewItem is the HMENU of the popup, which this menu then owns.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
  // RemoveMenu gives a popup back to its owner of record (it is not destroyed); DeleteMenu
  // destroys it.
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  // Each returns the previous MF_CHECKED or MF_GRAYED | MF_DISABLED state, 0xFFFFFFFF when the
  // item does not exist.
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);

  // Runs the owner's update handlers for the items, then lets the person (or the answerer) choose.
  // With TPM_RETURNCMD returns the command chosen (0 for none); otherwise posts it to pWnd as
  // WM_COMMAND and returns TRUE.
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

  HMENU m_hMenu = nullptr;

 private:
  bool m_bView = false;  // a popup seen through FromHandle: never destroys
};
