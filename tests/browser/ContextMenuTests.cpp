// The context menus of the bank browser's two lists, opened in a real plug-in window by right
// clicks and long presses as the window system delivers them: their items in each view, where
// they open, and the choices that load a preset or show a folder in the file manager.

#include "browser/ContextMenuFixture.h"

#include "browser/BrowserPanels.h"

using namespace presettest;

// Each case table below holds a deferred action beside its expected result, so clicks and row
// positions are worked out when the case runs, against the list then on show. The fixture's
// folders are root, Empty, Pads and Pads/Deep, numbered 0 to 3; the folder list puts Favorites and
// Search first, so its rows are those numbers plus two. Menus are compared as text lines, or
// driven through choose() by item id, and the desktop opener's calls are read from launched. State
// carries over between the cases of one test, so several loops reset it first.
TEST_F (ContextMenus, thePresetMenuNamesTheRowOrTheViewAndOffersOnlyWhatFitsIt)
{
    const auto withRow = [] (const char* title, bool saveHere)
    {
        return lines ({ title, "1 Load preset", "-", saveHere ? "2 Save here..." : "2 Save here... (off)", "3 Rename...",
                        "7 Edit description and tags...", "8 Tags", "4 Delete", "-", "6 Save these settings as the startup default",
                        "5 Show in file manager" });
    };
    const auto withoutRow = [] (const char* title, bool saveHere)
    {
        return lines ({ title, "1 Load preset (off)", "-", saveHere ? "2 Save here..." : "2 Save here... (off)", "3 Rename... (off)",
                        "7 Edit description and tags... (off)", "8 Tags (off)", "4 Delete (off)", "-",
                        "6 Save these settings as the startup default", "5 Show in file manager" });
    };

    // Favourites are saved as bank-relative paths, and must be saved before the favourites view is
    // shown, or Soft would have no row there.
    ASSERT_TRUE (q19p::saveFavourites ({ "Pads/Soft.Q19Preset" }));
    const struct
    {
        const char* what;
        std::function<void()> showView;
        // A default File stands for a click below the rows and becomes row -1 in the loop.
        juce::File row; // none: the empty area
        juce::StringArray expected;
    } cases[] = {
        { "a preset of the root", [this] { lists().selectFolder (0); }, second, withRow ("# B", true) },
        { "the root's empty area", [this] { lists().selectFolder (0); }, {}, withoutRow ("# Presets", true) },
        { "a sub-folder's empty area", [this] { lists().selectFolder (2); }, {}, withoutRow ("# Pads", true) },
        { "a favourite", [this] { lists().showFavourites(); }, soft, withRow ("# Soft", false) },
        { "the favourites' empty area", [this] { lists().showFavourites(); }, {}, withoutRow ("# Favorites", false) },
        { "a search result", [this] { lists().showSearchResult ({ low.getFullPathName() }, 1); }, low, withRow ("# Low", false) },
        { "the search's empty area", [this] { lists().showSearchResult ({ low.getFullPathName() }, 1); }, {}, withoutRow ("# Search", false) },
    };

    for (const auto& c : cases)
    {
        c.showView();
        // The row is looked up after showView(), because the same preset can stand at a different
        // row in each view's list.
        EXPECT_EQ (linesOf (browser().buildPresetMenu (c.row == juce::File() ? -1 : rowOf (c.row))), c.expected) << c.what;
    }
}

// The count in the delete item includes presets in nested folders: Pads holds Soft and Deep/Low,
// so it says 2, while Deep says 1. With nothing to count, as in Empty, the bracket is left out
// altogether.
TEST_F (ContextMenus, theFolderMenuOffersRenameAndDeleteOnlyForSubFoldersAndCountsTheirPresets)
{
    const auto subFolder = [] (const char* title, const char* deleteItem)
    {
        return lines ({ title, "1 New folder...", "2 Rename folder...", deleteItem, "-", "4 Show in file manager" });
    };
    // Shared by the root's row and by -1, the empty area: both act on the whole bank, which can be
    // neither renamed nor deleted.
    const auto bank = lines ({ "# Preset bank", "1 New folder...", "-", "4 Show in file manager" });

    const struct
    {
        // A row of the folder list, not an index into folders: row 4 is Pads, which is folder 2.
        int row;
        juce::StringArray expected;
    } cases[] = {
        { 0, lines ({ "# Favorites", "4 Show preset bank in file manager" }) },
        { 1, lines ({ "# Search", "4 Show preset bank in file manager" }) },
        { 2, bank },
        { -1, bank },
        { 3, subFolder ("# Empty", "3 Delete folder...") }, // its one preset is hidden
        { 4, subFolder ("# Pads", "3 Delete folder (2 presets)...") },
        { 5, subFolder ("# Deep", "3 Delete folder (1 preset)...") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (linesOf (browser().buildFolderMenu (c.row)), c.expected) << c.row;
}

// Checks that a right click selects the row without loading it, and that the menu belongs to the
// editor rather than to a separate desktop window.
TEST_F (ContextMenus, aRightClickOnAPresetSelectsItAndOpensItsMenuInTheWindowWhereTheMouseIs)
{
    // Near the row's left end, where the menu fits beside the click.
    const auto at = fileRowPoint (second).withX (host.getLocalPoint (&files(), juce::Point<int> (8, 0)).x);
    rightClick (at);

    ASSERT_TRUE (menu().isVisible());
    EXPECT_EQ (menu().getParentComponent(), editor.get()) << "the window's own in-window menu";
    EXPECT_EQ (shownMenu()[0], "# B");
    EXPECT_EQ (files().getSelectedRow(), rowOf (second));
    EXPECT_EQ (loadedPath(), startupPath()) << "a right click loads nothing";

    // The menu's corner is the click, within one logical unit of the window's 580-wide space.
    const auto corner = host.getLocalPoint (&menu(), juce::Point<int>());
    // Host pixels per logical unit. Placement may be rounded to a whole unit, so the tolerance is
    // rounded up: an editor 1000 wide gives about 1.72, which allows 2 pixels.
    const auto unit = (float) editor->getWidth() / 580.0f;
    EXPECT_LE (std::abs (corner.x - at.x), (int) std::ceil (unit)) << corner.toString() << " for " << at.toString();
    EXPECT_LE (std::abs (corner.y - at.y), (int) std::ceil (unit)) << corner.toString() << " for " << at.toString();
}

// The cases form one sequence, and their order matters. Clicking Pads selects folder 2, holding
// Deep selects 3, and a click below the folders leaves 3 in place. Favorites changes only the
// mode, so currentFolder stays 3 until the root's row sets it back to 0.
TEST_F (ContextMenus, rightClicksAndLongPressesOnRowsAndEmptyAreasOpenTheListsMenus)
{
    // Calls the hold's timer callback directly instead of waiting, and does so between press and
    // release, while the button still counts as down.
    const auto holdFiles = [this] (juce::Point<int> at)
    {
        host.press (at);
        browser().getFileHold().timerCallback(); // the second has passed
        host.release (at);
    };
    const auto holdCats = [this] (juce::Point<int> at)
    {
        host.press (at);
        browser().getFolderHold().timerCallback();
        host.release (at);
    };

    const struct
    {
        const char* what;
        std::function<void()> act;
        const char* title;
        int mode;
        // The expected index into folders after the click, which is two less than the clicked row
        // for a real folder.
        int folder;
    } cases[] = {
        { "right click below the presets", [this] { rightClick (belowRows (host, files())); }, "# Presets", BankLists::folderView, 0 },
        { "long press below the presets", [&] { holdFiles (belowRows (host, files())); }, "# Presets", BankLists::folderView, 0 },
        { "right click on a sub-folder", [this] { rightClick (catsRowPoint (4)); }, "# Pads", BankLists::folderView, 2 },
        { "long press on a sub-folder", [&] { holdCats (catsRowPoint (5)); }, "# Deep", BankLists::folderView, 3 },
        { "right click below the folders", [this] { rightClick (belowRows (host, cats())); }, "# Preset bank", BankLists::folderView, 3 },
        { "long press below the folders", [&] { holdCats (belowRows (host, cats())); }, "# Preset bank", BankLists::folderView, 3 },
        { "right click on Favorites", [this] { rightClick (catsRowPoint (0)); }, "# Favorites", BankLists::favouritesView, 3 },
        { "right click below the favourites", [this] { rightClick (belowRows (host, files())); }, "# Favorites", BankLists::favouritesView, 3 },
        { "right click on the root", [this] { rightClick (catsRowPoint (2)); }, "# Preset bank", BankLists::folderView, 0 },
    };

    for (const auto& c : cases)
    {
        // Closes the previous case's menu, so that a click that opens nothing can't pass on a
        // leftover one. shownMenu() is then empty, and its first line reads as an empty string
        // that matches no title.
        menu().close();
        c.act();
        EXPECT_EQ (shownMenu()[0], c.title) << c.what;
        EXPECT_EQ (lists().categoryMode, c.mode) << c.what << ": the click's own action came first";
        EXPECT_EQ (lists().currentFolder, c.folder) << c.what;
    }

    EXPECT_EQ (loadedPath(), startupPath());
}

// The menu has to remember the preset, not its row. AA sorts between A and B, so B moves down one
// row while its menu is open, and a choice bound to the old row would load AA instead.
TEST_F (ContextMenus, loadPresetLoadsThePresetTheMenuWasOpenedForWhereverItsRowMovedAndClosesTheBrowser)
{
    rightClick (fileRowPoint (second));
    const auto rowWas = rowOf (second);
    writePreset ("AA.Q19Preset", { { ParamIDs::trim, 5.0f } });
    browser().refreshBank();
    ASSERT_EQ (rowOf (second), rowWas + 1);

    choose (1);
    EXPECT_EQ (loadedPath(), second.getFullPathName());
    EXPECT_FALSE (browser().isVisible());
}

// Each case opens the menu on B, changes the bank or the view behind it, and only then chooses.
// The choice must leave a message, load nothing, open no panel and keep the browser open.
TEST_F (ContextMenus, aChoiceForAPresetThatLeftTheListIsReportedAndDoesNothing)
{
    // A failed ASSERT_TRUE leaves only this lambda, not the test around it.
    const auto deleteIt = [this] { ASSERT_TRUE (second.deleteFile()); };
    // The path still exists here but is a directory, so a check for mere existence would not be
    // enough to refuse the load.
    const auto folderInItsPlace = [this] { ASSERT_TRUE (second.deleteFile() && second.createDirectory().wasOk()); };
    // B stays on disk, but SetUp saved an empty favourites list, so it has no row in this view.
    // This case expects a different message from the deleted file.
    const auto favouritesShown = [this] { lists().showFavourites(); };

    const struct
    {
        const char* what;
        std::function<void()> change;
        int id;
        const char* message;
    } cases[] = {
        { "load, file deleted", deleteIt, 1, "Moved or vanished; nothing loaded." },
        { "load, folder in its place", folderInItsPlace, 1, "Moved or vanished; nothing loaded." },
        { "load, another view shown", favouritesShown, 1, "Could not read that file." },
        { "rename, file deleted", deleteIt, 3, "Moved or vanished; nothing renamed." },
        { "delete, file deleted", deleteIt, 4, "Moved or vanished; nothing deleted." },
        { "edit, file deleted", deleteIt, 7, "Moved or vanished; nothing changed." },
    };

    for (const auto& c : cases)
    {
        // Puts back what an earlier case changed: the favourites view, the status text and B
        // itself. Without clearing the status, the second case could pass on the first one's
        // identical message.
        lists().selectFolder (0);
        browser().getStatus().clear();
        second = writePreset ("B.Q19Preset", { { ParamIDs::trim, 4.0f } });
        browser().refreshBank();
        rightClick (fileRowPoint (second));

        c.change();
        // Refreshes while the menu is still open, so the choice meets a list that already reflects
        // the change.
        browser().refreshBank();
        choose (c.id);

        EXPECT_EQ (status(), c.message) << c.what;
        EXPECT_EQ (loadedPath(), startupPath()) << c.what;
        EXPECT_TRUE (browser().isVisible()) << c.what;
        EXPECT_FALSE (browser().isInlinePanelVisible()) << c.what;
        // Recursive because B may be a directory by now, and the next case has to write a preset
        // file at the same path.
        second.deleteRecursively();
    }
}

TEST_F (ContextMenus, saveHereOpensTheSavePanelForANewPreset)
{
    rightClick (belowRows (host, files()));
    choose (2);
    EXPECT_TRUE (browser().getSavePanel().isVisible());
    // A visible panel alone would not show which job it is open for, so all three flags for its
    // other uses must be off.
    EXPECT_FALSE (browser().renamingPreset || browser().editingDescription || browser().folderPanel);
}

// A preset's row leads to the folder that holds it, even from the favourites, where Soft still
// leads to Pads. Empty areas lead to the folder on view, and views without a folder of their own
// fall back to the bank's root.
TEST_F (ContextMenus, showInFileManagerHandsTheDesktopsOpenerTheFolderOfTheRowOrOfTheView)
{
    ASSERT_TRUE (q19p::saveFavourites ({ "Pads/Soft.Q19Preset" }));
    const auto pads = inBank ("Pads").getFullPathName();

    const struct
    {
        const char* what;
        std::function<void()> open;
        // The same action has a different id in each menu: 5 in the preset menu, 4 in the folder
        // menu.
        int id;
        juce::String expected;
    } cases[] = {
        { "a preset in a sub-folder", [this] { lists().selectFolder (2); rightClick (fileRowPoint (soft)); }, 5, pads },
        { "a sub-folder's empty area", [this] { lists().selectFolder (2); rightClick (belowRows (host, files())); }, 5, pads },
        { "a favourite", [this] { lists().showFavourites(); rightClick (fileRowPoint (soft)); }, 5, pads },
        { "the favourites' empty area", [this] { lists().showFavourites(); rightClick (belowRows (host, files())); }, 5, root.getFullPathName() },
        { "the search's empty area", [this] { lists().showSearchResult ({}, 0); rightClick (belowRows (host, files())); }, 5, root.getFullPathName() },
        { "a sub-sub-folder", [this] { rightClick (catsRowPoint (5)); }, 4, low.getParentDirectory().getFullPathName() },
        { "the root row", [this] { rightClick (catsRowPoint (2)); }, 4, root.getFullPathName() },
        { "below the folders", [this] { rightClick (belowRows (host, cats())); }, 4, root.getFullPathName() },
        { "Favorites", [this] { rightClick (catsRowPoint (0)); }, 4, root.getFullPathName() },
        { "Search", [this] { rightClick (catsRowPoint (1)); }, 4, root.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        // Cleared for each case, so the comparison below also proves that exactly one launch was
        // made.
        launched.clear();
        c.open();
        choose (c.id);
        EXPECT_EQ (launched, juce::StringArray ("xdg-open|" + c.expected)) << c.what;
    }
}

TEST_F (ContextMenus, withoutTheDesktopOpenerShowInFileManagerSaysWhatWasNotShownAndWhy)
{
    // Sets the result the recorder gives for a launch. The attempt is still recorded, and the
    // message joins the folder's short name, not the preset's, with this reason.
    outcome = juce::Result::fail ("xdg-open is not installed");
    lists().selectFolder (2);
    rightClick (fileRowPoint (soft));
    choose (5);

    EXPECT_EQ (launched.size(), 1);
    EXPECT_EQ (status(), "Could not show \"Pads\" in the file manager: xdg-open is not installed.");
}

// Calls the choice handlers directly with paths that the menus of this bank would not supply: a
// folder outside, a link to it, a path that climbs out with "..", a folder that doesn't exist and
// a relative path.
TEST_F (ContextMenus, theFileManagerIsNeverAskedToOpenAnythingButAFolderOfTheBank)
{
    // Really created, beside the root, so that a refusal can't be put down to the folder being
    // absent.
    const auto outside = root.getParentDirectory().getChildFile ("Outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    const auto link = inBank ("Link");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    const auto gone = inBank ("Gone");

    for (const auto& folder : { outside.getFullPathName(), link.getFullPathName(), root.getFullPathName() + "/../Outside",
                                gone.getFullPathName(), juce::String ("Pads") })
    {
        browser().handleFolderMenuChoice (4, folder, true);
        browser().handlePresetMenuChoice (5, {}, folder, false);
        // Here the folder has to be derived from the preset's path, so the same refusal is checked
        // for a parent folder as for one passed in directly.
        browser().handlePresetMenuChoice (5, folder + "/X.Q19Preset", {}, true);
        EXPECT_TRUE (launched.isEmpty()) << folder;
    }

    browser().handleBankMenuChoice (1);
    EXPECT_TRUE (launched.isEmpty()) << "the bank menu has one item";
    // The counterpart to the refusals: the root itself does reach the recorder, so the empty
    // results above mean that the calls were refused, not that nothing was being recorded.
    browser().handleBankMenuChoice (4);
    EXPECT_EQ (launched, juce::StringArray ("xdg-open|" + root.getFullPathName()));
    outside.deleteRecursively();
}

// A browser placed straight in a window has no editor above it to supply the in-window menu. The
// right click must still select the row, and must neither open the fixture editor's menu nor add
// one to the browser.
TEST_F (ContextMenus, withoutAPluginWindowNoMenuOpens)
{
    QVBankBrowser alone (*processor);
    HeadlessWindow window { { 0, 0, 1160, 700 } };
    window.addChildComponent (alone);
    // Size and opening come before the row's position is read, since the click point is computed
    // from the laid-out list.
    alone.setBounds (12, 56, 1137, 581);
    alone.setOpen (true);
    const auto& list = alone.getFileList();
    const auto point = window.getLocalArea (&list, list.getRowPosition (0, true)).getCentre();

    window.quickClick (point, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (alone.getFileList().getSelectedRow(), 0);
    EXPECT_FALSE (menu().isVisible());

    for (auto* child : alone.getChildren())
        EXPECT_EQ (dynamic_cast<InlineMenu*> (child), nullptr);

    // The window doesn't own the browser, which is a local of this test, so it is detached before
    // either is destroyed.
    window.removeChildComponent (&alone);
}
