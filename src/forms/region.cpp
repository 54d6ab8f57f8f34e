// TRegion: adding rectangles to the invalid region, merging those worth it.
#include "forms/region.h"

#include <utility>

namespace forms {
namespace {
// Merging pays when painting the union costs no more than painting both.
bool WorthMerging(const TRect& a, const TRect& b) {
  const TRect u = Union(a, b);
  return u.Width() * u.Height() <= a.Width() * a.Height() + b.Width() * b.Height();
}
}  // namespace

void TRegion::Add(const TRect& r) {
  if (r.IsEmpty()) return;
  TRect pending = r;
  for (std::size_t i = 0; i < rects_.size();) {
    if (WorthMerging(rects_[i], pending)) {
      pending = Union(rects_[i], pending);
      rects_.erase(rects_.begin() + std::ptrdiff_t(i));
      i = 0;  // the grown rectangle may now merge with an earlier one
    } else {
      ++i;
    }
  }
  rects_.push_back(pending);
  if (rects_.size() > kMaxRects) {
    const TRect all = Bounds();
    rects_.assign(1, all);
  }
}

void TRegion::Clip(const TRect& bounds) {
  std::vector<TRect> kept;
  for (const TRect& r : rects_)
    if (const TRect inside = Intersect(r, bounds); !inside.IsEmpty()) kept.push_back(inside);
  rects_ = std::move(kept);
}

TRect TRegion::Bounds() const {
  TRect b;
  for (const TRect& r : rects_) b = Union(b, r);
  return b;
}

}  // namespace forms
