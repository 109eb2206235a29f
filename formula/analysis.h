// Walks over a compiled tree that the interpreter runs before a formula: constancy, field use, SAR
// calls and the warm-up length.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "formula/image.h"

// Trees are named by the index of their root in the node table. Every walk follows variables into
// their statements' trees, visits each statement once, and treats a variable outside the statement
// table as: not constant, not used, no SAR call, length 1. The image must have passed CheckFormerImage.
bool IsConstTree(const FormerImage& image, int tree);
bool FormerUsesBarField(const FormerImage& image, int tree, int code);
// The first SAR call node of the tree (not looking inside call arguments), -1 when none.
int FindSpecialCall(const FormerImage& image, int tree);

// What the interpreter knows of one statement.
struct FormerStmtWork {
  bool isConst = false;
  float constValue = 0;
  bool lookbackKnown = false;
  int lookback = 0;
  int uses = 0;  // 1 uses bar fields, 2 uses window functions
};

constexpr int FORMER_USES_BAR = 1;
constexpr int FORMER_USES_WINDOW = 2;

// The warm-up state of one user of an image (a chart's indicator): the image is shared and never
// written, so the call nodes' warm-up lengths live here, one per node.
struct FormerLookbackWork {
  std::vector<FormerStmtWork> stmts;   // one per statement, filled by the caller
  std::vector<int16_t> callLookback;   // one per node; -1 until computed
  void Reset(const FormerImage& image);
};

// Warm-up length (bars before the tree's first value) of the tree; adds the uses flags found to *uses
// and fills work.callLookback for its calls and work.stmts for the statements it follows.
// params: the user's current parameter values (6). A window length that cannot be found is logged and
// counted as 1.
int CalcTreeLookback(const FormerImage& image, int tree, FormerLookbackWork& work, const float* params,
                     int* uses);

// Where the formula code sends its error log lines (level, position, place, text or null). Without a
// writer installed the line "程度:%d, 位置:%d/%d, %s" goes to log.txt.
using FormerErrorLogFn = std::function<void(int level, int position, int place, const char* text)>;
void SetFormerErrorLog(FormerErrorLogFn log);
void FormerErrorLog(int level, int position, int place, const char* text);
