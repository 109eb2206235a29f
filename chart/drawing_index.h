// The index ring of the drawing store: where the blocks of the most recently saved chart panes lie in
// TechDraw.dat, kept in memory while the program runs and in TechDraw.idx between runs.
#pragma once

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// A ring entry, and the key a pane looks its drawings up by (the first 23 bytes).
struct ST_TechDrawIdx {
  uint8_t keyA[7];         // the chart's contract key (leg A on comparison charts)
  uint8_t keyB[7];         // leg B on comparison charts, else zero
  uint8_t selectorA;       // relative-contract selectors
  uint8_t selectorB;
  uint8_t pane;            // pane number, low byte
  uint8_t compLeg;         // comparison leg of the pane's first indicator
  uint8_t period;          // period code of the chart
  int32_t indicatorId;     // the first indicator of a pane without price bars, else 0
  int32_t offset;          // of the pane's block in TechDraw.dat
  int16_t length;          // of the block in bytes
};
static_assert(sizeof(ST_TechDrawIdx) == 29);

struct ST_TechDrawIdxHead {
  int32_t version;     // TECHDRAW_VERSION
  int32_t ringSize;
  int32_t count;       // entries that follow, oldest first
  int32_t writeOffset; // next write offset in TechDraw.dat
};
static_assert(sizeof(ST_TechDrawIdxHead) == 16);
#pragma pack(pop)

constexpr int32_t TECHDRAW_VERSION = 421;
constexpr int32_t TECHDRAW_KEY_SIZE = 23;
constexpr int32_t TECHDRAW_DEFAULT_RING = 20;
constexpr int32_t TECHDRAW_MAX_RING = 200;
constexpr int32_t TECHDRAW_MAX_OFFSET = 10000;  // no block starts beyond it

struct ST_TechDrawRing {
  std::vector<ST_TechDrawIdx> entries;  // ringSize slots; a slot whose first byte is 0 is empty
  int32_t nextSlot = 0;
  int32_t ringSize = TECHDRAW_DEFAULT_RING;
  int32_t writeOffset = 0;

  // The ring size when the next slot is occupied (a full ring), else the next slot index.
  int32_t UsedCount() const;
};

extern ST_TechDrawRing g_techDrawRing;

enum class DrawIndexLoad {
  kLoaded,
  kMissing,       // no file: an empty ring of the default size
  kWrongVersion,  // not our head: an empty ring of the default size, the file replaced at exit
  kBadRingSize,   // the user is told; an empty ring of the default size, the head written back
};

// Makes the ring from the file. A write offset or entry count out of range becomes 0 and, like a bad
// ring size, has the corrected head written back at once. Entries the file does not hold whole are
// not read.
DrawIndexLoad LoadDrawingIndex(const char* path);
// Writes the head and the used entries oldest first (atomically) when at least one entry is used;
// false when the write failed. Every save of a pane's block writes it, so a crash loses nothing.
bool WriteDrawingIndex(const char* path);
// The same, then frees the ring.
bool SaveDrawingIndex(const char* path);
