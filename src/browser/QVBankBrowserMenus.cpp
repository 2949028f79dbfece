// Drag and drop between the browser's lists, and the context menus of both lists.
#include "browser/QVBankBrowser.h"

#include "gui-shared/ExternalLauncher.h"
#include "gui-shared/InlineMenuHost.h"
#include "presetbank/DiskNames.h"
#include "presetbank/Favourites.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetNames.h"

using q19p::quoted;

namespace
{
// Ids of the preset menu's items.
enum PresetMenuId
{
    // The numbers are only keys between buildPresetMenu and handlePresetMenuChoice; the order on
    // screen is set by the page, not by these values.
    loadId = 1,
    saveHereId = 2,
    renameId = 3,
    deleteId = 4,
    showPresetId = 5,
    startupDefaultId = 6,
    editDescriptionId = 7,
    tagsId = 8
};

// Ids of the folder menu's items; the menu of the Favorites and Search rows has only showFolderId.
enum FolderMenuId
{
    newFolderId = 1,
    renameFolderId = 2,
    deleteFolderId = 3,
    showFolderId = 4
};

InlineMenu::Item item (int id, const juce::String& text, bool enabled)
{
    return { id, text, enabled, false, {} };
}

juce::String lastPathPart (const juce::String& path)
{
    // The search is for the last separator, and a path without one comes back whole.
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

juce::String parentPath (const juce::String& path)
{
    // With "/" as separator, "/bank/Pads/Warm" gives "/bank/Pads". A path without a separator
    // comes back unchanged, not empty.
    return path.upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

juce::String deleteFolderText (int presets)
{
    // An empty folder gets no count; 1 gives "(1 preset)" and 3 gives "(3 presets)".
    if (presets == 0)
        return "Delete folder...";

    return "Delete folder (" + juce::String (presets) + (presets == 1 ? " preset)..." : " presets)...");
}
} // namespace

//============================================================================== dragging
juce::var QVBankBrowser::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    // Only a single existing row can be dragged. The list box starts no drag for an empty
    // description.
    if (rowsToDescribe.size() != 1 || ! juce::isPositiveAndBelow (rowsToDescribe[0], lists.fileRows.size()))
        return {};

    return lists.fileRows[rowsToDescribe[0]];
}

juce::var QVBankBrowser::CatModel::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    if (owner == nullptr || rowsToDescribe.size() != 1)
        return {};

    // Favorites, Search and the bank root are no folders that could move.
    const auto folder = rowsToDescribe[0] - BankLists::viewRows;
    const auto& folders = owner->lists.folders;

    if (folder < 1 || folder >= folders.size())
        return {};

    // The prefix is what lets handleDrop tell a folder from a preset, whose description is the
    // bare path.
    return CatListBox::folderPrefix + folders[folder];
}

// Takes the description made by either getDragSourceDescription and the category row under the
// drop. Row 0 stars a preset, row 1 only explains itself, folder rows move the item, and anything
// else, such as -1 for no row, moves nothing.
void QVBankBrowser::handleDrop (const juce::String& description, int catsRow)
{
    const auto isFolder = description.startsWith (CatListBox::folderPrefix);
    // The prefix must come off before the path is used, since it is not part of any name on disk.
    const auto path = isFolder ? description.substring (juce::String (CatListBox::folderPrefix).length()) : description;

    if (catsRow == 0)
    {
        if (isFolder)
            showStatus ("Folders cannot be favorites. Star the presets inside it instead.");
        else
            starDroppedPreset (path);
    }
    else if (catsRow == 1)
    {
        showStatus ("Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
    }
    else if (catsRow >= BankLists::viewRows)
    {
        // From here the row is passed on as a folder index, so the fixed view rows are subtracted;
        // index 0 is the bank root.
        if (isFolder)
            moveFolder (path, catsRow - BankLists::viewRows);
        else
            movePreset (path, catsRow - BankLists::viewRows);
    }
    else
    {
        showStatus ("Drop it on a folder. Nothing was moved.");
    }
}

void QVBankBrowser::starDroppedPreset (const juce::String& path)
{
    const auto name = quoted (BankLists::stemOf (path));
    // The file may have changed since the list was read, so the disk is asked now. juce::File
    // expects an absolute path, so any other text gets a default entry instead of being looked up.
    const auto entry = juce::File::isAbsolutePath (path) ? q19p::inspect (juce::File (path)) : q19p::DiskEntry();

    if (! entry.exists || entry.isFolder)
    {
        showStatus (name + " is gone (deleted or moved outside Q19). It was not starred.");
        // The missing path is excluded before the bank is refreshed, so the exclusion is already
        // in place when the refresh runs.
        scanner.excludePath (path);
        refreshBank();
        return;
    }

    // One locked change that only ever adds the star: another instance that starred the preset
    // a moment ago must not see the drop take it away again.
    juce::String message;
    juce::StringArray stored;
    const auto starred = q19p::starFavourite (juce::File (path), message, &stored);

    // Taken over even when the preset was already starred, so that stars set by another instance
    // show up here as well.
    if (message.isEmpty())
        lists.setFavourites (std::move (stored));

    if (! starred)
    {
        // False with an empty message means the star was there before; a message means the change
        // failed.
        showStatus (message.isNotEmpty() ? message : name + " is already a favorite. Click its star to remove it.");
        return;
    }

    // The folder view keeps its rows, so the repaint below is enough there; the other views need
    // their rows rebuilt.
    if (lists.categoryMode != BankLists::folderView)
        requestViewRefresh();

    cats.repaint();
    files.repaint();
    showStatus (name + " is now a favorite; the file did not move.");
}

//============================================================================== opening menus
void QVBankBrowser::showMenuForEvent (const juce::MouseEvent& event, InlineMenu::Page items, std::function<void (int)> onResult)
{
    // The position is relative to the component that got the event, so both are passed together.
    // Without an editor or an event component no menu opens and onResult is not handed on.
    if (auto* editor = findEditor(); editor != nullptr && event.eventComponent != nullptr)
        editor->showInlineMenu (*event.eventComponent, event.getPosition(), std::move (items), std::move (onResult));
}

void QVBankBrowser::showMenuAt (juce::Point<int> pointInWindow, InlineMenu::Page items, std::function<void (int)> onResult)
{
    if (auto* editor = findEditor())
        editor->showInlineMenu (editor->getMenuWindow(), pointInWindow, std::move (items), std::move (onResult));
}

juce::Point<int> QVBankBrowser::lastMenuPosition() const
{
    auto* editor = findEditor();

    // The menu's position can only be converted while it is a child of the menu window; otherwise
    // the window's origin is returned.
    if (editor == nullptr || editor->getInlineMenu().getParentComponent() != &editor->getMenuWindow())
        return {};

    // The menu's own top left corner in window coordinates, which lets the tag menu open where the
    // preset menu was.
    return editor->getMenuWindow().getLocalPoint (&editor->getInlineMenu(), juce::Point<int>());
}

void QVBankBrowser::openInFileManager (const juce::String& folder)
{
    const auto root = q19p::getBankRoot();

    // An empty root means there is no bank to compare with, and a relative path cannot be turned
    // into a juce::File.
    if (root == juce::File() || ! juce::File::isAbsolutePath (folder))
        return;

    const juce::File target (folder);

    // isAChildOf compares only the path text, and a link inside the bank can lead elsewhere, so a
    // child must also resolve inside the bank. The root itself is accepted directly, as it is not
    // its own child.
    const auto insideBank = q19p::samePath (target, root) || (target.isAChildOf (root) && q19p::resolvesInsideBank (target, root));

    // Checked on disk just before opening, because the folder may have been removed while the menu
    // was open.
    if (! insideBank || ! q19p::inspect (target).isFolder)
        return;

    if (const auto opened = ExternalLauncher::open (target.getFullPathName()); opened.failed())
        showStatus ("Could not show " + quoted (target.getFileName()) + " in the file manager: " + opened.getErrorMessage() + ".");
}

//============================================================================== the preset menu
InlineMenu::Page QVBankBrowser::buildPresetMenu (int row) const
{
    const auto hasRow = juce::isPositiveAndBelow (row, lists.fileRows.size());
    const auto folderView = lists.categoryMode == BankLists::folderView;
    juce::String title;

    if (hasRow)
        title = q19p::readableText (BankLists::stemOf (lists.fileRows[row]));
    else if (! folderView)
        title = lists.categoryMode == BankLists::favouritesView ? "Favorites" : "Search";
    else if (juce::isPositiveAndBelow (lists.currentFolder, lists.folders.size()))
        title = q19p::readableText (lastPathPart (lists.folders[lists.currentFolder]));

    // Items that need a preset are greyed out, not left out, when the menu opens on the
    // background, so each item keeps its place. Saving here needs the folder view, since Favorites
    // and Search are not places on disk.
    return { InlineMenu::Item::makeHeading (title),
             item (loadId, "Load preset", hasRow),
             InlineMenu::Item::makeSeparator(),
             item (saveHereId, "Save here...", folderView),
             item (renameId, "Rename...", hasRow),
             item (editDescriptionId, "Edit description and tags...", hasRow),
             item (tagsId, "Tags", hasRow),
             item (deleteId, "Delete", hasRow),
             InlineMenu::Item::makeSeparator(),
             item (startupDefaultId, "Save these settings as the startup default", true),
             item (showPresetId, "Show in file manager", true) };
}

void QVBankBrowser::showPresetMenu (int row, const juce::MouseEvent& event)
{
    const auto hasRow = juce::isPositiveAndBelow (row, lists.fileRows.size());
    // The path is copied now because the row number may point to another preset by the time an
    // item is chosen.
    const auto path = hasRow ? lists.fileRows[row] : juce::String();
    juce::String targetFolder;

    // Favorites and Search have no folder of their own, so showing the file manager from their
    // background opens the bank root.
    if (lists.categoryMode != BankLists::folderView)
        targetFolder = q19p::getBankRoot().getFullPathName();
    else if (juce::isPositiveAndBelow (lists.currentFolder, lists.folders.size()))
        targetFolder = lists.folders[lists.currentFolder];

    showMenuForEvent (event, buildPresetMenu (row),
                      [safe = juce::Component::SafePointer<QVBankBrowser> (this), path, targetFolder, hasRow] (int id)
                      {
                          if (safe != nullptr)
                              safe->handlePresetMenuChoice (id, path, targetFolder, hasRow);
                      });
}

// Returns the preset's current row, or -1 after showing a status that says what was not done.
// Callers must stop on a negative result.
int QVBankBrowser::selectMenuRow (const juce::String& path, const juce::String& notDone)
{
    // The lists may have been re-read while the menu was open: the choice acts on the preset it was
    // opened for, never on whatever row took its place.
    const auto row = lists.findFileRow (path);

    if (row < 0)
    {
        showStatus (BankLoader::readFailureMessage (path, notDone));
        return -1;
    }

    lists.folderIsTarget = false;
    // Rename, delete and edit take no path from the menu handler, so the right row has to be
    // selected before they are called.
    lists.selectFileRow (row, true);
    return row;
}

// path, targetFolder and hasRow describe the moment the menu opened. hasRow is tested again in
// each case that needs a preset, so an id arriving without one does nothing.
void QVBankBrowser::handlePresetMenuChoice (int id, const juce::String& path, const juce::String& targetFolder, bool hasRow)
{
    switch (id)
    {
        case loadId:
            if (hasRow)
                if (const auto row = selectMenuRow (path, "nothing loaded"); row >= 0)
                    loader.loadPresetAt (row, true);
            break;

        case saveHereId: openSavePanel (true); break;
        case startupDefaultId: saveStartupDefault(); break;

        case renameId:
            if (hasRow && selectMenuRow (path, "nothing renamed") >= 0)
                openRename();
            break;

        case deleteId:
            if (hasRow && selectMenuRow (path, "nothing deleted") >= 0)
                deleteSelected();
            break;

        case editDescriptionId:
            if (hasRow && selectMenuRow (path, "nothing changed") >= 0)
                openEditDescription();
            break;

        case tagsId:
            // The tag menu is given the path itself, so the row is neither looked up nor selected
            // here.
            if (hasRow)
                showTagMenu (path, lastMenuPosition());
            break;

        case showPresetId:
            // The desktop's opener shows a folder; it cannot point at a file inside it.
            openInFileManager (hasRow ? parentPath (path) : targetFolder);
            break;

        default: break;
    }
}

//============================================================================== the folder menu
InlineMenu::Page QVBankBrowser::buildFolderMenu (int catsRow) const
{
    if (catsRow == 0 || catsRow == 1)
        return { InlineMenu::Item::makeHeading (catsRow == 0 ? "Favorites" : "Search"),
                 item (showFolderId, "Show preset bank in file manager", true) };

    const auto folder = catsRow - BankLists::viewRows;
    // Index 0 is the bank root, so it counts as no folder: its menu offers a new folder but no
    // renaming or deleting.
    const auto hasFolder = folder >= 1 && folder < lists.folders.size();
    InlineMenu::Page page { InlineMenu::Item::makeHeading (hasFolder ? q19p::readableText (lastPathPart (lists.folders[folder]))
                                                                                           : juce::String ("Preset bank")),
                            item (newFolderId, "New folder...", true) };

    if (hasFolder)
    {
        int presets = 0, others = 0;
        // Counted each time the menu is built, so the number in the delete item reflects the disk
        // at that moment. Only the preset count goes into the text.
        q19p::countFolderFiles (juce::File (lists.folders[folder]), presets, others);
        page.push_back (item (renameFolderId, "Rename folder...", true));
        page.push_back (item (deleteFolderId, deleteFolderText (presets), true));
    }

    page.push_back (InlineMenu::Item::makeSeparator());
    page.push_back (item (showFolderId, "Show in file manager", true));
    return page;
}

void QVBankBrowser::showFolderMenu (int catsRow, const juce::MouseEvent& event)
{
    // The menu can outlive the browser, so the callbacks hold a safe pointer and do nothing once
    // it is null.
    const juce::Component::SafePointer<QVBankBrowser> safe (this);

    if (catsRow == 0 || catsRow == 1)
    {
        showMenuForEvent (event, buildFolderMenu (catsRow), [safe] (int id)
        {
            if (safe != nullptr)
                safe->handleBankMenuChoice (id);
        });
        return;
    }

    const auto index = catsRow - BankLists::viewRows;
    const auto hasFolder = index >= 1 && index < lists.folders.size();
    // Copied as a path for the same reason as in the preset menu: a refresh while the menu is open
    // may shift the folder indexes.
    const auto folder = hasFolder ? lists.folders[index] : juce::String();

    showMenuForEvent (event, buildFolderMenu (catsRow), [safe, folder, hasFolder] (int id)
    {
        if (safe != nullptr)
            safe->handleFolderMenuChoice (id, folder, hasFolder);
    });
}

void QVBankBrowser::handleFolderMenuChoice (int id, const juce::String& folder, bool hasFolder)
{
    switch (id)
    {
        case newFolderId: openNewFolderPanel(); break;
        // Renaming and deleting need a real folder, so they are skipped for the root and the
        // background.
        case renameFolderId: if (hasFolder) openRenameFolderPanel (folder); break;
        case deleteFolderId: if (hasFolder) confirmTrashFolder (folder); break;
        // Without a folder the bank root is opened; openInFileManager makes its own checks on
        // either path.
        case showFolderId: openInFileManager (hasFolder ? folder : q19p::getBankRoot().getFullPathName()); break;
        default: break;
    }
}

void QVBankBrowser::handleBankMenuChoice (int id)
{
    // This menu has a single command, so any other id, including one for a dismissed menu, is
    // ignored.
    if (id == showFolderId)
        openInFileManager (q19p::getBankRoot().getFullPathName());
}
