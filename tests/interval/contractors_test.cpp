#include "interval/contractors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "interval/interval.h"
#include "interval/interval_checks.h"

namespace psse {
namespace {

using test_support::ExpectBounds;
using test_support::kEps;
using test_support::kInf;

void ExpectSame(const interval& X, const interval& before) {
  EXPECT_EQ(X.empty, before.empty);
  EXPECT_EQ(X.inf, before.inf);
  EXPECT_EQ(X.sup, before.sup);
}

TEST(Narrow, IntersectsInPlace) {
  interval V(0, 10);
  narrow(V, interval(5, 20));
  ExpectBounds(V, 5, 10);
  narrow(V, interval(-kInf, kInf));
  ExpectBounds(V, 5, 10);
  narrow(V, interval());
  EXPECT_TRUE(V.empty);
}

TEST(ContractAdd, BackwardNarrowsOperands) {
  interval Z(0, 1), X(-10, 10), Y(2, 3);
  contract_add(Z, X, Y, -1);
  ExpectBounds(X, -3, -1);
  ExpectBounds(Y, 2, 3);
  ExpectBounds(Z, 0, 1);

  // No X can reach Z: X empties, and Y with it.
  interval Z2(0, 1), X2(10, 20), Y2(2, 3);
  contract_add(Z2, X2, Y2, -1);
  EXPECT_TRUE(X2.empty);
  EXPECT_TRUE(Y2.empty);
}

TEST(ContractAdd, ForwardNarrowsZOnly) {
  interval Z(0, 10), X(1, 2), Y(3, 4);
  contract_add(Z, X, Y, 1);
  ExpectBounds(Z, 4, 6);
  ExpectBounds(X, 1, 2);
  ExpectBounds(Y, 3, 4);
}

TEST(ContractAddConst, BothDirections) {
  interval Z(1, 2), Y(-10, 10);
  contract_add_const(Z, 3, Y, -1);
  ExpectBounds(Y, -2, -1);
  ExpectBounds(Z, 1, 2);

  interval Z2(-100, 100), Y2(1, 2);
  contract_add_const(Z2, 3, Y2, 1);
  ExpectBounds(Z2, 4, 5);
  ExpectBounds(Y2, 1, 2);
}

TEST(ContractSub, BackwardNarrowsOperands) {
  interval Z(0, 0), X(0, 5), Y(3, 10);
  contract_sub(Z, X, Y, -1);
  ExpectBounds(X, 3, 5);
  ExpectBounds(Y, 3, 5);
  ExpectBounds(Z, 0, 0);
}

TEST(ContractSub, ForwardNarrowsZOnly) {
  interval Z(-100, 100), X(5, 6), Y(1, 2);
  contract_sub(Z, X, Y, 1);
  ExpectBounds(Z, 3, 5);
  ExpectBounds(X, 5, 6);
  ExpectBounds(Y, 1, 2);
}

TEST(ContractConstSub, BothDirections) {
  interval Z(1, 2), Y(-10, 10);
  contract_const_sub(Z, 5, Y, -1);
  ExpectBounds(Y, 3, 4);
  ExpectBounds(Z, 1, 2);

  interval Z2(-100, 100), Y2(1, 2);
  contract_const_sub(Z2, 5, Y2, 1);
  ExpectBounds(Z2, 3, 4);
  ExpectBounds(Y2, 1, 2);
}

TEST(ContractScale, Backward) {
  interval Z(2, 4), Y(0, 10);
  contract_scale(Z, 2, Y, -1);
  ExpectBounds(Y, 1, 2);
  ExpectBounds(Z, 2, 4);

  // A negative factor goes through the negative-divisor cases.
  interval Zn(2, 4), Yn(-10, 10);
  contract_scale(Zn, -2, Yn, -1);
  ExpectBounds(Yn, -2, -1);

  // Dividing by the point zero gives the whole line: Y is left as it is,
  // even when Z excludes 0.
  for (const interval& Z0 : {interval(2, 4), interval(-1, 1)}) {
    interval Zc = Z0, Y0(-3, 7);
    contract_scale(Zc, 0, Y0, -1);
    ExpectBounds(Y0, -3, 7);
    ExpectSame(Zc, Z0);
  }
}

TEST(ContractScale, Forward) {
  interval Z(-100, 100), Y(1, 2);
  contract_scale(Z, -3, Y, 1);
  ExpectBounds(Z, -6, -3);
  ExpectBounds(Y, 1, 2);

  interval Z0(-1, 1), Y0(5, 6);
  contract_scale(Z0, 0, Y0, 1);
  ExpectBounds(Z0, 0, 0);
}

TEST(ContractSqr, BackwardKeepsHullOfBothSignBranches) {
  interval Y(1, 4), X(-10, 10);
  contract_sqr(Y, X, -1);
  ExpectBounds(X, -2, 2);
  ExpectBounds(Y, 1, 4);

  interval Yp(1, 4), Xp(0.5, 10);
  contract_sqr(Yp, Xp, -1);
  ExpectBounds(Xp, 1, 2);

  interval Yn(1, 4), Xn(-3, -0.5);
  contract_sqr(Yn, Xn, -1);
  ExpectBounds(Xn, -2, -1);

  // Both branches miss [-0.5, 0.5].
  interval Yg(1, 4), Xg(-0.5, 0.5);
  contract_sqr(Yg, Xg, -1);
  EXPECT_TRUE(Xg.empty);
}

TEST(ContractSqr, NegativeSquareEmptiesX) {
  interval Y(-4, -1), X(-10, 10);
  contract_sqr(Y, X, -1);
  EXPECT_TRUE(X.empty);
}

TEST(ContractSqr, ForwardNarrowsYOnly) {
  interval Y(-10, 100), X(2, 3);
  contract_sqr(Y, X, 1);
  ExpectBounds(Y, 4, 9);
  ExpectBounds(X, 2, 3);

  // Straddling X: the hull of [0, 4] and [0, 9].
  interval Ys(-10, 100), Xs(-3, 2);
  contract_sqr(Ys, Xs, 1);
  ExpectBounds(Ys, 0, 9);
  ExpectBounds(Xs, -3, 2);

  interval Yneg(-4, -1), Xneg(1, 2);
  contract_sqr(Yneg, Xneg, 1);
  EXPECT_TRUE(Yneg.empty);
  ExpectBounds(Xneg, 1, 2);
}

TEST(ContractSqr, AnyDirectionButOneRunsBackward) {
  for (const int direction : {0, 2, -2}) {
    SCOPED_TRACE(direction);
    interval Y(1, 4), X(-10, 10);
    contract_sqr(Y, X, direction);
    ExpectBounds(X, -2, 2);
    ExpectBounds(Y, 1, 4);
  }
}

TEST(ContractSin, SineOutsideItsRangeEmptiesBoth) {
  interval Y(2, 3), X(-10, 10);
  contract_sin(Y, X, -1);
  EXPECT_TRUE(Y.empty);
  EXPECT_TRUE(X.empty);
}

TEST(ContractSin, EndsMoveToCrossingsOfTheWidenedBounds) {
  // The admissible sines are [0 - 1e-5, 1] after widening and clipping, so
  // the ends are the crossings of -1e-5, not 0 and pi.
  interval Y(0, 1), X(-1, 4);
  contract_sin(Y, X, -1);
  const double alpha = std::asin(0.0 - 0.00001);
  ExpectBounds(X, alpha + two_pi * std::ceil((-1.0 - alpha) / two_pi),
               (pi - alpha) + two_pi * std::floor((4.0 + alpha - pi) / two_pi));
  EXPECT_NEAR(X.inf, -1e-5, 1e-15);
  EXPECT_NEAR(X.sup, pi + 1e-5, 1e-15);
  ExpectBounds(Y, 0, 1);
}

TEST(ContractSin, HullOfFourBranchesOverSeveralPeriods) {
  interval Y(0.5, 0.6), X(0, 10);
  contract_sin(Y, X, -1);
  const double alpha = std::asin(0.5 - 0.00001);
  // First crossing at or after 0, last at or before 10, one period later.
  const double lo = alpha + two_pi * std::ceil((0.0 - alpha) / two_pi);
  const double hi = (pi - alpha) + two_pi * std::floor((10.0 + alpha - pi) / two_pi);
  ExpectBounds(X, lo, hi);
  EXPECT_NEAR(X.sup, 3 * pi - alpha, 1e-14);
  ExpectBounds(Y, 0.5, 0.6);
}

TEST(ContractSin, EndWithAdmissibleSineIsKept) {
  // sin 0.55 = 0.5227 lies in [0.5, 0.6].
  interval Y(0.5, 0.6), X(0.55, 10);
  contract_sin(Y, X, -1);
  const double alpha = std::asin(0.5 - 0.00001);
  ExpectBounds(X, 0.55, (pi - alpha) + two_pi * std::floor((10.0 + alpha - pi) / two_pi));
}

TEST(ContractSin, NegativeArgumentsRoundPeriodsDownward) {
  // Preimage in [-7, -5]: the branch near -2pi + 0.52 .. -2pi + 0.64.
  interval Y(0.5, 0.6), X(-7, -5);
  contract_sin(Y, X, -1);
  const double alpha = std::asin(0.5 - 0.00001);
  const double beta = std::asin(0.6 + 0.00001);
  ExpectBounds(X, alpha + two_pi * std::ceil((-7.0 - alpha) / two_pi),
               beta + two_pi * std::floor((-5.0 - beta) / two_pi));
  EXPECT_NEAR(X.inf, alpha - two_pi, 1e-14);
  EXPECT_NEAR(X.sup, beta - two_pi, 1e-14);
}

TEST(ContractSin, PeriodCountsBeyondThirtyTwoBits) {
  // About 2.4e9 periods: more than a 32-bit integer holds. sin(X.inf) = -0.23.
  const double a = 1.5e10 + 1;
  const double b = 1.5e10 + 8;
  interval Y(0.5, 0.6), X(a, b);
  contract_sin(Y, X, -1);
  const double alpha = std::asin(0.5 - 0.00001);
  ExpectBounds(X, alpha + two_pi * std::ceil((a - alpha) / two_pi),
               (pi - alpha) + two_pi * std::floor((b + alpha - pi) / two_pi));
  // Both ends are crossings of the lower widened sine, up to the rounding of
  // numbers near 1.5e10 (about 2e-6).
  EXPECT_NEAR(std::sin(X.inf), 0.5 - 0.00001, 1e-5);
  EXPECT_NEAR(std::sin(X.sup), 0.5 - 0.00001, 1e-5);
  EXPECT_LT(X.inf - a, two_pi);
  EXPECT_LT(b - X.sup, two_pi);
}

TEST(ContractSin, NoAdmissiblePointEmptiesX) {
  interval Y(0.5, 0.6), X(0.1, 0.2);
  contract_sin(Y, X, -1);
  EXPECT_TRUE(X.empty);
  ExpectBounds(Y, 0.5, 0.6);
}

TEST(ContractSin, WholeSineRangeLeavesXUnchanged) {
  for (const interval& X0 : {interval(0.3, 2.7), interval(-5, 100), interval(1e6, 1e6 + 1)}) {
    SCOPED_TRACE(::testing::Message() << X0);
    interval Y(-1, 1), X = X0;
    contract_sin(Y, X, -1);
    ExpectSame(X, X0);
    ExpectBounds(Y, -1, 1);
  }
}

TEST(ContractSin, ClipsYToSineRangeBeforeNarrowingX) {
  interval Y(0.5, 3), X(0, pi);
  contract_sin(Y, X, -1);
  ExpectBounds(Y, 0.5, 1);
  const double alpha = std::asin(0.5 - 0.00001);
  ExpectBounds(X, alpha + two_pi * std::ceil((0.0 - alpha) / two_pi),
               (pi - alpha) + two_pi * std::floor((pi + alpha - pi) / two_pi));
}

TEST(ContractSin, ForwardNarrowsYOnly) {
  interval Y(-2, 2), X(1, 2);
  contract_sin(Y, X, 1);
  ExpectBounds(Y, std::sin(1.0), 1);
  ExpectBounds(X, 1, 2);
}

TEST(ContractCos, BackwardGoesThroughTheShiftedSine) {
  interval Y(0.5, 0.6), X(0, 3);
  contract_cos(Y, X, -1);
  // On T = X + pi/2 = [pi/2, 3 + pi/2] the crossings are pi - beta and
  // pi - alpha; the shift back subtracts pi/2.
  const double alpha = std::asin(0.5 - 0.00001);
  const double beta = std::asin(0.6 + 0.00001);
  const double t_lo = (pi - beta) + two_pi * std::ceil((half_pi + beta - pi) / two_pi);
  const double t_hi = (pi - alpha) + two_pi * std::floor(((3 + half_pi) + alpha - pi) / two_pi);
  ExpectBounds(X, t_lo - half_pi, t_hi - half_pi);
  // Three roundings of numbers below 4 away from the closed form.
  EXPECT_NEAR(X.inf, std::acos(0.6 + 0.00001), 1e-14);
  EXPECT_NEAR(X.sup, std::acos(0.5 - 0.00001), 1e-14);
  ExpectBounds(Y, 0.5, 0.6);
}

TEST(ContractCos, ClipsYAndEmptiesOnImpossibleCosine) {
  interval Y(0.5, 5), X(-1, 1);
  contract_cos(Y, X, -1);
  ExpectBounds(Y, 0.5, 1);
  // cos stays above 0.54 on [-1, 1].
  ExpectBounds(X, -1, 1);

  interval Ye(2, 3), Xe(-10, 10);
  contract_cos(Ye, Xe, -1);
  EXPECT_TRUE(Ye.empty);
  EXPECT_TRUE(Xe.empty);
}

TEST(ContractCos, ForwardNarrowsYOnly) {
  interval Y(-2, 2), X(0, 0);
  contract_cos(Y, X, 1);
  ExpectBounds(Y, 1, 1);
  ExpectBounds(X, 0, 0);

  interval Y2(-2, 0.5), X2(1, 2);
  contract_cos(Y2, X2, 1);
  ExpectBounds(Y2, std::sin(2 + half_pi), 0.5);
}

TEST(ContractCross, BackwardNarrowsXAndYButNotZ) {
  // Z = Y - X = 0: X and Y meet in [3, 5].
  interval Z(0, 0), X(0, 5), Y(3, 10);
  contract_cross(Z, 1, 1, X, Y, -1);
  ExpectBounds(X, 3, 5);
  ExpectBounds(Y, 3, 5);
  ExpectBounds(Z, 0, 0);

  // Z = 2Y + X = 4 on [0, 10]^2.
  interval Z2(4, 4), X2(0, 10), Y2(0, 10);
  contract_cross(Z2, 2, -1, X2, Y2, -1);
  ExpectBounds(X2, 0, 4);
  ExpectBounds(Y2, 0, 2);

  // Z is not narrowed even when X and Y cannot reach all of it.
  interval Z3(-100, 100), X3(0, 1), Y3(0, 1);
  contract_cross(Z3, 1, 1, X3, Y3, -1);
  ExpectBounds(Z3, -100, 100);
  ExpectBounds(X3, 0, 1);
  ExpectBounds(Y3, 0, 1);
}

TEST(ContractCross, ZeroCoefficientLeavesItsVariableUnchanged) {
  // a = 0: Z = -X, so X = -Z; Y has no bearing on Z.
  interval Z(1, 2), X(-10, 10), Y(5, 6);
  contract_cross(Z, 0, 1, X, Y, -1);
  ExpectBounds(X, -2, -1);
  ExpectBounds(Y, 5, 6);

  // b = 0: Z = 3Y.
  interval Zb(3, 6), Xb(-10, 10), Yb(-10, 10);
  contract_cross(Zb, 3, 0, Xb, Yb, -1);
  ExpectBounds(Xb, -10, 10);
  ExpectBounds(Yb, 1, 2);
}

// 0 · inf used to come out NaN and keep the wrong side of the unbounded
// operand: with a zero coefficient its variable must stay as it is.
TEST(ContractCross, ZeroCoefficientAgainstAnUnboundedOperand) {
  interval Z(1, 2), X(-10, 10), Y(5, kInf);
  contract_cross(Z, 0, 1, X, Y, -1);
  ExpectBounds(X, -2, -1);
  ExpectBounds(Y, 5, kInf);

  interval Zb(3, 6), Xb(-kInf, kInf), Yb(-kInf, 10);
  contract_cross(Zb, 3, 0, Xb, Yb, -1);
  ExpectBounds(Xb, -kInf, kInf);
  ExpectBounds(Yb, 1, 2);

  interval Zf(-100, 100), Xf(-kInf, kInf), Yf(2, 3);
  contract_cross(Zf, 1, 0, Xf, Yf, 1);
  ExpectBounds(Zf, 2, 3);
}

TEST(ContractCross, ForwardNarrowsZByTheCrossCombination) {
  interval Z(-100, 100), X(1, 2), Y(5, 6);
  contract_cross(Z, 2, 3, X, Y, 1);
  // [10, 12] - [3, 6]
  ExpectBounds(Z, 4, 9);
  ExpectBounds(X, 1, 2);
  ExpectBounds(Y, 5, 6);
}

TEST(ContractCross, AnyDirectionButOneRunsBackward) {
  for (const int direction : {0, 2, -2}) {
    SCOPED_TRACE(direction);
    interval Z(4, 4), X(0, 10), Y(0, 10);
    contract_cross(Z, 2, -1, X, Y, direction);
    ExpectBounds(X, 0, 4);
    ExpectBounds(Y, 0, 2);
    ExpectBounds(Z, 4, 4);
  }
}

// The contractors that do nothing for a direction other than 1 and -1. Each
// row starts from values that both directions would narrow.
struct DirectionCase {
  std::string name;
  interval Z, X, Y;  // for sin and cos: Z unused, Y = sin/cos X
  std::function<void(interval&, interval&, interval&, int)> run;
};

TEST(ContractorDirections, OtherValuesChangeNothing) {
  const interval Z0(0, 100), X0(1, 2), Y0(-50, 3);
  const interval S0(0.5, 5), A0(0, 10);
  const std::vector<DirectionCase> cases = {
      {"add", Z0, X0, Y0,
       [](interval& Z, interval& X, interval& Y, int d) { contract_add(Z, X, Y, d); }},
      {"add_const", Z0, X0, Y0,
       [](interval& Z, interval&, interval& Y, int d) { contract_add_const(Z, 1, Y, d); }},
      {"sub", Z0, X0, Y0,
       [](interval& Z, interval& X, interval& Y, int d) { contract_sub(Z, X, Y, d); }},
      {"const_sub", Z0, X0, Y0,
       [](interval& Z, interval&, interval& Y, int d) { contract_const_sub(Z, 1, Y, d); }},
      {"scale", Z0, X0, Y0,
       [](interval& Z, interval&, interval& Y, int d) { contract_scale(Z, 2, Y, d); }},
      {"sin", Z0, A0, S0,
       [](interval&, interval& X, interval& Y, int d) { contract_sin(Y, X, d); }},
      {"cos", Z0, A0, S0,
       [](interval&, interval& X, interval& Y, int d) { contract_cos(Y, X, d); }},
  };
  for (const DirectionCase& k : cases) {
    SCOPED_TRACE(k.name);
    for (const int direction : {1, -1}) {
      interval Z = k.Z, X = k.X, Y = k.Y;
      k.run(Z, X, Y, direction);
      const bool changed = Z.inf != k.Z.inf || Z.sup != k.Z.sup || X.inf != k.X.inf ||
                           X.sup != k.X.sup || Y.inf != k.Y.inf || Y.sup != k.Y.sup;
      EXPECT_TRUE(changed) << "direction " << direction << " should narrow this row";
    }
    for (const int direction : {0, 2, -2}) {
      SCOPED_TRACE(direction);
      interval Z = k.Z, X = k.X, Y = k.Y;
      k.run(Z, X, Y, direction);
      ExpectSame(Z, k.Z);
      ExpectSame(X, k.X);
      ExpectSame(Y, k.Y);
    }
  }
}

TEST(ContractorEmptiness, EmptyArgumentEmptiesTheUpdatedVariables) {
  {
    interval Z(0, 1), X, Y(2, 3);
    contract_add(Z, X, Y, -1);
    EXPECT_TRUE(X.empty);
    EXPECT_TRUE(Y.empty);
    ExpectBounds(Z, 0, 1);
  }
  {
    interval Z(0, 1), X, Y(2, 3);
    contract_sub(Z, X, Y, 1);
    EXPECT_TRUE(Z.empty);
  }
  {
    interval Z, Y(0, 10);
    contract_scale(Z, 2, Y, -1);
    EXPECT_TRUE(Y.empty);
  }
  {
    interval Y(0, 4), X;
    contract_sqr(Y, X, 1);
    EXPECT_TRUE(Y.empty);
  }
  {
    interval Y, X(0, 10);
    contract_sin(Y, X, -1);
    EXPECT_TRUE(X.empty);
  }
  {
    interval Y(-0.5, 0.5), X;
    contract_sin(Y, X, -1);
    EXPECT_TRUE(X.empty);
  }
  {
    interval Z, X(0, 1), Y(0, 1);
    contract_cross(Z, 1, 1, X, Y, -1);
    EXPECT_TRUE(X.empty);
    EXPECT_TRUE(Y.empty);
  }
}

// Soundness on random consistent points: a contractor may not widen any
// argument, and may not drop a point that satisfies its constraint. There is
// no outward rounding, so the point may sit a few roundings outside a bound.

class RandomPoints {
 public:
  explicit RandomPoints(std::uint64_t seed) : rng_(seed) {}

  double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }

  std::size_t Index(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  // Values at several magnitudes, both signs.
  double Value() {
    static constexpr double kMagnitudes[] = {1.0, 100.0, 1e4};
    return kMagnitudes[Index(3)] * Uniform(-1, 1);
  }

  // A coefficient away from zero (or zero itself, when allowed).
  double Coefficient(bool allow_zero) {
    if (allow_zero && Index(8) == 0) return 0.0;
    const double m = Uniform(0.5, 4);
    return Index(2) == 0 ? m : -m;
  }

  // An interval strictly around p, each side from 1e-9 to 10 times the scale
  // of p, independently.
  interval Around(double p) {
    const double scale = std::max(1.0, std::fabs(p));
    return interval(p - scale * Side(), p + scale * Side());
  }

  // The same with absolute sides, from 1e-6 to 20: sine arguments far from
  // zero keep narrow intervals, and wide ones span several periods.
  interval AroundAbsolute(double p) { return interval(p - AbsoluteSide(), p + AbsoluteSide()); }

 private:
  double Side() { return std::pow(10.0, Uniform(-9, 1)); }
  double AbsoluteSide() { return std::pow(10.0, Uniform(-6, 1.3)); }
  std::mt19937_64 rng_;
};

constexpr int kDraws = 3000;

double Magnitude(std::initializer_list<double> values) {
  double m = 1.0;
  for (const double v : values) m = std::max(m, std::fabs(v));
  return m;
}

// after is before narrowed, and still holds p up to tol.
void ExpectSoundNarrowing(const char* name, const interval& before, const interval& after, double p,
                          double tol) {
  SCOPED_TRACE(::testing::Message()
               << name << ": before " << before << "after " << after << "point " << p);
  ASSERT_FALSE(after.empty);
  EXPECT_GE(after.inf, before.inf);
  EXPECT_LE(after.sup, before.sup);
  EXPECT_LE(after.inf - tol, p);
  EXPECT_LE(p, after.sup + tol);
}

// Runs a three-variable contractor both ways on intervals around (z, x, y).
void CheckBothWays(const char* name, double z, double x, double y, const interval& Z0,
                   const interval& X0, const interval& Y0, double tol,
                   const std::function<void(interval&, interval&, interval&, int)>& run) {
  interval Z = Z0, X = X0, Y = Y0;
  run(Z, X, Y, -1);
  ExpectSoundNarrowing(name, Z0, Z, z, tol);
  ExpectSoundNarrowing(name, X0, X, x, tol);
  ExpectSoundNarrowing(name, Y0, Y, y, tol);

  Z = Z0, X = X0, Y = Y0;
  run(Z, X, Y, 1);
  ExpectSoundNarrowing(name, Z0, Z, z, tol);
  ExpectSame(X, X0);
  ExpectSame(Y, Y0);
}

TEST(ContractorSoundness, LinearContractorsKeepConsistentPoints) {
  RandomPoints gen(42);
  for (int i = 0; i < kDraws; ++i) {
    const double x = gen.Value();
    const double y = gen.Value();
    const double a = gen.Value();
    const interval X0 = gen.Around(x), Y0 = gen.Around(y);
    SCOPED_TRACE(::testing::Message() << "x = " << x << " y = " << y << " a = " << a);
    // One rounding of the largest term: z = fl(x + y) and the like.
    {
      const double z = x + y;
      CheckBothWays("add", z, x, y, gen.Around(z), X0, Y0, 8 * kEps * Magnitude({x, y, z}),
                    [](interval& Z, interval& X, interval& Y, int d) { contract_add(Z, X, Y, d); });
    }
    {
      const double z = x - y;
      CheckBothWays("sub", z, x, y, gen.Around(z), X0, Y0, 8 * kEps * Magnitude({x, y, z}),
                    [](interval& Z, interval& X, interval& Y, int d) { contract_sub(Z, X, Y, d); });
    }
    {
      const double z = a + y;
      CheckBothWays(
          "add_const", z, x, y, gen.Around(z), X0, Y0, 8 * kEps * Magnitude({a, y, z}),
          [a](interval& Z, interval&, interval& Y, int d) { contract_add_const(Z, a, Y, d); });
    }
    {
      const double z = a - y;
      CheckBothWays(
          "const_sub", z, x, y, gen.Around(z), X0, Y0, 8 * kEps * Magnitude({a, y, z}),
          [a](interval& Z, interval&, interval& Y, int d) { contract_const_sub(Z, a, Y, d); });
    }
    {
      const double c = gen.Coefficient(true);
      const double z = c * y;
      CheckBothWays(
          "scale", z, x, y, gen.Around(z), X0, Y0, 8 * kEps * Magnitude({y, z}),
          [c](interval& Z, interval&, interval& Y, int d) { contract_scale(Z, c, Y, d); });
    }
  }
}

TEST(ContractorSoundness, CrossKeepsConsistentPoints) {
  RandomPoints gen(43);
  for (int i = 0; i < kDraws; ++i) {
    const double x = gen.Value();
    const double y = gen.Value();
    const double a = gen.Coefficient(true);
    const double b = gen.Coefficient(true);
    const double z = a * y - b * x;
    SCOPED_TRACE(::testing::Message()
                 << "x = " << x << " y = " << y << " a = " << a << " b = " << b);
    // A few roundings of the largest term, then a division by |a| or |b| >= 0.5.
    const double tol = 32 * kEps * Magnitude({x, y, z, a * y, b * x});
    CheckBothWays(
        "cross", z, x, y, gen.Around(z), gen.Around(x), gen.Around(y), tol,
        [a, b](interval& Z, interval& X, interval& Y, int d) { contract_cross(Z, a, b, X, Y, d); });
  }
}

TEST(ContractorSoundness, SqrKeepsConsistentPoints) {
  RandomPoints gen(44);
  for (int i = 0; i < kDraws; ++i) {
    const double x = gen.Value();
    const double y = x * x;
    const interval X0 = gen.Around(x), Y0 = gen.Around(y);
    SCOPED_TRACE(::testing::Message() << "x = " << x);

    // The square root of fl(x * x) is |x| to about one rounding.
    interval Y = Y0, X = X0;
    contract_sqr(Y, X, -1);
    ExpectSoundNarrowing("sqr backward", X0, X, x, 8 * kEps * Magnitude({x}));
    ExpectSame(Y, Y0);

    Y = Y0, X = X0;
    contract_sqr(Y, X, 1);
    ExpectSoundNarrowing("sqr forward", Y0, Y, y, 8 * kEps * Magnitude({y}));
    ExpectSame(X, X0);
  }
}

TEST(ContractorSoundness, SinAndCosKeepConsistentPoints) {
  RandomPoints gen(45);
  static constexpr double kCentres[] = {0.0, 10.0, -10.0, 1e6, -1e6, 12345.678};
  for (int i = 0; i < kDraws; ++i) {
    const double x = kCentres[gen.Index(6)] + gen.Uniform(-10, 10);
    const interval X0 = gen.AroundAbsolute(x);
    SCOPED_TRACE(::testing::Message() << "x = " << x);
    // Backward: the admissible sines are widened by 1e-5, far more than any
    // rounding, so the point must be strictly kept.
    for (const bool cosine : {false, true}) {
      SCOPED_TRACE(cosine ? "cos" : "sin");
      const double y = cosine ? std::cos(x) : std::sin(x);
      const interval Y0 = gen.Around(y);
      interval Y = Y0, X = X0;
      if (cosine) {
        contract_cos(Y, X, -1);
      } else {
        contract_sin(Y, X, -1);
      }
      ExpectSoundNarrowing("backward X", X0, X, x, 0);
      ExpectSoundNarrowing("backward Y", Y0, Y, y, 0);
      EXPECT_GE(Y.inf, -1.0);
      EXPECT_LE(Y.sup, 1.0);

      // Forward: the sine of X rounds the period shift at the magnitude of x.
      Y = Y0, X = X0;
      if (cosine) {
        contract_cos(Y, X, 1);
      } else {
        contract_sin(Y, X, 1);
      }
      ExpectSoundNarrowing("forward Y", Y0, Y, y, 8 * kEps * Magnitude({x}));
      ExpectSame(X, X0);
    }
  }
}

}  // namespace
}  // namespace psse
