/*
 * Checks the functions that turn a host's 0 to 1 position into a parameter value and back, snap
 * values to legal ones, read typed text and convert gain to decibels. Ranges and parsers are built
 * by factory functions and then called as a host would call them. Exact comparison is used where a
 * result must be one particular float, and a tolerance where rounding may differ.
 */
#include "processor/ParameterLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float notANumber = std::numeric_limits<float>::quiet_NaN();

struct PositionCase
{
    float position;
    float value;
    // Set per case because the spacing of floats grows with their size: about 4e-9 near 0.05 and
    // 5e-7 near 5.6.
    float tolerance;
};
} // namespace

TEST (MainOutLaw, MapsPositionsToTheDocumentedGains)
{
    const auto range = MainOutLaw::makeRange();

    // The ends of the range are -26 dB and +15 dB, written as gains.
    for (const auto& c : { PositionCase { 0.0f, 0.05011871f, 5e-9f }, PositionCase { 1.0f, 5.6234131f, 5e-7f },
                           PositionCase { 0.25f, 0.2812532f, 2e-6f }, PositionCase { 0.75f, 2.2147515f, 2e-6f } })
        EXPECT_NEAR (range.convertFrom0to1 (c.position), c.value, c.tolerance) << "position " << c.position;

    EXPECT_NEAR (range.convertTo0to1 (1.0f), 0.5032f, 1e-4f);
}

TEST (MainOutLaw, KneesSitWhereTheLawSaysAndSegmentsMeetTheCoreWithItsSlope)
{
    const MainOutLaw::Law law;
    EXPECT_NEAR (law.lowKneePosition, 0.09010588f, 1e-6f);
    EXPECT_NEAR (law.highKneePosition, 0.89357072f, 1e-6f);
    // The low knee is -21 dB and the high one +10 dB.
    EXPECT_NEAR (law.lowKneeGain, 0.08912513f, 1e-6f);
    EXPECT_NEAR (law.highKneeGain, 3.1622775f, 1e-5f);
    EXPECT_NEAR (law.lowExponent, 1.390231, 1e-5);
    EXPECT_NEAR (law.highLinear, 0.769021, 1e-5);
    EXPECT_NEAR (law.highQuadratic, 1.692115, 1e-5);

    const auto range = MainOutLaw::makeRange();
    const float h = 2e-4f;
    // Compares the slope just below each knee with the slope just above it. A ratio within 1% of
    // one means that the curve has no visible corner there.
    for (const float knee : { law.lowKneePosition, law.highKneePosition })
    {
        const float below = (range.convertFrom0to1 (knee) - range.convertFrom0to1 (knee - h)) / h;
        const float above = (range.convertFrom0to1 (knee + h) - range.convertFrom0to1 (knee)) / h;
        EXPECT_NEAR (below / above, 1.0f, 0.01f) << "knee " << knee;
    }
}

TEST (MainOutLaw, RoundTripsEveryPositionAndNeverFalls)
{
    const auto range = MainOutLaw::makeRange();
    float previous = 0.0f;

    for (int i = 0; i <= 10000; ++i)
    {
        const float p = (float) i / 10000.0f;
        const float v = range.convertFrom0to1 (p);
        EXPECT_GE (v, previous) << "position " << p;
        // Positions 0.0001 apart must come back to within 1e-7, so the curve cannot have a flat
        // stretch either.
        EXPECT_NEAR (range.convertTo0to1 (v), p, 1e-7f) << "position " << p;
        previous = v;
    }
}

TEST (MainOutLaw, ClampsAndSnapsValuesOutsideItsBounds)
{
    const auto range = MainOutLaw::makeRange();

    // The bounds as printed (8 digits) are within one float step of the law's own.
    for (const float v : { range.start, 0.0f, -1.0f, notANumber })
    {
        EXPECT_EQ (range.convertTo0to1 (v), 0.0f) << v;
        EXPECT_NEAR (range.snapToLegalValue (v), 0.05011871f, 5e-9f) << v;
    }
    for (const float v : { range.end, 100.0f })
    {
        EXPECT_EQ (range.convertTo0to1 (v), 1.0f) << v;
        EXPECT_NEAR (range.snapToLegalValue (v), 5.6234131f, 5e-7f) << v;
    }
    // A value inside the bounds comes back unchanged, as this law has no step grid.
    EXPECT_EQ (range.snapToLegalValue (0.06f), 0.06f);
    EXPECT_EQ (range.convertFrom0to1 (notANumber), range.start);
}

struct SnapCase
{
    float value;
    float expected;
};

TEST (FloatParameterRange, SnapsToTheGridWithTheEndAlwaysReachable)
{
    const auto range = makeFloatParameterRange (std::pow (10.0f, -0.95f), std::pow (10.0f, 0.3f), 0.001f, 1.0f);

    // The grid counts from the start, 0.1122018, so its last point is 1883 steps up at 1.9952018,
    // just short of the end at 1.9952623. 1.995 goes to that grid point, while 1.99524 lies nearer
    // to the end and goes there.
    for (const auto& c : { SnapCase { 1.995f, 1.9952019f }, SnapCase { 1.99524f, 1.9952624f },
                           SnapCase { 2.5f, 1.9952624f }, SnapCase { 0.05f, 0.11220185f } })
        EXPECT_FLOAT_EQ (range.snapToLegalValue (c.value), c.expected) << c.value;
}

TEST (FloatParameterRange, MapsExactlyLikeThePlainSkewedRange)
{
    const juce::NormalisableRange<float> plain (15.0f, 500.0f, 1.0f, 0.8f);
    const auto range = makeFloatParameterRange (15.0f, 500.0f, 1.0f, 0.8f);

    // The special snapping must not affect the conversions, so they have to equal those of the
    // plain range exactly.
    for (float p = 0.0f; p <= 1.0f; p += 0.01f)
        EXPECT_EQ (range.convertFrom0to1 (p), plain.convertFrom0to1 (p));
    for (float v = 15.0f; v <= 500.0f; v += 7.0f)
        EXPECT_EQ (range.convertTo0to1 (v), plain.convertTo0to1 (v));
}

TEST (LimiterReleaseRange, CentresOnSqrt300AndSnapsToTenths)
{
    const auto range = makeLimiterReleaseRange();
    // The skew puts 17.3205 at the middle of 1 to 300: log(0.5) / log(16.3205 / 299) is 0.23836.
    EXPECT_NEAR (range.skew, 0.2383570f, 1e-6f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 17.3205f, 1e-3f);

    for (const auto& c : { SnapCase { 17.36f, 17.4f }, SnapCase { 299.96f, 300.0f }, SnapCase { 0.5f, 1.0f } })
        EXPECT_NEAR (range.snapToLegalValue (c.value), c.expected, 1e-4f) << c.value;
}

TEST (TextParsers, BoolLabelsDecideBeforeTheNumberParser)
{
    const ValueToText labels = [] (float v, int) { return v != 0.0f ? juce::String ("Class A") : juce::String ("Off Mode"); };
    const auto parse = makeBoolLabelMatcher (labels, {});

    EXPECT_EQ (parse ("class a"), 1.0f);
    // Labels match without regard to case or spaces. Text that matches neither label is read as a
    // word such as yes or false, then as a number, where anything but zero means on.
    EXPECT_EQ (parse ("OFFMODE"), 0.0f);
    EXPECT_EQ (parse ("yes"), 1.0f);
    EXPECT_EQ (parse ("false"), 0.0f);
    EXPECT_EQ (parse (" 7 dB"), 1.0f);
    EXPECT_EQ (parse ("0"), 0.0f);

    // Equal labels are skipped: the number decides.
    const auto sameLabels = makeBoolLabelMatcher ([] (float, int) { return juce::String(); }, {});
    EXPECT_EQ (sameLabels ("2"), 1.0f);
    EXPECT_EQ (sameLabels (""), 0.0f);
}

TEST (TextParsers, SteppedParserTakesAUniqueLabelAndFallsBackOnAmbiguity)
{
    const ValueToText labels = [] (float v, int)
    {
        const char* names[] = { "DI", "Mid", "Side", "Mid" };
        // The parser may ask only for steps 0 to 3, since a larger value would read past the four
        // names.
        return juce::String (names[(int) v]);
    };
    // Adding 100 marks answers from the fallback: "mid" holds no digits and gives 0 + 100, and "1"
    // gives 101.
    const TextToValue number = [] (const juce::String& t) { return t.getFloatValue() + 100.0f; };
    const auto parse = makeSteppedTextParser (labels, number, 0.0f, 3.0f, 1.0f);

    EXPECT_EQ (parse ("d i"), 0.0f);
    EXPECT_EQ (parse ("SIDE"), 2.0f);
    EXPECT_EQ (parse ("mid"), 100.0f); // two steps carry this label
    EXPECT_EQ (parse ("1"), 101.0f);
}

TEST (TextParsers, NonFiniteGuardKeepsTheMirrorValue)
{
    std::atomic<float> mirror { 42.0f };
    const auto guard = makeNonFiniteTextGuard ([] (const juce::String& t) -> float { return t == "inf" ? INFINITY : notANumber; }, &mirror);
    EXPECT_EQ (guard ("inf"), 42.0f);
    EXPECT_EQ (guard ("nan"), 42.0f);

    // The guard keeps a pointer and reads the mirror on each call, so the mirror must outlive it.
    // When the mirror is not finite either, the answer is 0.
    mirror = notANumber;
    EXPECT_EQ (guard ("inf"), 0.0f);

    const auto plain = makeNonFiniteTextGuard ({}, &mirror);
    EXPECT_EQ (plain ("  12.5 "), 12.5f);
}

TEST (GainToDecibels, FloorsAtTheGivenLimit)
{
    EXPECT_EQ (gainToDecibels (0.0f, -100.0f), -100.0f);
    EXPECT_EQ (gainToDecibels (-1.0f, -100.0f), -100.0f);
    EXPECT_EQ (gainToDecibels (1.0f, -100.0f), 0.0f);
    EXPECT_NEAR (gainToDecibels (0.5f, -100.0f), -6.0206f, 1e-4f);
    // A gain of 0.000001 is -120 dB, so the floor applies to small positive gains as well as to
    // zero and negative ones, which have no logarithm.
    EXPECT_EQ (gainToDecibels (0.000001f, -100.0f), -100.0f);
}
