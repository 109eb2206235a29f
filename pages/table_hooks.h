// What the tables ask of the layers above them, installed by those layers; any member may be NULL.
#pragma once

class CBasePageView;
struct ST_ContractKey;

struct ST_TableHooks {
  // The frame's keyboard wizard forgets what was typed.
  void (*resetCodeInput)();
  // The order entry takes the row's contract; side 1 from the bid column, 0 from the ask column.
  void (*sendQuoteToOrderEntry)(const ST_ContractKey* key, int side, CBasePageView* view);
};

void SetTableHooks(const ST_TableHooks* hooks);
const ST_TableHooks* TableHooks();
