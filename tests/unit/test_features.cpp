// Derived climate quantities: dew point, heat index, wet bulb (stateful stepping search), WBGT.
#include <gtest/gtest.h>

#include <cmath>

#include "DomainTest.h"

#include "measure/Features.h"

namespace {

constexpr double kTol = 0.01;

class FeaturesTest : public vrxtest::DomainTest {
protected:
    static void set(float t, float rh) {
        ClimateValues.AirTemperature = t;
        ClimateValues.RelativeHumidity = rh;
    }
};

struct Example {
    float t, rh;
    double dew, heat;  // NAN: not given
};

TEST_F(FeaturesTest, DewPointAndHeatIndexExamples) {
    const Example cases[] = {
        {25.0f, 60.0f, 16.68, 25.99},
        {30.0f, 70.0f, 23.92, 35.04},
        {35.0f, 80.0f, NAN, 56.55},
        // The regression applies outside its usual range too.
        {0.0f, 50.0f, -9.17, 67.08},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.t << " °C, " << c.rh << " %");
        set(c.t, c.rh);
        dewPoint();
        heatIndex();
        if (!std::isnan(c.dew)) {
            EXPECT_NEAR(ClimateValues.DewPoint, c.dew, kTol);
        }
        EXPECT_NEAR(ClimateValues.HeatIndex, c.heat, kTol);
    }
}

TEST_F(FeaturesTest, WetBulbFromAColdStart) {
    set(25.0f, 60.0f);
    wetBulb();
    EXPECT_NEAR(ClimateValues.WetBulb, 19.60, kTol);
    EXPECT_EQ(ClimateValues.WetBulbEvaluations, 837);
    EXPECT_NEAR(ClimateValues.WetBulbEstimate, 19.403, 1e-6);

    // WBGT right after: the search stops at once, so it uses that same wet-bulb value.
    const float wb = ClimateValues.WetBulb;
    wbgt();
    EXPECT_EQ(ClimateValues.WetBulbEvaluations, 1);
    EXPECT_FLOAT_EQ(ClimateValues.WetBulb, wb);
    EXPECT_FLOAT_EQ(ClimateValues.Wbgt, static_cast<float>(0.7 * wb + 0.3 * 25.0));
    EXPECT_NEAR(ClimateValues.Wbgt, 21.22, kTol);

    ClimateValues = ClimateValuesRecord{};
    set(0.0f, 50.0f);
    wetBulb();
    EXPECT_NEAR(ClimateValues.WetBulb, -3.01, kTol);
}

TEST_F(FeaturesTest, WetBulbSearchStartsFromThePreviousEstimate) {
    set(25.0f, 60.0f);
    wetBulb();
    ASSERT_NEAR(ClimateValues.WetBulbEstimate, 19.403, 1e-6);

    // The same input again: one evaluation, estimate unchanged.
    wetBulb();
    EXPECT_EQ(ClimateValues.WetBulbEvaluations, 1);
    EXPECT_NEAR(ClimateValues.WetBulbEstimate, 19.403, 1e-6);

    // A cooler reading: the search comes down from 19.403 instead of up from 0, so it takes
    // fewer steps and stops at the other edge of the ±0.2 band.
    set(24.0f, 60.0f);
    wetBulb();
    const int warmSteps = ClimateValues.WetBulbEvaluations;
    const float warm = ClimateValues.WetBulb;
    EXPECT_LT(ClimateValues.WetBulbEstimate, 19.403);

    ClimateValues = ClimateValuesRecord{};
    set(24.0f, 60.0f);
    wetBulb();
    const int coldSteps = ClimateValues.WetBulbEvaluations;
    const float cold = ClimateValues.WetBulb;
    EXPECT_LT(warmSteps, coldSteps);
    EXPECT_GT(std::fabs(warm - cold), 0.05);
    EXPECT_NEAR(warm, cold, 0.5);
}

TEST_F(FeaturesTest, WetBulbSearchEndsAfter6001Evaluations) {
    // From 0 the estimate moves at most 0.1 per step: a far-off target hits the limit.
    set(900.0f, 100.0f);
    wetBulb();
    EXPECT_EQ(ClimateValues.WetBulbEvaluations, 6001);
    EXPECT_TRUE(std::isfinite(ClimateValues.WetBulb));
}

TEST_F(FeaturesTest, NoValueRuleNeedsBothInputsMissing) {
    set(-49.0f, -49.0f);
    ClimateValues.WetBulbEstimate = 12.0;
    dewPoint();
    heatIndex();
    wetBulb();
    wbgt();
    EXPECT_EQ(ClimateValues.DewPoint, -49.0f);
    EXPECT_EQ(ClimateValues.HeatIndex, -49.0f);
    EXPECT_EQ(ClimateValues.WetBulb, -49.0f);
    EXPECT_EQ(ClimateValues.Wbgt, -49.0f);
    EXPECT_EQ(ClimateValues.WetBulbEstimate, 12.0);  // no search ran

    // Only one input missing: computed with the inputs as they are.
    set(-49.0f, 50.0f);
    dewPoint();
    heatIndex();
    wbgt();
    EXPECT_NE(ClimateValues.DewPoint, -49.0f);
    EXPECT_TRUE(std::isfinite(ClimateValues.DewPoint));
    EXPECT_NE(ClimateValues.HeatIndex, -49.0f);
    EXPECT_NE(ClimateValues.Wbgt, -49.0f);
}

TEST_F(FeaturesTest, DewPointOfDryOrNegativeHumidityIsTheNoValueCode) {
    for (float rh : {0.0f, -0.5f, -30.0f, -49.0f}) {
        SCOPED_TRACE(rh);
        set(20.0f, rh);
        dewPoint();
        EXPECT_EQ(ClimateValues.DewPoint, -49.0f);
        // The other quantities stay finite.
        heatIndex();
        wbgt();
        EXPECT_TRUE(std::isfinite(ClimateValues.HeatIndex));
        EXPECT_TRUE(std::isfinite(ClimateValues.Wbgt));
    }
    // Just above zero is a real (very low) dew point.
    set(20.0f, 0.5f);
    dewPoint();
    EXPECT_LT(ClimateValues.DewPoint, -40.0f);
    EXPECT_NE(ClimateValues.DewPoint, -49.0f);
}

}  // namespace
