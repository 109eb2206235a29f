#include "platform/ctp/flow_files.h"

#include <cstring>

#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"

namespace ctp {

namespace {

#pragma pack(push, 1)
struct FlowFileRec {
  char magic[4];  // "SCF1"
  int32_t kind;   // 1 trading day, 2 private, 3 public
  int32_t value;
  uint32_t check;  // FNV-1a of the 12 bytes before it
};
#pragma pack(pop)
static_assert(sizeof(FlowFileRec) == 16);

constexpr char kMagic[4] = {'S', 'C', 'F', '1'};
const char* const kNames[3] = {"TradingDay.con", "Private.con", "Public.con"};

uint32_t Fnv(const void* data, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 16777619u;
  return h;
}

// 1: read, 0: missing, -1: damaged.
int ReadOne(const std::string& path, int32_t kind, int32_t* value) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return 0;
  if (bytes.size() != sizeof(FlowFileRec)) return -1;
  const auto rec = LoadLE<FlowFileRec>(bytes.data());
  if (std::memcmp(rec.magic, kMagic, 4) != 0 || rec.kind != kind || rec.check != Fnv(&rec, 12) || rec.value < 0)
    return -1;
  *value = rec.value;
  return 1;
}

}  // namespace

FlowPoint ReadFlowPoint(const std::string& folder, std::string* damaged) {
  FlowPoint p;
  int32_t* values[3] = {&p.tradingDay, &p.lastPrivate, &p.lastPublic};
  damaged->clear();
  for (int i = 0; i < 3; ++i) {
    if (ReadOne(folder + kNames[i], i + 1, values[i]) < 0) {
      *values[i] = 0;
      if (!damaged->empty()) *damaged += ", ";
      *damaged += kNames[i];
    }
  }
  if (p.tradingDay == 0) p.lastPrivate = p.lastPublic = 0;
  return p;
}

bool WriteFlowPoint(const std::string& folder, const FlowPoint& point) {
  const int32_t values[3] = {point.tradingDay, point.lastPrivate, point.lastPublic};
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    FlowFileRec rec{};
    std::memcpy(rec.magic, kMagic, 4);
    rec.kind = i + 1;
    rec.value = values[i];
    rec.check = Fnv(&rec, 12);
    ok = WriteFileAtomic(folder + kNames[i], &rec, sizeof rec) && ok;
  }
  return ok;
}

}  // namespace ctp
