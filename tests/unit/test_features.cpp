// Derived climate quantities: dew point, heat index, wet bulb (a stepping search that starts where
// the caller's previous one ended), WBGT.
#include <gtest/gtest.h>

#include <cmath>

#include "measure/Features.h"

namespace {

constexpr double kTol = 0.01;

struct Example {
    float t, rh;
    double dew, heat;  // NAN: not given
};

TEST(FeaturesTest, DewPointAndHeatIndexExamples) {
    const Example cases[] = {
        {25.0f, 60.0f, 16.68, 25.99},
        {30.0f, 70.0f, 23.92, 35.04},
        {35.0f, 80.0f, NAN, 56.55},
        // The regression applies outside its usual range too.
        {0.0f, 50.0f, -9.17, 67.08},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.t << " °C, " << c.rh << " %");
        const ClimateInputs in{c.t, c.rh};
        if (!std::isnan(c.dew)) {
            EXPECT_NEAR(dewPoint(in), c.dew, kTol);
        }
        EXPECT_NEAR(heatIndex(in), c.heat, kTol);
    }
}

TEST(FeaturesTest, WetBulbFromAColdStart) {
    WetBulbSearch search;
    const float wb = wetBulb({25.0f, 60.0f}, search);
    EXPECT_NEAR(wb, 19.60, kTol);
    EXPECT_EQ(search.evaluations, 837);
    EXPECT_NEAR(search.estimate, 19.403, 1e-6);

    // WBGT right after: the search stops at once, so it uses that same wet-bulb value.
    const WbgtResult r = wbgt({25.0f, 60.0f}, search);
    EXPECT_EQ(search.evaluations, 1);
    EXPECT_FLOAT_EQ(r.wetBulb, wb);
    EXPECT_FLOAT_EQ(r.wbgt, static_cast<float>(0.7 * wb + 0.3 * 25.0));
    EXPECT_NEAR(r.wbgt, 21.22, kTol);

    WetBulbSearch fresh;
    EXPECT_NEAR(wetBulb({0.0f, 50.0f}, fresh), -3.01, kTol);
}

TEST(FeaturesTest, WetBulbSearchStartsFromThePreviousEstimate) {
    WetBulbSearch search;
    wetBulb({25.0f, 60.0f}, search);
    ASSERT_NEAR(search.estimate, 19.403, 1e-6);

    // The same input again: one evaluation, estimate unchanged.
    wetBulb({25.0f, 60.0f}, search);
    EXPECT_EQ(search.evaluations, 1);
    EXPECT_NEAR(search.estimate, 19.403, 1e-6);

    // A cooler reading: the search comes down from 19.403 instead of up from 0, so it takes
    // fewer steps and stops at the other edge of the ±0.2 band.
    const float warm = wetBulb({24.0f, 60.0f}, search);
    const int warmSteps = search.evaluations;
    EXPECT_LT(search.estimate, 19.403);

    WetBulbSearch cold;
    const float coldValue = wetBulb({24.0f, 60.0f}, cold);
    EXPECT_LT(warmSteps, cold.evaluations);
    EXPECT_GT(std::fabs(warm - coldValue), 0.05);
    EXPECT_NEAR(warm, coldValue, 0.5);
}

TEST(FeaturesTest, SearchesWithTheirOwnStateDoNotMeet) {
    // Two loggers' records converted in turn: each search goes on from its own last estimate.
    WetBulbSearch a;
    WetBulbSearch b;
    const float first = wetBulb({25.0f, 60.0f}, a);
    wetBulb({5.0f, 90.0f}, b);
    const float again = wetBulb({25.0f, 60.0f}, a);
    EXPECT_EQ(a.evaluations, 1);
    EXPECT_FLOAT_EQ(again, first);
}

TEST(FeaturesTest, WetBulbSearchEndsAfter6001Evaluations) {
    // From 0 the estimate moves at most 0.1 per step: a far-off target hits the limit.
    WetBulbSearch search;
    const float wb = wetBulb({900.0f, 100.0f}, search);
    EXPECT_EQ(search.evaluations, 6001);
    EXPECT_TRUE(std::isfinite(wb));
}

TEST(FeaturesTest, NoValueRuleNeedsBothInputsMissing) {
    const ClimateInputs none{-49.0f, -49.0f};
    WetBulbSearch search{12.0, 0};
    EXPECT_EQ(dewPoint(none), -49.0f);
    EXPECT_EQ(heatIndex(none), -49.0f);
    EXPECT_EQ(wetBulb(none, search), -49.0f);
    EXPECT_EQ(wbgt(none, search).wbgt, -49.0f);
    EXPECT_EQ(search.estimate, 12.0);  // no search ran

    // Only one input missing: computed with the inputs as they are.
    const ClimateInputs one{-49.0f, 50.0f};
    EXPECT_NE(dewPoint(one), -49.0f);
    EXPECT_TRUE(std::isfinite(dewPoint(one)));
    EXPECT_NE(heatIndex(one), -49.0f);
    EXPECT_NE(wbgt(one, search).wbgt, -49.0f);
}

TEST(FeaturesTest, DewPointOfDryOrNegativeHumidityIsTheNoValueCode) {
    for (float rh : {0.0f, -0.5f, -30.0f, -49.0f}) {
        SCOPED_TRACE(rh);
        const ClimateInputs in{20.0f, rh};
        EXPECT_EQ(dewPoint(in), -49.0f);
        // The other quantities stay finite.
        WetBulbSearch search;
        EXPECT_TRUE(std::isfinite(heatIndex(in)));
        EXPECT_TRUE(std::isfinite(wbgt(in, search).wbgt));
    }
    // Just above zero is a real (very low) dew point.
    const float dew = dewPoint({20.0f, 0.5f});
    EXPECT_LT(dew, -40.0f);
    EXPECT_NE(dew, -49.0f);
}

}  // namespace
