// What the drops onto folder rows start: the browser's moves, which refuse whatever the bank does
// not hold, reached through the drop handling of a plug-in window's browser.

#include "presetbank/BankTree.h"
#include "presetbank/ContextMenuFixture.h"

using namespace presettest;
using banktest::treeOf;

using MenuActions = ContextMenus;

// The tree of the bank's parent folder is compared after each drop with its state before the first
// one, so a move out of the bank, into it or within it would show.
TEST_F (MenuActions, dropsOnFolderRowsNamingWhatTheBankDoesNotHoldMoveNothing)
{
    const auto parent = root.getParentDirectory();
    const auto outsidePreset = parent.getChildFile ("Outside.Q19Preset");
    const auto outsideFolder = parent.getChildFile ("Outside");
    ASSERT_TRUE (outsidePreset.replaceWithText ("not a bank preset"));
    ASSERT_TRUE (outsideFolder.createDirectory().wasOk());
    // Both links lie inside the bank but lead out of it, so their own paths do not tell that the
    // targets are foreign.
    const auto presetLink = inBank ("Link.Q19Preset"), folderLink = inBank ("LinkedFolder");
    ASSERT_TRUE (outsidePreset.createSymbolicLink (presetLink, true));
    ASSERT_TRUE (outsideFolder.createSymbolicLink (folderLink, true));
    browser().refreshBank();
    const auto before = treeOf (parent);

    // A bare path stands for a preset, one after "Q19FOLDER:" for a folder. The last entry starts
    // with the root's path and leaves it through "..", so comparing the start of the text would
    // not refuse it.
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

    outsidePreset.deleteFile();
    outsideFolder.deleteRecursively();
}
