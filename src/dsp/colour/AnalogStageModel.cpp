#include "dsp/colour/AnalogStageModel.h"

#include "dsp/core/DoublePairMath.h"
#include "dsp/core/VectorInstructions.h"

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

// One channel's play states in a sum of operators: where they are read, where the moved states go
// (when they are kept), the move and its creep factor, and the sum.
struct OperatorRun
{
    const double* source;
    double* destination;
    double delta;
    double creepFactor;
    double sum;
};

// What sumOperators does with the play states besides summing them.
enum class Pass
{
    sum,       // the states as they are
    sumMoved,  // the states moved by delta and limited (playLimit), which are not kept
    moveAndSum // the same, the moved states written to destination (may be the source)
};

// The weighted sum of each run's play states, as the pass says. A sum runs in four
// lanes by operator index modulo 4, added as (0 + 1) + (2 + 3); a count that is not a multiple of 4
// adds its last operators to lane 0. Vectors of `width` 2 or 4 doubles give the same results to the
// bit, and so does a run summed beside others: several runs share the loop only so that their
// independent steps overlap.
template <int width, Pass pass, size_t numRuns, int fixedCount = 0>
[[gnu::always_inline]] inline void sumOperators (OperatorRun (&runs)[numRuns], const double* thresholds, const double* weights,
                                                 int runtimeCount) noexcept
{
    const int count = fixedCount > 0 ? fixedCount : runtimeCount;
    typedef double Lanes __attribute__ ((vector_size (width * static_cast<int> (sizeof (double)))));
    constexpr int vectorsPerGroup = 4 / width;

    // The runs' fields in locals: the stores through a destination cannot change them.
    const double* sources[numRuns];
    double* destinations[numRuns];
    Lanes deltas[numRuns], creepFactors[numRuns];
    for (size_t k = 0; k < numRuns; ++k)
    {
        sources[k] = runs[k].source;
        destinations[k] = runs[k].destination;
        for (int l = 0; l < width; ++l)
        {
            deltas[k][l] = runs[k].delta;
            creepFactors[k][l] = runs[k].creepFactor;
        }
    }

    Lanes sums[numRuns][static_cast<size_t> (vectorsPerGroup)] {};
    int j = 0;
    for (; j + 4 <= count; j += 4)
        for (int v = 0; v < vectorsPerGroup; ++v)
        {
            const int at = j + v * width;
            Lanes w, r;
            std::memcpy (&w, weights + at, sizeof (w));
            std::memcpy (&r, thresholds + at, sizeof (r));

            for (size_t k = 0; k < numRuns; ++k)
            {
                Lanes x;
                std::memcpy (&x, sources[k] + at, sizeof (x));
                if constexpr (pass != Pass::sum)
                {
                    const Lanes y = x + deltas[k];
                    const Lanes low = y < -r ? -r : y;       // std::max (y, -r)
                    const Lanes clipped = r < low ? r : low; // std::min (low, r)
                    x = clipped + (y - clipped) * creepFactors[k];
                    if constexpr (pass == Pass::moveAndSum)
                        std::memcpy (destinations[k] + at, &x, sizeof (x));
                }
                sums[k][v] += w * x;
            }
        }

    if (j == count)
    {
        // Every operator went through the vectors: the lanes are added in registers.
        typedef double Two __attribute__ ((vector_size (2 * sizeof (double))));
        for (size_t k = 0; k < numRuns; ++k)
        {
            const auto& high = sums[k][vectorsPerGroup - 1];
            const Two evens = __builtin_shufflevector (sums[k][0], high, 0, 2);
            const Two odds = __builtin_shufflevector (sums[k][0], high, 1, 3);
            const Two pairs = evens + odds; // lanes 0 + 1 and 2 + 3
            runs[k].sum = pairs[0] + pairs[1];
        }
        return;
    }

    for (size_t k = 0; k < numRuns; ++k)
    {
        auto& run = runs[k];
        double lane[4];
        for (int l = 0; l < 4; ++l)
            lane[l] = sums[k][l / width][l % width];
        for (int tail = j; tail < count; ++tail)
        {
            double x = run.source[tail];
            if constexpr (pass != Pass::sum)
                x = playLimit (x + run.delta, thresholds[tail], run.creepFactor);
            if constexpr (pass == Pass::moveAndSum)
                run.destination[tail] = x;
            lane[0] += weights[tail] * x;
        }
        run.sum = (lane[0] + lane[1]) + (lane[2] + lane[3]);
    }
}

// Two models stepped together, the left one's values in lane 0 of each pair: their coefficients,
// their state while a run goes on, and where a run stopped.
struct PairedRun
{
    DoublePair series, node, flux, slope, firstRate, secondRate, step, firstResistance, secondResistance, output;
    DoublePair inverseKnee, resetBound;
    DoublePair steepSlope, operatorSlope, stiffnessScale; // the sub-step estimate's terms
    int exponent = 0;                                     // whole, the same in both
    const double* thresholds = nullptr;                   // one core table for both
    const double* weights = nullptr;
    int count = 0;
    double* play[2] {};
    double halfStepCreep[2] {}, fullStepCreep[2] {};
    DoublePair inputGain, outputGain;

    DoublePair a, b, c, lastInput, current, power;
    double peak = 0.0;

    bool runaway = false; // the run stopped after integrating a sample whose core ran away
    DoublePair u;         // that sample's input and its operator sums
    double fullSums[2] {};
};

constexpr int shippedOperatorCount = 24;

template <int width, Pass pass>
[[gnu::always_inline]] inline void sumBothRuns (OperatorRun (&runs)[2], const PairedRun& run) noexcept
{
    // The shipped core's count known to the compiler, which then unrolls the loop.
    if (run.count == shippedOperatorCount)
        return sumOperators<width, pass, 2, shippedOperatorCount> (runs, run.thresholds, run.weights, run.count);
    sumOperators<width, pass> (runs, run.thresholds, run.weights, run.count);
}

[[gnu::always_inline]] inline DoublePair powerOf (const PairedRun& run, DoublePair a) noexcept
{
    const auto base = pairMath::abs (a) * run.inverseKnee;
    auto result = DoublePair::both (1.0), square = base;
    for (int e = run.exponent; e > 0; e >>= 1, square = square * square)
        if ((e & 1) != 0)
            result = result * square;
    return result;
}

// Single midpoint steps of both models, sample after sample, the operators moved in vectors of
// `width` doubles: every operation as in the model's own single step (integrate, subStep,
// refreshCache), so the results are the same to the bit. Stops before a sample that needs
// sub-steps in either model, or after a sample whose core ran away (run.runaway); returns the
// samples done.
template <int width>
[[gnu::always_inline]] inline int runPairedSteps (PairedRun& run, double* left, double* right, int count) noexcept
{
    const auto two = DoublePair::both (2.0), one = DoublePair::both (1.0);
    const auto winding = [&run] (DoublePair u, DoublePair current, DoublePair b, DoublePair c)
    {
        return (u - (current + b + c) * run.series) * run.node;
    };
    auto a = run.a, b = run.b, c = run.c, previous = run.lastInput, current = run.current, power = run.power;
    double peak = run.peak;
    run.runaway = false;

    int i = 0;
    for (; i < count; ++i)
    {
        const auto estimate = ((run.steepSlope * power + run.slope) + run.operatorSlope) * run.stiffnessScale;
        if (estimate[0] > 1.0 || estimate[1] > 1.0)
            break;

        const auto u = DoublePair::of (left[i], right[i]) * run.inputGain;
        const auto uEnd = previous + (u - previous);
        const auto uMid = (previous + uEnd) / two;

        const auto v = winding (previous, current, b, c);
        const auto halfDelta = run.flux * v * run.step / two;
        const auto aHalf = a + halfDelta;
        OperatorRun half[] { { run.play[0], nullptr, halfDelta[0], run.halfStepCreep[0], 0.0 },
                             { run.play[1], nullptr, halfDelta[1], run.halfStepCreep[1], 0.0 } };
        sumBothRuns<width, Pass::sumMoved> (half, run);
        const auto bHalf = b + (v - run.firstResistance * b) * run.firstRate * run.step / two;
        const auto cHalf = c + (v - run.secondResistance * c) * run.secondRate * run.step / two;

        const auto iHalf = run.slope * aHalf * (one + powerOf (run, aHalf)) + DoublePair::of (half[0].sum, half[1].sum);
        const auto vMid = winding (uMid, iHalf, bHalf, cHalf);

        const auto delta = run.flux * vMid * run.step;
        a = a + delta;
        b = b + (vMid - run.firstResistance * bHalf) * run.firstRate * run.step;
        c = c + (vMid - run.secondResistance * cHalf) * run.secondRate * run.step;
        OperatorRun full[] { { run.play[0], run.play[0], delta[0], run.fullStepCreep[0], 0.0 },
                             { run.play[1], run.play[1], delta[1], run.fullStepCreep[1], 0.0 } };
        sumBothRuns<width, Pass::moveAndSum> (full, run);
        previous = u;

        const auto magnitude = pairMath::abs (a);
        const bool healthy = std::isfinite (a[0]) && std::isfinite (a[1]) && std::isfinite (b[0]) && std::isfinite (b[1])
                          && std::isfinite (c[0]) && std::isfinite (c[1]) && magnitude[0] <= run.resetBound[0]
                          && magnitude[1] <= run.resetBound[1];
        if (! healthy)
        {
            run.runaway = true;
            run.u = u;
            run.fullSums[0] = full[0].sum;
            run.fullSums[1] = full[1].sum;
            break;
        }

        power = powerOf (run, a);
        current = run.slope * a * (one + power) + DoublePair::of (full[0].sum, full[1].sum);
        const auto output = winding (u, current, b, c) * run.output * run.outputGain;
        left[i] = output[0];
        right[i] = output[1];
        peak = std::max ({ peak, magnitude[0], magnitude[1] });
    }

    run.a = a;
    run.b = b;
    run.c = c;
    run.lastInput = previous;
    run.current = current;
    run.power = power;
    run.peak = peak;
    return i;
}

#if Q19_X86
// Four operators at a time where the processor has AVX (chosen at prepare; no fused multiply-add,
// so the results equal the two-lane path's).
__attribute__ ((target ("avx"))) void moveAndSumFourLanes (OperatorRun (&runs)[1], const double* thresholds,
                                                            const double* weights, int count) noexcept
{
    sumOperators<4, Pass::moveAndSum> (runs, thresholds, weights, count);
}

__attribute__ ((target ("avx"))) int runPairedStepsFourLanes (PairedRun& run, double* left, double* right, int count) noexcept
{
    return runPairedSteps<4> (run, left, right, count);
}
#else
int runPairedStepsFourLanes (PairedRun& run, double* left, double* right, int count) noexcept
{
    return runPairedSteps<2> (run, left, right, count);
}
#endif

// Moves every run's play states by its delta and sums them (sumOperators), in the widest vectors the
// processor has.
template <size_t numRuns>
void moveOperators (OperatorRun (&runs)[numRuns], const AnalogStageModel::CoreTable& core, bool wideLanes) noexcept
{
#if Q19_X86
    if (wideLanes)
        return moveAndSumFourLanes (runs, core.thresholds.data(), core.weights.data(), core.count);
#endif
    sumOperators<2, Pass::moveAndSum> (runs, core.thresholds.data(), core.weights.data(), core.count);
}
} // namespace

void AnalogStageModel::configure (const Circuit& newCircuit, const CoreTable& newCore, double sampleRate) noexcept
{
    circuit = newCircuit;
    core = newCore;
    dt = 1.0 / sampleRate;
    wideLanes = VectorInstructions::useAvx();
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
    OperatorRun runs[] { { playStates, nullptr, 0.0, 0.0, 0.0 } };
    sumOperators<2, Pass::sum> (runs, core.thresholds.data(), core.weights.data(), core.count);
    return runs[0].sum;
}

double AnalogStageModel::movePlayAndSum (double* destination, double delta, double creepFactor) const noexcept
{
    OperatorRun runs[] { { state.play.data(), destination, delta, creepFactor, 0.0 } };
    moveOperators (runs, core, wideLanes);
    return runs[0].sum;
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
    return finishSample (u, integrate (u), outputGain);
}

double AnalogStageModel::finishSample (double u, double sumOfOperators, double outputGain) noexcept
{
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
    // The run sums the operators of both channels in one loop, which needs one core table, and
    // raises both power terms in one loop, which needs one whole exponent.
    const auto& core = left.core;
    const bool pairable = core.count == right.core.count && core.count <= maxOperators
                       && std::equal (core.thresholds.begin(), core.thresholds.begin() + core.count, right.core.thresholds.begin())
                       && std::equal (core.weights.begin(), core.weights.begin() + core.count, right.core.weights.begin())
                       && left.integerExponent >= 0 && left.integerExponent == right.integerExponent;

    PairedRun run;
    const auto both = [&left, &right] (auto&& valueOf) { return DoublePair::of (valueOf (left), valueOf (right)); };
    run.series = both ([] (auto& m) { return m.seriesResistance; });
    run.node = both ([] (auto& m) { return m.nodeFactor; });
    run.flux = both ([] (auto& m) { return m.fluxPerVoltSecond; });
    run.slope = both ([] (auto& m) { return m.linearSlope; });
    run.firstRate = both ([] (auto& m) { return m.firstLossRate; });
    run.secondRate = both ([] (auto& m) { return m.secondLossRate; });
    run.step = both ([] (auto& m) { return m.dt; });
    run.firstResistance = both ([] (auto& m) { return m.circuit.firstLossResistance; });
    run.secondResistance = both ([] (auto& m) { return m.circuit.secondLossResistance; });
    run.output = both ([] (auto& m) { return m.outputFactor; });
    run.inverseKnee = both ([] (auto& m) { return m.inverseKnee; });
    run.resetBound = both ([] (auto& m) { return m.resetBound; });
    run.steepSlope = both ([] (auto& m) { return (m.core.exponent + 1.0) * m.linearSlope; });
    run.operatorSlope = both ([] (auto& m) { return m.operatorSlope; });
    run.stiffnessScale = both ([] (auto& m) { return m.stiffnessScale; });
    run.exponent = left.integerExponent;
    run.thresholds = core.thresholds.data();
    run.weights = core.weights.data();
    run.count = core.count;
    run.play[0] = left.state.play.data();
    run.play[1] = right.state.play.data();
    run.halfStepCreep[0] = left.halfStepCreep[0];
    run.halfStepCreep[1] = right.halfStepCreep[0];
    run.fullStepCreep[0] = left.fullStepCreep[0];
    run.fullStepCreep[1] = right.fullStepCreep[0];
    run.inputGain = DoublePair::both (inputGain);
    run.outputGain = DoublePair::both (outputGain);

    for (int i = 0; i < count;)
    {
        if (pairable)
        {
            for (auto* model : { &left, &right })
                if (! model->cache.valid)
                    model->refreshCache();

            run.a = both ([] (auto& m) { return m.state.a; });
            run.b = both ([] (auto& m) { return m.state.b; });
            run.c = both ([] (auto& m) { return m.state.c; });
            run.lastInput = both ([] (auto& m) { return m.state.lastInput; });
            run.current = both ([] (auto& m) { return m.cache.current; });
            run.power = both ([] (auto& m) { return m.cache.power; });
            run.peak = runningPeak;
            const int stop = left.wideLanes ? runPairedStepsFourLanes (run, leftSamples + i, rightSamples + i, count - i)
                                            : runPairedSteps<2> (run, leftSamples + i, rightSamples + i, count - i);
            for (int lane = 0; lane < 2; ++lane)
            {
                auto& model = lane == 0 ? left : right;
                model.state.a = run.a[lane];
                model.state.b = run.b[lane];
                model.state.c = run.c[lane];
                model.state.lastInput = run.lastInput[lane];
                model.cache.current = run.current[lane];
                model.cache.power = run.power[lane];
            }
            runningPeak = run.peak;
            i += stop;
            if (i == count)
                break;

            if (run.runaway)
            {
                // The rare runaway core: each channel finishes its sample on its own.
                leftSamples[i] = left.finishSample (run.u[0], run.fullSums[0], outputGain);
                rightSamples[i] = right.finishSample (run.u[1], run.fullSums[1], outputGain);
                runningPeak = std::max ({ runningPeak, std::abs (left.state.a), std::abs (right.state.a) });
                ++i;
                continue;
            }
        }

        // A sample that needs sub-steps in either channel (or models that cannot pair).
        leftSamples[i] = left.processSample (leftSamples[i], inputGain, outputGain);
        rightSamples[i] = right.processSample (rightSamples[i], inputGain, outputGain);
        runningPeak = std::max ({ runningPeak, std::abs (left.state.a), std::abs (right.state.a) });
        ++i;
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
