// What the menus' choices and the drops onto folder rows start: the browser's own actions, reached
// through a plug-in window's browser, which refuse whatever the bank does not hold.

#include "browser/BrowserPanels.h"
#include "browser/ContextMenuFixture.h"
#include "presetbank/BankTree.h"

using namespace presettest;
using banktest::treeOf;

using MenuActions = ContextMenus;

// Each drop names something that is not a real entry of the bank, and the tree of the root's
// parent is compared before and after. Since that tree takes in both the bank and the outside
// entries, a move in either direction would show.
TEST_F (MenuActions, dropsOnFolderRowsNamingWhatTheBankDoesNotHoldMoveNothing)
{
    const auto parent = root.getParentDirectory();
    const auto outsidePreset = parent.getChildFile ("Outside.Q19Preset");
    const auto outsideFolder = parent.getChildFile ("Outside");
    ASSERT_TRUE (outsidePreset.replaceWithText ("not a bank preset"));
    ASSERT_TRUE (outsideFolder.createDirectory().wasOk());
    // Both links lie inside the bank by path but lead to the entries outside it, so a check of the
    // path alone would let them through.
    const auto presetLink = inBank ("Link.Q19Preset"), folderLink = inBank ("LinkedFolder");
    ASSERT_TRUE (outsidePreset.createSymbolicLink (presetLink, true));
    ASSERT_TRUE (outsideFolder.createSymbolicLink (folderLink, true));
    browser().refreshBank();
    // Taken after the links are made and the bank is refreshed, so only a drop can make a later
    // tree differ.
    const auto before = treeOf (parent);

    // A bare path stands for a preset, the Q19FOLDER: prefix for a folder. The last one begins
    // with the root's own path and then climbs out of it with "..", so comparing beginnings is not
    // enough to refuse it.
    for (const auto& description : { outsidePreset.getFullPathName(), presetLink.getFullPathName(),
                                     "Q19FOLDER:" + root.getFullPathName(), "Q19FOLDER:" + outsideFolder.getFullPathName(),
                                     "Q19FOLDER:" + folderLink.getFullPathName(), "Q19FOLDER:" + root.getFullPathName() + "/../Outside" })
    {
        for (const auto row : { 2, 3, 4, 5 })
        {
            browser().handleDrop (description, row);
            EXPECT_EQ (treeOf (parent), before) << description << " onto row " << row;
        }
    }

    // These two lie beside the bank root, not in it, so the test removes them itself.
    outsidePreset.deleteFile();
    outsideFolder.deleteRecursively();
}

namespace
{
// Which panel shows, and in which mode.
juce::String panelState (QVBankBrowser& b)
{
    // The warning counts only while the save panel is hidden: with both visible the answer begins
    // with "save".
    const auto saveShown = b.getSavePanel().isVisible(), warningShown = b.getWarningPanel().isVisible();

    // The mode members describe the save panel only; a hidden one keeps its last folder paths.
    if (! saveShown)
        return warningShown ? "warning" : "none";

    // The parts come in a fixed order that the expected strings must follow: a new folder panel
    // for Pads reads "save folder in:" and the path of Pads.
    return juce::String ("save")
         + (b.renamingPreset ? " renaming" : "") + (b.editingDescription ? " describing" : "")
         + (b.folderPanel ? " folder" : "") + (b.renamingFolder.isNotEmpty() ? " renaming:" + b.renamingFolder : "")
         + (b.newFolderParent.isNotEmpty() ? " in:" + b.newFolderParent : "");
}
} // namespace

TEST_F (MenuActions, thePresetMenusChoicesOpenTheirPanelsForThePresetItWasOpenedFor)
{
    const struct
    {
        int id;
        juce::String expectedPanel;
    } cases[] = {
        { 3, "save renaming" },
        { 7, "save describing" },
        { 4, "warning" },
    };

    for (const auto& c : cases)
    {
        // Both panels are hidden before each choice, so a panel left open by the case before
        // cannot pass for the one expected now.
        browser().hideSavePanel();
        browser().getWarningPanel().setVisible (false);
        lists().selectFolder (0);
        rightClick (fileRowPoint (second));
        choose (c.id);
        EXPECT_EQ (panelState (browser()), c.expectedPanel) << c.id;

        // The warning's text shows which preset the menu was opened for: second, named without its
        // extension.
        if (c.id == 4)
        {
            EXPECT_EQ (browser().getWarningPanel().getMessage(), "Delete \"B\"?");
        }
    }
}

TEST_F (MenuActions, tagsOpensTheTagMenuOfThePresetWhereThePresetMenuStood)
{
    rightClick (fileRowPoint (second).withX (host.getLocalPoint (&files(), juce::Point<int> (8, 0)).x));
    // Read before the choice, because the tag menu then takes the place of the preset menu in the
    // same component.
    const auto corner = host.getLocalPoint (&menu(), juce::Point<int>());
    choose (8);

    ASSERT_TRUE (menu().isVisible());
    EXPECT_EQ (shownMenu()[0], "# B - tags");
    EXPECT_EQ (host.getLocalPoint (&menu(), juce::Point<int>()), corner);
}

TEST_F (MenuActions, savingTheStartupDefaultFromThePresetMenuWritesTheDefault)
{
    // Deleted first, so a file found at the end can only come from the menu's choice.
    const auto defaultFile = q19p::getDefaultPresetFile();
    defaultFile.deleteFile();
    rightClick (belowRows (host, files()));
    choose (6);
    EXPECT_TRUE (defaultFile.existsAsFile());
}

TEST_F (MenuActions, theFolderMenusChoicesOpenTheirPanelsForTheFolderItWasOpenedFor)
{
    const auto pads = inBank ("Pads").getFullPathName();
    const struct
    {
        // Row 4 is Pads and row 2 is the bank root. Renaming fills both members with the folder's
        // own path, so Pads appears twice in that string.
        int row, id;
        juce::String expectedPanel;
    } cases[] = {
        { 4, 1, "save folder in:" + pads },
        { 4, 2, "save folder renaming:" + pads + " in:" + pads },
        { 4, 3, "warning" },
        { 2, 1, "save folder in:" + root.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        browser().hideSavePanel();
        browser().getWarningPanel().setVisible (false);
        rightClick (catsRowPoint (c.row));
        choose (c.id);
        EXPECT_EQ (panelState (browser()), c.expectedPanel) << c.row << " " << c.id;
    }
}

TEST_F (MenuActions, aPresetOrFolderDroppedOnAFolderRowMovesThere)
{
    browser().handleDrop (second.getFullPathName(), 4);
    EXPECT_TRUE (inBank ("Pads/B.Q19Preset").existsAsFile());
    EXPECT_FALSE (second.exists());

    browser().refreshBank();
    // Row 2 is the bank root, so Deep leaves Pads and takes its preset Low along.
    browser().handleDrop ("Q19FOLDER:" + inBank ("Pads/Deep").getFullPathName(), 2);
    EXPECT_TRUE (inBank ("Deep/Low.Q19Preset").existsAsFile());
}

