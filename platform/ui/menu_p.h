// The data of a menu, and what the frame's menu bar and popups need of it.
#pragma once

#include "platform/ui/menu.h"
#include "platform/ui/message_map.h"

#include <memory>
#include <vector>

class QMenu;
class QMenuBar;

struct MenuItemData {
  UINT flags;
  UINT id;
  CString text;
  HMENU popup;  // owned
};

struct MenuData {
  std::vector<MenuItemData> items;
  std::unique_ptr<CMenu> view;  // what FromHandle gives
  bool popup = false;
};

// Applies an update handler's answers to one menu item.
class MenuCmdUI : public CCmdUI {
 public:
  explicit MenuCmdUI(MenuItemData* item) : m_pItem(item) {}
  void Enable(BOOL bOn = TRUE) override;
  void SetCheck(int nCheck = 1) override;
  void SetText(LPCSTR lpszText) override;

 private:
  MenuItemData* m_pItem;
};

// Runs target's ON_UPDATE_COMMAND_UI handlers for the command items of menu (not its popups). For
// a view (whose routing is the view, then its document) and for a frame (the active view, the frame,
// then the application) an item that has no update handler is greyed unless a command handler along
// that routing takes it, so no item their menus offer does nothing.
void UpdateMenuItems(HMENU menu, CCmdTarget* target);
// UpdateMenuItems for menu and every popup inside it; a popup with nothing enabled in it is greyed.
// Answers whether anything in menu is enabled.
bool UpdateMenuTree(HMENU menu, CCmdTarget* target);
// Fills qmenu with menu's items; a chosen item sends WM_COMMAND to the window hCommand (none for
// 0), and each popup runs its update handlers through hUpdate and refills itself before it opens.
void FillQMenu(QMenu* qmenu, HMENU menu, HWND hCommand, HWND hUpdate);
// Adds menu's items to an empty bar: commands and popups of the window h, as FillQMenu fills them;
// with emptyPopups the popups are left empty until they first open.
void FillMenuBar(QMenuBar* bar, HMENU menu, HWND h, bool emptyPopups = false);
