#pragma once

#include <cmath>

// Filter states this small are set to 0 after every run, so a decaying filter never reaches
// denormal numbers.
inline double flushedState (double state) noexcept
{
    constexpr double stateFloor = 1e-8;
    return std::abs (state) < stateFloor ? 0.0 : state;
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
