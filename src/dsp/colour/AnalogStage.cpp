/*
 * Colours audio with a model of a magnetic winding between a source and a load resistance.
 * setProfile admits a record after the value rules and a trial calibration pass; prepare then
 * turns the stored record into circuit, core table and gains, so a new profile takes effect at the
 * next prepare. Until a prepare has found a profile, the process methods leave the audio
 * untouched. Stereo blocks use one model per channel, while mid and side share the first, and
 * setTopology decides what state survives a change between them.
 */
#include "dsp/colour/AnalogStage.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace
{
using Profile = StageProfileRecord;

// Number of hysteresis operators; the threshold and weight arrays of CoreTable must hold at least
// this many.
constexpr int operatorCount = 24;

// The source and load resistances around the winding, from the record's terms.
struct Terminations
{
    double source;
    double load;

    // The offsets keep a zero term usable: it gives 0.099 for the source and 1500 for the load.
    // Negative terms pass the rules down to just above -9.9 and -1500.
    explicit Terminations (const Profile& record) noexcept
        : source ((record.value (Profile::sourceTerm) + 9.9) / 100.0),
          load (record.value (Profile::loadTerm) + 1500.0)
    {
    }

    // The resistance the winding sees, with source and load both across it. divider is the share
    // of the source voltage left at the load when no winding draws current.
    double parallel() const noexcept { return source * load / (source + load); }
    double divider() const noexcept { return load / (source + load); }
};

// A resistance of zero or less means the branch is absent, not a short circuit.
bool branchEnabled (const Profile& record, int resistance) noexcept
{
    return record.value (resistance) > 0.0;
}

// The rules the model needs beyond finite values, each with what it guards.
struct ValueRule
{
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    bool (*holds) (const Profile&);
    const char* reason;
};

const ValueRule valueRules[] {
    { [] (const Profile& p) { return p.value (Profile::smallestThreshold) > 0.0; },
      "the smallest hysteresis threshold (d0) must be above 0" },
    { [] (const Profile& p) { return p.value (Profile::thresholdRatio) > 0.0; },
      "the threshold ratio (d1) must be above 0" },
    { [] (const Profile& p) { return p.value (Profile::totalWeight) >= 0.0; },
      "the total operator weight (d2) must not be negative" },
    { [] (const Profile& p) { return p.value (Profile::linearDivisor) > 0.0; },
      "the linear magnetising divisor (d9) must be above 0" },
    { [] (const Profile& p) { return p.value (Profile::knee) > 0.0; },
      "the saturation knee (d10) must be above 0" },
    { [] (const Profile& p) { return p.value (Profile::exponent) >= 0.0; },
      "the saturation exponent (d11) must not be negative" },
    { [] (const Profile& p) { return Terminations (p).source > 0.0; },
      "the source resistance (d13) must be above 0" },
    { [] (const Profile& p) { return Terminations (p).load > 0.0; },
      "the load resistance (d14) must be above 0" },
    { [] (const Profile& p) { return ! branchEnabled (p, Profile::firstLossResistance) || p.value (Profile::firstLossInductance) > 0.0; },
      "the first loss branch's inductance (d16) must be above 0 while the branch is on" },
    { [] (const Profile& p) { return ! branchEnabled (p, Profile::secondLossResistance) || p.value (Profile::secondLossInductance) > 0.0; },
      "the second loss branch's inductance (d18) must be above 0 while the branch is on" },
};
} // namespace

//==============================================================================
const char* AnalogStage::findUnrunnableValue (const StageProfileRecord& record) noexcept
{
    // Table order decides which reason is reported when several rules fail. The rules also come
    // before the trial below because they keep its divisors above zero.
    for (const auto& rule : valueRules)
        if (! rule.holds (record))
            return rule.reason;

    // A local model takes the trial, so the running ones are not disturbed. The coefficients are
    // checked for 48000 Hz, not for the rate prepare will get.
    AnalogStageModel probe;
    probe.configure (buildCircuit (record), buildCoreTable (record), 48000.0);
    const auto gains = calibrate (record, probe);
    if (! probe.hasFiniteCoefficients() || ! std::isfinite (gains.input) || ! std::isfinite (gains.output))
        return "a coefficient derived from the values is not a finite number";

    return nullptr;
}

// A refused record leaves the stored profile as it was. The reason may be null and is written only
// on refusal; an accepted record does not touch the running models.
bool AnalogStage::setProfile (const StageProfileRecord& record, juce::String* reason)
{
    if (const auto* fault = findUnrunnableValue (record))
    {
        if (reason != nullptr)
            *reason = fault;
        return false;
    }

    profile = record;
    profilePresent = true;
    return true;
}

AnalogStageModel::CoreTable AnalogStage::buildCoreTable (const StageProfileRecord& record) noexcept
{
    AnalogStageModel::CoreTable core;
    core.linearDivisor = record.value (Profile::linearDivisor);
    core.knee = record.value (Profile::knee);
    core.exponent = record.value (Profile::exponent);
    core.count = operatorCount;
    core.creepTime = record.value (Profile::creepTime);

    const double smallest = record.value (Profile::smallestThreshold);
    const double ratio = record.value (Profile::thresholdRatio);
    // The log weights sit in consecutive record slots, so k counts from the first one.
    const auto logWeight = [&record] (int k) { return record.value (Profile::firstLogWeight + k); };
    const int last = operatorCount - 1;
    const int segments = Profile::numLogWeights - 1;

    std::array<double, operatorCount> shape {};
    double shapeSum = 0.0;
    for (int j = 0; j < operatorCount; ++j)
    {
        // Thresholds are spaced geometrically: with smallest 0.1 and ratio 100 they run from 0.1
        // at j = 0 to 10 at j = 23.
        core.thresholds[(size_t) j] = smallest * std::pow (ratio, (double) j / last);

        // The log weight runs linearly between the points, spread evenly over the operators.
        const double q = (double) segments * j / last;
        // At the last operator q equals segments, and without the clamp k + 1 would read past the
        // last point. With 4 segments, j = 23 gives q = 4, k = 3 and a fraction of 1, which lands
        // on the last point; j = 10 gives q = 1.74, k = 1 and a fraction of 0.74.
        const int k = std::min ((int) std::floor (q), segments - 1);
        shape[(size_t) j] = std::exp (logWeight (k) + (q - k) * (logWeight (k + 1) - logWeight (k)));
        shapeSum += shape[(size_t) j];
    }

    // Dividing by the sum makes the weights add up to the total, so the log weights set the shape
    // alone: adding a constant to them all changes nothing.
    const double total = record.value (Profile::totalWeight);
    for (int j = 0; j < operatorCount; ++j)
        core.weights[(size_t) j] = total * shape[(size_t) j] / shapeSum;

    return core;
}

AnalogStageModel::Circuit AnalogStage::buildCircuit (const StageProfileRecord& record) noexcept
{
    AnalogStageModel::Circuit circuit;
    circuit.firstLossResistance = record.value (Profile::firstLossResistance);
    circuit.firstLossInductance = record.value (Profile::firstLossInductance);
    circuit.secondLossResistance = record.value (Profile::secondLossResistance);
    circuit.secondLossInductance = record.value (Profile::secondLossInductance);
    circuit.shuntResistance = record.value (Profile::shuntResistance);
    // The circuit's source resistance is the parallel value, which already includes the load.
    circuit.sourceResistance = Terminations (record).parallel();
    return circuit;
}

// The model must be configured first, since its small-signal inductance enters the admittance. In
// the product of the two gains the load share, divider and full scale cancel and leave just loss,
// so together they make up for the small-signal drop at 1 kHz.
AnalogStage::Gains AnalogStage::calibrate (const StageProfileRecord& record, const AnalogStageModel& model) noexcept
{
    using Complex = std::complex<double>;
    const double omega = juce::MathConstants<double>::twoPi * 1000.0;
    const Complex jOmega { 0.0, omega };
    const Terminations terminations (record);

    // The winding's admittance at 1 kHz, with exactly the elements the model runs.
    const auto branch = [&] (int resistance, int inductance)
    {
        return branchEnabled (record, resistance) ? 1.0 / (record.value (resistance) + jOmega * record.value (inductance)) : Complex {};
    };
    // A shunt of zero or less counts as absent, which also avoids dividing by zero.
    const double shunt = record.value (Profile::shuntResistance);
    const Complex admittance = (shunt > 0.0 ? 1.0 / shunt : 0.0)
                             + 1.0 / (jOmega * model.getSmallSignalInductance())
                             + branch (Profile::secondLossResistance, Profile::secondLossInductance)
                             + branch (Profile::firstLossResistance, Profile::firstLossInductance);

    // The resistance in front of the winding divides the voltage by 1 + R * Y; the magnitude of
    // that is the loss to restore.
    const Complex divider = 1.0 + terminations.parallel() * admittance;
    const double loss = std::hypot (divider.real(), divider.imag());

    // Full scale is +4 dBu peak at the source (+24 dBu peak, 20 dB down), divided by the load.
    const double loadShare = 1500.0 / terminations.load;
    const double scaled = loss / (0.1 * loadShare * terminations.divider());
    // 24 dB is a factor of 10^1.2, about 15.85; times 0.7746 V and the square root of 2 this is
    // about 17.36 V peak.
    const double fullScale = std::pow (10.0, 1.2) * 0.7746 * std::sqrt (2.0);

    return { fullScale / 10.0 * terminations.divider(), scaled * loadShare / fullScale };
}

//==============================================================================
void AnalogStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Stereo processing uses two models at most, so a wider spec is cut to 2.
    channelsUsed = juce::jlimit (0, 2, (int) spec.numChannels);
    // Cleared first, so leaving early without a profile keeps the process methods inactive.
    prepared = false;
    blockPeak = 0.0;

    if (! profilePresent)
        return;

    const auto core = buildCoreTable (profile);
    const auto circuit = buildCircuit (profile);
    for (auto& model : models)
        model.configure (circuit, core, spec.sampleRate);

    // The models were configured alike, so the first one can stand for both.
    const auto gains = calibrate (profile, models[0]);
    inputGain = gains.input;
    outputGain = gains.output;

    reset();
    prepared = true;
}

void AnalogStage::reset() noexcept
{
    for (auto& model : models)
        model.reset();
    blockPeak = 0.0;
    // With no topology set, the next block may pick one without a reset or state copy.
    topology = Topology::none;
}

// Must run before the block's samples, as it settles the state they start from. The side signal is
// a difference with its own history, so entering or leaving side clears the models. Going from mid
// to stereo keeps the first model and copies it to the second, which stood still during mid; going
// from stereo to mid simply carries on with the first.
void AnalogStage::setTopology (Topology type) noexcept
{
    if (topology != Topology::none && type != topology)
    {
        if (topology == Topology::side || type == Topology::side)
        {
            for (auto& model : models)
                model.reset();
            ++topologyResets;
        }
        else if (type == Topology::stereo && channelsUsed == 2)
        {
            models[1].copyStateFrom (models[0]);
        }
    }

    topology = type;
}

void AnalogStage::runModel (int channel, double* samples, int numSamples, double& runningPeak) noexcept
{
    models[(size_t) channel].processBlock (samples, numSamples, inputGain, outputGain, runningPeak);
}

//==============================================================================
void AnalogStage::processStereo (juce::AudioBuffer<double>& block) noexcept
{
    // Zeroed before the early return, so a stage that is not prepared reports no stale peak.
    blockPeak = 0.0;
    if (! prepared)
        return;

    const juce::ScopedNoDenormals noDenormals;
    setTopology (Topology::stereo);

    const int n = block.getNumSamples();
    // A block may have fewer channels than were prepared; taking the smaller count keeps the
    // pointers valid. Channels past the second stay unchanged.
    const int k = std::min (channelsUsed, block.getNumChannels());
    double peak = 0.0;

    if (k == 2)
    {
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);

        // Identical channels through identical states are computed once.
        if (models[0].sameState (models[1]) && std::memcmp (left, right, sizeof (double) * (size_t) n) == 0)
        {
            runModel (0, left, n, peak);
            // The second model did not run, so it takes over the first one's new state. Without
            // this it would lag a block behind, and the shortcut could not apply to the next
            // block.
            models[1].copyStateFrom (models[0]);
            std::memcpy (right, left, sizeof (double) * (size_t) n);
        }
        else
        {
            AnalogStageModel::processPair (models[0], models[1], left, right, n, inputGain, outputGain, peak);
        }
    }
    else if (k == 1)
    {
        runModel (0, block.getWritePointer (0), n, peak);
    }

    blockPeak = peak;
}

void AnalogStage::processMidSide (juce::AudioBuffer<double>& block, bool side) noexcept
{
    // Mid and side need two channels; with fewer, the stereo path handles the block and its own
    // peak and topology.
    if (block.getNumChannels() < 2 || channelsUsed < 1)
        return processStereo (block);

    blockPeak = 0.0;
    if (! prepared)
        return;

    const juce::ScopedNoDenormals noDenormals;
    setTopology (side ? Topology::side : Topology::mid);

    const int n = block.getNumSamples();
    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        // The halving belongs to the encode, so the decode is a bare sum and difference: 1.0 and
        // 0.5 become mid 0.75 and side 0.25, which give back 1.0 and 0.5.
        left[i] = (l + r) / 2.0;
        right[i] = (l - r) / 2.0;
    }

    double peak = 0.0;
    // Just the chosen component is coloured; the other reaches the decode unchanged. Mid and side
    // both run through model 0, hence the reset when switching between them.
    runModel (0, side ? right : left, n, peak);
    blockPeak = peak;

    for (int i = 0; i < n; ++i)
    {
        const double m = left[i], s = right[i];
        left[i] = m + s;
        right[i] = m - s;
    }
}
