#pragma once
// The parts of a window that must be painted again: a few rectangles rather
// than their bounding box, so a change at the top and one at the bottom do
// not repaint everything between them.

#include <cstddef>
#include <vector>

#include "platform/skin/painter.h"

namespace quillon::skin::sdl {

class DirtyRegion {
  public:
    // Past this many rectangles the two that waste least are merged.
    static constexpr std::size_t kMaxRects = 8;

    void Add(const Rect& rect);
    void Clear() { rects_.clear(); }
    bool Empty() const { return rects_.empty(); }
    const std::vector<Rect>& Rects() const { return rects_; }
    // Keeps only what lies within `bounds`.
    void ClipTo(const Rect& bounds);
    // True when every rectangle lies within `rect`.
    bool CoveredBy(const Rect& rect) const;
    // Drops the rectangles that lie within one of `rects`.
    void RemoveCovered(const std::vector<Rect>& rects);
    long long Area() const;

  private:
    std::vector<Rect> rects_;  // disjoint
};

}  // namespace quillon::skin::sdl
