#pragma once

#include "dsp/filters/DualBiquadFilter.h"
#include "dsp/filters/SvfHighPass.h"
#include "dsp/filters/SvfLowPass.h"

#include <array>

// Dual mono: in stereo with the mode DI the left and right channels get small opposite offsets in
// the filter frequencies, the band and bell gains and the saturation drive, so that they sound like
// two slightly different mono units. The offsets change only when dual mono turns on or off, and
// then at once. Audio thread only.
class DualMonoOffsets
{
public:
    // Offsets of channel 0; channel 1 takes the opposite. Entries 4 and 5 are also the bell gain
    // exponents and the band gain offsets of Filter1 and Filter2.
    static constexpr std::array<double, 6> table { 0.0045, -0.0045, -0.005, 0.005, 0.005, -0.005 };
    enum Entry { highPassEntry, lowPassEntry, filter1FrequencyEntry, filter2FrequencyEntry, filter1BellEntry, filter2BellEntry };

    // Saturation drive offset of channel 0 in dB.
    static constexpr double driveOffsetDecibels = 0.05;

    // The engine's sections that take frequency offsets.
    struct Sections
    {
        DualBiquadFilter& lowPassA;
        DualBiquadFilter& highPassA;
        SvfLowPass& lowPassB;
        SvfHighPass& highPassB;
        SvfLowPass& filter1Shelf;
        SvfHighPass& filter2Shelf;
        DualBiquadFilter& filter1Bell;
        DualBiquadFilter& filter2Bell;
    };

    struct GainOffsets
    {
        float channel0 = 0.0f, channel1 = 0.0f;
    };

    // Not yet evaluated: the next update reports a change whatever the previous state.
    void reset() noexcept { state = notEvaluated; }

    // Turns dual mono on or off for the processing channel count, the "dualmonobtn" value and the
    // mode in use; returns true when that changed the state, and the sections need applyTo.
    bool update (int channels, float dualMonoSwitch, float modeInUse, double depthFactor) noexcept;

    // The frequency offsets of every section and the bells' gain offsets for the current state.
    void applyTo (const Sections& sections, float filter1BellGain, float filter2BellGain) const;

    // The bell's per-channel gain offsets: bellGain^p - 1 and bellGain^-p - 1 with p the entry's
    // exponent while dual mono is on, none while off or for a gain at or below 0.
    GainOffsets bellGainOffsets (Entry entry, float bellGain) const noexcept;
    void applyBellGainOffsets (DualBiquadFilter& bell, Entry entry, float bellGain) const;

    bool isOn() const noexcept { return state == on; }
    // The entry's channel-0 offset while on (scaled by the depth factor), 0 while off.
    double offset (Entry entry) const noexcept { return table[(size_t) entry] * scale; }

    double filter1BandFactor (int channel) const noexcept { return filter1Band[channelIndex (channel)]; }
    double filter2BandFactor (int channel) const noexcept { return filter2Band[channelIndex (channel)]; }
    double saturationDriveFactor (int channel) const noexcept { return saturationDrive[channelIndex (channel)]; }
    double saturationMakeupFactor (int channel) const noexcept { return saturationMakeup[channelIndex (channel)]; }

private:
    enum State { notEvaluated = -1, off = 0, on = 1 };

    static size_t channelIndex (int channel) noexcept { return channel == 0 ? 0 : 1; }
    static std::array<double, 2> opposite (double offsetOfChannel0) noexcept { return { 1.0 + offsetOfChannel0, 1.0 - offsetOfChannel0 }; }

    int state = notEvaluated;
    double scale = 0.0;
    std::array<double, 2> filter1Band { 1.0, 1.0 }, filter2Band { 1.0, 1.0 };
    std::array<double, 2> saturationDrive { 1.0, 1.0 }, saturationMakeup { 1.0, 1.0 };
};
