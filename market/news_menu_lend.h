// The frame's "财经信息" popup lent to a dialog's menu bar while the dialog picks a category from it.
#pragma once

#include <initializer_list>

class CDialog;
class CMenu;

// Puts popup first on dlg's menu bar as "财经信息分类菜单" with the commands named greyed.
void LendNewsMenu(CDialog* dlg, CMenu* popup, std::initializer_list<unsigned> greyed);
// Takes the popup off dlg's menu bar again, so the dialog's menu never destroys it; harmless twice.
void TakeBackNewsMenu(CDialog* dlg, CMenu* popup);
