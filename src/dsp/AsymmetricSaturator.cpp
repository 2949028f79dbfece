/*
 * Saturates audio with a curve that limits its negative half earlier, driven by one amount from 0
 * to 1. After prepare, advance moves the smoothed amount one step and derives the gains, then
 * process filters, biases, shapes and mixes a sample using its channel's state. Both channels
 * share the amount and gains, so advance belongs once before each sample frame, not once per
 * channel. While it returns false the effect is off, and the next rise above zero starts from
 * cleared states.
 */
#include "dsp/AsymmetricSaturator.h"

#include "dsp/TanhThroughExp.h"

#include <algorithm>
#include <cmath>

namespace
{
// The negative half levels off at -0.6 instead of -1; dividing the argument by the same number
// keeps the slope at zero equal to 1.
constexpr double negativeKnee = 0.6;
constexpr double naturalLogOf2 = 0.6931471805599453;
constexpr double smallestArgumentStep = 0.000001;
constexpr double smallestActivityLevel = 0.000001;

// States this small are set to 0, so that silence decays to exact zero and never through denormal
// numbers; far below any signal, they leave the response untouched.
double flushed (double state) noexcept
{
    return std::abs (state) < 1.0e-30 ? 0.0 : state;
}

double decibelsToGain (double decibels) noexcept
{
    return std::pow (10.0, decibels / 20.0);
}

// log cosh v, written so that it does not overflow for large v.
double logCosh (double v) noexcept
{
    const auto magnitude = std::abs (v);
    // For v = 1000, where cosh itself would overflow, this gives about 999.307.
    return std::log1p (std::exp (-2.0 * magnitude)) + magnitude - naturalLogOf2;
}
} // namespace

void AsymmetricSaturator::prepare (double sampleRate) noexcept
{
    // The share of the old state kept per sample: 6000 Hz at a 48000 Hz rate gives exp(-0.785),
    // about 0.456.
    const auto onePole = [sampleRate] (double frequency) { return std::exp (-juce::MathConstants<double>::twoPi * frequency / sampleRate); };
    c180 = onePole (180.0);
    c8 = onePole (8.0);
    c10 = onePole (10.0);
    c6000 = onePole (6000.0);

    // A change of amount is spread over 50 ms, which is 2400 steps at 48000 Hz.
    amountRamp.reset (static_cast<int> (std::floor (0.05 * sampleRate)));
    snapToStoredAmount();
}

void AsymmetricSaturator::setTargetAmount (double amount) noexcept
{
    // Written so that a NaN fails the comparison and becomes 0; 1.7 becomes 1.
    storedAmount = amount > 0.0 ? std::min (amount, 1.0) : 0.0;
    amountRamp.setTargetValue (storedAmount);
}

void AsymmetricSaturator::snapToStoredAmount() noexcept
{
    amountRamp.setCurrentAndTargetValue (storedAmount);
    active = false;
    amountInUse = storedAmount;
    clearChannelStates();

    if (amountInUse > 0.0)
        reset();
}

// Uses amountInUse for the gains, so that must be set before the call.
void AsymmetricSaturator::reset() noexcept
{
    clearChannelStates();
    active = true;
    updateCoefficients();
}

void AsymmetricSaturator::clearChannelStates() noexcept
{
    for (auto& state : channelStates)
        state = {};
}

void AsymmetricSaturator::updateCoefficients() noexcept
{
    const auto x = amountInUse;
    // At full amount this is about -0.5, so process halves what lies well below 180 Hz before the
    // curve.
    kCut = decibelsToGain (-6.0 * x) - 1.0;
    kDrive = decibelsToGain (18.0 * x);
    kBias = x / 2.0;
    kOut = decibelsToGain (-6.5 * x);
    kBoost = decibelsToGain (3.0 * x) - 1.0;
    kTop = 1.0 - 0.7 * x;

    // Fades the wet signal in smoothly over the first fifth of the range: 0.1 gives t = 0.5 and
    // half wet, and from 0.2 on it is fully wet.
    const auto t = std::min (x / 0.2, 1.0);
    kWet = t * t * (3.0 - 2.0 * t);
}

bool AsymmetricSaturator::advance() noexcept
{
    // Asked before the step is taken: the last step ends the ramp, and its final value would
    // otherwise never reach the coefficients.
    const bool rampMoving = amountRamp.isSmoothing();
    amountInUse = amountRamp.getNextValue();

    if (amountInUse <= 0.0)
    {
        active = false;
        return false;
    }

    if (! active)
        reset();
    else if (rampMoving)
        updateCoefficients();

    return true;
}

double AsymmetricSaturator::shapeOf (double v) noexcept
{
    return v >= 0.0 ? tanhThroughExp (v) : negativeKnee * tanhThroughExp (v / negativeKnee);
}

double AsymmetricSaturator::antiderivativeOf (double v) noexcept
{
    // Differentiating gives negativeKnee * tanh(v / negativeKnee), the negative half of shapeOf.
    // Both halves are 0 at 0, so a step across zero still gets a correct difference.
    return v >= 0.0 ? logCosh (v) : negativeKnee * negativeKnee * logCosh (v / negativeKnee);
}

double AsymmetricSaturator::process (double input, int channel, double drive, double makeup) noexcept
{
    auto& state = channelStates[channel == 0 ? 0 : 1];
    const auto h = input;

    state.inputLowPass = flushed (h + c180 * (state.inputLowPass - h));
    auto m = (h + kCut * state.inputLowPass) * kDrive;

    // The envelope follows a tanh magnitude, so it stays between 0 and 1 however hot the input.
    const auto rectified = std::abs (tanhThroughExp (m));
    state.envelope = flushed (rectified + c8 * (state.envelope - rectified));
    m = (m - kBias * state.envelope) * drive;

    // The curve's mean over the step from the previous argument: the difference quotient of its
    // antiderivative, or the midpoint value where the step is too short for that to be accurate.
    const auto antiderivative = antiderivativeOf (m);
    double shaped;
    // The first sample has no previous argument to form a step with.
    if (state.firstSample)
    {
        shaped = shapeOf (m);
        state.firstSample = false;
    }
    else if (std::abs (m - state.previousArgument) > smallestArgumentStep)
    {
        // A step from 0 to 1 gives about 0.434, the curve's mean, where its end value would be
        // 0.762.
        shaped = (antiderivative - state.previousAntiderivative) / (m - state.previousArgument);
    }
    else
    {
        shaped = shapeOf ((state.previousArgument + m) / 2.0);
    }
    // Stored in all three cases, so the next quotient uses a matching pair.
    state.previousArgument = m;
    state.previousAntiderivative = antiderivative;

    // Take the bias out again, as the curve passes it at the current level.
    const auto biasOffset = shapeOf (-drive * kBias * state.envelope);
    // 1 minus the squared envelope is the slope of tanh where its value equals the envelope; at
    // 0.8 only 0.36 of the offset is removed.
    const auto y = (shaped - (1.0 - state.envelope * state.envelope) * biasOffset) * makeup * kOut;

    state.dcLowPass = flushed (y + c10 * (state.dcLowPass - y));
    const auto y1 = y - state.dcLowPass;

    state.lowShelfLowPass = flushed (y1 + c180 * (state.lowShelfLowPass - y1));
    const auto y2 = y1 + kBoost * state.lowShelfLowPass;

    state.highShelfLowPass = flushed (y2 + c6000 * (state.highShelfLowPass - y2));
    // Content above about 6000 Hz is scaled by kTop, down to 0.3 at full amount.
    const auto y3 = state.highShelfLowPass + kTop * (y2 - state.highShelfLowPass);

    return h + kWet * (y3 - h);
}

double AsymmetricSaturator::activityAt (double level) const noexcept
{
    const auto r = kDrive * level;
    // The lower limit also keeps r = 0 out of the division below; r = 1 gives about 0.24 before
    // the wet share.
    if (! active || r < smallestActivityLevel)
        return 0.0;

    return std::clamp (1.0 - std::tanh (r) / r, 0.0, 1.0) * kWet;
}
