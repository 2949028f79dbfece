/*
 * Drives the browser's description and tags editor end to end against a real preset bank on disk.
 * A test writes or picks a preset, selects its row, opens the panel, types into the fields and
 * clicks OK, then checks three things: the status text, the panel state and the file read back.
 * The fixture helpers build on one another, so selection has to come before opening, and opening
 * before typing. Successful edits must change only the two texts, while refused or failed ones
 * must leave the whole bank tree as it was.
 */
#include "browser/OpenBrowserFixture.h"
#include "presetbank/BankWriteSupport.h"

#include "presetbank/DefaultWindowWidth.h"
#include "presetbank/Favourites.h"

using namespace presettest;
using banktest::treeOf;

namespace
{
class DescriptionAndTags : public OpenBrowserFixture
{
protected:
    // The order matters: the refresh picks up files the test has just written to disk, and the
    // folder is shown before rowOf is asked, so that the row number belongs to the list then on
    // view.
    void select (const juce::File& file)
    {
        browser->refreshBank();
        browser->getLists().showFolderOf (file.getFullPathName());
        browser->getLists().selectFileRow (rowOf (file), true);
    }

    // The assertion checks that the load really took effect. A failed ASSERT returns from this
    // helper only, so the calling test goes on but is still marked as failed.
    void load (const juce::File& file)
    {
        select (file);
        browser->getLoader().loadPresetAt (rowOf (file), false);
        ASSERT_EQ (loadedPath(), file.getFullPathName());
    }

    void open (const juce::File& file)
    {
        select (file);
        browser->openEditDescription();
    }

    // triggerClick posts the click as a message instead of running it at once. Without the
    // dispatch, a test would check the status and the file before OK had been handled.
    void clickOk()
    {
        savePanel().okButton.triggerClick();
        dispatchPendingMessages();
    }

    // Both fields are replaced, so an empty string here means clearing that text, not keeping the
    // old one.
    void edit (const juce::File& file, const juce::String& description, const juce::String& tags)
    {
        open (file);
        savePanel().descriptionField.setText (description);
        savePanel().tagsField.setText (tags);
        clickOk();
    }

    juce::File writeTexts (const juce::String& relativePath, const juce::String& description, const juce::StringArray& tags,
                           int role = 0)
    {
        // The role number is written twice, as the midside value and as the role field, so the two
        // agree. Role 0 leaves hasRole false, which the panel reports as "Stored role: none".
        auto preset = presetWith ({ { ParamIDs::trim, 3.0f }, { ParamIDs::midside, (float) role } });
        preset.description = description;
        preset.tags = tags;
        preset.hasRole = role != 0;
        preset.role = role;
        const auto file = inBank (relativePath);
        // EXPECT is used because gtest's ASSERT macros need a function returning void, and this
        // one returns the file.
        EXPECT_TRUE (q19p::writePresetFile (file, preset, nullptr, {}, false));
        return file;
    }

    juce::String status() { return browser->getStatus().getText(); }
};
} // namespace

TEST_F (DescriptionAndTags, thePanelShowsTheFilesTextsWithoutItsRoleSentence)
{
    // The stored and shown columns differ only by the role sentence: "Saved in MID mode. Round
    // lows" is shown as "Round lows", and a description that is nothing but the sentence is shown
    // as empty.
    const struct { const char* what; int role; const char* stored; const char* shown; const char* information; } cases[] = {
        { "a preset saved in DI", 0, "Round lows", "Round lows", "Stored role: none - loading will set instances to DI" },
        { "a MID preset", 1, "Saved in MID mode. Round lows", "Round lows", "Stored role: MID  (its sentence is added back on OK)" },
        { "a SIDE preset", 2, "Saved in SIDE mode.", "", "Stored role: SIDE  (its sentence is added back on OK)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeTexts ("Keys/Soft.Q19Preset", c.stored, { "warm", "dark" }, c.role);
        open (file);

        auto& panel = savePanel();
        EXPECT_TRUE (panel.isVisible());
        EXPECT_TRUE (browser->editingDescription);
        EXPECT_EQ (panel.nameField.getText(), "Soft");
        EXPECT_TRUE (panel.nameField.isReadOnly());
        EXPECT_EQ (panel.nameLabel.getText(), "NAME (fixed - this edits the description and tags only)");
        EXPECT_EQ (panel.descriptionField.getText(), c.shown);
        EXPECT_EQ (panel.tagsField.getText(), "warm, dark");
        EXPECT_EQ (panel.getInformationText(), c.information);
        // The name is read-only here, so focus has to land on the first field that can be edited.
        EXPECT_EQ (focused(), &panel.descriptionField);
        EXPECT_EQ (panel.tagsCounter.getText(), "2 / 12");
        EXPECT_EQ (browser->panelHelpAt (panel.nameField.getBounds().getCentre()),
                   "Edit the description and tags here. Use Rename to change the name.");
    }
}

TEST_F (DescriptionAndTags, okRewritesOnlyTheDescriptionAndTagsWithTheFilesOwnRoleSentence)
{
    // Typed text is trimmed and tags are split at commas: "air,  top " becomes "air" and "top",
    // while " , " holds only blanks and gives no tags. On a role preset the sentence is put in
    // front of the text, stands alone when the text is empty, and is not doubled when the user
    // typed it too.
    const struct { const char* what; int role; const char* typed; const char* tags; const char* stored; juce::StringArray storedTags; } cases[] = {
        { "a tone preset", 0, "  Bright and open ", "air,  top ", "Bright and open", { "air", "top" } },
        { "a role sentence typed again is kept once", 1, "Saved in MID mode. Focused", "mid", "Saved in MID mode. Focused", { "mid" } },
        { "both fields cleared on a tone preset", 0, "", "", "", {} },
        { "both fields cleared on a role preset", 2, "", " , ", "Saved in SIDE mode.", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeTexts ("Soft.Q19Preset", "Old words", { "old" }, c.role);
        // Read back from disk rather than taken from the preset in memory, so both sides of the
        // later comparison have been through the same writing and reading.
        const auto before = banktest::readBack (file);

        edit (file, c.typed, c.tags);

        const auto after = banktest::readBack (file);
        EXPECT_EQ (after.description, c.stored);
        EXPECT_EQ (after.tags, c.storedTags);
        EXPECT_EQ (after.values, before.values);
        EXPECT_EQ (after.name, before.name);
        EXPECT_EQ (after.extras, before.extras);
        EXPECT_EQ (status(), "Description and tags updated for \"Soft\".");
        EXPECT_FALSE (savePanel().isVisible());
        EXPECT_FALSE (browser->editingDescription);
        // Writing may pass through temporary files, and none may remain in the bank after a
        // successful edit.
        EXPECT_TRUE (banktest::temporariesInTree (treeOf (root)).isEmpty());
    }
}

// Each case opens the panel on a good file, optionally disturbs that file, and then clicks OK.
// Text problems and disk problems must both keep the panel open, so that the typed words are not
// lost.
TEST_F (DescriptionAndTags, refusalsSaySoAndWriteNothing)
{
    const auto theirs = banktest::envelope (banktest::document (banktest::param ("trim", "9")));
    struct Case
    {
        const char* what;
        std::function<void()> betweenOpenAndOk;
        const char* description;
        const char* tags;
        juce::String message;
        bool panelStaysOpen;
    };

    const auto nothing = [] {};
    // The lambdas read the fixture's members when they run, after SetUp, so they act on the
    // current case's file. A folder at the preset's path counts as gone, and a new modification
    // time alone counts as a change even though the bytes are the same.
    const Case cases[] = {
        { "a description over 200 characters", nothing, nullptr, "x", "Description is 1 character over; the strip shows 200.", true },
        { "thirteen tags", nothing, "x", "a,b,c,d,e,f,g,h,i,j,k,l,m", "That is 13 tags; the limit is 12.", true },
        { "a tag starting with #", nothing, "x", "#warm", "A tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for.", true },
        { "the same tag twice", nothing, "x", "Warm, warm", "\"warm\" and \"Warm\" are the same tag (case does not make two). Remove one.", true },
        { "the file deleted meanwhile", [this] { first.deleteFile(); }, "x", "x",
          "\"A\" is gone (moved or deleted outside Q19). Nothing was written.", true },
        { "a folder in its place meanwhile", [this] { first.deleteFile(); first.createDirectory(); }, "x", "x",
          "\"A\" is gone (moved or deleted outside Q19). Nothing was written.", true },
        { "the file changed by another instance meanwhile", [&] { first.replaceWithData (theirs.getData(), theirs.getSize()); }, "x", "x",
          "\"A\" changed on disk since you opened EDIT DESCRIPTION AND TAGS (another instance, or the file manager). Nothing was written - close this and reopen it to work from the current contents.", true },
        { "the file only touched meanwhile", [this] { banktest::setLastWriteMs (first, 1000000000000); }, "x", "x",
          "\"A\" changed on disk since you opened EDIT DESCRIPTION AND TAGS (another instance, or the file manager). Nothing was written - close this and reopen it to work from the current contents.", true },
        { "a locked file", [this] { banktest::setOwnerWritable (first, false); }, "x", "x",
          "\"A\" is locked (read-only). Unlock it, then save again.", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fixture is rebuilt by hand for each case, because a deleted, replaced or locked file
        // would otherwise carry over into the next one.
        TearDown();
        SetUp();
        open (first);
        c.betweenOpenAndOk();
        // Taken after the disturbance, so the outside change is part of the baseline and any
        // difference found later comes from OK.
        const auto before = treeOf (root);

        // A null description stands for 201 letters, one more than the limit of 200, which gives
        // the "1 character over" message.
        savePanel().descriptionField.setText (c.description != nullptr ? juce::String (c.description) : juce::String::repeatedString ("d", 201));
        savePanel().tagsField.setText (c.tags);
        clickOk();

        EXPECT_EQ (status(), c.message);
        EXPECT_EQ (savePanel().isVisible(), c.panelStaysOpen);
        EXPECT_EQ (treeOf (root), before);
        ::chmod (first.getFullPathName().toRawUTF8(), 0644);
    }
}

TEST_F (DescriptionAndTags, openingWithoutAReadablePresetSaysWhy)
{
    // The order inside each lambda sets the state: the bad content is in place before selecting,
    // while the vanished file is deleted after selecting, so its row is still selected when the
    // panel is asked for.
    const struct { const char* what; std::function<void()> arrange; const char* message; } cases[] = {
        { "no preset selected", [this] { browser->getLists().selectFileRow (-1, false); }, "Select a preset first, then EDIT DESCRIPTION AND TAGS." },
        { "a file that is no preset", [this] { first.replaceWithText ("not a preset"); select (first); }, "Could not read that file." },
        { "a file gone since listing", [this] { select (first); first.deleteFile(); }, "Moved or vanished; nothing changed." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        c.arrange();
        // Called directly and not through open(), which would refresh the bank and select again,
        // undoing the arranged state.
        browser->openEditDescription();
        EXPECT_EQ (status(), c.message);
        EXPECT_FALSE (savePanel().isVisible());
        EXPECT_FALSE (browser->editingDescription);
    }
}

// No reset is needed between rounds: every failed step must leave the tree unchanged, so the next
// round starts from the same files.
TEST_F (DescriptionAndTags, aFailingFileStepLeavesTheFileByteForByteAndNoTemporary)
{
    for (const auto& step : banktest::writeSteps)
    {
        SCOPED_TRACE (step.name);
        open (first);
        const auto before = treeOf (root);
        savePanel().descriptionField.setText ("New words");
        {
            // The hook lives only for this block. The checks below and the next round's open run
            // with file steps working normally.
            const q19p::ScopedFileStepHook failing (banktest::failingAt (step.step));
            clickOk();
        }
        EXPECT_EQ (status(), "Could not update that preset's description and tags.");
        EXPECT_TRUE (savePanel().isVisible());
        EXPECT_EQ (treeOf (root), before);
    }
}

TEST_F (DescriptionAndTags, editingTheLoadedPresetKeepsItsRecordSoSaveFindsItUnchangedAndSlotTimesFollow)
{
    // The edit gives the file a new modification time. The current preset's record and the slot
    // that remembers the file must both take it over, or a later save would see the file as
    // changed by someone else.
    load (first);
    processor->getABSlotStore().switchToSlot (1); // slot A remembers the file at its old time
    const auto oldTime = processor->getABSlotStore().getSlotIdentity (0).lastWriteMs;
    ASSERT_EQ (oldTime, q19p::lastWriteTimeMs (first));

    edit (first, "Edited", "one");

    const auto newTime = q19p::lastWriteTimeMs (first);
    EXPECT_EQ (processor->getCurrentPresetTime(), newTime);
    EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (0).lastWriteMs, newTime);

    // The same panel and OK button now serve an ordinary save. The plain "Saved A" message shows
    // that no outside change was suspected, and the description read back is still the edited one.
    browser->openSavePanel (false);
    clickOk();
    EXPECT_EQ (status(), "Saved A (loading will set instances to DI)");
    EXPECT_EQ (banktest::readBack (first).description, "Edited");
}

TEST_F (DescriptionAndTags, editingTheDefaultKeepsItsWindowWidthAndValues)
{
    const auto defaultFile = q19p::getDefaultPresetFile();
    // Stored before the first read, so the width is already in the file when the edit rewrites it
    // and has to survive that.
    ASSERT_TRUE (q19p::storeDefaultWindowWidth (1000));
    const auto before = banktest::readBack (defaultFile);

    edit (defaultFile, "My own start", "init");

    const auto after = banktest::readBack (defaultFile);
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 1000);
    EXPECT_EQ (after.values, before.values);
    EXPECT_EQ (after.description, "My own start");
    EXPECT_EQ (after.tags, juce::StringArray ("init"));
}

TEST_F (DescriptionAndTags, anEditInTheFavouritesViewRefreshesTheRowsText)
{
    juce::String message;
    ASSERT_TRUE (q19p::toggleFavourite (first, message));
    browser->getLists().reloadFavourites();
    browser->getLists().showFavourites();
    // The row is picked directly because select() would show the file's folder and so leave the
    // favourites view.
    browser->getLists().selectFileRow (rowOf (first), true);
    browser->openEditDescription();
    savePanel().descriptionField.setText ("Starred words");
    clickOk();

    EXPECT_TRUE (browser->getLists().selectionText.contains ("Starred words"));
    // clickOk has already dispatched once. This second pass runs whatever is still queued, and the
    // selection must still be on the same file afterwards.
    dispatchPendingMessages();
    EXPECT_EQ (browser->getLists().selectedPath(), first.getFullPathName());
}
