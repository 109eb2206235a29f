// The value of a composite quote-table field: the first statement of its formula evaluated once
// over the live quotes of contracts A to D, with references to the row's other fields.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/composite_fields.h"
#include "formula/image.h"

class CFormerStore;

// A live quote field by contract (ReadFormerQuoteField in the running terminal).
using CompositeQuoteReader = double (*)(const ST_ContractKey& key, int code);

// One row's cell being computed: its association, the item, keys A..D and the row's last value of
// each item (read by composite references, the item's own written).
struct CompositeCell {
  const ST_CompositeField* field = nullptr;
  int item = -1;
  const ST_ContractKey* keys = nullptr;  // 4
  double* values = nullptr;              // COMPOSITE_ITEMS
};

class CCompositeFieldEval {
 public:
  explicit CCompositeFieldEval(CompositeQuoteReader quotes) : m_quotes(quotes) {}

  // The cell's value: FLT_MAX for none; NAN when the item's formula or its image is missing (the
  // cell keeps its text). Writes the value into the row's item.
  double Calc(const CFormerStore& store, const CompositeCell& cell);
  // The scalar value of the tree at node index n of the image, FLT_MAX for none, with an explicit
  // stack (a chain of every node an image holds stays within it).
  double EvalFieldNode(const FormerImage& image, int n);
  // Argument k of the call.
  double EvalFieldArg(const FormerImage& image, const ST_FormerNode& call, int k);
  double GetFieldQuote(int code, int leg) const;
  double GetCompositeValue(const char* name, int leg) const;

 private:
  double Leaf(const FormerImage& image, const ST_FormerNode& node);
  double CallValue(const FormerImage& image, const ST_FormerNode& node);
  // Logs the code once per item of an association.
  void Error(int code, int level = 100);

  CompositeQuoteReader m_quotes;
  CompositeCell m_cell;
  float m_params[COMPOSITE_PARAMS] = {};
  struct Frame {
    int node;
    bool expanded;
  };
  std::vector<Frame> m_stack;
  std::vector<double> m_values;
  std::set<std::pair<const void*, int>> m_logged;  // (item address, code) already told
};
