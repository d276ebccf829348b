#include "particles/range_likelihood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace psse {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// (1 - e) N(d; r, σ²) + e U[1, 11](d), σ² = (0.001 d)² + s0², e = 1 - p,
// in long double and written as it reads.
double formula(double d, double r, double p, double s0) {
  using ld = long double;
  const ld e = 1 - static_cast<ld>(p);
  const ld sigma2 = (0.001L * d) * (0.001L * d) + static_cast<ld>(s0) * s0;
  const ld z = (static_cast<ld>(d) - r);
  const ld normal =
      std::exp(-z * z / (2 * sigma2)) / std::sqrt(2 * 3.14159265358979323846L * sigma2);
  const ld uniform = d >= 1 && d <= 11 ? 1.0L / 10 : 0;
  return static_cast<double>((1 - e) * normal + e * uniform);
}

struct likelihood_case {
  double d, p_inlier, s0;
};

TEST(ParticleLikelihood, MatchesTheFormulaAcrossTheRange) {
  const likelihood_case cases[] = {
      {5, 0.5, 0.01},      {5, 0.9, 0.02},   {9.7, 0.5, 0.01}, {1, 0.5, 0.01},
      {11, 0.3, 0.05},     {0.5, 0.5, 0.01}, {12, 0.3, 0.01},  {0.999, 0.5, 0.01},
      {11.001, 0.5, 0.01}, {5, 1, 0.01},     {5, 0, 0.01},     {3, 0.5, 1e-4},
  };
  for (const likelihood_case& c : cases) {
    const range_likelihood L(c.d, c.p_inlier, c.s0);
    // From the peak to far past the point where the Gaussian part no longer
    // shows, on both sides.
    for (double offset = -1; offset <= 1; offset += 0.0005) {
      const double r = c.d + offset;
      SCOPED_TRACE(testing::Message()
                   << "d " << c.d << " p " << c.p_inlier << " s0 " << c.s0 << " r " << r);
      const double expected = formula(c.d, r, c.p_inlier, c.s0);
      // exp(-z²/2) carries the relative error of z² times z²/2: a few ulps
      // of z² are 1e-13 of the value at z² = 1000.
      const double sigma2 = (0.001 * c.d) * (0.001 * c.d) + c.s0 * c.s0;
      const double z2 = offset * offset / sigma2;
      EXPECT_NEAR(L(r), expected, std::max(1e-15 * (10 + z2) * expected, 1e-300));
    }
  }
}

TEST(ParticleLikelihood, OutlierPartIsTheUniformDensityOverItsRange) {
  EXPECT_DOUBLE_EQ(range_likelihood(5, 0.5, 0.01).outlier_part(), 0.05);
  EXPECT_DOUBLE_EQ(range_likelihood(1, 0.2, 0.01).outlier_part(), 0.08);
  EXPECT_DOUBLE_EQ(range_likelihood(11, 0.2, 0.01).outlier_part(), 0.08);
  EXPECT_EQ(range_likelihood(0.99, 0.2, 0.01).outlier_part(), 0);
  EXPECT_EQ(range_likelihood(11.01, 0.2, 0.01).outlier_part(), 0);
  EXPECT_EQ(range_likelihood(5, 1, 0.01).outlier_part(), 0);
}

TEST(ParticleLikelihood, BeamThatMeetsNothingGivesTheOutlierPart) {
  for (double d : {0.5, 1.0, 5.0, 11.0, 13.0}) {
    const range_likelihood L(d, 0.4, 0.01);
    EXPECT_EQ(L(inf), L.outlier_part()) << d;
    EXPECT_EQ(L(inf), formula(d, inf, 0.4, 0.01)) << d;
  }
}

TEST(ParticleLikelihood, ReadingThatIsNotFiniteExplainsNothing) {
  for (double d : {inf, -inf, nan}) {
    const range_likelihood L(d, 0.5, 0.01);
    for (double r : {0.0, 5.0, 1e300, inf}) EXPECT_EQ(L(r), 0) << d << " " << r;
  }
}

TEST(ParticleLikelihood, FarTailIsExactlyTheOutlierPart) {
  // Where the Gaussian part is below half an ulp of the outlier part, the
  // formula itself rounds to the outlier part: at p = 0.999 from z = 10.1 on.
  const double d = 5, s0 = 0.01;
  const double sigma = std::sqrt((0.001 * d) * (0.001 * d) + s0 * s0);
  for (double p : {0.5, 0.1, 0.9, 0.999}) {
    const range_likelihood L(d, p, s0);
    for (double z : {-40.0, -12.0, -10.5, 10.5, 12.0, 40.0, 1e6}) {
      const double r = d + z * sigma;
      const double e = 1 - p;
      const double by_hand =
          p * std::exp(-0.5 * z * z) / (std::sqrt(2 * pi) * sigma) + e * outlier_density;
      EXPECT_EQ(by_hand, e * outlier_density) << p << " " << z;
      EXPECT_EQ(L(r), L.outlier_part()) << p << " " << z;
    }
  }
}

}  // namespace
}  // namespace psse
