// Runs every test with a JUCE message manager and with home and the XDG folders redirected to a
// fresh temporary folder, so no test can read or write the real user's settings or preset bank.
// With --home-not-text that folder's name holds a byte that is not UTF-8.

#include "support/TestHome.h"

#include "presetbank/BankPaths.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto homeNotText = std::any_of (argv + 1, argv + argc, [] (const char* arg) { return std::string_view (arg) == "--home-not-text"; });
    const TestHome home (homeNotText ? TestHome::Name::notText : TestHome::Name::text);
    const juce::ScopedJuceInitialiser_GUI juce;

    // The bank root is found once per process: fix it inside the test home before any test runs.
    q19p::getBankRoot();

    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
