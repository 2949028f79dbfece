/*
 * Checks how MSmoother moves from one set of biquad coefficients to the next. The first set after
 * prepare() or reset() applies at once; a later one is approached by a fixed fraction of the
 * remaining distance per sample. The fixture prepares a fresh mono smoother for each test, and its
 * helpers assign sets, run samples and compare impulse responses with a reference filter. The last
 * tests feed values that are not finite, as coefficients and as signal.
 */
#include "dsp/FilterTestSupport.h"

#include "dsp/filters/MSmoother.h"

#include <gtest/gtest.h>

#include <limits>

using namespace FilterTestSupport;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

const MatchedDesigns::BiquadCoefficients lowPass = MatchedDesigns::designLowPassOnePoint (44100, 2000, butterworthQ);
const MatchedDesigns::BiquadCoefficients highPass = MatchedDesigns::designHighPass (44100, 300, butterworthQ);

// k = float(0.001) * rate / 44100.
double expectedStep (double smoothingRate) { return 0.0010000000474974513 * smoothingRate / 44100.0; }

class MSmootherGlide : public testing::Test
{
protected:
    void SetUp() override { smoother.prepare ({ 44100.0, 512, 1 }); }

    // Designed coefficients are already normalised, hence the a0 of 1.0.
    void assign (const MatchedDesigns::BiquadCoefficients& c) { smoother.setCoefficients (c.b0, c.b1, c.b2, 1.0, c.a1, c.a2); }

    // Takes the samples by value and returns the processed copy, so a caller can still use its
    // input as the reference.
    std::vector<double> run (std::vector<double> samples)
    {
        smoother.process (samples.data(), static_cast<int> (samples.size()));
        return samples;
    }

    static std::vector<double> impulse (int length)
    {
        std::vector<double> x (static_cast<size_t> (length), 0.0);
        x[0] = 1.0;
        return x;
    }

    // A low-pass in effect, its state decayed to exactly zero (it is flushed below 1e-8), then a
    // high-pass assigned.
    void startChangeFromLowPassToHighPass()
    {
        assign (lowPass);
        run (impulse (10));
        run (std::vector<double> (20000, 0.0));
        // Nothing is processed after this, so the next sample a test runs is the first step of the
        // glide.
        assign (highPass);
    }

    // Needs a zero filter state and a settled set. At 1e-14 even one step of a glide, about a
    // thousandth of the way, would show.
    void expectImpulseResponseOf (const MatchedDesigns::BiquadCoefficients& c)
    {
        const auto x = impulse (300);
        EXPECT_LT (largestDifference (run (x), filterReference (fromBiquad (c), x)), 1e-14);
    }

    MSmoother smoother;
};
} // namespace

TEST (MSmoother, SmoothingStepFollowsTheSmoothingRate)
{
    for (auto rate : { 44100.0, 11025.0, 48000.0, 12000.0 })
    {
        MSmoother smoother;
        smoother.prepare ({ rate, 256, 1 });
        EXPECT_DOUBLE_EQ (smoother.getSmoothingStep(), expectedStep (rate)) << rate;
    }
}

TEST_F (MSmootherGlide, FirstSetAfterPreparationTakesEffectAtOnce)
{
    assign (lowPass);
    expectImpulseResponseOf (lowPass);
    EXPECT_EQ (smoother.getGlidePosition(), 1.0);
}

TEST_F (MSmootherGlide, LaterSetGlidesGeometricallyAndArrivesWithinAMillionth)
{
    startChangeFromLowPassToHighPass();

    // Position after n samples: 1 - (1 - k)^n, until that is within the threshold; then exactly 1.
    const auto k = smoother.getSmoothingStep();
    // The threshold is the float 1e-6 widened to double. At 44.1 kHz the glide gets there after
    // about 13,809 samples, roughly 0.31 s.
    const auto threshold = static_cast<double> (1e-6f);
    double sample = 0.0;
    for (int n = 1;; ++n)
    {
        smoother.process (&sample, 1);
        const auto remaining = std::pow (1.0 - k, n);
        if (remaining < threshold)
        {
            EXPECT_EQ (smoother.getGlidePosition(), 1.0) << n;
            break;
        }
        ASSERT_NEAR (smoother.getGlidePosition(), 1.0 - remaining, 1e-12) << n;
    }
}

TEST_F (MSmootherGlide, CoefficientsInEffectAreInterpolatedBetweenTheSets)
{
    startChangeFromLowPassToHighPass();

    // From a zero state the first output sample is b0 in effect times the input.
    const auto k = smoother.getSmoothingStep();
    const auto y = run (impulse (1));
    // The position advances before the sample is filtered: the first output already sits one step
    // k towards the high-pass.
    EXPECT_NEAR (y[0], lowPass.b0 + (highPass.b0 - lowPass.b0) * k, 1e-15);
}

TEST_F (MSmootherGlide, CoefficientsAreNormalisedByA0AndAZeroA0GivesSilence)
{
    smoother.setCoefficients (2.0 * lowPass.b0, 2.0 * lowPass.b1, 2.0 * lowPass.b2, 2.0, 2.0 * lowPass.a1, 2.0 * lowPass.a2);
    expectImpulseResponseOf (lowPass);

    MSmoother zeroed;
    zeroed.prepare ({ 44100.0, 512, 1 });
    // Dividing by this a0 would give infinities; the coefficients must become zero instead, so
    // noise goes in and exact zeros come out.
    zeroed.setCoefficients (1.0, 0.5, 0.25, 0.0, 0.1, 0.1);
    auto samples = whiteNoise (50, 4);
    zeroed.process (samples.data(), 50);
    for (auto s : samples)
        EXPECT_EQ (s, 0.0);
}

TEST_F (MSmootherGlide, AfterResetTheSameSetStillEndsTheFirstUpdateSoTheNextChangeGlides)
{
    assign (lowPass);
    run (impulse (1));
    smoother.reset();
    run (std::vector<double> (5, 0.0)); // the same set: nothing new, but the first update is over
    assign (highPass);
    run (std::vector<double> (1, 0.0));
    // One sample into a glide the position equals one step. Had the first update still been
    // pending, the high-pass would have applied at once and the position would be 1.
    EXPECT_NEAR (smoother.getGlidePosition(), smoother.getSmoothingStep(), 1e-15);
}

TEST_F (MSmootherGlide, AfterResetANewSetTakesEffectAtOnce)
{
    assign (lowPass);
    run (impulse (1));
    assign (highPass);
    // Leaves the glide about 9.5 % of the way (1 - 0.999^100), so reset() has an unfinished change
    // to drop.
    run (std::vector<double> (100, 0.0));
    smoother.reset();

    const auto changed = MatchedDesigns::designHighPass (44100, 1200, butterworthQ);
    assign (changed);
    expectImpulseResponseOf (changed);
}

TEST_F (MSmootherGlide, UnassignedSmootherPassesTheSignalThrough)
{
    const auto x = whiteNoise (64, 5);
    EXPECT_EQ (run (x), x);
}

// A set that is not finite would stay in every glide that starts from it.
TEST_F (MSmootherGlide, ASetThatIsNotFiniteNeverTakesEffect)
{
    struct Set
    {
        const char* what;
        double b0, b1, b2, a0, a1, a2;
    };
    // The last row is finite as given: 1e-310 is a subnormal double, but its inverse, 1e310,
    // exceeds the largest double of about 1.8e308. Testing the inputs alone would not catch it.
    const Set sets[] = {
        { "a NaN", notANumber, 0.0, 0.0, 1.0, 0.0, 0.0 },
        { "an infinity", 1.0, 0.0, 0.0, 1.0, -infinity, 0.0 },
        { "a NaN a0", 1.0, 0.0, 0.0, notANumber, 0.0, 0.0 },
        { "an a0 whose inverse overflows", 1.0, 0.0, 0.0, 1.0e-310, 0.0, 0.0 },
    };

    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.what);
        // Clears the state left by the previous case and lets the low-pass apply at once, so the
        // bad set arrives as a later change.
        smoother.prepare ({ 44100.0, 512, 1 });
        assign (lowPass);
        smoother.setCoefficients (set.b0, set.b1, set.b2, set.a0, set.a1, set.a2);
        expectImpulseResponseOf (lowPass);
    }
}

TEST_F (MSmootherGlide, AStateThatIsNotFiniteIsClearedAfterTheRun)
{
    for (const double notFinite : { notANumber, infinity })
    {
        SCOPED_TRACE (notFinite);
        assign (lowPass);
        // The bad value enters the recursion and would spoil each later output. Clearing happens
        // once the run ends, so the next run must start from a zero state with the low-pass still
        // in effect.
        run ({ 1.0, notFinite, 0.5 });
        expectImpulseResponseOf (lowPass);
    }
}
