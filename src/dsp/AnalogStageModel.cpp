/*
 * Simulates a transformer stage sample by sample: a winding driven through a source resistance, a
 * core with hysteresis built from weighted play operators, two resistive-inductive loss branches
 * and a loaded secondary. configure derives the coefficients and must come before processing. For
 * each sample processBlock calls step, which divides the interval according to the core's
 * stiffness and advances the state by midpoint sub-steps. The cached core current belongs to the
 * present state, so whatever changes the state must refresh or invalidate it.
 */
#include "dsp/AnalogStageModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Compares representations, not values: a NaN equals an identical NaN, and 0.0 differs from -0.0,
// the opposite of ==.
bool sameBits (double x, double y) noexcept
{
    return std::memcmp (&x, &y, sizeof (double)) == 0;
}

bool allFinite (std::initializer_list<double> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
}

// A play operator moved to y: past its threshold only the creep factor's share of the excess
// remains (none without creep); inside it, all of y.
double playLimit (double y, double threshold, double creepFactor) noexcept
{
    // With threshold 1, y = 1.5 and a creep factor of 0.6, clipped is 1 and the result 1.3.
    const double clipped = std::min (std::max (y, -threshold), threshold);
    return clipped + (y - clipped) * creepFactor;
}
} // namespace

void AnalogStageModel::configure (const Circuit& newCircuit, const CoreTable& newCore, double sampleRate) noexcept
{
    circuit = newCircuit;
    core = newCore;
    dt = 1.0 / sampleRate;
    deriveCoefficients();
    reset();
}

void AnalogStageModel::deriveCoefficients() noexcept
{
    const auto& k = circuit;
    seriesResistance = k.sourceResistance + k.primaryResistance;
    // A branch without resistance gets rate 0: its current stays at the 0 that reset gives it, and
    // its inductance is never divided by.
    firstLossRate = k.firstLossResistance > 0.0 ? 1.0 / k.firstLossInductance : 0.0;
    secondLossRate = k.secondLossResistance > 0.0 ? 1.0 / k.secondLossInductance : 0.0;

    fluxPerVoltSecond = 1.0 / (k.turns * k.coreArea);
    linearSlope = k.turns * k.coreArea / core.linearDivisor;
    // The sum of the weights is the slope of the hysteresis current while all operators move
    // freely inside their thresholds.
    operatorSlope = 0.0;
    for (int j = 0; j < core.count; ++j)
        operatorSlope += core.weights[(size_t) j];
    inverseKnee = 1.0 / core.knee;
    const bool wholeExponent = core.exponent >= 0.0 && core.exponent <= 64.0 && core.exponent == std::floor (core.exponent);
    // -1 sends powerTerm to std::pow; an exponent of 7.0 becomes 7, while 2.5 gives -1.
    integerExponent = wholeExponent ? (int) core.exponent : -1;
    resetBound = 25.0 * core.knee;

    // Overshoot past a threshold relaxes with the creep time over each (half) sub-step.
    for (int m = 1; m <= maxSubSteps; ++m)
    {
        const bool creeps = core.creepTime > 0.0;
        // Entry m - 1 serves a sample cut into m sub-steps. With dt equal to the creep time and m
        // = 2, the full step keeps exp(-0.5), about 0.607, and the half step exp(-0.25), about
        // 0.779.
        fullStepCreep[(size_t) m - 1] = creeps ? std::exp (-dt / (m * core.creepTime)) : 0.0;
        halfStepCreep[(size_t) m - 1] = creeps ? std::exp (-dt / (2 * m * core.creepTime)) : 0.0;
    }

    const double loadShare = 1.0 + k.secondaryResistance / k.loadResistance;
    // Turns ratio times the divider of secondary and load resistance: 100 against 900 ohms passes
    // 0.9 of the stepped voltage.
    outputFactor = k.turnsRatio / loadShare;
    // The load and secondary in series, seen from the primary through the squared turns ratio,
    // plus the optional shunt.
    const double nodeConductance = k.turnsRatio * k.turnsRatio / k.loadResistance / loadShare
                                 + (k.shuntResistance > 0.0 ? 1.0 / k.shuntResistance : 0.0);
    // The load current depends on the voltage being sought; this factor is that linear equation
    // solved, so no iteration is needed.
    nodeFactor = 1.0 / (nodeConductance * seriesResistance + 1.0);

    stiffnessScale = nodeFactor * seriesResistance * dt * fluxPerVoltSecond;
    cache.valid = false;
}

// Individual weights need no test, since a non-finite one makes operatorSlope non-finite.
// Thresholds are tested only as far as core.count.
bool AnalogStageModel::hasFiniteCoefficients() const noexcept
{
    return allFinite ({ seriesResistance, firstLossRate, secondLossRate, fluxPerVoltSecond, linearSlope, operatorSlope,
                        inverseKnee, resetBound, outputFactor, nodeFactor, stiffnessScale })
        && std::all_of (core.thresholds.begin(), core.thresholds.begin() + core.count, [] (double r) { return std::isfinite (r); });
}

void AnalogStageModel::reset() noexcept
{
    state = {};
    cache.valid = false;
}

//==============================================================================
double AnalogStageModel::powerTerm (double a) const noexcept
{
    const double base = std::abs (a) * inverseKnee;
    if (integerExponent < 0)
        return std::pow (base, core.exponent);

    // Whole exponents by squaring: pow to within rounding, at a fraction of its cost.
    double result = 1.0, square = base;
    // Exponent 5 is binary 101: the result takes base, skips base squared, then takes base to the
    // fourth. Exponent 0 leaves 1.
    for (int e = integerExponent; e > 0; e >>= 1, square *= square)
        if ((e & 1) != 0)
            result *= square;
    return result;
}

double AnalogStageModel::coreCurrent (double a, double power, const double* playStates) const noexcept
{
    // Four running sums, so that the products do not wait on each other.
    const double* weights = core.weights.data();
    const int count = core.count;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        s0 += weights[j] * playStates[j];
        s1 += weights[j + 1] * playStates[j + 1];
        s2 += weights[j + 2] * playStates[j + 2];
        s3 += weights[j + 3] * playStates[j + 3];
    }
    // Up to three operators remain when the count is no multiple of four.
    for (; j < count; ++j)
        s0 += weights[j] * playStates[j];

    return linearSlope * a * (1.0 + power) + ((s0 + s1) + (s2 + s3));
}

// Starts from state.play and writes to destination, so the half step leaves the state untouched.
// The full step passes state.play itself, which works because each element is read before it is
// written.
void AnalogStageModel::movePlay (double* destination, double delta, double creepFactor) const noexcept
{
    const double* source = state.play.data();
    const double* thresholds = core.thresholds.data();
    for (int j = 0; j < core.count; ++j)
        destination[j] = playLimit (source[j] + delta, thresholds[j], creepFactor);
}

void AnalogStageModel::refreshCache() noexcept
{
    cache.power = powerTerm (state.a);
    cache.current = coreCurrent (state.a, cache.power, state.play.data());
    cache.valid = true;
}

// Needs a valid cache, since it uses the cached power. An estimate of 2.3 gives 3 sub-steps and
// 0.4 gives 1; a NaN fails both comparisons and also gives 1, so it never reaches the cast.
int AnalogStageModel::subStepCount() const noexcept
{
    // The core's stiffness (its incremental slope through the source resistance) in steps.
    const double estimate = ((core.exponent + 1.0) * linearSlope * cache.power + linearSlope + operatorSlope) * stiffnessScale;
    if (estimate >= maxSubSteps)
        return maxSubSteps;
    return estimate > 1.0 ? (int) std::ceil (estimate) : 1;
}

double AnalogStageModel::windingVoltage (double u, double current, double b, double c) const noexcept
{
    return (u - (current + b + c) * seriesResistance) * nodeFactor;
}

//==============================================================================
void AnalogStageModel::step (double u) noexcept
{
    if (! cache.valid)
        refreshCache();

    const int m = subStepCount();
    const double h = dt / m;
    const double previous = state.lastInput;
    state.lastInput = u;

    for (int k = 0; k < m; ++k)
    {
        // The input is taken as a straight line between samples: from 0 to 1 with m = 2, the
        // sub-steps cover 0 to 0.5 and 0.5 to 1.
        const double uStart = previous + (double) k / m * (u - previous);
        const double uEnd = previous + (double) (k + 1) / m * (u - previous);
        subStep (uStart, (uStart + uEnd) / 2.0, h, m, k == 0);
    }
}

void AnalogStageModel::subStep (double uStart, double uMid, double h, int m, bool first) noexcept
{
    auto& s = state;
    // The cache matches the state only at the start of the sample; later sub-steps must compute
    // the current afresh.
    const double iStart = first ? cache.current : coreCurrent (s.a, powerTerm (s.a), s.play.data());
    const double v = windingVoltage (uStart, iStart, s.b, s.c);

    // Half step to the midpoint.
    const double halfDelta = fluxPerVoltSecond * v * h / 2.0;
    const double aHalf = s.a + halfDelta;
    std::array<double, maxOperators> playHalf;
    movePlay (playHalf.data(), halfDelta, halfStepCreep[(size_t) m - 1]);
    const double bHalf = s.b + (v - circuit.firstLossResistance * s.b) * firstLossRate * h / 2.0;
    const double cHalf = s.c + (v - circuit.secondLossResistance * s.c) * secondLossRate * h / 2.0;

    const double iHalf = coreCurrent (aHalf, powerTerm (aHalf), playHalf.data());
    const double vMid = windingVoltage (uMid, iHalf, bHalf, cHalf);

    // Full step with the midpoint's slopes.
    const double delta = fluxPerVoltSecond * vMid * h;
    // The step is taken from the starting state, not from the midpoint values, which supply only
    // the slopes.
    s.a += delta;
    s.b += (vMid - circuit.firstLossResistance * bHalf) * firstLossRate * h;
    s.c += (vMid - circuit.secondLossResistance * cHalf) * secondLossRate * h;
    movePlay (s.play.data(), delta, fullStepCreep[(size_t) m - 1]);
}

void AnalogStageModel::processBlock (double* samples, int count, double inputGain, double outputGain,
                                     double& runningPeak) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const double u = samples[i] * inputGain;
        step (u);

        // The finite test is needed besides the bound, because a NaN compares as not greater.
        if (! allFinite ({ state.a, state.b, state.c }) || std::abs (state.a) > resetBound)
        {
            // A runaway core starts again from rest; this sample is silent.
            reset();
            samples[i] = 0.0;
        }
        else
        {
            // Serves this output and the first sub-step of the next sample.
            refreshCache();
            samples[i] = windingVoltage (u, cache.current, state.b, state.c) * outputFactor * outputGain;
        }

        // After a reset state.a is 0, so a runaway value never enters the peak.
        runningPeak = std::max (runningPeak, std::abs (state.a));
    }
}

//==============================================================================
bool AnalogStageModel::sameState (const AnalogStageModel& other) const noexcept
{
    const auto& s = state;
    const auto& o = other.state;
    return sameBits (s.a, o.a) && sameBits (s.b, o.b) && sameBits (s.c, o.c) && sameBits (s.lastInput, o.lastInput)
        && std::memcmp (s.play.data(), o.play.data(), sizeof (s.play)) == 0
        && cache.valid == other.cache.valid
        && (! cache.valid || (sameBits (cache.power, other.cache.power) && sameBits (cache.current, other.cache.current)));
}

// Circuit, core and coefficients are not copied, so both models must be configured alike for the
// copied cache to hold.
void AnalogStageModel::copyStateFrom (const AnalogStageModel& other) noexcept
{
    state = other.state;
    cache = other.cache;
}
