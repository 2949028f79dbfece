/*
 * Brings an engine into a defined state before audio runs. prepare sets up the oversamplers first,
 * because their rate, factor and latency size nearly everything after them, then starts ramps and
 * gains at the current parameter values so that nothing glides in from a default. postPrepare adds
 * the drift and the loudness tracker and relies on the oversampled rate found by prepare.
 * reconfigure clears the signal state without resizing buffers, so it needs an earlier prepare.
 */
#include "dsp/engine/Engine.h"

#include <cmath>

namespace
{
// The twelve watched parameters, in watcher order, and which ones crossfade a jump.
struct WatchedParameter
{
    const juce::String* id;
    bool crossfade;
};

const std::array<WatchedParameter, Engine::numWatchers>& watchedParameters()
{
    using namespace ParamIDs;
    // prepare pairs entry i with watcher i, so the order counts. A missing entry would leave a
    // null id that prepare dereferences.
    static const std::array<WatchedParameter, Engine::numWatchers> table { {
        { &dilp, false }, { &dihp, false }, { &lpfreq, false }, { &lpgain, true }, { &hpfreq, false },
        { &hpgain, true }, { &sechpfreq, false }, { &sechpgain, true }, { &classAB, false }, { &mix, false },
        { &limiterThreshold, false }, { &limiterRelease, false },
    } };
    return table;
}

// 960 samples at 48000 Hz. Very low rates give 1, so a ramp never has length 0.
int twentyMilliseconds (double rate)
{
    const int length = (int) std::floor (0.02 * rate);
    return length < 2 ? 1 : length;
}
} // namespace

// Resolves each id once, so later reads use a member instead of a lookup.
Engine::Mirrors::Mirrors (ParameterMirrors& m)
    : dilp (m[ParamIDs::dilp]), dihp (m[ParamIDs::dihp]), classAB (m[ParamIDs::classAB]), outvol (m[ParamIDs::outvol]),
      lpgain (m[ParamIDs::lpgain]), lpfreq (m[ParamIDs::lpfreq]), hpgain (m[ParamIDs::hpgain]), hpfreq (m[ParamIDs::hpfreq]),
      midside (m[ParamIDs::midside]), lshbtn (m[ParamIDs::lshbtn]), hshbtn (m[ParamIDs::hshbtn]),
      lspeakRev (m[ParamIDs::lspeakRev]), hspeakRev (m[ParamIDs::hspeakRev]), bypass (m[ParamIDs::bypass]),
      sechpbtn (m[ParamIDs::sechpbtn]), sechpfreq (m[ParamIDs::sechpfreq]), sechpgain (m[ParamIDs::sechpgain]),
      mix (m[ParamIDs::mix]), phase (m[ParamIDs::phase]), isobtn (m[ParamIDs::isobtn]), trim (m[ParamIDs::trim]),
      revbtn (m[ParamIDs::revbtn]), satorder (m[ParamIDs::satorder]), lpbtn (m[ParamIDs::lpbtn]), hpbtn (m[ParamIDs::hpbtn]),
      trimraw (m[ParamIDs::trimraw]), outvolms (m[ParamIDs::outvolms]), mixms (m[ParamIDs::mixms]),
      bellbtn1 (m[ParamIDs::bellbtn1]), bellbtn2 (m[ParamIDs::bellbtn2]), dualmonobtn (m[ParamIDs::dualmonobtn]),
      dualbtn (m[ParamIDs::dualbtn]), limiterOn (m[ParamIDs::limiterOn]), limiterThreshold (m[ParamIDs::limiterThreshold]),
      limiterRelease (m[ParamIDs::limiterRelease])
{
}

// Sizes nothing; prepare does that. The owner is used again by later calls and has to outlive
// them.
Engine::Engine (EngineOwner& ownerToUse)
    : owner (ownerToUse),
      mirrors (ownerToUse.getMirrors()),
      stageEnabledFlags (ownerToUse.getStageEnabledFlags()),
      gainLinkFlags (ownerToUse.getGainLinkFlags()),
      hostBypassFlag (ownerToUse.getHostBypassFlag())
{
}

Engine::~Engine() = default;

//==============================================================================
void Engine::prepare (double sampleRate, int blockSize, const EngineConfig& newConfig)
{
    config = newConfig;
    reconfigureIfDirty();

    spec = { sampleRate, (juce::uint32) blockSize, config.mainInputChannels };
    maxSubBlock = blockSize;

    // A layout without main inputs still gets one channel here, while spec keeps the 0.
    const auto channels = std::max<juce::uint32> (1, spec.numChannels);
    for (auto* oversampler : { &mainOversampler, &secondOversampler })
        oversampler->prepare (sampleRate, blockSize, (int) channels, (int) config.mode, config.noPad);
    // Valid only after the loop above. Both oversamplers got the same arguments, so the main one
    // speaks for both. A block of 512 at factor 4 becomes 2048 samples.
    oversamplingFactor = mainOversampler.getFactor();
    oversampledSpec = { mainOversampler.getOversampledRate(), (juce::uint32) (blockSize * oversamplingFactor), channels };

    dspContext.setRateDivisor (1);
    dspContext.setSampleRate (oversampledSpec.sampleRate);

    // Passed on below even when false, so that a design chosen by an earlier prepare does not
    // persist.
    lowRate = config.mode == 2 && oversampledSpec.sampleRate < 88200.0;
    lowPassA.setLowRateDesign (lowRate);
    // The casts give the list one element type, the shared base class.
    for (auto* section : { static_cast<SvfSection*> (&lowPassB), static_cast<SvfSection*> (&filter2Shelf),
                           static_cast<SvfSection*> (&airShelf) })
        section->setLowRateDesign (lowRate);

    analogStage.prepare (oversampledSpec);

    // These belong to the owner and not to this engine, so only a full prepare touches them.
    if (config.fullPrepare)
    {
        owner.getMeterProcessor().prepare (spec);
        owner.updateLowPassLimit();
    }

    prepareLatencyDelays (sampleRate, blockSize, (int) channels);
    sizeWorkBuffers (blockSize);

    // Runs at the host rate and starts settled, so an engine prepared while bypassed does not fade
    // into bypass.
    bypassSmoother.reset (twentyMilliseconds (sampleRate));
    bypassSmoother.setCurrentAndTargetValue (isBypassOn() ? 1.0 : 0.0);

    resetStageRamps();
    prepareFilterSections (blockSize);

    saturation.prepare (oversampledSpec);
    txStage1.prepare (oversampledSpec);
    txStage1.setShaperMode (T_517::iteratedSineMode);
    txStage1.setAmount (0.04f);

    auto& state = owner.getValueTreeState();
    // The drive gains step at the host rate, the output gains at the oversampled rate; each ramp
    // length follows from the rate given here.
    driveGain.attachParameter (sampleRate, state.getParameter (ParamIDs::trim));
    driveMsGain.attachParameter (sampleRate, state.getParameter (ParamIDs::trimraw));
    mainOutGain.attachParameter (oversampledSpec.sampleRate, state.getParameter (ParamIDs::outvol));
    mainOutMsGain.attachParameter (oversampledSpec.sampleRate, state.getParameter (ParamIDs::outvolms));

    const auto& watched = watchedParameters();
    for (size_t i = 0; i < watchers.size(); ++i)
        watchers[i].setUp (state.getParameter (*watched[i].id), oversampledSpec.sampleRate,
                           (int) oversampledSpec.maximumBlockSize, watched[i].crossfade);
    watcherMoving.fill (false);

    // Comes after attaching, so the gains start at the present values instead of ramping towards
    // them.
    snapGainsToParameters();

    // Sets the fixed stage settings only; threshold and release have to be set separately.
    limiter.prepare (oversampledSpec.sampleRate);
}

// Needs the oversamplers prepared, since it reads their latency and factor. The delays run at the
// host rate, while the mid and side buffers hold oversampled blocks.
void Engine::prepareLatencyDelays (double sampleRate, int blockSize, int numChannels)
{
    // The dry path, the loudness path and the processed signal line up on the oversampler's latency.
    latency = mainOversampler.getLatency();
    for (auto* delay : { &dryPathDelay, &processedPathDelay })
    {
        delay->prepare (sampleRate, blockSize, numChannels);
        delay->setDelay (latency);
    }

    midBuffer.setSize (numChannels, blockSize * oversamplingFactor);
    sideBuffer.setSize (numChannels, blockSize * oversamplingFactor);
    oversamplerResetPending = false;
}

void Engine::sizeWorkBuffers (int blockSize)
{
    const int outputs = std::max (1, (int) config.totalOutputChannels);
    const int oversampledBlock = blockSize * oversamplingFactor;

    alignedInput.setSize (outputs, blockSize);

    mixer.prepare (oversampledSpec);
    mixer.reset();
    // Follows the reset, so the proportion is set on a cleared mixer; a disabled mix stage counts
    // as 0.
    setWetMixProportion (stageEnabled (mixFlag) ? mixValue.load() : 0.0f);

    // The larger channel count, but at least two: mono gives 2, six inputs with two outputs give
    // 6. catchUpChannels below keeps the real count, so mono stays 1 there.
    int k = std::max ((int) config.totalInputChannels, (int) config.totalOutputChannels);
    if (k < 3)
        k = 2;

    conversionBuffer.setSize (k, blockSize);
    // setSize does not promise zeroed samples, so this buffer and the dry one are cleared
    // explicitly.
    conversionBuffer.clear();
    catchUpChannels = std::max (1, std::max ((int) config.totalInputChannels, (int) config.totalOutputChannels));
    catchUpBuffer.setSize (catchUpChannels, blockSize);
    dryBuffer.setSize (k, blockSize);
    dryBuffer.clear();
    // The tap holds an oversampled block, its base a host-rate one; mixing up the two lengths
    // would overrun the shorter buffer.
    secondPathTap.setSize (k, oversampledBlock);
    secondPathBase.setSize (k, blockSize);
    plainCopy.setSize (k, blockSize);

    crossfadeScratch.setSize (k, oversampledBlock);
    filterCrossfadeScratch.setSize (k, oversampledBlock);
    deltaBuffer.setSize (k, oversampledBlock);

    for (auto& scratch : baseScratch)
        scratch.setSize (outputs, blockSize);
}

void Engine::postPrepare (double sampleRate, int blockSize, const EngineConfig& preparedConfig)
{
    drift.setup (sampleRate);
    resetDriftState();
    reconfigureIfDirty();

    // The tracker's glide, in seconds, from the rate the loudness path is measured at.
    const double rate = oversampledSpec.sampleRate;
    // With an oversampled rate of factor times the host rate, the factor cancels and the glide is
    // 44100000 / hostRate^2: 48000 Hz gives about 0.0191 s, both at factor 1 and at factor 4 (q =
    // 12000, 3675 / 192000).
    const double factor = oversamplingFactor;
    const double q = factor > 1 ? rate / (factor * factor) : rate;
    loudnessTracker.setup (sampleRate, blockSize, std::max (1, (int) config.mainInputChannels),
                           1.0 / (q * 0.001 / 44100.0) / rate);
    loudnessTracker.clearStatistics (owner.getGccStatisticsGeneration());

    if (preparedConfig.fullPrepare)
        owner.disarmGcc();
}

// With clearDryDelay false, the dry path keeps the audio already in its delay and continues
// without a gap. With full false, the gains, watchers and drift carry on from where they are.
void Engine::reconfigure (bool full, bool clearDryDelay)
{
    mainOversampler.reset();
    secondOversampler.reset();
    oversamplerResetPending = false;
    analogStage.reset();

    processedPathDelay.clear();
    if (clearDryDelay)
        dryPathDelay.clear();

    resetFilterSections();
    txStage1.reset();
    txStage2.reset();
    saturation.reset();

    mixer.reset();
    limiter.clear();
    // The jump to the end value drops a bypass fade in progress.
    bypassSmoother.setCurrentAndTargetValue (isBypassOn() ? 1.0 : 0.0);
    resetStageRamps();

    if (full)
    {
        snapGainsToParameters();
        // Only requested here; the watcher carries it out itself.
        for (auto& watcher : watchers)
            watcher.requestCrossfadeReset();
        drift.setup (spec.sampleRate);
        resetDriftState();
    }

    startupFade.active = false;
}

void Engine::snapGainsToParameters() noexcept
{
    // The lookup gives null for an id that the tree does not know, and it is dereferenced at once,
    // so each id below must be a registered parameter.
    auto raw = [this] (const juce::String& id) { return owner.getValueTreeState().getRawParameterValue (id)->load(); };

    driveGain.snapTo (raw (ParamIDs::trim));
    mainOutGain.snapTo (raw (ParamIDs::outvol));
    driveMsGain.snapTo (raw (ParamIDs::trimraw));
    mainOutMsGain.snapTo (raw (ParamIDs::outvolms));
    filter1Gain.snapTo (raw (ParamIDs::lpgain));
    filter2Gain.snapTo (raw (ParamIDs::hpgain));
    // Unlike the others, this gain is converted first, and it must be snapped to the converted
    // value.
    airGain.snapTo (airGainFor (mirrors.sechpgain.load()));
}

// Puts each ramp at its end value, 1 for on and 0 for off, and takes the matching latches from the
// parameters, so that no transition is pending. It needs both specs from prepare.
void Engine::resetStageRamps() noexcept
{
    // Both lengths last 20 ms, counted in the samples of the rate the ramp runs at: 960 at 48000
    // Hz and 3840 at 192000 Hz.
    const int base = twentyMilliseconds (spec.sampleRate);
    const int oversampled = twentyMilliseconds (oversampledSpec.sampleRate);
    const bool twoChannels = oversampledSpec.numChannels >= 2;
    auto flag = [] (bool on) { return on ? 1.0 : 0.0; };

    ramps[phaseRamp].snapTo (flag (isOn (mirrors.phase)), base);
    ramps[modeRamp].snapTo (0.0, base);
    subBlockCap = base;

    ramps[filterRevRamp].snapTo (flag (isOn (mirrors.revbtn)), oversampled);
    // A filter counts as on only when its button and its stage flag agree.
    ramps[lpfRamp].snapTo (flag (isOn (mirrors.lpbtn) && stageEnabled (dilpFlag)), oversampled);
    ramps[hpfRamp].snapTo (flag (isOn (mirrors.hpbtn) && stageEnabled (dihpFlag)), oversampled);
    ramps[filter1Ramp].snapTo (flag (isOn (mirrors.lshbtn) && stageEnabled (lpfreqFlag)), oversampled);
    ramps[filter2Ramp].snapTo (flag (mirrors.hshbtn.load() > 0.5f && stageEnabled (hpfreqFlag)), oversampled);
    ramps[airRamp].snapTo (flag (isOn (mirrors.sechpbtn) && stageEnabled (sechpfreqFlag)), oversampled);
    // Needs two channels; on mono it stays 0 whatever the button says. The ramp below also
    // requires the isolation button.
    ramps[isolRamp].snapTo (flag (isOn (mirrors.isobtn) && twoChannels), oversampled);
    ramps[mixMsRamp].snapTo (flag (isOn (mirrors.mixms) && isOn (mirrors.isobtn) && twoChannels), oversampled);
    ramps[deltaRamp].snapTo (flag (isOn (mirrors.dualbtn)), oversampled);
    ramps[limiterRamp].snapTo (flag (isOn (mirrors.limiterOn)), oversampled);
    // Starts completed, because satPositionLatch below already takes the current order.
    ramps[satPositionRamp].snapTo (1.0, oversampled);

    // The mode is adopted directly, with its ramp at 0 above, so a restart does not fade from an
    // earlier mode.
    modeInUse = mirrors.midside.load();
    latches[filter1BellLatch] = mirrors.bellbtn1.load() == 1.0f;
    latches[filter1InvLatch] = isOn (mirrors.lspeakRev);
    latches[filter2BellLatch] = mirrors.bellbtn2.load() == 1.0f;
    latches[filter2InvLatch] = isOn (mirrors.hspeakRev);
    latches[satPositionLatch] = isOn (mirrors.satorder);
}
