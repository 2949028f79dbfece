#pragma once

#include <cmath>

// Filter states this small are set to 0 after every run, so a decaying filter never reaches
// denormal numbers; so are states that are not finite, so the filter recovers from them.
inline double flushedState (double state) noexcept
{
    constexpr double stateFloor = 1e-8;
    return std::isfinite (state) && std::abs (state) >= stateFloor ? state : 0.0;
}

// Stores a setting and tells whether it changed, for sections that redesign only on a change.
template <typename Value>
bool updateSetting (Value& setting, Value value) noexcept
{
    if (setting == value)
        return false;

    setting = value;
    return true;
}
