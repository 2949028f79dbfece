/*
 * Drives the browser's tag menu, its tag edits and its star clicks against preset files on disk.
 * The TagMenu tests call the browser's menu functions directly, the TagMenuInWindow tests click
 * through a whole editor window, and both compare a menu as rows of text made by describe. A
 * typical test writes its presets, runs scanBank so that the menu can count their tags, acts, then
 * checks the status text and reads the files back. Where nothing may be written, treeOf is taken
 * before and after the action and compared.
 */
#include "browser/OpenBrowserFixture.h"
#include "presetbank/BankWriteSupport.h"

#include "editor/PluginEditor.h"
#include "gui-shared/WindowFit.h"
#include "presetbank/Favourites.h"

using namespace presettest;
using banktest::treeOf;

namespace
{
using Item = InlineMenu::Item;

// One menu row as text: id, text and its flags, so a whole menu compares at once.
juce::String describe (const Item& item)
{
    // Returns before the id and flags are looked at, so a separator compares as "----" whatever
    // else its item holds.
    if (item.separator)
        return "----";

    // The flags come in a fixed order, off, ticked, heading: a disabled heading with id 0 and the
    // text "Soft - tags" becomes "0 Soft - tags [off] [title]". The expected strings in the tests
    // depend on this order and on the single spaces.
    return juce::String (item.id) + " " + item.text + (item.enabled ? "" : " [off]") + (item.ticked ? " [x]" : "")
         + (item.heading ? " [title]" : "");
}

juce::StringArray describe (const InlineMenu::Page& items)
{
    juce::StringArray rows;
    for (const auto& item : items)
        rows.add (describe (item));
    return rows;
}

// Finds the button by its text among the browser's direct children, so it does not depend on the
// button's place in getActionButtons.
juce::TextButton& tagsButtonOf (QVBankBrowser& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "TAGS")
            return *button;

    // ADD_FAILURE marks the test as failed but does not stop it. A reference has to be returned
    // all the same, so the first action button stands in and the caller runs on with it.
    ADD_FAILURE() << "no TAGS button";
    return *browser.getActionButtons()[0];
}

// The browser here has no plug-in editor around it, so menus are built and chosen from by direct
// calls with a preset's path. The tests that need the menu on screen use TagMenuInWindow instead.
class TagMenu : public OpenBrowserFixture
{
protected:
    void SetUp() override
    {
        OpenBrowserFixture::SetUp();
        ASSERT_TRUE (q19p::saveFavourites ({})); // the stars of earlier tests live in the shared settings
        ASSERT_TRUE (q19p::getDefaultPresetFile().deleteFile()); // the factory Default's tags would count too
    }

    // Writes a preset with the given tags and returns its file, also when the write failed: the
    // check is an EXPECT because googletest's ASSERT macros cannot be used in a function that
    // returns a value. Call scanBank after the last file is written if the test looks at counts.
    juce::File writeTagged (const juce::String& relativePath, const juce::StringArray& tags, const juce::String& description = {})
    {
        auto preset = presetWith ({ { ParamIDs::trim, 1.0f } });
        preset.tags = tags;
        preset.description = description;
        const auto file = inBank (relativePath);
        EXPECT_TRUE (q19p::writePresetFile (file, preset, nullptr, {}, false));
        return file;
    }

    // The optional tagList receives the tags behind the rows in menu order. The tag at index i
    // belongs to the row with id 100 + i.
    juce::StringArray menuOf (const juce::File& file, juce::StringArray* tagList = nullptr)
    {
        InlineMenu::Page items;
        juce::StringArray tags;
        browser->buildTagMenu (file.getFullPathName(), items, tags);

        if (tagList != nullptr)
            *tagList = tags;

        return describe (items);
    }

    // Chooses the menu row that shows the tag.
    void choose (const juce::File& file, const juce::String& tag)
    {
        // The menu is built again for every choice, because a tag's id is its place in the current
        // list: with warm, bright and dark listed, dark is index 2 and id 102.
        InlineMenu::Page items;
        juce::StringArray tags;
        browser->buildTagMenu (file.getFullPathName(), items, tags);
        // Without this check a tag missing from the list would give indexOf -1 and so id 99, which
        // is no tag item; the choice would then do nothing and the test would fail further on for
        // a less clear reason.
        ASSERT_TRUE (tags.contains (tag)) << tag;
        browser->handleTagMenuChoice (file.getFullPathName(), tags, 100 + tags.indexOf (tag));
    }

    void load (const juce::File& file)
    {
        // The bank is listed again first, so that rowOf can find files written since the browser
        // opened.
        browser->refreshBank();
        browser->getLoader().loadPresetAt (rowOf (file), false);
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ (loadedPath(), file.getFullPathName());
    }

    juce::String status() { return browser->getStatus().getText(); }
};
} // namespace

//==============================================================================
TEST_F (TagMenu, listsThePresetsTagsTickedThenTheBanksMostUsedOnesWithTheirCounts)
{
    // The preset's own tags lead in the order they were written, although bright has the higher
    // count. Warm counts Soft, Bright 0 and Bright 1, which makes 3; bright counts Soft and the
    // four Bright files, which makes 5. The other tags follow by falling count, dark with 3 before
    // airy with 1.
    const auto preset = writeTagged ("Keys/Soft.Q19Preset", { "warm", "bright" });
    for (int i = 0; i < 4; ++i)
        writeTagged ("Bright " + juce::String (i) + ".Q19Preset", i < 2 ? juce::StringArray { "bright", "warm" } : juce::StringArray { "bright" });
    for (int i = 0; i < 3; ++i)
        writeTagged ("Dark " + juce::String (i) + ".Q19Preset", { "dark" });
    writeTagged ("Airy.Q19Preset", { "airy" });
    scanBank();

    juce::StringArray tagList;
    EXPECT_EQ (menuOf (preset, &tagList), juce::StringArray ({ "0 Soft - tags [off] [title]",
                                                               "100 warm  (3) [x]",
                                                               "101 bright  (5) [x]",
                                                               "102 dark  (3)",
                                                               "103 airy  (1)",
                                                               "----",
                                                               "1 New tag..." }));
    EXPECT_EQ (tagList, juce::StringArray ({ "warm", "bright", "dark", "airy" }));
}

TEST_F (TagMenu, aBankWithMoreTagsThanFitListsTwelveAndCountsTheRest)
{
    // Two tags of the preset itself plus tag03 to tag20, one on each of 18 other presets, make the
    // 20 tags named in the last row. Every count is 1, so the counts cannot decide the order of
    // the rows.
    const auto preset = writeTagged ("Soft.Q19Preset", { "tag01", "tag02" });
    // The numbers are padded to two digits so that the order of the texts is also the order of the
    // numbers; unpadded, "tag10" would sort before "tag3".
    for (int i = 3; i <= 20; ++i)
        writeTagged ("Other " + juce::String (i) + ".Q19Preset", { "tag" + juce::String (i).paddedLeft ('0', 2) });
    scanBank();

    const auto menu = menuOf (preset);
    juce::StringArray expected { "0 Soft - tags [off] [title]", "100 tag01  (1) [x]", "101 tag02  (1) [x]" };
    // Twelve rows less the two ticked ones leave tag03 to tag12, with ids from 99 + 3 = 102 to 99
    // + 12 = 111.
    for (int i = 3; i <= 12; ++i)
        expected.add (juce::String (99 + i) + " tag" + juce::String (i).paddedLeft ('0', 2) + "  (1)");
    // "More tags..." carries the same id 1 as "New tag...", so choosing either one takes the same
    // path in handleTagMenuChoice.
    expected.addArray ({ "----", "1 New tag...", "1 More tags... (20 in the bank)" });
    EXPECT_EQ (menu, expected);
}

TEST_F (TagMenu, countsFoldTheTagsAndShowTheFirstWrittenForm)
{
    // The three spellings count as one tag with 3 presets, shown as A1 has it. The tag of two
    // spaces in C1 must not get a row of its own.
    writeTagged ("A1.Q19Preset", { "Warm" });
    writeTagged ("B1.Q19Preset", { "warm" });
    writeTagged ("C1.Q19Preset", { "WARM", "  " });
    const auto preset = writeTagged ("D1.Q19Preset", {});
    scanBank();

    EXPECT_EQ (menuOf (preset), juce::StringArray ({ "0 D1 - tags [off] [title]", "100 Warm  (3)", "----", "1 New tag..." }));

    // The tag is stored in the form the menu shows, so picking a listed tag does not bring another
    // spelling into the bank.
    choose (preset, "Warm");
    EXPECT_EQ (banktest::readBack (preset).tags, juce::StringArray ("Warm"));
    EXPECT_EQ (status(), "\"Warm\" added to \"D1\".");
}

TEST_F (TagMenu, anUnreadablePresetGetsAMenuThatSaysSoAndATagChangeThatWritesNothing)
{
    // The file stays in place and keeps its name, so the menu still has its title "A"; only the
    // content can no longer be read. The menu then offers no "New tag..." row, just a disabled
    // message.
    ASSERT_TRUE (first.replaceWithText ("not a preset"));
    scanBank();
    EXPECT_EQ (menuOf (first), juce::StringArray ({ "0 A - tags [off] [title]", "0 (could not read that preset) [off]" }));

    const auto before = treeOf (root);
    browser->setPresetTag (first.getFullPathName(), "warm");
    EXPECT_EQ (status(), "Could not read that preset.");
    EXPECT_EQ (treeOf (root), before);
}

//==============================================================================
TEST_F (TagMenu, choosingATickedTagRemovesItAndAnUntickedOneAddsIt)
{
    // One and the same choice works as a switch: it removes a tag the preset has and adds one it
    // lacks. Dark can be chosen only because Other brings it into the bank's tags.
    const auto preset = writeTagged ("Soft.Q19Preset", { "warm", "bright" }, "Round");
    writeTagged ("Other.Q19Preset", { "dark" });
    scanBank();

    choose (preset, "warm");
    EXPECT_EQ (status(), "\"warm\" removed from \"Soft\".");
    EXPECT_EQ (banktest::readBack (preset).tags, juce::StringArray ("bright"));

    choose (preset, "dark");
    EXPECT_EQ (status(), "\"dark\" added to \"Soft\".");
    // An added tag goes to the end and the remaining ones keep their order. The description has to
    // come through both rewrites unchanged.
    EXPECT_EQ (banktest::readBack (preset).tags, juce::StringArray ({ "bright", "dark" }));
    EXPECT_EQ (banktest::readBack (preset).description, "Round");
    EXPECT_TRUE (banktest::temporariesInTree (treeOf (root)).isEmpty());
}

TEST_F (TagMenu, aTagChangeKeepsALongDescriptionWholeAndAnotherInstancesEditMadeMeanwhile)
{
    // Four letters repeated 250 times give 1000 characters, the same length for both texts, so
    // only the words tell whose description ended up in the file.
    const auto longText = [] (const char* word) { return juce::String::repeatedString (word, 250); };
    const auto preset = writeTagged ("Long.Q19Preset", { "warm" }, longText ("mine"));
    // The other instance's version is made as a real preset file, kept as bytes and deleted before
    // the scan, so that it neither shows in the bank nor adds to the count of warm.
    const auto theirsFile = writeTagged ("Theirs.Q19Preset", { "warm" }, longText ("them"));
    const auto theirs = banktest::readBytes (theirsFile);
    ASSERT_TRUE (theirsFile.deleteFile());
    writeTagged ("Other.Q19Preset", { "dark" });
    scanBank();

    bool edited = false;
    {
        // Another instance rewrites the description while this tag change writes.
        const q19p::ScopedFileStepHook race ([&] (q19p::FileStep step)
        {
            // std::exchange returns the old value, so the foreign write happens at the first open
            // step only. Repeating it at a later open could overwrite the result the test is about
            // to check. Returning true lets each step go ahead.
            if (step == q19p::FileStep::open && ! std::exchange (edited, true))
                preset.replaceWithData (theirs.getData(), theirs.getSize());
            return true;
        });
        choose (preset, "dark");
    }

    ASSERT_TRUE (edited);
    EXPECT_EQ (status(), "\"dark\" added to \"Long\".");
    // The note is looked up in the file's XML, so the comparison covers the full text as it is
    // stored.
    const auto document = q19p::loadPresetXml (preset);
    ASSERT_NE (document, nullptr);
    const auto* note = document->getChildByAttribute ("id", "qv_q19_presetnote");
    ASSERT_NE (note, nullptr);
    // Both edits must survive: the description the other instance wrote during the change, and
    // dark added behind warm. A tag change that wrote back the preset as it was read at first
    // would restore "mine" here.
    EXPECT_EQ (note->getStringAttribute ("value"), longText ("them"));
    EXPECT_EQ (banktest::readBack (preset).tags, juce::StringArray ({ "warm", "dark" }));
}

TEST_F (TagMenu, aTagThatBreaksARuleIsRefusedAndNothingIsWritten)
{
    // Full already holds the limit of twelve, so one more makes the 13 in the message. The
    // alphabet has 26 letters, 2 over the limit of 24. The other cases use the first preset, which
    // is far from the limit on the number of tags, so only the rule under test can refuse them.
    juce::StringArray twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.add ("t" + juce::String (i));
    const auto full = writeTagged ("Full.Q19Preset", twelve);

    const struct { const char* what; const juce::File file; const char* tag; const char* message; } cases[] = {
        { "a thirteenth tag", full, "extra", "That is 13 tags; the limit is 12." },
        { "a tag starting with #", first, "#warm", "A tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
        { "a tag too long", first, "abcdefghijklmnopqrstuvwxyz", "That tag is 2 characters too long (the limit is 24)." },
        { "a tag with a control character", first, "wa\trm", "A tag cannot contain control characters." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = treeOf (root);
        browser->setPresetTag (c.file.getFullPathName(), c.tag);
        EXPECT_EQ (status(), c.message);
        EXPECT_EQ (treeOf (root), before);
    }
}

TEST_F (TagMenu, aFailedRewriteLeavesTheFileAsItWasAndSaysWhy)
{
    // Each step of the write is made to fail in turn. The message is the same for each of them,
    // and the unchanged tree also shows that no half-written file was left behind.
    for (const auto& step : banktest::writeSteps)
    {
        SCOPED_TRACE (step.name);
        const auto before = treeOf (root);
        {
            // The hook lives only in this block, so the checks after it run with file steps
            // working again.
            const q19p::ScopedFileStepHook failing (banktest::failingAt (step.step));
            browser->setPresetTag (first.getFullPathName(), "warm");
        }
        EXPECT_EQ (status(), "Could not update that preset's tags.");
        EXPECT_EQ (treeOf (root), before);
    }

    // A read-only file has a message of its own, apart from the general one for a failed step,
    // because the user can do something about it.
    banktest::setOwnerWritable (first, false);
    const auto before = treeOf (root);
    browser->setPresetTag (first.getFullPathName(), "warm");
    EXPECT_EQ (status(), "\"A\" is locked (read-only). Unlock it, then save again.");
    EXPECT_EQ (treeOf (root), before);
    // The checks above are EXPECTs, so this line is reached even if one fails and the file does
    // not stay locked.
    banktest::setOwnerWritable (first, true);
}

TEST_F (TagMenu, nothingOutsideTheBankIsWrittenThroughALinkedPresetOrFolder)
{
    // The folder lies beside the bank, not in it, so a change that shows up here can only have
    // come through one of the links.
    const auto outside = root.getParentDirectory().getChildFile ("Outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    const auto target = outside.getChildFile ("Theirs.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (target, presetWith ({ { ParamIDs::trim, 1.0f } }), nullptr, {}, false));
    const auto link = inBank ("Linked.Q19Preset");
    ASSERT_TRUE (target.createSymbolicLink (link, false));
    const auto before = treeOf (outside);

    browser->setPresetTag (link.getFullPathName(), "warm");

    // The file behind the link is unchanged while the link's path now reads back with the tag, so
    // the bank has a copy of its own there in place of the shared content.
    EXPECT_EQ (treeOf (outside), before);
    EXPECT_EQ (banktest::readBack (link).tags, juce::StringArray ("warm"));

    // A folder swapped for a link to the outside after the menu was built: nothing is written there.
    ASSERT_TRUE (target.copyFileTo (outside.getChildFile ("A.Q19Preset")));
    ASSERT_TRUE (outside.createSymbolicLink (inBank ("Swapped"), false));
    // The snapshot is taken again because copying A into the folder changed it; comparing with the
    // earlier one would fail for that reason alone.
    const auto outsideNow = treeOf (outside);
    browser->setPresetTag (inBank ("Swapped/A.Q19Preset").getFullPathName(), "warm");
    EXPECT_EQ (status(), "Could not update that preset's tags.");
    EXPECT_EQ (treeOf (outside), outsideNow);
    // The folder is outside the bank, so the test removes it itself.
    outside.deleteRecursively();
}

TEST_F (TagMenu, aTagChangeOfTheLoadedPresetKeepsSaveFromCallingItChangedAndSlotTimesFollow)
{
    // Adding a tag rewrites the file and gives it a new time. The processor and the A/B slots
    // remember the time of the file they loaded, and a stale one would make the next save take the
    // file for one changed by somebody else.
    load (first);
    processor->getABSlotStore().switchToSlot (1); // slot A keeps the file at its old time
    processor->getABSlotStore().switchToSlot (0);

    browser->setPresetTag (first.getFullPathName(), "warm");

    // The expected time is read from the file after the change, so the test does not depend on the
    // clock or on how finely the disk stores times.
    const auto newTime = q19p::lastWriteTimeMs (first);
    EXPECT_EQ (processor->getCurrentPresetTime(), newTime);
    EXPECT_EQ (processor->getABSlotStore().getSlotIdentity (1).lastWriteMs, newTime);

    browser->openSavePanel (false);
    // triggerClick only posts the click; the save runs when the pending messages are dispatched.
    savePanel().okButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (status(), "Saved A (loading will set instances to DI)");
    // Saving over the preset must also keep the tag that was added after it was loaded.
    EXPECT_EQ (banktest::readBack (first).tags, juce::StringArray ("warm"));
}

//==============================================================================
TEST_F (TagMenu, newTagSelectsThePresetAndOpensItsDescriptionAndTags)
{
    browser->refreshBank();
    // Another preset is selected on purpose: the panel has to open for the preset the menu was
    // built for, and the selection has to move from A to B.
    browser->getLists().selectFileRow (rowOf (first), true);

    browser->handleTagMenuChoice (second.getFullPathName(), {}, 1);
    EXPECT_EQ (browser->getLists().selectedPath(), second.getFullPathName());
    EXPECT_TRUE (savePanel().isVisible());
    EXPECT_TRUE (browser->editingDescription);
    EXPECT_EQ (savePanel().nameField.getText(), "B");

    // A preset that left the list meanwhile: nothing else is opened in its place.
    browser->hideSavePanel();
    browser->handleTagMenuChoice (inBank ("Gone.Q19Preset").getFullPathName(), {}, 1);
    EXPECT_FALSE (savePanel().isVisible());
    EXPECT_EQ (status(), "Select a preset first, then EDIT DESCRIPTION AND TAGS.");
}

TEST_F (TagMenu, aChoiceOutsideTheTagItemsChangesNothing)
{
    scanBank();
    // With one tag in the list, 100 is the only id of a tag item. The ids tried are the heading's
    // 0, the unused 2, the neighbours 99 and 101 on both sides of the valid one, and a negative
    // number.
    juce::StringArray tagList { "warm" };
    const auto before = treeOf (root);

    for (const auto id : { 0, 2, 99, 101, -1 })
        browser->handleTagMenuChoice (first.getFullPathName(), tagList, id);

    EXPECT_EQ (treeOf (root), before);
    EXPECT_FALSE (savePanel().isVisible());
}

TEST_F (TagMenu, tagsWithoutASelectedPresetOrAWindowShowsNoMenu)
{
    scanBankOf (*browser); // the opening pass would report the fixture's writes as outside changes
    auto& lists = browser->getLists();
    // Row -1 takes the selection away, and clearing the status makes sure that the text checked
    // next comes from the click.
    lists.selectFileRow (-1, false);
    browser->getStatus().clear();
    auto& tags = tagsButtonOf (*browser);

    tags.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (status(), "Select a preset first; TAGS edits the tags of one preset.");

    // Without a plug-in window around the browser there is nowhere to show a menu: nothing happens.
    browser->getStatus().clear();
    lists.selectFileRow (rowOf (first), true);
    tags.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (status(), "");
}

//==============================================================================
namespace
{
// Puts a complete PluginEditor into a headless window, so that clicks, keys, focus and the
// window's timer take the same way as in a host.
class TagMenuInWindow : public PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        // A fixed screen area keeps the editor's size, and with it the places to click,
        // independent of the machine's own display.
        WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
        // Has to be saved before the editor is made, since the editor replaces it; TearDown puts
        // it back for the tests that follow in the same process.
        helpLineHook = helpLineEnabledHook(); // the window installs its own, process-wide
        ASSERT_TRUE (q19p::getDefaultPresetFile().deleteFile());
        preset = writePreset ("Soft.Q19Preset", { { ParamIDs::trim, 2.0f } });
        processor = makeProcessor();
        editor = std::make_unique<PluginEditor> (*processor);
        host.addAndMakeVisible (*editor);
    }

    void TearDown() override
    {
        // The host window does not own the editor, so the editor is taken out before it is
        // destroyed. The processor goes last because the editor was built on it.
        host.removeAllChildren();
        editor.reset();
        processor.reset();
        WindowFit::overrideUserArea (std::nullopt);
        helpLineEnabledHook() = helpLineHook;
        PresetFixture::TearDown();
    }

    std::function<bool()> helpLineHook;

    HeadlessWindow host { { 0, 0, 1500, 900 } };
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<PluginEditor> editor;
    juce::File preset;
};
} // namespace

TEST_F (TagMenuInWindow, theTagsButtonOpensTheMenuOfTheSelectedPresetBelowItselfAndNewTagOpensItsPanel)
{
    auto& browser = *editor->getBankBrowser();
    browser.setOpen (true);
    browser.refreshBank();
    browser.getLists().selectFileRow (browser.getLists().findFileRow (preset.getFullPathName()), true);

    auto* tags = &tagsButtonOf (browser);
    // getLocalArea converts from the button to the window through every parent and its scaling, so
    // the click lands on the button whatever the editor's scale is.
    host.click (host.getLocalArea (tags, tags->getLocalBounds()).getCentre());

    auto& menu = editor->getInlineMenu();
    ASSERT_TRUE (menu.isVisible());
    ASSERT_EQ (menu.getPages().size(), 1u);
    EXPECT_EQ (describe (menu.getPages()[0]), juce::StringArray ({ "0 Soft - tags [off] [title]", "----", "1 New tag..." }));

    // The menu opens where the button's lower-left corner is, in the window's logical space.
    const auto corner = editor->getLocalPoint (tags, juce::Point<int> (0, tags->getHeight())).toFloat();
    // A component's bounds do not include its own transform, so it is applied here before the two
    // corners are compared in the editor's space. The 2 pixels allow for rounding.
    const auto menuTopLeft = menu.getBounds().getTopLeft().toFloat().transformedBy (menu.getTransform());
    EXPECT_NEAR (menuTopLeft.x, corner.x, 2.0f);

    // "New tag..." opens the description-and-tags panel of that preset.
    menu.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
    // The rows are 0 for the title, 1 for the separator and 2 for "New tag...". The loop watches
    // the selected row instead of counting key presses, so it holds whether or not the keys skip
    // the first two.
    while (menu.getSelectedRow() < 2)
        menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    dispatchPendingMessages();

    EXPECT_TRUE (browser.editingDescription);
    EXPECT_EQ (browser.getSavePanel().nameField.getText(), "Soft");
}

// A search left for the folder view shows the loaded preset selected again, as opening the browser
// does, so every action on the selected preset acts on it instead of asking for a selection.
TEST_F (TagMenuInWindow, leavingTheSearchSelectsTheLoadedPresetForTheActionsOnTheSelectedOne)
{
    // The search word is this preset's name and not that of Soft, the loaded preset, so the
    // selection has to be brought back to Soft when the search ends.
    writePreset ("Warm.Q19Preset", { { ParamIDs::trim, 3.0f } });
    auto& browser = *editor->getBankBrowser();
    auto& search = browser.getSearchField();
    // Keys are sent to the window's peer and reach the component that has the focus, which is why
    // the steps below take the focus before they press a key.
    const auto press = [this] (const juce::KeyPress& key) { host.peer().handleKeyPress (key); };
    const auto clickOn = [this] (juce::Component& button) { host.click (host.getLocalArea (&button, button.getLocalBounds()).getCentre()); };

    const struct { const char* how; std::function<void()> leave; } leavings[] = {
        { "the search text deleted", [&] { search.setText ({}, true); dispatchPendingMessages(); } },
        { "Escape in the search field", [&] { search.grabKeyboardFocus(); press (juce::KeyPress (juce::KeyPress::escapeKey)); } },
    };

    // Each entry pairs an action with the trace it leaves when it worked on Soft. DELETE stops at
    // the question and is not confirmed, so the preset is still there for the next round.
    const struct { const char* what; std::function<void()> act; std::function<bool()> tookSoft; } actions[] = {
        { "TAGS", [&] { clickOn (tagsButtonOf (browser)); },
          [&] { return editor->getInlineMenu().isVisible() && describe (editor->getInlineMenu().getPages()[0][0]) == "0 Soft - tags [off] [title]"; } },
        { "RENAME", [&] { clickOn (*browser.getActionButtons()[3]); },
          [&] { return browser.renamingPreset && browser.getSavePanel().nameField.getText() == "Soft"; } },
        { "DELETE", [&] { clickOn (*browser.getActionButtons()[4]); },
          [&] { return browser.getWarningPanel().isVisible() && browser.getWarningPanel().getMessage() == "Delete \"Soft\"?"; } },
        { "Return in the preset list", [&] { browser.getFileList().grabKeyboardFocus(); press (juce::KeyPress (juce::KeyPress::returnKey)); },
          [&] { return ! browser.isVisible() && processor->getCurrentPresetName() == "Soft"; } },
    };

    for (const auto& leaving : leavings)
        for (const auto& action : actions)
        {
            SCOPED_TRACE (juce::String (leaving.how) + ", then " + action.what);
            // Both ways of leaving are combined with all four actions, eight rounds in one window.
            // Closing the menu and reopening the browser clears what the last round opened, so
            // that it cannot pass for the result of this one.
            editor->getInlineMenu().close();
            browser.setOpen (false);
            browser.setOpen (true);
            browser.getLoader().loadPresetAt (browser.getLists().findFileRow (preset.getFullPathName()), false);
            browser.getStatus().clear();

            search.setText ("warm", true);
            dispatchPendingMessages();
            // Checks that the search view was really entered; otherwise leaving it would prove
            // nothing.
            ASSERT_EQ (browser.getLists().categoryMode, BankLists::searchView);
            leaving.leave();
            ASSERT_EQ (browser.getLists().categoryMode, BankLists::folderView);
            EXPECT_EQ (browser.getLists().selectedPath(), preset.getFullPathName());

            action.act();
            dispatchPendingMessages();
            EXPECT_TRUE (action.tookSoft()) << browser.getStatus().getText();
        }
}

// The window's tick takes a new baseline over. A load from its own browser closed the save panel
// as it loaded, so a panel opened before the tick stays open; a session the host restores closes it.
TEST_F (TagMenuInWindow, aPanelOpenedRightAfterALoadStaysOpenWhenTheWindowTakesTheLoadOver)
{
    auto& browser = *editor->getBankBrowser();
    const auto row = [&browser, this] { return browser.getLists().findFileRow (preset.getFullPathName()); };
    const auto restoreSession = [this]
    {
        // The processor gets its own state back, so the settings stay the same and only the act of
        // restoring makes the new baseline.
        juce::MemoryBlock session;
        processor->getStateInformation (session);
        processor->setStateInformation (session.getData(), (int) session.getSize());
    };

    const struct { const char* newBaseline; std::function<void()> bring; bool panelStays; } cases[] = {
        { "a load from the browser", [&] { browser.getLoader().loadPresetAt (row(), false); }, true },
        { "a session restored by the host", restoreSession, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newBaseline);
        browser.setOpen (true);
        // This first tick takes over whatever baseline is still waiting, so the second one below
        // meets only the baseline brought by the case.
        editor->timerCallback (PluginEditor::windowTimer);

        c.bring();
        browser.getLists().selectFileRow (row(), true);
        host.click (host.getLocalArea (browser.getActionButtons()[3], browser.getActionButtons()[3]->getLocalBounds()).getCentre());
        ASSERT_TRUE (browser.renamingPreset) << browser.getStatus().getText();

        // The panel was opened between the load and this tick. It has to outlive a load from the
        // browser, but not a restored session.
        editor->timerCallback (PluginEditor::windowTimer);
        EXPECT_EQ (browser.getSavePanel().isVisible(), c.panelStays);
        EXPECT_EQ (browser.renamingPreset, c.panelStays);
        browser.setOpen (false);
    }
}

//==============================================================================
TEST_F (TagMenu, starsClickedInTwoInstancesAtOnceAreAllKeptAndAnUnstarredFavouriteLeavesTheView)
{
    // Two processors with a browser each share one settings file, as two instances of the plug-in
    // would.
    auto otherProcessor = freshProcessor();
    HeadlessWindow otherWindow { { 0, 0, 1160, 700 } };
    QVBankBrowser other (*otherProcessor);
    showOpen (otherWindow, other);

    const auto clickStar = [] (HeadlessWindow& in, QVBankBrowser& of, const juce::File& file)
    {
        auto& list = of.getFileList();
        const auto row = of.getLists().findFileRow (file.getFullPathName());
        // The row's position is relative to the list and the star box is relative to the row;
        // their sum is converted to the window's coordinates for the click.
        const auto inList = list.getRowPosition (row, true).getTopLeft() + QVBankBrowser::starBox (list.getRowHeight()).getCentre();
        in.click (in.getLocalPoint (&list, inList));
    };

    clickStar (window, *browser, first);
    clickStar (otherWindow, other, second);
    // The second browser was opened before A was starred. Storing its own list as it stood then
    // would drop A, so each click has to add its star to what the file holds now.
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "A.Q19Preset", "B.Q19Preset" }));
    EXPECT_EQ (status(), "\"A\" starred.");
    EXPECT_EQ (other.getStatus().getText(), "\"B\" starred.");

    // The first browser's favourites view lists both, and un-starring one removes its row.
    browser->getLists().reloadFavourites();
    // The first browser reads the stars again before it shows them, because B was starred through
    // the other one.
    browser->getLists().showFavourites();
    EXPECT_EQ (browser->getLists().fileRows, juce::StringArray (first.getFullPathName(), second.getFullPathName()));
    clickStar (window, *browser, second);
    EXPECT_EQ (status(), "\"B\" un-starred.");
    // The row is checked after the pending messages have run, while the status is already set by
    // the click itself.
    dispatchPendingMessages();
    EXPECT_EQ (browser->getLists().fileRows, juce::StringArray (first.getFullPathName()));

    // In the folder view the row stays, its star hollow.
    browser->getLists().selectFolder (0);
    clickStar (window, *browser, first);
    EXPECT_EQ (status(), "\"A\" un-starred.");
    EXPECT_NE (rowOf (first), -1);
    EXPECT_FALSE (browser->getLists().isRowFavourite (rowOf (first)));
    otherWindow.removeAllChildren();
}

TEST_F (TagMenu, aStarThatCannotBeStoredOrSavedSaysWhyAndLeavesTheStarsAsTheyWere)
{
    // The escaped backslash puts a single one into the file's name, which is a character the
    // favourites list cannot store.
    const auto odd = writeTagged ("Odd\\Name.Q19Preset", {});
    ASSERT_TRUE (q19p::saveFavourites ({ "B.Q19Preset" }));
    browser->refreshBank();
    // The preset must be listed even though it cannot be starred; with row -1 there would be no
    // star to click.
    ASSERT_GE (rowOf (odd), 0);

    const struct
    {
        const char* what;
        juce::File preset;
        bool saveFails;
        const char* message;
    } cases[] = {
        { "a name the favourites list cannot store", odd, false,
          "That preset cannot be starred: its name or its folder's name holds a character the favorites list cannot store "
          "(a line break or a backslash), or it is not inside the preset bank. Rename it to star it." },
        { "starring while the list cannot be saved", first, true,
          "The favorites list could not be saved (the disk reported an error). Nothing was changed; the stars are as they were." },
        { "un-starring while the list cannot be saved", second, true,
          "The favorites list could not be saved (the disk reported an error). Nothing was changed; the stars are as they were." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto row = rowOf (c.preset);
        const auto wasStarred = browser->getLists().isRowFavourite (row);
        {
            // The first case lets each file step through and is refused for its name alone. The
            // other two fail at the rename step, so the new list does not take the place of the
            // stored one.
            const q19p::ScopedFileStepHook failing ([&c] (q19p::FileStep step) { return ! c.saveFails || step != q19p::FileStep::rename; });
            const auto inList = files().getRowPosition (row, true).getTopLeft() + QVBankBrowser::starBox (files().getRowHeight()).getCentre();
            window.click (window.getLocalPoint (&files(), inList));
        }
        EXPECT_EQ (status(), c.message);
        EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ("B.Q19Preset"));
        // The star on screen must match the file again: hollow for Odd and A, filled for B, just
        // as before the click.
        EXPECT_EQ (browser->getLists().isRowFavourite (row), wasStarred);
    }
}
