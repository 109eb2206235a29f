// CTechGraph's drawing store: a pane's drawings written as one block of TechDraw.dat under its key
// in the index ring, and read back when a pane comes up under that key.
#include <algorithm>
#include <cstring>
#include <string>

#include "chart/draw_tools.h"
#include "chart/drawing_index.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/common_utils.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "platform/ui/dialog.h"

namespace {

bool g_bToldDamage = false;

std::string StorePath(const char* name) {
  const CString path = g_strAppDir + name;
  return ResolvePath(static_cast<const char*>(path));
}

void TellDamage() {
  WriteLog("TechDraw: a block of the drawing store is damaged; the whole records before it are kept");
  if (g_bToldDamage) return;
  g_bToldDamage = true;
  AfxMessageBox("画线数据文件有误！");
}

// An empty slot matches nothing, not even an empty key. Offset and length lie behind the compared
// bytes, so an entry still matches after its block has moved or changed size.
bool SameKey(const ST_TechDrawIdx& a, const ST_TechDrawIdx& b) {
  return a.keyA[0] != 0 && std::memcmp(&a, &b, TECHDRAW_KEY_SIZE) == 0;
}

// A place for c bytes at or after from that meets no block of another live entry; past the highest
// offset the search starts again at 0, and when nothing fits it goes after the last live block.
int32_t FreePlace(int32_t from, int32_t c, int skipSlot) {
  const ST_TechDrawRing& ring = g_techDrawRing;
  // Two ranges meet when each begins before the other ends. With c 50, a block at 120 of length 50
  // clashes with at 100, and the search goes on at 170.
  auto clash = [&](int32_t at, int32_t* end) {
    for (int i = 0; i < static_cast<int>(ring.entries.size()); ++i) {
      const ST_TechDrawIdx& e = ring.entries[i];
      if (i == skipSlot || e.keyA[0] == 0 || e.length <= 0) continue;
      if (at < e.offset + e.length && e.offset < at + c) {
        *end = e.offset + e.length;
        return true;
      }
    }
    return false;
  };
  for (int32_t start : {from, 0}) {
    int32_t at = start, end = 0;
    while (at <= TECHDRAW_MAX_OFFSET) {
      if (!clash(at, &end)) return at;
      at = end;
    }
  }
  int32_t last = 0;
  for (int i = 0; i < static_cast<int>(ring.entries.size()); ++i) {
    const ST_TechDrawIdx& e = ring.entries[i];
    if (i != skipSlot && e.keyA[0] != 0) last = std::max(last, e.offset + e.length);
  }
  return last;
}

}  // namespace

void ResetDrawingStoreMessages() { g_bToldDamage = false; }

// The key starts zeroed, so parts that do not apply compare equal in memcmp. Without a chart keyA
// stays zero, which LoadDrawings takes as having no key.
ST_TechDrawIdx CTechGraph::BuildDrawKey() const {
  ST_TechDrawIdx key{};
  if (m_pChart != nullptr) {
    ST_DrawingKey k;
    m_pChart->GetDrawingKey(&k);
    std::memcpy(key.keyA, k.key, sizeof key.keyA);
    std::memcpy(key.keyB, k.key2, sizeof key.keyB);
    key.selectorA = k.selector;
    key.selectorB = k.selector2;
    key.period = k.period;
  }
  key.pane = static_cast<uint8_t>(m_nPane);
  const CTechAnalysisObj* first = FirstIndicator();
  if (first != nullptr && m_pChart != nullptr && m_pChart->m_byKind == CHART_KIND_COMPARISON)
    key.compLeg = static_cast<uint8_t>(first->Leg());
  if (first != nullptr && m_byPriceStyle == 0 && m_byPriceStyleOverride == 0) key.indicatorId = first->m_nId;
  return key;
}

// A total of exactly DRAW_BLOCK_MAX still fits. StoreDrawings cuts off what lies beyond that
// limit, so this has to be asked before a drawing grows the pane's total.
bool CTechGraph::StoreFits(size_t more) const {
  size_t total = more;
  for (const DrawingBytes& r : m_drawings) total += r.size();
  if (total <= DRAW_BLOCK_MAX) return true;
  AfxMessageBox("画线太多,不能再画了!");
  return false;
}

// An unchanged key returns early, so edits in memory are not replaced by the stored block. When
// the key has changed, the old drawings are saved first, while m_drawKey still holds the key they
// belong to.
void CTechGraph::LoadDrawings() {
  const ST_TechDrawIdx key = BuildDrawKey();
  if (key.keyA[0] == 0) return;
  if (m_bDrawingsLoaded) {
    if (std::memcmp(&key, &m_drawKey, TECHDRAW_KEY_SIZE) == 0) return;
    SaveDrawings();
  }
  m_drawings.clear();
  m_nSelDrawing = -1;
  m_drawKey = key;
  m_nRingSlot = -1;
  m_bDrawingsLoaded = true;
  ST_TechDrawRing& ring = g_techDrawRing;
  const int size = static_cast<int>(ring.entries.size());
  if (size == 0) return;
  const int used = ring.UsedCount();
  // Goes back from the newest entry. With nextSlot 2 in a full ring of 20, k = 3 gives -1, and
  // adding 20 makes it slot 19.
  for (int k = 1; k <= used; ++k) {
    const int slot = ((ring.nextSlot - k) % size + size) % size;
    if (!SameKey(ring.entries[slot], key)) continue;
    m_nRingSlot = slot;
    m_drawKey.offset = ring.entries[slot].offset;
    m_drawKey.length = ring.entries[slot].length;
    break;
  }
  if (m_nRingSlot < 0 || m_drawKey.length <= 0) return;
  std::string bytes;
  if (!ReadWholeFile(StorePath("TechDraw.dat"), bytes)) return;
  // std::max takes references, and offset lies unaligned in the packed struct, so it is given an
  // int32_t copy.
  const size_t offset = static_cast<size_t>(std::max(int32_t{m_drawKey.offset}, 0));
  size_t length = static_cast<size_t>(m_drawKey.length);
  bool damaged = m_drawKey.offset < 0 || offset + length > bytes.size();
  // A block at 9000 of length 300 in a file of 9100 bytes is read for its first 100 bytes and
  // reported as damaged.
  length = offset < bytes.size() ? std::min(length, bytes.size() - offset) : 0;
  if (length > 0 &&
      !SplitDrawingBlock(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, length, &m_drawings))
    damaged = true;
  if (damaged) TellDamage();
}

// The store has to come before the clear. Afterwards the pane counts as not loaded, so
// StoreDrawings does nothing until LoadDrawings has run again.
void CTechGraph::SaveDrawings() {
  if (!m_bDrawingsLoaded) return;
  StoreDrawings();
  m_drawings.clear();
  m_nSelDrawing = -1;
  m_nRingSlot = -1;
  m_bDrawingsLoaded = false;
}

void CTechGraph::StoreDrawings() {
  if (!m_bDrawingsLoaded) return;
  ST_TechDrawRing& ring = g_techDrawRing;
  const int size = static_cast<int>(ring.entries.size());
  // The entry is ours only while it still holds our key: a later save may have taken its slot.
  if (m_nRingSlot >= size || (m_nRingSlot >= 0 && !SameKey(ring.entries[m_nRingSlot], m_drawKey))) m_nRingSlot = -1;
  // A pane without drawings is stored only if it owns an entry, which then gets length 0, so
  // deleted drawings do not come back.
  if (size == 0 || (m_drawings.empty() && (ring.UsedCount() == 0 || m_nRingSlot < 0))) return;
  std::string block;
  for (const DrawingBytes& r : m_drawings) block.append(reinterpret_cast<const char*>(r.data()), r.size());
  const auto c = static_cast<int32_t>(std::min(block.size(), DRAW_BLOCK_MAX));
  block.resize(static_cast<size_t>(c));
  int32_t at;
  // A block that has not grown stays in place; if it shrank, its tail becomes free, since
  // FreePlace goes by the new length.
  if (m_nRingSlot >= 0 && ring.entries[m_nRingSlot].length >= c) {
    at = ring.entries[m_nRingSlot].offset;
  } else {
    at = FreePlace(ring.writeOffset, c, m_nRingSlot);
    // A block of 40 bytes at 9980 ends at 10020, past 10000, so the next search starts at 0.
    ring.writeOffset = at + c > TECHDRAW_MAX_OFFSET ? 0 : at + c;
  }
  m_drawKey.offset = at;
  m_drawKey.length = static_cast<int16_t>(c);
  if (m_nRingSlot < 0) {
    // In a full ring this takes over the oldest entry; the pane that owned it finds out through
    // the SameKey test above.
    m_nRingSlot = ring.nextSlot;
    ring.nextSlot = (ring.nextSlot + 1) % size;
  }
  ring.entries[m_nRingSlot] = m_drawKey;

  std::string file;
  ReadWholeFile(StorePath("TechDraw.dat"), file);
  if (file.size() < static_cast<size_t>(at) + block.size()) file.resize(static_cast<size_t>(at) + block.size(), '\0');
  std::memcpy(file.data() + at, block.data(), block.size());
  // The index follows only a successful data write, because its new entry is of no use without the
  // block.
  if (!WriteFileAtomic(StorePath("TechDraw.dat"), file.data(), file.size()))
    WriteLog("TechDraw.dat: not written, the pane's drawings are lost");
  else
    WriteDrawingIndex(g_strAppDir + "TechDraw.idx");
}
