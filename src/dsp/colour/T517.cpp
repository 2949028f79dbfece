#include "dsp/colour/T517.h"

#include <cmath>

T_517::T_517 (DSPContext& context) noexcept
    : dcFilters { { OnePoleLP { context }, OnePoleLP { context } } }
{
    for (auto& filter : dcFilters)
        filter.state = iteratedSineRestValue();
}

void T_517::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    integerSampleRate = static_cast<int> (spec.sampleRate);

    for (auto& filter : dcFilters)
    {
        const auto rate = filter.context->getSampleRate() / static_cast<double> (static_cast<float> (filter.context->getRateDivisor()));
        filter.p = std::exp (-juce::MathConstants<double>::twoPi * dcFilterFrequency / rate);
    }

    const auto rampLength = static_cast<int> (std::floor (0.05 * integerSampleRate));
    for (auto& ramp : amountRamps)
    {
        ramp.reset (rampLength);
        ramp.setCurrentAndTargetValue (0.0);
    }
}

void T_517::setShaperMode (int mode) noexcept
{
    if (mode == shaperMode)
        return;

    shaperMode = mode;
    if (mode == iteratedSineMode || mode == cubicMode)
        curve = static_cast<ShaperMode> (mode);
}

void T_517::setAmount (float x) noexcept
{
    amount = x > 0.0001 ? std::min (1.0f, x) : 0.0f;
    started = true;

    for (auto& ramp : amountRamps)
        ramp.setTargetValue (amount);
}

void T_517::reset() noexcept
{
    for (auto& filter : dcFilters)
        filter.state = iteratedSineRestValue();

    for (auto& ramp : amountRamps)
    {
        ramp.setCurrentAndTargetValue (0.0);
        ramp.setTargetValue (amount);
    }
}

void T_517::snapToAmount() noexcept
{
    for (auto& ramp : amountRamps)
        ramp.setCurrentAndTargetValue (amount);
}

float T_517::iteratedSineRestValue() noexcept
{
    return iteratedSine (0.0f);
}

void T_517::processChannel (double* samples, int numSamples, int channel) noexcept
{
    if (! started || (channel != 0 && channel != 1))
        return;

    if (curve == iteratedSineMode)
        processRun<iteratedSineMode> (samples, numSamples, channel);
    else
        processRun<cubicMode> (samples, numSamples, channel);
}

template <T_517::ShaperMode mode>
void T_517::processRun (double* samples, int numSamples, int channel) noexcept
{
    auto& ramp = amountRamps[(size_t) channel];
    int i = 0;
    for (; i < numSamples && ramp.isSmoothing(); ++i)
        samples[i] = shape<mode> (samples[i], static_cast<float> (ramp.getNextValue()), channel);

    // A settled ramp returns its target for every further sample.
    const auto a = static_cast<float> (ramp.getTargetValue());
    for (; i < numSamples; ++i)
        samples[i] = shape<mode> (samples[i], a, channel);
}

float T_517::iteratedSine (float v) noexcept
{
    const float b = std::sin (v);
    const float b2 = b * b;
    const float b4 = b2 * b2;
    const float c = std::sin (b4 * b4 + b - 0.1f);
    const float c2 = c * c;
    const float d = std::sin (c2 * c2 + c - 0.1f);
    return d * d + d - 0.1f;
}

float T_517::shapeIteratedSine (float v, int channel) noexcept
{
    // A 5 Hz DC remover per channel; process only calls the curve for channels 0 and 1.
    auto& filter = dcFilters[(size_t) channel];
    const auto e = iteratedSine (v);
    filter.state = (1.0 - filter.p) * e + filter.p * filter.state;
    return gainPlus4dB * static_cast<float> (e - filter.state);
}
