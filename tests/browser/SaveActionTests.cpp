/*
 * Exercises the preset browser's SAVE, SAVE AS and startup default through the real panel, and
 * judges each by the status sentence, the files on disk and what the processor then holds as
 * loaded. The fixture gives every test an open browser on a bank of its own and a folder beside
 * that bank, and its helpers load a preset, fill the fields and press OK as a user would. Other
 * instances and failing disks are played by hooks that run at named steps of a file write, so a
 * race happens at a chosen moment instead of by chance. Tests that walk a table call TearDown and
 * SetUp themselves when a row needs a fresh bank. Panel clicks are asynchronous, so messages must
 * be dispatched before a result is checked.
 */
#include "browser/OpenBrowserFixture.h"
#include "presetbank/BankWriteSupport.h"

#include "presetbank/DefaultWindowWidth.h"
#include "presetbank/DesktopTrash.h"
#include "presetbank/Favourites.h"
#include "presetbank/PresetExtras.h"
#include "presetbank/SafeWrites.h"
#include "support/FileOpenCounter.h"

using namespace presettest;
using banktest::treeOf;

namespace
{
// The three bytes are the UTF-8 form of an em dash. They go through fromUTF8 because the plain
// juce::String constructor expects ASCII. A space on each side is part of the file name: "Pad"
// saved in MID mode becomes "Pad — MID".
const juce::String em = juce::String::fromUTF8 (" \xe2\x80\x94 ");

// Adds a folder outside the bank and a record of reported preset names to the open browser. The
// helpers build on each other: save and saveAs end in clickOk, and untickRoleAndSave does too.
// Those that act on an existing file expect load to have run first.
class SaveAction : public OpenBrowserFixture
{
protected:
    // The base class goes first because root and browser, used below, are its work. Tests also
    // call this by hand in the middle of their bodies, always after a TearDown, so it must be able
    // to start from whatever a previous round left.
    void SetUp() override
    {
        OpenBrowserFixture::SetUp();
        ASSERT_TRUE (q19p::saveFavourites ({})); // the stars of earlier tests live in the shared settings
        outside = root.getParentDirectory().getChildFile ("Outside");
        // A run that was broken off may have left this folder behind. Deleting it first makes its
        // contents exactly the one file written below.
        outside.deleteRecursively();
        ASSERT_TRUE (outside.createDirectory().wasOk());
        ASSERT_TRUE (outside.getChildFile ("Keep.txt").replaceWithText ("outside the bank"));
        // The names pile up for the life of the test object, since nothing here clears barNames.
        // The callback belongs to this browser object: a test that builds a new browser gets no
        // names recorded unless it sets the callback again.
        browser->onPresetLoaded = [this] (const juce::String& name) { barNames.add (name); };
    }

    // Undoes SetUp in reverse order: the extra folder goes while root is still set up, then the
    // base class closes the browser and its bank.
    void TearDown() override
    {
        outside.deleteRecursively();
        OpenBrowserFixture::TearDown();
    }

    // Input and output get the same channel set. A failing ASSERT in a helper such as this one
    // returns from the helper only; the calling test goes on with the old layout, but is reported
    // as failed.
    void useLayout (PluginProcessor& p, const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (p.setBusesLayout (layout));
    }

    // A stereo instance in the given channel mode: 1 is MID, 2 SIDE, 0 none.
    void useMode (float mode)
    {
        useLayout (*processor, juce::AudioChannelSet::stereo());
        setPlain (*processor, ParamIDs::midside, mode);
    }

    // Loads through the list as a user would, so the order matters. The refresh picks up files a
    // test has just written straight to disk, showing the file's folder makes its row exist, and
    // only then can rowOf find the row to load.
    void load (const juce::File& file)
    {
        browser->refreshBank();
        browser->getLists().showFolderOf (file.getFullPathName());
        browser->getLoader().loadPresetAt (rowOf (file), false);
        // Without this check a load that was refused would let a later SAVE be tested against the
        // wrong preset, or against none.
        ASSERT_EQ (loadedPath(), file.getFullPathName());
    }

    // triggerClick only posts the click as a message, so nothing has been saved when it returns.
    // Dispatching the pending messages runs the handler, after which status and files can be
    // checked.
    void clickOk()
    {
        savePanel().okButton.triggerClick();
        dispatchPendingMessages();
    }

    // Sets all three text fields, so the arguments left out blank their fields rather than keep
    // earlier text. The role toggle is left as the panel opened it, which means a save in MID or
    // SIDE mode takes the role and its suffix.
    void saveAs (const juce::String& name, const juce::String& description = {}, const juce::String& tags = {})
    {
        browser->openSavePanel (true);
        savePanel().nameField.setText (name);
        savePanel().descriptionField.setText (description);
        savePanel().tagsField.setText (tags);
        clickOk();
    }

    // Presses OK on the fields as the panel filled them, so name, description and tags go back as
    // they came from the loaded preset.
    void save() { browser->openSavePanel (false); clickOk(); }

    juce::String status() { return browser->getStatus().getText(); }

    // A preset saved in MID mode, named with the role's suffix.
    juce::File writeMidPreset (const juce::String& stem)
    {
        // The role and the stored midside value must agree: both are 1, which is MID. The name's
        // suffix below is the third place that says so.
        auto preset = presetWith ({ { ParamIDs::trim, 1.0f }, { ParamIDs::midside, 1.0f } });
        preset.hasRole = true;
        preset.role = 1;
        const auto file = inBank (stem + em + "MID.Q19Preset");
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE (q19p::writePresetFile (file, preset, nullptr, {}, false));
        return file;
    }

    // Another instance writing its own preset to file when the write reaches step.
    q19p::FileStepHook anotherInstanceWrites (const juce::File& file, q19p::FileStep at) const
    {
        // The bytes are copied into the hook, so it needs nothing from the fixture later.
        return [file, at, bytes = theirs] (q19p::FileStep step)
        {
            // Checking that the file does not exist yet makes the foreign write happen once at
            // most, and keeps it from touching a file the save itself has already put there.
            if (step == at && ! file.exists())
                file.replaceWithData (bytes.getData(), bytes.getSize());
            // True lets the step go on. The save is not made to fail here; it has to notice the
            // foreign file by itself.
            return true;
        };
    }

    // A MID instance with a starred MID preset loaded.
    juce::File loadStarredMidPreset (const juce::String& stem)
    {
        // The star is set on disk before load, whose refresh reads the favourites, so the browser
        // knows of the star when the save has to carry it to a new name.
        useMode (1.0f);
        const auto file = writeMidPreset (stem);
        juce::String message;
        EXPECT_TRUE (q19p::toggleFavourite (file, message));
        load (file);
        return file;
    }

    // The click flips the toggle rather than clearing it. It turns the role off only if the panel
    // opens with the toggle ticked, as it does for a MID preset loaded in a MID instance. The
    // dispatch lets the panel take in the change before OK.
    void untickRoleAndSave()
    {
        browser->openSavePanel (false);
        savePanel().roleToggle.triggerClick();
        dispatchPendingMessages();
        clickOk();
    }

    // A readable preset with a trim of 9, standing for another instance's work. Tests compare
    // whole files with these bytes to show that a save left them alone. It is built with the test
    // object, so it survives repeated SetUp calls.
    const juce::MemoryBlock theirs = banktest::envelope (banktest::document (banktest::param ("trim", "9")));

    juce::File outside;
    juce::StringArray barNames;
};
} // namespace

//==============================================================================
TEST_F (SaveAction, refusalsSaySoInOneSentenceAndLeaveTheBankAsItWas)
{
    // Each row is played as arrange, snapshot, act. What arrange does to the files is therefore
    // not counted as a change, while anything act writes is.
    struct Case
    {
        const char* name;
        std::function<void()> arrange, act;
        juce::String message;
        // False where the refusal comes before the panel opens. Refusals on OK keep the panel open
        // so that the text typed is not lost, except when nothing is loaded any more, where SAVE
        // has no object left and the panel closes.
        bool panelStaysOpen;
    };

    const auto none = [] {};
    // The limits are tried one step past their end: 201 characters against 200, and the thirteen
    // letters a to m against 12 tags. The last two rows lock the same file, once without a role
    // and once in MID mode, where the save would also take a new name; the lock must be reported
    // in both, under the present name A.
    const Case cases[] = {
        { "SAVE AS in the favourites view", [this] { browser->getLists().showFavourites(); }, [this] { browser->openSavePanel (true); },
          "Pick a folder on the left to save into; Favorites is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.", false },
        { "SAVE AS in the search view", [this] { browser->getLists().showSearchResult ({}, 0); }, [this] { browser->openSavePanel (true); },
          "Pick a folder on the left to save into; Search is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.", false },
        { "SAVE with nothing loaded", none, [this] { browser->openSavePanel (false); },
          "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).", false },
        { "SAVE with the loaded file gone", [this] { load (first); ASSERT_TRUE (first.deleteFile()); }, [this] { browser->openSavePanel (false); },
          "The loaded preset's file is gone (moved or deleted by another instance, or outside Q19). Use SAVE AS.", false },
        { "SAVE with a folder in the loaded file's place",
          [this] { load (first); ASSERT_TRUE (first.deleteFile()); ASSERT_TRUE (first.createDirectory().wasOk()); },
          [this] { browser->openSavePanel (false); },
          "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.", false },
        { "SAVE after the host restored a state without a file",
          [this] { load (first); browser->openSavePanel (false); processor->forgetCurrentPresetFile(); }, [this] { clickOk(); },
          "There is nothing loaded to overwrite any more (the host restored this session's state). Use SAVE AS.", false },
        { "SAVE AS of only spaces", none, [this] { saveAs ("   "); }, "The name is empty.", true },
        { "SAVE AS of a name taken here", none, [this] { saveAs ("B"); },
          "\"B\" is taken here. Pick another name, or rename the other one first.", true },
        { "SAVE AS of the loaded preset", [this] { load (first); }, [this] { saveAs ("A"); }, "That IS the loaded preset. Use SAVE.", true },
        { "SAVE over a loaded file changed since", [this] { load (first); banktest::setLastWriteMs (first, 1000000000000); },
          [this] { save(); },
          "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.", true },
        { "a description over 200 characters", none, [this] { saveAs ("New", juce::String::repeatedString ("x", 201)); },
          "Description is 1 character over; the strip shows 200.", true },
        { "thirteen tags", none, [this] { saveAs ("New", {}, "a,b,c,d,e,f,g,h,i,j,k,l,m"); },
          "That is 13 tags; the limit is 12.", true },
        { "a locked loaded file", [this] { load (first); banktest::setOwnerWritable (first, false); }, [this] { save(); },
          "\"A\" is locked (read-only). Unlock it, then save again.", true },
        { "a locked loaded file whose name takes a role",
          [this] { useMode (1.0f); load (first); banktest::setOwnerWritable (first, false); }, [this] { save(); },
          "\"A\" is locked (read-only). Unlock it, then save again.", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // GoogleTest has already run SetUp before the body, so each row first closes the bank it
        // finds and then opens a new one. The last SetUp is matched by the TearDown that
        // GoogleTest runs after the body.
        TearDown();
        SetUp();
        c.arrange();
        const auto before = treeOf (root);

        c.act();

        EXPECT_EQ (status(), c.message);
        EXPECT_EQ (savePanel().isVisible(), c.panelStaysOpen);
        // The whole tree is compared, so a leftover temporary or a touched neighbour would show as
        // well as a change to the target. The write permission is given back afterwards, since two
        // of the rows take it away.
        EXPECT_EQ (treeOf (root), before);
        ::chmod (first.getFullPathName().toRawUTF8(), 0644);
    }
}

// Names are judged as text before any path is made of them. The order of the checks shows in the
// messages: ".." holds no forbidden character and is refused for its leading dot, while
// "../Outside/Keep" also starts with a dot but is refused for its slash.
TEST_F (SaveAction, namesThatCouldLeaveTheFolderOrHideAreRefusedAndNothingIsWrittenAnywhere)
{
    const struct { const char* name; const char* message; } cases[] = {
        { "..", "A leading dot makes a hidden file the browser cannot show." },
        { "../Outside/Keep", "Names cannot contain  / \\ : * ? \" < > |" },
        { "sub/dir", "Names cannot contain  / \\ : * ? \" < > |" },
        { "/tmp/abs", "Names cannot contain  / \\ : * ? \" < > |" },
        { "tab\there", "Names cannot contain control characters." },
        { "line\nbreak", "Names cannot contain control characters." },
        { ".hidden", "A leading dot makes a hidden file the browser cannot show." },
        { "~home", "Names cannot start with ~ (it reads as a folder path)." },
    };

    // The snapshot is taken one level above the bank so that it covers the Outside folder too. A
    // name that climbed out with "../" would land there and would not show in the bank's own tree.
    const auto home = root.getParentDirectory();
    const auto before = treeOf (home);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        saveAs (c.name);
        EXPECT_EQ (status(), c.message);
        EXPECT_TRUE (savePanel().isVisible());
        EXPECT_EQ (treeOf (home), before);
    }
}

// A preset in the bank may be a symbolic link to a file elsewhere. SAVE must put a file of its own
// where the link was, because writing through the link would change a file outside the bank.
TEST_F (SaveAction, saveOverALoadedLinkReplacesTheLinkAndLeavesItsTargetOutsideTheBankAlone)
{
    const auto target = outside.getChildFile ("Theirs.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (target, presetWith ({ { ParamIDs::trim, 1.0f } }), nullptr, {}, false));
    const auto link = inBank ("Linked.Q19Preset");
    ASSERT_TRUE (target.createSymbolicLink (link, false));
    // Taken after the target is written and before the load, so it shows the target as its owner
    // left it.
    const auto outsideBefore = treeOf (outside);

    load (link);
    setPlain (*processor, ParamIDs::trim, 3.0f);
    save();

    EXPECT_EQ (status(), "Saved Linked (loading will set instances to DI)");
    EXPECT_EQ (treeOf (outside), outsideBefore);
    // This looks at the entry itself. An ordinary existence check follows a link and would pass
    // whether or not the link had been replaced.
    EXPECT_FALSE (q19p::inspectEntryItself (link).isLink);
    EXPECT_EQ (banktest::readBack (link).values.at (ParamIDs::trim), plain (*processor, ParamIDs::trim));
}

// The list still holds the folder as it was when the bank was last read, so the selected path may
// have gone or come to mean another place by the time OK is pressed. The save has to look at the
// disk again and not rely on the selection.
TEST_F (SaveAction, aFolderRenamedDeletedOrSwappedForALinkAfterListingIsNotSavedInto)
{
    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> change;
    } cases[] = {
        { "deleted", [] (const juce::File& folder) { ASSERT_TRUE (folder.deleteRecursively()); } },
        { "renamed", [] (const juce::File& folder) { ASSERT_TRUE (folder.moveFileTo (folder.getSiblingFile ("Moved"))); } },
        { "swapped for a link outside", [this] (const juce::File& folder)
          {
              // The folder has to go first, because the link takes its name and the call is told
              // not to overwrite.
              ASSERT_TRUE (folder.deleteRecursively());
              ASSERT_TRUE (outside.createSymbolicLink (folder, false));
          } },
    };

    for (const auto& c : cases)
    {
        // Made again for every case, since the one before removed, moved or replaced it. The
        // refresh and the selection come before the change, so the browser's list is out of date
        // when saveAs runs.
        const auto folder = inBank ("Empty");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        browser->refreshBank();
        auto& lists = browser->getLists();
        lists.selectFolder (lists.findFolderIndex (folder.getFullPathName()));
        c.change (folder);
        // Taken after the change and from the bank's parent, so a preset that ended up in Outside
        // through the link would be seen.
        const auto before = treeOf (root.getParentDirectory());

        saveAs ("Escaped");

        EXPECT_EQ (status(), "\"Empty\" is no longer a folder of the bank (renamed, moved, deleted or replaced by another instance, or outside Q19)."
                             " Nothing was saved.") << c.what;
        EXPECT_EQ (treeOf (root.getParentDirectory()), before) << c.what;
        EXPECT_TRUE (savePanel().isVisible()) << c.what;

        // For the third case this removes the link itself and not what it points to, so Outside
        // keeps its file. The next line clears up after the rename. In the cases where there is
        // nothing to remove, the results are simply ignored.
        folder.deleteFile();
        folder.getSiblingFile ("Moved").deleteRecursively();
    }
}

//==============================================================================
TEST_F (SaveAction, saveAsThroughThePanelWritesANewPresetThatBecomesTheLoadedOne)
{
    useMode (0.0f);
    setPlain (*processor, ParamIDs::trim, 5.0f);
    // Selecting the folder is what decides where SAVE AS writes; the panel itself has a name field
    // but none for a folder.
    browser->getLists().selectFolder (browser->getLists().findFolderIndex (inBank ("Empty").getFullPathName()));

    // The untidy text is deliberate. The description must lose its outer spaces, and the tag list
    // with its blank entry and trailing comma must come out as two tags, "warm" and "round".
    saveAs ("Fresh", "  Warm and round ", "warm, , round,");

    const auto fresh = inBank ("Empty/Fresh.Q19Preset");
    const auto stored = banktest::readBack (fresh);
    EXPECT_EQ (stored.values.at (ParamIDs::trim), plain (*processor, ParamIDs::trim));
    // The mode is stored even though there is no role: a stored 0 is what makes loading set an
    // instance to DI. A tone preset differs by storing no mode value at all.
    EXPECT_EQ (stored.values.at (ParamIDs::midside), 0.0f);
    EXPECT_EQ (stored.description, "Warm and round");
    EXPECT_EQ (stored.tags, juce::StringArray ({ "warm", "round" }));
    EXPECT_EQ (stored.extras.at ("qv_q19_versioncode"), "459010");

    EXPECT_EQ (status(), "Saved Fresh (loading will set instances to DI)");
    EXPECT_FALSE (savePanel().isVisible());
    EXPECT_EQ (loadedPath(), fresh.getFullPathName());
    // The recorded time must be that of the new file, because the next SAVE compares the two to
    // find out whether someone else has written it since.
    EXPECT_EQ (processor->getCurrentPresetTime(), q19p::lastWriteTimeMs (fresh));
    EXPECT_EQ (browser->getLoadedName(), "Fresh");
    // The whole list is compared, so the callback must have come exactly once, with the new name.
    EXPECT_EQ (barNames, juce::StringArray ("Fresh"));
    EXPECT_EQ (browser->getLists().selectedPath(), fresh.getFullPathName());
    EXPECT_TRUE (banktest::temporariesInTree (treeOf (root)).isEmpty());
}

// With many stars every reading of the settings file is felt: SAVE AS and SAVE read it once, for
// the refresh that prunes the stars and shows them.
TEST_F (SaveAction, saveAsAndSaveReadTheSettingsFileOnce)
{
    // Both stars name presets that are in the bank, so the pruning done by the refresh has nothing
    // to drop and the list can be compared unchanged at the end.
    const juce::StringArray stars { "A.Q19Preset", "B.Q19Preset" };
    ASSERT_TRUE (q19p::saveFavourites (stars));
    browser->getLists().selectFolder (browser->getLists().findFolderIndex (inBank ("Empty").getFullPathName()));
    // Created after the stars are written and the folder is selected, so only what the saves
    // themselves open is counted.
    FileOpenCounter opens (globalSettingsFile());

    saveAs ("Fresh");
    EXPECT_EQ (status(), "Saved Fresh (loading will set instances to DI)");
    // Taking the count also has to start it afresh: the second expectation, after SAVE, is again 1
    // and not 2.
    EXPECT_EQ (opens.take(), 1) << "SAVE AS";

    browser->openSavePanel (false);
    clickOk();
    EXPECT_EQ (status(), "Saved Fresh (loading will set instances to DI)");
    EXPECT_EQ (opens.take(), 1) << "SAVE";
    EXPECT_EQ (browser->getLists().getFavourites(), stars);
}

// The panel strips from the texts what the role adds and shows the rest. It follows the role
// toggle while open, and must switch cleanly to the blank form of SAVE AS afterwards.
TEST_F (SaveAction, theSavePanelShowsTheLoadedPresetsTextsAndItsRole)
{
    useMode (1.0f);
    auto preset = presetWith ({ { ParamIDs::trim, 1.0f }, { ParamIDs::midside, 1.0f } });
    preset.hasRole = true;
    preset.role = 1;
    // The first sentence is the one a save from MID mode puts in front of the typed text. The
    // panel must show only "Bright top"; if it showed the prefix too, each further SAVE could add
    // it once more.
    preset.description = "Saved in MID mode. Bright top";
    preset.tags = { "air", "mid" };
    const auto pad = inBank ("Pad" + em + "MID.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (pad, preset, nullptr, {}, false));
    load (pad);

    browser->openSavePanel (false);
    auto& panel = savePanel();
    EXPECT_EQ (panel.nameField.getText(), "Pad" + em + "MID");
    EXPECT_TRUE (panel.nameField.isReadOnly());
    EXPECT_EQ (panel.nameLabel.getText(), "NAME (fixed - a different name is SAVE AS or RENAME)");
    EXPECT_EQ (panel.descriptionField.getText(), "Bright top");
    EXPECT_EQ (panel.tagsField.getText(), "air, mid");
    EXPECT_TRUE (panel.roleToggle.isVisible());
    EXPECT_TRUE (panel.roleToggle.getToggleState());
    EXPECT_EQ (focused(), &panel.descriptionField);

    // Turning the role off changes the name to be saved at once, from "Pad — MID" to "Pad",
    // although the field is read-only for the user.
    panel.roleToggle.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (panel.nameField.getText(), "Pad");

    // Without a channel mode there is no role to keep or drop, so the toggle must go. SAVE AS also
    // starts empty although Pad is still loaded, and the focus moves from the description to the
    // name, the first thing to type.
    useMode (0.0f);
    browser->openSavePanel (true);
    EXPECT_FALSE (panel.roleToggle.isVisible());
    EXPECT_FALSE (panel.nameField.isReadOnly());
    EXPECT_EQ (panel.nameLabel.getText(), "NAME");
    EXPECT_EQ (panel.nameField.getText(), "");
    EXPECT_EQ (panel.descriptionField.getText(), "");
    EXPECT_EQ (focused(), &panel.nameField);
}

// One panel serves saving, renaming, editing and folders, and flags on the browser tell OK which
// of these it is doing. A flag left set by a cancelled panel would make the next OK do the earlier
// job, such as rename a folder instead of saving.
TEST_F (SaveAction, saveAndSaveAsOpenWithNoModeLeftOverFromAnotherPanel)
{
    const auto empty = inBank ("Empty").getFullPathName();
    const struct { const char* what; std::function<void()> openOther; } others[] = {
        { "a folder rename", [&] { browser->openRenameFolderPanel (empty); } },
        { "a new folder", [&] { browser->getLists().selectFolder (browser->getLists().findFolderIndex (empty)); browser->openNewFolderPanel(); } },
        { "a preset rename", [this] { browser->getLists().selectFileRow (rowOf (second), true); browser->openRename(); } },
        { "a description edit", [this] { browser->getLists().selectFileRow (rowOf (second), true); browser->openEditDescription(); } },
    };

    load (first);

    // Each of the four panels is tried before SAVE and before SAVE AS, eight combinations in all,
    // because the two open by different values of the same argument.
    for (const auto saveAs : { false, true })
    {
        for (const auto& other : others)
        {
            SCOPED_TRACE (juce::String (other.what) + (saveAs ? ", then SAVE AS" : ", then SAVE"));
            // Goes back to the first folder, since the new-folder case leaves another one selected
            // and the preset cases look up a row.
            browser->getLists().selectFolder (0);
            other.openOther();
            ASSERT_TRUE (savePanel().isVisible());
            savePanel().cancelButton.triggerClick();

            browser->openSavePanel (saveAs);

            ASSERT_TRUE (savePanel().isVisible());
            // The flags are read directly because the visible panel would look right even with one
            // of them left over; the difference would come only on OK.
            EXPECT_FALSE (browser->renamingPreset || browser->editingDescription || browser->folderPanel);
            EXPECT_EQ (browser->renamingFolder, "");
            EXPECT_EQ (browser->newFolderParent, "");
            // Closes the save panel before the next round, so that the next panel does not open on
            // top of it.
            browser->hideSavePanel();
        }
    }
}

TEST_F (SaveAction, theInformationTextNamesTheRoleOrWhatLoadingSetsWithoutOne)
{
    const struct { float mode; const char* text; } cases[] = {
        { 1.0f, "Role: MID  (loading will set instances to MID)" },
        { 2.0f, "Role: SIDE  (loading will set instances to SIDE)" },
        { 0.0f, "Role: none - loading will set instances to DI" },
    };

    // The panel is opened anew for each mode without being closed in between, so the text must be
    // worked out at every opening.
    for (const auto& c : cases)
    {
        useMode (c.mode);
        browser->openSavePanel (true);
        EXPECT_EQ (savePanel().getInformationText(), c.text) << c.mode;
    }
}

// Every kind of preset a save makes is named by what loading it does to an instance's mode: in the
// save panel's role line and the role toggle's help, in the report of the save, and in the RENAME
// and EDIT panels of the saved file; and loading it into an instance in each mode does that.
TEST_F (SaveAction, everyKindOfSavedPresetIsNamedByWhatLoadingItDoesToTheMode)
{
    // A marker outside the modes 0, 1 and 2, for presets that leave the mode as they find it.
    constexpr int keepsTheMode = -1;
    const juce::String toggleHelp = "ON: loading restores the saved channel mode. OFF: loading keeps each instance's mode.";
    const struct
    {
        const char* kind;
        bool mono;
        // The mono row deliberately starts from SIDE: its expected lines say DI, so the mono
        // layout has to win over the mode the parameter still holds.
        float savedFrom;
        bool untickRole;
        const char* roleLine;
        const char* report;
        // Only the beginning of the line, compared with startsWith, because the MID and SIDE lines
        // go on after the bracket.
        const char* storedRoleLine;
        int modeAfterLoad;
    } cases[] = {
        { "mono", true, 2.0f, false, "Role: none - loading will set instances to DI", " (loading will set instances to DI)",
          "Stored role: none - loading will set instances to DI", 0 },
        { "DI", false, 0.0f, false, "Role: none - loading will set instances to DI", " (loading will set instances to DI)",
          "Stored role: none - loading will set instances to DI", 0 },
        { "MID", false, 1.0f, false, "Role: MID  (loading will set instances to MID)", " (role MID)", "Stored role: MID  (", 1 },
        { "SIDE", false, 2.0f, false, "Role: SIDE  (loading will set instances to SIDE)", " (role SIDE)", "Stored role: SIDE  (", 2 },
        { "MID, role off", false, 1.0f, true, "Role: none - a tone preset: loading keeps each instance's mode", " (tone preset)",
          "Stored role: none (tone preset)", keepsTheMode },
        { "SIDE, role off", false, 2.0f, true, "Role: none - a tone preset: loading keeps each instance's mode", " (tone preset)",
          "Stored role: none (tone preset)", keepsTheMode },
    };

    for (const auto saveAsNew : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (saveAsNew ? "SAVE AS " : "SAVE ") + c.kind);
            // useMode always makes the instance stereo first, which also undoes the mono layout of
            // an earlier row. Mono is set after the mode, so that row turns mono while holding
            // SIDE.
            useMode (c.savedFrom);
            if (c.mono)
                useLayout (*processor, juce::AudioChannelSet::mono());
            // Loading comes after the mode is chosen. This works because A stores no mode of its
            // own and so leaves the instance in the one being tested.
            if (! saveAsNew)
                load (first);
            browser->openSavePanel (saveAsNew);
            auto& panel = savePanel();
            if (saveAsNew)
                panel.nameField.setText (juce::String ("Kind ") + c.kind);
            if (c.untickRole)
            {
                panel.roleToggle.triggerClick();
                dispatchPendingMessages();
            }
            EXPECT_EQ (panel.getInformationText(), c.roleLine);
            // The help is asked for at the place of the toggle. When the toggle is hidden, the
            // same place must give no text, or the panel would explain a control the user cannot
            // see.
            EXPECT_EQ (browser->panelHelpAt (panel.roleToggle.getBounds().getCentre()),
                       panel.roleToggle.isVisible() ? toggleHelp : juce::String());

            clickOk();
            // The path comes from the processor because the file name depends on the role: a SAVE
            // over A in MID mode ends up in "A — MID", while with the role off it stays A.
            const auto saved = processor->getCurrentPresetPath();
            ASSERT_TRUE (saved.existsAsFile()) << status();
            EXPECT_EQ (status(), "Saved " + saved.getFileNameWithoutExtension() + c.report);

            // RENAME and EDIT read the role back from the stored file, so these two checks show
            // that the file says what the panel promised before it was written.
            browser->getLists().selectFileRow (rowOf (saved), true);
            browser->openRename();
            EXPECT_TRUE (panel.getInformationText().startsWith (c.storedRoleLine)) << panel.getInformationText();
            browser->openEditDescription();
            EXPECT_TRUE (panel.getInformationText().startsWith (c.storedRoleLine)) << panel.getInformationText();
            browser->hideSavePanel();

            // The mono row left the instance in mono, where a stereo mode cannot be tried.
            useLayout (*processor, juce::AudioChannelSet::stereo());
            for (const auto mode : { 0.0f, 1.0f, 2.0f })
            {
                setPlain (*processor, ParamIDs::midside, mode);
                load (saved);
                // A file that stores a mode gives the same result from all three starting modes;
                // for MID that is 1, 1, 1. A tone preset gives back each starting mode, 0, 1, 2.
                EXPECT_EQ (plain (*processor, ParamIDs::midside), c.modeAfterLoad == keepsTheMode ? mode : (float) c.modeAfterLoad)
                    << "loaded into mode " << mode;
            }

            ASSERT_TRUE (saved.deleteFile());
            if (! saveAsNew)
            {
                // A SAVE that takes a role moves A to a new name, and the file it became has just
                // been deleted. A is written again so that the next row has it to load.
                ASSERT_TRUE (q19p::writePresetFile (first, presetWith ({ { ParamIDs::trim, 1.0f } }), nullptr, {}, false));
            }
        }
    }
}

// The typed name and description are only part of what is stored: from MID, "Lead" and "Bright"
// become the file "Lead — MID" and "Saved in MID mode. Bright". The same name can be used for both
// rows because the suffix keeps the two files apart.
TEST_F (SaveAction, aSaveFromARoleNamesTheRoleInTheFileTheDescriptionAndTheReport)
{
    const struct { float mode; const char* role; } cases[] = { { 1.0f, "MID" }, { 2.0f, "SIDE" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.role);
        useMode (c.mode);
        saveAs ("Lead", "Bright");

        const auto file = inBank ("Lead" + em + c.role + ".Q19Preset");
        const auto stored = banktest::readBack (file);
        EXPECT_EQ (status(), "Saved Lead" + em + c.role + " (role " + c.role + ")");
        EXPECT_EQ (stored.description, "Saved in " + juce::String (c.role) + " mode. Bright");
        EXPECT_EQ (stored.values.at (ParamIDs::midside), c.mode);
        EXPECT_EQ (loadedPath(), file.getFullPathName());
    }
}

// The Default is what new instances start from, so a save with a role must not rename it as it
// would another preset. The save goes to a new file beside it, and that file becomes the loaded
// one.
TEST_F (SaveAction, saveWithTheDefaultLoadedAndARoleWritesASiblingAndKeepsTheDefault)
{
    const auto defaultFile = writePreset ("Default.Q19Preset", { { ParamIDs::trim, 0.5f } });
    useMode (1.0f);
    load (defaultFile);
    // Whole bytes are kept rather than values, so even a rewrite with the same contents in another
    // form would be noticed.
    const auto defaultBytes = banktest::readBytes (defaultFile);

    save();

    const auto sibling = inBank ("Default" + em + "MID.Q19Preset");
    EXPECT_EQ (status(), "Saved Default" + em + "MID - your startup Default is kept unchanged");
    EXPECT_EQ (banktest::readBytes (defaultFile), defaultBytes);
    EXPECT_EQ (banktest::readBack (sibling).values.at (ParamIDs::midside), 1.0f);
    EXPECT_EQ (loadedPath(), sibling.getFullPathName());
}

// A new instance shows the bank's Default it started from, so SAVE writes over that Default as
// over any loaded preset: in place without a role, beside it with one. A session a host saved
// from such an instance and restores into another keeps the Default as its loaded preset.
TEST_F (SaveAction, aNewInstanceSavesOverTheStartupDefaultItShows)
{
    // savedName tells the two outcomes apart: "Default" means written in place, and the name with
    // a suffix means written beside it with the Default untouched.
    struct Case
    {
        const char* what;
        float mode;
        bool restoredByHost;
        const char* savedName;
        const char* status;
    };

    const Case cases[] = {
        { "a tone setting", 0.0f, false, "Default", "Saved Default (loading will set instances to DI)" },
        { "in MID mode", 1.0f, false, "Default \xe2\x80\x94 MID", "Saved Default \xe2\x80\x94 MID - your startup Default is kept unchanged" },
        { "restored by a host into another instance", 0.0f, true, "Default", "Saved Default (loading will set instances to DI)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        const auto defaultFile = q19p::getDefaultPresetFile();
        ASSERT_TRUE (q19p::writePresetFile (defaultFile, presetWith ({ { ParamIDs::trim, 0.5f } }), nullptr, {}, false));
        // Stored after the preset file is written and before its bytes are read, so the bytes
        // below are the final state from which the new instance starts.
        ASSERT_TRUE (q19p::storeDefaultWindowWidth (900));
        const auto defaultBytes = banktest::readBytes (defaultFile);

        // The instance a wrapper other than AAX makes applies the Default as it is constructed.
        browser.reset();
        // The old browser works on the processor that this assignment destroys, so it had to be
        // destroyed before it.
        processor = makeProcessor();

        if (c.restoredByHost)
        {
            // The host's instance starts at the parameters' defaults: what it shows comes from the session.
            const auto session = stateOf (*processor);
            // The session is taken from the first instance before it is replaced here. Starting
            // the second one without the Default makes the checks below depend on the restored
            // session alone.
            processor = makeProcessor (Wrapper::wrapperType_AAX);
            restore (*processor, session);
        }

        browser = std::make_unique<QVBankBrowser> (*processor);
        showOpen (window, *browser);
        // Name and list selection are checked before anything is saved, because the SAVE that
        // follows relies on the instance already counting the Default as loaded.
        EXPECT_EQ (processor->getCurrentPresetName(), "Default");
        EXPECT_EQ (browser->getLists().selectedPath(), defaultFile.getFullPathName()) << "the browser shows it loaded";

        useMode (c.mode);
        setPlain (*processor, ParamIDs::trim, 7.0f);
        save();

        const auto saved = inBank (juce::String::fromUTF8 (c.savedName) + ".Q19Preset");
        EXPECT_EQ (status(), juce::String::fromUTF8 (c.status));
        // The value is stored as the parameter's text, so it may come back slightly rounded and is
        // compared with a tolerance.
        EXPECT_NEAR (banktest::readBack (saved).values[ParamIDs::trim], 7.0f, 1.0e-3f);
        EXPECT_EQ (loadedPath(), saved.getFullPathName());
        // Saving over the Default must carry over the window width, which is not among the things
        // the save panel shows.
        EXPECT_EQ (q19p::readDefaultWindowWidth(), 900);

        // Where the save went beside the Default, the Default must be the same to the byte. In the
        // other rows the two paths are equal and its contents are meant to change.
        if (saved != defaultFile)
        {
            EXPECT_EQ (banktest::readBytes (defaultFile), defaultBytes);
        }
    }
}

// In MID mode a save of the Default goes to a name the user never typed, so a file that appears
// there at the last moment has to be caught by the write itself. The earlier check of the name has
// already passed by then.
TEST_F (SaveAction, saveNeverReplacesASiblingAnotherInstanceCreatedUnderTheNewName)
{
    const auto defaultFile = writePreset ("Default.Q19Preset", { { ParamIDs::trim, 0.5f } });
    useMode (1.0f);
    load (defaultFile);
    const auto sibling = inBank ("Default" + em + "MID.Q19Preset");

    // The other instance's file lands after the check, while the temporary is being written.
    const q19p::ScopedFileStepHook race (anotherInstanceWrites (sibling, q19p::FileStep::write));
    save();

    EXPECT_EQ (status(), "Renaming to \"Default" + em + "MID\" would overwrite an existing preset. Rename or delete it first.");
    // The other instance's file must be left as it was written, not merely exist. The temporary
    // checked below is the save's own, which has no further use after the refusal.
    EXPECT_EQ (banktest::readBytes (sibling), theirs);
    EXPECT_TRUE (savePanel().isVisible());
    EXPECT_TRUE (banktest::temporariesInTree (treeOf (root)).isEmpty());
}

// Dropping the role changes the file's name, and with it whatever refers to that file by path: the
// star, the A/B slot and the loaded preset. Each must point to the new name, or it would point to
// a file that is gone.
TEST_F (SaveAction, switchingTheRoleOffRenamesTheSavedFileAndItsStarAndSlotsFollow)
{
    const auto pad = loadStarredMidPreset ("Pad");
    processor->getABSlotStore().switchToSlot (1); // slot A keeps the preset's identity

    untickRoleAndSave();

    const auto plainPad = inBank ("Pad.Q19Preset");
    EXPECT_EQ (status(), "Saved Pad (tone preset)");
    EXPECT_FALSE (q19p::inspectEntryItself (pad).exists);
    EXPECT_EQ (banktest::readBack (plainPad).name, "Pad");
    // A tone preset stores no midside value at all. A stored 0 would mean something else, namely
    // that loading sets the instance to DI.
    EXPECT_EQ (banktest::readBack (plainPad).values.count (ParamIDs::midside), 0u);
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ("Pad.Q19Preset"));
    // Slot 0 was filled before the save and is not the active slot, so its recorded path changes
    // only if the save updates the stored slots as well.
    EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (0).path, plainPad.getFullPathName());
    EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (0).name, "Pad");
    EXPECT_EQ (loadedPath(), plainPad.getFullPathName());
    EXPECT_TRUE (browser->getScanner().isExcluded (pad.getFullPathName()));
}

// The preset is already safely on disk under its new name when the list of stars fails, so the
// save counts as done and the lost star is reported in addition to it.
TEST_F (SaveAction, aStarThatCannotFollowTheRenameIsReportedAndTheSaveStands)
{
    const auto pad = loadStarredMidPreset ("Pad");

    {
        // The second new file is the favourites list's: the preset's own write went before.
        const q19p::ScopedFileStepHook failing (banktest::failingAt (q19p::FileStep::open, 1));
        // Only the save runs under the hook. It is gone at the end of this block, so the checks
        // that follow read the files normally.
        untickRoleAndSave();
    }

    EXPECT_EQ (status(), "Saved Pad (tone preset). Its star DID NOT FOLLOW the new name: the favorites list could not be saved.");
    EXPECT_TRUE (inBank ("Pad.Q19Preset").existsAsFile());
    EXPECT_FALSE (q19p::loadFavourites().contains ("Pad.Q19Preset"));
}

// Writing and renaming are two steps here, and the sound goes first. If the rename then fails, the
// file keeps its old name but already holds the new settings, so no work is lost and the rename
// can be tried again.
TEST_F (SaveAction, aFailedRenameKeepsTheNewSoundUnderTheOldNameAndTheNextSaveRenames)
{
    useMode (1.0f);
    const auto pad = writeMidPreset ("Pad");
    load (pad);
    setPlain (*processor, ParamIDs::trim, 6.0f);
    const auto plainPad = inBank ("Pad.Q19Preset");

    {
        // Another instance takes the new name between the write and the rename.
        const q19p::ScopedFileStepHook race (anotherInstanceWrites (plainPad, q19p::FileStep::noReplaceRename));
        untickRoleAndSave();
    }

    EXPECT_EQ (status(), "Saved, but could not rename the file to \"Pad\" (something took that name, or permissions). The name will follow on the next save.");
    EXPECT_EQ (banktest::readBytes (plainPad), theirs);
    // The trim of 6 set after loading is now in the file with the old name, which proves that the
    // write was complete before the rename was refused.
    EXPECT_EQ (banktest::readBack (pad).values.at (ParamIDs::trim), 6.0f);
    EXPECT_EQ (loadedPath(), pad.getFullPathName());
    // The name reported last must be the one the file really has, not the one the save was aiming
    // for.
    EXPECT_EQ (barNames[barNames.size() - 1], "Pad" + em + "MID");
    EXPECT_FALSE (savePanel().isVisible());

    // Frees the name, so that the same action now succeeds. The panel opens with the role ticked
    // again, because the loaded file is still the MID one, and the click turns it off a second
    // time.
    ASSERT_TRUE (plainPad.deleteFile());
    untickRoleAndSave();
    EXPECT_EQ (status(), "Saved Pad (tone preset)");
    EXPECT_FALSE (pad.exists());
    EXPECT_EQ (loadedPath(), plainPad.getFullPathName());
}

// Every step a write goes through is refused once for each of the three ways of saving, each time
// on a fresh bank. Whatever the step, the bank must look as before and the panel stay open for
// another try.
TEST_F (SaveAction, aFailingFileStepLeavesTheBankByteForByteAndNoTemporary)
{
    // A refused step gives no reason of its own, which the status reports as an error of the disk.
    const struct { const char* what; std::function<void()> act; const char* message; } actions[] = {
        { "SAVE AS", [this] { saveAs ("Fresh"); }, "Could not write that file. The disk reported an error." },
        { "SAVE", [this] { load (first); save(); }, "Could not write that file. The disk reported an error." },
        { "SAVE with a rename", [this]
          {
              useMode (1.0f);
              // In MID mode a SAVE over A also has to change its name to "A — MID". The message
              // for this case says in addition that nothing was changed, since both a write and a
              // rename were at stake.
              load (first);
              browser->openSavePanel (false);
              clickOk();
          }, "Could not write that file. Nothing was changed. The disk reported an error." },
    };

    for (const auto& action : actions)
    {
        for (const auto& step : banktest::writeSteps)
        {
            SCOPED_TRACE (juce::String (action.what) + ", " + step.name);
            TearDown();
            SetUp();
            const auto before = treeOf (root);
            {
                // The hook is already active while the action loads its preset. load checks its
                // own result, so a refusal that reached the loading would be reported there and
                // not be mistaken for a failed save.
                const q19p::ScopedFileStepHook failing (banktest::failingAt (step.step));
                action.act();
            }
            EXPECT_EQ (status(), action.message);
            EXPECT_EQ (treeOf (root), before);
            EXPECT_TRUE (savePanel().isVisible());
        }
    }
}

// The reason is taken from errno after the step that failed, and each known code has a sentence of
// its own. The steps vary as they would on a real system: a full disk shows on writing, a missing
// permission on opening.
TEST_F (SaveAction, aFailedSaveAddsTheReasonTheSystemGave)
{
    const struct
    {
        int error;
        q19p::FileStep step;
        const char* reason;
    } reasons[] = {
        { ENOSPC, q19p::FileStep::write, "The disk is full." },
        { EDQUOT, q19p::FileStep::flush, "The disk quota is used up." },
        { EROFS, q19p::FileStep::open, "The folder is on a read-only disk." },
        { EACCES, q19p::FileStep::open, "There is no permission to write into that folder." },
    };

    for (const auto& r : reasons)
    {
        for (const auto saveAsNew : { true, false })
        {
            SCOPED_TRACE (juce::String (r.reason) + (saveAsNew ? " SAVE AS" : " SAVE"));
            TearDown();
            SetUp();

            if (! saveAsNew)
                load (first);

            const auto before = treeOf (root);

            {
                const q19p::ScopedFileStepHook system ([&r] (q19p::FileStep step)
                {
                    // errno is set to 0 at the other steps, so that no code left over from
                    // elsewhere can be taken for the reason. Only the refused step carries the
                    // row's code.
                    errno = step == r.step ? r.error : 0;
                    return step != r.step;
                });

                if (saveAsNew)
                    saveAs ("Fresh");
                else
                    save();
            }

            EXPECT_EQ (status(), juce::String ("Could not write that file. ") + r.reason);
            EXPECT_EQ (treeOf (root), before);
        }
    }
}

TEST_F (SaveAction, saveAsIntoAFolderThatCannotBeReadSaysThePresetIsSavedButCannotBeListed)
{
    {
        // The user may write into the folder but not list it (root may list every folder).
        const q19p::ScopedFileStepHook unreadable ([] (q19p::FileStep step) { return step != q19p::FileStep::list; });
        // Only the listing step is refused, so the preset is written in full and the trouble
        // starts with the refresh after it.
        saveAs ("Fresh");
    }

    // The report must not sound like a failed save. The next two checks confirm that the file is
    // there and counts as loaded although the list cannot show it.
    EXPECT_EQ (status(), "Saved Fresh (loading will set instances to DI), but it cannot be listed: its folder cannot be read (no permission).");
    EXPECT_TRUE (inBank ("Fresh.Q19Preset").existsAsFile());
    EXPECT_EQ (loadedPath(), inBank ("Fresh.Q19Preset").getFullPathName());

    // The hook is gone, so this refresh reads the folder again, and the second save shows that the
    // remark about listing does not stick.
    browser->refreshBank();
    saveAs ("Listed");
    EXPECT_EQ (status(), "Saved Listed (loading will set instances to DI)") << "a folder that can be read lists the new preset";
}

// The check made when the panel opens is not enough, since any time may pass before OK. The file
// is therefore compared again on OK and once more just before it is replaced; this test changes it
// at each of these moments.
TEST_F (SaveAction, theLoadedFileChangingOrVanishingBetweenOpeningAndOkIsNeverOverwritten)
{
    const struct { const char* what; std::function<void()> change; const char* message; } cases[] = {
        { "changed", [&] { first.replaceWithData (theirs.getData(), theirs.getSize()); },
          "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS." },
        { "deleted", [&] { first.deleteFile(); }, "The loaded preset's file is gone (moved or deleted by another instance, or outside Q19). Use SAVE AS." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        load (first);
        browser->openSavePanel (false);
        c.change();
        // Taken after the foreign change, so the comparison shows that the save added nothing to
        // it: a changed file stays changed and a deleted one is not made again.
        const auto after = treeOf (root);
        clickOk();
        EXPECT_EQ (status(), c.message);
        EXPECT_EQ (treeOf (root), after);
    }

    // Changed while the write is under way: the replace is refused at the last moment.
    TearDown();
    SetUp();
    load (first);
    browser->openSavePanel (false);
    const q19p::ScopedFileStepHook race ([&] (q19p::FileStep step)
    {
        // By this step the checks made on OK have already passed, so only a comparison within the
        // write can still notice the change.
        if (step == q19p::FileStep::sizeCheck)
        {
            first.replaceWithData (theirs.getData(), theirs.getSize());
            // The write time is set to an explicit value because a file rewritten within the same
            // clock tick could otherwise keep a time equal to the recorded one.
            banktest::setLastWriteMs (first, 1500000000000);
        }
        return true;
    });
    clickOk();
    EXPECT_EQ (status(), "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");
    EXPECT_EQ (banktest::readBytes (first), theirs);
    EXPECT_TRUE (banktest::temporariesInTree (treeOf (root)).isEmpty());
}

// A real second browser does the deleting here, in the same process and on the same bank. This
// covers its own way through the Trash, which the tests that delete files directly do not go
// through.
TEST_F (SaveAction, whatAnotherInstanceDeletedIsSaidToBeGoneByAnotherInstanceOrOutside)
{
    // Another instance, its browser open beside this one's.
    auto otherProcessor = freshProcessor();
    HeadlessWindow otherWindow { { 0, 0, 1160, 700 } };
    QVBankBrowser other (*otherProcessor);
    showOpen (otherWindow, other);
    const auto pads = inBank ("Pads");
    const auto warm = inBank ("Pads/Warm.Q19Preset");
    // The folder's contents are read immediately before the call, so the other browser gets them
    // as they are at that moment. The status is checked so that a deletion that did not happen
    // cannot pass for a missing message later.
    const auto otherDeletesPads = [&]
    {
        other.trashFolder (pads.getFullPathName(), q19p::readFolderContents (pads));
        ASSERT_EQ (other.getStatus().getText(), "Folder \"Pads\" moved to the Trash.");
    };

    const struct
    {
        const char* what;
        std::function<void()> arrange, otherDeletes, act;
        juce::String message;
    } cases[] = {
        { "SAVE of the loaded preset it deleted", [&] { load (first); },
          [&]
          {
              other.trashPreset (first.getFullPathName());
              ASSERT_EQ (other.getStatus().getText(), "Deleted (moved to the Trash).");
          },
          [&] { save(); }, "The loaded preset's file is gone (moved or deleted by another instance, or outside Q19). Use SAVE AS." },
        { "SAVE of a preset in the folder it deleted", [&] { load (warm); }, otherDeletesPads, [&] { save(); },
          "The folder that held the loaded preset was renamed, moved or deleted by another instance, or outside Q19. "
          "Q19 does not guess which folder it became. Open the preset again, or use SAVE AS." },
        { "SAVE AS into the folder it deleted",
          [&]
          {
              browser->refreshBank();
              browser->getLists().selectFolder (browser->getLists().findFolderIndex (pads.getFullPathName()));
          },
          otherDeletesPads, [&] { saveAs ("Mine"); },
          "\"Pads\" is no longer a folder of the bank (renamed, moved, deleted or replaced by another instance, or outside Q19). "
          "Nothing was saved." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // No fresh SetUp here, because the second browser lives through the whole loop and works
        // on the same bank. Instead, the files that the previous row deleted are written again.
        writePreset ("A.Q19Preset", { { ParamIDs::trim, 2.0f } });
        writePreset ("Pads/Warm.Q19Preset", {});
        c.arrange();
        // The second browser has to list the files again before it can delete them. The first one
        // is not refreshed after the deletion, so it acts on a list that is out of date.
        other.refreshBank();
        c.otherDeletes();

        c.act();

        EXPECT_EQ (status(), c.message);
        // The save must not bring the deleted folder back by creating the path to its target.
        EXPECT_FALSE (q19p::somethingExistsAt (pads.getChildFile ("Mine.Q19Preset")));
        // Empties the Trash so that the next row, which deletes something again, does not meet the
        // items of this one.
        q19p::homeTrash().folder.deleteRecursively();
    }

    // Takes the second browser out of its window while both still exist.
    otherWindow.removeAllChildren();
}

// SAVE relies on the load time kept in the session to notice foreign changes. A session without
// that time gives no proof that the file is still the loaded one, so the save has to refuse rather
// than assume it.
TEST_F (SaveAction, aSessionThatDidNotRecordTheLoadTimeNeverReplacesTheFileBlind)
{
    load (first);
    juce::MemoryBlock session;
    processor->getStateInformation (session);
    const auto state = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int) session.getSize());
    ASSERT_NE (state, nullptr);
    // Makes sure the attribute is really there under this name; otherwise removing it would do
    // nothing and the test would prove nothing.
    ASSERT_TRUE (state->hasAttribute (StateKeys::loadedTime));
    state->removeAttribute (StateKeys::loadedTime); // as an earlier version saved its sessions
    juce::AudioProcessor::copyXmlToBinary (*state, session);

    first.replaceWithData (theirs.getData(), theirs.getSize()); // another instance's newer save
    processor->setStateInformation (session.getData(), (int) session.getSize());
    ASSERT_EQ (loadedPath(), first.getFullPathName());
    // A missing time is restored as 0, which does not match the time of the file on disk, so the
    // ordinary comparison leads to the refusal below.
    ASSERT_EQ (processor->getCurrentPresetTime(), 0);

    save();

    EXPECT_EQ (status(), "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");
    EXPECT_EQ (banktest::readBytes (first), theirs);
}

// The name is free when OK is pressed and taken when the write opens its file. The user gets the
// same sentence as for a name that was taken from the start, since what to do about it is the
// same.
TEST_F (SaveAction, saveAsOfANameAnotherInstanceCreatesMeanwhileReportsItTakenAndLeavesItAlone)
{
    const auto target = inBank ("Fresh.Q19Preset");
    const q19p::ScopedFileStepHook race (anotherInstanceWrites (target, q19p::FileStep::open));

    saveAs ("Fresh");

    EXPECT_EQ (status(), "\"Fresh\" is taken here. Pick another name, or rename the other one first.");
    EXPECT_EQ (banktest::readBytes (target), theirs);
    EXPECT_TRUE (savePanel().isVisible());
    EXPECT_TRUE (banktest::temporariesInTree (treeOf (root)).isEmpty());
}

// A mono instance has no MID or SIDE, so SAVE stores 0 whatever the parameter says. It also sets
// the instance's own parameter to 0, so that the instance and the file it shows as loaded agree.
TEST_F (SaveAction, inMonoSaveStoresNoRoleAndSetsTheInstanceToThatMode)
{
    useLayout (*processor, juce::AudioChannelSet::mono());
    setPlain (*processor, ParamIDs::midside, 2.0f);
    load (first);
    // Set again because the load in between may have changed the parameter. The save must find it
    // at SIDE for the two checks of 0 to mean anything.
    setPlain (*processor, ParamIDs::midside, 2.0f);

    save();

    EXPECT_EQ (status(), "Saved A (loading will set instances to DI)");
    EXPECT_EQ (banktest::readBack (first).values.at (ParamIDs::midside), 0.0f);
    EXPECT_EQ (plain (*processor, ParamIDs::midside), 0.0f);
}

// The second load leaves a record of the state before it. Once that state has been saved over,
// going back would no longer undo just a load, so the record must be gone and restoring must
// report false.
TEST_F (SaveAction, saveDropsTheGoBackRecord)
{
    load (first);
    load (second);
    save();
    EXPECT_FALSE (processor->restoreStateBeforeLoad());
}

//==============================================================================
TEST_F (SaveAction, theStartupDefaultKeepsTagsDescriptionAndWindowWidthAndStoresNoMode)
{
    // The tags and the description belong to the old Default, and nothing in this test types them
    // again, so they can only reach the new file by being carried over.
    auto old = presetWith ({ { ParamIDs::trim, 0.5f } });
    old.description = "My start";
    old.tags = { "init" };
    const auto defaultFile = q19p::getDefaultPresetFile();
    ASSERT_TRUE (q19p::writePresetFile (defaultFile, old, nullptr, {}, false));
    ASSERT_TRUE (q19p::storeDefaultWindowWidth (900));
    useMode (2.0f);
    setPlain (*processor, ParamIDs::trim, 7.0f);
    load (defaultFile);
    // Loading the Default has put trim back to 0.5, so the value to be stored is set once more.
    setPlain (*processor, ParamIDs::trim, 7.0f);
    // A different folder is selected on purpose: the startup default goes to the bank root all the
    // same, and the list must move there to show it.
    browser->getLists().selectFolder (browser->getLists().findFolderIndex (inBank ("Empty").getFullPathName()));

    browser->saveStartupDefault();

    const auto stored = banktest::readBack (defaultFile);
    EXPECT_NEAR (stored.values.at (ParamIDs::trim), 7.0f, 1.0e-3f); // stored as the parameter's text
    // The instance is in SIDE mode, yet no mode is stored, so the Default does not force a mode on
    // the instances that start from it.
    EXPECT_EQ (stored.values.count (ParamIDs::midside), 0u);
    EXPECT_EQ (stored.description, "My start");
    EXPECT_EQ (stored.tags, juce::StringArray ("init"));
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 900);
    EXPECT_EQ (status(), "Saved as the startup default (in the bank root); every new insert of Q19 starts here. Save over it again to change it.");
    EXPECT_EQ (browser->getLists().currentFolder, 0);
    EXPECT_EQ (browser->getLists().selectedPath(), defaultFile.getFullPathName());

    // The loaded Default's recorded time followed the rewrite.
    save();
    // With a stale recorded time this SAVE would have been refused as changed on disk. Since the
    // instance is still in SIDE mode, it gets as far as writing the file beside the Default.
    EXPECT_EQ (status(), "Saved Default" + em + "SIDE - your startup Default is kept unchanged");
}

TEST_F (SaveAction, theStartupDefaultKeepsADescriptionLongerThanADisplayReadWhole)
{
    // Made outside the browser: longer than a read for display keeps.
    auto old = presetWith ({ { ParamIDs::trim, 0.5f } });
    // This makes 8 + 110 × 9 = 998 characters. If the old text were carried over from a shortened
    // read, the rewrite would cut it for good.
    old.description = "My start" + juce::String::repeatedString (" and more", 110);
    const auto defaultFile = q19p::getDefaultPresetFile();
    ASSERT_TRUE (q19p::writePresetFile (defaultFile, old, nullptr, {}, false));

    browser->saveStartupDefault();

    EXPECT_EQ (q19p::readWholeDescription (defaultFile), old.description);
}

TEST_F (SaveAction, theStartupDefaultWithoutOneBeforeUsesItsOwnDescription)
{
    // Removes the Default that the fixture's bank came with, so there is no text to carry over and
    // the built-in sentence has to be used.
    ASSERT_TRUE (q19p::getDefaultPresetFile().deleteFile());
    browser->saveStartupDefault();
    EXPECT_EQ (banktest::readBack (q19p::getDefaultPresetFile()).description, "Loaded on every new instance of Q19.");
    EXPECT_FALSE (processor->restoreStateBeforeLoad());
}

TEST_F (SaveAction, aStartupDefaultThatCannotBeWrittenSaysWhy)
{
    const auto defaultFile = q19p::getDefaultPresetFile();
    ASSERT_TRUE (defaultFile.deleteFile());
    // A folder in the file's place cannot be replaced by a file, so this is answered with a
    // sentence of its own instead of the general one about the disk.
    ASSERT_TRUE (defaultFile.createDirectory().wasOk());
    browser->saveStartupDefault();
    EXPECT_EQ (status(), "\"Default.Q19Preset\" is a folder on disk, not a preset. Move it or remove it, then try again.");

    ASSERT_TRUE (defaultFile.deleteRecursively());
    const auto before = treeOf (root);
    {
        // Refusing the rename stops the save after its contents were prepared, so an unchanged
        // tree also means that no temporary was left behind.
        const q19p::ScopedFileStepHook failing (banktest::failingAt (q19p::FileStep::rename));
        browser->saveStartupDefault();
    }
    EXPECT_EQ (status(), "Could not write the startup default. The disk reported an error.");
    EXPECT_EQ (treeOf (root), before);
}

//==============================================================================
// The factory Default's own description is longer than a typed one may be, and its message says to save over it.
TEST_F (SaveAction, aLongDescriptionThatComesUnchangedFromItsFilePassesSaveRenameAndEdit)
{
    const auto defaultFile = q19p::getDefaultPresetFile();
    const auto factoryText = banktest::readBack (defaultFile).description;
    // The whole test depends on this: if the factory text were within the limit for typed text,
    // all three actions would pass without showing anything.
    ASSERT_GT (factoryText.length(), q19p::maxDescriptionLength);

    auto longOne = presetWith ({ { ParamIDs::trim, 1.0f } });
    longOne.description = factoryText;
    const auto longPreset = inBank ("Long.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (longPreset, longOne, nullptr, {}, false));

    const struct
    {
        const char* action;
        std::function<void()> open;
        // Where the text must be found afterwards. For RENAME this is the new file, for the other
        // two the file they started from.
        juce::File written;
        juce::String status;
    } cases[] = {
        { "SAVE over the loaded Default", [&] { load (defaultFile); browser->openSavePanel (false); }, defaultFile, "Saved Default (loading will set instances to DI)" },
        { "RENAME", [&] { browser->getLists().showFolderOf (longPreset.getFullPathName());
                          browser->getLists().selectFileRow (rowOf (longPreset), true);
                          browser->openRename();
                          savePanel().nameField.setText ("Longer"); },
          inBank ("Longer.Q19Preset"), "Renamed to Longer" },
        { "EDIT DESCRIPTION AND TAGS of the Default", [&] { browser->getLists().showFolderOf (defaultFile.getFullPathName());
                                                            browser->getLists().selectFileRow (rowOf (defaultFile), true);
                                                            browser->openEditDescription(); },
          defaultFile, "Description and tags updated for \"Default\"." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        // The rows share one bank, and the refresh makes the list follow what the previous row
        // changed.
        browser->refreshBank();
        c.open();
        ASSERT_TRUE (savePanel().isVisible());
        EXPECT_EQ (savePanel().descriptionField.getText(), factoryText);
        EXPECT_EQ (savePanel().descriptionCounter.getText(), "0") << "nothing over, nothing left to add";

        clickOk();

        EXPECT_EQ (status(), c.status);
        EXPECT_FALSE (savePanel().isVisible());
        EXPECT_EQ (q19p::readWholeDescription (c.written), factoryText);
    }
}

// What the user types never makes a description longer than a typed one may be, or than the one
// that came from the file: a long one can be corrected or shortened, never lengthened.
TEST_F (SaveAction, anEditedLongDescriptionMayShrinkButNotGrow)
{
    const auto defaultFile = q19p::getDefaultPresetFile();
    const auto factoryText = banktest::readBack (defaultFile).description;
    // This length takes the place of 200 as the limit while the Default is being saved over. The
    // expected messages are built from it, so they stay right if the factory text changes.
    const auto length = factoryText.length();
    load (defaultFile);

    const struct
    {
        const char* edit;
        juce::String text;
        // What is left of the limit, negative when the text is over it: one character more than
        // the file had gives -1, ten fewer give 10, and a changed text of the same length gives 0.
        juce::String counter;
        juce::String status; // empty: saved
    } cases[] = {
        { "one character more", factoryText + "!", "-1",
          "Description is 1 character over the " + juce::String (length) + " it came with (a typed description holds 200)." },
        { "three more", factoryText + "abc", "-3",
          "Description is 3 characters over the " + juce::String (length) + " it came with (a typed description holds 200)." },
        { "a word changed, as long as before", "X" + factoryText.substring (1), "0", {} },
        { "ten characters shorter", factoryText.substring (10), "10", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edit);
        const auto before = treeOf (root);
        browser->openSavePanel (false);
        savePanel().descriptionField.setText (c.text);
        dispatchPendingMessages(); // the field tells of a change asynchronously
        EXPECT_EQ (savePanel().descriptionCounter.getText(), c.counter);
        clickOk();

        // A refused text must leave both the panel and the file alone; an accepted one must be
        // stored whole, without being cut to 200.
        if (c.status.isNotEmpty())
        {
            EXPECT_EQ (status(), c.status);
            EXPECT_TRUE (savePanel().isVisible());
            EXPECT_EQ (treeOf (root), before);
        }
        else
        {
            EXPECT_EQ (status(), "Saved Default (loading will set instances to DI)");
            EXPECT_EQ (q19p::readWholeDescription (defaultFile), c.text);
            ASSERT_TRUE (q19p::rewriteNoteAndTags (defaultFile, factoryText, {})); // the next case starts from the factory text
            // The line above wrote the file behind the browser's back, so it is loaded again.
            // Otherwise the next SAVE would be refused as changed on disk.
            load (defaultFile);
        }
    }

    // A description typed anew holds 200, whatever the preset it goes over held.
    saveAs ("Fresh", juce::String::repeatedString ("x", 201));
    // SAVE AS starts from an empty field, so the long text of the loaded Default earns no extra
    // room: 201 characters are 1 over 200.
    EXPECT_EQ (status(), "Description is 1 character over; the strip shows 200.");
}

//==============================================================================
TEST_F (SaveAction, twoInstancesSavingAndStarringAtOnceLoseNothing)
{
    auto otherProcessor = freshProcessor();
    HeadlessWindow otherWindow { { 0, 0, 1160, 700 } };
    QVBankBrowser other (*otherProcessor);
    showOpen (otherWindow, other);

    // Each saves a new preset while the other's panel is open, then both stars land.
    browser->openSavePanel (true);
    // Both panels are open before either OK, so each instance decides on a view of the bank in
    // which the other's preset does not exist yet.
    other.openSavePanel (true);
    savePanel().nameField.setText ("Mine");
    other.getSavePanel().nameField.setText ("Theirs");
    clickOk();
    // clickOk only reaches the fixture's own panel, so the other one is pressed and dispatched by
    // hand.
    other.getSavePanel().okButton.triggerClick();
    dispatchPendingMessages();

    const auto mine = inBank ("Mine.Q19Preset"), theirFile = inBank ("Theirs.Q19Preset");
    juce::String message;
    ASSERT_TRUE (q19p::toggleFavourite (mine, message));
    // The second star must be added to the list as it is on disk by now. Writing back a list read
    // earlier would drop the first one.
    ASSERT_TRUE (q19p::toggleFavourite (theirFile, message));

    // Both then SAVE AS the same name: the second finds it taken.
    browser->openSavePanel (true);
    other.openSavePanel (true);
    savePanel().nameField.setText ("Same");
    other.getSavePanel().nameField.setText ("Same");
    clickOk();
    // Read between the two saves, so it holds the first instance's file alone and the comparison
    // at the end shows whether the second one touched it.
    const auto firstSame = banktest::readBytes (inBank ("Same.Q19Preset"));
    other.getSavePanel().okButton.triggerClick();
    dispatchPendingMessages();

    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_TRUE (theirFile.existsAsFile());
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Mine.Q19Preset", "Theirs.Q19Preset" }));
    // The name was free when the other panel opened, so this answer can only come from a look at
    // the disk made on OK.
    EXPECT_EQ (other.getStatus().getText(), "\"Same\" is taken here. Pick another name, or rename the other one first.");
    EXPECT_EQ (banktest::readBytes (inBank ("Same.Q19Preset")), firstSame);
    otherWindow.removeAllChildren();
}
