#include "formula/former_fields.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "formula/align_leg_bar.h"
#include "formula/wide_loops.h"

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

// code is a key within its leg: a bar code, or FORMER_FIELD_TIME + a date code.
double BarField(const ST_KLine& b, int code, double d, double vd) {
  switch (code) {
    case 1: return b.open / d;
    case 2: return b.high / d;
    case 3: return b.low / d;
    case 4: return b.close / d;
    case 5: return b.volume / vd;
    case 6: return b.extra;
    case 7: return double(b.extra) * 10000;
    default: return code > FORMER_FIELD_TIME ? TimeField(code - FORMER_FIELD_TIME, b.time) : 0;
  }
}

double TickField(const ST_TickRec& t, int code, double d, double vd) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 16: return t.last / d;
    case 5: return t.volume / vd;
    case 6: return t.ask;
    case 7: return double(t.ask) * 10000;
    case 17: return t.bid / d;
    case 18: return t.ask / d;
    case 19: return t.dayVolume / vd;
    default: return code > FORMER_FIELD_TIME ? TimeField(code - FORMER_FIELD_TIME, t.time) : 0;
  }
}

// One field of a comparison chart over [from, to), from the leg the field or the object names.
void FillLegField(const FormerFieldSource& src, int key, int from, int to, double* out) {
  const int code = key % FORMER_FIELD_LEG_KEYS;
  const int named = key / FORMER_FIELD_LEG_KEYS;
  const int leg = named != 0 ? named : src.leg;
  const bool time = code > FORMER_FIELD_TIME;
  const double vd = src.volumeDivisor != 0 ? src.volumeDivisor : 1;
  const int missing = time ? FORMER_ERR_NO_BAR_TIME : FORMER_ERR_NO_BAR_DATA;
  auto fail = [&](int err) {
    if (src.fail) src.fail(err, key);
  };
  if (leg == 3 || ((leg == 4 || leg == 5) && time)) {
    const double d = src.divisor != 0 ? src.divisor : 1;
    for (int i = from; i < to; ++i) out[i] = BarField(src.bars[i], code, d, vd);
    return;
  }
  // Legs 4 and 5 without bars still answer below, through their live pre-close.
  if (leg < 1 || leg > 5 || (leg <= 2 && (src.legs->legs[leg - 1].bars == nullptr || src.legs->legs[leg - 1].count <= 0))) {
    std::fill(out + from, out + to, 0.0);
    fail(missing);
    return;
  }
  const FormerLeg& l = src.legs->legs[leg - 1];
  const double d = l.divisor != 0 ? l.divisor : 1;
  if (leg <= 2) {
    // A leg with fewer bars than the chart has none past its last.
    const int end = std::clamp(l.count, from, to);
    for (int i = from; i < end; ++i) out[i] = BarField(l.bars[i], code, d, vd);
    std::fill(out + end, out + to, 0.0);
    if (end < to) fail(missing);
    return;
  }
  const FormerLeg& first = src.legs->legs[0];
  int spare = -1;
  int* cursor = src.cursors != nullptr ? &src.cursors[leg - 4] : &spare;
  bool lost = false;
  for (int i = from; i < to; ++i) {
    const int j = AlignLegBar(first.bars, first.count, i, l.bars, l.count, cursor);
    if (j >= 0) {
      out[i] = BarField(l.bars[j], code, d, vd);
    } else {
      out[i] = code < 5 && src.preClose ? src.preClose(leg) : 0;
      lost = true;
    }
  }
  if (lost) fail(FORMER_ERR_NO_LEG_BAR);
}

typedef double D4 __attribute__((vector_size(32)));

// One bar field over [from, to): prices and volume four bars to a vector, each divided as one bar's
// field is divided.
FORMER_WIDE_LOOPS
void FillBarField(const ST_KLine* bars, int code, double d, double vd, int from, int to, double* out) {
  auto each = [&](auto field, double by) {
    const D4 div = {by, by, by, by};
    int i = from;
    for (; i + 4 <= to; i += 4) {
      const D4 x = {double(field(bars[i])), double(field(bars[i + 1])), double(field(bars[i + 2])),
                    double(field(bars[i + 3]))};
      const D4 r = x / div;
      std::memcpy(out + i, &r, sizeof r);
    }
    for (; i < to; ++i) out[i] = field(bars[i]) / by;
  };
  switch (code) {
    case 1: each([](const ST_KLine& b) { return b.open; }, d); break;
    case 2: each([](const ST_KLine& b) { return b.high; }, d); break;
    case 3: each([](const ST_KLine& b) { return b.low; }, d); break;
    case 4: each([](const ST_KLine& b) { return b.close; }, d); break;
    case 5: each([](const ST_KLine& b) { return b.volume; }, vd); break;
    default:
      for (int i = from; i < to; ++i) out[i] = BarField(bars[i], code, d, vd);
      break;
  }
}

// One field over [from, to) from bars, ticks or legs.
void FillField(const FormerFieldSource& src, int key, int from, int to, double* out) {
  const double d = src.divisor != 0 ? src.divisor : 1;
  const double vd = src.volumeDivisor != 0 ? src.volumeDivisor : 1;
  if (src.legs == nullptr && !src.tick) {
    FillBarField(src.bars, key % FORMER_FIELD_LEG_KEYS, d, vd, from, to, out);
    return;
  }
  if (!src.tick) {
    FillLegField(src, key, from, to, out);
    return;
  }
  const int code = key % FORMER_FIELD_LEG_KEYS;
  for (int i = from; i < to; ++i) {
    ST_TickRec t;
    std::memcpy(&t, reinterpret_cast<const uint8_t*>(src.bars) + size_t(i) * sizeof t, sizeof t);
    out[i] = TickField(t, code, d, vd);
  }
}

}  // namespace

void FillFormerFields(FormerEngine& engine, const FormerFieldSource& src, int from, int to) {
  if (src.bars == nullptr || from >= to) return;
  // Fields read from a window are filled by the run itself, block by block.
  engine.FillFieldsFrom(&src, FillField);
  if (src.legs == nullptr && !src.tick) {
    // Every field of a block of bars while the block is in cache.
    constexpr int kBlock = 2048;
    for (int b = from; b < to; b += kBlock)
      for (const int key : engine.FieldKeys())
        if (double* out = engine.Field(key)) FillField(src, key, b, std::min(b + kBlock, to), out);
    return;
  }
  for (const int key : engine.FieldKeys())
    if (double* out = engine.Field(key)) FillField(src, key, from, to, out);
}
