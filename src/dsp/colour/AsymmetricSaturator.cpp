/*
 * Shapes audio one sample at a time, or a steady stereo run in pieces, through pre-emphasis, a
 * level-following bias, an antialiased curve and output filters. Control starts with a stored
 * amount. The ramp glides toward it, each call to advance turns the ramp's value into gains, and
 * the sample functions then read those gains. Both channels live as two lanes of one state set, so
 * the single-channel, pair and run paths share the same arithmetic. Prepare must come first, and
 * advance must return true before a sample is processed, unless the steady-run path is used.
 */
#include "dsp/colour/AsymmetricSaturator.h"

#include "dsp/core/DoublePairMath.h"
#include "dsp/core/VectorInstructions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Dividing by the step magnifies rounding in the antiderivative: an error near 1e-16 over a step
// of 1e-6 already becomes about 1e-10 in the output.
constexpr double smallestArgumentStep = 0.000001;
constexpr double smallestActivityLevel = 0.000001;

DoublePair both (double x) noexcept
{
    return DoublePair::both (x);
}

// States this small are set to 0, so that silence decays to exact zero and never through denormal
// numbers; far below any signal, they leave the response untouched.
DoublePair flushed (DoublePair state) noexcept
{
    // The choice is made for each lane, so one silent channel can be zeroed while the other keeps
    // its state.
    return pairMath::select ((pairMath::Bits) (pairMath::abs (state).v < 1.0e-30), both (0.0), state);
}

double decibelsToGain (double decibels) noexcept
{
    return std::pow (10.0, decibels / 20.0);
}

namespace curveKernels
{
// The kernel header is compiled into a baseline and an avx namespace. The single-pair wrappers
// below use the baseline one, and processSteadyRun picks between them at run time.
#define Q19_VECTOR_KERNELS "dsp/colour/AsymmetricCurveKernels.h"
#include "dsp/core/BothVectorWidths.h"
#undef Q19_VECTOR_KERNELS
} // namespace curveKernels

DoublePair shapeOf (DoublePair v) noexcept
{
    return { curveKernels::baseline::shapeOf (v.v) };
}

DoublePair antiderivativeOf (DoublePair v) noexcept
{
    return { curveKernels::baseline::antiderivativeOf (v.v) };
}

// The doubles of an array of pairs, lane 0 of the first pair first.
double* lanesOf (DoublePair* pairs) noexcept
{
    // Relies on a pair being exactly two adjacent doubles, so n pairs read as 2n doubles with the
    // channels interleaved.
    return reinterpret_cast<double*> (pairs);
}
} // namespace

void AsymmetricSaturator::prepare (double sampleRate) noexcept
{
    // Yields the feedback factor for updates of the form state = x + c * (state - x). At 48000 Hz,
    // 180 Hz gives exp(-0.02356), about 0.977; a lower frequency gives a factor nearer 1 and a
    // slower filter.
    const auto onePole = [sampleRate] (double frequency) { return std::exp (-juce::MathConstants<double>::twoPi * frequency / sampleRate); };
    c180 = onePole (180.0);
    c8 = onePole (8.0);
    c10 = onePole (10.0);
    c6000 = onePole (6000.0);

    amountRamp.reset (static_cast<int> (std::floor (0.05 * sampleRate)));
    useAvx = VectorInstructions::useAvx();
    snapToStoredAmount();
}

void AsymmetricSaturator::setTargetAmount (double amount) noexcept
{
    // The comparison is false for a non-number, which therefore takes the 0.0 branch and never
    // reaches the ramp.
    storedAmount = amount > 0.0 ? std::min (amount, 1.0) : 0.0;
    amountRamp.setTargetValue (storedAmount);
}

void AsymmetricSaturator::snapToStoredAmount() noexcept
{
    amountRamp.setCurrentAndTargetValue (storedAmount);
    // Cleared first so that a stored amount of 0 leaves the saturator out; only the reset below
    // switches it on again, and that also recomputes the gains from amountInUse.
    active = false;
    amountInUse = storedAmount;
    clearChannelStates();

    if (amountInUse > 0.0)
        reset();
}

void AsymmetricSaturator::reset() noexcept
{
    clearChannelStates();
    active = true;
    updateCoefficients();
}

void AsymmetricSaturator::clearChannelStates() noexcept
{
    channelStates = {};
}

void AsymmetricSaturator::ChannelStates::takeLane (const ChannelStates& other, int lane) noexcept
{
    // Every DoublePair state must be listed here. One left out would never advance through
    // process, which keeps only what this copies.
    for (auto member : { &ChannelStates::inputLowPass, &ChannelStates::envelope, &ChannelStates::previousArgument,
                         &ChannelStates::previousAntiderivative, &ChannelStates::dcLowPass, &ChannelStates::lowShelfLowPass,
                         &ChannelStates::highShelfLowPass })
        (this->*member).v[lane] = (other.*member).v[lane];
    firstSample[(size_t) lane] = other.firstSample[(size_t) lane];
}

void AsymmetricSaturator::updateCoefficients() noexcept
{
    const auto x = amountInUse;
    // The shelves add a scaled low-pass to the signal, so the gain minus 1 is stored. At x = 1,
    // kCut is about -0.499, leaving lows at 0.501 and highs at 1.
    kCut = decibelsToGain (-6.0 * x) - 1.0;
    kDrive = decibelsToGain (18.0 * x);
    kBias = x / 2.0;
    kOut = decibelsToGain (-6.5 * x);
    kBoost = decibelsToGain (3.0 * x) - 1.0;
    kTop = 1.0 - 0.7 * x;

    // A smoothstep fades the wet part in over amounts 0 to 0.2, so leaving zero makes no jump: x =
    // 0.1 gives t = 0.5 and kWet = 0.5, and from 0.2 upward kWet is 1.
    const auto t = std::min (x / 0.2, 1.0);
    kWet = t * t * (3.0 - 2.0 * t);
}

bool AsymmetricSaturator::advance() noexcept
{
    // Read before the ramp moves, because its last step ends the smoothing yet still delivers a
    // new value that needs new coefficients.
    const bool rampMoving = amountRamp.isSmoothing();
    amountInUse = amountRamp.getNextValue();

    if (amountInUse <= 0.0)
    {
        active = false;
        return false;
    }

    // Coming back from zero starts with cleared states, so filter memory from before the pause is
    // not heard.
    if (! active)
        reset();
    else if (rampMoving)
        updateCoefficients();

    return true;
}

double AsymmetricSaturator::process (double input, int channel, double drive, double makeup) noexcept
{
    const int lane = channel == 0 ? 0 : 1;
    // The step runs both lanes on a copy with the same input, and only the requested lane is kept.
    // The other channel's filters and first-sample flag stay as they were.
    auto updated = channelStates;
    const auto output = step (updated, both (input), both (drive), both (makeup));
    channelStates.takeLane (updated, lane);
    return output[lane];
}

DoublePair AsymmetricSaturator::processPair (DoublePair input, DoublePair drive, DoublePair makeup) noexcept
{
    return step (channelStates, input, drive, makeup);
}

DoublePair AsymmetricSaturator::step (ChannelStates& state, DoublePair input, DoublePair drive, DoublePair makeup) const noexcept
{
    const auto h = input;

    state.inputLowPass = flushed (h + c180 * (state.inputLowPass - h));
    auto m = (h + kCut * state.inputLowPass) * both (kDrive);

    const auto rectified = pairMath::abs (pairMath::tanh (m));
    // The rectified value is a tanh magnitude, so the envelope stays within 0 to 1 and the factor
    // 1 - envelope^2 used below cannot turn negative.
    state.envelope = flushed (rectified + c8 * (state.envelope - rectified));
    m = (m - kBias * state.envelope) * drive;

    const auto shaped = curveMean (state, m, antiderivativeOf (m));

    // Take the bias out again, as the curve passes it at the current level.
    const auto biasOffset = shapeOf (kBias * -drive * state.envelope);
    const auto y = (shaped - (both (1.0) - state.envelope * state.envelope) * biasOffset) * makeup * both (kOut);
    return filterAndMix (state, h, y);
}

DoublePair AsymmetricSaturator::curveMean (ChannelStates& state, DoublePair m, DoublePair antiderivative) noexcept
{
    // The curve's mean over the step from the previous argument: the difference quotient of its
    // antiderivative, or the midpoint value where the step is too short for that to be accurate
    // (and on the first sample, the value at the argument).
    const auto argumentStep = m - state.previousArgument;
    // A zero step makes this lane infinite or not a number, which the selection below discards.
    // For a step from 0 to 1 the result is log cosh 1, about 0.434, where the midpoint value would
    // be 0.462.
    auto shaped = (antiderivative - state.previousAntiderivative) / argumentStep;
    const auto first = pairMath::Bits { state.firstSample[0] ? -1LL : 0LL, state.firstSample[1] ? -1LL : 0LL };
    const auto averaged = (pairMath::Bits) (pairMath::abs (argumentStep).v > smallestArgumentStep) & ~first;
    // Entered when either lane needs the direct curve value; the usual case skips that extra tanh.
    if (averaged[0] == 0 || averaged[1] == 0)
    {
        const auto midpoint = (state.previousArgument + m) / both (2.0);
        shaped = pairMath::select (averaged, shaped, shapeOf (pairMath::select (first, m, midpoint)));
        // A set flag forces its lane's mask to 0, so the first sample always gets here. Clearing
        // both is right because both lanes of this state set have now run.
        state.firstSample = { false, false };
    }
    state.previousArgument = m;
    state.previousAntiderivative = antiderivative;
    return shaped;
}

DoublePair AsymmetricSaturator::filterAndMix (ChannelStates& state, DoublePair h, DoublePair y) const noexcept
{
    state.dcLowPass = flushed (y + c10 * (state.dcLowPass - y));
    const auto y1 = y - state.dcLowPass;

    state.lowShelfLowPass = flushed (y1 + c180 * (state.lowShelfLowPass - y1));
    const auto y2 = y1 + kBoost * state.lowShelfLowPass;

    state.highShelfLowPass = flushed (y2 + c6000 * (state.highShelfLowPass - y2));
    // Splits the signal at the low-pass and scales only the remainder, so highs fall toward kTop,
    // 0.3 at full amount, while lows pass unchanged.
    const auto y3 = state.highShelfLowPass + kTop * (y2 - state.highShelfLowPass);

    return h + kWet * (y3 - h);
}

void AsymmetricSaturator::processSteadyRun (double* left, double* right, int numSamples, const double* drives,
                                            const double* makeups, DoublePair driveFactors, DoublePair makeupFactors) noexcept
{
    jassert (isSteady());
    constexpr int pieceLength = 64;
    auto& state = channelStates;

    // Filter states carry over from piece to piece, so the split changes no result; it bounds the
    // stack arrays.
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min (pieceLength, numSamples - start);
        DoublePair input[pieceLength], argument[pieceLength], rectified[pieceLength], envelope[pieceLength],
            antiderivative[pieceLength], biasOffset[pieceLength];
        const auto driveAt = [&] (int i) { return drives[start + i] * driveFactors; };

        // The low shelf into the drive, and the level the envelope follows.
        for (int i = 0; i < length; ++i)
        {
            const auto h = DoublePair::of (left[start + i], right[start + i]);
            input[i] = h;
            state.inputLowPass = flushed (h + c180 * (state.inputLowPass - h));
            argument[i] = (h + kCut * state.inputLowPass) * both (kDrive);
        }
        // The kernels count doubles, not pairs, hence the halving of their return value. With four
        // lanes and 5 samples, 8 of 10 doubles are done and the scalar loop resumes at pair 4.
        const int numLanes = 2 * length;
        for (int i = (useAvx ? curveKernels::avx::rectifiedTanhs : curveKernels::baseline::rectifiedTanhs) (lanesOf (argument), lanesOf (rectified), numLanes) / 2;
             i < length; ++i)
            rectified[i] = pairMath::abs (pairMath::tanh (argument[i]));

        // The envelope and the biased, driven argument of the curve.
        for (int i = 0; i < length; ++i)
        {
            state.envelope = flushed (rectified[i] + c8 * (state.envelope - rectified[i]));
            // Kept for each sample because later passes need the level at that sample, not the one
            // at the end of the piece.
            envelope[i] = state.envelope;
            argument[i] = (argument[i] - kBias * state.envelope) * driveAt (i);
        }
        for (int i = 0; i < length; ++i)
            biasOffset[i] = kBias * -driveAt (i) * envelope[i];
        // Until here biasOffset holds curve arguments; the kernel and the loop for the leftover
        // pairs both overwrite it with curve values.
        for (int i = (useAvx ? curveKernels::avx::curveValues : curveKernels::baseline::curveValues) (lanesOf (argument), lanesOf (antiderivative),
                                                                           lanesOf (biasOffset), numLanes) / 2;
             i < length; ++i)
        {
            antiderivative[i] = antiderivativeOf (argument[i]);
            biasOffset[i] = shapeOf (biasOffset[i]);
        }

        // The curve's mean over each step, the bias taken out, the output filters and the mix.
        for (int i = 0; i < length; ++i)
        {
            // This pass must stay in sample order, since each mean depends on the argument and
            // antiderivative stored by the sample before.
            const auto shaped = curveMean (state, argument[i], antiderivative[i]);
            const auto makeup = makeups[start + i] * makeupFactors;
            const auto y = (shaped - (both (1.0) - envelope[i] * envelope[i]) * biasOffset[i]) * makeup * both (kOut);
            const auto output = filterAndMix (state, input[i], y);
            left[start + i] = output[0];
            right[start + i] = output[1];
        }
    }
}

double AsymmetricSaturator::activityAt (double level) const noexcept
{
    const auto r = kDrive * level;
    // The lower limit also keeps the division below away from 0 / 0.
    if (! active || r < smallestActivityLevel)
        return 0.0;

    // Measures how far the curve falls short of a straight line: r = 1 gives 1 - 0.762, about
    // 0.24, before scaling by kWet. Bias and negative-side asymmetry do not enter.
    return std::clamp (1.0 - std::tanh (r) / r, 0.0, 1.0) * kWet;
}
