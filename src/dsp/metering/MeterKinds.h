#pragma once

// What a meter reading asks for: where it is measured and which level. Plain enums, so a reader can
// pass any index and get the idle level for one that does not exist.
namespace Globals
{
enum MeasuringPoints : int
{
    input = 0,
    output = 1
};

enum LevelType : int
{
    peak = 0,
    rms = 1
};
} // namespace Globals
