/*
 * Runs a Windows-style tree control on a QTreeWidget. A handle is the address of its
 * QTreeWidgetItem, so handles passed in are looked up in the tree before they are followed, and
 * the caller's data sits in a role of column 0. Qt's change of current item goes through
 * NotifySelection to the parent window as WM_NOTIFY. Inserting and clearing block the widget's
 * signals, so they tell the parent nothing, while SelectItem leaves them on.
 */
#include "platform/ui/tree_ctrl.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "platform/ui/controls.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/tree_ctrl_p.h"
#include "platform/ui/wnd_p.h"

namespace {

// Qt keeps the roles below Qt::UserRole for itself, so the item data cannot clash with text or
// icon.
constexpr int kDataRole = Qt::UserRole + 1;

QTreeWidget* TreeOf(const CWnd* wnd) { return qobject_cast<QTreeWidget*>(WidgetOf(wnd)); }

QTreeWidgetItem* ItemOf(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM HandleOf(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }

bool IsSpecial(HTREEITEM h) { return h == TVI_ROOT || h == TVI_LAST || h == nullptr; }

// Whether the handle names an item of this tree (handles of deleted items are refused).
bool Holds(QTreeWidget* t, HTREEITEM h) {
  if (t == nullptr || IsSpecial(h)) return false;
  QTreeWidgetItemIterator it(t);
  // Only addresses are compared, so a stale handle is never followed. The walk is linear: looking
  // up each of 1000 items once takes 1 + 2 + ... + 1000 = 500500 comparisons.
  for (; *it != nullptr; ++it)
    if (*it == ItemOf(h)) return true;
  return false;
}

void NotifySelection(QTreeWidget* t, QTreeWidgetItem* now, QTreeWidgetItem* before) {
  // The search starts above the tree's own widget; starting at t would find the tree itself
  // instead of its parent.
  CWnd* parent = WndAtOrAbove(t->parentWidget());
  CWnd* self = WndOfWidget(t);
  if (parent == nullptr || self == nullptr) return;
  NMTREEVIEW nm{};
  nm.hdr.hwndFrom = self->GetSafeHwnd();
  nm.hdr.idFrom = self->GetDlgCtrlID();
  nm.hdr.code = TVN_SELCHANGED;
  nm.itemOld.hItem = HandleOf(before);
  nm.itemOld.lParam = before != nullptr ? LPARAM(before->data(0, kDataRole).toULongLong()) : 0;
  nm.itemNew.hItem = HandleOf(now);
  nm.itemNew.lParam = now != nullptr ? LPARAM(now->data(0, kDataRole).toULongLong()) : 0;
  // nm lives in this stack frame, so a handler may use the pointer only until SendMessage returns.
  parent->SendMessage(WM_NOTIFY, self->GetDlgCtrlID(), reinterpret_cast<LPARAM>(&nm));
}

}  // namespace

QWidget* MakeTreeWidget(QWidget* parent, DWORD style) {
  auto* t = new QTreeWidget(parent);
  t->setColumnCount(1);
  t->setHeaderHidden(true);
  t->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  // With t as the context object, the connection ends when the widget is destroyed.
  QObject::connect(t, &QTreeWidget::currentItemChanged, t,
                   [t](QTreeWidgetItem* now, QTreeWidgetItem* before) { NotifySelection(t, now, before); });
  return t;
}

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kTreeCtrl, nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM) {
  QTreeWidget* t = TreeOf(this);
  if (t == nullptr) return nullptr;
  QSignalBlocker block(t);
  // The item has no owner until it is added, which is why the refused branch deletes it.
  auto* item = new QTreeWidgetItem(QStringList(GbkToQString(lpszItem)));
  if (hParent == TVI_ROOT || hParent == nullptr) {
    t->addTopLevelItem(item);
  } else if (Holds(t, hParent)) {
    ItemOf(hParent)->addChild(item);
  } else {
    delete item;
    return nullptr;
  }
  return HandleOf(item);
}

BOOL CTreeCtrl::DeleteAllItems() {
  QTreeWidget* t = TreeOf(this);
  if (t == nullptr) return FALSE;
  QSignalBlocker block(t);
  t->clear();
  return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  if (!Holds(TreeOf(this), hItem)) return FALSE;
  ItemOf(hItem)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(dwData));
  return TRUE;
}

// 0 stands both for a refused handle and for an item whose data was never set, as an empty
// QVariant converts to 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  return Holds(TreeOf(this), hItem) ? DWORD_PTR(ItemOf(hItem)->data(0, kDataRole).toULongLong()) : 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  return Holds(TreeOf(this), hItem) ? QStringToGbk(ItemOf(hItem)->text(0)) : CString();
}

UINT CTreeCtrl::GetCount() const {
  QTreeWidget* t = TreeOf(this);
  UINT n = 0;
  if (t == nullptr) return 0;
  for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) ++n;
  return n;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
  QTreeWidget* t = TreeOf(this);
  return t != nullptr && t->topLevelItemCount() > 0 ? HandleOf(t->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
  if (!Holds(TreeOf(this), hItem)) return nullptr;
  return ItemOf(hItem)->childCount() > 0 ? HandleOf(ItemOf(hItem)->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
  QTreeWidget* t = TreeOf(this);
  if (!Holds(t, hItem)) return nullptr;
  QTreeWidgetItem* item = ItemOf(hItem);
  QTreeWidgetItem* parent = item->parent();
  // A top-level item has no parent() and is looked for in the tree itself. With 3 siblings, at = 2
  // gives 3 >= 3 below, and so null.
  const int at = parent != nullptr ? parent->indexOfChild(item) : t->indexOfTopLevelItem(item);
  const int count = parent != nullptr ? parent->childCount() : t->topLevelItemCount();
  if (at + 1 >= count) return nullptr;
  return HandleOf(parent != nullptr ? parent->child(at + 1) : t->topLevelItem(at + 1));
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
  return Holds(TreeOf(this), hItem) ? HandleOf(ItemOf(hItem)->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
  QTreeWidget* t = TreeOf(this);
  return t != nullptr ? HandleOf(t->currentItem()) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
  QTreeWidget* t = TreeOf(this);
  if (t == nullptr) return FALSE;
  if (hItem == nullptr) {
    t->setCurrentItem(nullptr);
    return TRUE;
  }
  if (!Holds(t, hItem)) return FALSE;
  // Qt signals only a change of current item, so selecting the present one again sends no
  // TVN_SELCHANGED.
  t->setCurrentItem(ItemOf(hItem));
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
  if (!Holds(TreeOf(this), hItem)) return FALSE;
  ItemOf(hItem)->setExpanded(nCode == TVE_EXPAND);
  return TRUE;
}
