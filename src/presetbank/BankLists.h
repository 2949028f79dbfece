#pragma once

#include "presetbank/FolderListings.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string_view>
#include <unordered_set>

/** The folder list and the preset list of the bank browser, without a window: which rows exist,
    which one is selected, what the rows read, and the three views of the preset list. The browser's
    list boxes show this state and report clicks back; tests drive it directly.

    Paths are full paths; a path is found in a list by exact identity, as everywhere in the bank.
    Message thread only.
*/
class BankLists
{
public:
    enum CategoryMode
    {
        folderView = 0,
        favouritesView = 1,
        searchView = 2
    };

    /** Rows of the folder list before the first folder: Favorites and Search. */
    static constexpr int viewRows = 2;

    //==============================================================================
    juce::StringArray folders;         // the bank root first, then every visible sub-folder in path order
    int currentFolder = 0;             // index into folders of the folder view's folder
    int categoryMode = folderView;
    juce::StringArray fileRows;        // full paths of the preset rows
    juce::String selectionText;        // the hint line's text about the selected preset
    bool folderIsTarget = false;       // RENAME and DELETE act on the highlighted folder
    int matchCount = 0;                // rows found by the last search

    /** The selected row of each list; -1 when none. */
    int selectedFileRow = -1;
    int selectedFolderRow = -1;

    //==============================================================================
    /** Called after fileRows was rebuilt: the preset list reads its rows again. */
    std::function<void()> onFileRowsChanged;
    /** Called after a programmatic selection of a preset row (or -1), with whether to scroll to it. */
    std::function<void (int row, bool scroll)> onFileRowSelected;
    /** Called after a programmatic selection of a folder-list row. */
    std::function<void (int row)> onFolderRowSelected;
    /** Called when what the lists show changed and the browser repaints. */
    std::function<void()> onRepaint;
    /** Runs the search again for the search view. */
    std::function<void()> runSearch;

    //==============================================================================
    /** Re-reads the folder list, the favourites and the shown view, keeping the shown folder and
        the selected preset where they still exist. An empty root is no bank, and nothing is
        created for it. Only folders that changed since they were last listed are listed again.
        The favourites are read once, unless storedFavourites gives the list an action has just
        stored; stars of presets that vanished are left for a background pass to find (each star is
        looked at there, not here), apart from those of a move or deletion a killed process cut short.
    */
    void reread (const juce::File& root, const juce::StringArray* storedFavourites = nullptr);
    /** The last reread's folder signature. */
    juce::int64 folderSignature = 0;

    /** Shows the presets of folder f; an index outside folders changes nothing. */
    void selectFolder (int folderIndex);
    /** Reads the favourites list and shows the starred presets that exist. */
    void showFavourites();
    /** Shows the starred presets of favouriteList that exist, as the list was last read. */
    void showListedFavourites();
    /** Shows the rows a search found and how many matched in all. */
    void showSearchResult (const juce::StringArray& rows, int numMatches);
    /** Shows a folder and highlights its row; false when no listed folder holds the file. */
    bool showFolderOf (const juce::String& path);

    /** The preset files directly in a folder, in path order with a Default moved to the top. */
    juce::StringArray listPresetsInFolder (const juce::String& folder);

    int findFolderIndex (const juce::String& path) const;
    int folderDepth (int folderIndex) const;
    juce::String folderLabel (int folderIndex) const;
    /** The text a preset row of the favourites or search view shows about its folder. */
    juce::String rowFolderLabel (const juce::String& path) const;
    /** The text of a folder-list row. */
    juce::String folderRowText (int row) const;

    bool isRowFavourite (int row) const;
    /** The favourites list as last read or stored: bank paths, as the list stores them. */
    const juce::StringArray& getFavourites() const noexcept { return favouriteList; }
    /** Takes the list an action has just read or stored. */
    void setFavourites (juce::StringArray favourites);
    void reloadFavourites();
    /** Reads the favourites, and sorts out the moves and deletions of stars cut short when there are any. */
    void rereadFavourites (const juce::File& root);

    /** Selects a preset row (-1: none) as a program would, and tells the list. */
    void selectFileRow (int row, bool scroll);
    /** Selects a folder-list row as a program would, and tells the list. */
    void selectFolderRow (int row);
    /** The path of the selected preset row; empty when none. */
    juce::String selectedPath() const;
    /** The first row whose path is path, or -1. */
    int findFileRow (const juce::String& path) const;

    /** Sets selectionText for a preset row: tags, role and description (cleared for no row). */
    void updateSelectionText (int row);

    /** A preset's place in the whole bank: its folder's index in folders and its row in the list
        of that folder's presets. */
    struct BankPlace
    {
        int folder = -1;
        int row = -1;

        bool isValid() const noexcept { return folder >= 0 && row >= 0; }
        bool operator== (const BankPlace& other) const noexcept { return folder == other.folder && row == other.row; }
        /** Earlier in the bank's folder order. */
        bool operator< (const BankPlace& other) const noexcept { return folder < other.folder || (folder == other.folder && row < other.row); }
    };

    /** The place of a preset that a listed folder holds; invalid when none does. */
    BankPlace placeOf (const juce::String& path);
    /** Where a preset that its listed folder does not hold would stand there: at the row of the
        first of the folder's presets after it, one past the last when none is. Invalid when no
        listed folder is its folder. */
    BankPlace placeFor (const juce::String& path);
    /** The first place in the bank's folder order whose preset matches; only the folder of that
        place is put in order. Invalid when none matches. */
    BankPlace firstPlaceWhere (const std::function<bool (const juce::String& path)>& matches);
    /** The first place of the folder folders[folder] whose preset matches; invalid when none does. */
    BankPlace firstPlaceIn (int folder, const std::function<bool (const juce::String& path)>& matches);
    /** The place after (+1) or before (-1) place in the bank's folder order, wrapping around at
        both ends: only the folders on the way are put in order. Invalid when the bank holds no preset. */
    BankPlace stepFrom (BankPlace place, int direction);
    /** The preset at a place; empty for an invalid one. */
    juce::String pathAt (BankPlace place);
    /** A number that changes whenever a folder's content can have changed (never 0). */
    juce::int64 computeFolderSignature() const;

    //==============================================================================
    /** Everything after the last separator up to the last dot after it; the whole name without one. */
    static juce::String stemOf (const juce::String& path);
    /** The file a row's path names; the empty file for anything but a full path, which the file
        class would otherwise take against the working folder or expand ("~"). */
    static juce::File fileOf (const juce::String& path);

private:
    void fileRowsRebuilt();
    void repaint();

    FolderListings listings;
    juce::StringArray favouriteList;
    // The bytes of each entry of favouriteList, whose strings they point into: a row's star is one
    // lookup at every paint, however many stars there are.
    std::unordered_set<std::string_view> favouriteBytes;
};
