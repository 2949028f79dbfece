// RENAME in the bank browser: a preset's name, description and tags, a folder's name, what follows a
// rename (stars, the loaded preset, A/B slots, the go-back record) and every refusal, on a real bank.

#include "browser/BankActionSupport.h"
#include "presetbank/BankWriteSupport.h"

#include "browser/QVBankBar.h"
#include "presetbank/BankPaths.h"

using namespace presettest;

namespace
{
// The help text over the name field while a preset is renamed. A folder's rename shows another
// text in the same place.
const juce::String nameField = "The new name of this preset. It is also its file name.";

class RenameAction : public BankActionFixture
{
protected:
    // Opens RENAME for the preset as the RENAME button does; the panel must show.
    void openRenameFor (const juce::File& preset)
    {
        // openRename takes its target from the selection, so the preset is selected first. The
        // renamingPreset flag is checked because the same panel also serves saving and folder
        // renames, and being visible does not tell which of them is open.
        selectPreset (preset);
        browser->openRename();
        ASSERT_TRUE (savePanel().isVisible()) << status();
        ASSERT_TRUE (browser->renamingPreset);
    }

    void openFolderRename (const juce::File& folder)
    {
        // RENAME goes to the folder when no file row is selected and folderIsTarget is set. Row -1
        // clears the selection; without the flag, RENAME would answer that nothing is selected.
        showFolder (folder);
        lists().selectFileRow (-1, false);
        lists().folderIsTarget = true;
        browser->openRename();
        ASSERT_TRUE (savePanel().isVisible()) << status();
    }

    juce::File pads, warm, soft;

    // Pads/Warm and Pads/Soft, Soft loaded first and Warm after, so the go-back record is Soft's.
    void makePadsFolder()
    {
        // This writes the two files and lists them, but loads neither: a test that needs a loaded
        // preset or a go-back record loads soft and then warm itself. It can be called again to
        // put back files that a case has removed.
        warm = writePreset ("Pads/Warm.Q19Preset", { { ParamIDs::trim, 1.0f } }, "warm pad");
        soft = writePreset ("Pads/Soft.Q19Preset", { { ParamIDs::trim, 5.0f } }, "soft pad");
        pads = warm.getParentDirectory();
        browser->refreshBank();
    }
};

// For a browser 1137 wide and 581 high, s is about 1.579. The margin is 16, the lowest strip 47
// and the hint strip 60, so its bottom edge is 581 - 16 - 47 = 518 and the centre is (568, 488).
// The rounding has to match the browser's layout, or a click near an edge would miss.
juce::Point<int> hintStripCentre (const QVBankBrowser& browser)
{
    // The strip: margin round(10 s), then above the lowest round(30 s) of the inner height, the
    // lowest round(38 s) of what is left, s = width / 720.
    const auto s = browser.getWidth() / 720.0;
    const auto m = (int) std::nearbyint (10 * s);
    const auto bottom = browser.getHeight() - m - (int) std::nearbyint (30 * s);
    const auto height = (int) std::nearbyint (38 * s);
    return { browser.getWidth() / 2, bottom - height / 2 };
}

// The two components are passed separately so that a test can send the browser an event that
// belongs to one of its children. The press and the current position are the same point, with one
// click and no drag, which makes a mouseUp a plain click.
juce::MouseEvent browserMouse (juce::Component& eventComponent, juce::Component& origin, juce::Point<int> position)
{
    const auto p = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &eventComponent, &origin, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
}
} // namespace

//============================================================================== opening RENAME
TEST_F (RenameAction, renameRefusesTheBankRootTheViewsTheDefaultAndWhatCannotBeRead)
{
    // The garbage file has a valid envelope around content that is not a preset, so it gets past
    // the outer check and fails where the document is read.
    const auto defaultFile = writePreset ("Default.Q19Preset", {});
    const auto garbage = inBank ("Garbage.Q19Preset");
    banktest::writeBytes (garbage, banktest::envelope ("not a preset"));
    const auto gone = writePreset ("Gone.Q19Preset", {});

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::String status;
    };

    // The cases run one after another on the same browser, so each one sets the selection and,
    // where it matters, the folderIsTarget flag itself instead of relying on what the previous
    // case left.
    const Case cases[] = {
        { "root highlighted", [&] { showFolder (root); lists().selectFileRow (-1, false); lists().folderIsTarget = true; },
          "That is the preset bank itself, not a folder. Select a folder to rename it." },
        { "favourites view", [&] { browser->refreshBank(); lists().showFavourites(); lists().folderIsTarget = true; },
          "Favorites is a view, not a folder. Click a preset to rename it, or pick a folder on the left." },
        { "search view", [&] { lists().showSearchResult ({}, 0); lists().folderIsTarget = true; },
          "Search is a view, not a folder. Click a preset to rename it, or pick a folder on the left." },
        { "nothing selected", [&] { showFolder (root); lists().selectFileRow (-1, false); lists().folderIsTarget = false; },
          "Select a preset to rename, or pick a folder on the left." },
        { "the Default", [&] { selectPreset (defaultFile); },
          "\"Default\" is the startup preset and cannot be renamed. Every new instance looks for it by that name." },
        { "unreadable", [&] { selectPreset (garbage); }, "Could not read that file." },
        { "vanished", [&] { selectPreset (gone); ASSERT_TRUE (gone.deleteFile()); }, "Moved or vanished; nothing renamed." },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        // The snapshot is taken after arrange, because the last case deletes a file there. What is
        // compared is the effect of openRename alone.
        const auto before = everything();
        browser->openRename();
        EXPECT_EQ (status(), c.status) << c.what;
        EXPECT_FALSE (savePanel().isVisible()) << c.what;
        EXPECT_EQ (everything(), before) << c.what;
    }
}

TEST_F (RenameAction, renameFillsThePanelWithTheFileAsItIsWithoutTheRoleSentence)
{
    // The role is stored as the number 1 and written out as MID. The saved description starts with
    // a sentence about that role, and the panel leaves it out, so that the user edits nothing but
    // their own words.
    const auto mid = writeRolePreset (withRole ("Pad", "MID") + ".Q19Preset", 1, "Pad", "Wide and warm.", { "pad", "warm" });

    openRenameFor (mid);
    EXPECT_EQ (savePanel().nameField.getText(), withRole ("Pad", "MID"));
    EXPECT_EQ (savePanel().descriptionField.getText(), "Wide and warm.");
    EXPECT_EQ (savePanel().tagsField.getText(), "pad, warm");
    EXPECT_EQ (savePanel().getInformationText(), "Stored role: MID  (the name will keep its suffix)");
    EXPECT_FALSE (savePanel().roleToggle.isVisible());
    EXPECT_EQ (focused(), &savePanel().nameField);
    EXPECT_EQ (browser->panelHelpAt (savePanel().nameField.getBounds().getCentre()), nameField);

    // The panel is still open for the first preset here. Opening it for another one has to refill
    // the fields and the role line, or OK would write the old texts into the wrong file.
    openRenameFor (first);
    EXPECT_EQ (savePanel().nameField.getText(), "A");
    EXPECT_EQ (savePanel().getInformationText(), "Stored role: none (tone preset)");
}

//============================================================================== renaming a preset
TEST_F (RenameAction, theStoredRoleDecidesTheSuffixWhateverIsTyped)
{
    struct Case
    {
        int role; // 0: a tone preset
        juce::String typed, fileName;
    };

    // With role 1, both "Lead" and "Lead" with the SIDE suffix end up with the MID suffix. With
    // role 2 the outer spaces are cut off and the right suffix is not added twice. A tone preset
    // loses a suffix that was typed, since its file stores no role.
    const Case cases[] = {
        { 1, "Lead", withRole ("Lead", "MID") },
        { 1, withRole ("Lead", "SIDE"), withRole ("Lead", "MID") },
        { 2, "  " + withRole ("Lead", "SIDE") + "  ", withRole ("Lead", "SIDE") },
        { 0, withRole ("Lead", "MID"), "Lead" },
    };

    for (const auto& c : cases)
    {
        const auto original = c.role == 0 ? writePreset ("Tone.Q19Preset", { { ParamIDs::trim, 3.0f } }, "plain")
                                          : writeRolePreset ("Pad.Q19Preset", c.role, "Pad", "Wide.", { "pad" });
        const auto valuesBefore = readBack (original).values;
        openRenameFor (original);
        typeName (c.typed);
        type (savePanel().descriptionField, "New words.");
        // Tags are split at the commas, trimmed, and dropped when blank, so "one, , two ," is
        // stored as the two tags "one" and "two".
        type (savePanel().tagsField, "one, , two ,");
        ok();

        const auto renamed = inBank (c.fileName + ".Q19Preset");
        ASSERT_TRUE (renamed.existsAsFile()) << c.typed << ": " << status();
        EXPECT_FALSE (original.exists());
        const auto stored = readBack (renamed);
        EXPECT_EQ (stored.name, c.fileName);
        // The role sentence that the panel hides is put back in front of the new words, so editing
        // the description cannot remove it.
        EXPECT_EQ (stored.description, c.role == 0 ? "New words." : "Saved in " + roleName (c.role) + " mode. New words.");
        EXPECT_EQ (stored.tags, juce::StringArray ({ "one", "two" }));
        EXPECT_EQ (stored.hasRole, c.role != 0);
        EXPECT_EQ (stored.values, valuesBefore) << "a rename never changes the sound";
        EXPECT_EQ (status(), "Renamed to " + c.fileName);
        EXPECT_FALSE (savePanel().isVisible());
        EXPECT_FALSE (browser->renamingPreset);
        EXPECT_EQ (lists().selectedPath(), renamed.getFullPathName());
        EXPECT_TRUE (banktest::temporariesIn (root).isEmpty());
        // The first two cases produce the same file name. Deleting the result keeps the next
        // rename from being refused because the name is taken.
        ASSERT_TRUE (renamed.deleteFile());
    }
}

TEST_F (RenameAction, refusalsAtOkKeepThePanelOpenAndTheBankUntouched)
{
    const auto mid = writeRolePreset (withRole ("Pad", "MID") + ".Q19Preset", 1, "Pad", "Wide.");

    struct Case
    {
        juce::File preset;
        juce::String name, description, tags, status;
    };

    // The name alone is exactly as long as allowed. It is tried on the MID preset, where the added
    // suffix takes it over the limit, so the check has to measure the final name and not the typed
    // one.
    const auto longName = juce::String::repeatedString ("x", q19p::maxNameBytes);
    const auto longText = juce::String::repeatedString ("d", q19p::maxDescriptionLength + 1);
    const auto thirteen = juce::String ("a,b,c,d,e,f,g,h,i,j,k,l,m");
    const auto forbidden = "Names cannot contain  / \\ : * ? \" < > |";

    // "../Outside/Evil" starts with a dot but is answered with the list of forbidden characters,
    // so that check comes before the one for a leading dot. The bare ".." has no forbidden
    // character and gets the answer about the dot.
    const Case cases[] = {
        { first, "", {}, {}, "The name is empty." },
        { first, "..", {}, {}, "A leading dot makes a hidden file the browser cannot show." },
        { first, "../Outside/Evil", {}, {}, forbidden },
        { first, "a/b", {}, {}, forbidden },
        { first, "..\\x", {}, {}, forbidden },
        { first, ".hidden", {}, {}, "A leading dot makes a hidden file the browser cannot show." },
        { first, "~home", {}, {}, "Names cannot start with ~ (it reads as a folder path)." },
        { first, "bad\x01name", {}, {}, "Names cannot contain control characters." },
        { first, "tab\tname", {}, {}, "Names cannot contain control characters." },
        { mid, longName, {}, {}, capitalizeFirstLetter (q19p::validatePresetName (withRole (longName, "MID"))) },
        { first, "Fine", longText, {}, capitalizeFirstLetter (q19p::validateDescription (longText)) },
        { first, "Fine", {}, thirteen, capitalizeFirstLetter (q19p::validateTags (thirteen)) },
        { first, "B", {}, {}, "\"B\" already exists there. Nothing was renamed." },
    };

    for (const auto& c : cases)
    {
        // The panel is still open with the text of the last refusal. Opening RENAME again fills it
        // afresh, so no case inherits a name, description or tag list from the one before.
        openRenameFor (c.preset);
        typeName (c.name);
        type (savePanel().descriptionField, c.description);
        type (savePanel().tagsField, c.tags);
        // Taken after the typing and right before OK, so the comparison covers what the refused OK
        // did to the bank.
        const auto before = everything();
        ok();
        EXPECT_EQ (status(), c.status) << c.name;
        EXPECT_EQ (everything(), before) << c.name;
        EXPECT_TRUE (savePanel().isVisible()) << c.name;
        EXPECT_EQ (savePanel().nameField.getText(), c.name) << "the user's text stays";
    }
}

TEST_F (RenameAction, aDiskChangedBetweenOpeningAndOkIsReportedInOneSentenceAndNothingIsWritten)
{
    makePadsFolder();
    const auto taken = inBank ("Renamed.Q19Preset");

    struct Case
    {
        const char* what;
        juce::File preset;
        std::function<void()> meanwhile; // between opening RENAME and OK
        bool takenDuringTheMove;         // another process takes the new name after the last check
        juce::String status;
    };

    // These cases damage the files for good and nothing restores them, so their order matters: A
    // is first given another time and then deleted, B becomes a folder, Pads is moved away, and C
    // is left for the last two. A new case needs a preset that is still there at its place in the
    // list.
    const Case cases[] = {
        { "rewritten outside", first, [&] { banktest::setLastWriteMs (first, 1000000); }, false,
          "\"A\" changed on disk since you opened RENAME (another instance, or the file manager). Nothing was renamed - "
          "close this and reopen RENAME to work from the current contents." },
        { "deleted", first, [&] { ASSERT_TRUE (first.deleteFile()); }, false,
          "\"A\" is gone (moved or deleted outside Q19). Nothing was renamed." },
        { "a folder took its name", second, [&] { ASSERT_TRUE (second.deleteFile()); ASSERT_TRUE (second.createDirectory().wasOk()); }, false,
          "A folder now has the name \"B\". The preset file is gone. Nothing was renamed." },
        { "its folder renamed", warm, [&] { ASSERT_TRUE (pads.moveFileTo (inBank ("Pads2"))); }, false,
          "The folder that held \"Warm\" was renamed, moved or deleted outside Q19. Q19 does not guess which folder it became. "
          "Nothing was renamed - close this, find the preset in the browser and rename it there." },
        { "the new name taken", third, [&] { banktest::writeBytes (taken, banktest::envelope ("other")); }, false,
          "\"Renamed\" already exists there. Nothing was renamed." },
        { "the new name taken during the move", third, [] {}, true,
          "Could not rename that file to \"Renamed\". Something took that name just now. Nothing was renamed." },
    };

    for (const auto& c : cases)
    {
        // An earlier case may have left a file under the new name. It has to go before RENAME
        // opens, so that the name counts as free until this case takes it.
        taken.deleteFile();
        openRenameFor (c.preset);
        c.meanwhile();
        typeName ("Renamed");
        // What happened meanwhile is part of this snapshot, so a difference afterwards can come
        // from OK alone.
        const auto before = everything();

        {
            // A hook that returns true lets the step go on. This one fails nothing: it creates the
            // other file at the moment of the move, after the check for a free name has passed, so
            // the move itself has to refuse to replace it.
            const q19p::ScopedFileStepHook taker ([&] (q19p::FileStep step)
            {
                if (c.takenDuringTheMove && step == q19p::FileStep::rename && ! taken.exists())
                    banktest::writeBytes (taken, banktest::envelope ("quick"));
                return true;
            });
            ok();
        }

        EXPECT_EQ (status(), c.status) << c.what;
        EXPECT_TRUE (savePanel().isVisible()) << c.what;

        // Here the snapshot cannot match, because the hook added a file. The two files are checked
        // one by one instead: the preset is still under its own name, and the newcomer has its own
        // bytes.
        if (c.takenDuringTheMove)
        {
            EXPECT_TRUE (c.preset.existsAsFile()) << "the preset keeps its name";
            EXPECT_EQ (banktest::readBytes (taken), banktest::envelope ("quick")) << "the other file stays";
        }
        else
        {
            EXPECT_EQ (everything(), before) << c.what;
        }

        EXPECT_TRUE (banktest::temporariesIn (root).isEmpty());
        browser->hideSavePanel();
    }
}

TEST_F (RenameAction, aFailingRenameStepLeavesTheBankAsItWasAndAFailingRewriteKeepsTheOldTexts)
{
    struct Case
    {
        std::vector<q19p::FileStep> failing;
        bool renamed;
    };

    // The writes of the new texts run after the move: open, write, flush and the size check
    // happen only there, and so does the replacing rename after the first one.
    const Case cases[] = {
        { { q19p::FileStep::rename }, false },
        { { q19p::FileStep::noReplaceRename, q19p::FileStep::unlinkSource }, false },
        { { q19p::FileStep::noReplaceRename }, true },
        { { q19p::FileStep::open }, true },
        { { q19p::FileStep::write }, true },
        { { q19p::FileStep::flush }, true },
        { { q19p::FileStep::sizeCheck }, true },
    };

    // The successful cases move the file back to A at the end, so the next case starts from the
    // same name.
    for (const auto& c : cases)
    {
        // Read again for each case, because the case that moves by linking also succeeds in
        // writing the new description, and the later cases start from that content.
        const auto bytesBefore = banktest::readBytes (first);
        openRenameFor (first);
        typeName ("Z");
        type (savePanel().descriptionField, "changed");
        const auto before = everything();

        {
            // A step named in the list fails whenever it comes up, and the other steps run
            // normally.
            const q19p::ScopedFileStepHook hook ([&c] (q19p::FileStep step)
                                                 { return std::find (c.failing.begin(), c.failing.end(), step) == c.failing.end(); });
            ok();
        }

        const auto renamed = inBank ("Z.Q19Preset");
        EXPECT_TRUE (banktest::temporariesIn (root).isEmpty());

        // When the source cannot be unlinked after the link was made, the preset would exist under
        // two names. The unchanged snapshot shows that the new name was taken away again.
        if (! c.renamed)
        {
            EXPECT_EQ (status(), "Could not rename that file to \"Z\". The disk reported an error. Nothing was renamed.");
            EXPECT_EQ (everything(), before);
            EXPECT_TRUE (savePanel().isVisible());
            browser->hideSavePanel();
            continue;
        }

        ASSERT_TRUE (renamed.existsAsFile()) << status();
        EXPECT_FALSE (first.exists());

        if (c.failing.front() == q19p::FileStep::noReplaceRename)
        {
            EXPECT_EQ (status(), "Renamed to Z") << "without a no-replace rename the move links and unlinks";
        }
        else
        {
            EXPECT_EQ (status(), "Renamed to Z, but could not update the file's contents - its description and tags are still the old ones.");
            // The move is done before the texts are written, so a failed write leaves the old
            // content, byte for byte, under the new name. The rename is not undone for it.
            EXPECT_EQ (banktest::readBytes (renamed), bytesBefore);
        }

        ASSERT_TRUE (renamed.moveFileTo (first));
    }
}

//============================================================================== what follows a renamed preset
TEST_F (RenameAction, theLoadedPresetItsSlotsItsStarAndTheBarFollowARenameAndAChangeOutsideStillCounts)
{
    juce::StringArray renamedTo;
    browser->onPresetRenamed = [&renamedTo] (const juce::String& name) { renamedTo.add (name); };

    for (const auto changedOutside : { false, true })
    {
        const auto original = writePreset ("Loaded.Q19Preset", { { ParamIDs::trim, 7.0f } });
        // Loading B before the preset gives the processor a state to go back to. Copying to the
        // other slot then makes slot 1 name the same file, so the rename has both the loaded
        // preset and a slot to update.
        load (second);
        load (original);
        processor->getABSlotStore().copyToOtherSlot();
        star (original);
        const auto loadedTime = processor->getCurrentPresetTime();

        // The file's time is moved back five seconds before RENAME opens. The panel therefore
        // works from the file as it is now and OK is not refused, while the loaded preset is
        // already out of step with the disk.
        if (changedOutside)
            banktest::setLastWriteMs (original, loadedTime - 5000);

        openRenameFor (original);
        typeName ("loaded"); // the letter case alone
        ok();

        const auto renamed = inBank ("loaded.Q19Preset");
        ASSERT_TRUE (renamed.existsAsFile()) << status();
        EXPECT_EQ (loadedPath(), renamed.getFullPathName());
        EXPECT_EQ (processor->getCurrentPresetName(), "loaded");
        EXPECT_EQ (renamedTo.strings.getLast(), "loaded");
        EXPECT_EQ (browser->getLoadedName(), "loaded");
        // The rename rewrites the file, and that must not count as a change from outside. A change
        // made before the rename must still count, so the answer has to be the same as it was
        // before it.
        EXPECT_EQ (q19p::changedOnDisk (renamed, processor->getCurrentPresetTime()), changedOutside);
        EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (1).path, renamed.getFullPathName());
        EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (1).name, "loaded");
        EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "loaded.Q19Preset" })) << "the star moved with the case";
        EXPECT_FALSE (processor->restoreStateBeforeLoad()) << "the go-back record of the renamed file is dropped";

        // The second pass uses the same names again, so the loaded identity, the file and the star
        // are cleared here.
        processor->forgetCurrentPresetFile();
        ASSERT_TRUE (renamed.deleteFile());
        ASSERT_TRUE (q19p::saveFavourites ({}));
    }
}

TEST_F (RenameAction, theWindowsPresetBarShowsTheNewNameOfTheLoadedPreset)
{
    // This test uses the browser inside a real editor instead of the fixture's, because the link
    // from a rename to the preset bar is made by the window.
    PluginEditor editor (*processor);
    auto& windowBrowser = *editor.getBankBrowser();
    windowBrowser.setOpen (true);
    auto& windowLists = windowBrowser.getLists();
    windowLists.selectFolder (0);
    const auto row = windowLists.findFileRow (first.getFullPathName());
    windowBrowser.getLoader().loadPresetAt (row, false);
    ASSERT_EQ (editor.getPresetBar()->getPresetName(), "A");

    windowLists.selectFileRow (row, false);
    windowBrowser.openRename();
    windowBrowser.getSavePanel().nameField.setText ("Lead", false);
    // Calling onClick runs the handler at once, so the result can be checked without passing
    // messages.
    windowBrowser.getSavePanel().okButton.onClick();

    EXPECT_EQ (editor.getPresetBar()->getPresetName(), "Lead");
    EXPECT_EQ (windowBrowser.getLoadedName(), "Lead");
}

TEST_F (RenameAction, aStarThatCannotBeSavedIsReportedAndTheRenameStands)
{
    // A rename has two follow-ups that create files, the favorites list and the new texts. With
    // every open refused, both fail and one status reports both, while the file keeps its new
    // name.
    star (first);
    openRenameFor (first);
    typeName ("Starred");

    {
        // No new file can be created: the favourites list and the new texts cannot be written, and
        // the move creates none.
        const auto hook = failAfter (q19p::FileStep::open, 0);
        ok();
    }

    EXPECT_TRUE (inBank ("Starred.Q19Preset").existsAsFile());
    EXPECT_EQ (status(), "Renamed to Starred, but could not update the file's contents - its description and tags are still the old ones. "
                         "Its star DID NOT FOLLOW: the favorites list could not be saved.");

    // A second preset is used because A already has its new name. With a single refused open the
    // star is lost and the texts are written, so the status must not mention the contents.
    star (second);
    openRenameFor (second);
    typeName ("Warmer");

    {
        // The favourites list's new file is the first one; the new texts are written after the move.
        const q19p::ScopedFileStepHook failing (banktest::failingAt (q19p::FileStep::open, 0));
        ok();
    }

    EXPECT_TRUE (inBank ("Warmer.Q19Preset").existsAsFile());
    EXPECT_EQ (status(), "Renamed to Warmer. Its star DID NOT FOLLOW: the favorites list could not be saved.");
}

TEST_F (RenameAction, aLinkStandingForThePresetIsNeverRenamedAndNothingOutsideChanges)
{
    const auto secret = outside.getChildFile ("Secret.Q19Preset");

    for (const auto asFolder : { false, true })
    {
        // Between opening and OK the preset, or the folder that holds it, becomes a link to outside.
        const auto preset = writePreset ("Sub/Mine.Q19Preset", {});
        openRenameFor (preset);

        if (asFolder)
        {
            // The linked folder is given a copy of a real preset named Mine. The path therefore
            // still leads to a readable file, and the refusal has to come from the link and not
            // from a missing file.
            ASSERT_TRUE (preset.getParentDirectory().deleteRecursively());
            banktest::writeBytes (outside.getChildFile ("Mine.Q19Preset"), banktest::readBytes (secret));
            makeLink (preset.getParentDirectory(), outside);
        }
        else
        {
            ASSERT_TRUE (preset.deleteFile());
            makeLink (preset, secret);
        }

        typeName ("Taken");
        const auto before = everything();
        ok();
        // Both kinds of link get the same answer, so the check covers the folder on the way to the
        // file as well as the file itself.
        EXPECT_EQ (status(), "\"Mine\" is not a preset of the bank. Nothing was renamed.");
        EXPECT_EQ (everything(), before);
        browser->hideSavePanel();
        // unlink removes the link and leaves its target alone. It runs before the clean-up of Sub,
        // which may itself be the link to the outside folder.
        ASSERT_EQ (::unlink ((asFolder ? preset.getParentDirectory() : preset).getFullPathName().toRawUTF8()), 0);
        inBank ("Sub").deleteRecursively();
        outside.getChildFile ("Mine.Q19Preset").deleteFile();
    }
}

//============================================================================== renaming a folder
TEST_F (RenameAction, renameOnAHighlightedFolderOpensTheFolderPanelWithItsName)
{
    makePadsFolder();
    openFolderRename (pads);

    // Preset and folder renames share one panel. These flags and the stored path decide what OK
    // will act on, so they have to agree with what the panel shows.
    EXPECT_TRUE (browser->folderPanel);
    EXPECT_FALSE (browser->renamingPreset);
    EXPECT_EQ (browser->renamingFolder, pads.getFullPathName());
    EXPECT_EQ (savePanel().nameLabel.getText(), "RENAME FOLDER");
    EXPECT_EQ (savePanel().nameField.getText(), "Pads");
    EXPECT_EQ (savePanel().getInformationText(), "Rename the folder. The presets inside keep their own names untouched.");
    EXPECT_FALSE (savePanel().descriptionField.isVisible());
    EXPECT_FALSE (savePanel().tagsField.isVisible());
    EXPECT_EQ (browser->panelHelpAt (savePanel().nameField.getBounds().getCentre()),
               "The new name of this folder. Its presets and stars move with it.");
}

TEST_F (RenameAction, aRenamedFolderTakesTheLoadedPresetItsSlotsTheGoBackRecordAndTheStarsAlong)
{
    makePadsFolder();
    // Soft is loaded first, so loading Warm leaves Soft as the state to go back to. Warm is then
    // the loaded preset, the content of slot 1 and the starred file, which gives the rename
    // several stored paths to update.
    load (soft);
    load (warm);
    processor->getABSlotStore().copyToOtherSlot();
    star (warm);
    const auto loadedTime = processor->getCurrentPresetTime();

    openFolderRename (pads);
    // The target was fixed when the panel opened, so selecting a file now does not turn this into
    // a preset's rename. It gives the list a selection inside the folder, which has to survive the
    // change of path.
    lists().selectFileRow (rowOf (warm), false);
    typeName ("Keys");
    ok();

    const auto keys = inBank ("Keys");
    EXPECT_EQ (status(), "Folder renamed to \"Keys\".");
    EXPECT_FALSE (pads.exists());
    EXPECT_TRUE (keys.getChildFile ("Warm.Q19Preset").existsAsFile());
    EXPECT_EQ (loadedPath(), keys.getChildFile ("Warm.Q19Preset").getFullPathName());
    EXPECT_EQ (processor->getCurrentPresetName(), "Warm");
    // The files inside are not rewritten, so the time remembered for the loaded preset stays as it
    // was and no change on disk is reported.
    EXPECT_EQ (processor->getCurrentPresetTime(), loadedTime);
    EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (1).path, keys.getChildFile ("Warm.Q19Preset").getFullPathName());
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Keys/Warm.Q19Preset" }));
    EXPECT_EQ (lists().folders[lists().currentFolder], keys.getFullPathName());
    // The list's own selection is checked apart from currentFolder, since the row counts the views
    // above the folders and the index does not.
    EXPECT_EQ (cats().getSelectedRow(), lists().currentFolder + BankLists::viewRows);
    EXPECT_EQ (lists().selectedPath(), keys.getChildFile ("Warm.Q19Preset").getFullPathName());
    EXPECT_FALSE (savePanel().isVisible());
    EXPECT_EQ (browser->renamingFolder, "");

    // This comes last because going back replaces the loaded preset that the checks above look at.
    ASSERT_TRUE (processor->restoreStateBeforeLoad());
    EXPECT_EQ (loadedPath(), keys.getChildFile ("Soft.Q19Preset").getFullPathName()) << "the go-back record followed";
}

TEST_F (RenameAction, folderRenameRefusalsAndTheUnchangedName)
{
    makePadsFolder();

    struct Case
    {
        const char* what;
        juce::String name;
        std::function<void()> meanwhile;
        juce::String status;
        // Refusals keep the panel open for another try, so that is the default. The unchanged name
        // is the case that closes it, without a message and without touching the disk.
        bool panelStays = true;
    };

    // A name is taken whatever kind of entry has it: both the folder Empty and the file
    // A.Q19Preset block it. A name made of a single space counts as empty because it is trimmed
    // first.
    const Case cases[] = {
        { "unchanged", "Pads", [] {}, "", false },
        { "empty", " ", [] {}, "The name is empty." },
        { "parent path", "..", [] {}, "A leading dot makes a hidden file the browser cannot show." },
        { "slash", "x/y", [] {}, "Names cannot contain  / \\ : * ? \" < > |" },
        { "taken", "Empty", [] {}, "\"Empty\" already exists." },
        { "taken by a file", "A.Q19Preset", [] {}, "\"A.Q19Preset\" already exists." },
        { "created meanwhile", "New", [&] { ASSERT_TRUE (inBank ("New").createDirectory().wasOk()); }, "\"New\" already exists." },
        { "vanished", "New2", [&] { ASSERT_TRUE (pads.moveFileTo (inBank ("Elsewhere"))); }, "\"Pads\" is no longer in the bank. Nothing was renamed." },
        { "became a link", "New3", [&] { ASSERT_TRUE (pads.moveFileTo (inBank ("Elsewhere"))); makeLink (pads, outside); },
          "\"Pads\" is not a folder of the bank. Nothing was renamed." },
    };

    for (const auto& c : cases)
    {
        openFolderRename (pads);
        // Opening the panel or an earlier case may have left a message. Without this, the
        // unchanged name could not be shown to say nothing.
        browser->getStatus().clear();
        c.meanwhile();
        typeName (c.name);
        const auto before = everything();
        ok();
        // A status that is not showing is read as empty, so old text in a hidden line does not
        // count.
        EXPECT_EQ (browser->getStatus().isShowing() ? status() : juce::String(), c.status) << c.what;
        EXPECT_EQ (everything(), before) << c.what;
        EXPECT_EQ (savePanel().isVisible(), c.panelStays) << c.what;

        // Put the bank back for the next case.
        browser->hideSavePanel();
        ::unlink (pads.getFullPathName().toRawUTF8());
        // The unlink above removes Pads when it is a link and fails on a real folder, which it
        // leaves in place. With the link gone, the folder that was moved to Elsewhere can take its
        // old name again.
        if (inBank ("Elsewhere").exists())
        {
            ASSERT_TRUE (inBank ("Elsewhere").moveFileTo (pads));
        }
        inBank ("New").deleteRecursively();
    }
}

TEST_F (RenameAction, starsInsideARenamedFolderThatCannotFollowAreReportedAndTheRenameStands)
{
    makePadsFolder();
    star (warm);
    openFolderRename (pads);
    typeName ("Keys");

    {
        // No new file can be created, so the favourites list cannot be written; the move creates none.
        const auto hook = failAfter (q19p::FileStep::open, 0);
        ok();
    }

    EXPECT_TRUE (inBank ("Keys/Warm.Q19Preset").existsAsFile());
    EXPECT_EQ (status(), "Folder renamed to \"Keys\". The stars inside DID NOT FOLLOW: the favorites list could not be saved.");
    // The list on disk still has the old path, since it could not be replaced. The folder keeps
    // its new name all the same, and the status tells the user about the stars.
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Pads/Warm.Q19Preset" }));
}

TEST_F (RenameAction, keepingTheNameRewritesOnlyTheDescriptionAndTags)
{
    openRenameFor (first);
    // An unchanged name still means work for a preset, because its texts may have changed. For a
    // folder the same OK just closes the panel.
    type (savePanel().descriptionField, "Kept name, new words.");
    type (savePanel().tagsField, "one");
    ok();

    EXPECT_EQ (status(), "Renamed to A");
    EXPECT_FALSE (savePanel().isVisible());
    EXPECT_EQ (readBack (first).description, "Kept name, new words.");
    EXPECT_EQ (readBack (first).tags, juce::StringArray ("one"));
    // An exclusion hides a path from search after its file has gone. Here the old path is also the
    // new one, so excluding it would hide a preset that still exists.
    EXPECT_FALSE (browser->getScanner().isExcluded (first.getFullPathName())) << "the file kept its path";
}

TEST_F (RenameAction, aFolderRenameTheFileSystemRefusesChangesNothing)
{
    makePadsFolder();
    openFolderRename (pads);
    typeName ("Keys");
    const auto before = everything();

    {
        // The move itself is refused, so this tests that neither the stored paths nor the
        // favorites are changed ahead of it.
        const auto hook = failAfter (q19p::FileStep::rename, 0);
        ok();
    }

    EXPECT_EQ (status(), "Could not rename that folder to \"Keys\". The disk reported an error. Nothing was renamed.");
    EXPECT_EQ (everything(), before);
    EXPECT_TRUE (savePanel().isVisible());
}

TEST_F (RenameAction, aRenameTheDiskRefusesOrWhoseSourceVanishesMeanwhileSaysWhatHappened)
{
    makePadsFolder();

    // Each case carries its own way of opening the panel and its own fault, so presets and folders
    // go through the same checks and differ in the wording of the status.
    const struct
    {
        const char* what;
        std::function<void()> open;
        q19p::FileStepHook fileSystem;
        juce::String status;
    } cases[] = {
        { "a preset on a read-only disk", [&] { openRenameFor (soft); }, renameRefusedWith (EROFS),
          "Could not rename that file to \"Z\". The folder is on a read-only disk. Nothing was renamed." },
        { "a preset deleted meanwhile", [&] { openRenameFor (soft); }, removedAtRename (soft),
          "Could not rename that file to \"Z\". It is gone (moved or deleted outside Q19). Nothing was renamed." },
        { "a folder on a read-only disk", [&] { openFolderRename (pads); }, renameRefusedWith (EROFS),
          "Could not rename that folder to \"Z\". The folder is on a read-only disk. Nothing was renamed." },
        { "a folder deleted meanwhile", [&] { openFolderRename (pads); }, removedAtRename (pads),
          "Could not rename that folder to \"Z\". It is gone (moved or deleted outside Q19). Nothing was renamed." },
    };

    for (const auto& c : cases)
    {
        // The case's name is attached to failures in the helpers as well, which know nothing about
        // the table.
        SCOPED_TRACE (c.what);
        c.open();
        typeName ("Z");

        {
            // The hook ends with this block. The files are written again at the end of the loop,
            // and that must not meet the same fault.
            const q19p::ScopedFileStepHook fileSystem (c.fileSystem);
            ok();
        }

        EXPECT_EQ (status(), c.status);
        EXPECT_TRUE (savePanel().isVisible());
        // A failed folder rename could leave Z beside Pads, and a failed preset rename could leave
        // Z.Q19Preset inside it. Both places are checked in every case, whichever kind it renames.
        EXPECT_FALSE (q19p::somethingExistsAt (pads.getSiblingFile ("Z")));
        EXPECT_FALSE (q19p::somethingExistsAt (pads.getChildFile ("Z.Q19Preset")));
        browser->hideSavePanel();
        // Two of the cases delete the preset or the folder, so the files are written again for the
        // next one.
        makePadsFolder();
    }
}

TEST_F (RenameAction, aFolderWhoseLetterCaseAloneChangesIsRenamed)
{
    makePadsFolder();
    star (warm);
    openFolderRename (pads);
    // On a disk that tells letter case apart this is a new name, and on one that does not it is
    // the folder's own. The change must not be taken for an unchanged name, nor be refused because
    // the name is taken.
    typeName ("pads");
    ok();

    EXPECT_EQ (status(), "Folder renamed to \"pads\".");
    EXPECT_TRUE (inBank ("pads/Warm.Q19Preset").existsAsFile());
    // The variable still holds the old path with the capital letter, so this checks that the old
    // spelling is gone.
    EXPECT_FALSE (pads.exists());
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "pads/Warm.Q19Preset" }));
}

//============================================================================== the real controls
TEST_F (RenameAction, theRenameButtonAndOkRenameTheSelectedPresetAndReturnConfirmsToo)
{
    selectPreset (first);
    files().grabKeyboardFocus();
    // triggerClick posts the click as a message, so nothing has happened until the pending
    // messages are dispatched. The same holds for the OK button below.
    browser->getActionButtons()[3]->triggerClick();
    dispatchPendingMessages();
    ASSERT_TRUE (savePanel().isVisible());
    typeName ("Clicked");
    savePanel().okButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (inBank ("Clicked.Q19Preset").existsAsFile());
    EXPECT_EQ (status(), "Renamed to Clicked");

    selectPreset (second);
    browser->getActionButtons()[3]->triggerClick();
    dispatchPendingMessages();
    typeName ("Typed");
    // The key goes to the focused component and then up its parents, as it does on screen, so this
    // also depends on the panel having taken the focus when it opened.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (inBank ("Typed.Q19Preset").existsAsFile());
    EXPECT_FALSE (savePanel().isVisible());
}

TEST_F (RenameAction, clickingTheSelectedPresetsDescriptionOpensRenameOnlyWhereAndWhenItIsClickable)
{
    // Off the desktop meanwhile: a cursor shown in the screenless window would go to a native window it lacks.
    window.removeFromDesktop();

    const auto centre = hintStripCentre (*browser);
    // One strip height up from the centre. In a browser 1137 by 581 that is y = 488 - 60 = 428,
    // which is 30 above the strip's top edge at 458.
    const auto above = centre.withY (centre.y - (int) std::nearbyint (38 * browser->getWidth() / 720.0));

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::Point<int> position;
        bool fromChild;
        bool opens;
    };

    // The cases after the first two use the strip's centre, where a click does open RENAME, so
    // what stops it is the condition being tested and not the position.
    const Case cases[] = {
        { "selected preset", [&] { selectPreset (first); }, centre, false, true },
        { "above the strip", [&] { selectPreset (first); }, above, false, false },
        { "an event of a child", [&] { selectPreset (first); }, centre, true, false },
        { "nothing selected", [&] { selectPreset (first); lists().selectFileRow (-1, false); }, centre, false, false },
        { "a status showing", [&] { selectPreset (first); browser->showStatus ("busy"); }, centre, false, false },
        { "a panel open", [&] { selectPreset (first); browser->showWarning ("sure?", nullptr); }, centre, false, false },
    };

    for (const auto& c : cases)
    {
        browser->hideSavePanel();
        browser->getWarningPanel().setVisible (false);
        browser->getStatus().clear();
        c.arrange();
        // Set after arrange, since selecting may change it. A click that opens RENAME has to clear
        // the flag so that the preset is the target, and a click that does nothing has to leave it
        // alone.
        lists().folderIsTarget = true;
        const auto panelWasOpen = browser->getWarningPanel().isVisible();

        auto& eventComponent = c.fromChild ? static_cast<juce::Component&> (files()) : static_cast<juce::Component&> (*browser);
        // The pointing hand and the click have to follow the same rule, or the cursor would
        // promise an action that does not come. Both are checked against the same expected value.
        browser->mouseMove (browserMouse (eventComponent, *browser, c.position));
        EXPECT_EQ (browser->getMouseCursor() == juce::MouseCursor::PointingHandCursor, c.opens) << c.what;

        browser->mouseUp (browserMouse (eventComponent, *browser, c.position));
        EXPECT_EQ (savePanel().isVisible() && browser->renamingPreset, c.opens) << c.what;
        EXPECT_EQ (lists().folderIsTarget, ! c.opens) << c.what;
        // The warning that was open before the click has to stay open, and a click in the other
        // cases must not bring one up.
        EXPECT_EQ (browser->getWarningPanel().isVisible(), panelWasOpen) << c.what;
    }

    // The window goes back on the desktop before the fixture takes it down, as the other tests
    // leave it.
    window.addToDesktop (0);
}
