/*
 * Keeps menus as trees of MenuData and copies them into Qt menus for showing. LoadMenu and the
 * item calls build or edit the tree; UpdateMenuTree then lets a command target grey, check or
 * rename its items, and FillQMenu makes Qt actions from the result, again each time a popup opens.
 * A choice comes back as WM_COMMAND with the item's id, or as the result of TrackPopupMenu. Items
 * own their popups by raw pointer, so Destroy is what frees a subtree, and the Qt side captures
 * these handles, so a tree must outlive the menus filled from it.
 */
#include "platform/ui/menu.h"

#include "platform/ui/answerer.h"
#include "platform/ui/frame.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/menu_p.h"
#include "platform/ui/resource.h"
#include "platform/ui/wnd_p.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cstring>

namespace {

// The answer for an item that is not there; 0 would not do, as a plain enabled, unchecked item has
// state 0.
constexpr UINT kNone = 0xFFFFFFFF;

// Popups go first, then the MenuData with its cached view, so pointers from FromHandle or
// GetSubMenu die with the tree.
void Destroy(HMENU m) {
  if (m == nullptr) return;
  for (MenuItemData& item : m->items) Destroy(item.popup);
  delete m;
}

// The item addressed by position or by command (searching popups too), and the menu holding it.
MenuItemData* Locate(HMENU m, UINT nPosition, UINT nFlags, HMENU* owner, size_t* index) {
  if (m == nullptr) return nullptr;
  // A position counts in this menu alone, separators included; only a command id is looked for in
  // the popups.
  if (nFlags & MF_BYPOSITION) {
    if (nPosition >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    if (index) *index = nPosition;
    return &m->items[nPosition];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItemData& item = m->items[i];
    // Popups and separators carry id 0 and are passed over, so command 0 cannot land on them; the
    // first match in depth-first order wins.
    if (item.popup == nullptr && !(item.flags & MF_SEPARATOR) && item.id == nPosition) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &item;
    }
    if (MenuItemData* inner = Locate(item.popup, nPosition, nFlags, owner, index)) return inner;
  }
  return nullptr;
}

MenuItemData MakeItem(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR text) {
  MenuItemData item{nFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP), 0, text, nullptr};
  if (nFlags & MF_POPUP) {
    item.popup = reinterpret_cast<HMENU>(nIDNewItem);
    if (item.popup) item.popup->popup = true;
  } else if (!(nFlags & MF_SEPARATOR)) {
    item.id = static_cast<UINT>(nIDNewItem);
  }
  return item;
}

// Builds the popups of a menu table from entry i to the matching MF_END.
void LoadItems(HMENU m, const MenuItemTemplate* items, int count, int* i) {
  while (*i < count) {
    // The counter is shared with the nested calls, so an entry is consumed once. For popup, item,
    // MF_END, item, the inner call takes entries 1 and 2, and the outer one goes on at 3.
    const MenuItemTemplate& t = items[(*i)++];
    if (t.flags & MF_END) return;
    if (t.flags & MF_POPUP) {
      auto* sub = new MenuData;
      sub->popup = true;
      LoadItems(sub, items, count, i);
      m->items.push_back(MenuItemData{t.flags & (MF_GRAYED | MF_DISABLED | MF_POPUP), 0, t.text, sub});
    } else {
      m->items.push_back(MakeItem(t.flags, t.id, t.text));
    }
  }
}

}  // namespace

void MenuCmdUI::Enable(BOOL bOn) {
  CCmdUI::Enable(bOn);
  if (bOn) m_pItem->flags &= ~(MF_GRAYED | MF_DISABLED);
  else m_pItem->flags |= MF_GRAYED;
}

void MenuCmdUI::SetCheck(int nCheck) {
  CCmdUI::SetCheck(nCheck);
  if (nCheck) m_pItem->flags |= MF_CHECKED;
  else m_pItem->flags &= ~MF_CHECKED;
}

void MenuCmdUI::SetText(LPCSTR lpszText) {
  CCmdUI::SetText(lpszText);
  m_pItem->text = lpszText;
}

void UpdateMenuItems(HMENU menu, CCmdTarget* target) {
  if (menu == nullptr || target == nullptr) return;
  // For any other target, an item without an update handler keeps the state it has.
  const bool disableIfNoHandler = dynamic_cast<CView*>(target) != nullptr || dynamic_cast<CFrameWnd*>(target) != nullptr;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenuItemData& item = menu->items[i];
    if (item.popup || (item.flags & MF_SEPARATOR) || item.id == 0) continue;
    MenuCmdUI ui(&menu->items[i]);
    ui.m_nID = item.id;
    // As the active view changes, a command greyed before may find its handler: the answer is
    // asked again each time.
    if (!ui.DoUpdate(target) && disableIfNoHandler) ui.Enable(target->OnCmdMsg(item.id, CN_QUERY_HANDLER, nullptr));
  }
}

bool UpdateMenuTree(HMENU menu, CCmdTarget* target) {
  if (menu == nullptr || target == nullptr) return false;
  UpdateMenuItems(menu, target);
  bool any = false;
  for (MenuItemData& item : menu->items) {
    if (item.flags & MF_SEPARATOR) continue;
    if (item.popup != nullptr) {
      const bool inner = UpdateMenuTree(item.popup, target);
      // The popup's own state follows from its contents, so it is set after the recursive call; it
      // is enabled again as soon as one command inside is.
      item.flags = inner ? (item.flags & ~(MF_GRAYED | MF_DISABLED)) : (item.flags | MF_GRAYED);
      any = any || inner;
    } else if (item.id != 0 && !(item.flags & (MF_GRAYED | MF_DISABLED))) {
      any = true;
    }
  }
  return any;
}

void FillQMenu(QMenu* qmenu, HMENU menu, HWND hCommand, HWND hUpdate) {
  // The popups of the last filling go too; later, as one of them may be the sender right now.
  for (QMenu* sub : qmenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) sub->deleteLater();
  qmenu->clear();
  if (menu == nullptr) return;
  for (const MenuItemData& item : menu->items) {
    if (item.flags & MF_SEPARATOR) {
      qmenu->addSeparator();
      continue;
    }
    if (item.popup) {
      QMenu* sub = qmenu->addMenu(GbkToQString(item.text));
      sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      HMENU popup = item.popup;
      FillQMenu(sub, popup, hCommand, hUpdate);
      // States are asked for just before opening, and the refill replaces the actions in sub. The
      // connection belongs to sub itself, so it survives the refill and works at the next opening.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, popup, hCommand, hUpdate] {
        UpdateMenuTree(popup, CWnd::FromHandle(hUpdate));
        FillQMenu(sub, popup, hCommand, hUpdate);
      });
      continue;
    }
    QAction* action = qmenu->addAction(GbkToQString(item.text));
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    // Only a checked item is made checkable: Qt toggles a checkable action on a click, while here
    // the mark comes from the menu data.
    action->setCheckable((item.flags & MF_CHECKED) != 0);
    action->setChecked((item.flags & MF_CHECKED) != 0);
    // TrackPopupMenu reads the id back from here after exec.
    action->setData(QVariant::fromValue<uint>(item.id));
    UINT id = item.id;
    QObject::connect(action, &QAction::triggered, action, [id, hCommand] {
      if (hCommand != 0) ::SendMessage(hCommand, WM_COMMAND, id, 0);
    });
  }
}

void FillMenuBar(QMenuBar* bar, HMENU menu, HWND h, bool emptyPopups) {
  for (const MenuItemData& item : menu->items) {
    if (item.flags & MF_SEPARATOR) continue;
    if (item.popup == nullptr) {
      QAction* action = bar->addAction(GbkToQString(item.text));
      action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      action->setData(QVariant::fromValue<uint>(item.id));
      UINT id = item.id;
      QObject::connect(action, &QAction::triggered, action, [id, h] { ::SendMessage(h, WM_COMMAND, id, 0); });
      continue;
    }
    QMenu* qmenu = bar->addMenu(GbkToQString(item.text));
    qmenu->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    HMENU popup = item.popup;
    if (!emptyPopups) FillQMenu(qmenu, popup, h, h);
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [qmenu, popup, h] {
      UpdateMenuTree(popup, CWnd::FromHandle(h));
      FillQMenu(qmenu, popup, h, h);
    });
  }
}

CMenu::~CMenu() {
  // A view lies inside the MenuData it points to; destroying that from here would free it a second
  // time while Destroy is deleting it.
  if (!m_bView) DestroyMenu();
}

BOOL CMenu::CreateMenu() {
  if (m_hMenu) return FALSE;
  m_hMenu = new MenuData;
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
  if (!CreateMenu()) return FALSE;
  m_hMenu->popup = true;
  return TRUE;
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
  const MenuTemplate* t = FindMenuTemplate(nIDResource);
  if (t == nullptr || m_hMenu) return FALSE;
  m_hMenu = new MenuData;
  // LoadItems returns at an MF_END even at the top level; the loop carries on until the table is
  // used up, and each call takes at least one entry.
  int i = 0;
  while (i < t->count) LoadItems(m_hMenu, t->items, t->count, &i);
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  Destroy(m_hMenu);
  m_hMenu = nullptr;
  return TRUE;
}

BOOL CMenu::Attach(HMENU hMenu) {
  if (m_hMenu || hMenu == nullptr) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  // The caller takes over the tree; with m_hMenu null the destructor leaves it alone.
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (hMenu == nullptr) return nullptr;
  if (!hMenu->view) {
    // One view per menu, made on first use and kept in it, so repeated calls give the same pointer
    // and the caller must not delete it.
    hMenu->view = std::make_unique<CMenu>();
    hMenu->view->m_hMenu = hMenu;
    hMenu->view->m_bView = true;
  }
  return hMenu->view.get();
}

CMenu* CMenu::GetSubMenu(int nPos) const {
  if (m_hMenu == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m_hMenu->items.size()) return nullptr;
  return FromHandle(m_hMenu->items[static_cast<size_t>(nPos)].popup);
}

int CMenu::GetMenuItemCount() const { return m_hMenu ? static_cast<int>(m_hMenu->items.size()) : -1; }

UINT CMenu::GetMenuItemID(int nPos) const {
  if (m_hMenu == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m_hMenu->items.size()) return kNone;
  const MenuItemData& item = m_hMenu->items[static_cast<size_t>(nPos)];
  return item.popup ? kNone : item.id;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  MenuItemData* item = Locate(m_hMenu, nIDItem, nFlags, nullptr, nullptr);
  rString = item ? item->text : CString();
  return rString.GetLength();
}

int CMenu::GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const {
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  CString s;
  GetMenuString(nIDItem, s, nFlags);
  // The limit of nMaxCount - 1 leaves room for the NUL: 7 bytes of text for a buffer of 8.
  int n = static_cast<int>(GbkSafeLength(s, static_cast<size_t>(nMaxCount - 1)));
  std::memcpy(lpString, static_cast<LPCSTR>(s), static_cast<size_t>(n));
  lpString[n] = '\0';
  return n;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
  MenuItemData* item = Locate(m_hMenu, nID, nFlags, nullptr, nullptr);
  return item ? item->flags : kNone;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  if (m_hMenu == nullptr || ((nFlags & MF_POPUP) && nIDNewItem == 0)) return FALSE;
  m_hMenu->items.push_back(MakeItem(nFlags, nIDNewItem, lpszNewItem));
  return TRUE;
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  if (m_hMenu == nullptr || ((nFlags & MF_POPUP) && nIDNewItem == 0)) return FALSE;
  HMENU owner = m_hMenu;
  // The default place is the end of this menu: with three items, position 7 is not found and the
  // new item goes in at 3, while an unknown command is refused.
  size_t index = m_hMenu->items.size();
  if (!Locate(m_hMenu, nPosition, nFlags, &owner, &index) && !(nFlags & MF_BYPOSITION)) return FALSE;
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(nFlags & ~MF_BYPOSITION, nIDNewItem, lpszNewItem));
  return TRUE;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  MenuItemData* item = Locate(m_hMenu, nPosition, nFlags, nullptr, nullptr);
  if (item == nullptr) return FALSE;
  MenuItemData next = MakeItem(nFlags, nIDNewItem, lpszNewItem);
  // Passing the same popup handle again keeps its tree; any other replacement frees the old one
  // before the item is overwritten.
  if (item->popup && item->popup != next.popup) Destroy(item->popup);
  *item = next;
  return TRUE;
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Locate(m_hMenu, nPosition, nFlags, &owner, &index)) return FALSE;
  // Erasing frees only the item, as popup is a bare pointer; whoever holds that handle must now
  // destroy it.
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Locate(m_hMenu, nPosition, nFlags, &owner, &index)) return FALSE;
  // The popup goes before the erase, after which index would name the next item.
  Destroy(owner->items[index].popup);
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  MenuItemData* item = Locate(m_hMenu, nIDCheckItem, nCheck, nullptr, nullptr);
  if (item == nullptr) return kNone;
  UINT old = item->flags & MF_CHECKED;
  if (nCheck & MF_CHECKED) item->flags |= MF_CHECKED;
  else item->flags &= ~MF_CHECKED;
  return old;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  MenuItemData* item = Locate(m_hMenu, nIDEnableItem, nEnable, nullptr, nullptr);
  if (item == nullptr) return kNone;
  UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so MF_ENABLED, which is 0, clears them.
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT) {
  if (m_hMenu == nullptr) return FALSE;
  // Done before either way of choosing, so both work on fresh states; without pWnd it changes
  // nothing.
  UpdateMenuTree(m_hMenu, pWnd);
  HWND owner = pWnd ? pWnd->GetSafeHwnd() : 0;
  UINT chosen = 0;
  if (HasAnswerer()) {
    chosen = static_cast<UINT>(Ask(AnswerRequest{AnswerKind::kPopupMenu, CString(), CString(), nFlags, nullptr, this, nullptr}));
  } else {
    QMenu qmenu(WidgetOf(pWnd));
    // The choice comes back from exec and is posted below, so the items themselves send nothing.
    FillQMenu(&qmenu, m_hMenu, 0, owner);
    // The width is known only once the items are in: x = 500 with a menu 120 pixels wide opens at
    // 380.
    if (nFlags & TPM_RIGHTALIGN) x -= qmenu.sizeHint().width();
    QAction* action = qmenu.exec(QPoint(x, y));
    if (action) chosen = action->data().toUInt();
  }
  if (nFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // Queued instead of sent, so the command's handler does not run inside this call; 0 means
  // nothing was chosen.
  if (chosen != 0 && owner != 0) ::PostMessage(owner, WM_COMMAND, chosen, 0);
  return TRUE;
}
