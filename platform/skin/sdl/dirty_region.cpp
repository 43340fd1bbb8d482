/*
 * Keeps a short list of disjoint rectangles to repaint. Add ignores a rectangle already inside a
 * stored one and folds every stored rectangle it overlaps into one bounding box. Once the list
 * exceeds kMaxRects, it replaces the pair whose union adds the least extra area and adds that
 * union again. ClipTo, CoveredBy, RemoveCovered and Area read or trim the list without merging.
 */
#include "platform/skin/sdl/dirty_region.h"

#include <algorithm>

#include "platform/skin/ui_base.h"

namespace quillon::skin::sdl {

namespace {

// Computed in long long so a large width times height cannot overflow int; an empty rectangle
// counts 0.
long long AreaOf(const Rect& r) {
    return r.Empty() ? 0 : static_cast<long long>(r.Width()) * r.Height();
}

bool Contains(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

void DirtyRegion::Add(const Rect& rect) {
    if (rect.Empty())
        return;
    for (const Rect& r : rects_) {
        if (Contains(r, rect))
            return;
    }
    // Overlapping rectangles become one, so the list stays disjoint.
    Rect merged = rect;
    // The scan restarts after each merge because the grown rectangle may now overlap an entry
    // already passed.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            if (!IntersectRect(rects_[i], merged).Empty()) {
                merged = UnionRect(merged, rects_[i]);
                rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
                again = true;
                break;
            }
        }
    }
    rects_.push_back(merged);
    while (rects_.size() > kMaxRects) {
        std::size_t bi = 0, bj = 1;
        long long best = -1;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            for (std::size_t j = i + 1; j < rects_.size(); ++j) {
                // The extra area the union would paint: for (0,0,10,10) and (20,0,30,10) it is 300
                // - 100 - 100 = 100.
                long long waste =
                    AreaOf(UnionRect(rects_[i], rects_[j])) - AreaOf(rects_[i]) - AreaOf(rects_[j]);
                if (best < 0 || waste < best) {
                    best = waste;
                    bi = i;
                    bj = j;
                }
            }
        }
        Rect u = UnionRect(rects_[bi], rects_[bj]);
        // bj is always greater than bi, so erasing bj first leaves bi pointing at the same entry.
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bj));
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bi));
        Add(u);  // the union may now overlap others
    }
}

void DirtyRegion::ClipTo(const Rect& bounds) {
    for (Rect& r : rects_)
        r = IntersectRect(r, bounds);
    std::erase_if(rects_, [](const Rect& r) { return r.Empty(); });
}

bool DirtyRegion::CoveredBy(const Rect& rect) const {
    return std::all_of(rects_.begin(), rects_.end(),
                       [&](const Rect& r) { return Contains(rect, r); });
}

void DirtyRegion::RemoveCovered(const std::vector<Rect>& rects) {
    std::erase_if(rects_, [&](const Rect& mine) {
        return std::any_of(rects.begin(), rects.end(),
                           [&](const Rect& r) { return Contains(r, mine); });
    });
}

long long DirtyRegion::Area() const {
    long long a = 0;
    for (const Rect& r : rects_)
        a += AreaOf(r);
    return a;
}

}  // namespace quillon::skin::sdl
