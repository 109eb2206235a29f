// A window's invalid region: rectangles in bands from top to bottom, each band's from left to right,
// kept in storage that stays between paints, so invalidating and validating allocate nothing once
// the region has held as many rectangles before.
#pragma once

#include <QRect>

#include <vector>

class PaintRegion {
 public:
  PaintRegion() = default;
  // Copies the rectangles alone, into the storage this region already holds.
  PaintRegion(const PaintRegion& other) : boxes_(other.boxes_) {}
  PaintRegion& operator=(const PaintRegion& other) {
    boxes_ = other.boxes_;
    return *this;
  }

  bool IsEmpty() const { return boxes_.empty(); }
  int RectCount() const { return static_cast<int>(boxes_.size()); }
  QRect Rect(int i) const {
    const Box& b = boxes_[static_cast<size_t>(i)];
    return QRect(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
  }
  QRect BoundingRect() const;
  // Whether every point of r lies inside; an empty r does.
  bool Contains(const QRect& r) const;

  void Clear() { boxes_.clear(); }
  void Set(const QRect& r) {
    Clear();
    Add(r);
  }
  void Add(const QRect& r) { Apply(r, true); }
  void Subtract(const QRect& r) { Apply(r, false); }

  // The same points: the bands are cut and joined the one way a set of points allows.
  bool operator==(const PaintRegion& other) const { return boxes_ == other.boxes_; }

 private:
  // Right and bottom exclusive.
  struct Box {
    int x1, y1, x2, y2;
    bool operator==(const Box&) const = default;
  };
  struct Span {
    int x1, x2;
  };

  void Apply(const QRect& r, bool add);
  // The spans of the band starting at boxes_[first], combined with [x1, x2) into spans_.
  void Combine(size_t first, size_t end, int x1, int x2, bool add);
  // Appends a band of the spans to next_, joined to the band above when that touches it and has the
  // same spans.
  void EmitSpans(int y1, int y2);
  void EmitBand(size_t first, size_t end, int y1, int y2);
  size_t BandEnd(size_t first) const;

  std::vector<Box> boxes_;
  std::vector<Box> next_;
  std::vector<Span> spans_;
};
