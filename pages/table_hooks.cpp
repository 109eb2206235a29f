/*
 * Shares one hook table by pointer, so the struct must outlive its use.
 */
#include "pages/table_hooks.h"

namespace {
const ST_TableHooks* g_tableHooks = nullptr;
}  // namespace

void SetTableHooks(const ST_TableHooks* hooks) { g_tableHooks = hooks; }

const ST_TableHooks* TableHooks() { return g_tableHooks; }
