// Working the bank browser from the keyboard: keys go to the real lists, the search field and the
// browser as JUCE delivers them, with and without a panel open.

#include "browser/OpenBrowserFixture.h"

using namespace presettest;

namespace
{
// A KeyPress compares its modifiers as well as its key code, so Shift+Tab and Shift+Return are
// keys of their own here and do not match tab and enter.
const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey), up (juce::KeyPress::upKey),
    down (juce::KeyPress::downKey), left (juce::KeyPress::leftKey), right (juce::KeyPress::rightKey), tab (juce::KeyPress::tabKey),
    backTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0),
    shiftReturn (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0);

// Each test puts the focus somewhere, sends a key with press() and then looks at what changed: the
// focus, the selected row, the loaded path or the panels. The helpers below set up the starting
// point without loading a preset.
class BrowserKeys : public OpenBrowserFixture
{
protected:
    // Row -1 leaves the list focused with nothing selected. The selection made here loads nothing
    // by itself, so a path found in loadedPath() afterwards comes from the key.
    void selectFile (int row)
    {
        browser->getLists().selectFileRow (row, false);
        files().grabKeyboardFocus();
    }

    // The ASSERT only leaves this helper, not the test that called it; a failure is recorded but
    // the caller runs on.
    void showEmptyFolder()
    {
        auto& lists = browser->getLists();
        lists.selectFolder (lists.findFolderIndex (inBank ("Empty").getFullPathName()));
        ASSERT_TRUE (lists.fileRows.isEmpty());
    }
};
} // namespace

//============================================================================== no panel open
TEST_F (BrowserKeys, escapeInTheSearchFieldClearsItsTextFirstAndThenClosesTheBrowser)
{
    // Escape has two meanings in this field, tried in order: while there is text it is used up by
    // clearing it, and only an empty field lets it close the browser.
    search().grabKeyboardFocus();
    search().setText ("warm", false);

    EXPECT_TRUE (press (escape));
    EXPECT_EQ (search().getText(), "");
    EXPECT_TRUE (browser->isVisible());

    EXPECT_TRUE (press (escape));
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (BrowserKeys, returnOrDownInTheSearchFieldGoesToTheFirstResultAndOtherKeysEdit)
{
    for (const auto& key : { enter, down })
    {
        // Both keys start from no selection and the focus in the search field; otherwise the
        // second pass would find row 0 already selected by the first.
        browser->getLists().selectFileRow (-1, false);
        search().grabKeyboardFocus();
        EXPECT_TRUE (press (key));
        EXPECT_EQ (focused(), &files());
        EXPECT_EQ (files().getSelectedRow(), 0);
        EXPECT_EQ (loadedPath(), "") << "going to the list loads nothing";
    }

    search().grabKeyboardFocus();
    // The text character, the third argument, is what the editor inserts; a key code alone would
    // type nothing.
    EXPECT_TRUE (press (juce::KeyPress ('w', {}, 'w')));
    EXPECT_EQ (search().getText(), "w");
}

TEST_F (BrowserKeys, upFromTheFirstSearchResultGoesToTheSearchFieldButMovesWithinAFolder)
{
    // Results are given as the paths to show and the total number of matches. A search result
    // hands Up over to the search field from its first row, while a folder keeps it in the list.
    browser->getLists().showSearchResult ({ second.getFullPathName(), third.getFullPathName() }, 2);
    selectFile (0);
    EXPECT_TRUE (press (up));
    EXPECT_EQ (focused(), &search());

    browser->getLists().showSearchResult ({}, 0);
    files().grabKeyboardFocus();
    EXPECT_TRUE (press (up)) << "an empty result list also hands over";
    EXPECT_EQ (focused(), &search());

    // The same key from row 1 of a folder moves to row 0, and a further Up changes neither row nor
    // focus.
    browser->getLists().selectFolder (0);
    selectFile (1);
    EXPECT_TRUE (press (up));
    EXPECT_EQ (files().getSelectedRow(), 0);
    EXPECT_EQ (focused(), &files());

    press (up);
    EXPECT_EQ (files().getSelectedRow(), 0) << "the first row of a folder stays";
    EXPECT_EQ (focused(), &files());
}

TEST_F (BrowserKeys, cursorKeysLoadEachPresetAndKeepTheBrowserOpenWhileReturnLoadsAndCloses)
{
    // Relies on the fixture's three presets standing in consecutive rows. Down, Down, Up then
    // loads second, third and second again, one load for each move.
    selectFile (rowOf (first));
    press (down);
    EXPECT_EQ (loadedPath(), second.getFullPathName());
    press (down);
    EXPECT_EQ (loadedPath(), third.getFullPathName());
    press (up);
    EXPECT_EQ (loadedPath(), second.getFullPathName());
    EXPECT_TRUE (browser->isVisible());

    // Starting again from first makes the load visible: second was the loaded preset before
    // Return.
    selectFile (rowOf (first));
    EXPECT_TRUE (press (enter));
    EXPECT_EQ (loadedPath(), first.getFullPathName());
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (BrowserKeys, returnWithoutASelectedPresetLoadsNothingAndSaysWhy)
{
    struct Case
    {
        bool emptyFolder;
        juce::String status;
    };

    // The empty folder comes last on purpose: it is still shown after the loop, where the step
    // from the folder list needs a preset list with no rows.
    for (const auto& c : { Case { false, "Select a preset first." }, Case { true, "No preset here to load." } })
    {
        if (c.emptyFolder)
            showEmptyFolder();

        selectFile (-1);
        EXPECT_TRUE (press (enter));
        EXPECT_EQ (loadedPath(), "");
        EXPECT_TRUE (browser->isVisible());
        EXPECT_EQ (browser->getHintText(), c.status);
    }

    // Right moves the focus even when there is nothing to load, and the reason is then given in
    // the hint line.
    cats().grabKeyboardFocus();
    EXPECT_TRUE (press (right));
    EXPECT_EQ (focused(), &files());
    EXPECT_EQ (loadedPath(), "");
    EXPECT_EQ (browser->getHintText(), "No preset here to load.") << "from the folders into an empty list";
}

TEST_F (BrowserKeys, rightOrReturnInTheFoldersGoesToThePresetsAndLoadsTheSelectedOne)
{
    for (const auto& key : { right, enter })
    {
        // Forgetting the loaded file makes each key prove its own load; without it the second pass
        // would find the path left by the first.
        processor->forgetCurrentPresetFile();
        browser->getLists().selectFileRow (rowOf (second), false);
        cats().grabKeyboardFocus();
        // Set to the opposite of what is expected, so that the key has to change it.
        browser->getLists().folderIsTarget = true;

        EXPECT_TRUE (press (key));
        EXPECT_EQ (focused(), &files());
        EXPECT_EQ (loadedPath(), second.getFullPathName());
        EXPECT_FALSE (browser->getLists().folderIsTarget);
        EXPECT_TRUE (browser->isVisible());
    }
}

// Two views have rows of their own above the folders: favourites is row 0, the search result row
// 1, and the bank's root folder row 2. Left must pick the row of whichever view the preset list is
// showing.
TEST_F (BrowserKeys, leftFromThePresetsHighlightsTheShownViewInTheFolders)
{
    struct Case
    {
        const char* view;
        std::function<void()> show;
        int folderRow;
    };

    auto& lists = browser->getLists();
    const Case cases[] = {
        { "folder", [&lists, this] { lists.selectFolder (lists.findFolderIndex (root.getFullPathName())); }, 2 },
        { "favourites", [&lists] { lists.showFavourites(); }, 0 },
        { "search", [&lists, this] { lists.showSearchResult ({ first.getFullPathName() }, 1); }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.view);
        c.show();
        // Clears the row that showing the view may have selected, so the row checked below was
        // chosen by the key.
        cats().deselectAllRows();
        lists.folderIsTarget = false;
        // A view may have no presets, as favourites can, and then there is no row 0 to select.
        selectFile (lists.fileRows.isEmpty() ? -1 : 0);

        EXPECT_TRUE (press (left));
        EXPECT_EQ (focused(), &cats());
        EXPECT_EQ (cats().getSelectedRow(), c.folderRow);
        EXPECT_EQ (files().getNumSelectedRows(), 0);
        EXPECT_TRUE (lists.folderIsTarget);
    }
}

// Delete acts on a folder or a preset depending on folderIsTarget. An empty preset list has no
// preset to delete, so the key turns to the folder shown there.
TEST_F (BrowserKeys, deleteTargetsTheFolderFromTheFoldersAndFromAnEmptyPresetList)
{
    struct Case
    {
        const char* from;
        bool emptyFolder;
        std::function<juce::Component&()> source;
        bool folderIsTarget;
    };

    const Case cases[] = {
        { "presets", false, [this]() -> juce::Component& { return files(); }, false },
        { "empty presets", true, [this]() -> juce::Component& { return files(); }, true },
        { "folders", false, [this]() -> juce::Component& { return cats(); }, true },
    };

    for (const auto& c : cases)
    {
        for (const auto key : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
        {
            SCOPED_TRACE (c.from);
            // Returns to folder 0 on each pass, because the case before may have left the empty
            // folder on show.
            browser->getLists().selectFolder (0);

            if (c.emptyFolder)
                showEmptyFolder();

            // Starting from the wrong value shows that the key sets the target itself rather than
            // keeping what an earlier click or key left.
            browser->getLists().folderIsTarget = ! c.folderIsTarget;
            c.source().grabKeyboardFocus();
            EXPECT_TRUE (press (juce::KeyPress (key)));
            EXPECT_EQ (browser->getLists().folderIsTarget, c.folderIsTarget);

            // The key went on to DELETE; its question is answered no for the next key.
            if (warning().isVisible())
                warning().onCancel();
        }
    }
}

TEST_F (BrowserKeys, ctrlSOpensSaveAndCtrlShiftSOpensSaveAsInEitherLetterCase)
{
    struct Case
    {
        int letter;
        juce::ModifierKeys mods;
        bool fixedName;
    };

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    browser->getLoader().loadPresetAt (0, false); // SAVE needs a loaded preset to write over

    // Shift alone decides between the two: an upper case letter without Shift, as Caps Lock gives,
    // is still SAVE. SAVE fixes the name and so starts in the description; SAVE AS starts in the
    // name.
    for (const auto& c : { Case { 's', ctrl, true }, Case { 'S', ctrl, true }, Case { 'S', ctrl | shift, false }, Case { 's', ctrl | shift, false } })
    {
        // Closes the panel of the previous pass, so the panel seen below was opened by this key.
        browser->hideSavePanel();
        selectFile (0);
        EXPECT_TRUE (press (juce::KeyPress (c.letter, c.mods, 0)));
        EXPECT_TRUE (savePanel().isVisible());
        EXPECT_EQ (savePanel().nameField.isReadOnly(), c.fixedName);
        EXPECT_EQ (focused(), c.fixedName ? &savePanel().descriptionField : &savePanel().nameField);
    }
}

TEST_F (BrowserKeys, escapeAnywhereElseClosesTheBrowserAndAHiddenBrowserTakesNoKey)
{
    selectFile (0);
    EXPECT_TRUE (press (escape));
    EXPECT_FALSE (browser->isVisible());

    // The handlers are called directly, since a hidden component cannot hold the focus. Returning
    // false leaves the key to whoever is next in line, such as the host's window.
    for (const auto& key : { escape, enter, down, tab })
    {
        EXPECT_FALSE (browser->keyPressed (key));
        EXPECT_FALSE (browser->handleKey (key, &files()));
    }
}

//============================================================================== panels open
TEST_F (BrowserKeys, inTheSavePanelReturnConfirmsShiftReturnDoesNothingAndEscapeCloses)
{
    int confirms = 0;
    browser->openSavePanel (true);
    // Replaces the handler that opening the panel relies on, so a confirmation is only counted and
    // nothing is written to the bank.
    savePanel().okButton.onClick = [&confirms] { ++confirms; };

    savePanel().nameField.grabKeyboardFocus();
    // Shift+Return is reported as used although it confirms nothing, which keeps it from
    // travelling on to other components.
    EXPECT_TRUE (press (shiftReturn));
    EXPECT_EQ (confirms, 0);
    EXPECT_TRUE (press (enter));
    EXPECT_EQ (confirms, 1);

    savePanel().tagsField.grabKeyboardFocus();
    EXPECT_TRUE (press (enter));
    EXPECT_EQ (confirms, 2);

    // The description takes several lines, so Return belongs to the text there; the name and the
    // tags are single lines and let it confirm.
    savePanel().descriptionField.grabKeyboardFocus();
    EXPECT_TRUE (press (enter));
    EXPECT_EQ (confirms, 2) << "Return in the description starts a new line";
    EXPECT_EQ (savePanel().descriptionField.getText(), "\n");

    // Set by hand to show that closing the panel also ends a rename; a flag left standing would
    // carry over to the next save.
    browser->renamingPreset = true;
    EXPECT_TRUE (press (escape));
    EXPECT_FALSE (savePanel().isVisible());
    EXPECT_FALSE (browser->renamingPreset);
    EXPECT_TRUE (browser->isVisible()) << "Escape closes the panel, not the browser";
}

TEST_F (BrowserKeys, theConfirmationPanelSwallowsEveryKeyButTabReturnAndEscape)
{
    int confirms = 0;
    browser->showWarning ("Delete \"A\"?", [&confirms] { ++confirms; });
    // A selected row with the focus in the list is the state in which these keys would otherwise
    // load, move or delete, so the checks below are not met by accident.
    selectFile (0);

    for (const auto& key : { down, up, left, right, juce::KeyPress ('q', {}, 'q'), juce::KeyPress (juce::KeyPress::deleteKey),
                             juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0) })
    {
        EXPECT_TRUE (press (key)) << key.getTextDescription();
        EXPECT_TRUE (warning().isVisible()) << key.getTextDescription();
    }

    EXPECT_EQ (loadedPath(), "");
    EXPECT_FALSE (savePanel().isVisible());
    // While the panel is open, changes of key state are claimed too, and they are let go again
    // once it closes.
    EXPECT_TRUE (browser->keyStateChanged (true));

    EXPECT_TRUE (press (escape));
    EXPECT_FALSE (warning().isVisible());
    EXPECT_EQ (confirms, 0);
    EXPECT_FALSE (browser->keyStateChanged (true));

    // Escape closed the first question without running its callback, so it is asked again. Return
    // runs the callback once and hides the panel, but leaves the browser open.
    browser->showWarning ("Delete \"A\"?", [&confirms] { ++confirms; });
    EXPECT_TRUE (press (enter));
    EXPECT_FALSE (warning().isVisible());
    EXPECT_EQ (confirms, 1);
    EXPECT_TRUE (browser->isVisible());
}

TEST_F (BrowserKeys, tabCyclesThroughThePanelAndWrapsBothWays)
{
    browser->openSavePanel (true);
    // The toggle is shown so that the cycle has all six stops.
    savePanel().roleToggle.setVisible (true);
    auto& p = savePanel();
    const std::vector<juce::Component*> order { &p.nameField, &p.descriptionField, &p.tagsField, &p.roleToggle, &p.okButton, &p.cancelButton };

    p.nameField.grabKeyboardFocus();

    // Going up to and including order.size() adds the wrap: at i = 6 the index 6 % 6 is 0, the
    // name field again.
    for (size_t i = 1; i <= order.size(); ++i)
    {
        EXPECT_TRUE (press (tab));
        EXPECT_EQ (focused(), order[i % order.size()]) << i;
    }

    // The focus is on the name here, so the first step back wraps to CANCEL, index 5. The test i--
    // > 0 ends the loop at 0 without taking the unsigned counter below it.
    for (size_t i = order.size(); i-- > 0;)
    {
        EXPECT_TRUE (press (backTab));
        EXPECT_EQ (focused(), order[i]) << i;
    }

    // The loop ended on the name field; one more step back reaches CANCEL for the space bar.
    press (backTab);
    ASSERT_EQ (focused(), &p.cancelButton);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    // The click is posted as a message, so the panel is still open until the queue has run.
    dispatchPendingMessages();
    EXPECT_FALSE (p.isVisible()) << "space pressed CANCEL";
    EXPECT_FALSE (p.okButton.getWantsKeyboardFocus()) << "the buttons stop wanting the focus once their panel hides";
}

TEST_F (BrowserKeys, tabSkipsReadOnlyDisabledAndHiddenFields)
{
    browser->getLoader().loadPresetAt (0, false);
    browser->openSavePanel (false);
    auto& p = savePanel();
    // With this, each reason to skip a field occurs once: the name is read-only, the tags are
    // disabled and the toggle is hidden. Description, OK and CANCEL remain in the cycle.
    p.tagsField.setEnabled (false);
    ASSERT_TRUE (p.nameField.isReadOnly());
    ASSERT_FALSE (p.roleToggle.isVisible());

    p.descriptionField.grabKeyboardFocus();
    press (tab);
    EXPECT_EQ (focused(), &p.okButton);
    press (tab);
    EXPECT_EQ (focused(), &p.cancelButton);
    press (tab);
    EXPECT_EQ (focused(), &p.descriptionField) << "wraps past the fixed name";
    press (backTab);
    EXPECT_EQ (focused(), &p.cancelButton);
}

TEST_F (BrowserKeys, tabInTheConfirmationPanelAlternatesItsButtonsFromLeftToRight)
{
    browser->showWarning ("Sure?", {});
    auto& w = warning();
    // With no current button, going forward enters at the first and going backward at the last.
    // That is why the first Tab below lands on OK although no button was focused by the test.
    EXPECT_EQ (browser->nextPanelFocus (nullptr, true), &w.okButton);
    EXPECT_EQ (browser->nextPanelFocus (nullptr, false), &w.cancelButton);

    press (tab);
    EXPECT_EQ (focused(), &w.okButton);
    press (tab);
    EXPECT_EQ (focused(), &w.cancelButton);
    press (tab);
    EXPECT_EQ (focused(), &w.okButton);
    press (backTab);
    EXPECT_EQ (focused(), &w.cancelButton);
}
