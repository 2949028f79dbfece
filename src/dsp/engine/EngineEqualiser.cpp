/*
 * Runs one oversampled block through the low-pass and high-pass pair, then Filter1, Filter2, the
 * AIR band and the first TX stage, all in place. Shelf bands are filtered in a scratch copy,
 * scaled and added back to the signal, while a bell filters the signal directly. A parameter at
 * rest is handled in whole segments; one that glides is followed sample by sample from its
 * watcher's values. Ramps get their target, then begin the block, and only then is a stage run on
 * them. Buffer lengths count oversampled samples, whereas numBaseSamples and offset are at the
 * base rate and serve the drift segments.
 */
#include "dsp/engine/Engine.h"

// The filter and equaliser stage, at the oversampled rate: the low-pass and high-pass pair in two
// revisions, Filter1 and Filter2 as shelf or proportional bell, and the AIR top shelf. Each runs
// behind its 20 ms ramp; the filters that drift take their ticks at the drift periods' boundaries.

namespace
{
struct BellSetting
{
    float gain;
    float q;
};

// The proportional bell: the band's gain parameter (10^-0.95 .. 10^0.3) gives a bell gain of 1 to 2.8,
// or 1 down to 0.1 when inverted, and a Q that narrows as the gain grows. Single precision.
BellSetting proportionalBell (float gainValue, bool inverted) noexcept
{
    // These map the gain parameter onto x from 0 to 1. A value of 1.0 gives x = 0.471, hence a
    // gain of about 1.85, or 0.58 when inverted, and a Q of about 0.88.
    constexpr float lowest = 0.11220185f;
    constexpr float span = 1.8830605f;
    const float x = (gainValue - lowest) / span;
    const float gain = inverted ? 1.1f - (x * 0.9f + 0.1f) : x * 1.8f + 1.0f;
    // Only the power's base is clamped: a gain value slightly below the lowest makes x negative,
    // and a negative base with a fractional exponent gives NaN. Q runs from 0.85 at x = 0 to 3.095
    // at x = 1.
    const float q = 2.245f * std::pow (juce::jlimit (0.0f, 1.0f, x), 5.6f) + 0.85f;
    return { gain, q };
}

// An inverted shelf subtracts half its band instead of adding it.
double bandSign (bool inverted) noexcept { return inverted ? -0.5 : 1.0; }

// A band scaled sample by sample by a gliding gain, taken in single precision like the parameter.
void applyGlidingGain (juce::AudioBuffer<double>& band, int first, int count, const double* gains, double factor) noexcept
{
    // The gains are indexed by the sample's place in the whole buffer, not in the segment, so
    // first must be the same offset for both.
    for (int ch = 0; ch < band.getNumChannels(); ++ch)
    {
        auto* samples = band.getWritePointer (ch);
        for (int i = first; i < first + count; ++i)
            samples[i] *= (float) (factor * gains[i]);
    }
}
} // namespace

// What Filter1 and Filter2 share: a ramp, a type latch, a bell and the parameters that drive them.
struct Engine::EqBand
{
    // The band is a short-lived bundle built anew for each use. Its reference members write
    // through to the engine's own bell, cache and gain, while switchedOn is a snapshot taken when
    // the bundle is built.
    RampIndex ramp;
    Latch bellLatch, invLatch;
    bool switchedOn; // the band's switch and its control's stage-enabled flag
    const ParameterMirror& bellSwitch;
    const ParameterMirror& invSwitch;
    const ParameterMirror& frequency;
    const ParameterMirror& gain;
    WatcherIndex frequencyWatcher, gainWatcher;
    DualBiquadFilter& bell;
    DesignCache& bellCache;
    float& bellGain;
    DualMonoOffsets::Entry bellEntry;
};

Engine::EqBand Engine::filter1Band() noexcept
{
    return { filter1Ramp, filter1BellLatch, filter1InvLatch, isOn (mirrors.lshbtn) && stageEnabled (lpfreqFlag),
             mirrors.bellbtn1, mirrors.lspeakRev, mirrors.lpfreq, mirrors.lpgain, lpfreqWatcher, lpgainWatcher,
             filter1Bell, filter1BellCache, filter1BellGain, DualMonoOffsets::filter1BellEntry };
}

Engine::EqBand Engine::filter2Band() noexcept
{
    return { filter2Ramp, filter2BellLatch, filter2InvLatch, mirrors.hshbtn.load() > 0.5f && stageEnabled (hpfreqFlag),
             mirrors.bellbtn2, mirrors.hspeakRev, mirrors.hpfreq, mirrors.hpgain, hpfreqWatcher, hpgainWatcher,
             filter2Bell, filter2BellCache, filter2BellGain, DualMonoOffsets::filter2BellEntry };
}

//==============================================================================
void Engine::prepareFilterSections (int blockSize)
{
    for (auto* unit : { &lowPassA, &highPassA, &filter1Bell, &filter2Bell })
        unit->prepare (oversampledSpec, oversamplingFactor);

    const int outputs = std::max (1, (int) config.totalOutputChannels);
    // Sized for the largest oversampled block: bandCopyOf takes its views from these buffers
    // without growing them, so a longer block or more channels would break its precondition.
    for (auto* scratch : { &filter1GainScratch, &filter2GainScratch, &airGainScratch })
        scratch->setSize (outputs, blockSize * oversamplingFactor);

    resetFilterSections();
    for (auto* section : { &filter1Shelf, &lowPassB })
        section->prepare (oversampledSpec);
    for (auto* section : { &filter2Shelf, &airShelf, &highPassB })
        section->prepare (oversampledSpec);
    // The AIR shelf is not among the drift targets, so no drift tick will give it a frequency; it
    // has to be set here before the first block.
    airShelf.setFrequency (mirrors.sechpfreq.load());
}

void Engine::resetFilterSections() noexcept
{
    for (auto* unit : { &lowPassA, &highPassA, &filter1Bell, &filter2Bell })
        unit->reset();
    for (auto* section : { &filter1Shelf, &lowPassB })
        section->reset();
    for (auto* section : { &filter2Shelf, &airShelf, &highPassB })
        section->reset();
}

//==============================================================================
void Engine::processEqStages (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept
{
    processFilterPair (buffer, numBaseSamples, offset);

    for (const auto& band : { filter1Band(), filter2Band() })
    {
        updateBandRamp (band, buffer.getNumSamples());
        const bool isFilter1 = band.ramp == filter1Ramp;
        // The ramp update above has already settled the latches, so the type chosen inside the
        // stage is the one the ramp is fading. A newly selected type is not heard until the old
        // one has faded out.
        runCrossfadedStage (buffer, ramps[band.ramp], [&] (juce::AudioBuffer<double>& b)
        {
            if (latches[band.bellLatch])
                processBell (band, b);
            else if (isFilter1)
                processFilter1Shelf (b, numBaseSamples, offset);
            else
                processFilter2Shelf (b, numBaseSamples, offset);
        });
    }

    auto& air = ramps[airRamp];
    air.setTarget (isOn (mirrors.sechpbtn) && stageEnabled (sechpfreqFlag) ? 1.0 : 0.0);
    air.beginBlock (buffer.getNumSamples());
    runCrossfadedStage (buffer, air, [this] (juce::AudioBuffer<double>& b) { processAirBand (b); });

    runClassAStage (buffer);

    // Units whose filter did not run follow the drift too.
    tickAllDrift (offset, numBaseSamples);
}

void Engine::runClassAStage (juce::AudioBuffer<double>& buffer) noexcept
{
    // The first TX instance closes the section, on every sample of every channel; the channels are
    // independent, so it takes one channel at a time.
    const int channels = std::min (buffer.getNumChannels(), 2);
    // Channels beyond the second pass through untouched.
    for (int j = 0; j < channels; ++j)
        txStage1.processChannel (buffer.getWritePointer (j), buffer.getNumSamples(), j);
}

//==============================================================================
void Engine::processFilterPair (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept
{
    auto& revision = ramps[filterRevRamp];
    ramps[lpfRamp].setTarget (isOn (mirrors.lpbtn) && stageEnabled (dilpFlag) ? 1.0 : 0.0);
    ramps[hpfRamp].setTarget (isOn (mirrors.hpbtn) && stageEnabled (dihpFlag) ? 1.0 : 0.0);
    revision.setTarget (isOn (mirrors.revbtn) ? 1.0 : 0.0);
    // The ramps begin their block here and not in runRevision, because a revision crossfade calls
    // runRevision twice over the same block and both runs must see the same ramp positions.
    for (auto* ramp : { &ramps[lpfRamp], &ramps[hpfRamp], &revision })
        ramp->beginBlock (buffer.getNumSamples());

    // The revision's weight at both ends of the block decides the path: 0 at both ends runs A
    // alone and 1 at both runs B alone. A block that goes from 0 to 0.3, for instance, needs both
    // revisions and a blend.
    const double vs = revision.valueAt (revision.blockStart);
    const double ve = revision.valueAt (revision.blockStart + revision.blockLength);

    if (vs <= 0.0 && ve <= 0.0)
        runRevision (false, buffer, numBaseSamples, offset);
    else if (vs >= 1.0 && ve >= 1.0)
        runRevision (true, buffer, numBaseSamples, offset);
    else
        crossfadeRevisions (buffer, numBaseSamples, offset);
}

void Engine::runRevision (bool revisionB, juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept
{
    // The low-pass feeds the high-pass. Both revisions share the ramps and the watchers, but each
    // filter has its own drift unit, so ticks meant for one revision do not stand in for the
    // other's.
    runCrossfadedStage (buffer, ramps[lpfRamp], [&] (juce::AudioBuffer<double>& b)
    {
        if (revisionB)
            runDriftingFilter (lowPassB, DriftModulator::lowPassB, dilpWatcher, b, numBaseSamples, offset, true);
        else
            runDriftingFilter (lowPassA, DriftModulator::lowPassA, dilpWatcher, b, numBaseSamples, offset, true);
    });

    runCrossfadedStage (buffer, ramps[hpfRamp], [&] (juce::AudioBuffer<double>& b)
    {
        if (revisionB)
            runDriftingFilter (highPassB, DriftModulator::highPassB, dihpWatcher, b, numBaseSamples, offset, true);
        else
            runDriftingFilter (highPassA, DriftModulator::highPassA, dihpWatcher, b, numBaseSamples, offset, true);
    });
}

void Engine::crossfadeRevisions (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept
{
    const auto& revision = ramps[filterRevRamp];
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();

    // The input is copied before either revision runs, since A filters the buffer in place and B
    // needs the same unfiltered input.
    auto copy = viewOf (filterCrossfadeScratch, channels, 0, n);
    for (int ch = 0; ch < channels; ++ch)
        copy.copyFrom (ch, 0, buffer, ch, 0, n);

    // The revision being left runs only for the samples whose weight still needs it; its states
    // freeze there until it is selected again.
    const int remaining = juce::jlimit (0, n, revision.length - revision.blockStart - 1);
    const bool towardB = revision.to >= 1.0;

    auto runLimited = [&] (bool revisionB, juce::AudioBuffer<double>& target, int count)
    {
        if (count <= 0)
            return;
        const auto savedLimit = processingLengthLimit;
        // The limit reaches the drift segments inside runRevision through this member. Taking the
        // minimum keeps a tighter limit already in force, and it must be restored afterwards or
        // later stages would be cut short as well.
        processingLengthLimit = std::min (count, (int) savedLimit);
        runRevision (revisionB, target, numBaseSamples, offset);
        processingLengthLimit = savedLimit;
    };

    // A always works in the buffer and B in the copy, whichever way the fade goes, because the
    // blend below takes A as its first source and B as its second.
    runLimited (false, buffer, towardB ? remaining : n);
    runLimited (true, copy, towardB ? n : remaining);

    for (int ch = 0; ch < channels; ++ch)
        blendByRamp (buffer.getWritePointer (ch), buffer.getReadPointer (ch), copy.getReadPointer (ch), revision, n);
}

template <typename Section>
void Engine::runDriftingFilter (Section& section, DriftModulator::Unit unit, WatcherIndex watcher,
                                                 juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset,
                                                 bool singlePrecision) noexcept
{
    drift.forEachSegment (offset, numBaseSamples, unit, oversamplingFactor, processingLengthLimit,
                          [&] (juce::int64 tick, int first, int count)
    {
        // The tick comes before the processing, so that the segment runs with the drift that
        // belongs to it. For a moving frequency, the factor read below is then this tick's and is
        // combined with the watcher's values.
        tickDrift (unit, tick);
        if (watcherMoving[(size_t) watcher])
            driftAutomatedDesign (section, buffer, first, count, watchers[(size_t) watcher].values(), drift.getFactor (unit), singlePrecision);
        else
            section.process (buffer, first, count);
    });
}

//==============================================================================
void Engine::updateBandRamp (const EqBand& band, int numSamples) noexcept
{
    auto& ramp = ramps[band.ramp];
    auto& bellInUse = latches[band.bellLatch];
    auto& invInUse = latches[band.invLatch];
    const bool wantBell = band.bellSwitch.load() == 1.0f;
    const bool wantInv = isOn (band.invSwitch);

    // The type changes only while the band is silent; a bell turns between boost and cut at once.
    if (ramp.currentValue() <= 0.0)
    {
        // Example: a shelf is playing and the bell is switched on. The mismatch below sends the
        // ramp to 0 while the shelf keeps running; at the first block that finds the ramp at 0 the
        // latch takes the bell, the mismatch is gone and the target returns to 1.
        bellInUse = wantBell;
        invInUse = wantInv;
    }
    // A bell's inversion is part of its design, so it can follow the switch at once. For a shelf
    // it flips the sign of the added band, which would jump if it changed while audible.
    if (bellInUse)
        invInUse = wantInv;

    const bool mismatch = wantBell != bellInUse || wantInv != invInUse;
    ramp.setTarget (band.switchedOn && ! mismatch ? 1.0 : 0.0);
    ramp.beginBlock (numSamples);
}

void Engine::updateBand (const EqBand& band) noexcept
{
    // The design below is made from the resting parameters without being recorded in the cache. An
    // entry left from an earlier glide could then match although the filter no longer holds that
    // design, so it is cleared first.
    band.bellCache = {};
    designBell (band, band.frequency.load(), band.gain.load(), isOn (band.invSwitch));
}

void Engine::updateFilter1Band() noexcept { updateBand (filter1Band()); }
void Engine::updateFilter2Band() noexcept { updateBand (filter2Band()); }

void Engine::designBell (const EqBand& band, float frequency, float gainValue, bool inverted) noexcept
{
    const auto setting = proportionalBell (gainValue, inverted);
    // The gain is kept in the engine as well as in the filter, because updateDualMono needs it to
    // apply new channel offsets without working out the bell again.
    band.bellGain = setting.gain;
    const auto offsets = dualMono.bellGainOffsets (band.bellEntry, setting.gain);
    band.bell.setBell (frequency, setting.q, setting.gain, offsets.channel0, offsets.channel1);
}

void Engine::processBell (const EqBand& band, juce::AudioBuffer<double>& buffer) noexcept
{
    // A glide of either parameter is enough to need the per-sample path, since the gain also sets
    // the Q. The parameter that is not gliding keeps its resting value.
    const bool frequencyMoves = watcherMoving[(size_t) band.frequencyWatcher];
    const bool gainMoves = watcherMoving[(size_t) band.gainWatcher];
    if (! frequencyMoves && ! gainMoves)
    {
        band.bell.process (buffer);
        return;
    }

    // While the frequency or gain glides, the bell follows it sample by sample, redesigning only
    // when the design's inputs change.
    const auto* frequencies = watchers[(size_t) band.frequencyWatcher].values();
    const auto* gains = watchers[(size_t) band.gainWatcher].values();
    const float restingFrequency = band.frequency.load();
    const float restingGain = band.gain.load();
    const bool inverted = isOn (band.invSwitch);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float f = frequencyMoves ? (float) frequencies[i] : restingFrequency;
        const float g = gainMoves ? (float) gains[i] : restingGain;
        // The comparison uses the single-precision values, so neighbouring samples that round to
        // the same frequency and gain share one design. refreshWatchers clears the cache whenever
        // a watcher of this band moves, so the first sample of such a sub-block designs afresh.
        if (! band.bellCache.matches (f, g, inverted))
        {
            designBell (band, f, g, inverted);
            band.bellCache = { f, g, inverted };
        }
        band.bell.process (buffer, i, 1);
    }
}

//==============================================================================
juce::AudioBuffer<double> Engine::bandCopyOf (juce::AudioBuffer<double>& scratch, const juce::AudioBuffer<double>& input) noexcept
{
    jassert (scratch.getNumChannels() >= input.getNumChannels() && scratch.getNumSamples() >= input.getNumSamples());
    // The result is a view of the scratch, not storage of its own: it holds the band only until
    // the same scratch is used again.
    auto band = viewOf (scratch, input.getNumChannels(), 0, input.getNumSamples());
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        band.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
    return band;
}

void Engine::addBand (juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& band,
                                       const std::array<double, 2>& channelFactors, bool inverted) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // For a part of the signal that the shelf passes whole, a band gain of 1.0 and a channel
        // factor of 1 give 1 + 1 = 2 times the input, or 1 - 0.5 = 0.5 times when inverted.
        // Channels beyond the second use the second's factor.
        const double weight = channelFactors[(size_t) std::min (ch, 1)] * bandSign (inverted);
        juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (ch), band.getReadPointer (ch), weight, buffer.getNumSamples());
    }
}

void Engine::processFilter1Shelf (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept
{
    auto band = bandCopyOf (filter1GainScratch, buffer);
    runDriftingFilter (filter1Shelf, DriftModulator::filter1Shelf, lpfreqWatcher, band, numBaseSamples, offset, false);

    // Filter1's gain has no drift unit, so it is applied over the whole block with a factor of 1.
    // The watcher's values replace filter1Gain during a glide; using both would apply the gain
    // twice.
    if (watcherMoving[lpgainWatcher])
        applyGlidingGain (band, 0, band.getNumSamples(), watchers[lpgainWatcher].values(), 1.0);
    else
        filter1Gain.process (band);

    addBand (buffer, band, { dualMono.filter1BandFactor (0), dualMono.filter1BandFactor (1) }, latches[filter1InvLatch]);
}

void Engine::processFilter2Shelf (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept
{
    auto band = bandCopyOf (filter2GainScratch, buffer);
    // Frequency and gain drift as separate units whose segments need not line up, so the band is
    // shaped in one pass over the shelf's segments and scaled in a second pass over the gain's.
    drift.forEachSegment (offset, numBaseSamples, DriftModulator::filter2Shelf, oversamplingFactor, processingLengthLimit,
                          [&] (juce::int64 tick, int first, int count)
    {
        tickDrift (DriftModulator::filter2Shelf, tick);
        shapeFilter2Band (band, first, count);
    });

    scaleFilter2Band (band, numBaseSamples, offset);
    addBand (buffer, band, { dualMono.filter2BandFactor (0), dualMono.filter2BandFactor (1) }, latches[filter2InvLatch]);
}

void Engine::shapeFilter2Band (juce::AudioBuffer<double>& band, int first, int count) noexcept
{
    const bool frequencyMoves = watcherMoving[hpfreqWatcher];
    const bool gainMoves = watcherMoving[hpgainWatcher];
    const auto* frequencies = watchers[hpfreqWatcher].values();
    const double factor = drift.getFactor (DriftModulator::filter2Shelf);

    if (lowRate)
    {
        // At low rates the band is fitted for the whole gain it will be scaled by.
        const double sign = bandSign (latches[filter2InvLatch]);
        // These are the same factor and sign that addBand applies later. With a gain of 1.0, a
        // channel factor of 1 and an inverted band, the design gain is -0.5.
        const double k0 = dualMono.filter2BandFactor (0) * sign;
        const double k1 = dualMono.filter2BandFactor (1) * sign;

        if (frequencyMoves || gainMoves)
        {
            const auto* gains = watchers[hpgainWatcher].values();
            const double restingGain = mirrors.hpgain.load();
            for (int i = first; i < first + count; ++i)
            {
                // Without a frequency glide the shelf's current frequency is passed back in, so
                // that only the design gains change.
                const double f = frequencyMoves ? factor * frequencies[i] : filter2Shelf.getFrequency();
                const double g = gainMoves ? gains[i] : restingGain;
                filter2Shelf.setFrequencyAndDesignGains (f, g * k0, g * k1);
                filter2Shelf.process (band, i, 1);
            }
            return;
        }

        const double g = mirrors.hpgain.load();
        // The design gains only inform the fit and do not replace the scaling, which
        // scaleFilter2Band still does. They are set before the segment runs, and the code below
        // then processes it, as no glide is in progress here.
        filter2Shelf.setDesignGains (g * k0, g * k1);
    }

    if (frequencyMoves)
        driftAutomatedDesign (filter2Shelf, band, first, count, frequencies, factor, false);
    else
        filter2Shelf.process (band, first, count);
}

void Engine::scaleFilter2Band (juce::AudioBuffer<double>& band, int numBaseSamples, int offset) noexcept
{
    drift.forEachSegment (offset, numBaseSamples, DriftModulator::filter2Gain, oversamplingFactor, processingLengthLimit,
                          [&] (juce::int64 tick, int first, int count)
    {
        tickDrift (DriftModulator::filter2Gain, tick);

        // At rest, filter2Gain is itself a drift target and is adjusted by the tick above. During
        // a glide it is bypassed, so the drift factor has to be multiplied into the watcher's
        // values instead.
        if (! watcherMoving[hpgainWatcher])
        {
            auto segment = viewOf (band, band.getNumChannels(), first, count);
            filter2Gain.process (segment);
            // This ends the current segment only; the remaining segments are still scaled.
            return;
        }

        applyGlidingGain (band, first, count, watchers[hpgainWatcher].values(), drift.getFactor (DriftModulator::filter2Gain));
    });
}

void Engine::processAirBand (juce::AudioBuffer<double>& buffer) noexcept
{
    auto band = bandCopyOf (airGainScratch, buffer);
    shapeAirBand (band);

    if (watcherMoving[sechpgainWatcher])
    {
        const auto* decibels = watchers[sechpgainWatcher].values();
        for (int ch = 0; ch < band.getNumChannels(); ++ch)
        {
            auto* samples = band.getWritePointer (ch);
            // The watcher glides over the control's own value, so each sample is converted by
            // airGainFor; at rest, airGain already holds the converted target.
            for (int i = 0; i < band.getNumSamples(); ++i)
                samples[i] *= airGainFor ((float) decibels[i]);
        }
    }
    else
    {
        airGain.process (band);
    }

    // The AIR band has neither dual-mono factors nor an inverted form, so it is added at full
    // weight on each channel.
    addBand (buffer, band, { 1.0, 1.0 }, false);
}

void Engine::shapeAirBand (juce::AudioBuffer<double>& band) noexcept
{
    const int n = band.getNumSamples();
    const bool frequencyMoves = watcherMoving[sechpfreqWatcher];
    const bool gainMoves = watcherMoving[sechpgainWatcher];
    const auto* frequencies = watchers[sechpfreqWatcher].values();

    if (lowRate)
    {
        // As with Filter2 at low rates, the shelf is fitted for the gain that processAirBand
        // applies afterwards, so a gain glide alone is enough to force a design for each sample.
        const double restingGain = airGainFor (mirrors.sechpgain.load());
        if (frequencyMoves || gainMoves)
        {
            const auto* decibels = watchers[sechpgainWatcher].values();
            for (int i = 0; i < n; ++i)
            {
                const double f = frequencyMoves ? frequencies[i] : airShelf.getFrequency();
                const double g = gainMoves ? (double) airGainFor ((float) decibels[i]) : restingGain;
                airShelf.setFrequencyAndDesignGains (f, g, g);
                airShelf.process (band, i, 1);
            }
            return;
        }
        airShelf.setDesignGains (restingGain, restingGain);
    }

    if (frequencyMoves)
        driftAutomatedDesign (airShelf, band, 0, n, frequencies, 1.0, false);
    else
        airShelf.process (band, 0, n);
}
