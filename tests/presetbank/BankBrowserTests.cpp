// The bank browser's lists and loading without a window: what the lists show over a bank on disk,
// and what a load, a failed load and the walk through the bank leave in the processor.

#include "processor/PresetTestSupport.h"

#include "presetbank/BankLists.h"
#include "presetbank/BankLoader.h"
#include "presetbank/Favourites.h"
#include "presetbank/FileOperations.h"
#include "support/AudioThreadGuard.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// The text is given as UTF-8 bytes and decoded with fromUTF8, because juce::String's plain
// constructor expects ASCII. One space stands on each side of the dot; the selection text further
// down uses a wider separator with two.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// A bank of folders and presets, lists read from it and a loader for a fresh processor.
class BankBrowsing : public PresetFixture
{
protected:
    // The order matters: the loader is built on *processor and lists, so the processor must exist
    // first. The three callbacks write into the fixture's members, which is how the tests see
    // messages, loaded names and requests to close. statuses, loadedNames, closes and lists are
    // not reset here, which counts for tests that call SetUp again by hand.
    void SetUp() override
    {
        PresetFixture::SetUp();
        // The saved favourites live outside this object, so stars left by an earlier test would
        // show up in the counts; they are emptied here and again in TearDown.
        q19p::saveFavourites ({});
        processor = freshProcessor();
        loader = std::make_unique<BankLoader> (*processor, lists);
        loader->showStatus = [this] (const juce::String& text) { statuses.add (text); };
        loader->onPresetLoaded = [this] (const juce::String& name) { loadedNames.add (name); };
        loader->closeBrowser = [this] { ++closes; };
    }

    // Undoes SetUp in reverse: the loader works on the processor and has to go before it. Some
    // tests call this in the middle of their run to start again with a new bank, so it must leave
    // a state from which SetUp can run.
    void TearDown() override
    {
        loader.reset();
        processor.reset();
        q19p::saveFavourites ({});
        PresetFixture::TearDown();
    }

    // Writes a preset below the bank root; the path is given without its extension and may name
    // folders the test has not created. The drive value is stored under the trim parameter, so a
    // test that reads trim back can tell which preset was applied.
    juce::File preset (const juce::String& relativePath, float drive, const juce::String& note = {})
    {
        return writePreset (relativePath + ".Q19Preset", { { ParamIDs::trim, drive } }, note);
    }

    // The lists are a snapshot of the disk. Tests call this after adding or removing files, and
    // leave it out on purpose where a listed file has to have changed behind the lists' back.
    void reread() { lists.reread (root); }

    // Makes paths relative to the bank so that expected strings do not depend on where the fixture
    // put it. The root itself comes out as ".".
    juce::StringArray relative (const juce::StringArray& paths) const
    {
        juce::StringArray out;

        for (const auto& path : paths)
            out.add (juce::File (path).getRelativePathFrom (root));

        return out;
    }

    // selectFolder takes an index into the folders, not a row of the folder list; the rows are
    // shifted by BankLists::viewRows.
    void showFolderNamed (const juce::String& relativeFolder)
    {
        lists.selectFolder (lists.findFolderIndex (inBank (relativeFolder).getFullPathName()));
    }

    // Looks among the rows of the view shown now, so the folder of the file must be shown before
    // this is asked.
    int rowOf (const juce::File& file) const { return lists.findFileRow (file.getFullPathName()); }

    BankLists lists;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<BankLoader> loader;
    juce::StringArray statuses, loadedNames;
    int closes = 0;
};
} // namespace

//============================================================================== The lists
TEST_F (BankBrowsing, folderListHoldsTheRootThenEveryVisibleSubFolderInPathOrder)
{
    // Created out of order, with mixed case, numbers of one and two digits and dot folders both at
    // the root and one level down, so that each rule of the listing has something to act on.
    for (const auto* folder : { "Drums", "bass/Sub 10", "bass/Sub 2", ".cache", "bass/.old" })
        ASSERT_TRUE (inBank (folder).createDirectory().wasOk());

    reread();

    EXPECT_EQ (relative (lists.folders).joinIntoString ("|"), ".|bass|bass/Sub 2|bass/Sub 10|Drums")
        << "the root first, natural and case-insensitive order, dot folders left out";

    // The first two rows are the favourites and search views, so folder index 0 is row 2. Drums is
    // folder index 4 and therefore row 6. A nested folder shows its own name in the row, while its
    // label spells out the parents as well.
    const struct
    {
        int row;
        juce::String text;
        int depth;
        juce::String label;
    } rows[] = {
        { 2, "All / root", 0, "All / root" },
        { 3, "bass", 1, "bass" },
        { 4, "Sub 2", 2, "bass" + dot + "Sub 2" },
        { 6, "Drums", 1, "Drums" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (lists.folderRowText (row.row), row.text);
        EXPECT_EQ (lists.folderDepth (row.row - BankLists::viewRows), row.depth) << row.text;
        EXPECT_EQ (lists.folderLabel (row.row - BankLists::viewRows), row.label);
    }

    EXPECT_EQ (lists.folderRowText (0), juce::String::fromUTF8 ("\xe2\x98\x85  Favorites (0)"));
    EXPECT_EQ (lists.folderRowText (1), juce::String::fromUTF8 ("\xe2\x8c\x95  Search (type above)"));
    // Two view rows and five folders fill rows 0 to 6, so 7 is the first row past the end.
    EXPECT_EQ (lists.folderRowText (7), "") << "a row past the folders shows nothing";
}

// Checks what a folder view takes in and in which order: direct children with the preset
// extension, so Sub/Deep and notes.txt stay out, with 9 placed before 10 and the default first
// even when its name is in lower case.
TEST_F (BankBrowsing, folderViewListsItsOwnPresetsWithTheDefaultFirstThenInNaturalOrder)
{
    ASSERT_TRUE (inBank ("Default.Q19Preset").deleteFile());
    ASSERT_TRUE (inBank ("Keys").createDirectory().wasOk());

    for (const auto* name : { "Keys/b", "Keys/A", "Keys/default", "Keys/A 10", "Keys/A 9", "Keys/._A", "Keys/.quiet", "Keys/Sub/Deep" })
        preset (name, 2.0f);

    ASSERT_TRUE (inBank ("Keys/notes.txt").replaceWithText ("x"));
    reread();
    showFolderNamed ("Keys");

    EXPECT_EQ (lists.categoryMode, BankLists::folderView);
    EXPECT_EQ (relative (lists.fileRows).joinIntoString ("|"),
               "Keys/default.Q19Preset|Keys/.quiet.Q19Preset|Keys/A.Q19Preset|Keys/A 9.Q19Preset|Keys/A 10.Q19Preset|Keys/b.Q19Preset")
        << "only this folder's presets; a hidden file stays, an AppleDouble file goes";
}

TEST_F (BankBrowsing, favouritesViewShowsTheStarredPresetsThatExistWithTheirFolders)
{
    const auto deep = preset ("bass/Sub 2/Growl", 2.0f);
    const auto top = preset ("Zest", 2.0f);
    const auto gone = preset ("Gone", 2.0f);
    const auto plain = preset ("Plain", 2.0f);
    reread();

    juce::String message;
    for (const auto& file : { deep, top, gone })
        ASSERT_TRUE (q19p::toggleFavourite (file, message)) << message;

    // Deleted after it was starred, so the saved list still names it. That is why the view has two
    // rows while the count further down says three.
    ASSERT_TRUE (gone.deleteFile());
    lists.reloadFavourites();
    lists.showFavourites();

    EXPECT_EQ (lists.categoryMode, BankLists::favouritesView);
    EXPECT_EQ (relative (lists.fileRows).joinIntoString ("|"), "bass/Sub 2/Growl.Q19Preset|Zest.Q19Preset");
    EXPECT_EQ (lists.rowFolderLabel (lists.fileRows[0]), "bass" + dot + "Sub 2");
    EXPECT_EQ (lists.rowFolderLabel (lists.fileRows[1]), "root");
    EXPECT_EQ (lists.folderRowText (0), juce::String::fromUTF8 ("\xe2\x98\x85  Favorites (3)"))
        << "a vanished favourite counts until the list is pruned";

    // Index 0 is the root folder, where both Zest and Plain lie, so a starred and an unstarred row
    // can be compared in one view.
    lists.selectFolder (0);
    EXPECT_TRUE (lists.isRowFavourite (rowOf (top)));
    EXPECT_FALSE (lists.isRowFavourite (rowOf (plain)));
    // A negative row stands for no row and must answer false instead of reading the list.
    EXPECT_FALSE (lists.isRowFavourite (-1));
}

TEST_F (BankBrowsing, selectionTextLeadsWithTagsThenTheRoleThenTheDescription)
{
    const auto middle = juce::String::fromUTF8 ("  \xc2\xb7  ");
    // Each case writes one preset and gives the text its row must show. "Side" gets a role prefix,
    // but "Said" does not although it has role 1, because its description already says it was
    // saved in MID mode.
    const struct
    {
        const char* name;
        juce::StringArray tags;
        bool hasRole;
        int role;
        juce::String description;
        juce::String expected;
    } cases[] = {
        { "Plain", {}, false, 0, "", "" },
        { "Described", {}, false, 0, "Warm and wide.", "Warm and wide." },
        { "Tagged", { "bass", "warm" }, false, 0, "Round.", "bass, warm" + middle + "Round." },
        { "Side", {}, true, 2, "Air only.", "[role: SIDE]  Air only." },
        { "Said", { "x" }, true, 1, "Saved in MID mode. Focus.", "x" + middle + "Saved in MID mode. Focus." },
    };

    for (const auto& c : cases)
    {
        PresetData data;
        data.values = { { ParamIDs::trim, 2.0f } };

        // The role is also written as the midside parameter, so the preset's values and its stored
        // role agree.
        if (c.hasRole)
            data.values[ParamIDs::midside] = (float) c.role;

        data.tags = c.tags;
        data.hasRole = c.hasRole;
        data.role = c.role;
        data.description = c.description;
        ASSERT_TRUE (q19p::writePresetFile (inBank (juce::String (c.name) + ".Q19Preset"), data, nullptr, {}, false));
    }

    // The envelope is well formed but its content cannot be parsed. The file is therefore listed
    // like any other and shows its fault when the row is read.
    banktest::writeBytes (inBank ("Broken.Q19Preset"), banktest::envelope ("<nonsense"));
    reread();

    for (const auto& c : cases)
    {
        lists.updateSelectionText (rowOf (inBank (juce::String (c.name) + ".Q19Preset")));
        EXPECT_EQ (lists.selectionText, c.expected) << c.name;
    }

    lists.updateSelectionText (rowOf (inBank ("Broken.Q19Preset")));
    EXPECT_EQ (lists.selectionText, "(unreadable preset)");
    // The size of the list is one past its last row; selecting it must clear the text that the
    // unreadable preset left behind.
    lists.updateSelectionText (lists.fileRows.size());
    EXPECT_EQ (lists.selectionText, "");
}

//============================================================================== Loading
TEST_F (BankBrowsing, loadingARowAppliesItsValuesAndRecordsItAsTheCurrentPreset)
{
    const auto warm = preset ("Warm", 8.0f, "Thick low end. Gentle top.");
    reread();
    // A value unlike the preset's 8, so that the restore at the end can show that the state before
    // the load was kept: 3 becomes 8 and then 3 again.
    setPlain (*processor, ParamIDs::trim, 3.0f);
    const auto fileTime = q19p::lastWriteTimeMs (warm);
    juce::StringArray hidden;
    loader->onHiddenStatus = [&hidden] (const juce::String& text) { hidden.add (text); };
    // Sixteen characters hold "Thick low end." with its 14, but not the whole description with 26,
    // so the status is cut after the first sentence.
    loader->fitsHelpLine = [] (const juce::String& text) { return text.length() <= 16; };

    // The second argument tells whether the load closes the browser; with false the count of
    // closes stays at 0.
    loader->loadPresetAt (rowOf (warm), false);

    EXPECT_NEAR (plain (*processor, ParamIDs::trim), 8.0f, 1.0e-4f);
    const auto identity = processor->getCurrentPresetIdentity();
    EXPECT_EQ (identity.path, warm.getFullPathName());
    EXPECT_EQ (identity.name, "Warm");
    EXPECT_EQ (identity.lastWriteMs, fileTime);
    auto& slots = processor->getABSlotStore();
    EXPECT_EQ (slots.getSlotName (slots.getCurrentSlot()), "Warm");
    EXPECT_NEAR (slots.getSlotValues (-1).at (ParamIDs::trim), 8.0f, 1.0e-4f);
    EXPECT_EQ (lists.selectedFileRow, rowOf (warm));
    EXPECT_EQ (loader->loadedName, "Warm");
    EXPECT_EQ (loadedNames, juce::StringArray ("Warm"));
    EXPECT_EQ (hidden, juce::StringArray ("Thick low end."));
    EXPECT_EQ (closes, 0);

    ASSERT_TRUE (processor->restoreStateBeforeLoad()) << "the load kept the state before it";
    EXPECT_NEAR (plain (*processor, ParamIDs::trim), 3.0f, 1.0e-4f);
}

TEST_F (BankBrowsing, aDoubleClickLoadClosesTheBrowser)
{
    const auto warm = preset ("Warm", 8.0f);
    reread();
    loader->loadPresetAt (rowOf (warm), true);
    EXPECT_EQ (closes, 1);
    EXPECT_NEAR (plain (*processor, ParamIDs::trim), 8.0f, 1.0e-4f);
}

// Each case alters a file after it was listed, so the row still exists when it is loaded. A failed
// load has to leave the values, the identity, the selection and the loaded name of the earlier
// preset as they were, with one status as its whole effect.
TEST_F (BankBrowsing, aFileThatVanishedOrBrokeSinceListingLoadsNothingAndSaysSo)
{
    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> change;
        juce::String status;
    } cases[] = {
        { "deleted", [] (const juce::File& file) { file.deleteFile(); }, "Moved or vanished; nothing loaded." },
        { "replaced by a folder", [] (const juce::File& file) { file.deleteFile(); file.createDirectory(); },
          "Moved or vanished; nothing loaded." },
        { "overwritten with garbage", [] (const juce::File& file) { banktest::writeBytes (file, banktest::envelope ("<x")); },
          "Could not read that file." },
    };

    for (const auto& c : cases)
    {
        const auto first = preset ("First", 5.0f);
        const auto second = preset ("Second", 9.0f);
        reread();
        loader->loadPresetAt (rowOf (first), false);
        const auto before = processor->getCurrentPresetIdentity();
        // Drops what loading First reported, so that the checks below see the failed load alone.
        statuses.clear();
        loadedNames.clear();

        c.change (second);
        loader->loadPresetAt (rowOf (second), false);

        EXPECT_EQ (statuses, juce::StringArray (c.status)) << c.what;
        EXPECT_NEAR (plain (*processor, ParamIDs::trim), 5.0f, 1.0e-4f) << c.what;
        EXPECT_EQ (processor->getCurrentPresetIdentity().path, before.path) << c.what;
        EXPECT_EQ (lists.selectedFileRow, rowOf (first)) << c.what;
        EXPECT_EQ (loader->loadedName, "First") << c.what;
        EXPECT_TRUE (loadedNames.isEmpty()) << c.what;

        // One case leaves a folder where the file was, which a plain file delete would not clear
        // if it had content. The next round writes a preset at this same path, so the path must be
        // free again.
        second.deleteRecursively();
    }
}

//============================================================================== The walk
TEST_F (BankBrowsing, theWalkGoesThroughEveryFolderInOrderAndWrapsAtBothEnds)
{
    const auto defaultFile = inBank ("Default.Q19Preset");
    const auto a = preset ("A", 2.0f);
    const auto c = preset ("Sub/C", 4.0f);
    const auto d = preset ("Sub/Deeper/D", 6.0f);
    reread();

    // The bank in walking order is Default, A, Sub/C, Sub/Deeper/D. Steps cross folder borders
    // both ways: from C back to A goes from Sub to the last preset of the root, and from D forward
    // wraps to the Default.
    const struct
    {
        juce::File from;
        int step;
        juce::File to;
    } steps[] = {
        { defaultFile, 1, a }, { a, 1, c }, { c, 1, d }, { d, 1, defaultFile }, { defaultFile, -1, d }, { c, -1, a },
    };

    for (const auto& s : steps)
    {
        // The start's folder must be shown first, since rowOf searches the shown rows and the
        // previous step may have left another folder open.
        lists.showFolderOf (s.from.getFullPathName());
        loader->loadPresetAt (rowOf (s.from), false);
        loader->walkBank (s.step);

        EXPECT_EQ (processor->getCurrentPresetIdentity().path, s.to.getFullPathName())
            << s.from.getFileName() << " " << s.step;
        EXPECT_EQ (lists.folders[lists.currentFolder], s.to.getParentDirectory().getFullPathName()) << "the walk shows the folder";
        // The selected row counts the two view rows and the folder index does not: Sub is folder 1
        // and row 3.
        EXPECT_EQ (lists.selectedFolderRow, lists.currentFolder + BankLists::viewRows);
        EXPECT_EQ (lists.fileRows[lists.selectedFileRow], s.to.getFullPathName());
    }

    EXPECT_TRUE (statuses.isEmpty()) << statuses.joinIntoString ("\n");
}

// B is broken after the bank was read, so the walk meets it as a listed file and goes on to C with
// a message. With A broken too, a step from C wraps over A and B and ends at C again, and the
// message names B, the last one tried.
TEST_F (BankBrowsing, theWalkSkipsUnreadablePresetsAndNamesTheLastOne)
{
    const auto a = preset ("A", 2.0f);
    const auto b = preset ("B", 3.0f);
    const auto c = preset ("C", 4.0f);
    ASSERT_TRUE (inBank ("Default.Q19Preset").deleteFile());
    reread();
    loader->loadPresetAt (rowOf (a), false);

    banktest::writeBytes (b, banktest::envelope ("<broken"));
    loader->walkBank (1);
    EXPECT_EQ (processor->getCurrentPresetIdentity().path, c.getFullPathName());
    EXPECT_EQ (statuses, juce::StringArray ("Skipped \"B\". Could not read that file."));

    statuses.clear();
    banktest::writeBytes (a, banktest::envelope ("<broken"));
    loader->walkBank (1);
    EXPECT_EQ (processor->getCurrentPresetIdentity().path, c.getFullPathName()) << "nothing else can be read";
    EXPECT_EQ (statuses, juce::StringArray ("Skipped \"B\". Could not read that file. No other preset in the bank can be read."));
}

// Three banks, three answers: one that holds just the Default, one with a single other preset, and
// an empty one. The statuses are not cleared in between, so the final check also proves the order
// and that each walk reported once.
TEST_F (BankBrowsing, theWalkAnswersABankWithNoOtherPreset)
{
    reread();
    loader->walkBank (1);
    ASSERT_TRUE (inBank ("Default.Q19Preset").deleteFile());
    const auto only = preset ("Only", 2.0f);
    reread();
    loader->walkBank (-1);
    ASSERT_TRUE (only.deleteFile());
    reread();
    loader->walkBank (1);

    EXPECT_EQ (statuses, juce::StringArray ({ "Only the Default is in the bank.", "No other preset in the bank.", "The bank has no presets." }));
}

// B is loaded and then deleted without reading the bank again. A step forward must reach C and a
// step back A, as if B were still in its place.
TEST_F (BankBrowsing, theWalkFromAVanishedPresetContinuesWithItsRememberedNeighbours)
{
    ASSERT_TRUE (inBank ("Default.Q19Preset").deleteFile());
    const auto a = preset ("A", 2.0f);
    const auto b = preset ("B", 3.0f);
    const auto c = preset ("C", 4.0f);
    reread();

    for (const auto& [step, expected] : { std::pair { 1, c }, std::pair { -1, a } })
    {
        loader->loadPresetAt (rowOf (b), false);
        ASSERT_TRUE (b.deleteFile());
        loader->walkBank (step);
        EXPECT_EQ (processor->getCurrentPresetIdentity().path, expected.getFullPathName()) << step;
        // B is put back and the bank read again, so the other direction starts from the same three
        // presets.
        preset ("B", 3.0f);
        reread();
    }
}

// Two folders hold a Warm and the processor has no file, so the name alone has to decide. From
// Keys/Warm the next preset is Keys/Z; starting at Bass/Warm would give Keys/Warm instead.
TEST_F (BankBrowsing, theWalkWithoutACurrentFileStartsAtTheShownFileOfTheLoadedName)
{
    ASSERT_TRUE (inBank ("Default.Q19Preset").deleteFile());
    preset ("Bass/Warm", 2.0f);
    const auto keysWarm = preset ("Keys/Warm", 3.0f);
    const auto keysZ = preset ("Keys/Z", 4.0f);
    reread();
    showFolderNamed ("Keys");
    processor->forgetCurrentPresetFile();
    loader->loadedName = "Warm";

    loader->walkBank (1);
    EXPECT_EQ (processor->getCurrentPresetIdentity().path, keysZ.getFullPathName())
        << "the Warm shown in the list is the start, not the first Warm of the bank";
    juce::ignoreUnused (keysWarm);
}

namespace
{
const juce::String accented = juce::String::fromUTF8 ("Pr\xc3\xa9set 2 \xc3\xbc");

// A bank of a few folders for the starts of the walk: Default; Bass/Warm; Keys/Préset 2 ü, Keys/Warm,
// Keys/Z; Pads/A, with Keys shown.
class WalkStarts : public BankBrowsing
{
protected:
    // Walking order is Default, Bass/Warm, the accented preset, Keys/Warm, Keys/Z, Pads/A. Warm
    // exists in two folders on purpose, so that a start found by name can be told from one found
    // by place.
    void SetUp() override
    {
        BankBrowsing::SetUp();
        bassWarm = preset ("Bass/Warm", 1.0f);
        keysAccented = preset ("Keys/" + accented, 2.0f);
        keysWarm = preset ("Keys/Warm", 3.0f);
        keysZ = preset ("Keys/Z", 4.0f);
        padsA = preset ("Pads/A", 5.0f);
        reread();
        showFolderNamed ("Keys");
    }

    // A start with no file of its own, only a name: a new instance, a deleted or missing preset.
    void startWithoutAFile (const juce::String& name)
    {
        // An empty path with a name is an identity without a file. The loader keeps its own
        // loadedName, so both must be set to describe the same start.
        processor->setCurrentPresetIdentity ({ {}, name, 0 });
        loader->loadedName = name;
    }

    // The loaded Keys/Warm moved away by another instance (to another name or folder): the processor
    // still names its old path, and the bank is read again.
    void loadKeysWarmThenMoveIt (const juce::String& relativeTarget)
    {
        // Needs Keys to be the shown folder, as SetUp leaves it. The processor is not told about
        // the move, so its path points at nothing once the bank is read again.
        loader->loadPresetAt (rowOf (keysWarm), false);
        ASSERT_TRUE (keysWarm.moveFileTo (inBank (relativeTarget + ".Q19Preset")));
        reread();
    }

    juce::File bassWarm, keysAccented, keysWarm, keysZ, padsA;
};
} // namespace

TEST_F (WalkStarts, aStartWithoutItsFileGoesOnFromTheSamePresetFromEveryStart)
{
    // As DELETE leaves the processor: no current file, the deleted one missing under its name.
    const auto deleteLoaded = [this] (const juce::File& loaded)
    {
        // The file has to be loaded before it goes, and the lists are read again last, as the bank
        // then no longer has it. The name is asked for after forgetCurrentPresetFile, so this
        // relies on that call leaving the name in place.
        loader->loadPresetAt (rowOf (loaded), false);
        ASSERT_TRUE (loaded.deleteFile());
        processor->forgetCurrentPresetFile();
        processor->setMissingPresetPath (loaded, processor->getCurrentPresetName());
        reread();
    };

    // make and next are functions, not values, because the bank is rebuilt for each case and the
    // file members are assigned anew. They are called after that, so they see the current files.
    const struct
    {
        const char* start;
        std::function<void()> make;
        std::function<juce::File()> next;
    } cases[] = {
        { "a new instance: the Default, no file of its own", [this] { startWithoutAFile ("Default"); }, [this] { return bassWarm; } },
        { "a name shown in the folder and found elsewhere too", [this] { startWithoutAFile ("Warm"); }, [this] { return keysZ; } },
        { "a name found only in another folder", [this] { showFolderNamed ("Pads"); startWithoutAFile ("Warm"); },
          [this] { return keysAccented; } },
        { "a name with accents", [this] { startWithoutAFile (accented); }, [this] { return keysWarm; } },
        { "after DELETE of the loaded preset", [=] { deleteLoaded (keysZ); }, [this] { return padsA; } },
        { "after DELETE of a loaded preset whose name another folder holds", [=] { deleteLoaded (keysWarm); },
          [this] { return keysZ; } },
        { "after DELETE of a loaded preset with accents", [=] { deleteLoaded (keysAccented); }, [this] { return keysWarm; } },
        { "after another instance renamed the loaded preset", [this] { loadKeysWarmThenMoveIt ("Keys/Hot"); },
          [this] { return keysZ; } },
        { "after another instance moved the loaded preset", [this] { loadKeysWarmThenMoveIt ("Pads/Warm"); },
          [this] { return keysZ; } },
        { "a restored session whose file is gone with its folder: its name, as shown",
          [this]
          {
              // The bank has no Strings folder, so the missing path gives no place to go on from.
              // The name then decides, and the Warm shown in Keys leads to Keys/Z.
              startWithoutAFile ("Warm");
              processor->setMissingPresetPath (inBank ("Strings/Warm.Q19Preset"), "Warm");
          },
          [this] { return keysZ; } },
        { "a restored session whose file is gone from a folder the bank has: its place there",
          [this]
          {
              // Bass exists, so the missing file keeps its place there. Cold sorts before Warm,
              // which makes Bass/Warm the next preset.
              startWithoutAFile ("Cold");
              processor->setMissingPresetPath (inBank ("Bass/Cold.Q19Preset"), "Cold");
          },
          [this] { return bassWarm; } },
        { "a missing file whose folder holds a file of its name",
          [this]
          {
              // Name and place disagree here. By its place, Old would come before the accented
              // preset and lead to it; but Keys holds a Warm, the name of the identity, so the
              // step starts there and reaches Keys/Z.
              processor->setCurrentPresetIdentity ({ inBank ("Keys/Old.Q19Preset").getFullPathName(), "Warm", 0 });
              loader->loadedName = "Warm";
          },
          [this] { return keysZ; } },
    };

    for (const auto& c : cases)
    {
        // Run by hand so that each case gets a fresh bank, processor and loader. The test
        // framework has already called SetUp once and calls TearDown again at the end, so the
        // pairs stay balanced.
        TearDown();
        SetUp();
        c.make();
        loader->walkBank (1);
        EXPECT_EQ (processor->getCurrentPresetIdentity().path, c.next().getFullPathName()) << c.start;
    }
}

// Guards against mixing two memories: the loader remembers the neighbours of Keys/Z, while the
// restored state names Bass/Cold. Using the old neighbours would lead to Pads/A; the right step
// goes to Bass/Warm.
TEST_F (WalkStarts, aRestoredSessionIsSteppedFromItsOwnPresetNeverFromTheNeighboursOfThePresetLoadedBefore)
{
    // A session saved with Bass/Cold loaded, restored once Cold has been deleted.
    const auto cold = preset ("Bass/Cold", 6.0f);
    juce::MemoryBlock chunk;
    {
        // A second processor stands for the earlier session. It exists just long enough to write
        // its state into the chunk.
        auto saved = freshProcessor();
        saved->setCurrentPresetFile (cold, "Cold");
        saved->getStateInformation (chunk);
    }
    // Must happen before the state is restored, so that the restore finds no file and records the
    // path as missing.
    ASSERT_TRUE (cold.deleteFile());
    reread();

    loader->loadPresetAt (rowOf (keysZ), false); // its neighbours: Keys/Warm and Pads/A
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_EQ (processor->getMissingPresetPath(), cold);
    loader->loadedName = "Cold"; // as the window shows the restored name

    loader->walkBank (1);
    EXPECT_EQ (processor->getCurrentPresetIdentity().path, bassWarm.getFullPathName()) << "the preset after Cold's place in Bass";
}

// The rows are Keys/Z, Bass/Warm and the accented preset, and the current identity has no path.
// Warm is found in row 1 and steps to row 2; the accented name is found in row 2 and wraps to row
// 0.
TEST_F (WalkStarts, aStepInASearchListWithoutTheLoadedFileGoesOnFromTheLastRowOfItsName)
{
    const struct
    {
        juce::String name;
        juce::File next;
    } cases[] = { { "Warm", keysAccented }, { accented, keysZ } };

    for (const auto& c : cases)
    {
        lists.showSearchResult ({ keysZ.getFullPathName(), bassWarm.getFullPathName(), keysAccented.getFullPathName() }, 3);
        startWithoutAFile (c.name);
        loader->stepInView (1);
        EXPECT_EQ (processor->getCurrentPresetIdentity().path, c.next.getFullPathName()) << c.name;
    }
}

TEST_F (WalkStarts, findingTheStartOfAStepCopiesNoNameOfTheListedPresets)
{
    // One copy of each preset's name (or of its folder's) would add an allocation per preset.
    const auto allocationsOfAStep = [] (const std::function<void()>& start, const std::function<void()>& step)
    {
        // The first round pays for work done once, so that the second measures the search for the
        // start. Because the step moves the start away, start runs again, and it does so before
        // counting begins.
        start();
        step(); // the folders on the way are put in order once
        start();
        const AudioThreadGuard counting;
        step();
        return counting.allocations();
    };

    // Each start uses a name that no file has, so the search cannot stop early at a match. The
    // setup shows its view again because the step before may have changed it.
    const struct
    {
        const char* start;
        std::function<void()> make, step;
    } cases[] = {
        { "a name no file has, as after DELETE",
          [this]
          {
              showFolderNamed ("Keys");
              startWithoutAFile ("Gone");
          },
          [this] { loader->walkBank (1); } },
        { "a file gone from the shown folder, as after a rename by another instance",
          [this]
          {
              showFolderNamed ("Keys");
              processor->setCurrentPresetIdentity ({ inBank ("Keys/Gone.Q19Preset").getFullPathName(), "Gone", 0 });
              loader->loadedName = "Gone";
          },
          [this] { loader->walkBank (1); } },
        { "a name no row has in a search list",
          [this]
          {
              // The list is built from the folder as it is at that moment, so it grows along with
              // the added presets.
              lists.showSearchResult (lists.listPresetsInFolder (inBank ("Keys").getFullPathName()), 0);
              startWithoutAFile ("Gone");
          },
          [this] { loader->stepInView (1); } },
    };

    // Far more than the six presets of the fixture, so that a cost for each preset stands out from
    // small changes in the count.
    constexpr int addedPresets = 150;

    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        const auto small = allocationsOfAStep (c.make, c.step);

        for (int i = 0; i < addedPresets; ++i)
            preset ("Keys/More " + juce::String (i), 1.0f);

        reread();
        showFolderNamed ("Keys");
        const auto large = allocationsOfAStep (c.make, c.step);
        // One allocation for each added preset would bring the count to the limit. If the small
        // bank took 40, the large one has to stay below 190.
        EXPECT_LT (large, small + addedPresets) << c.start << ": " << small << " allocations with 6 presets, " << large
                                                << " with " << 6 + addedPresets;
    }
}

// Unlike the test above, there is no step before the measured one, because the ordering done on
// the first arrow is what is being measured.
TEST_F (WalkStarts, theFirstArrowOfANewInstancePutsInOrderOnlyTheFoldersItPasses)
{
    // The allocations of a new instance's first arrow over the bank and more folders of five
    // presets each, listed but never shown: putting them in order would cost some for each preset.
    const auto firstArrowWith = [this] (int moreFolders)
    {
        TearDown();
        SetUp();

        for (int folder = 0; folder < moreFolders; ++folder)
            for (int i = 0; i < 5; ++i)
                preset ("More " + juce::String (folder) + "/P " + juce::String (i), 1.0f);

        reread();
        showFolderNamed ("Keys");
        startWithoutAFile ("Default");
        // Counting starts after the files are written and read, so none of that is included. The
        // check after the walk is counted too, but it is the same in both runs and hardly affects
        // their difference. It has to be an EXPECT, as an ASSERT cannot be used in a lambda that
        // returns a value.
        const AudioThreadGuard counting;
        loader->walkBank (1);
        EXPECT_EQ (processor->getCurrentPresetIdentity().path, bassWarm.getFullPathName());
        return counting.allocations();
    };

    // Two folders add 10 presets and 32 add 160. The difference of 150 is the limit below, so a
    // single allocation for each unvisited preset would already fail.
    const auto few = firstArrowWith (2), many = firstArrowWith (32);
    EXPECT_LT (many, few + 150) << few << " allocations with 10 more presets, " << many << " with 160";
}

TEST_F (BankBrowsing, descriptionsAreCutToWhatFitsTheHelpLine)
{
    const auto fitsTwenty = [] (const juce::String& text) { return text.length() <= 20; };
    // With 20 characters to fill, the text is kept whole, cut to its first sentence, or cut after
    // a word. "Wide, warm, bright," loses its last comma; "First sentence is" has 17 and " far"
    // would make 21. A first word that is too long stays whole, and the point in 1.5 does not end
    // a sentence.
    const struct
    {
        juce::String description;
        juce::String shown;
    } cases[] = {
        { "Short one.", "Short one." },
        { "Warm and wide. Then more words follow.", "Warm and wide." },
        { "Wide, warm, bright, glassy, thick, round", "Wide, warm, bright" },
        { "Supercalifragilisticexpialidocious sound", "Supercalifragilisticexpialidocious" },
        { "First sentence is far too long to fit. Short.", "First sentence is" },
        { "Version 1.5 sounds warm and wide at once", "Version 1.5 sounds" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BankLoader::fitDescription (c.description, fitsTwenty), c.shown) << c.description;

    // With no function to measure the text, it comes back uncut.
    EXPECT_EQ (BankLoader::fitDescription ("Anything at all.", {}), "Anything at all.");
}

TEST_F (BankBrowsing, messagesNameTheFileAndWhatBecameOfIt)
{
    // A dot inside the name shows that just the last extension is removed. The .hidden case
    // further down shows that a name which starts with its one dot is kept whole.
    const auto broken = inBank ("Bro.ken.Q19Preset");
    banktest::writeBytes (broken, banktest::envelope ("<x"));

    EXPECT_EQ (BankLoader::skippedMessage (broken.getFullPathName()), "Skipped \"Bro.ken\". Could not read that file.");
    EXPECT_EQ (BankLoader::skippedMessage (inBank ("Gone.Q19Preset").getFullPathName()),
               "Skipped \"Gone\". Moved or vanished; nothing loaded from it.");
    EXPECT_EQ (BankLoader::skippedMessage (inBank (".hidden").getFullPathName()),
               "Skipped \".hidden\". Moved or vanished; nothing loaded from it.");
    // An empty file counts as vanished, and the second argument supplies the words after the
    // semicolon.
    EXPECT_EQ (BankLoader::readFailureMessage ({}, "nothing loaded"), "Moved or vanished; nothing loaded.");
}

//============================================================================== Stepping in the favourites and search views
namespace
{
// The shown rows of a view of three presets, each in its own folder.
class ViewStepping : public BankBrowsing
{
protected:
    // The Default is removed so that the bank holds exactly the three presets. searchText belongs
    // to the loader that the base class has just made, so it is set after the base SetUp; it reads
    // query at each call, which lets a test change the search later.
    void SetUp() override
    {
        BankBrowsing::SetUp();
        ASSERT_TRUE (inBank ("Default.Q19Preset").deleteFile());
        a = preset ("Alpha/A", 2.0f);
        b = preset ("B", 3.0f);
        c = preset ("Gamma/C", 4.0f);
        reread();
        loader->searchText = [this] { return query; };
    }

    // Brings either view up with the given rows. Favourites have to be saved as bank paths, then
    // reloaded, then shown, since the view is built from the saved list. Search rows are passed on
    // as they are, which lets a test list one file twice.
    void show (int view, const juce::StringArray& paths)
    {
        if (view == BankLists::favouritesView)
        {
            juce::StringArray bankPaths;

            for (const auto& path : paths)
                bankPaths.add (q19p::bankPathOf (juce::File (path)));

            q19p::saveFavourites (bankPaths);
            lists.reloadFavourites();
            lists.showFavourites();
        }
        else
        {
            lists.showSearchResult (paths, paths.size());
        }
    }

    // In path order, so that the favourites view and a search result show the same rows and one
    // table of steps serves both.
    juce::StringArray threeRows() const { return { a.getFullPathName(), b.getFullPathName(), c.getFullPathName() }; }
    juce::String current() const { return processor->getCurrentPresetIdentity().path; }

    juce::File a, b, c;
    juce::String query { "warm" };
};

const int bothViews[] = { BankLists::favouritesView, BankLists::searchView };
} // namespace

TEST_F (ViewStepping, stepsFollowTheShownRowsAndWrapAtBothEnds)
{
    const struct
    {
        // Rows are given by index: 2 forward wraps to 0, and 0 back wraps to 2.
        int from, step, to;
    } steps[] = { { 0, 1, 1 }, { 1, 1, 2 }, { 2, 1, 0 }, { 0, -1, 2 }, { 2, -1, 1 } };

    for (const auto view : bothViews)
    {
        show (view, threeRows());
        ASSERT_EQ (lists.fileRows, threeRows()) << view;

        for (const auto& s : steps)
        {
            loader->loadPresetAt (s.from, false);
            loader->stepInView (s.step);
            EXPECT_EQ (current(), lists.fileRows[s.to]) << "view " << view << " from " << s.from << " step " << s.step;
            EXPECT_EQ (lists.selectedFileRow, s.to);
            EXPECT_EQ (lists.categoryMode, view) << "the view stays";
        }
    }

    EXPECT_TRUE (statuses.isEmpty()) << statuses.joinIntoString ("\n");
}

TEST_F (ViewStepping, unreadableAndVanishedRowsAreSkippedAndTheLastOneIsNamed)
{
    // A named pipe carries a preset's extension but is not a regular file. It stays in place for
    // the whole test, as a row that exists and cannot be read.
    const auto pipe = inBank ("Pipe.Q19Preset");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    show (BankLists::searchView, { a.getFullPathName(), pipe.getFullPathName(), b.getFullPathName(), c.getFullPathName() });
    loader->loadPresetAt (0, false);

    // A pipe is never opened (that would wait for a writer); a deleted row is gone but still listed.
    ASSERT_TRUE (b.deleteFile());
    // From A the step passes the pipe and the deleted B before it reaches C. Two rows are skipped
    // but one status is given, for B, the last of them.
    loader->stepInView (1);
    EXPECT_EQ (current(), c.getFullPathName());
    EXPECT_EQ (statuses, juce::StringArray ("Skipped \"B\". Moved or vanished; nothing loaded from it."));

    statuses.clear();
    loader->stepInView (-1);
    EXPECT_EQ (current(), a.getFullPathName()) << "back over the same two rows";
    EXPECT_EQ (statuses, juce::StringArray ("Skipped \"Pipe\". Could not read that file."));

    statuses.clear();
    banktest::writeBytes (c, banktest::envelope ("<broken"));
    // C is now broken as well. Going back from A wraps through C, B and the pipe and ends at A, so
    // the pipe is the one named.
    loader->stepInView (-1);
    EXPECT_EQ (current(), a.getFullPathName()) << "nothing else can be read";
    EXPECT_EQ (statuses, juce::StringArray ("Skipped \"Pipe\". Could not read that file. No other preset here can be read."));
}

// The view is shown once and not refreshed, so the row of B remains after its file is gone and the
// step can count from row 1. B is written again at the end of each round for the other direction.
TEST_F (ViewStepping, theLoadedPresetDeletedBetweenStepsStillHasItsNeighbours)
{
    show (BankLists::favouritesView, threeRows());

    for (const auto& [step, expected] : { std::pair { 1, c }, std::pair { -1, a } })
    {
        loader->loadPresetAt (1, false);
        ASSERT_TRUE (b.deleteFile());
        loader->stepInView (step);
        EXPECT_EQ (current(), expected.getFullPathName()) << "the row of the deleted file anchors the step " << step;
        preset ("B", 3.0f);
    }
}

// An empty view and a view with no other preset get different messages. The second part gives two
// messages for each of the two views, hence four equal ones, and B stays loaded throughout.
TEST_F (ViewStepping, emptyViewsAndSingleRowsAnswerWithoutLoading)
{
    show (BankLists::favouritesView, {});
    loader->stepInView (1);
    show (BankLists::searchView, {});
    loader->stepInView (-1);

    // One row, the loaded preset: every preset can be read, there is just no other one.
    for (const auto view : { BankLists::favouritesView, BankLists::searchView })
    {
        show (view, { b.getFullPathName() });
        loader->loadPresetAt (0, false);
        loader->stepInView (1);
        loader->stepInView (-1);
    }

    EXPECT_EQ (statuses, juce::StringArray ({ "Favorites is empty. Pick a folder.", "Search is empty. Pick a folder.",
                                              "No other preset in the list.", "No other preset in the list.",
                                              "No other preset in the list.", "No other preset in the list." }));
    EXPECT_EQ (current(), b.getFullPathName());
}

// Loading B from row 1 remembers A and C as its neighbours in that view. With B gone from the same
// search, a step uses them; under another search they do not apply, so forward starts at the first
// row and back at the last.
TEST_F (ViewStepping, aPresetNotShownStepsFromItsRememberedNeighboursInTheSameViewOnly)
{
    const struct
    {
        const char* what;
        bool sameView;
        int step;
        juce::File expected;
    } cases[] = {
        { "dropped from the view, next", true, 1, c }, { "dropped from the view, previous", true, -1, a },
        { "other view, next", false, 1, a }, { "other view, previous", false, -1, c },
    };

    for (const auto& k : cases)
    {
        show (BankLists::searchView, threeRows());
        loader->loadPresetAt (1, false);

        if (! k.sameView)
            query = "cold"; // another search: its walk key differs

        show (BankLists::searchView, { a.getFullPathName(), c.getFullPathName() });
        loader->stepInView (k.step);
        EXPECT_EQ (current(), k.expected.getFullPathName()) << k.what;
        // Set back so that the next case loads B under the original search again.
        query = "warm";
    }
}

TEST_F (ViewStepping, stepsStartFromTheLastRowOfTheLoadedPresetAndLoadingSelectsItsFirst)
{
    // A list may show a file twice; stepping goes on from its last row, selection picks its first.
    show (BankLists::searchView, { b.getFullPathName(), a.getFullPathName(), b.getFullPathName(), c.getFullPathName() });
    // Loaded from row 2, yet findFileRow gives row 0, the first of the two rows that hold B.
    loader->loadPresetAt (2, false);
    EXPECT_EQ (lists.findFileRow (b.getFullPathName()), 0);

    loader->stepInView (-1);
    EXPECT_EQ (current(), a.getFullPathName()) << "back from row 2, not from row 0 (which would wrap to C)";

    // Loaded from row 0 this time, but a step forward still goes on from row 2 and reaches C. From
    // row 0 it would reach A.
    loader->loadPresetAt (0, false);
    loader->stepInView (1);
    EXPECT_EQ (current(), c.getFullPathName()) << "forward from row 2, not from row 0";
}

// A is loaded first, so a step that wrongly kept to it would reach B. The identity then names a
// file that Gamma does not have together with the name C, which Gamma does have; from C in the
// last row, the step wraps to A.
TEST_F (ViewStepping, aFileOfTheLoadedNameInTheCurrentFolderStandsInForAMissingCurrentFile)
{
    show (BankLists::searchView, threeRows());
    loader->loadPresetAt (0, false);
    loader->loadedName = "C";
    processor->setCurrentPreset (inBank ("Gamma/Old.Q19Preset"), "C", 0);

    loader->stepInView (1);
    EXPECT_EQ (current(), a.getFullPathName()) << "C of the current file's folder is the start";
}
