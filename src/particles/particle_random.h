// The particle filter's own random numbers, apart from the vehicle's
// generator: one SplitMix64 stream per particle slot and one for the
// resampling, all started from the filter's seed. A slot's stream is read
// only by the operations on that slot, so the numbers do not depend on which
// thread handles it.
//
// Gaussian draws use the ziggurat of Marsaglia and Tsang with 256 layers, in
// the form of Doornik's ZIGNOR (a fresh uniform for the wedge test, which
// keeps the method exact): 98.5 % of the draws cost one 64-bit word, a
// table look-up and a multiplication, where the polar method or Box-Muller
// would need a logarithm per draw.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace psse {

inline constexpr std::uint64_t splitmix64_gamma = 0x9e3779b97f4a7c15ULL;

// SplitMix64's output function, a bijection of 64-bit words.
inline std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The state stream `index` starts from: the (index + 1)-th output of
// SplitMix64 seeded with `seed`. Distinct indices give distinct states, and
// the streams, walks of 2^64 steps from scattered points of one cycle, do
// not overlap in any run of practical length.
inline std::uint64_t stream_start(std::uint64_t seed, std::uint64_t index) {
  return splitmix64_mix(seed + (index + 1) * splitmix64_gamma);
}

// The next word of the SplitMix64 stream whose state is `state`.
inline std::uint64_t next_word(std::uint64_t& state) {
  state += splitmix64_gamma;
  return splitmix64_mix(state);
}

// The top 53 bits of a word as a double (through a signed integer, which
// converts in one instruction where an unsigned one needs several).
inline double top_53_bits(std::uint64_t word) {
  return static_cast<double>(static_cast<std::int64_t>(word >> 11));
}

// [0, 1) from the top 53 bits of a word, every value a multiple of 2^-53.
inline double unit_uniform(std::uint64_t word) { return top_53_bits(word) * 0x1.0p-53; }

// [-1, 1) from bits 11 to 63 of a word read as a signed number, every value
// a multiple of 2^-52; the ziggurat takes its layer from bits 0 to 7.
inline double signed_unit(std::uint64_t word) {
  return static_cast<double>(static_cast<std::int64_t>(word) >> 11) * 0x1.0p-52;
}

inline double uniform_between(std::uint64_t& state, double lo, double hi) {
  return lo + (hi - lo) * unit_uniform(next_word(state));
}

// The ziggurat's tables, computed once by the filter that owns them.
class normal_ziggurat {
 public:
  static constexpr int layers = 256;
  // Where the tail starts, for 256 layers of equal area.
  static constexpr double tail_start = 3.6541528853610088;

  normal_ziggurat();

  // A standard normal draw from the stream.
  double draw(std::uint64_t& state) const {
    const std::uint64_t word = next_word(state);
    const int i = static_cast<int>(word & 0xFF);
    const double u = signed_unit(word);
    if (std::fabs(u) < ratio_[i]) return u * x_[i];
    return draw_edge(state, i, u);
  }

  // Layer i covers [0, x(i)] under the density exp(-x²/2); x(0) is the
  // base's width, x(1) the tail's start and x(256) = 0.
  double x(int i) const { return x_[i]; }

 private:
  // The wedge of layer i beyond its rectangle, or the tail for the base.
  double draw_edge(std::uint64_t& state, int i, double u) const;

  std::array<double, layers + 1> x_{};
  std::array<double, layers> ratio_{};  // x(i + 1) / x(i): the rectangle's share of the layer
};

}  // namespace psse
