// A home folder whose path is not UTF-8 (an old account's "é" as the Latin-1 byte 0xE9): the bank,
// the settings and the Trash lie below the home's exact bytes, and every bank action works there.
// These tests run in a process whose home is such a folder (--home-not-text); a home that is text
// has nothing to show here.

#include "browser/BankActionSupport.h"

#include "presetbank/DesktopTrash.h"
#include "presetbank/DiskNames.h"
#include "presetbank/GlobalSettings.h"

#include <cstdlib>

using namespace presettest;

namespace
{
// Kept as a std::string so the bytes stay as the environment holds them, with no decoding. An
// unset HOME gives an empty string.
std::string homeBytes()
{
    const auto* home = std::getenv ("HOME");
    return home != nullptr ? home : "";
}

// Runs the bank actions in a home whose name is not UTF-8 and compares paths as bytes, so a name
// that was re-encoded on the way cannot pass as equal.
class NonTextHome : public BankActionFixture
{
protected:
    void SetUp() override
    {
        // Skipping returns from here before the base SetUp has run, so a skipped test has no
        // browser, processor or bank to use.
        if (! q19p::holdsRawBytes (q19p::textOfName (homeBytes().c_str())))
            GTEST_SKIP() << "runs in a home whose path is not UTF-8: q19_tests --home-not-text";

        BankActionFixture::SetUp();
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped. The base was not set up then, so its
        // TearDown must not run either.
        if (IsSkipped())
            return;

        // The home's name read as text and written back as UTF-8: a path nothing may create.
        EXPECT_FALSE (existsAt (q19p::textOfName (homeBytes().c_str()).toStdString())) << "a twin of the home was made";
        BankActionFixture::TearDown();
    }

    static std::string bytesOf (const juce::File& file) { return q19p::bytesOfText (file.getFullPathName()); }

    static const std::string& bank()
    {
        // Built once, on first use, so HOME must already have its final value by then.
        static const auto path = homeBytes() + "/Documents/Orvane/Q19 Zarith/Presets";
        return path;
    }
};
} // namespace

TEST_F (NonTextHome, theBankTheSettingsAndTheTrashLieBelowTheHomesExactBytes)
{
    EXPECT_EQ (bytesOf (root), bank());
    EXPECT_EQ (bytesOf (q19p::getDefaultPresetFile()), bank() + "/Default.Q19Preset");
    EXPECT_EQ (bytesOf (globalSettingsFile()), homeBytes() + "/.config/Orvane/Q19 Zarith/Settings/Q19 Zarith_Globals.settings");
    EXPECT_EQ (bytesOf (q19p::homeTrash().folder), homeBytes() + "/.local/share/Trash");

    // With the variable unset, the trash must be found from the home alone. The value is put back
    // afterwards for the code that runs later in this process.
    const auto dataHome = homeBytes() + "/.local/share";
    ::unsetenv ("XDG_DATA_HOME");
    // An EXPECT and not an ASSERT, so a failure here still reaches the line that restores the
    // variable.
    EXPECT_EQ (bytesOf (q19p::homeTrash().folder), homeBytes() + "/.local/share/Trash") << "the home's own trash";
    ::setenv ("XDG_DATA_HOME", dataHome.c_str(), 1);

    // A bank path is relative to the root, so it holds none of the home's odd bytes; turning it
    // back into a file has to add them again exactly.
    EXPECT_EQ (q19p::bankPathOf (first), "A.Q19Preset");
    EXPECT_EQ (q19p::fileFromBankPath ("A.Q19Preset"), first);
    EXPECT_EQ (q19p::inspectBankEntry (first, root), q19p::BankEntryKind::file);
    EXPECT_TRUE (q19p::isStrictlyInsideBank (first));
}

TEST_F (NonTextHome, aDocumentsFolderNamedInTheUserDirsFileIsFoundByItsBytes)
{
    // A hex escape in C++ takes in every hex digit that follows it, so the byte must stay last in
    // the name or be split off from a following digit or letter a to f.
    const auto documents = homeBytes() + "/Dokumente \xe9";
    const auto userDirs = q19p::textOfName ((homeBytes() + "/.config/user-dirs.dirs").c_str());
    ASSERT_TRUE (q19p::createBankFolder (q19p::textOfName (documents.c_str())).wasOk());
    // $HOME is left for the reader of the file to replace. The line is written as a block of raw
    // bytes, since a trip through UTF-8 text would change the 0xE9.
    const std::string line = "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \xe9\"\n";
    banktest::writeBytes (userDirs, juce::MemoryBlock (line.data(), line.size()));

    EXPECT_EQ (bytesOf (q19p::computeBankRoot()), documents + "/Orvane/Q19 Zarith/Presets");
    // With the file gone the root falls back to Documents below the home, which also shows that
    // computeBankRoot looks again on each call.
    banktest::removeTree (userDirs);
    EXPECT_EQ (bytesOf (q19p::computeBankRoot()), bank());
}

TEST_F (NonTextHome, theStartWritesTheDefaultAndClearsStaleTemporariesFromTheSettings)
{
    const auto stale = globalSettingsFile().getSiblingFile (".q19-write-0123456789abcdef");
    banktest::writeBytes (stale, banktest::envelope ("left behind"));
    // Two days back, 172,800,000 ms, makes the temporary old enough to count as left behind; the
    // product still fits in an int.
    banktest::setLastWriteMs (stale, juce::Time::currentTimeMillis() - 2 * 24 * 60 * 60 * 1000);

    // Making a processor is all it takes to write the default and clear the stale file; the checks
    // below ask for nothing more.
    const auto processorAtStart = makeProcessor();

    EXPECT_TRUE (processorAtStart->takePendingEditorMessage().isEmpty());
    EXPECT_EQ (processorAtStart->getCurrentPresetName(), "Default");
    EXPECT_TRUE (existsAt (bank() + "/Default.Q19Preset"));
    EXPECT_FALSE (existsAt (bytesOf (stale)));
}

TEST_F (NonTextHome, loadSaveAndSaveAsWriteTheExactFiles)
{
    load (second);
    // The changed value is read back from the file on disk, so the test sees what was written and
    // not just what the processor holds.
    setPlain (*processor, ParamIDs::trim, 7.0f);
    browser->openSavePanel (false);
    ok();
    EXPECT_EQ (status(), "Saved B (loading will set instances to DI)");
    EXPECT_FLOAT_EQ (readBack (second).values.at (ParamIDs::trim), 7.0f);

    // SAVE AS puts the new preset in the folder being shown, hence Empty/New below.
    showFolder (inBank ("Empty"));
    browser->openSavePanel (true);
    typeName ("New");
    ok();
    EXPECT_TRUE (status().startsWith ("Saved New")) << status();
    EXPECT_TRUE (existsAt (bank() + "/Empty/New.Q19Preset"));
    EXPECT_EQ (bytesOf (processor->getCurrentPresetPath()), bank() + "/Empty/New.Q19Preset");
}

// Stars are stored as paths relative to the bank, so each rename or move has to rewrite them. One
// star is followed through A, Warmer, Fresh/Warmer and Empty/Fresh/Warmer.
TEST_F (NonTextHome, renamingNewFoldersMovesAndStarsWork)
{
    star (first);
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray { "A.Q19Preset" });

    selectPreset (first);
    browser->openRename();
    typeName ("Warmer");
    ok();
    EXPECT_EQ (status(), "Renamed to Warmer");
    EXPECT_TRUE (existsAt (bank() + "/Warmer.Q19Preset"));
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray { "Warmer.Q19Preset" });

    showFolder (root);
    browser->openNewFolderPanel();
    typeName ("Fresh");
    ok();
    EXPECT_EQ (status(), "Folder \"Fresh\" ready; SAVE AS puts new presets in it.");
    EXPECT_TRUE (existsAt (bank() + "/Fresh"));

    browser->refreshBank();
    browser->movePreset (inBank ("Warmer.Q19Preset").getFullPathName(), folderIndex (inBank ("Fresh")));
    EXPECT_EQ (status(), "Moved \"Warmer\" to \"Fresh\".");
    EXPECT_TRUE (existsAt (bank() + "/Fresh/Warmer.Q19Preset"));
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray { "Fresh/Warmer.Q19Preset" });

    // handleDrop counts rows from the top of the list, where the view rows come before the
    // folders, while movePreset above takes the folder's index alone. Moving Fresh also changes
    // the star of the preset inside it.
    browser->handleDrop (CatListBox::folderPrefix + inBank ("Fresh").getFullPathName(), folderIndex (inBank ("Empty")) + BankLists::viewRows);
    EXPECT_TRUE (status().startsWith ("Moved folder \"Fresh\" to \"Empty\"")) << status();
    EXPECT_TRUE (existsAt (bank() + "/Empty/Fresh/Warmer.Q19Preset"));
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray { "Empty/Fresh/Warmer.Q19Preset" });
    EXPECT_TRUE (existsAt (bytesOf (globalSettingsFile())));
}

// A folder of many stars is listed once by the pass that looks for them, which finds their presets
// by their exact bytes.
TEST_F (NonTextHome, aPassKeepsTheStarsOfAFolderOfManyAndPrunesTheOneGone)
{
    juce::StringArray stars;

    for (int i = 0; i < 20; ++i)
    {
        writePreset ("Many/P " + juce::String (i) + ".Q19Preset", { { ParamIDs::trim, 1.0f } });
        stars.add ("Many/P " + juce::String (i) + ".Q19Preset");
    }

    ASSERT_TRUE (q19p::saveFavourites (stars));
    // Removed directly on disk, so the saved stars still name P 3 until a pass notices that it is
    // gone.
    ASSERT_EQ (::unlink ((bank() + "/Many/P 3.Q19Preset").c_str()), 0);
    // The stars were added in the order of their numbers, so index 3 is P 3. The 19 left must also
    // keep their order, because StringArray compares item by item.
    stars.remove (3);

    browser->refreshBank();
    scanBank();
    lists().showFavourites();
    EXPECT_EQ (q19p::loadFavourites(), stars);
    EXPECT_EQ (lists().getFavourites(), stars);
    EXPECT_EQ (lists().fileRows.size(), 19);
}

TEST_F (NonTextHome, deletingMovesTheEntryToTheHomesTrash)
{
    const auto trash = homeBytes() + "/.local/share/Trash";

    browser->trashPreset (first.getFullPathName());
    EXPECT_EQ (status(), "Deleted (moved to the Trash).");
    EXPECT_FALSE (existsAt (bank() + "/A.Q19Preset"));
    EXPECT_TRUE (existsAt (trash + "/files/A.Q19Preset"));
    // The record holds the original path percent-encoded. The home's single byte must appear as
    // %E9; had it been turned into UTF-8 it would read %C3%A9.
    const auto record = banktest::readBytes (q19p::textOfName ((trash + "/info/A.Q19Preset.trashinfo").c_str()));
    EXPECT_TRUE (record.toString().contains ("/q19-home-h%E9me-")) << record.toString();

    lists().folderIsTarget = true;
    browser->confirmTrashFolder (inBank ("Empty").getFullPathName());
    // The folder goes to the Trash through the warning's answer, so the test gives the OK itself.
    warning().onOk();
    EXPECT_EQ (status(), "Folder \"Empty\" moved to the Trash.");
    EXPECT_TRUE (existsAt (trash + "/files/Empty"));
}

TEST_F (NonTextHome, searchAndTheArrowsFindThePresets)
{
    writePreset ("Pads/Velvet.Q19Preset", { { ParamIDs::trim, 1.0f } });
    scanBank();
    // The false sends no change message, so the search is run by hand. The lower-case word must
    // still find Velvet.
    search().setText ("velvet", false);
    browser->runSearch();
    ASSERT_EQ (lists().fileRows.size(), 1);
    EXPECT_EQ (bytesOf (juce::File (lists().fileRows[0])), bank() + "/Pads/Velvet.Q19Preset");

    // The search is emptied before stepping, so the arrows go from A to its neighbour B and back
    // instead of staying within the one result.
    search().setText ({}, false);
    browser->runSearch();
    load (first);
    browser->stepPreset (1);
    EXPECT_EQ (bytesOf (processor->getCurrentPresetPath()), bank() + "/B.Q19Preset");
    browser->stepPreset (-1);
    EXPECT_EQ (bytesOf (processor->getCurrentPresetPath()), bank() + "/A.Q19Preset");
}
