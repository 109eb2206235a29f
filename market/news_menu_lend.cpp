/*
 * Places a popup menu on a dialog's menu bar and later detaches it, finding it again by its menu
 * handle.
 */
#include "market/news_menu_lend.h"

#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

void LendNewsMenu(CDialog* dlg, CMenu* popup, std::initializer_list<unsigned> greyed) {
  CMenu* bar = dlg->GetMenu();
  if (bar == nullptr || popup == nullptr) return;
  bar->InsertMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup->GetSafeHmenu()), "财经信息分类菜单");
  for (unsigned id : greyed) popup->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
  dlg->DrawMenuBar();
}

void TakeBackNewsMenu(CDialog* dlg, CMenu* popup) {
  CMenu* bar = dlg->GetMenu();
  if (bar == nullptr || popup == nullptr) return;
  // Runs backwards because a removal shifts the later items down. RemoveMenu only detaches the
  // popup, where DeleteMenu would destroy it.
  for (int i = bar->GetMenuItemCount() - 1; i >= 0; --i)
    if (bar->GetSubMenu(i) != nullptr && bar->GetSubMenu(i)->GetSafeHmenu() == popup->GetSafeHmenu())
      bar->RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
  dlg->DrawMenuBar();
}
