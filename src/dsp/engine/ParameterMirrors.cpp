/*
 * Builds a fixed table that pairs each parameter id with an atomic value, and looks cells up by
 * id. The constructor fills the table once from the defaults; after that only the values change,
 * so lookups need no lock. Both find overloads and both index operators go through indexOf.
 */
#include "dsp/engine/ParameterMirrors.h"

#include <cmath>

namespace
{
struct CellDefault
{
    const juce::String* id;
    float value;
};

// The default of every mirrored value, in the block's order.
std::array<CellDefault, ParameterMirrors::numCells> cellDefaults()
{
    using namespace ParamIDs;
    // The number of rows must equal numCells. Extra rows do not compile, but a missing one would
    // leave a null id that indexOf dereferences.
    return { {
        { &dilp, 20000.0f }, { &dihp, 15.0f }, { &classAB, 0.009f },
        { &scEnable, 0.0f }, { &scSource, 0.0f }, { &scFilter, 20.0f }, { &scLevel, 0.0f },
        { &scAttack, 1.0f }, { &scRelease, 80.0f }, { &scAmount, 0.5f }, { &scDrive, 0.3f },
        { &outvol, 1.0f }, { &lpgain, 0.21589252f }, { &lpfreq, 133.0f }, { &hpgain, 0.21589252f },
        { &hpfreq, 750.0f }, { &midside, 0.0f }, { &lshbtn, 1.0f }, { &hshbtn, 1.0f },
        { &lspeakRev, 0.0f }, { &hspeakRev, 0.0f }, { &bypass, 0.0f },
        { &sechpbtn, 0.0f }, { &sechpfreq, 5000.0f }, { &sechpgain, -19.0f }, { &mix, 0.0f },
        { &phase, 0.0f }, { &isobtn, 0.0f }, { &trim, 1.0f }, { &revbtn, 0.0f },
        { &oversample, 0.0f }, { &satorder, 0.0f }, { &oversampleType, 1.0f },
        { &lpbtn, 1.0f }, { &hpbtn, 1.0f }, { &gcc, 0.0f }, { &trimraw, 1.0f }, { &outvolms, 1.0f },
        { &involmsbtn, 1.0f }, { &outvolmsbtn, 1.0f }, { &mixms, 0.0f }, { &bellbtn1, 0.0f },
        { &bellbtn2, 0.0f }, { &dualmonobtn, 0.0f }, { &dualbtn, 0.0f }, { &tx, 1.0f },
        { &limiterOn, 0.0f }, { &limiterThreshold, 0.0f }, { &limiterRelease, 30.0f },
        { &evenSat, 1.0f },
    } };
}
} // namespace

ParameterMirrors::ParameterMirrors()
{
    const auto defaults = cellDefaults();
    for (size_t i = 0; i < cells.size(); ++i)
    {
        // Id and value are set separately because an atomic cannot be copied as part of a cell.
        cells[i].id = defaults[i].id;
        cells[i].value.store (defaults[i].value);
    }
}

int ParameterMirrors::indexOf (const juce::String& id) const noexcept
{
    // Copies of an id constant share its text, so a parameter's own id matches here without a compare.
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].id->getCharPointer() == id.getCharPointer())
            return (int) i;

    // Reached by ids that hold equal text in storage of their own, such as one built at run time.
    for (size_t i = 0; i < cells.size(); ++i)
        if (*cells[i].id == id)
            return (int) i;

    return -1;
}

ParameterMirror* ParameterMirrors::find (const juce::String& id) noexcept
{
    const auto index = indexOf (id);
    // The pointer stays valid for the lifetime of this object, as the array never reallocates.
    return index >= 0 ? &cells[(size_t) index].value : nullptr;
}

const ParameterMirror* ParameterMirrors::find (const juce::String& id) const noexcept
{
    const auto index = indexOf (id);
    return index >= 0 ? &cells[(size_t) index].value : nullptr;
}

ParameterMirror& ParameterMirrors::operator[] (const juce::String& id) noexcept
{
    auto* cell = find (id);
    // The caller must pass an id that has a cell; jassert checks this in debug builds only. Use
    // find when the id may be unknown.
    jassert (cell != nullptr);
    return *cell;
}

const ParameterMirror& ParameterMirrors::operator[] (const juce::String& id) const noexcept
{
    const auto* cell = find (id);
    jassert (cell != nullptr);
    return *cell;
}
