// The invalid region of a form: a short list of rectangles. Rectangles that
// overlap or touch closely are merged, so a sprite stepping 4 px gives one
// rectangle, while two far-apart areas stay two.
#pragma once
#include <vector>

#include "forms/types.h"

namespace forms {

class TRegion {
 public:
  static constexpr std::size_t kMaxRects = 16;
  void Add(const TRect& r);
  void Clear() { rects_.clear(); }
  // Keeps only what lies inside `bounds`.
  void Clip(const TRect& bounds);
  bool IsEmpty() const { return rects_.empty(); }
  const std::vector<TRect>& Rects() const { return rects_; }
  TRect Bounds() const;

 private:
  std::vector<TRect> rects_;
};

}  // namespace forms
