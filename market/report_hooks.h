// What the report page asks of the frame: sending a request stamped for the page, the program's
// request tags, forgetting the keyboard wizard's pick or giving it a code, opening a stock's company information,
// rebuilding the block menu, hearing of a changed block and showing a system message;
// installed by the frame, any member may be NULL.
#pragma once

#include <cstdint>
#include <vector>

class CWnd;
struct ST_ContractKey;

struct ST_ReportHooks {
  int32_t (*sendViewRequest)(void* request, int32_t length, CWnd* view) = nullptr;
  int16_t (*nextRequestTag)() = nullptr;
  void (*resetCodeInput)() = nullptr;
  void (*openCompanyInfo)(const ST_ContractKey& key, CWnd* view) = nullptr;
  // After a block was named or renamed: the frame's block menu from BlkAttr.cfg again.
  void (*rebuildBlockMenu)() = nullptr;
  // A block file gained an entry: the frame posts itself ACT_BLOCK_CHANGED for it.
  void (*blockChanged)(int blockId) = nullptr;
  // Puts a code into the keyboard wizard's input line, as if typed.
  void (*setCodeInput)(const char* text) = nullptr;
  // The frame's system-message popup, without a title.
  void (*showSysMessage)(const char* text) = nullptr;
};
extern ST_ReportHooks g_reportHooks;

// The ids of the blocks whose report pages show composite-field columns, and whether the list
// changed since the frame last saved it.
extern std::vector<int> g_compositeBlocks;
extern bool g_bCompositeBlocksChanged;
