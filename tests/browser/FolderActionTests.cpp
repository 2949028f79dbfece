// NEW FOLDER and the moves of presets and folders in the bank browser: where things go, what follows
// them, and every refusal, on a real bank with a folder outside it that must never change.

#include "browser/BankActionSupport.h"

using namespace presettest;

namespace
{
// Creates folders and moves presets and folders through the bank browser on a real directory tree,
// then checks the status sentence, the files, the loaded preset, the A/B slots, the stars and the
// search. Tests work the browser's panel, or call moveFolder and movePreset with a source path and
// an index into the listed folders, where 0 is the top of the bank. Disk faults and races come
// from scoped hooks, called at the file steps, which can refuse a step or change the disk first.
// Files written behind the browser's back need refreshBank before they are listed.
class FolderAction : public BankActionFixture
{
protected:
    // Pads/Warm, Pads/Soft, Pads/Deep/Low and Keys; Soft loaded first, Warm last.
    void SetUp() override
    {
        BankActionFixture::SetUp();
        warm = writePreset ("Pads/Warm.Q19Preset", { { ParamIDs::trim, 1.0f } });
        soft = writePreset ("Pads/Soft.Q19Preset", { { ParamIDs::trim, 5.0f } });
        low = writePreset ("Pads/Deep/Low.Q19Preset", { { ParamIDs::trim, 6.0f } });
        pads = warm.getParentDirectory();
        deep = low.getParentDirectory();
        keys = inBank ("Keys");
        ASSERT_TRUE (keys.createDirectory().wasOk());
        browser->refreshBank();
    }

    // NEW FOLDER works on the folder shown at that moment, so the order is show, then open. When
    // the panel stays closed, the failure prints the browser's own refusal.
    void openNewFolderIn (const juce::File& folder)
    {
        showFolder (folder);
        browser->openNewFolderPanel();
        ASSERT_TRUE (savePanel().isVisible()) << status();
    }

    // A move that must be refused: the source path, the destination row (taken right before the
    // move, so it can change the disk first) and the one sentence.
    struct RefusedMove
    {
        const char* what;
        juce::String source;
        // Called late, after the bank was read again: it can look up the index, then delete the
        // folder and still return the index, which plays a folder vanishing between the choice of
        // a row and the move.
        std::function<int()> destination;
        juce::String status;
    };

    // Captures the folder by value, since the function runs after this call has returned. The
    // lookup waits until then because indexes can shift when the bank is refreshed.
    std::function<int()> indexOf (const juce::File& folder)
    {
        return [this, folder] { return folderIndex (folder); };
    }

    // Each move changes nothing on disk, inside the bank or outside; restore puts back what a case removed.
    void expectRefused (const std::vector<RefusedMove>& cases, void (QVBankBrowser::*move) (const juce::String&, int),
                        const std::function<void()>& restore)
    {
        for (const auto& c : cases)
        {
            browser->refreshBank();
            // Runs before the snapshot below because it may change the disk itself; taken the
            // other way round, a deletion made by the case would be blamed on the move.
            const auto destination = c.destination();
            const auto before = everything();
            (browser.get()->*move) (c.source, destination);
            EXPECT_EQ (status(), c.status) << c.what;
            EXPECT_EQ (everything(), before) << c.what;

            // A source that is gone leaves the search at once: the preset, or whatever the folder held.
            if (c.status.contains (" is gone (") && c.source.isNotEmpty())
            {
                const auto& scanner = browser->getScanner();
                // The same check serves presets and folders: a preset's own path is excluded,
                // while for a folder an invented preset beneath it may be excluded instead. An
                // empty source is left out above, as it names nothing that could be hidden.
                EXPECT_TRUE (scanner.isExcluded (c.source) || scanner.isExcluded (c.source + "/X.Q19Preset")) << c.what;
            }

            // Runs after every case, also those that removed nothing, so it must cope with a
            // folder that is still there.
            restore();
        }
    }

    juce::File warm, soft, low, pads, deep, keys;
};
} // namespace

//============================================================================== NEW FOLDER
TEST_F (FolderAction, newFolderIsRefusedInTheViews)
{
    // An empty search result is enough to switch the list to the Search view, so no scan is needed
    // here.
    for (const auto& [show, view] : { std::pair<std::function<void()>, juce::String> { [this] { lists().showFavourites(); }, "Favorites" },
                                      { [this] { lists().showSearchResult ({}, 0); }, "Search" } })
    {
        show();
        browser->openNewFolderPanel();
        EXPECT_EQ (status(), "Pick a folder on the left first; " + view + " is a view, not a place a folder can go inside.");
        EXPECT_FALSE (savePanel().isVisible());
        // The flag has to stay off as well, or the refusal would leave the shared panel in its
        // folder mode.
        EXPECT_FALSE (browser->folderPanel);
    }
}

TEST_F (FolderAction, newFolderShowsOnlyTheNameFieldAndSaysWhereTheFolderGoes)
{
    // The bytes c2 b7 are the UTF-8 form of the middle dot that joins nested folder names in
    // texts. They go through CharPointer_UTF8 because a plain char literal given to juce::String
    // is expected to be ASCII.
    for (const auto& [shown, where] : { std::pair<juce::File, juce::String> { root, "the top of the bank" },
                                        { deep, juce::String (juce::CharPointer_UTF8 ("\"Pads \xc2\xb7 Deep\"")) } })
    {
        openNewFolderIn (shown);
        EXPECT_TRUE (browser->folderPanel);
        EXPECT_EQ (browser->renamingFolder, "");
        // The parent is kept as a full path from the moment the panel opens, so a parent that
        // vanishes before OK can still be named in the refusal.
        EXPECT_EQ (browser->newFolderParent, shown.getFullPathName());
        EXPECT_EQ (savePanel().getInformationText(),
                   "The new folder goes inside " + where + ". Right-click a folder to create one inside that folder instead.");
        EXPECT_EQ (savePanel().nameLabel.getText(), "FOLDER NAME");
        EXPECT_EQ (savePanel().nameField.getText(), "");
        EXPECT_EQ (focused(), &savePanel().nameField);

        // The same panel saves presets, so the fields that make sense for a preset alone must be
        // hidden. The casts give the list one common pointer type.
        for (auto* hidden : { static_cast<juce::Component*> (&savePanel().descriptionField), static_cast<juce::Component*> (&savePanel().tagsField),
                              static_cast<juce::Component*> (&savePanel().roleToggle), static_cast<juce::Component*> (&savePanel().descriptionLabel),
                              static_cast<juce::Component*> (&savePanel().tagsLabel), static_cast<juce::Component*> (&savePanel().descriptionCounter),
                              static_cast<juce::Component*> (&savePanel().tagsCounter) })
            EXPECT_FALSE (hidden->isVisible());

        EXPECT_EQ (browser->panelHelpAt (savePanel().nameField.getBounds().getCentre()),
                   "The folder is created inside whichever folder is selected on the left.");
    }
}

TEST_F (FolderAction, newFolderCreatesTheFolderInsideTheShownOneAndShowsIt)
{
    for (const auto& shown : { root, deep })
    {
        openNewFolderIn (shown);
        // The spaces around the name are typed on purpose: the folder made and the status both
        // carry the trimmed Fresh.
        typeName ("  Fresh ");
        ok();

        const auto created = shown.getChildFile ("Fresh");
        EXPECT_TRUE (created.isDirectory());
        EXPECT_EQ (status(), "Folder \"Fresh\" ready; SAVE AS puts new presets in it.");
        EXPECT_FALSE (savePanel().isVisible());
        EXPECT_FALSE (browser->folderPanel);
        EXPECT_EQ (lists().folders[lists().currentFolder], created.getFullPathName());
        // The list shows the views above the folders, so a folder's row is its index plus
        // viewRows: folder 0, the bank's top, stands right under the views.
        EXPECT_EQ (cats().getSelectedRow(), lists().currentFolder + BankLists::viewRows);

        // As the status says: SAVE AS, not SAVE, puts a preset into the new folder.
        browser->openSavePanel (true);
        typeName ("Inside");
        ok();
        EXPECT_TRUE (created.getChildFile ("Inside.Q19Preset").existsAsFile());
    }
}

TEST_F (FolderAction, newFolderRefusalsKeepThePanelOpenAndCreateNothingInsideOrOutside)
{
    struct Case
    {
        const char* what;
        juce::String name;
        // Runs after the panel has opened and before OK, so the disk no longer matches what the
        // browser saw when it opened.
        std::function<void()> meanwhile;
        juce::String status;
    };

    // The sentences also pin the order of the checks: "../../Outside/x" starts with a dot but gets
    // the sentence on forbidden characters, so that check comes before the one for a leading dot,
    // which catches "..". A folder already there and another thing in the way get different
    // sentences, and a link counts as the latter even when it leads to a folder.
    const Case cases[] = {
        { "empty", "", [] {}, "The name is empty." },
        { "parent", "..", [] {}, "A leading dot makes a hidden file the browser cannot show." },
        { "a path", "../../Outside/x", [] {}, "Names cannot contain  / \\ : * ? \" < > |" },
        { "hidden", ".x", [] {}, "A leading dot makes a hidden file the browser cannot show." },
        { "tilde", "~x", [] {}, "Names cannot start with ~ (it reads as a folder path)." },
        { "control", "a\nb", [] {}, "Names cannot contain control characters." },
        { "a folder exists", "Deep", [] {}, "Folder \"Deep\" already exists." },
        { "a file is in the way", "Warm.Q19Preset", [] {}, "A file named \"Warm.Q19Preset\" is in the way. Pick another name." },
        { "created meanwhile", "Late", [&] { ASSERT_TRUE (pads.getChildFile ("Late").createDirectory().wasOk()); },
          "Folder \"Late\" already exists." },
        { "a link took the name meanwhile", "Linked", [&] { makeLink (pads.getChildFile ("Linked"), outside); },
          "A file named \"Linked\" is in the way. Pick another name." },
        { "the parent vanished", "New", [&] { ASSERT_TRUE (pads.moveFileTo (inBank ("Moved"))); },
          "\"Pads\" is no longer in the bank. Nothing was created." },
        { "the parent became a link to outside", "New", [&] { ASSERT_TRUE (pads.moveFileTo (inBank ("Moved"))); makeLink (pads, outside); },
          "\"Pads\" is no longer in the bank. Nothing was created." },
    };

    for (const auto& c : cases)
    {
        openNewFolderIn (pads);
        c.meanwhile();
        typeName (c.name);
        // Taken after meanwhile, so that its change belongs to the starting state and what is
        // compared is the effect of OK alone.
        const auto before = everything();
        ok();
        EXPECT_EQ (status(), c.status) << c.what;
        EXPECT_EQ (everything(), before) << c.what;
        EXPECT_TRUE (savePanel().isVisible()) << c.what;

        // The clean-up depends on its order. unlink takes away a link but fails on a real
        // directory, so Pads itself survives when it was not replaced; once a link there is gone,
        // the folder that was moved aside can return to its old name.
        browser->hideSavePanel();
        ::unlink (pads.getFullPathName().toRawUTF8());
        ::unlink (pads.getChildFile ("Linked").getFullPathName().toRawUTF8());
        pads.getChildFile ("Late").deleteRecursively();

        if (inBank ("Moved").exists())
        {
            ASSERT_TRUE (inBank ("Moved").moveFileTo (pads));
        }
    }
}

TEST_F (FolderAction, aFolderTheFileSystemWillNotMakeIsReportedWithTheSystemsReasonAndThePanelStaysOpen)
{
    const struct
    {
        // Error 0 stands for a failure without a known reason and has to give the general
        // sentence.
        int error;
        const char* reason;
    } reasons[] = {
        { ENOSPC, "The disk is full." },
        { EDQUOT, "The disk quota is used up." },
        { EROFS, "The folder is on a read-only disk." },
        { EACCES, "There is no permission to write into that folder." },
        { 0, "The disk reported an error." },
    };

    for (const auto& r : reasons)
    {
        SCOPED_TRACE (r.reason);
        openNewFolderIn (pads);
        typeName ("Fresh");
        const auto before = everything();

        {
            const q19p::ScopedFileStepHook system ([&r] (q19p::FileStep step)
            {
                // The refused step never reaches the system, so the hook has to set errno itself;
                // the reason in the status is worked out from it. Returning false below makes the
                // step fail, while the other steps go ahead.
                errno = step == q19p::FileStep::makeFolder ? r.error : 0;
                return step != q19p::FileStep::makeFolder;
            });
            ok();
        }

        EXPECT_EQ (status(), juce::String ("Could not create that folder. ") + r.reason);
        EXPECT_EQ (everything(), before);
        EXPECT_TRUE (savePanel().isVisible());
        EXPECT_EQ (savePanel().nameField.getText(), "Fresh");
        browser->hideSavePanel();
    }
}

TEST_F (FolderAction, theNewFolderButtonAndOkCreateTheFolder)
{
    showFolder (keys);
    browser->getActionButtons()[0]->triggerClick();
    // triggerClick posts the click as a message rather than acting at once, so the panel does not
    // open until messages are dispatched; the same holds for OK below.
    dispatchPendingMessages();
    ASSERT_TRUE (savePanel().isVisible());
    typeName ("Bells");
    savePanel().okButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (keys.getChildFile ("Bells").isDirectory());
    EXPECT_EQ (status(), "Folder \"Bells\" ready; SAVE AS puts new presets in it.");
}

//============================================================================== moving folders
TEST_F (FolderAction, aMovedFolderTakesTheLoadedPresetItsSlotsTheGoBackRecordAndTheStarsAlong)
{
    // Loading Warm over Soft makes Soft the state to go back to. Copying to the other slot then
    // gives it Warm's identity, so the move has three places to update: the loaded preset, the
    // slot and the go-back record.
    load (soft);
    load (warm);
    processor->getABSlotStore().copyToOtherSlot();
    star (warm);
    // Low lies a folder deeper, so its star shows that the whole subtree is renamed in the list
    // and not just the folder's own presets.
    star (low);
    const auto loadedTime = processor->getCurrentPresetTime();
    const auto bytes = banktest::readBytes (warm);

    browser->moveFolder (pads.getFullPathName(), folderIndex (keys));

    const auto moved = keys.getChildFile ("Pads");
    const auto movedWarm = moved.getChildFile ("Warm.Q19Preset");
    EXPECT_EQ (status(), "Moved folder \"Pads\" to \"Keys\", with everything in it.");
    EXPECT_FALSE (pads.exists());
    EXPECT_EQ (banktest::readBytes (movedWarm), bytes);
    EXPECT_TRUE (moved.getChildFile ("Deep/Low.Q19Preset").existsAsFile());
    EXPECT_EQ (loadedPath(), movedWarm.getFullPathName());
    EXPECT_EQ (processor->getCurrentPresetName(), "Warm");
    EXPECT_EQ (processor->getCurrentPresetTime(), loadedTime) << "a move keeps the recorded time";
    EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (1).path, movedWarm.getFullPathName());
    // Stars are paths relative to the bank, so the move puts Keys/ in front:
    // Pads/Deep/Low.Q19Preset becomes Keys/Pads/Deep/Low.Q19Preset. The order of the stars stays
    // as it was.
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Keys/Pads/Warm.Q19Preset", "Keys/Pads/Deep/Low.Q19Preset" }));
    EXPECT_EQ (lists().folders[lists().currentFolder], keys.getFullPathName());

    ASSERT_TRUE (processor->restoreStateBeforeLoad());
    EXPECT_EQ (loadedPath(), moved.getChildFile ("Soft.Q19Preset").getFullPathName()) << "the go-back record followed";

    // Uses the new path, since the old one no longer exists; destination 0 is the bank's top.
    browser->moveFolder (moved.getFullPathName(), 0);
    EXPECT_EQ (status(), "Moved folder \"Pads\" to the top of the bank, with everything in it.");
    EXPECT_TRUE (inBank ("Pads/Warm.Q19Preset").existsAsFile());
}

TEST_F (FolderAction, folderMovesThatCannotBeDoneAreRefusedAndNothingMoves)
{
    juce::File linkedFolder = inBank ("Linked");
    makeLink (linkedFolder, outside);
    ASSERT_TRUE (keys.getChildFile ("Deep").createDirectory().wasOk());
    // Makes the path through the link lead to a real folder, so it is refused for leaving the bank
    // and not for being absent.
    ASSERT_TRUE (outside.getChildFile ("Sub").createDirectory().wasOk());
    const auto sub = deep.getChildFile ("Sub");
    ASSERT_TRUE (sub.createDirectory().wasOk());

    // An index equal to folders.size() is one past the last folder. The case that deletes Keys
    // takes Keys/Deep with it, so restore makes both again; createDirectory also makes the parents
    // and succeeds on a folder that exists.
    expectRefused ({
        { "onto itself", pads.getFullPathName(), indexOf (pads), "Cannot move \"Pads\" inside itself." },
        { "into its sub-folder", pads.getFullPathName(), indexOf (deep), "Cannot move \"Pads\" inside itself." },
        { "onto its own parent", deep.getFullPathName(), indexOf (pads), "\"Deep\" is already in \"Pads\"." },
        { "to the top where it is", pads.getFullPathName(), [] { return 0; }, "\"Pads\" is already in the top of the bank." },
        { "onto its own nested parent", sub.getFullPathName(), indexOf (deep),
          juce::String (juce::CharPointer_UTF8 ("\"Sub\" is already in \"Pads \xc2\xb7 Deep\".")) },
        { "the name taken there", deep.getFullPathName(), indexOf (keys),
          "\"Keys\" already has a folder called \"Deep\". Rename one of them first; nothing was moved." },
        { "a destination that is no longer listed", pads.getFullPathName(), [this] { return lists().folders.size(); },
          "That folder is no longer in the bank. Nothing was moved." },
        { "a destination gone meanwhile", deep.getFullPathName(), [this] { const auto i = folderIndex (keys); keys.deleteRecursively(); return i; },
          "That folder is no longer in the bank. Nothing was moved." },
        { "a source gone meanwhile", inBank ("Gone").getFullPathName(), [] { return 0; },
          "The folder \"Gone\" is gone (renamed, moved or deleted outside Q19). Nothing was moved." },
        { "the bank root", root.getFullPathName(), indexOf (keys), "\"Presets\" is not a folder of the bank. Nothing was moved." },
        { "a folder outside", outside.getFullPathName(), indexOf (keys), "\"Outside\" is not a folder of the bank. Nothing was moved." },
        { "a link to outside", linkedFolder.getFullPathName(), indexOf (keys), "\"Linked\" is not a folder of the bank. Nothing was moved." },
        { "a path through a link", linkedFolder.getChildFile ("Sub").getFullPathName(), indexOf (keys),
          "\"Sub\" is not a folder of the bank. Nothing was moved." },
        { "a path with ..", pads.getFullPathName() + "/../../Outside", indexOf (keys), "\"Outside\" is not a folder of the bank. Nothing was moved." },
    }, &QVBankBrowser::moveFolder, [this] { ASSERT_TRUE (keys.getChildFile ("Deep").createDirectory().wasOk()); });
}

TEST_F (FolderAction, aFolderMoveTheFileSystemRefusesOrAStarThatCannotFollowIsReported)
{
    const auto before = everything();

    {
        // The hook has its own block because it stays in force as long as it exists; the checks
        // and the starring that follow need a working disk.
        const auto hook = failAfter (q19p::FileStep::rename, 0);
        browser->moveFolder (pads.getFullPathName(), folderIndex (keys));
    }

    EXPECT_EQ (status(), "Could not move folder \"Pads\" to \"Keys\". The disk reported an error. Nothing was moved.");
    EXPECT_EQ (everything(), before);

    star (warm);

    {
        // No new file can be created, so the favourites list cannot be written; the move creates none.
        const auto hook = failAfter (q19p::FileStep::open, 0);
        browser->moveFolder (pads.getFullPathName(), folderIndex (keys));
    }

    EXPECT_TRUE (keys.getChildFile ("Pads/Warm.Q19Preset").existsAsFile()) << "the move stands";
    EXPECT_EQ (status(), "Moved folder \"Pads\" to \"Keys\", with everything in it. The stars inside DID NOT FOLLOW: the favorites list "
                         "could not be saved.");

    // A folder made outside with a name the favourites list cannot store: both stars inside stay behind.
    const auto odd = inBank ("Odd\\Name");
    ASSERT_TRUE (odd.createDirectory().wasOk());
    browser->refreshBank();
    // Writes the list afresh because the failed save left the old paths in it. Two of the three
    // entries lie inside Keys/Pads and Keys/Other does not, so the sentence has to count 2, not 3.
    ASSERT_TRUE (q19p::saveFavourites ({ "Keys/Pads/Warm.Q19Preset", "Keys/Pads/Deep/Low.Q19Preset", "Keys/Other.Q19Preset" }));
    browser->moveFolder (keys.getChildFile ("Pads").getFullPathName(), folderIndex (odd));
    EXPECT_TRUE (odd.getChildFile ("Pads/Deep/Low.Q19Preset").existsAsFile()) << "the move stands";
    EXPECT_EQ (status(), "Moved folder \"Pads\" to \"Odd\\Name\", with everything in it. 2 star(s) inside DID NOT FOLLOW: the "
                         "destination folder's name holds a character the favorites list cannot store. Rename it and star them again.");
}

TEST_F (FolderAction, aStarFollowsAFolderMoveEvenWhenAnotherInstanceRefreshesInTheMiddleOfIt)
{
    for (const auto& preset : { warm, first, second, third })
        star (preset);
    bool raced = false;

    {
        // Right after the folder's rename, another instance's refresh prunes the stars of missing presets.
        const q19p::ScopedFileStepHook race ([&] (q19p::FileStep step)
        {
            // That pads is gone shows that the rename has happened. The exchange comes last, so
            // the flag turns true just when the other two conditions hold, and it is set before
            // pruning starts; file steps that the pruning itself may cause then cannot start it
            // again.
            if (step == q19p::FileStep::folderFlush && ! pads.exists() && ! std::exchange (raced, true))
                q19p::pruneMissingFavourites (true);
            return true;
        });
        browser->moveFolder (pads.getFullPathName(), folderIndex (keys));
    }

    // If the moment never came, the checks below would pass without having tested the race.
    ASSERT_TRUE (raced);
    EXPECT_EQ (status(), "Moved folder \"Pads\" to \"Keys\", with everything in it.");
    EXPECT_TRUE (q19p::loadFavourites().contains ("Keys/Pads/Warm.Q19Preset")) << q19p::loadFavourites().joinIntoString (", ");
}

//============================================================================== moving presets
TEST_F (FolderAction, aMovedPresetIsShownSelectedInItsNewFolderWithItsSlotsItsStarAndItsGoBackRecord)
{
    load (soft);
    load (warm);
    processor->getABSlotStore().copyToOtherSlot();
    star (warm);
    const auto loadedTime = processor->getCurrentPresetTime();

    browser->movePreset (warm.getFullPathName(), folderIndex (keys));

    const auto moved = keys.getChildFile ("Warm.Q19Preset");
    EXPECT_EQ (status(), "Moved \"Warm\" to \"Keys\".");
    EXPECT_FALSE (warm.exists());
    EXPECT_EQ (loadedPath(), moved.getFullPathName());
    EXPECT_EQ (processor->getCurrentPresetName(), "Warm");
    EXPECT_EQ (processor->getCurrentPresetTime(), loadedTime);
    EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (1).path, moved.getFullPathName());
    // Moving a single preset drops the old folder from the star's path: Pads/Warm becomes
    // Keys/Warm, where the folder move kept Pads in it.
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Keys/Warm.Q19Preset" }));
    EXPECT_EQ (lists().folders[lists().currentFolder], keys.getFullPathName());
    EXPECT_EQ (lists().selectedPath(), moved.getFullPathName());

    // The go-back record is Soft's; moving Soft takes it along.
    browser->movePreset (soft.getFullPathName(), 0);
    EXPECT_EQ (status(), "Moved \"Soft\" to the top of the bank.");
    ASSERT_TRUE (processor->restoreStateBeforeLoad());
    EXPECT_EQ (loadedPath(), inBank ("Soft.Q19Preset").getFullPathName());
}

TEST_F (FolderAction, presetMovesThatCannotBeDoneAreRefusedAndNothingMovesInsideOrOutside)
{
    const auto defaultFile = writePreset ("Default.Q19Preset", {});
    const auto linkedPreset = inBank ("Linked.Q19Preset");
    makeLink (linkedPreset, outside.getChildFile ("Secret.Q19Preset"));
    const auto linkedFolder = inBank ("Away");
    makeLink (linkedFolder, outside);
    banktest::writeBytes (keys.getChildFile ("Soft.Q19Preset"), banktest::envelope ("other"));
    // Notes.txt gets the same kind of content as the preset written above, so its extension is
    // what has to refuse it.
    banktest::writeBytes (keys.getChildFile ("Notes.txt"), banktest::envelope ("text"));
    // The case order matters. The one that deletes Deep takes Low with it, and restore brings back
    // just the empty folder, so the case that moves Low has to come earlier. The linked folder is
    // put into the list by hand, which gives it a valid index; the refusal must then come from a
    // look at the folder itself.
    expectRefused ({
        { "the Default", defaultFile.getFullPathName(), indexOf (keys),
          "\"Default\" is the startup preset and stays in the bank root. Nothing was moved." },
        { "the Default to the root", defaultFile.getFullPathName(), [] { return 0; },
          "\"Default\" is the startup preset and stays in the bank root. Nothing was moved." },
        { "already there", warm.getFullPathName(), indexOf (pads), "\"Warm\" is already in \"Pads\"." },
        { "already in a nested folder, named by its own name", low.getFullPathName(), indexOf (deep), "\"Low\" is already in \"Deep\"." },
        { "the name taken there", soft.getFullPathName(), indexOf (keys),
          "\"Keys\" already has a \"Soft\". Rename one of them first; nothing was moved." },
        { "a destination no longer listed", warm.getFullPathName(), [this] { return lists().folders.size(); },
          "That folder is no longer in the bank. Nothing was moved." },
        { "a destination gone meanwhile", warm.getFullPathName(), [this] { const auto i = folderIndex (deep); deep.deleteRecursively(); return i; },
          "That folder is no longer in the bank. Nothing was moved." },
        { "a source gone meanwhile", pads.getChildFile ("Gone.Q19Preset").getFullPathName(), [] { return 0; },
          "\"Gone\" is gone (deleted or moved outside Q19). Nothing was moved." },
        { "a folder", deep.getFullPathName(), [] { return 0; }, "\"Deep\" is gone (deleted or moved outside Q19). Nothing was moved." },
        { "no path", "", [] { return 0; }, "\"\" is gone (deleted or moved outside Q19). Nothing was moved." },
        { "a link to a file outside", linkedPreset.getFullPathName(), indexOf (keys), "\"Linked\" is not a preset of the bank. Nothing was moved." },
        { "a path through a linked folder", linkedFolder.getChildFile ("Secret.Q19Preset").getFullPathName(), indexOf (keys),
          "\"Secret\" is not a preset of the bank. Nothing was moved." },
        { "a file outside", outside.getChildFile ("Secret.Q19Preset").getFullPathName(), indexOf (keys),
          "\"Secret\" is not a preset of the bank. Nothing was moved." },
        { "a path with ..", pads.getFullPathName() + "/../../Outside/Secret.Q19Preset", indexOf (keys),
          "\"Secret\" is not a preset of the bank. Nothing was moved." },
        { "not a preset file", keys.getChildFile ("Notes.txt").getFullPathName(), indexOf (pads),
          "\"Notes\" is not a preset of the bank. Nothing was moved." },
        { "into a linked folder", warm.getFullPathName(), [this, linkedFolder] { lists().folders.add (linkedFolder.getFullPathName()); return lists().folders.size() - 1; },
          "That folder is no longer in the bank. Nothing was moved." },
    }, &QVBankBrowser::movePreset, [this] { ASSERT_TRUE (deep.createDirectory().wasOk()); });
}

TEST_F (FolderAction, aPresetMoveTheFileSystemRefusesChangesNothingAndAStarThatCannotFollowIsReported)
{
    // Refusing unlinkSource is the harder case: by then the preset has its new name as well, so
    // the move has to take that name away again for the tree to compare equal.
    for (const auto failing : { q19p::FileStep::rename, q19p::FileStep::unlinkSource })
    {
        const auto before = everything();

        {
            // Without a no-replace rename the move links the new name and unlinks the old one.
            const q19p::ScopedFileStepHook hook ([failing] (q19p::FileStep step)
                                                 { return step != failing && step != q19p::FileStep::noReplaceRename; });
            browser->movePreset (warm.getFullPathName(), folderIndex (keys));
        }

        EXPECT_EQ (status(), "Could not move \"Warm\" to \"Keys\". The disk reported an error. Nothing was moved.");
        EXPECT_EQ (everything(), before);
    }

    star (warm);

    {
        // No new file can be created, so the favourites list cannot be written; the move creates none.
        const auto hook = failAfter (q19p::FileStep::open, 0);
        browser->movePreset (warm.getFullPathName(), folderIndex (keys));
    }

    EXPECT_TRUE (keys.getChildFile ("Warm.Q19Preset").existsAsFile());
    EXPECT_EQ (status(), "Moved \"Warm\" to \"Keys\". ITS STAR DID NOT FOLLOW: the favorites list could not be saved.");

    // A folder made outside with a name the favourites list cannot store.
    const auto odd = inBank ("Odd\\Name");
    ASSERT_TRUE (odd.createDirectory().wasOk());
    browser->refreshBank();
    star (soft);
    browser->movePreset (soft.getFullPathName(), folderIndex (odd));
    EXPECT_TRUE (odd.getChildFile ("Soft.Q19Preset").existsAsFile());
    EXPECT_EQ (status(), "Moved \"Soft\" to \"Odd\\Name\". ITS STAR DID NOT FOLLOW: that folder's name holds a character the favorites "
                         "list cannot store. Rename the folder and star it again.");
}

TEST_F (FolderAction, aMoveTheDiskRefusesOrWhoseSourceOrDestinationVanishesMeanwhileSaysWhatHappened)
{
    const struct
    {
        const char* what;
        bool folder;
        // A function that builds the hook, called inside the loop after SetUp, because some hooks
        // refer to soft, keys or deep, which SetUp assigns anew for each case.
        std::function<q19p::FileStepHook()> fileSystem;
        juce::String status;
    } cases[] = {
        { "a preset on a read-only disk", false, [] { return renameRefusedWith (EROFS); },
          "Could not move \"Soft\" to \"Keys\". The folder is on a read-only disk. Nothing was moved." },
        { "a preset deleted meanwhile", false, [&] { return removedAtRename (soft); },
          "Could not move \"Soft\" to \"Keys\". It is gone (moved or deleted outside Q19). Nothing was moved." },
        { "a preset whose destination was deleted meanwhile", false, [&] { return removedAtRename (keys); },
          "Could not move \"Soft\" to \"Keys\". The folder it was going into is gone (renamed, moved or deleted outside Q19). "
          "Nothing was moved." },
        { "a folder on a read-only disk", true, [] { return renameRefusedWith (EROFS); },
          "Could not move folder \"Deep\" to \"Keys\". The folder is on a read-only disk. Nothing was moved." },
        { "a folder deleted meanwhile", true, [&] { return removedAtRename (deep); },
          "Could not move folder \"Deep\" to \"Keys\". It is gone (moved or deleted outside Q19). Nothing was moved." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A case may have deleted Soft, Keys or Deep, so the whole fixture is torn down and built
        // again. The framework's own SetUp and TearDown still bracket the test, which keeps the
        // calls in pairs.
        TearDown();
        SetUp();

        {
            const q19p::ScopedFileStepHook fileSystem (c.fileSystem());

            if (c.folder)
                browser->moveFolder (deep.getFullPathName(), folderIndex (keys));
            else
                browser->movePreset (soft.getFullPathName(), folderIndex (keys));
        }

        EXPECT_EQ (status(), c.status);
        EXPECT_FALSE (q19p::somethingExistsAt (keys.getChildFile (c.folder ? "Deep" : "Soft.Q19Preset")));
    }
}

TEST_F (FolderAction, anotherProcessTakingTheNameDuringTheMoveKeepsBothFiles)
{
    const auto taken = keys.getChildFile ("Warm.Q19Preset");
    const q19p::ScopedFileStepHook taker ([&] (q19p::FileStep step)
    {
        // The file appears after the browser found the name free and right before its rename, so
        // the rename itself has to refuse to replace it. The exists check keeps the hook from
        // writing twice, and returning true lets the rename go ahead.
        if (step == q19p::FileStep::rename && ! taken.exists())
            banktest::writeBytes (taken, banktest::envelope ("quick"));
        return true;
    });

    const auto bytes = banktest::readBytes (warm);
    browser->movePreset (warm.getFullPathName(), folderIndex (keys));

    EXPECT_EQ (status(), "Could not move \"Warm\" to \"Keys\". Something took that name just now. Nothing was moved.");
    EXPECT_EQ (banktest::readBytes (warm), bytes);
    EXPECT_EQ (banktest::readBytes (taken), banktest::envelope ("quick"));
}

//============================================================================== what every change of the bank tells the scan
TEST_F (FolderAction, theBrowsersOwnChangesHideTheOldPathsFromSearchAndAreNeverReportedAsMadeOnDisk)
{
    // In this order, each on the bank the previous ones left.
    const struct
    {
        const char* what;
        // Run one at a time by the loop, so a path means what is there by then: Low has already
        // travelled to Keys/Deep when Keys is deleted, which is why the last hidden path lies
        // there.
        std::function<void()> act;
        juce::String status;
        juce::File hidden; // a preset that search must stop listing at once; none when nothing left its place
    } cases[] = {
        { "a tag changed", [this] { browser->setPresetTag (low.getFullPathName(), "dark"); }, "\"dark\" added to \"Low\".", {} },
        { "a folder created", [this] { openNewFolderIn (pads); typeName ("Fresh"); ok(); }, "Folder \"Fresh\" ready; SAVE AS puts new presets in it.", {} },
        { "a preset moved", [this] { browser->movePreset (warm.getFullPathName(), folderIndex (keys)); }, "Moved \"Warm\" to \"Keys\".", warm },
        { "a folder moved", [this] { browser->moveFolder (deep.getFullPathName(), folderIndex (keys)); },
          "Moved folder \"Deep\" to \"Keys\", with everything in it.", low },
        { "a preset deleted", [this] { browser->trashPreset (soft.getFullPathName()); }, "Deleted (moved to the Trash).", soft },
        { "a folder deleted", [this] { browser->trashFolder (keys.getFullPathName(), q19p::readFolderContents (keys)); }, "Folder \"Keys\" moved to the Trash.",
          keys.getChildFile ("Deep/Low.Q19Preset") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        browser->refreshBank();
        // This pass gives the scan its starting picture of the bank, so that the second pass can
        // tell what changed since.
        scanBank();
        browser->getStatus().clear();

        c.act();
        ASSERT_EQ (status(), c.status);

        if (c.hidden != juce::File())
        {
            // Checked before the second scan, since a new pass would drop the path anyway and hide
            // that the browser had not told the search.
            EXPECT_FALSE (searchStillLists (c.hidden)) << "search stops listing it before the next snapshot";
        }

        scanBank();
        // A pass that finds changes made elsewhere would put its own sentence in the status, so an
        // unchanged sentence shows that the browser's own change was recognised.
        EXPECT_EQ (status(), c.status) << "the next pass took it for a change made outside";
    }
}
