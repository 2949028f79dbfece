#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Mid/side work on two-channel buffers, L = channel 0 and R = channel 1: M = (L + R) / 2,
// S = (L - R) / 2, L = M + S, R = M - S. A mid or side copy carries its signal in both channels.
// Buffers with fewer than two channels are left alone. Audio thread safe: no allocation.

// Both channels := M, rounded to single precision.
void encodeMid (juce::AudioBuffer<double>& buffer) noexcept;

// Both channels := S, in full double precision.
void encodeSide (juce::AudioBuffer<double>& buffer) noexcept;

// L and R of out from channel 0 of the mid and side copies; out may be one of them.
void decodeMidSide (const juce::AudioBuffer<double>& mid, const juce::AudioBuffer<double>& side,
                    juce::AudioBuffer<double>& out) noexcept;

// The isolation stage body for the mode in use: 1 keeps only the mid in both channels, 2 only the
// side (R = -L, so that it plays as side); any other mode leaves the buffer unchanged.
void isolateMidSide (juce::AudioBuffer<double>& buffer, int modeInUse) noexcept;
