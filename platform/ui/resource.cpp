/*
 * Finds dialog, menu, accelerator, bitmap, icon and cursor templates by id in the one table that
 * SetResourceTable installs. Each search runs from the start of its list, so the first of two
 * equal ids wins; nullptr means no table or no such id.
 */
#include "platform/ui/resource.h"

namespace {
const ResourceTable* g_table = nullptr;
}  // namespace

// Only the pointer is kept, so the table has to outlive its use here. No lock guards it.
void SetResourceTable(const ResourceTable* table) { g_table = table; }

const DialogTemplate* FindDialogTemplate(UINT id) {
  if (g_table == nullptr) return nullptr;
  for (int i = 0; i < g_table->dialogCount; ++i) {
    if (g_table->dialogs[i]->id == id) return g_table->dialogs[i];
  }
  return nullptr;
}

const MenuTemplate* FindMenuTemplate(UINT id) {
  if (g_table == nullptr) return nullptr;
  for (int i = 0; i < g_table->menuCount; ++i) {
    if (g_table->menus[i]->id == id) return g_table->menus[i];
  }
  return nullptr;
}

const AcceleratorTable* FindAcceleratorTable(UINT id) {
  if (g_table == nullptr) return nullptr;
  for (int i = 0; i < g_table->acceleratorCount; ++i) {
    if (g_table->accelerators[i]->id == id) return g_table->accelerators[i];
  }
  return nullptr;
}

const BitmapTemplate* FindBitmapTemplate(UINT id) {
  if (g_table == nullptr) return nullptr;
  for (int i = 0; i < g_table->bitmapCount; ++i) {
    if (g_table->bitmaps[i]->id == id) return g_table->bitmaps[i];
  }
  return nullptr;
}

// Icons share the bitmap type but have their own list, so an icon and a bitmap may use the same
// id.
const BitmapTemplate* FindIconTemplate(UINT id) {
  if (g_table == nullptr) return nullptr;
  for (int i = 0; i < g_table->iconCount; ++i) {
    if (g_table->icons[i]->id == id) return g_table->icons[i];
  }
  return nullptr;
}

const CursorTemplate* FindCursorTemplate(UINT id) {
  if (g_table == nullptr) return nullptr;
  for (int i = 0; i < g_table->cursorCount; ++i) {
    if (g_table->cursors[i]->id == id) return g_table->cursors[i];
  }
  return nullptr;
}
