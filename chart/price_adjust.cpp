#include "chart/price_adjust.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

// The four prices are walked as one array.
static_assert(offsetof(ST_KLine, close) == offsetof(ST_KLine, open) + 3 * sizeof(int32_t));

namespace {

constexpr int kMostRecs = PRICE_ADJUST_MOST_EVENTS;

// An event's place in time: its date, and half a day more when it waits for the close.
int64_t Effective(const ST_ExRightsRec& r) { return int64_t{r.date} * 2 + ((r.flags & EXRIGHTS_AFTER_CLOSE) ? 1 : 0); }

// p -> a * p + b.
struct Affine {
  double a = 1;
  double b = 0;
  // This map after f: p -> a * (f.a * p + f.b) + b.
  void After(const Affine& f) {
    b += a * f.b;
    a *= f.a;
  }
};

// Forward: a dividend subtracts its amount, a rights issue adds its price times the ratio and makes
// the divisor 1 + ratio, bonus shares add their ratio to the divisor.
Affine ForwardOf(const ST_ExRightsRec& r) {
  double add = 0, divisor = 1;
  if (r.flags & EXRIGHTS_DIVIDEND) add -= r.amount;
  if (r.flags & EXRIGHTS_RIGHTS) {
    add += static_cast<double>(r.amount) * r.ratio;
    divisor = 1 + static_cast<double>(r.ratio);
  }
  if (r.flags & EXRIGHTS_BONUS) divisor += r.ratio;
  return {1 / divisor, add / divisor};
}

// Backward: bonus shares multiply by 1 + ratio, a rights issue adds ratio x (p - its price), a
// dividend adds its amount.
Affine BackwardOf(const ST_ExRightsRec& r) {
  Affine f;
  if (r.flags & EXRIGHTS_BONUS) f.a *= 1 + static_cast<double>(r.ratio);
  if (r.flags & EXRIGHTS_RIGHTS) {
    f.a *= 1 + static_cast<double>(r.ratio);
    f.b -= static_cast<double>(r.ratio) * r.amount;
  }
  if (r.flags & EXRIGHTS_DIVIDEND) f.b += r.amount;
  return f;
}

void Apply(ST_KLine& bar, const Affine& t) {
  int32_t p[4];
  std::memcpy(p, &bar.open, sizeof p);
  for (int k = 0; k < 4; ++k) p[k] = static_cast<int32_t>(t.a * p[k] + t.b + 0.5);
  std::memcpy(&bar.open, p, sizeof p);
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
  const bool backward = reference == PRICE_ADJUST_BACKWARD_REFERENCE;
  from = std::max(from, backward ? 1 : 0);
  to = std::min(to, backward ? count - 1 : count - 2);
  if (from > to) return;
  n = std::min<int>(n, static_cast<int>(kMostRecs));
  // The store lists its events newest first; forward adjustment takes those from the first dated
  // before the reference on.
  int first = 0;
  if (!backward) {
    while (first < n && recs[first].date >= reference) ++first;
    if (first == n) return;
  }
  const ST_ExRightsRec* order[kMostRecs];
  int m = 0;
  for (int e = first; e < n; ++e) order[m++] = &recs[e];
  std::stable_sort(order, order + m, [](const ST_ExRightsRec* a, const ST_ExRightsRec* b) { return Effective(*a) > Effective(*b); });
  // One walk: a bar takes the events of the bar before it in the walk and those met since, each
  // new one applied first (oldest first forward, newest first backward), rounded once.
  Affine t;
  if (backward) {
    int k = m - 1;
    for (int i = from; i <= to; ++i) {
      for (; k >= 0 && Effective(*order[k]) <= int64_t{dates[i]} * 2; --k) t.After(BackwardOf(*order[k]));
      Apply(bars[i], t);
    }
    return;
  }
  int k = 0;
  for (int i = to; i >= from; --i) {
    for (; k < m && Effective(*order[k]) > int64_t{dates[i]} * 2; ++k) t.After(ForwardOf(*order[k]));
    Apply(bars[i], t);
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
