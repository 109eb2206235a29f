#include "chart/price_adjust.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

// The four prices are walked as one array.
static_assert(offsetof(ST_KLine, close) == offsetof(ST_KLine, open) + 3 * sizeof(int32_t));

namespace {

constexpr size_t kMostRecs = PRICE_ADJUST_MOST_EVENTS;

bool TakesEffectAfter(const ST_ExRightsRec& r, int32_t date) {
  return r.date > date || (r.date == date && (r.flags & EXRIGHTS_AFTER_CLOSE));
}
bool TookEffectBy(const ST_ExRightsRec& r, int32_t date) {
  return r.date < date || (r.date == date && !(r.flags & EXRIGHTS_AFTER_CLOSE));
}

// An event as one step of arithmetic: forward p -> (p + add) * scale, backward p -> p * mul + add2.
struct Step {
  double add;
  double scale;
  double mul;
  double add2;
};

Step StepOf(const ST_ExRightsRec& r) {
  Step s{0, 1, 1, 0};
  double divisor = 1;
  if (r.flags & EXRIGHTS_DIVIDEND) s.add -= r.amount;
  if (r.flags & EXRIGHTS_RIGHTS) {
    s.add += static_cast<double>(r.amount) * r.ratio;
    divisor = 1 + static_cast<double>(r.ratio);
  }
  if (r.flags & EXRIGHTS_BONUS) divisor += r.ratio;
  s.scale = 1 / divisor;
  // Backward: bonus p * (1 + ratio), then a rights issue adds ratio * (p - price), then the dividend.
  if (r.flags & EXRIGHTS_BONUS) s.mul *= 1 + static_cast<double>(r.ratio);
  if (r.flags & EXRIGHTS_RIGHTS) {
    s.mul *= 1 + static_cast<double>(r.ratio);
    s.add2 -= static_cast<double>(r.ratio) * r.amount;
  }
  if (r.flags & EXRIGHTS_DIVIDEND) s.add2 += r.amount;
  return s;
}

void ApplyForward(int32_t* p, const Step& s) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<int32_t>((p[k] + s.add) * s.scale + 0.5);
}

void ApplyBackward(int32_t* p, const Step& s) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<int32_t>(p[k] * s.mul + s.add2 + 0.5);
}

// "%f" without its trailing zeros and point.
CString Number(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
  size_t n = std::strlen(buf);
  if (std::strchr(buf, '.') != nullptr) {
    while (n > 0 && buf[n - 1] == '0') --n;
    if (n > 0 && buf[n - 1] == '.') --n;
  }
  return CString(buf, static_cast<int>(n));
}

const char* UnitOf(const ST_ExRightsDetail& d) {
  if (d.kind & EXDETAIL_SHARES) return "股 ";
  switch ((d.kind & EXDETAIL_UNIT_MASK) >> EXDETAIL_UNIT_SHIFT) {
    case 1: return "港币 ";
    case 2: return "美元 ";
    default: return "元 ";
  }
}

}  // namespace

int32_t PriceAdjustReference(uint8_t mode) {
  switch (mode) {
    case PRICE_ADJUST_FORWARD: return 30060101;
    case PRICE_ADJUST_BACKWARD: return PRICE_ADJUST_BACKWARD_REFERENCE;
    case PRICE_ADJUST_FORWARD_FIXED: return 20060727;
    default: return 0;
  }
}

void AdjustPrices(ST_KLine* bars, const int32_t* dates, int count, int from, int to, const ST_ExRightsRec* recs, int n,
                  int32_t reference) {
  if (bars == nullptr || dates == nullptr || recs == nullptr || count < 2 || n <= 0) return;
  n = std::min<int>(n, static_cast<int>(kMostRecs));
  Step steps[kMostRecs];
  for (int e = 0; e < n; ++e) steps[e] = StepOf(recs[e]);
  from = std::max(from, 0);
  to = std::min(to, count - 1);
  if (reference == PRICE_ADJUST_BACKWARD_REFERENCE) {
    for (int i = std::max(from, 1); i <= to; ++i) {
      int32_t p[4];
      std::memcpy(p, &bars[i].open, sizeof p);
      for (int e = 0; e < n; ++e)
        if (TookEffectBy(recs[e], dates[i])) ApplyBackward(p, steps[e]);
      std::memcpy(&bars[i].open, p, sizeof p);
    }
    return;
  }
  int first = 0;
  while (first < n && recs[first].date >= reference) ++first;
  if (first == n) return;
  for (int i = std::min(to, count - 2); i >= from; --i) {
    int32_t p[4];
    std::memcpy(p, &bars[i].open, sizeof p);
    for (int e = n - 1; e >= first; --e)
      if (TakesEffectAfter(recs[e], dates[i])) ApplyForward(p, steps[e]);
    std::memcpy(&bars[i].open, p, sizeof p);
  }
}

void FormatExRights(const ST_ExRightsRec& rec, const ST_ExRightsDetail* details, int count, CString* caption, CString* text) {
  caption->Format("除权除息:%04d-%02d-%02d ", rec.date / 10000, rec.date / 100 % 100, rec.date % 100);
  const bool rights = rec.flags & EXRIGHTS_RIGHTS;
  *text = rights ? "配股:" : (rec.flags & EXRIGHTS_BONUS) ? "股改:" : "分红:";
  bool tenShares = false;
  for (int i = 0; details != nullptr && i < count; ++i) {
    const ST_ExRightsDetail& d = details[i];
    if (((d.kind & EXDETAIL_RIGHTS) != 0) != rights) continue;
    if (rights) {
      *text += (d.kind & EXDETAIL_SHARES) ? "10股配" : " 配股价";
    } else {
      if (!tenShares) *text += "10股";
      tenShares = true;
      *text += !(d.kind & EXDETAIL_SHARES) ? "派" : (d.kind & EXDETAIL_TRANSFER) ? "转增" : "送";
    }
    *text += Number(d.value);
    *text += UnitOf(d);
  }
}
