#pragma once

#include <atomic>

// The highest activity (0..1) since the last reader took it: the audio thread raises it at the end
// of each block, the editor's meter panel takes it every 30 ms. Both steps are single atomic
// operations, so no raise is lost between two takes, whichever threads race.
class ActivityPeak
{
public:
    // Audio thread: keeps value when it is larger than what the cell holds (a NaN never is).
    void raise (float value) noexcept
    {
        auto held = cell.load();

        while (value > held && ! cell.compare_exchange_weak (held, value))
        {
        }
    }

    // Reader: the peak since the last take, leaving 0.
    float take() noexcept { return cell.exchange (0.0f); }

private:
    std::atomic<float> cell { 0.0f };
};
