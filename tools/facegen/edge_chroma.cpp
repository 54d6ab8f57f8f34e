// Nudging the chroma coefficients of the edge blocks until the edges decode neutral.
#include "edge_chroma.h"

#include <array>
#include <cmath>
#include <numbers>

namespace facegen {
namespace {

enum Kind { kKeep, kTarget, kFree };

// Samples of one block as a float model of the inverse DCT.
using Samples = std::array<double, 64>;

// basis[k][i]: contribution of coefficient k (natural order, dequantised) to
// sample i of the block.
const std::array<Samples, 64>& Basis() {
  static const auto basis = [] {
    std::array<Samples, 64> b{};
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u)
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            const double cu = u ? 1 : std::numbers::sqrt2 / 2, cv = v ? 1 : std::numbers::sqrt2 / 2;
            b[v * 8 + u][y * 8 + x] = 0.25 * cu * cv * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                                      std::cos((2 * y + 1) * v * std::numbers::pi / 16);
          }
    return b;
  }();
  return basis;
}

// The targets must land on neutral (within kAim they cost nothing); the
// face's samples may shift a little. kMargin: of the 0.5 that rounding
// allows, room is left for libjpeg's integer IDCT differing from this model.
constexpr double kKeepWeight = 0.01;
constexpr double kAim = 0.15;
constexpr double kMargin = 0.3;

double Cost(const Samples& s, const Samples& before, const std::array<Kind, 64>& kind) {
  double e = 0;
  for (int i = 0; i < 64; ++i) {
    if (kind[i] == kTarget && std::abs(s[i]) > kAim) e += (std::abs(s[i]) - kAim) * (std::abs(s[i]) - kAim);
    if (kind[i] == kKeep) e += kKeepWeight * (s[i] - before[i]) * (s[i] - before[i]);
  }
  return e;
}

// Integer descent: one quantisation step on one coefficient, or on two at
// once where single steps are stuck.
bool FixBlock(JCOEF* coef, const UINT16* quant, const std::array<Kind, 64>& kind) {
  const auto& basis = Basis();
  Samples s{};  // level-shifted: 0 is neutral chroma
  for (int k = 0; k < 64; ++k)
    for (int i = 0; i < 64; ++i) s[i] += basis[k][i] * coef[k] * quant[k];
  const Samples before = s;
  double cost = Cost(s, before, kind);
  auto tryMove = [&](int k1, int d1, int k2, int d2) {
    Samples t = s;
    for (int i = 0; i < 64; ++i) t[i] += basis[k1][i] * d1 * quant[k1] + basis[k2][i] * d2 * quant[k2];
    const double c = Cost(t, before, kind);
    if (c >= cost - 1e-9) return false;
    s = t, cost = c;
    coef[k1] = JCOEF(coef[k1] + d1), coef[k2] = JCOEF(coef[k2] + d2);
    return true;
  };
  for (bool improved = true; improved;) {
    improved = false;
    for (int k = 0; k < 64; ++k)
      for (int d : {-1, 1}) improved = tryMove(k, d, k, 0) || improved;
    if (improved) continue;
    for (int k1 = 0; k1 < 64 && !improved; ++k1)
      for (int k2 = k1 + 1; k2 < 64 && !improved; ++k2)
        for (int d1 : {-1, 1})
          for (int d2 : {-1, 1}) improved = improved || tryMove(k1, d1, k2, d2);
  }
  for (int i = 0; i < 64; ++i)
    if (kind[i] == kTarget && std::abs(s[i]) > kMargin) return false;
  return true;
}

}  // namespace

bool NeutraliseEdgeChroma(jpeg_decompress_struct& d, jvirt_barray_ptr* coefs) {
  bool ok = true;
  for (int ci = 1; ci < d.num_components; ++ci) {
    jpeg_component_info& comp = d.comp_info[ci];
    const int w = int(comp.downsampled_width), h = int(comp.downsampled_height);
    const int lastCol = w - 1, firstRow = h - 2;
    for (int by = 0; by < int(comp.height_in_blocks); ++by) {
      JBLOCKARRAY row = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), coefs[ci],
                                                      JDIMENSION(by), 1, TRUE);
      for (int bx = 0; bx < int(comp.width_in_blocks); ++bx) {
        if (bx != lastCol / 8 && by != firstRow / 8 && by != (h - 1) / 8) continue;
        std::array<Kind, 64> kind{};
        for (int i = 0; i < 64; ++i) {
          const int x = bx * 8 + i % 8, y = by * 8 + i / 8;
          kind[i] = x >= w || y >= h ? kFree : (x == lastCol || y >= firstRow) ? kTarget : kKeep;
        }
        ok = FixBlock(row[0][bx], comp.quant_table->quantval, kind) && ok;
      }
    }
  }
  return ok;
}

}  // namespace facegen
