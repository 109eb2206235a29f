/*
 * Moves the ring g_techDrawRing between memory and its index file. Loading empties the ring first,
 * then fills it from slot 0 with the file's entries, oldest first, so nextSlot ends on the first
 * free slot or, in a full ring, on the oldest entry. Writing puts the entries back into that
 * order. LoadDrawingIndex has to run before panes look up their blocks, and SaveDrawingIndex comes
 * last, since it leaves a ring without slots.
 */
#include "chart/drawing_index.h"

#include <cstring>
#include <string>

#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "core/common_utils.h"

ST_TechDrawRing g_techDrawRing;

namespace {

void ResetRing(int32_t size, int32_t writeOffset) {
  g_techDrawRing.entries.assign(size, ST_TechDrawIdx{});
  g_techDrawRing.ringSize = size;
  g_techDrawRing.writeOffset = writeOffset;
  g_techDrawRing.nextSlot = 0;
}

}  // namespace

// Slots fill in order, so a free next slot 7 means slots 0 to 6 are used, while an occupied one
// means the ring has gone round.
int32_t ST_TechDrawRing::UsedCount() const {
  if (nextSlot < 0 || nextSlot >= static_cast<int32_t>(entries.size())) return 0;
  return entries[nextSlot].keyA[0] != 0 ? static_cast<int32_t>(entries.size()) : nextSlot;
}

DrawIndexLoad LoadDrawingIndex(const char* path) {
  // Done before the file is looked at, so each early return leaves a usable empty ring.
  ResetRing(TECHDRAW_DEFAULT_RING, 0);
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(path), bytes)) return DrawIndexLoad::kMissing;
  ST_TechDrawIdxHead head{};
  if (bytes.size() < sizeof head) {
    WriteLog("TechDraw.idx: shorter than its head, not used");
    return DrawIndexLoad::kWrongVersion;
  }
  std::memcpy(&head, bytes.data(), sizeof head);
  if (head.version != TECHDRAW_VERSION) return DrawIndexLoad::kWrongVersion;

  bool corrected = false;
  bool badSize = head.ringSize < 1 || head.ringSize > TECHDRAW_MAX_RING;
  if (badSize) {
    head.ringSize = TECHDRAW_DEFAULT_RING;
    head.count = 0;
    head.writeOffset = 0;
    corrected = true;
  }
  if (head.writeOffset < 0 || head.writeOffset > TECHDRAW_MAX_OFFSET) {
    head.writeOffset = 0;
    corrected = true;
  }
  // The limit is the ring size, so that has to be put right first.
  if (head.count < 0 || head.count > head.ringSize) {
    head.count = 0;
    corrected = true;
  }
  if (corrected) {
    std::memcpy(bytes.data(), &head, sizeof head);
    WriteFileAtomic(ResolvePath(path), bytes.data(), bytes.size());
  }

  ResetRing(head.ringSize, head.writeOffset);
  size_t whole = (bytes.size() - sizeof head) / sizeof(ST_TechDrawIdx);
  int32_t count = head.count;
  if (static_cast<size_t>(count) > whole) {
    WriteLog("TechDraw.idx: fewer entries than its head names, the missing ones are empty");
    count = static_cast<int32_t>(whole);
  }
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(&g_techDrawRing.entries[i], bytes.data() + sizeof head + i * sizeof(ST_TechDrawIdx),
                sizeof(ST_TechDrawIdx));
  // In a ring of 20, 5 entries give slot 5, still empty, and 20 give slot 0, the oldest.
  g_techDrawRing.nextSlot = count % head.ringSize;
  return badSize ? DrawIndexLoad::kBadRingSize : DrawIndexLoad::kLoaded;
}

bool WriteDrawingIndex(const char* path) {
  const ST_TechDrawRing& ring = g_techDrawRing;
  int32_t used = ring.UsedCount();
  // An empty ring leaves the file as it is and counts as success.
  if (used <= 0) return true;
  ST_TechDrawIdxHead head{TECHDRAW_VERSION, ring.ringSize, used, ring.writeOffset};
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  // A full ring's oldest entry is the one the next save would overwrite.
  int32_t first = used == static_cast<int32_t>(ring.entries.size()) ? ring.nextSlot : 0;
  for (int32_t i = 0; i < used; ++i) {
    // With 20 used slots and first 3, this takes slots 3 to 19 and then 0 to 2.
    const ST_TechDrawIdx& e = ring.entries[(first + i) % ring.entries.size()];
    bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  }
  return WriteFileAtomic(ResolvePath(path), bytes.data(), bytes.size());
}

bool SaveDrawingIndex(const char* path) {
  const bool ok = WriteDrawingIndex(path);
  g_techDrawRing.entries.clear();
  g_techDrawRing.nextSlot = 0;
  return ok;
}
