#pragma once

// Follows the squared signal with separate one-pole attack and release. A time of t ms is a time
// constant of t / (2 pi) ms; below 0.001 ms the detector jumps at once. The state is kept in
// single precision. Audio thread, except prepare and the time setters.
class LevelDetector
{
public:
    LevelDetector() noexcept { update(); }

    // New rate, coefficients recomputed, state cleared.
    void prepare (double sampleRate) noexcept;
    void setTimes (double attackMs, double releaseMs) noexcept;
    void clear() noexcept { state = 0.0f; }

    // Takes the next squared sample; returns the smoothed square before it is stored. Inline: the
    // limiter calls it for every sample of every stage.
    double follow (double squared) noexcept
    {
        const double s = state;
        const double k = squared > s ? attackCoefficient : releaseCoefficient;
        const double next = (s - squared) * k + squared;
        state = (float) next;
        return next;
    }

    float getState() const noexcept { return state; }
    // Carries the smoothed level over to another detector (engine switch).
    void setState (float level) noexcept { state = level; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    void update() noexcept;
    double coefficientFor (double ms) const noexcept;

    double coefficientBase = 0.0;
    double attack = 1.0;
    double release = 100.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    float state = 0.0f;
    double rate = 44100.0;
};
