#include "dsp/colour/AnalogStageModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #define Q19_X86 1
#else
 #define Q19_X86 0
#endif

namespace
{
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
    const double clipped = std::min (std::max (y, -threshold), threshold);
    return clipped + (y - clipped) * creepFactor;
}

// The weighted sum of the play states; with `move`, of the states first moved by delta and limited
// (playLimit), which are written to destination (may be the source). The sum runs in four lanes by
// operator index modulo 4, added as (0 + 1) + (2 + 3); a count that is not a multiple of 4 adds
// its last operators to lane 0. Vectors of `width` 2 or 4 doubles give the same results to the bit.
template <int width, bool move>
[[gnu::always_inline]] inline double sumOperators (const double* source, const double* thresholds, const double* weights, int count,
                                                   double* destination, double delta, double creepFactor) noexcept
{
    typedef double Lanes __attribute__ ((vector_size (width * static_cast<int> (sizeof (double)))));
    constexpr int vectorsPerGroup = 4 / width;

    Lanes sums[static_cast<size_t> (vectorsPerGroup)] {};
    int j = 0;
    for (; j + 4 <= count; j += 4)
        for (int v = 0; v < vectorsPerGroup; ++v)
        {
            const int at = j + v * width;
            Lanes x, w;
            std::memcpy (&x, source + at, sizeof (x));
            std::memcpy (&w, weights + at, sizeof (w));
            if constexpr (move)
            {
                Lanes r;
                std::memcpy (&r, thresholds + at, sizeof (r));
                const Lanes y = x + delta;
                const Lanes low = y < -r ? -r : y;       // std::max (y, -r)
                const Lanes clipped = r < low ? r : low; // std::min (low, r)
                x = clipped + (y - clipped) * creepFactor;
                std::memcpy (destination + at, &x, sizeof (x));
            }
            sums[v] += w * x;
        }

    double lane[4];
    for (int k = 0; k < 4; ++k)
        lane[k] = sums[k / width][k % width];
    for (; j < count; ++j)
    {
        double x = source[j];
        if constexpr (move)
        {
            x = playLimit (x + delta, thresholds[j], creepFactor);
            destination[j] = x;
        }
        lane[0] += weights[j] * x;
    }
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

#if Q19_X86
// Four operators at a time where the processor has AVX (chosen at run time; no fused multiply-add,
// so the results equal the two-lane path's).
__attribute__ ((target ("avx"))) double moveAndSumFourLanes (const double* source, const double* thresholds, const double* weights,
                                                              int count, double* destination, double delta, double creepFactor) noexcept
{
    return sumOperators<4, true> (source, thresholds, weights, count, destination, delta, creepFactor);
}
#endif
} // namespace

void AnalogStageModel::configure (const Circuit& newCircuit, const CoreTable& newCore, double sampleRate) noexcept
{
    circuit = newCircuit;
    core = newCore;
    dt = 1.0 / sampleRate;
#if Q19_X86
    wideLanes = __builtin_cpu_supports ("avx");
#endif
    deriveCoefficients();
    reset();
}

void AnalogStageModel::deriveCoefficients() noexcept
{
    const auto& k = circuit;
    seriesResistance = k.sourceResistance + k.primaryResistance;
    firstLossRate = k.firstLossResistance > 0.0 ? 1.0 / k.firstLossInductance : 0.0;
    secondLossRate = k.secondLossResistance > 0.0 ? 1.0 / k.secondLossInductance : 0.0;

    fluxPerVoltSecond = 1.0 / (k.turns * k.coreArea);
    linearSlope = k.turns * k.coreArea / core.linearDivisor;
    operatorSlope = 0.0;
    for (int j = 0; j < core.count; ++j)
        operatorSlope += core.weights[(size_t) j];
    inverseKnee = 1.0 / core.knee;
    const bool wholeExponent = core.exponent >= 0.0 && core.exponent <= 64.0 && core.exponent == std::floor (core.exponent);
    integerExponent = wholeExponent ? (int) core.exponent : -1;
    resetBound = 25.0 * core.knee;

    // Overshoot past a threshold relaxes with the creep time over each (half) sub-step.
    for (int m = 1; m <= maxSubSteps; ++m)
    {
        const bool creeps = core.creepTime > 0.0;
        fullStepCreep[(size_t) m - 1] = creeps ? std::exp (-dt / (m * core.creepTime)) : 0.0;
        halfStepCreep[(size_t) m - 1] = creeps ? std::exp (-dt / (2 * m * core.creepTime)) : 0.0;
    }

    const double loadShare = 1.0 + k.secondaryResistance / k.loadResistance;
    outputFactor = k.turnsRatio / loadShare;
    const double nodeConductance = k.turnsRatio * k.turnsRatio / k.loadResistance / loadShare
                                 + (k.shuntResistance > 0.0 ? 1.0 / k.shuntResistance : 0.0);
    nodeFactor = 1.0 / (nodeConductance * seriesResistance + 1.0);

    stiffnessScale = nodeFactor * seriesResistance * dt * fluxPerVoltSecond;
    cache.valid = false;
}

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
    for (int e = integerExponent; e > 0; e >>= 1, square *= square)
        if ((e & 1) != 0)
            result *= square;
    return result;
}

double AnalogStageModel::coreCurrent (double a, double power, const double* playStates) const noexcept
{
    return linearSlope * a * (1.0 + power) + operatorSum (playStates);
}

double AnalogStageModel::operatorSum (const double* playStates) const noexcept
{
    return sumOperators<2, false> (playStates, core.thresholds.data(), core.weights.data(), core.count, nullptr, 0.0, 0.0);
}

double AnalogStageModel::movePlayAndSum (double* destination, double delta, double creepFactor) const noexcept
{
    const double* source = state.play.data();
    const double* thresholds = core.thresholds.data();
    const double* weights = core.weights.data();
#if Q19_X86
    if (wideLanes)
        return moveAndSumFourLanes (source, thresholds, weights, core.count, destination, delta, creepFactor);
#endif
    return sumOperators<2, true> (source, thresholds, weights, core.count, destination, delta, creepFactor);
}

void AnalogStageModel::refreshCache() noexcept
{
    refreshCache (operatorSum (state.play.data()));
}

void AnalogStageModel::refreshCache (double sumOfOperators) noexcept
{
    cache.power = powerTerm (state.a);
    cache.current = linearSlope * state.a * (1.0 + cache.power) + sumOfOperators;
    cache.valid = true;
}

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
    integrate (u);
}

double AnalogStageModel::integrate (double u) noexcept
{
    if (! cache.valid)
        refreshCache();

    const int m = subStepCount();
    const double previous = state.lastInput;
    state.lastInput = u;

    if (m == 1)
    {
        const double uEnd = previous + (u - previous); // as the general path forms it, to the bit
        return subStep (previous, (previous + uEnd) / 2.0, dt, 1, cache.current);
    }

    const double h = dt / m;
    double current = cache.current;
    double sumOfOperators = 0.0;
    for (int k = 0; k < m; ++k)
    {
        const double uStart = previous + (double) k / m * (u - previous);
        const double uEnd = previous + (double) (k + 1) / m * (u - previous);
        if (k > 0)
            current = linearSlope * state.a * (1.0 + powerTerm (state.a)) + sumOfOperators;
        sumOfOperators = subStep (uStart, (uStart + uEnd) / 2.0, h, m, current);
    }
    return sumOfOperators;
}

double AnalogStageModel::subStep (double uStart, double uMid, double h, int m, double iStart) noexcept
{
    auto& s = state;
    const double v = windingVoltage (uStart, iStart, s.b, s.c);

    // Half step to the midpoint.
    const double halfDelta = fluxPerVoltSecond * v * h / 2.0;
    const double aHalf = s.a + halfDelta;
    std::array<double, maxOperators> playHalf;
    const double halfSum = movePlayAndSum (playHalf.data(), halfDelta, halfStepCreep[(size_t) m - 1]);
    const double bHalf = s.b + (v - circuit.firstLossResistance * s.b) * firstLossRate * h / 2.0;
    const double cHalf = s.c + (v - circuit.secondLossResistance * s.c) * secondLossRate * h / 2.0;

    const double iHalf = linearSlope * aHalf * (1.0 + powerTerm (aHalf)) + halfSum;
    const double vMid = windingVoltage (uMid, iHalf, bHalf, cHalf);

    // Full step with the midpoint's slopes.
    const double delta = fluxPerVoltSecond * vMid * h;
    s.a += delta;
    s.b += (vMid - circuit.firstLossResistance * bHalf) * firstLossRate * h;
    s.c += (vMid - circuit.secondLossResistance * cHalf) * secondLossRate * h;
    return movePlayAndSum (s.play.data(), delta, fullStepCreep[(size_t) m - 1]);
}

[[gnu::always_inline]] inline double AnalogStageModel::processSample (double x, double inputGain, double outputGain) noexcept
{
    const double u = x * inputGain;
    const double sumOfOperators = integrate (u);

    if (! allFinite ({ state.a, state.b, state.c }) || std::abs (state.a) > resetBound)
    {
        // A runaway core starts again from rest; this sample is silent.
        reset();
        return 0.0;
    }

    refreshCache (sumOfOperators);
    return windingVoltage (u, cache.current, state.b, state.c) * outputFactor * outputGain;
}

void AnalogStageModel::processBlock (double* samples, int count, double inputGain, double outputGain,
                                     double& runningPeak) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        samples[i] = processSample (samples[i], inputGain, outputGain);
        runningPeak = std::max (runningPeak, std::abs (state.a));
    }
}

void AnalogStageModel::processPair (AnalogStageModel& left, AnalogStageModel& right, double* leftSamples,
                                    double* rightSamples, int count, double inputGain, double outputGain,
                                    double& runningPeak) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        leftSamples[i] = left.processSample (leftSamples[i], inputGain, outputGain);
        rightSamples[i] = right.processSample (rightSamples[i], inputGain, outputGain);
        runningPeak = std::max ({ runningPeak, std::abs (left.state.a), std::abs (right.state.a) });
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

void AnalogStageModel::copyStateFrom (const AnalogStageModel& other) noexcept
{
    state = other.state;
    cache = other.cache;
}
