#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/GuiSettings.h"
#include "presetbank/SettingsMigration.h"
#include "support/AudioThreadGuard.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Each test gets a home of its own; the bank root, fixed for the process, is computed first so
// that it stays in the home every other test uses.
class GlobalSettings : public ::testing::Test
{
protected:
    GlobalSettings() { q19p::getBankRoot(); }

    void storeRaw (const juce::String& key, const juce::String& value)
    {
        ASSERT_TRUE (writeGlobalSetting (key, value));
    }

    juce::File config (const juce::String& relative) const
    {
        return juce::File (home.path()).getChildFile (".config").getChildFile (relative);
    }

    static void writeText (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    TestHome home;
};
} // namespace

TEST_F (GlobalSettings, fileLivesInTheApplicationDataFolder)
{
    const auto options = makeGlobalSettingsOptions();
    EXPECT_EQ (options.applicationName, "Q19 Zarith_Globals");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.folderName, "Orvane/Q19 Zarith/Settings");
    EXPECT_EQ (options.millisecondsBeforeSaving, 200);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);
    EXPECT_FALSE (options.commonToAllUsers);

    EXPECT_EQ (globalSettingsFile(), config ("Orvane/Q19 Zarith/Settings/Q19 Zarith_Globals.settings"));
    EXPECT_FALSE (config ("Orvane").exists()) << "computing the path creates nothing";
}

TEST_F (GlobalSettings, writesAreSavedAtOnceAsJuceProperties)
{
    ASSERT_TRUE (writeGlobalSetting (SettingsKeys::eco, 2));
    const auto document = juce::parseXML (globalSettingsFile());
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "PROPERTIES");
    EXPECT_EQ (document->getChildByAttribute ("name", "eco_on")->getStringAttribute ("val"), "2");
    EXPECT_EQ (openGlobalSettings()->getIntValue (SettingsKeys::eco), 2);
}

TEST_F (GlobalSettings, aReaderNeverWritesTheFileNotEvenOverALaterLockedWrite)
{
    storeRaw (SettingsKeys::eco, "1");
    juce::String bytes;
    juce::int64 lastWrite = 0;

    {
        const auto reader = openGlobalSettings();
        storeRaw (SettingsKeys::wheel, "0");
        bytes = globalSettingsFile().loadFileAsString();
        lastWrite = q19p::lastWriteTimeMs (globalSettingsFile());

        EXPECT_EQ (reader->getIntValue (SettingsKeys::eco), 1);
        reader->setValue ("scratch", 1);
    }

    EXPECT_EQ (globalSettingsFile().loadFileAsString(), bytes);
    EXPECT_EQ (q19p::lastWriteTimeMs (globalSettingsFile()), lastWrite);
    EXPECT_EQ (openGlobalSettings()->getIntValue (SettingsKeys::wheel, 1), 0) << "the locked write is kept";
}

TEST_F (GlobalSettings, storedValuesMapToTheirAllowedRange)
{
    const std::tuple<const char*, int, int, int> cases[] = { // text, eco, tooltip, wheel
        { "0", 0, 0, 0 }, { "1", 1, 1, 1 }, { "2", 2, 0, 1 }, { "3", 0, 0, 1 }, { "-1", 0, 0, 1 }, { "abc", 0, 0, 0 },
        { "7", 0, 0, 1 },
    };

    for (const auto& [text, eco, tooltip, wheel] : cases)
    {
        for (const auto* key : { SettingsKeys::eco, SettingsKeys::tooltip, SettingsKeys::wheel })
            storeRaw (key, text);

        readProcessWideSettings();
        EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), eco) << text;
        EXPECT_EQ ((int) GuiSettings::helpLineEnabled(), tooltip) << text;
        EXPECT_EQ ((int) GuiSettings::wheelEnabled(), wheel) << text;
    }
}

TEST_F (GlobalSettings, missingOrUnreadableFilesGiveTheDefaults)
{
    readProcessWideSettings();
    EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), 0);
    EXPECT_EQ ((int) GuiSettings::helpLineEnabled(), 0);
    EXPECT_EQ ((int) GuiSettings::wheelEnabled(), 1);

    writeText (globalSettingsFile(), "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]>"
                                     "<PROPERTIES><VALUE name=\"wheel_on\" val=\"0\"/></PROPERTIES>");
    readProcessWideSettings();
    EXPECT_EQ ((int) GuiSettings::wheelEnabled(), 1);
    EXPECT_FALSE (writeGlobalSetting (SettingsKeys::eco, 1)) << "a file we refuse to read is never written over";
    EXPECT_TRUE (globalSettingsFile().loadFileAsString().contains ("DOCTYPE"));
}

TEST_F (GlobalSettings, hostileFilesReadAsEmptyAndAreNeverWrittenOver)
{
    const std::string start = "<PROPERTIES><VALUE name=\"wheel_on\" val=\"0\"/>";
    std::string deep = start;
    for (int i = 0; i < 1000000; ++i)
        deep += "< a>";

    const std::pair<const char*, std::string> files[] = {
        { "nested a million deep", deep },
        { "a reference cut off at the end", start + "<x>&#x" },
        { "a processing instruction before text", start + "<?pi?>text</PROPERTIES>" },
        { "broken UTF-8", start + "\xc3</PROPERTIES>" },
    };

    for (const auto& [what, text] : files)
    {
        const auto bytes = juce::MemoryBlock (text.data(), text.size());
        ASSERT_TRUE (globalSettingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (globalSettingsFile().replaceWithData (bytes.getData(), bytes.getSize()));

        readProcessWideSettings();
        EXPECT_EQ ((int) GuiSettings::wheelEnabled(), 1) << what;
        EXPECT_FALSE (writeGlobalSetting (SettingsKeys::eco, 1)) << what;

        juce::MemoryBlock after;
        EXPECT_TRUE (globalSettingsFile().loadFileAsData (after));
        EXPECT_EQ (after, bytes) << what;
    }
}

// JUCE's parser copies a value's whole text again for every line break in it, which made a list of
// 20,000 stars take seconds at every reading; read in one pass, a longer list costs no more steps.
TEST_F (GlobalSettings, aLongListIsReadWithoutCopyingItsTextForEveryLine)
{
    const auto allocationsToRead = [this] (int lines)
    {
        juce::StringArray list;

        for (int i = 0; i < lines; ++i)
            list.add ("Big/Preset " + juce::String (i) + ".Q19Preset");

        const auto stored = list.joinIntoString ("\n");
        storeRaw (SettingsKeys::favourites, stored);
        juce::String read;
        std::size_t allocations = 0;

        {
            const AudioThreadGuard counted;
            read = openGlobalSettings()->getValue (SettingsKeys::favourites);
            allocations = counted.allocations();
        }

        EXPECT_EQ (read, stored);
        return allocations;
    };

    const auto few = allocationsToRead (500);
    const auto many = allocationsToRead (8000);
    EXPECT_LT (many, few + 50) << "allocations for 500 lines: " << few << ", for 8,000: " << many;
}

TEST_F (GlobalSettings, startupReadsHappenOncePerProcess)
{
    initialiseGlobalSettingsOnce();
    const auto eco = ProcessSettings::defaultEcoMode.load();
    const auto wheel = (int) GuiSettings::wheelEnabled();

    storeRaw (SettingsKeys::eco, eco == 2 ? "1" : "2");
    storeRaw (SettingsKeys::wheel, wheel == 0 ? "1" : "0");
    initialiseGlobalSettingsOnce();

    EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), eco);
    EXPECT_EQ ((int) GuiSettings::wheelEnabled(), wheel);
}

TEST_F (GlobalSettings, editorSwitchesActAtOnceAndAreWrittenBackBesideOtherKeys)
{
    storeRaw (SettingsKeys::favourites, "Keep/Me.Q19Preset");
    readProcessWideSettings();

    for (const bool on : { true, false })
    {
        EXPECT_TRUE (GuiSettings::setHelpLineEnabled (on));
        EXPECT_TRUE (GuiSettings::setWheelEnabled (! on));
        EXPECT_EQ (GuiSettings::helpLineEnabled(), on);
        EXPECT_EQ (GuiSettings::wheelEnabled(), ! on);

        const auto stored = openGlobalSettings();
        EXPECT_EQ (stored->getValue (SettingsKeys::tooltip), on ? "1" : "0");
        EXPECT_EQ (stored->getValue (SettingsKeys::wheel), on ? "0" : "1");
        EXPECT_EQ (stored->getValue (SettingsKeys::favourites), "Keep/Me.Q19Preset");

        readProcessWideSettings();
        EXPECT_EQ (GuiSettings::helpLineEnabled(), on) << "a later process reads what was written";
        EXPECT_EQ (GuiSettings::wheelEnabled(), ! on);
    }
}

TEST_F (GlobalSettings, aSwitchThatCannotBeStoredStillActs)
{
    writeText (globalSettingsFile(), "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><PROPERTIES/>");
    readProcessWideSettings();

    EXPECT_FALSE (GuiSettings::setWheelEnabled (false));
    EXPECT_FALSE (GuiSettings::wheelEnabled());
    EXPECT_TRUE (globalSettingsFile().loadFileAsString().contains ("DOCTYPE"));
}

TEST_F (GlobalSettings, changesOfManyThreadsAtOnceAreAllKept)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t, &failures]
        {
            for (int i = 0; i < 10; ++i)
            {
                const auto saved = changeGlobalSettings ([&] (juce::PropertySet& s)
                {
                    s.setValue ("count", s.getIntValue ("count") + 1);
                    s.setValue ("t" + juce::String (t), i);
                });
                failures += saved ? 0 : 1;
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (openGlobalSettings()->getIntValue ("count"), 40);
}

TEST_F (GlobalSettings, migrationMovesOlderFilesWithoutReplacingAny)
{
    const auto current = globalSettingsFile().getParentDirectory();
    writeText (config ("Orvane/Q19 Zarith/Q19 Zarith_Globals.settings"), "first");
    writeText (config ("Orvane/Q19 Zarith_Globals.settings"), "second");
    writeText (config ("Orvane/Q19 Zarith_Window.settings"), "window");
    writeText (config ("Orvane/Q19 Zarith Globals.settings"), "blank instead of underscore");
    writeText (config ("Orvane/Sub/Q19 Zarith_Sub.settings"), "in a sub-folder");
    writeText (current.getChildFile ("Q19 Zarith_Window.settings"), "already here");

    migrateLegacySettingsFiles();

    EXPECT_EQ (current.getChildFile ("Q19 Zarith_Globals.settings").loadFileAsString(), "first");
    EXPECT_FALSE (config ("Orvane/Q19 Zarith/Q19 Zarith_Globals.settings").exists());
    EXPECT_EQ (config ("Orvane/Q19 Zarith_Globals.settings").loadFileAsString(), "second");
    EXPECT_EQ (config ("Orvane/Q19 Zarith_Window.settings").loadFileAsString(), "window");
    EXPECT_EQ (current.getChildFile ("Q19 Zarith_Window.settings").loadFileAsString(), "already here");
    EXPECT_TRUE (config ("Orvane/Q19 Zarith Globals.settings").exists());
    EXPECT_TRUE (config ("Orvane/Sub/Q19 Zarith_Sub.settings").exists());
    EXPECT_FALSE (current.getChildFile ("Q19 Zarith_Sub.settings").exists());
}

TEST_F (GlobalSettings, migrationCreatesTheCurrentFolderOnlyWhenSomethingMoves)
{
    writeText (config ("Orvane/notes.txt"), "not a settings file");
    migrateLegacySettingsFiles();
    EXPECT_FALSE (globalSettingsFile().getParentDirectory().exists());

    writeText (config ("Orvane/Q19 Zarith_Globals.settings"), "old");
    migrateLegacySettingsFiles();
    EXPECT_EQ (globalSettingsFile().loadFileAsString(), "old");
}
