#pragma once

// Follows the loudness of the signal entering the saturation stage and turns it into a drive gain
// of up to +0.3 dB on loud passages, with a makeup gain that takes the same factor back. The mean
// square is smoothed over 20 ms; a 0..1 level (-30 dB mean square maps to 0, -12 dB to 1) drives an
// envelope with 150 ms attack and 500 ms release, updated once every 16 samples, between which
// both gains move in 16 equal steps. Audio thread, except prepare.
class SaturationLevelFollower
{
public:
    // The values carried across an engine switch and a warm re-run.
    struct Snapshot
    {
        double meanSquare = 0.0;
        double envelope = 0.0;
        double drive = 1.0;
        double makeup = 1.0;
        double driveTarget = 1.0;
        double makeupTarget = 1.0;
    };

    // Coefficients for the rate, then reset.
    void prepare (double sampleRate) noexcept;
    // Level states 0, gains and targets 1, no steps pending.
    void reset() noexcept;

    // One sample, given the mean square of its channels.
    void advance (double meanSquare) noexcept;

    double getDrive() const noexcept { return drive; }
    double getMakeup() const noexcept { return makeup; }

    Snapshot getSnapshot() const noexcept;
    // Takes the snapshot's values with no steps pending; the next sample computes new targets.
    void restore (const Snapshot& snapshot) noexcept;

private:
    void updateTargets() noexcept;

    double smoothedMeanSquare = 0.0;
    double envelope = 0.0;
    double drive = 1.0;
    double makeup = 1.0;
    double driveStep = 0.0;
    double makeupStep = 0.0;
    double driveTarget = 1.0;
    double makeupTarget = 1.0;
    int countdown = 0;
    double meanSquareCoefficient = 0.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
};
