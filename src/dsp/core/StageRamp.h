#pragma once

// The linear on/off ramp behind a switchable stage: 0 is stage out, 1 stage in. A target change
// starts a full-length ramp from the value reached; the weight of sample k of a block is the value
// at position blockStart + k + 1. Audio thread only.
struct StageRamp
{
    double valueAt (int p) const noexcept
    {
        return p < length ? from + (to - from) * (double) p / (double) length : to;
    }

    double currentValue() const noexcept { return valueAt (position); }
    bool isAtRest() const noexcept { return position >= length; }

    void setTarget (double t) noexcept
    {
        if (t != to)
        {
            from = valueAt (position);
            to = t;
            position = 0;
        }
    }

    void beginBlock (int n) noexcept
    {
        blockStart = position;
        blockLength = n;
        position = position + n < length ? position + n : length;
    }

    // At rest at v, with a new length.
    void snapTo (double v, int newLength) noexcept
    {
        from = to = v;
        length = newLength;
        position = newLength;
    }

    double from = 0.0;
    double to = 0.0;
    int length = 1;
    int position = 1;
    int blockStart = 0;
    int blockLength = 0;
};
