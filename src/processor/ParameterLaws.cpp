/*
 * Defines how parameter positions, values and typed text convert into each other. The Main Out law
 * joins a skewed middle range to a power curve below and a quadratic above, with an inverse for
 * each piece, and makeRange wraps it for JUCE. The other ranges reuse JUCE's mapping, some with
 * their own snapping. The text helpers wrap a parameter's own converters, trying its labels first
 * or replacing results that are not finite.
 */
#include "processor/ParameterLaws.h"

#include <cmath>
#include <cstdlib>

namespace
{
float pow10f (float exponent) { return std::pow (10.0f, exponent); }

// The float next to x on the side away from zero.
float awayFromZero (float x) { return std::nextafter (x, x < 0.0f ? -INFINITY : INFINITY); }

juce::String withoutSpacesLowerCase (const juce::String& text)
{
    return text.removeCharacters (" ").toLowerCase();
}
} // namespace

namespace MainOutLaw
{
// As amplitude gains, the core spans -24 to +12 dB and the whole law about -26 to +15 dB. The core
// is used only between the knees, near -21 and +10 dB, which fall at positions of about 0.090 and
// 0.894.
Law::Law()
    : core (pow10f (-1.2f), pow10f (0.6f), 0.0000001f, 0.48f, false),
      minGain (pow10f (awayFromZero (-1.3f))),
      maxGain (pow10f (0.75f))
{
    lowKneePosition = core.convertTo0to1 (core.snapToLegalValue (pow10f (awayFromZero (-1.05f))));
    highKneePosition = core.convertTo0to1 (core.snapToLegalValue (pow10f (0.5f)));
    // The knee gains are read back through the core rather than taken from the powers above, so
    // the outer segments meet exactly what the core returns there.
    lowKneeGain = core.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, lowKneePosition));
    highKneeGain = core.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, highKneePosition));

    const float span = core.end - core.start;
    const double skew = core.skew;
    const double slope = (double) span / skew;
    const double lowKnee = lowKneePosition;
    const double highKnee = highKneePosition;

    // The core is start + span * p^(1/skew), with slope (span/skew) * p^(1/skew - 1). This
    // exponent, about 1.39, gives the low power curve that same slope at the knee, so the law has
    // no kink there.
    lowExponent = std::pow (lowKnee, 1.0 / skew - 1.0) * slope * lowKnee / ((double) lowKneeGain - (double) minGain);
    // The core's slope at the high knee, scaled to t, which runs 0..1 over the rest of the travel.
    // The quadratic term then takes up what is left, so t = 1 lands on maxGain.
    highLinear = std::pow (highKnee, 1.0 / skew - 1.0) * slope * (1.0 - highKnee);
    highQuadratic = (double) maxGain - (double) highKneeGain - highLinear;
}

float Law::positionToValue (float p) const
{
    // Written as a negated comparison so that NaN also ends at the minimum; the two functions
    // below do the same.
    if (! (p > 0.0f))
        return minGain;
    if (p >= 1.0f)
        return maxGain;

    if (p >= lowKneePosition && p <= highKneePosition)
        return core.convertFrom0to1 (p);

    if (p < lowKneePosition)
    {
        const auto x = (float) ((double) minGain
                                + ((double) lowKneeGain - (double) minGain)
                                      * std::pow ((double) p / (double) lowKneePosition, lowExponent));
        // The limits keep rounding from carrying the segment past its ends, which could make the
        // curve step backwards at the knee.
        return x < minGain ? minGain : std::min (x, lowKneeGain);
    }

    // Position 0.95 gives t of about 0.53 and a gain of about 4.05; highSegmentToPosition turns
    // that back into 0.95.
    const double t = ((double) p - (double) highKneePosition) / (1.0 - (double) highKneePosition);
    const auto x = (float) ((t * highQuadratic + highLinear) * t + (double) highKneeGain);
    return x < highKneeGain ? highKneeGain : std::min (x, maxGain);
}

float Law::valueToPosition (float v) const
{
    if (! (v > minGain))
        return 0.0f;
    if (v >= maxGain)
        return 1.0f;

    if (v >= core.start && v <= core.end)
    {
        // The core's range reaches beyond the knees, so being inside it does not settle the
        // segment; the core's position does. A gain of 0.07 gives about 0.048, below the low knee,
        // so the low segment's inverse applies.
        const float n = core.convertTo0to1 (v);
        if (n >= lowKneePosition && n <= highKneePosition)
            return n;
        return n < lowKneePosition ? lowSegmentToPosition (v) : highSegmentToPosition (v);
    }

    return v < core.start ? lowSegmentToPosition (v) : highSegmentToPosition (v);
}

float Law::legalValue (float v) const
{
    if (! (v > minGain))
        return minGain;
    if (v >= maxGain)
        return maxGain;
    // Only gains within the core's range are snapped. The core would pull others to its own ends
    // and cut off the outermost travel.
    if (v >= core.start && v <= core.end)
        return core.snapToLegalValue (v);
    return v;
}

float Law::lowSegmentToPosition (float v) const
{
    // Held to 0..1 because a negative base with a fractional exponent would give NaN.
    const double r = juce::jlimit (0.0, 1.0, ((double) v - (double) minGain) / ((double) lowKneeGain - (double) minGain));
    const auto n = (float) ((double) lowKneePosition * std::pow (r, 1.0 / lowExponent));
    return n < 0.0f ? 0.0f : std::min (n, lowKneePosition);
}

float Law::highSegmentToPosition (float v) const
{
    const double d = std::max ((double) v - (double) highKneeGain, 0.0);
    // Root of highQuadratic t^2 + highLinear t = d, in the form that stays exact as highQuadratic -> 0.
    const double t = juce::jlimit (0.0, 1.0,
                                   2.0 * d / (std::sqrt (highLinear * highLinear + 4.0 * highQuadratic * d) + highLinear));
    const auto n = (float) ((double) highKneePosition + (1.0 - (double) highKneePosition) * t);
    return n < highKneePosition ? highKneePosition : std::min (n, 1.0f);
}

juce::NormalisableRange<float> makeRange()
{
    // The three functions share one immutable law, which lives as long as any copy of the range.
    const auto law = std::make_shared<const Law>();

    juce::NormalisableRange<float> range (
        law->minGain, law->maxGain,
        [law] (float, float, float p) { return law->positionToValue (p); },
        [law] (float, float, float v) { return law->valueToPosition (v); },
        [law] (float, float, float v) { return law->legalValue (v); });
    // For code that reads the field; snapping itself goes through legalValue. The skew stays 1
    // because the curve is already in the functions.
    range.interval = law->core.interval;
    range.skew = 1.0f;
    return range;
}
} // namespace MainOutLaw

// Snaps to the nearest grid point, or to the end if that is nearer, so an end off the grid can
// still be reached. From 0 to 1 in steps of 0.3, 0.97 rounds to 0.9 but lies closer to 1 and
// becomes 1. An interval of zero or less only limits the value.
float snapToParameterGrid (float start, float end, float v, float interval)
{
    float x = v;

    if (interval > 0.0f)
    {
        const float s = start + interval * std::floor ((v - start) / interval + 0.5f);
        x = std::abs (v - s) > std::abs (end - v) ? end : s;
    }

    if (x <= start || end <= start)
        return start;
    return std::min (x, end);
}

juce::NormalisableRange<float> makeFloatParameterRange (float start, float end, float interval, float skew)
{
    const juce::NormalisableRange<float> plain (start, end, interval, skew, false);

    juce::NormalisableRange<float> range (
        start, end,
        [plain] (float, float, float p) { return plain.convertFrom0to1 (p); },
        [plain] (float, float, float v) { return plain.convertTo0to1 (v); },
        [interval] (float s, float e, float v) { return snapToParameterGrid (s, e, v, interval); });
    range.interval = interval;
    range.skew = skew;
    return range;
}

juce::NormalisableRange<float> makeLimiterReleaseRange()
{
    // The geometric mean of 1 and 300, about 17.3. The skew, about 0.24, places it at position
    // 0.5.
    const float centre = std::sqrt (300.0f);
    const float skew = std::log (0.5f) / std::log ((centre - 1.0f) / 299.0f);
    return { 1.0f, 300.0f, 0.1f, skew, false };
}

// Tries the parameter's own labels, then its parser, then common words, then a whole number.
// Spaces and case are ignored, except that the parser gets the text untouched.
TextToValue makeBoolLabelMatcher (ValueToText valueToText, TextToValue textToValue)
{
    return [valueToText, textToValue] (const juce::String& text) -> float
    {
        const auto t = withoutSpacesLowerCase (text);

        if (valueToText)
        {
            const auto on = withoutSpacesLowerCase (valueToText (1.0f, 1024));
            const auto off = withoutSpacesLowerCase (valueToText (0.0f, 1024));

            // Equal labels cannot tell the states apart, so they are skipped.
            if (on != off)
            {
                if (t == on)
                    return 1.0f;
                if (t == off)
                    return 0.0f;
            }
        }

        if (textToValue)
            return textToValue (text);

        if (t == "on" || t == "yes" || t == "true")
            return 1.0f;
        if (t == "off" || t == "no" || t == "false")
            return 0.0f;
        // Reads leading digits only: "2" is on, while "0.7" and unknown words are off.
        return std::atoi (t.toRawUTF8()) != 0 ? 1.0f : 0.0f;
    };
}

// Finds the step whose displayed text matches. The interval must not be zero and valueToText must
// be callable, as neither is checked.
TextToValue makeSteppedTextParser (ValueToText valueToText, TextToValue textToValue,
                                   float start, float end, float interval)
{
    return [valueToText, textToValue, start, end, interval] (const juce::String& text) -> float
    {
        const auto t = withoutSpacesLowerCase (text);
        // Rounded rather than truncated, since a quotient just under a whole number would lose the
        // last step. From 0 to 1 by 0.25 gives 4, so five values are tried.
        const auto steps = (int) std::nearbyint ((end - start) / interval);

        int matches = 0;
        float matched = 0.0f;

        for (int k = 0; k <= steps; ++k)
        {
            const float v = std::min (start + (float) k * interval, end);
            if (withoutSpacesLowerCase (valueToText (v, 1024)) == t)
            {
                ++matches;
                matched = v;
            }
        }

        // Text shown by several steps is ambiguous and goes to the parser, as does text shown by
        // none.
        if (matches == 1)
            return matched;
        if (textToValue)
            return textToValue (text);
        return text.getFloatValue();
    };
}

// The mirror is kept as a bare pointer and must outlive the returned function. Its value replaces
// a result that is not finite; with no mirror, or one that is not finite either, the result is 0.
TextToValue makeNonFiniteTextGuard (TextToValue textToValue, const std::atomic<float>* mirror)
{
    return [textToValue, mirror] (const juce::String& text) -> float
    {
        const float r = textToValue ? textToValue (text) : text.trim().getFloatValue();
        if (std::isfinite (r))
            return r;

        const float current = mirror != nullptr ? mirror->load() : 0.0f;
        return std::isfinite (current) ? current : 0.0f;
    };
}

// Zero, negative and very small gains all give the floor.
float gainToDecibels (float gain, float floorDecibels)
{
    return juce::Decibels::gainToDecibels (gain, floorDecibels);
}
