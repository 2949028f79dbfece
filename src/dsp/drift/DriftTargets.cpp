/*
 * Routes a unit's new factor to the section it drives, reading the parameter afresh so that the
 * drift multiplies the undrifted value and does not accumulate from tick to tick.
 */
#include "dsp/drift/DriftTargets.h"

namespace
{
float singlePrecision (const std::atomic<float>& parameter, double factor) noexcept
{
    // The product is formed in double and rounded once, at the end.
    return static_cast<float> ((double) parameter.load() * factor);
}
} // namespace

void DriftTargets::operator() (DriftModulator::Unit unit, double factor) const noexcept
{
    switch (unit)
    {
        case DriftModulator::lowPassA:     lowPassA.setFrequency (singlePrecision (dilp, factor)); break;
        case DriftModulator::lowPassB:     lowPassB.setFrequency (singlePrecision (dilp, factor)); break;
        // The two shelves take the product in full double precision, while the other targets
        // receive it rounded to float.
        case DriftModulator::filter2Shelf: filter2Shelf.setFrequency ((double) hpfreq.load() * factor); break;
        case DriftModulator::filter2Gain:  filter2Gain.snapTo (singlePrecision (hpgain, factor)); break;
        case DriftModulator::highPassA:    highPassA.setFrequency (singlePrecision (dihp, factor)); break;
        case DriftModulator::highPassB:    highPassB.setFrequency (singlePrecision (dihp, factor)); break;
        case DriftModulator::filter1Shelf: filter1Shelf.setFrequency ((double) lpfreq.load() * factor); break;
        case DriftModulator::numUnits:     break;
    }
}
