// What the tables ask of the layers above them, installed by those layers; any member may be NULL.
#pragma once

class CBasePageView;
struct ST_ContractKey;
struct ST_CompositeField;

struct ST_TableHooks {
  // The frame's keyboard wizard forgets what was typed.
  void (*resetCodeInput)();
  // The order entry takes the row's contract; side 1 from the bid column, 0 from the ask column.
  void (*sendQuoteToOrderEntry)(const ST_ContractKey* key, int side, CBasePageView* view);
  // A composite column's value: item `item` of the association over keys A to D (4), with the row's
  // last value of each item in values (read by references; the item's own is written). FLT_MAX for
  // no value, NAN when the formula is missing (the cell keeps its text).
  double (*calcCompositeField)(const ST_CompositeField* field, int item, const ST_ContractKey* keys, double* values);
};

void SetTableHooks(const ST_TableHooks* hooks);
const ST_TableHooks* TableHooks();
