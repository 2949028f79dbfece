#pragma once

// The steps of an engine switch. A successful switch runs idle, requested, ready, capturing,
// feeding, drained, installing, installed, done and back to idle; an overflow goes feeding,
// overflow, failed; an abort goes from ready, feeding or drained to aborted, failed.
namespace EngineSwitchState
{
enum : int
{
    idle = 0,       // no switch
    requested = 1,  // the switch thread is building the new engine
    ready = 2,      // built and prepared; waiting for the capture
    capturing = 3,  // the input history and the slow states are being captured
    feeding = 4,    // every block also goes into the block FIFO; the switch thread catches up
    drained = 5,    // the FIFO was empty; waiting for the install
    installing = 6, // the new engine is being installed
    installed = 7,  // the new engine is current
    overflow = 8,   // a block did not fit into the FIFO
    aborted = 9,    // the switch thread gave up
    done = 10,      // finished with an install
    failed = 11,    // finished without one
};
} // namespace EngineSwitchState
