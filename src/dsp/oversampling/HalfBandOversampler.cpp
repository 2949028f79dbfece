#include "dsp/oversampling/HalfBandOversampler.h"

#include "dsp/core/VectorInstructions.h"

#include <cstring>

namespace
{
// Where a stage reads and writes one channel. Output i takes the tap pairs around work + i and
// its other phase at odd + i.
struct Run
{
    const double* work;
    const double* taps;
    int numTaps;
    int span;
    const double* odd;
    double* out;
};

#define Q19_VECTOR_KERNELS "dsp/oversampling/HalfBandKernels.h"
#include "dsp/core/BothVectorWidths.h"
#undef Q19_VECTOR_KERNELS

// The samples a block leaves behind for the next: the last history samples move to the front.
void keepHistory (double* row, int numSamples, int history) noexcept
{
    std::memmove (row, row + numSamples, (size_t) history * sizeof (double));
}
} // namespace

//==============================================================================
HalfBandOversampler::HalfBand HalfBandOversampler::design (double normalisedTransitionWidth, double stopbandDecibels)
{
    const auto coefficients = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod (normalisedTransitionWidth,
                                                                                                         stopbandDecibels);
    const auto* taps = coefficients->getRawCoefficients();
    HalfBand halfBand;
    halfBand.order = (int) coefficients->getFilterOrder();

    // A length of 4 n + 3 with the centre at 2 n + 1: the taps an odd distance from it are the even ones.
    for (int k = 0; k < (halfBand.order + 1) / 2; k += 2)
        halfBand.outerTaps.push_back (taps[k]);

    jassert (taps[halfBand.order / 2] == 0.5);
    return halfBand;
}

// The stage parameters JUCE's Oversampling gives the equiripple half-band at maximum quality,
// computed in single precision as it does.
HalfBandOversampler::HalfBandOversampler (size_t channels, size_t numStages, Instructions instructions)
    : numChannels (channels), useAvx (instructions == Instructions::fastest && VectorInstructions::useAvx())
{
    jassert (numStages == 1 || numStages == 2);

    for (size_t n = 0; n < numStages; ++n)
    {
        const auto widening = n == 0 ? 0.5f : 1.0f;
        Stage stage;
        stage.up = design ((double) (0.10f * widening), (double) (-90.0f + 10.0f * (float) n));
        stage.down = design ((double) (0.12f * widening), (double) (-75.0f + 10.0f * (float) n));

        for (auto tap : stage.up.outerTaps)
            stage.upTaps.push_back (2.0 * tap);

        const auto stageFactor = (double) ((size_t) 2 << n);
        latency += static_cast<double> (stage.up.order + stage.down.order) * 0.5f / stageFactor;
        stages.push_back (std::move (stage));
    }
}

void HalfBandOversampler::initProcessing (size_t maximumNumberOfSamplesBeforeOversampling)
{
    maximumBlockSize = (int) maximumNumberOfSamplesBeforeOversampling;
    const auto channels = (int) numChannels;
    auto stageInput = maximumBlockSize;

    for (auto& stage : stages)
    {
        stage.work.setSize (channels, stage.up.span() + stageInput);
        stage.output.setSize (channels, 2 * stageInput);
        stage.evenWork.setSize (channels, stage.down.span() + stageInput);
        stage.oddWork.setSize (channels, stage.down.numOuterTaps() + stageInput);
        stageInput *= 2;
    }
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        for (auto* buffer : { &stage.work, &stage.output, &stage.evenWork, &stage.oddWork })
            buffer->clear();
}

juce::dsp::AudioBlock<double> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const double>& input) noexcept
{
    jassert (input.getNumChannels() <= numChannels && (int) input.getNumSamples() <= maximumBlockSize);
    const juce::ScopedNoDenormals noDenormals;
    const auto channels = input.getNumChannels();
    auto numSamples = (int) input.getNumSamples();

    for (size_t ch = 0; ch < channels; ++ch)
        upsample (stages.front(), input.getChannelPointer (ch), (int) ch, numSamples);

    for (size_t s = 1; s < stages.size(); ++s)
    {
        numSamples *= 2;
        for (size_t ch = 0; ch < channels; ++ch)
            upsample (stages[s], stages[s - 1].output.getReadPointer ((int) ch), (int) ch, numSamples);
    }

    return juce::dsp::AudioBlock<double> (stages.back().output).getSubsetChannelBlock (0, channels).getSubBlock (0, (size_t) numSamples * 2);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<double>& output) noexcept
{
    jassert (output.getNumChannels() <= numChannels && (int) output.getNumSamples() <= maximumBlockSize);
    const juce::ScopedNoDenormals noDenormals;
    const auto channels = output.getNumChannels();
    const auto baseSamples = (int) output.getNumSamples();

    for (auto s = stages.size() - 1; s > 0; --s)
        for (size_t ch = 0; ch < channels; ++ch)
            downsample (stages[s], stages[s].output.getReadPointer ((int) ch), stages[s - 1].output.getWritePointer ((int) ch),
                        (int) ch, baseSamples << s);

    for (size_t ch = 0; ch < channels; ++ch)
        downsample (stages.front(), stages.front().output.getReadPointer ((int) ch), output.getChannelPointer (ch), (int) ch, baseSamples);
}

// numSamples at the stage's lower rate, in and twice as many out.
void HalfBandOversampler::upsample (Stage& stage, const double* input, int channel, int numSamples) const noexcept
{
    auto* work = stage.work.getWritePointer (channel);
    const auto history = stage.up.span();
    std::copy (input, input + numSamples, work + history);

    // The centre branch is the input delayed by as many samples as there are outer taps.
    const Run run { work, stage.upTaps.data(), stage.up.numOuterTaps(), history, work + stage.up.numOuterTaps(),
                    stage.output.getWritePointer (channel) };
    (useAvx ? avx::up : baseline::up) (run, numSamples);
    keepHistory (work, numSamples, history);
}

// numSamples at the stage's lower rate out, twice as many in.
void HalfBandOversampler::downsample (Stage& stage, const double* input, double* output, int channel, int numSamples) const noexcept
{
    auto* even = stage.evenWork.getWritePointer (channel);
    auto* odd = stage.oddWork.getWritePointer (channel);
    const auto evenHistory = stage.down.span();
    const auto oddHistory = stage.down.numOuterTaps();

    for (int i = 0; i < numSamples; ++i)
    {
        even[evenHistory + i] = input[2 * i];
        odd[oddHistory + i] = input[2 * i + 1];
    }

    const Run run { even, stage.down.outerTaps.data(), stage.down.numOuterTaps(), evenHistory, odd, output };
    (useAvx ? avx::down : baseline::down) (run, numSamples);
    keepHistory (even, numSamples, evenHistory);
    keepHistory (odd, numSamples, oddHistory);
}
