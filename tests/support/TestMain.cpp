// Runs every test with a JUCE message manager and with home and the XDG folders redirected to a
// fresh temporary folder, so no test can read or write the real user's settings or preset bank.

#include "support/TestHome.h"

#include "presetbank/BankPaths.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const TestHome home;
    const juce::ScopedJuceInitialiser_GUI juce;

    // The bank root is found once per process: fix it inside the test home before any test runs.
    q19p::getBankRoot();

    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
