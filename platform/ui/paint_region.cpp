/*
 * Keeps a set of pixels as boxes sorted into bands: boxes of one band share y1 and y2 and run left
 * to right without overlapping or touching. Apply rebuilds the list top to bottom into next_,
 * using spans_ for the band in progress, then swaps it with boxes_. EmitSpans joins equal adjacent
 * bands, so equal sets of points give equal lists, as operator== needs.
 */
#include "platform/ui/paint_region_p.h"

#include <algorithm>

QRect PaintRegion::BoundingRect() const {
  if (boxes_.empty()) return QRect();
  int x1 = boxes_.front().x1, x2 = boxes_.front().x2;
  for (const Box& b : boxes_) {
    x1 = std::min(x1, b.x1);
    x2 = std::max(x2, b.x2);
  }
  // Bands are sorted, so the first and last boxes give top and bottom; only x needs the scan.
  return QRect(x1, boxes_.front().y1, x2 - x1, boxes_.back().y2 - boxes_.front().y1);
}

bool PaintRegion::Contains(const QRect& r) const {
  if (r.isEmpty()) return true;
  // QRect::right() is left + width - 1, so the exclusive edges come from the width.
  const int x1 = r.left(), x2 = r.left() + r.width(), bottom = r.top() + r.height();
  int y = r.top();
  for (size_t i = 0; i < boxes_.size() && y < bottom;) {
    const size_t end = BandEnd(i);
    if (boxes_[i].y2 <= y) {
      i = end;
      continue;
    }
    // A gap between bands leaves row y uncovered.
    if (boxes_[i].y1 > y) return false;
    bool covered = false;
    // One box must span the whole width, because touching boxes in a band have already been
    // joined.
    for (size_t k = i; k < end && !covered; ++k) covered = boxes_[k].x1 <= x1 && boxes_[k].x2 >= x2;
    if (!covered) return false;
    y = boxes_[i].y2;
    i = end;
  }
  return y >= bottom;
}

size_t PaintRegion::BandEnd(size_t first) const {
  size_t end = first + 1;
  while (end < boxes_.size() && boxes_[end].y1 == boxes_[first].y1) ++end;
  return end;
}

void PaintRegion::Combine(size_t first, size_t end, int x1, int x2, bool add) {
  spans_.clear();
  if (!add) {
    for (size_t k = first; k < end; ++k) {
      const Box& b = boxes_[k];
      if (b.x2 <= x1 || b.x1 >= x2) {
        spans_.push_back({b.x1, b.x2});
        continue;
      }
      // A box reaching past both edges splits: [0,10) minus [3,6) leaves [0,3) and [6,10).
      if (b.x1 < x1) spans_.push_back({b.x1, x1});
      if (b.x2 > x2) spans_.push_back({x2, b.x2});
    }
    return;
  }
  // Spans that overlap or touch the new one join it.
  bool placed = false;
  for (size_t k = first; k < end; ++k) {
    const Box& b = boxes_[k];
    if (b.x2 < x1) {
      spans_.push_back({b.x1, b.x2});
    } else if (b.x1 > x2) {
      if (!placed) spans_.push_back({x1, x2});
      placed = true;
      spans_.push_back({b.x1, b.x2});
    } else {
      // The new span grows as it absorbs neighbours: adding [5,8) to [0,5) and [8,12) ends as
      // [0,12).
      x1 = std::min(x1, b.x1);
      x2 = std::max(x2, b.x2);
    }
  }
  if (!placed) spans_.push_back({x1, x2});
}

void PaintRegion::EmitSpans(int y1, int y2) {
  // A band emptied by subtraction leaves no boxes, just a gap.
  if (spans_.empty() || y1 >= y2) return;
  if (!next_.empty() && next_.back().y2 == y1) {
    size_t above = next_.size() - 1;
    while (above > 0 && next_[above - 1].y1 == next_.back().y1) --above;
    bool same = next_.size() - above == spans_.size();
    for (size_t k = 0; same && k < spans_.size(); ++k)
      same = next_[above + k].x1 == spans_[k].x1 && next_[above + k].x2 == spans_[k].x2;
    if (same) {
      for (size_t k = above; k < next_.size(); ++k) next_[k].y2 = y2;
      return;
    }
  }
  for (const Span& s : spans_) next_.push_back({s.x1, y1, s.x2, y2});
}

void PaintRegion::EmitBand(size_t first, size_t end, int y1, int y2) {
  spans_.clear();
  for (size_t k = first; k < end; ++k) spans_.push_back({boxes_[k].x1, boxes_[k].x2});
  EmitSpans(y1, y2);
}

void PaintRegion::Apply(const QRect& r, bool add) {
  if (r.isEmpty()) return;
  const int rx1 = r.left(), ry1 = r.top(), rx2 = r.left() + r.width(), ry2 = r.top() + r.height();
  if (boxes_.empty()) {
    if (add) boxes_.push_back({rx1, ry1, rx2, ry2});
    return;
  }
  next_.clear();
  const size_t n = boxes_.size();
  size_t i = 0;
  while (i < n && boxes_[i].y2 <= ry1) {
    const size_t end = BandEnd(i);
    EmitBand(i, end, boxes_[i].y1, boxes_[i].y2);
    i = end;
  }
  // Down the rectangle's rows: bands it crosses are cut at its top and bottom and combined with it
  // between; the gaps between bands take the rectangle alone when it is added.
  for (int y = ry1; y < ry2;) {
    // Adding rows 5 to 15 to a band of rows 0 to 10 emits 0 to 5 unchanged, 5 to 10 combined, then
    // 10 to 15 as the rectangle alone.
    if (i < n && boxes_[i].y1 <= y) {
      const size_t end = BandEnd(i);
      const int top = boxes_[i].y1, bottom = boxes_[i].y2;
      const int until = std::min(bottom, ry2);
      if (top < y) EmitBand(i, end, top, y);
      Combine(i, end, rx1, rx2, add);
      EmitSpans(y, until);
      if (bottom > ry2) EmitBand(i, end, ry2, bottom);
      y = until;
      i = end;
    } else {
      const int until = i < n ? std::min(boxes_[i].y1, ry2) : ry2;
      if (add) {
        spans_.assign(1, Span{rx1, rx2});
        EmitSpans(y, until);
      }
      y = until;
    }
  }
  // Bands below the rectangle still pass through EmitBand, so the first can join the one just
  // emitted.
  while (i < n) {
    const size_t end = BandEnd(i);
    EmitBand(i, end, boxes_[i].y1, boxes_[i].y2);
    i = end;
  }
  boxes_.swap(next_);
}
