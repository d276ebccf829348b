/*
 * Checks the box type, a list of intervals numbered from 1, from construction and copying through
 * bisection to sum, distance and hull. Small builders make the inputs, and a matching helper
 * compares a whole box with the numbered pattern, so that a lost, stale or shared component shows
 * up. The value tests repeat over several dimensions because storage changes with size. Most
 * bounds are compared exactly, so the expected cut must be computed with the same operations in
 * the same order as the code under test.
 */
#include "interval/box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

namespace psse {
namespace {

// A default-constructed interval is the empty one; the name lets it stand beside {a, b} pairs in
// the lists below.
const interval empty_interval;

// The length of the list fixes the dimension, and the first entry becomes component 1, not 0.
box make_box(std::initializer_list<interval> components) {
  box B(static_cast<int>(components.size()));
  int i = 1;
  for (const interval& c : components) B[i++] = c;
  return B;
}

// A box of dimension n with distinct, recognisable components [i, 10 i].
box numbered_box(int n, double offset = 0) {
  // The offset shifts both bounds, so component i stays 9 i wide: component 3 with offset 0.5 is
  // [3.5, 30.5]. With n = 0 the loop does nothing and the box has no components.
  box B(n);
  for (int i = 1; i <= n; ++i) B[i] = interval(i + offset, 10 * i + offset);
  return B;
}

// ASSERT_EQ leaves only this helper, not the calling test, but it does keep the loop from reading
// past the end of a box that is too small.
void expect_numbered(const box& B, int n, double offset = 0) {
  ASSERT_EQ(B.dim(), n);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(B[i], interval(i + offset, 10 * i + offset)) << "component " << i;
  }
}

// ------------------------------------------------------------ construction

TEST(Box, DefaultBoxHasNoComponentsAndIsEmpty) {
  const box B;
  EXPECT_EQ(dim(B), 0);
  // No components counts as empty, which the hull tests further down rely on when they pass box().
  EXPECT_TRUE(is_empty(B));
}

TEST(Box, NewBoxesHaveEmptyComponentsInAnyDimension) {
  for (int n : {1, 3, 4, 5, 7, 64}) {
    SCOPED_TRACE(n);
    const box B(n);
    ASSERT_EQ(dim(B), n);
    EXPECT_TRUE(is_empty(B));
    for (int i = 1; i <= n; ++i) {
      EXPECT_TRUE(B[i].empty);
      // The bounds stored in an empty interval are visible to callers: width subtracts them
      // without looking at the flag, as a later test shows.
      EXPECT_EQ(B[i].inf, -999.0);
      EXPECT_EQ(B[i].sup, -999.0);
    }
    EXPECT_EQ(empty_box(n), B);
    EXPECT_EQ(dim(empty_box(n)), n);
  }
}

TEST(Box, ComponentsAreOneBasedAndWritableInPlace) {
  box B(3);
  B[1] = interval(1, 2);
  B[3].inf = 5;
  B[3].sup = 6;
  // A new component starts empty and writing its bounds does not change that, so the flag must be
  // cleared by hand.
  B[3].empty = false;
  EXPECT_EQ(B.components()[0], interval(1, 2));
  EXPECT_TRUE(B.components()[1].empty);
  EXPECT_EQ(B.components()[2], interval(5, 6));
}

TEST(Box, EmptyWhenAnyComponentIsEmpty) {
  EXPECT_TRUE(is_empty(make_box({{0, 1}, empty_interval, {2, 3}})));
  // The empty component is the sixth, beyond the four that are stored inline, so the scan has to
  // reach the end of the larger storage too.
  EXPECT_TRUE(is_empty(make_box({{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, empty_interval})));
  EXPECT_FALSE(is_empty(make_box({{0, 1}, {2, 3}})));
  EXPECT_FALSE(is_empty(numbered_box(7)));
  // A point is not empty.
  EXPECT_FALSE(is_empty(make_box({interval(2.0)})));
}

// ---------------------------------------------------------- value semantics

// Inline storage ends at 4 components: every check runs below, at and
// above it.
class BoxValueSemantics : public ::testing::TestWithParam<int> {};

TEST_P(BoxValueSemantics, CopyIsIndependent) {
  const int n = GetParam();
  box original = numbered_box(n);
  box copy(original);
  expect_numbered(copy, n);
  copy[1] = interval(-5, -4);
  // For n = 1 this would be the component just written, and the comparison of copy[1] below would
  // then meet an emptied interval.
  if (n > 1) copy[n].empty = true;
  expect_numbered(original, n);
  original[1] = interval(100, 200);
  EXPECT_EQ(copy[1], interval(-5, -4));
  if (n > 1) {
    EXPECT_TRUE(copy[n].empty);
  }
}

TEST_P(BoxValueSemantics, AssignmentCopiesAcrossDimensions) {
  const int n = GetParam();
  // With the values of n these sizes cover growing, shrinking and equal dimensions on both sides
  // of the inline limit. The offset 0.5 makes leftovers visible: a stale first component would
  // read [1.5, 10.5] instead of [1, 10].
  for (int m : {0, 2, 4, 5, 9}) {
    SCOPED_TRACE(m);
    box target = numbered_box(m, 0.5);
    const box source = numbered_box(n);
    target = source;
    expect_numbered(target, n);
    target[n] = interval(-1, 1);
    expect_numbered(source, n);
    // And back to the other dimension: the target's old storage is reused
    // or replaced without leaking stale components.
    target = numbered_box(m, 0.5);
    expect_numbered(target, m, 0.5);
  }
}

TEST_P(BoxValueSemantics, SelfAssignmentLeavesTheBoxUnchanged) {
  const int n = GetParam();
  box B = numbered_box(n);
  // Going through a reference reaches the same operator as B = B, without the self-assignment
  // warning some compilers give for the direct form.
  const box& alias = B;
  B = alias;
  expect_numbered(B, n);
}

TEST_P(BoxValueSemantics, MovesCarryTheComponents) {
  const int n = GetParam();
  box source = numbered_box(n);
  box moved(std::move(source));
  // Only the new box is checked; what the source holds after the move is left open.
  expect_numbered(moved, n);
  for (int m : {0, 3, 6}) {
    SCOPED_TRACE(m);
    box target = numbered_box(m, 0.5);
    // Built anew in each round, because the move below gives its contents away.
    box other = numbered_box(n);
    target = std::move(other);
    expect_numbered(target, n);
    // A moved-to box is a full value: it copies and changes on its own.
    const box copy = target;
    target[1] = interval(-3, -2);
    expect_numbered(copy, n);
  }
}

TEST_P(BoxValueSemantics, VectorsOfBoxesKeepTheirValuesWhenTheyGrow) {
  const int n = GetParam();
  std::vector<box> boxes;
  // Without a reserve the vector reallocates several times and has to carry the earlier boxes
  // along. The offset k tells them apart: box 7 starts with [8, 17].
  for (int k = 0; k < 40; ++k) boxes.push_back(numbered_box(n, k));
  for (int k = 0; k < 40; ++k) expect_numbered(boxes[k], n, k);
  const std::vector<box> copy = boxes;
  boxes[7][1] = interval(-1, 0);
  expect_numbered(copy[7], n, 7);
}

// Each dimension must be at least 1, since the tests write to components 1 and n.
INSTANTIATE_TEST_SUITE_P(Dimensions, BoxValueSemantics, ::testing::Values(1, 3, 4, 5, 7, 33));

// -------------------------------------------------------- widest and width

TEST(BoxWidest, LargestWidthWithTiesToTheLowestIndex) {
  const box B = make_box({{0, 2}, {0, 5}, {1, 6}, empty_interval});
  // The widths are 2, 5, 5 and -1 for the empty one; components 2 and 3 tie and the lower index
  // wins.
  EXPECT_EQ(widest(B), 2);
  EXPECT_EQ(width(B), 5);

  const box E = make_box({empty_interval, empty_interval, empty_interval});
  EXPECT_EQ(widest(E), 1);
  EXPECT_EQ(width(E), 0);  // difference of the stored bounds, not -1

  // An empty component (width -1) never beats a point (width 0).
  const box P = make_box({empty_interval, interval(3.0), empty_interval});
  EXPECT_EQ(widest(P), 2);
  EXPECT_EQ(width(P), 0);

  box H = numbered_box(7);  // widths 9 i: the last is the widest
  EXPECT_EQ(widest(H), 7);
  EXPECT_EQ(width(H), 63);
  H[5] = interval(-100, 100);
  EXPECT_EQ(widest(H), 5);
  EXPECT_EQ(width(H), 200);
  H[6] = interval(0, 200);  // a tie after the widest does not win
  EXPECT_EQ(widest(H), 5);
}

// ---------------------------------------------------------------- bisection

struct cut_case {
  double a, b;
};

// GoogleTest finds this overload through the namespace of cut_case and prints a failing parameter
// as its two ends instead of raw bytes.
void PrintTo(const cut_case& c, std::ostream* os) { *os << "[" << c.a << ", " << c.b << "]"; }

class BoxBisectAlong : public ::testing::TestWithParam<cut_case> {};

// The cut c = (a + 1.01·b) / 2.01 is a true division: multiplying by the
// rounded 1/2.01 differs in the last bit for some of these inputs.
TEST_P(BoxBisectAlong, CutsOffCentreAtTheDividedPoint) {
  const cut_case& p = GetParam();
  const double c = (p.a + 1.01 * p.b) / 2.01;
  // The unclamped cut must already lie inside [a, b]; otherwise the exact comparisons below would
  // expect a point that the function moves to an end.
  ASSERT_LE(p.a, c);
  ASSERT_LE(c, p.b);
  const box X = make_box({{-7, -6}, {p.a, p.b}, empty_interval, {1, 2}, {3, 4}});
  // One box is too small and the other too large for the five components, so both must take on the
  // dimension of X.
  box L(1), R(9);  // overwritten whatever they held
  bisect_along(X, L, R, 2);
  ASSERT_EQ(dim(L), 5);
  ASSERT_EQ(dim(R), 5);
  EXPECT_EQ(L[2], interval(p.a, c));
  EXPECT_EQ(R[2], interval(c, p.b));
  for (int i : {1, 3, 4, 5}) {
    EXPECT_EQ(L[i], X[i]) << i;
    EXPECT_EQ(R[i], X[i]) << i;
  }
  // The lower half is the wider one, in the ratio 101 : 100.
  EXPECT_NEAR((c - p.a) / (p.b - p.a), 101.0 / 201.0, 1e-12);
}

// No point intervals belong in this list: the ratio check divides by b - a.
INSTANTIATE_TEST_SUITE_P(Cases, BoxBisectAlong,
                         ::testing::Values(cut_case{0, 2}, cut_case{-1, 1}, cut_case{10, 20},
                                           cut_case{1, 2}, cut_case{1, 3}, cut_case{0, 3},
                                           cut_case{0, 10}, cut_case{3, 7}, cut_case{-3, 5},
                                           cut_case{-1e6, 1e-6}));

TEST(BoxBisectAlong, WorkedCuts) {
  box L, R;
  bisect_along(make_box({{0, 2}}), L, R, 1);
  // Doubling 1.01 is exact in binary, so the literal 2.02 is the same double as 1.01 * 2 and the
  // comparison can be exact. The same holds for 4.04 further down.
  EXPECT_EQ(L[1], interval(0, 2.02 / 2.01));
  EXPECT_EQ(R[1], interval(2.02 / 2.01, 2));
  // [-1, 1] is not cut at 0.
  bisect_along(make_box({{-1, 1}}), L, R, 1);
  // The sum -1 + 1.01 uncovers the rounding error of 1.01, so the result is about 4e-18 away from
  // 0.01 / 2.01 and needs a tolerance.
  EXPECT_NEAR(L[1].sup, 0.01 / 2.01, 1e-17);
  EXPECT_GT(L[1].sup, 0);
  bisect_along(make_box({{10, 20}}), L, R, 1);
  EXPECT_EQ(L[1].sup, (10 + 1.01 * 20) / 2.01);
  EXPECT_NEAR(L[1].sup, 30.2 / 2.01, 1e-14);
}

// The guard comes first: if both forms gave the same double for this input, the comparisons after
// it could not tell them apart.
TEST(BoxBisectAlong, DividesRatherThanMultipliesByTheReciprocal) {
  // For [1, 3] the two forms differ in the last bit.
  ASSERT_NE((1 + 1.01 * 3) / 2.01, (1 + 1.01 * 3) * 0.4975124378109453);
  box L, R;
  bisect_along(make_box({{1, 3}}), L, R, 1);
  EXPECT_EQ(L[1].sup, (1 + 1.01 * 3) / 2.01);
  EXPECT_EQ(R[1].inf, (1 + 1.01 * 3) / 2.01);
}

TEST(BoxBisectAlong, PointAndOneUlpComponentsGiveValidHalves) {
  // For each of these the rounded cut falls just outside [a, b]: it is
  // brought back to the nearer end.
  const double three_up = std::nextafter(3.0, 4.0);
  const double milli_up = std::nextafter(0.001, 1.0);
  const double minus_seven_up = std::nextafter(-7.0, 0.0);
  struct {
    double a, b;
  } cases[] = {{3, 3},        {-7, -7},          {0.1, 0.1},
               {3, three_up}, {0.001, milli_up}, {-7, minus_seven_up}};
  for (const auto& p : cases) {
    SCOPED_TRACE(::testing::Message() << p.a << " " << p.b);
    box L, R;
    bisect_along(make_box({{p.a, p.b}}), L, R, 1);
    EXPECT_LE(L[1].inf, L[1].sup);
    EXPECT_LE(R[1].inf, R[1].sup);
    EXPECT_EQ(L[1].inf, p.a);
    EXPECT_EQ(R[1].sup, p.b);
    // The halves share their bound, so no point of the component is lost between them.
    EXPECT_EQ(L[1].sup, R[1].inf);
    EXPECT_EQ(L[1].sup, std::clamp((p.a + 1.01 * p.b) / 2.01, p.a, p.b));
    // Both halves of a point are the point itself; cutting it makes no progress.
    if (p.a == p.b) {
      EXPECT_EQ(L[1], interval(p.a));
      EXPECT_EQ(R[1], interval(p.a));
    }
  }
}

TEST(BoxBisectAlong, RandomCutsStayInsideAndShareTheirBound) {
  // The fixed seed repeats the same draws on every run with a given standard library; the
  // distribution's algorithm may differ between libraries.
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> centre(-1e3, 1e3);
  for (int i = 0; i < 20000; ++i) {
    const double a = centre(rng);
    // Widths from a few ulps to thousands.
    const double w =
        std::ldexp(1.0, static_cast<int>(rng() % 60) - 50) * static_cast<double>(rng() % 4);
    // The factor 0 to 3 makes about a quarter of the widths zero. Tiny ones can vanish here as
    // well: near 1000 doubles lie about 1e-13 apart, so adding 2^-50 gives b == a.
    const double b = a + w;
    box L, R;
    bisect_along(make_box({{a, b}}), L, R, 1);
    ASSERT_EQ(L[1].inf, a);
    ASSERT_EQ(R[1].sup, b);
    ASSERT_EQ(L[1].sup, R[1].inf);
    ASSERT_LE(a, L[1].sup) << a << " " << b;
    ASSERT_LE(R[1].inf, b) << a << " " << b;
    const double c = (a + 1.01 * b) / 2.01;
    if (a <= c && c <= b) {
      ASSERT_EQ(L[1].sup, c);
    } else {
      // When rounding puts the cut outside, it must land on one of the two ends; which one is not
      // checked here.
      ASSERT_TRUE(L[1].sup == a || L[1].sup == b) << a << " " << b;
    }
  }
}

TEST(BoxBisectAlong, EmptyComponentGivesEmptyHalves) {
  const box X = make_box({{0, 1}, empty_interval});
  box L, R;
  bisect_along(X, L, R, 2);
  EXPECT_TRUE(L[2].empty);
  EXPECT_TRUE(R[2].empty);
  EXPECT_EQ(L[1], interval(0, 1));
  EXPECT_EQ(R[1], interval(0, 1));
}

TEST(BoxBisect, CutsTheWidestComponent) {
  box L, R;
  bisect(make_box({{0, 4}, {0, 4}}), L, R);  // tie: the first
  EXPECT_EQ(L[1], interval(0, 4.04 / 2.01));
  EXPECT_EQ(L[2], interval(0, 4));
  EXPECT_EQ(R[1], interval(4.04 / 2.01, 4));
  EXPECT_EQ(R[2], interval(0, 4));

  box big = numbered_box(7);
  // Its width of 1000 beats the 63 of component 7, so the cut falls at 1010 / 2.01, about 502.5,
  // in a component beyond the inline four.
  big[6] = interval(0, 1000);
  bisect(big, L, R);
  EXPECT_EQ(L[6], interval(0, (0 + 1.01 * 1000) / 2.01));
  EXPECT_EQ(R[6], interval((0 + 1.01 * 1000) / 2.01, 1000));
  for (int i : {1, 2, 3, 4, 5, 7}) {
    EXPECT_EQ(L[i], big[i]);
    EXPECT_EQ(R[i], big[i]);
  }
}

// ------------------------------------------------------ sum, distance, hull

TEST(BoxSum, ComponentwiseWithEmptinessCarried) {
  // The right operand has a fourth component that must be ignored, and its [5, 6] must not revive
  // the empty third component on the left.
  const box S =
      make_box({{0, 1}, {2, 3}, empty_interval}) + make_box({{1, 1}, {-1, 0}, {5, 6}, {100, 200}});
  ASSERT_EQ(dim(S), 3);  // the dimension of the left operand
  EXPECT_EQ(S[1], interval(1, 2));
  EXPECT_EQ(S[2], interval(1, 3));
  EXPECT_TRUE(S[3].empty);

  const box T = numbered_box(6) + numbered_box(6, 0.5);
  ASSERT_EQ(dim(T), 6);
  // The bounds add up to i + i + 0.5 and 10 i + 10 i + 0.5; halves are exact in binary, so no
  // tolerance is needed.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(T[i], interval(2 * i + 0.5, 20 * i + 0.5));
}

TEST(BoxDistance, MaximumOfTheBoundGaps) {
  // The gaps are 0.5 and 0 in the first component, 0 and 2 in the second; the largest is 2.
  EXPECT_EQ(distance(make_box({{0, 1}, {0, 1}}), make_box({{0.5, 1}, {0, 3}})), 2);
  EXPECT_EQ(distance(make_box({{0, 1}, {-5, 1}}), make_box({{0, 1}, {0, 1}})), 5);
  EXPECT_EQ(distance(numbered_box(7), numbered_box(7)), 0);
  EXPECT_EQ(distance(numbered_box(7), numbered_box(7, -0.25)), 0.25);
  // A box without components is empty for is_empty, yet the distance is 0 and not -1, because
  // there is no empty component to meet.
  EXPECT_EQ(distance(box(), box()), 0);
  // Only the first box's dimension counts.
  EXPECT_EQ(distance(make_box({{0, 1}}), make_box({{0, 1}, {50, 60}})), 0);
}

// Gaps between bounds are never negative, so -1 cannot be mistaken for a distance.
TEST(BoxDistance, AnyEmptyComponentGivesMinusOne) {
  EXPECT_EQ(distance(make_box({{0, 1}, empty_interval}), make_box({{0, 1}, {0, 1}})), -1);
  EXPECT_EQ(distance(make_box({{0, 1}, {0, 1}}), make_box({empty_interval, {0, 1}})), -1);
  // Even after a large gap has been seen.
  EXPECT_EQ(distance(make_box({{0, 100}, {0, 1}}), make_box({{0, 1}, empty_interval})), -1);
}

TEST(BoxHull, SmallestBoxHoldingBoth) {
  const box H = hull(make_box({{0, 1}, {5, 6}}), make_box({{2, 3}, {4, 4.5}}));
  ASSERT_EQ(dim(H), 2);
  // The hull also covers the gap between 1 and 2, which belongs to neither box.
  EXPECT_EQ(H[1], interval(0, 3));
  EXPECT_EQ(H[2], interval(4, 6));

  const box G = hull(numbered_box(7), numbered_box(7, 0.5));
  ASSERT_EQ(dim(G), 7);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(G[i], interval(i, 10 * i + 0.5));
}

TEST(BoxHull, AnEmptyBoxIsDroppedWhole) {
  // One empty component makes the whole box the empty set.
  const box A = make_box({{0, 1}, {0, 1}});
  const box B = make_box({{2, 3}, empty_interval});
  // Joining component by component would let the [2, 3] of B through and give [0, 3] in the first
  // component.
  EXPECT_EQ(hull(A, B), A);
  EXPECT_EQ(hull(B, A), A);
  EXPECT_EQ(hull(box(), A), A);
  EXPECT_EQ(hull(A, box()), A);
}

TEST(BoxHull, ListFoldsFromFirstToLast) {
  EXPECT_EQ(dim(hull(std::vector<box>{})), 0);
  // The second box must be skipped whole: its [9, 9] would otherwise raise the last upper bound
  // from 4 to 9. The third widens the result to [-2, 1] and [0, 4], and the fourth already lies
  // inside.
  const std::vector<box> list = {make_box({{0, 1}, {0, 1}}), make_box({empty_interval, {9, 9}}),
                                 make_box({{-2, -1}, {3, 4}}), make_box({{0.5, 0.6}, {2, 2}})};
  const box H = hull(list);
  ASSERT_EQ(dim(H), 2);
  EXPECT_EQ(H[1], interval(-2, 1));
  EXPECT_EQ(H[2], interval(0, 4));
  EXPECT_EQ(hull(std::vector<box>{numbered_box(5)}), numbered_box(5));
}

}  // namespace
}  // namespace psse
