// Intervals in the lanes of a register, one interval a lane: the non-empty
// operations of interval.h, each lane the bits of the scalar operation. The
// branches of a product become choices among all four bound products, which
// are computed as the scalar code computes them; every other operation is
// the scalar one's, lane by lane, in the same order.
//
// L is one of the lane types (simd_sse2.h, simd_avx2.h, simd_avx512.h).
#pragma once

namespace psse {

template <class L>
struct lane_interval {
  typename L::vec inf;
  typename L::vec sup;
};

// interval(a, b): a < b ? a : b, then a < b ? b : a.
template <class L>
[[gnu::always_inline]] inline lane_interval<L> ordered_lanes(typename L::vec a, typename L::vec b) {
  return {L::lesser(a, b), L::greater(b, a)};
}

// bound_product: a product that came out NaN from factors that are not NaN
// is 0 · ∞, which is +0.
template <class L>
[[gnu::always_inline]] inline typename L::vec bound_product_lanes(typename L::vec a,
                                                                  typename L::vec b) {
  const typename L::vec p = L::mul(a, b);
  const typename L::mask zero_times_infinity = L::but_not(L::unordered(a, b), L::unordered(p, p));
  return L::select(zero_times_infinity, L::set1(0.0), p);
}

template <class L>
[[gnu::always_inline]] inline lane_interval<L> add_lanes(const lane_interval<L>& X,
                                                         const lane_interval<L>& Y) {
  return ordered_lanes<L>(L::add(X.inf, Y.inf), L::add(X.sup, Y.sup));
}

// mul_nonempty: the case of X's signs, then of Y's, each as the scalar tests
// decide it (a NaN bound fails them all).
template <class L>
[[gnu::always_inline]] inline lane_interval<L> mul_lanes(const lane_interval<L>& X,
                                                         const lane_interval<L>& Y) {
  using vec = typename L::vec;
  using mask = typename L::mask;
  const vec zero = L::set1(0.0);
  const vec a = X.inf, b = X.sup, c = Y.inf, d = Y.sup;
  const mask x_up = L::ge(a, zero);
  const mask x_down = L::but_not(x_up, L::le(b, zero));
  const mask y_up = L::ge(c, zero);
  const mask y_down = L::but_not(y_up, L::le(d, zero));
  const vec ac = bound_product_lanes<L>(a, c), ad = bound_product_lanes<L>(a, d);
  const vec bc = bound_product_lanes<L>(b, c), bd = bound_product_lanes<L>(b, d);
  // Both across zero: std::min(ad, bc) and std::max(ac, bd).
  const vec across_inf = L::lesser(bc, ad);
  const vec across_sup = L::greater(bd, ac);
  const vec up_inf = L::select(y_up, ac, bc);
  const vec up_sup = L::select(y_down, ad, bd);
  const vec down_inf = L::select(y_down, bd, ad);
  const vec down_sup = L::select(y_up, bc, ac);
  const vec mixed_inf = L::select(y_up, ad, L::select(y_down, bc, across_inf));
  const vec mixed_sup = L::select(y_up, bd, L::select(y_down, ac, across_sup));
  return ordered_lanes<L>(L::select(x_up, up_inf, L::select(x_down, down_inf, mixed_inf)),
                          L::select(x_up, up_sup, L::select(x_down, down_sup, mixed_sup)));
}

// intersect_nonempty: the lanes where the meet is empty in *empty, the
// others std::max of the lower bounds and std::min of the upper ones.
template <class L>
[[gnu::always_inline]] inline lane_interval<L> intersect_lanes(const lane_interval<L>& X,
                                                               const lane_interval<L>& Y,
                                                               typename L::mask* empty) {
  *empty = L::either(L::gt(X.inf, Y.sup), L::gt(Y.inf, X.sup));
  return {L::greater(Y.inf, X.inf), L::lesser(Y.sup, X.sup)};
}

// The lanes where X has the bits of Y.
template <class L>
[[gnu::always_inline]] inline typename L::mask same_bits_lanes(const lane_interval<L>& X,
                                                               const lane_interval<L>& Y) {
  return L::both(L::same_bits(X.inf, Y.inf), L::same_bits(X.sup, Y.sup));
}

template <class L>
[[gnu::always_inline]] inline lane_interval<L> broadcast_lanes(double inf, double sup) {
  return {L::set1(inf), L::set1(sup)};
}

}  // namespace psse
