// CCompareBlockPage: what the multi-contract comparison page keeps in a screen file beside its
// descriptor; the frame finds it by dynamic_cast and carries the block unchanged.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
// The page's layout block and the byte it keeps after it; their meaning belongs to the page.
struct ST_CompScreenBlock {
  uint8_t block[1316];
  uint8_t after;
};
static_assert(sizeof(ST_CompScreenBlock) == 1317);
#pragma pack(pop)

class CCompareBlockPage {
 public:
  virtual ~CCompareBlockPage() = default;
  virtual void GetScreenBlock(ST_CompScreenBlock* out) const = 0;
  // The page takes the block of a screen file in place of its own.
  virtual void SetScreenBlock(const ST_CompScreenBlock& block) = 0;
};
