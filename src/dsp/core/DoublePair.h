#pragma once

// Two doubles worked on at once: one SSE2 register on x86-64 (the baseline every x86-64 processor
// has), a plain pair elsewhere. Each lane rounds exactly as the same scalar expression does (no
// fused multiply-add is formed on the baseline), so code written with pairs keeps the scalar
// code's results bit for bit.
struct DoublePair
{
    typedef double Lanes __attribute__ ((vector_size (16)));
    Lanes v;

    static DoublePair of (double lane0, double lane1) noexcept
    {
        DoublePair pair;
        pair.v = Lanes { lane0, lane1 };
        return pair;
    }
    static DoublePair load (const double* p) noexcept { return of (p[0], p[1]); }
    static DoublePair both (double x) noexcept { return of (x, x); }

    void store (double* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }

    double operator[] (int lane) const noexcept { return v[lane]; }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return { a.v + b.v }; }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return { a.v - b.v }; }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return { a.v * b.v }; }
    friend DoublePair operator* (double a, DoublePair b) noexcept { return both (a) * b; }
    friend DoublePair operator/ (DoublePair a, DoublePair b) noexcept { return { a.v / b.v }; }
    friend DoublePair operator- (DoublePair a) noexcept { return { -a.v }; }

    // Each lane rounded to single precision and widened again, as a static_cast<float> would.
    static DoublePair roundedToFloat (DoublePair x) noexcept
    {
        typedef float Floats __attribute__ ((vector_size (8)));
        return { __builtin_convertvector (__builtin_convertvector (x.v, Floats), Lanes) };
    }

    // Lane by lane as std::min (x, limit) and std::max (x, limit), including which operand a
    // non-number or a tie returns.
    static DoublePair min (DoublePair x, DoublePair limit) noexcept { return { limit.v < x.v ? limit.v : x.v }; }
    static DoublePair max (DoublePair x, DoublePair limit) noexcept { return { x.v < limit.v ? limit.v : x.v }; }
};
