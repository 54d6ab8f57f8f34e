// Summaries of repeated measurements.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

struct Summary {
  double median = 0, min = 0, max = 0;
};

inline Summary summarize(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

// Nearest-rank percentile: the smallest sample that at least p percent of them do not exceed.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto rank = static_cast<std::size_t>(std::ceil(p / 100 * double(v.size())));
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}
