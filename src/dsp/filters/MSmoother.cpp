/*
 * Filters samples through a biquad while its coefficients move gradually from one set to the next.
 * setCoefficients only stores a set; process or processPair picks it up at the start of a block,
 * then advances the glide once per sample until it arrives and runs the rest with fixed
 * coefficients. Position is the share of the way covered, from 0 at the start to 1 on arrival, and
 * it carries over between blocks with the filter states.
 */
#include "dsp/filters/MSmoother.h"

#include "dsp/filters/SectionHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// The glide ends when it is this close to its target; widened from single precision like the
// rate constant below, so the glide keeps its established length.
constexpr double glideThreshold = static_cast<double> (1e-6f);
constexpr double glideLimit = static_cast<double> (0.1f);
constexpr double glideAmount = 0.001;
constexpr double referenceRate = 44100.0;
} // namespace

void MSmoother::prepare (const juce::dsp::ProcessSpec& smoothingSpec) noexcept
{
    const auto amount = static_cast<float> (std::min (glideLimit, std::max (glideThreshold, glideAmount)));
    // The step scales with the smoothing rate: 44100 gives about 0.001 per sample, 24000 about
    // 0.000544.
    smoothingStep = static_cast<double> (amount) * smoothingSpec.sampleRate / referenceRate;
    position = 1.0;
    // The assigned set is kept, so coefficients given before preparation still take effect at the
    // first block, without a glide.
    from = to = inEffect = passThrough;
    firstUpdate = true;
    s1 = s2 = 0.0;
}

void MSmoother::setCoefficients (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    CoefficientSet set {}; // all zero for a0 = 0

    // Designs arrive normalised; dividing by 1 would change nothing.
    if (a0 == 1.0)
    {
        set = { b0, b1, b2, a1, a2 };
    }
    else if (a0 != 0.0)
    {
        // With a0 = 2, a b0 of 1 becomes 0.5. A NaN a0 also comes through here and makes the set
        // non-finite, so the check below drops it and the previously assigned set stays.
        const auto scale = 1.0 / a0;
        set = { b0 * scale, b1 * scale, b2 * scale, a1 * scale, a2 * scale };
    }

    // A set that is not finite would stay in every glide that starts from it: it never takes effect.
    if (std::all_of (set.begin(), set.end(), [] (double c) { return std::isfinite (c); }))
        assigned = set;
}

void MSmoother::reset() noexcept
{
    s1 = s2 = 0.0;
    firstUpdate = true;
}

void MSmoother::takeAssignedCoefficients() noexcept
{
    // Compared with the target, not the set in effect, so assigning the same set again during a
    // glide does not restart it. Of several sets assigned between two blocks, only the last
    // counts.
    if (assigned != to)
    {
        if (firstUpdate)
        {
            from = to = inEffect = assigned;
            position = 1.0;
        }
        else
        {
            // Starting from the set in effect, which may be partway through an earlier glide,
            // avoids a jump when the target changes again.
            from = inEffect;
            to = assigned;
            position = 0.0;
        }
    }

    firstUpdate = false;
}

void MSmoother::advanceGlide() noexcept
{
    // Each step covers a fixed share of the remaining distance, so the glide slows as it nears the
    // target. With a step of 0.001 the remainder after n samples is 0.999^n, which falls below the
    // threshold after about 13800 samples. Snapping to 1 then ends it, and callers can leave their
    // gliding loop.
    position += (1.0 - position) * smoothingStep;
    if (std::abs (1.0 - position) < glideThreshold)
        position = 1.0;

    // Blending a1 and a2 linearly keeps the filter stable at each point between two stable sets,
    // because the stable region of a biquad's (a1, a2) is a convex triangle.
    for (size_t i = 0; i < inEffect.size(); ++i)
        inEffect[i] = from[i] + (to[i] - from[i]) * position;
}

void MSmoother::process (double* samples, int numSamples) noexcept
{
    takeAssignedCoefficients();

    auto state1 = s1, state2 = s2;
    const auto filter = [&state1, &state2] (double x, const CoefficientSet& set)
    {
        const auto [b0, b1, b2, a1, a2] = set;
        const auto y = b0 * x + state1;
        // The order matters: state1 needs the old state2, so state2 is overwritten last.
        state1 = b1 * x - a1 * y + state2;
        state2 = b2 * x - a2 * y;
        return y;
    };

    int i = 0;
    // If the block ends first, position stays below 1 and the next block resumes the glide; the
    // second loop then has nothing to do.
    for (; i < numSamples && position < 1.0; ++i)
    {
        advanceGlide();
        samples[i] = filter (samples[i], inEffect);
    }

    // Once the glide has arrived the set in effect no longer changes.
    const auto settled = inEffect;
    for (; i < numSamples; ++i)
        samples[i] = filter (samples[i], settled);

    s1 = flushedState (state1);
    s2 = flushedState (state2);
}

void MSmoother::processPair (MSmoother& left, MSmoother& right, double* leftSamples, double* rightSamples, int numSamples) noexcept
{
    left.takeAssignedCoefficients();
    right.takeAssignedCoefficients();

    // Lane 0 carries the left channel and lane 1 the right, in states, coefficients and samples
    // alike.
    auto state1 = DoublePair::of (left.s1, right.s1);
    auto state2 = DoublePair::of (left.s2, right.s2);
    const auto filter = [&state1, &state2] (DoublePair x, const std::array<DoublePair, 5>& set)
    {
        const auto [b0, b1, b2, a1, a2] = set;
        const auto y = b0 * x + state1;
        state1 = b1 * x - a1 * y + state2;
        state2 = b2 * x - a2 * y;
        return y;
    };
    const auto inEffect = [&left, &right]
    {
        std::array<DoublePair, 5> set;
        for (size_t k = 0; k < set.size(); ++k)
            set[k] = DoublePair::of (left.inEffect[k], right.inEffect[k]);
        return set;
    };
    const auto run = [&] (int i, const std::array<DoublePair, 5>& set)
    {
        const auto y = filter (DoublePair::of (leftSamples[i], rightSamples[i]), set);
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];
    };

    // Each glide moves on only until it has arrived, as in process.
    int i = 0;
    // Runs while either side still glides; a side that has arrived contributes its unchanged set
    // to the pair.
    for (; i < numSamples && (left.position < 1.0 || right.position < 1.0); ++i)
    {
        for (auto* smoother : { &left, &right })
            if (smoother->position < 1.0)
                smoother->advanceGlide();
        run (i, inEffect());
    }

    const auto settled = inEffect();
    for (; i < numSamples; ++i)
        run (i, settled);

    // Each state returns to its own smoother, so blocks may alternate between processPair and
    // process.
    left.s1 = flushedState (state1[0]);
    left.s2 = flushedState (state2[0]);
    right.s1 = flushedState (state1[1]);
    right.s2 = flushedState (state2[1]);
}
