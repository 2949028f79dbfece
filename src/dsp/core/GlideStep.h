#pragma once

#include <cmath>

// One step of a glide toward its target: a proportional step (a time constant), limited to at most
// maximumStep and at least minimumStep per sample; the last step lands exactly on the target.
inline double glideStep (double current, double target, double rate, double maximumStep, double minimumStep) noexcept
{
    const double distance = std::abs (target - current);
    if (distance == 0.0)
        return current;

    double step = distance * rate;
    step = step > maximumStep ? maximumStep : (step < minimumStep ? minimumStep : step);

    if (distance <= step)
        return target;
    return target > current ? current + step : current - step;
}
