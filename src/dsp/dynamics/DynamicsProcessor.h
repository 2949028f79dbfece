#pragma once

#include "dsp/core/DoublePairMath.h"
#include "dsp/dynamics/LevelDetector.h"

#include <algorithm>
#include <cmath>

// A feed-forward compressor: a level detector on the squared detector input and a gain computer
// with a quadratic soft knee, in decibels. Below threshold - knee / 2 nothing happens, inside the
// knee the reduction grows quadratically, above it the output rises by 1 / ratio dB per dB. The
// gain computer works in single precision except the level's logarithm. Every setter recomputes
// the detector's coefficients. Audio thread, except prepare.
class DynamicsProcessor
{
public:
    // Rate for the detector, whose state is cleared.
    void prepare (double rate) noexcept;
    void clear() noexcept { detector.clear(); }

    void setThreshold (double decibels) noexcept { threshold = decibels; update(); }
    void setRatio (double newRatio) noexcept { ratio = newRatio; update(); }
    void setAttack (double ms) noexcept { attack = ms; update(); }
    void setRelease (double ms) noexcept { release = ms; update(); }
    void setKnee (double decibels) noexcept { knee = decibels; update(); }

    // The signal sample with the gain that the detector input asks for.
    double process (double detectorInput, double signal) noexcept;
    // process on two processors at once, left in lane 0: the logarithms and the gains' powers of
    // both lanes together (pairMath, within 1.5 ulp in double precision, so the single-precision
    // reduction and gain round as with the library's functions but for ties a few ulp wide).
    static DoublePair processPair (DynamicsProcessor& left, DynamicsProcessor& right, DoublePair detectorInput, DoublePair signal) noexcept;

    // process (x, x) of both processors on every sample of a stereo run, left in lane 0, in place:
    // processPair's results to the bit. The run goes in passes, a piece at a time: the detectors in
    // sample order, then the levels' logarithms, then the reductions and their powers, so that the
    // costly steps, which wait on nothing but the detector levels, overlap (in AVX vectors of two
    // samples where useAvx). Each sample's reductions go to leftReductions and rightReductions.
    static void processPairRun (DynamicsProcessor& left, DynamicsProcessor& right, double* leftSamples, double* rightSamples,
                                float* leftReductions, float* rightReductions, int numSamples, bool useAvx) noexcept;

    // 20 log10 (sqrt (square)), not below -100 (and -100 for a square that is not above 0), taken
    // as one natural logarithm of the square: within 1e-12 dB of the two-step form (tested), far
    // below the single-precision rounding of the gain computer that uses it.
    static double squareToDecibels (double square) noexcept
    {
        constexpr double decibelsPerNeperOfPower = 4.3429448190325182765; // 10 / ln 10
        return square > 0.0 ? std::max (decibelsPerNeperOfPower * std::log (square), -100.0) : -100.0;
    }

    // squareToDecibels for both lanes, the logarithm within 1.5 ulp of the library's (tested).
    // Inline: the limiter calls it for every sample of every stage.
    static DoublePair squareToDecibels (DoublePair square) noexcept
    {
        constexpr double decibelsPerNeperOfPower = 4.3429448190325182765; // 10 / ln 10
        const auto positive = (pairMath::Bits) (square.v > 0.0);
        // Denormal squares give logarithms below -708 (not exact, but far below the -100 dB floor).
        const auto level = decibelsPerNeperOfPower * pairMath::log (pairMath::select (positive, square, DoublePair::both (1.0)));
        return pairMath::select (positive, DoublePair::max (level, DoublePair::both (-100.0)), DoublePair::both (-100.0));
    }

    // The reduction of the last sample in dB, 0 or below.
    float getGainReduction() const noexcept { return gainReduction; }
    const LevelDetector& getDetector() const noexcept { return detector; }

    // The running state, carried over to a replacement engine.
    void setRunningState (float detectorLevel, float reduction) noexcept
    {
        detector.setState (detectorLevel);
        gainReduction = reduction;
    }

private:
    void update() noexcept;
    float reductionFor (double levelDecibels) const noexcept;

    float gainReduction = 0.0f;
    LevelDetector detector;
    double threshold = 0.0;
    double ratio = 1.0;
    double attack = 1.0;
    double release = 100.0;
    double knee = 0.0;
    double quietSquare = 0.0; // detected squares below it are under the knee for certain
};
