// A new instance's start as the first of its program: the start-up steps that run once per program.

#include "presetbank/GlobalSettings.h"
#include "presetbank/GuiSettings.h"
#include "processor/PluginProcessor.h"
#include "support/FileOpenCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr auto asFirstInstance = "Q19_TEST_AS_FIRST_INSTANCE";

// A user's settings with many stars, then the program's first processor and a second one.
void startTheFirstInstances()
{
    juce::StringArray stars;

    for (int i = 0; i < 2000; ++i)
        stars.add ("Big/Preset " + juce::String (i) + ".Q19Preset");

    ASSERT_TRUE (changeGlobalSettings ([&] (juce::PropertySet& settings)
    {
        settings.setValue (SettingsKeys::favourites, stars.joinIntoString ("\n"));
        settings.setValue (SettingsKeys::eco, 2);
        settings.setValue (SettingsKeys::tooltip, 1);
        settings.setValue (SettingsKeys::wheel, "0");
    }));

    FileOpenCounter opens (globalSettingsFile());
    const PluginProcessor first;
    EXPECT_EQ (opens.take(), 1) << "one reading for every value the start needs";
    EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), 2);
    EXPECT_TRUE (GuiSettings::helpLineEnabled());
    EXPECT_FALSE (GuiSettings::wheelEnabled());

    const PluginProcessor second;
    EXPECT_EQ (opens.take(), 0) << "the program's next instance reads nothing";
}
// A user's settings cut short, then the program's first processor and a second one: the first
// keeps what was whole, sets the damaged file aside and leaves the word for its window.
void startTheFirstInstancesOnADamagedFile()
{
    const auto file = globalSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"eco_on\" val=\"2\"/>\n"
                                       "  <VALUE name=\"favourites\" val=\"Big/Preset 0.Q19Preset&#10;Big/Preset 1.Q19Preset&#10;Big/Pre"));
    const auto damaged = file.loadFileAsString();
    const auto aside = file.getSiblingFile (damagedSettingsFileName (file, 1));

    PluginProcessor first;
    EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), 2);
    EXPECT_EQ (aside.loadFileAsString(), damaged);
    EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::favourites), "Big/Preset 0.Q19Preset\nBig/Preset 1.Q19Preset\n");

    PluginProcessor second;
    EXPECT_EQ (second.takePendingEditorMessage(), "The settings file was damaged. What was whole of it is kept: 2 favorites and 1 other setting. "
                                                  "The damaged file is kept as \"" + aside.getFullPathName() + "\".");
    EXPECT_EQ (first.takePendingEditorMessage(), "") << "told once, to the first window that opens";
}

// Runs the test in a program of its own, as the first instance of that program.
void runAsFirstInstance()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto filter = juce::String ("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    ::setenv (asFirstInstance, "1", 1);
    juce::ChildProcess started;
    const auto running = started.start (juce::StringArray { program, filter });
    ::unsetenv (asFirstInstance);
    ASSERT_TRUE (running);

    const auto output = started.readAllProcessOutput();
    ASSERT_TRUE (started.waitForProcessToFinish (120000)) << output;
    EXPECT_EQ (started.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}
} // namespace

// The settings are read once per program, by its first processor: the test starts this test
// program again to run that start in a program of its own.
TEST (ProcessStart, theFirstInstanceOfAProgramReadsTheSettingsFileOnceForAllItsValues)
{
    if (std::getenv (asFirstInstance) != nullptr)
        return startTheFirstInstances();

    runAsFirstInstance();
}

TEST (ProcessStart, aStartOnADamagedSettingsFileKeepsWhatIsWholeAndLeavesTheWordForTheFirstWindow)
{
    if (std::getenv (asFirstInstance) != nullptr)
        return startTheFirstInstancesOnADamagedFile();

    runAsFirstInstance();
}
