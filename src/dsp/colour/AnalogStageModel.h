#pragma once

#include "dsp/core/DoublePair.h"

#include <array>

// One channel of the analog stage: a transformer primary driven through a source resistance, its
// core a sum of play operators (hysteresis, with creep) plus a linear and a power-law saturating
// magnetising term, two resistive-inductive loss branches and a shunt resistance across the
// winding. The core variable is the flux density; the circuit is integrated with explicit
// midpoint steps, sub-divided while the core is stiff. Audio thread, no allocation.
class AnalogStageModel
{
public:
    static constexpr int maxOperators = 32;
    static constexpr int maxSubSteps = 16;

    // Ohms, henries, square metres; the defaults are the stage's winding and core.
    struct Circuit
    {
        double turnsRatio = 1.0;
        double primaryResistance = 0.0;
        double secondaryResistance = 0.0;
        double firstLossResistance = 0.0;  // the branch is off when <= 0
        double firstLossInductance = 0.0;
        double secondLossResistance = 0.0; // the branch is off when <= 0
        double secondLossInductance = 0.0;
        double shuntResistance = 0.0;      // no shunt when <= 0
        double sourceResistance = 0.0;
        double loadResistance = 1e30;
        double turns = 400.0;
        double coreArea = 0.0000282649;
    };

    struct CoreTable
    {
        double linearDivisor = 1.0; // the linear magnetising current is N A a / linearDivisor
        double knee = 1.0;
        double exponent = 1.0;
        int count = 0;
        std::array<double, maxOperators> thresholds {};
        std::array<double, maxOperators> weights {};
        double creepTime = 0.0;     // seconds; <= 0 clips the operators hard
    };

    struct State
    {
        double a = 0.0;         // core flux density
        double b = 0.0;         // first loss branch current
        double c = 0.0;         // second loss branch current
        double lastInput = 0.0;
        std::array<double, maxOperators> play {};
    };

    // Stores the circuit, the core and the step for the rate, derives the coefficients and resets.
    void configure (const Circuit& circuit, const CoreTable& core, double sampleRate) noexcept;
    void deriveCoefficients() noexcept;
    void reset() noexcept;

    // In place: each sample times inputGain drives the winding; the winding voltage times
    // outputGain comes out. runningPeak rises to the largest |a| reached.
    void processBlock (double* samples, int count, double inputGain, double outputGain, double& runningPeak) noexcept;
    // processBlock on two channels at once, sample by sample in turn, so that the processor overlaps
    // the two channels' chains of dependent steps; the results are processBlock's on each.
    static void processPair (AnalogStageModel& left, AnalogStageModel& right, double* leftSamples, double* rightSamples,
                             int count, double inputGain, double outputGain, double& runningPeak) noexcept;
    // Integrates one sample period toward input u.
    void step (double u) noexcept;
    // The magnetising current for core value a with power term (|a| / knee)^x and operator states.
    double coreCurrent (double a, double power, const double* playStates) const noexcept;

    bool sameState (const AnalogStageModel& other) const noexcept;
    void copyStateFrom (const AnalogStageModel& other) noexcept;

    const State& getState() const noexcept { return state; }
    // The winding's inductance while every operator is inside its threshold and the core far below
    // the knee: N A over the linear slope plus the operators' summed weight.
    double getSmallSignalInductance() const noexcept
    {
        return circuit.turns * circuit.coreArea / (linearSlope + operatorSlope);
    }
    bool hasFiniteCoefficients() const noexcept;

private:
    struct Cache
    {
        bool valid = false;
        double power = 0.0;
        double current = 0.0;
    };

    double powerTerm (double a) const noexcept;
    // The operators' share of the core current: the weighted sum of the play states.
    double operatorSum (const double* playStates) const noexcept;
    // Every play state moved by delta and limited, written to destination (may be the states);
    // returns their weighted sum, summed as operatorSum does.
    double movePlayAndSum (double* destination, double delta, double creepFactor) const noexcept;
    // One sample: the winding driven by x times inputGain, its voltage times outputGain returned.
    double processSample (double x, double inputGain, double outputGain) noexcept;
    // The end of processSample once the state has been integrated toward u.
    double finishSample (double u, double sumOfOperators, double outputGain) noexcept;
    void refreshCache() noexcept;
    void refreshCache (double sumOfOperators) noexcept;
    int subStepCount() const noexcept;
    // One sample period toward u; returns the operator sum of the new state.
    double integrate (double u) noexcept;
    // One midpoint sub-step from core current iStart; returns the operator sum of the new state.
    double subStep (double uStart, double uMid, double h, int m, double iStart) noexcept;
    double windingVoltage (double u, double current, double b, double c) const noexcept;

    Circuit circuit;
    CoreTable core;
    double dt = 1.0 / 44100.0;

    double seriesResistance = 0.0;
    double outputFactor = 1.0;
    double nodeFactor = 1.0;

    State state;
    Cache cache;

    std::array<double, maxSubSteps> fullStepCreep {};
    std::array<double, maxSubSteps> halfStepCreep {};
    double linearSlope = 0.0;   // N A / linear divisor
    double operatorSlope = 0.0; // sum of the operator weights
    double inverseKnee = 0.0;
    int integerExponent = -1; // the exponent when it is a whole number, else -1
    double firstLossRate = 0.0;  // 1 / L of the first branch, 0 when off
    double secondLossRate = 0.0; // 1 / L of the second branch, 0 when off
    double fluxPerVoltSecond = 0.0;
    double stiffnessScale = 0.0;
    double resetBound = 0.0;
    bool wideLanes = false; // the processor runs four-double vectors (AVX)
};
