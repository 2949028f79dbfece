/*
 * Keeps the rows, selection and favourites of the bank browser and tells the list boxes about
 * changes through callbacks. Each switch of view sets categoryMode, replaces fileRows and ends in
 * fileRowsRebuilt, which drops the old selection; reread therefore notes folder and preset by path
 * first and finds them again afterwards. The place functions treat the bank as one sequence,
 * folder after folder in the order of folders, and take each folder's presets from the shared
 * listings. Folder indices and places hold only until the next reread, which builds folders anew.
 */
#include "presetbank/BankLists.h"

#include "presetbank/BankPaths.h"
#include "presetbank/DiskNames.h"
#include "presetbank/Favourites.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetRecords.h"
#include "vocabulary/Identifiers.h"

#include <algorithm>

namespace
{
const juce::String separator = juce::File::getSeparatorString();
const juce::String folderJoin = juce::String (" ") + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + " ";

// Gives "/bank/A" for "/bank/A/x", without a trailing separator, because that is the form in which
// folders holds its paths and indexOf compares whole strings.
juce::String parentOf (const juce::String& path)
{
    return path.upToLastOccurrenceOf (separator, false, false);
}
} // namespace

//==============================================================================
void BankLists::reread (const juce::File& root, const juce::StringArray* storedFavourites)
{
    listings.beginRound();
    // Folder and preset are remembered as paths, since both row numbers may mean something else
    // once the lists are rebuilt.
    const auto shownFolder = juce::isPositiveAndBelow (currentFolder, folders.size()) ? folders[currentFolder] : juce::String();
    const auto selected = selectedPath();

    folders.clear();
    fileRows.clear();

    if (root != juce::File())
    {
        q19p::createBankFolder (root);
        juce::StringArray subfolders;
        listings.collectSubfoldersBelow (root.getFullPathName(), subfolders);
        sortPresetPaths (subfolders);
        // The root is added after the sort so that it stays at index 0, where the labels, the
        // depth and the "All / root" row expect it.
        folders.add (root.getFullPathName());
        folders.addArray (subfolders);
    }

    listings.forgetAllBut (folders);
    folderSignature = computeFolderSignature();
    // A folder that has gone gives -1 here, which falls back to the root at 0.
    currentFolder = juce::jmax (0, folders.indexOf (shownFolder));

    // The favourites come before the view is rebuilt, because showListedFavourites takes its rows
    // from favouriteList without reading the stored list again.
    if (storedFavourites != nullptr)
        setFavourites (*storedFavourites);
    else
        rereadFavourites (root);

    if (categoryMode == favouritesView)
        showListedFavourites();
    else if (categoryMode == searchView && runSearch)
        runSearch();
    else if (folders.isEmpty())
        fileRowsRebuilt();
    else
        selectFolder (currentFolder);

    // categoryMode is looked at only now, since selectFolder above turns a search view without a
    // runSearch callback into the folder view. Folder 3 is highlighted at row 5, after the two
    // view rows.
    selectFolderRow (categoryMode == favouritesView ? 0 : (categoryMode == searchView ? 1 : currentFolder + viewRows));

    // Rebuilding the rows has cleared the selection, so it is set again by path, without
    // scrolling.
    if (const auto row = findFileRow (selected); row >= 0)
        selectFileRow (row, false);
}

void BankLists::selectFolder (int folderIndex)
{
    if (! juce::isPositiveAndBelow (folderIndex, folders.size()))
        return;

    categoryMode = folderView;
    currentFolder = folderIndex;
    fileRows = listPresetsInFolder (folders[folderIndex]);
    fileRowsRebuilt();
}

void BankLists::showFavourites()
{
    reloadFavourites();
    showListedFavourites();
}

void BankLists::showListedFavourites()
{
    categoryMode = favouritesView;
    fileRows = q19p::starredPresetFiles (favouriteList);
    fileRowsRebuilt();
}

void BankLists::showSearchResult (const juce::StringArray& rows, int numMatches)
{
    categoryMode = searchView;
    fileRows = rows;
    matchCount = numMatches;
    fileRowsRebuilt();
}

bool BankLists::showFolderOf (const juce::String& path)
{
    const auto index = folders.indexOf (parentOf (path));

    if (index < 0)
        return false;

    if (index != currentFolder)
        selectFolder (index);

    selectFolderRow (index + viewRows);
    return true;
}

void BankLists::fileRowsRebuilt()
{
    // While this callback runs, selectedFileRow still holds the number from the old rows and may
    // lie past the end of the new ones; the deselection follows only afterwards.
    if (onFileRowsChanged)
        onFileRowsChanged();

    selectFileRow (-1, false);
    selectionText.clear();
    repaint();
}

void BankLists::repaint()
{
    if (onRepaint)
        onRepaint();
}

juce::StringArray BankLists::listPresetsInFolder (const juce::String& folder)
{
    return listings.presetsIn (folder);
}

//==============================================================================
int BankLists::findFolderIndex (const juce::String& path) const
{
    return path.isEmpty() ? -1 : folders.indexOf (path);
}

int BankLists::folderDepth (int folderIndex) const
{
    if (folderIndex <= 0 || folderIndex >= folders.size())
        return 0;

    const auto relative = juce::File (folders[folderIndex]).getRelativePathFrom (juce::File (folders[0]));
    // Counts separators by the length lost when they are removed: "/bank/A/B" under "/bank" leaves
    // "A/B", so 1 + 3 - 2 gives depth 2.
    return 1 + relative.length() - relative.removeCharacters (separator).length();
}

juce::String BankLists::folderLabel (int folderIndex) const
{
    if (folderIndex <= 0 || folderIndex >= folders.size())
        return "All / root";

    return q19p::readableText (juce::File (folders[folderIndex]).getRelativePathFrom (juce::File (folders[0]))).replace (separator, folderJoin);
}

juce::String BankLists::rowFolderLabel (const juce::String& path) const
{
    const auto parent = parentOf (path);

    // An empty folder list has to be caught before folders[0] is used as the base of the relative
    // path.
    if (folders.isEmpty() || parent == folders[0])
        return "root";

    return q19p::readableText (juce::File (parent).getRelativePathFrom (juce::File (folders[0]))).replace (separator, folderJoin);
}

juce::String BankLists::folderRowText (int row) const
{
    const auto star = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85"));
    const auto magnifier = juce::String (juce::CharPointer_UTF8 ("\xe2\x8c\x95"));

    // This counts the stored stars, so the number can be higher than the rows of the view, which
    // leaves out presets that no longer exist.
    if (row == 0)
        return star + "  Favorites (" + juce::String (favouriteList.size()) + ")";

    if (row == 1)
        return magnifier + (categoryMode == searchView ? "  Search (" + juce::String (matchCount) + ")"
                                                       : juce::String ("  Search (type above)"));

    const auto folder = row - viewRows;

    if (! juce::isPositiveAndBelow (folder, folders.size()))
        return {};

    // Only the last part of the path is shown, "B" for "/bank/A/B"; folderLabel gives the whole
    // way from the root.
    return folder == 0 ? juce::String ("All / root") : q19p::readableText (folders[folder].fromLastOccurrenceOf (separator, false, false));
}

//==============================================================================
bool BankLists::isRowFavourite (int row) const
{
    if (! juce::isPositiveAndBelow (row, fileRows.size()))
        return false;

    const auto bankPath = q19p::bankPathOf (juce::File (fileRows[row]));
    // The lookup key is a view of bankPath's bytes, so bankPath must stay a named local that
    // outlives the lookup.
    return bankPath.isNotEmpty() && favouriteBytes.count ({ bankPath.toRawUTF8(), bankPath.getNumBytesAsUTF8() }) > 0;
}

void BankLists::setFavourites (juce::StringArray favourites)
{
    // The list is stored first, because the views collected below point into the text of its
    // strings. Changing favouriteList anywhere else would leave them dangling or out of date.
    favouriteList = std::move (favourites);
    favouriteBytes.clear();
    favouriteBytes.reserve ((size_t) favouriteList.size());

    for (const auto& entry : favouriteList)
        favouriteBytes.emplace (entry.toRawUTF8(), entry.getNumBytesAsUTF8());
}

void BankLists::reloadFavourites()
{
    setFavourites (q19p::loadFavourites());
}

void BankLists::rereadFavourites (const juce::File& root)
{
    bool changesCutShort = false;
    auto favourites = q19p::loadFavourites (changesCutShort);

    // Only a process killed in the middle of a move or a deletion leaves these.
    if (changesCutShort)
        q19p::pruneMissingFavourites (root != juce::File() && q19p::holdsVisibleEntry (root), &favourites);

    setFavourites (std::move (favourites));
}

void BankLists::selectFileRow (int row, bool scroll)
{
    // A row outside the list becomes -1, and the callback receives that corrected value.
    selectedFileRow = juce::isPositiveAndBelow (row, fileRows.size()) ? row : -1;

    if (onFileRowSelected)
        onFileRowSelected (selectedFileRow, scroll);
}

void BankLists::selectFolderRow (int row)
{
    selectedFolderRow = row;

    if (onFolderRowSelected)
        onFolderRowSelected (row);
}

juce::String BankLists::selectedPath() const
{
    return juce::isPositiveAndBelow (selectedFileRow, fileRows.size()) ? fileRows[selectedFileRow] : juce::String();
}

int BankLists::findFileRow (const juce::String& path) const
{
    return path.isEmpty() ? -1 : fileRows.indexOf (path);
}

void BankLists::updateSelectionText (int row)
{
    selectionText.clear();

    if (juce::isPositiveAndBelow (row, fileRows.size()))
    {
        PresetData preset;

        // The file is read on each call, so the text reflects the preset as it is on disk now.
        if (! q19p::readPresetFile (juce::File (fileRows[row]), preset))
        {
            selectionText = "(unreadable preset)";
        }
        else
        {
            auto text = preset.description;

            // A description that already opens with the sentence naming this role gets no role
            // prefix, which would say it twice.
            if (preset.hasRole && ! text.startsWith ("Saved in " + roleName (preset.role) + " mode."))
                text = "[role: " + roleName (preset.role) + "]  " + text;

            // Tags go in front of the role, so the line reads tags, dot, role, description.
            if (! preset.tags.isEmpty())
                text = preset.tags.joinIntoString (", ") + "  " + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + "  " + text;

            selectionText = text;
        }
    }

    repaint();
}

//==============================================================================
BankLists::BankPlace BankLists::placeOf (const juce::String& path)
{
    const auto folder = folders.indexOf (parentOf (path));

    if (folder < 0)
        return {};

    // If the folder is listed but the preset is not in it, the row is -1 and isValid() is false
    // although the folder is set.
    return { folder, listings.presetsIn (folders[folder]).indexOf (path) };
}

BankLists::BankPlace BankLists::placeFor (const juce::String& path)
{
    const auto folder = folders.indexOf (parentOf (path));

    if (folder < 0)
        return {};

    // A few comparisons: the presets after a Default at the top are in path order.
    const auto& presets = listings.presetsIn (folders[folder]);
    // A Default at the top stands outside the path order, and a binary search over it could go
    // wrong. With Default, A, C in the folder, the search for B starts at row 1 and returns row 2,
    // where C stands.
    const auto headedByDefault = ! presets.isEmpty() && stemOf (presets[0]).equalsIgnoreCase ("Default");
    const auto after = std::upper_bound (presets.begin() + (headedByDefault ? 1 : 0), presets.end(), path,
                                         [] (const juce::String& a, const juce::String& b) { return comparePresetPaths (a, b) < 0; });
    return { folder, (int) std::distance (presets.begin(), after) };
}

BankLists::BankPlace BankLists::firstPlaceWhere (const std::function<bool (const juce::String&)>& matches)
{
    for (int folder = 0; folder < folders.size(); ++folder)
        if (listings.anyPresetIn (folders[folder], matches))
            return firstPlaceIn (folder, matches);

    return {};
}

BankLists::BankPlace BankLists::firstPlaceIn (int folder, const std::function<bool (const juce::String&)>& matches)
{
    if (! juce::isPositiveAndBelow (folder, folders.size()))
        return {};

    const auto& presets = listings.presetsIn (folders[folder]);

    for (int row = 0; row < presets.size(); ++row)
        if (matches (presets[row]))
            return { folder, row };

    return {};
}

BankLists::BankPlace BankLists::stepFrom (BankPlace place, int direction)
{
    const auto numFolders = folders.size();

    // Only the folder is checked. A row of -1 is a usable start just before the first preset: a
    // step of +1 from there lands on row 0.
    if (! juce::isPositiveAndBelow (place.folder, numFolders))
        return {};

    auto folder = place.folder;
    auto row = place.row + (direction < 0 ? -1 : 1);

    // One round through every folder at the most: past the last preset the next folder's first
    // follows, before the first the previous folder's last.
    for (int visited = 0; visited <= numFolders; ++visited)
    {
        // Each pass tests the row before moving on, so an empty folder is skipped. The starting
        // folder gets a second look at the end of the round: from row 2 of a single folder of
        // three, row 3 fails and the next pass returns row 0. A lone preset thus leads back to
        // itself, which callers compare for.
        if (juce::isPositiveAndBelow (row, listings.presetsIn (folders[folder]).size()))
            return { folder, row };

        // Going back adds numFolders - 1 instead of subtracting 1, which keeps the remainder from
        // turning negative: from folder 0 of 4, (0 + 3) % 4 is 3.
        folder = (folder + (direction < 0 ? numFolders - 1 : 1)) % numFolders;
        row = direction < 0 ? listings.presetsIn (folders[folder]).size() - 1 : 0;
    }

    return {};
}

juce::String BankLists::pathAt (BankPlace place)
{
    // A row outside the folder's list gives an empty string, as StringArray does for an index out
    // of range.
    return juce::isPositiveAndBelow (place.folder, folders.size()) ? listings.presetsIn (folders[place.folder])[place.row]
                                                                   : juce::String();
}

juce::int64 BankLists::computeFolderSignature() const
{
    // Unsigned, so that the sum wraps around instead of overflowing.
    auto signature = (juce::uint64) folders.size() + 1;

    // A folder's write time moves when entries are added, removed or renamed in it; rewriting a
    // preset in place need not change it.
    for (const auto& folder : folders)
        signature += (juce::uint64) folder.hashCode64() + (juce::uint64) q19p::lastWriteTimeMs (juce::File (folder));

    // The sum can wrap to exactly 0, which is replaced by 1 to keep 0 out of the results.
    return signature == 0 ? 1 : (juce::int64) signature;
}

juce::File BankLists::fileOf (const juce::String& path)
{
    return path.startsWithChar ('/') ? juce::File (path) : juce::File();
}

juce::String BankLists::stemOf (const juce::String& path)
{
    const auto name = path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
    // Only the last dot counts, so "/bank/Lead.v2.x" gives "Lead.v2". Dots in folder names play no
    // part, since the name was cut off first.
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}
