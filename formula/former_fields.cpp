#include "formula/former_fields.h"

#include <cstring>
#include <ctime>

namespace {

double TimeField(int code, int32_t t) {
  if (t < 0) return 0;
  const time_t tt = t;
  std::tm tm{};
  localtime_r(&tt, &tm);
  switch (code) {
    case 1: return double(tm.tm_year) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    case 2: return double(tm.tm_hour) * 10000 + tm.tm_min * 100 + tm.tm_sec;
    case 3: return tm.tm_year + 1900;
    case 4: return tm.tm_mon + 1;
    case 5: return tm.tm_mday;
    case 6: return tm.tm_hour;
    case 7: return tm.tm_min;
    default: return tm.tm_wday + 1;
  }
}

}  // namespace

void FillFormerFields(FormerEngine& engine, const FormerFieldSource& src, int from, int to) {
  if (src.bars == nullptr || from >= to) return;
  const double d = src.divisor != 0 ? src.divisor : 1;
  const double vd = src.volumeDivisor != 0 ? src.volumeDivisor : 1;
  for (int key = 0; key < FORMER_FIELD_KEYS; ++key) {
    double* out = engine.Field(key);
    if (out == nullptr) continue;
    for (int i = from; i < to; ++i) {
      double v = 0;
      if (src.tick) {
        ST_TickRec t;
        std::memcpy(&t, reinterpret_cast<const uint8_t*>(src.bars) + size_t(i) * sizeof t, sizeof t);
        switch (key) {
          case 1: case 2: case 3: case 4: case 16: v = t.last / d; break;
          case 5: v = t.volume / vd; break;
          case 6: v = t.ask; break;
          case 7: v = double(t.ask) * 10000; break;
          case 17: v = t.bid / d; break;
          case 18: v = t.ask / d; break;
          case 19: v = t.dayVolume / vd; break;
          default: v = key > FORMER_FIELD_TIME ? TimeField(key - FORMER_FIELD_TIME, t.time) : 0; break;
        }
      } else {
        const ST_KLine& b = src.bars[i];
        switch (key) {
          case 1: v = b.open / d; break;
          case 2: v = b.high / d; break;
          case 3: v = b.low / d; break;
          case 4: v = b.close / d; break;
          case 5: v = b.volume / vd; break;
          case 6: v = b.extra; break;
          case 7: v = double(b.extra) * 10000; break;
          default: v = key > FORMER_FIELD_TIME ? TimeField(key - FORMER_FIELD_TIME, b.time) : 0; break;
        }
      }
      out[i] = v;
    }
  }
}
