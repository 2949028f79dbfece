#include "presetbank/BankLoader.h"

#include "presetbank/BankPaths.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetNames.h"

#include <cstring>

namespace
{
const juce::String pathSeparator = juce::File::getSeparatorString();

juce::String folderOfPath (const juce::String& path)
{
    return path.upToLastOccurrenceOf (pathSeparator, false, false);
}

// Whether folderOfPath (path) is folder, without making a text for each path.
bool isDirectlyIn (const juce::String& folder, const juce::String& path)
{
    return path.startsWith (folder) && path.lastIndexOfChar (juce::File::getSeparatorChar()) == folder.length();
}

bool isReadablePreset (const juce::String& path)
{
    PresetData scratch;
    return juce::File::isAbsolutePath (path) && q19p::readPresetFile (juce::File (path), scratch);
}

// The first readable entry from target on, stepping by direction and wrapping at both ends, that
// comes before the walk is back at anchor; -1 when there is none. lastFailed names the last
// unreadable entry on the way.
int firstReadable (const juce::StringArray& list, int anchor, int target, int direction, juce::String& lastFailed)
{
    const auto n = list.size();

    for (int tries = 0; tries < n; ++tries)
    {
        target = target < 0 ? n - 1 : (target >= n ? 0 : target);

        if (target == anchor)
            break;

        if (isReadablePreset (list[target]))
            return target;

        lastFailed = list[target];
        target += direction;
    }

    return -1;
}

// Where a step goes without a start row: the remembered neighbour in its direction, else the
// entry beside the other one, else the end of the list.
int targetFromNeighbours (int previous, int next, int size, int step)
{
    if (step < 1)
        return previous >= 0 ? previous : (next >= 0 ? next - 1 : size - 1);

    return next >= 0 ? next : (previous >= 0 ? previous + 1 : 0);
}

int lastIndexOf (const juce::StringArray& list, const juce::String& path)
{
    if (path.isNotEmpty())
        for (int i = list.size(); --i >= 0;)
            if (list[i] == path)
                return i;

    return -1;
}

juce::String withoutTrailingPunctuation (juce::String text)
{
    while (text.endsWithChar (',') || text.endsWithChar (';') || text.endsWithChar (':'))
        text = text.dropLastCharacters (1);

    return text;
}
} // namespace

BankLoader::BankLoader (PresetTarget& t, BankLists& l) : loadTarget (t), lists (l) {}

//==============================================================================
void BankLoader::loadPresetAt (int row, bool closeAfter)
{
    if (! juce::isPositiveAndBelow (row, lists.fileRows.size()))
        return;

    const auto path = lists.fileRows[row];
    // The time is taken before the read, so that a write in between shows as a change later.
    const auto fileTime = fileTimeMs (path);
    PresetData preset;

    if (! juce::File::isAbsolutePath (path) || ! q19p::readPresetFile (juce::File (path), preset))
    {
        status (readFailureMessage (path, "nothing loaded"));
        return;
    }

    loadedName = q19p::readableText (BankLists::stemOf (path));
    loadTarget.rememberStateBeforeLoad();
    loadTarget.applyPreset (preset, loadedName);
    loadTarget.setCurrentPreset (juce::File (path), loadedName, fileTime);

    if (hideSavePanel)
        hideSavePanel();

    lists.folderIsTarget = false;
    lists.selectFileRow (row, true);
    rememberNeighbours (row);

    if (onPresetLoaded)
        onPresetLoaded (loadedName);

    if (onHiddenStatus && preset.description.isNotEmpty())
        onHiddenStatus (fitDescription (preset.description, fitsHelpLine));

    if (closeAfter && closeBrowser)
        closeBrowser();
}

//==============================================================================
void BankLoader::walkBank (int step)
{
    // The walk goes from place to place in the bank's folder order: only the folders it passes
    // through are put in order, never the whole bank's list.
    const auto direction = step < 0 ? -1 : 1;
    const auto current = loadedPresetPath();

    if (current.isNotEmpty())
    {
        if (const auto start = lists.placeOf (current); start.isValid())
        {
            walkFrom (start, direction);
            return;
        }
    }

    const auto first = lists.firstPlaceWhere ([] (const juce::String&) { return true; });

    if (! first.isValid())
    {
        status ("The bank has no presets.");
        return;
    }

    if (const auto start = findWalkStart (current); start.isValid())
        walkFrom (start, direction);
    else if (lists.stepFrom (first, 1) == first)
        status (onlyPresetMessage (lists.pathAt (first)));
    else
        walkThrough (firstWalkTarget (current, first, direction), {}, direction);
}

void BankLoader::walkFrom (BankLists::BankPlace start, int direction)
{
    if (const auto target = lists.stepFrom (start, direction); target == start)
        status (onlyPresetMessage (lists.pathAt (start)));
    else
        walkThrough (target, start, direction);
}

void BankLoader::walkThrough (BankLists::BankPlace target, BankLists::BankPlace end, int direction)
{
    const auto firstTarget = target;
    juce::String lastFailed;

    // Back at the end, or at the first target after a whole round, every other preset was tried.
    do
    {
        const auto path = lists.pathAt (target);

        if (isReadablePreset (path))
        {
            loadWalkedTo (path, lastFailed);
            return;
        }

        lastFailed = path;
        target = lists.stepFrom (target, direction);
    }
    while (target.isValid() && ! (target == end) && ! (target == firstTarget));

    status (nothingElseReadable (lastFailed));
}

juce::String BankLoader::onlyPresetMessage (const juce::String& path)
{
    return q19p::isDefaultPresetFile (path) ? "Only the Default is in the bank." : "No other preset in the bank.";
}

void BankLoader::loadWalkedTo (const juce::String& path, const juce::String& lastFailed)
{
    // A readable preset whose folder or row cannot be shown ends the walk silently.
    if (! lists.showFolderOf (path))
        return;

    if (const auto row = lists.findFileRow (path); row >= 0)
    {
        loadPresetAt (row, false);

        if (lastFailed.isNotEmpty())
            status (skippedMessage (lastFailed));
    }
}

juce::String BankLoader::nothingElseReadable (const juce::String& lastFailed)
{
    return lastFailed.isNotEmpty() ? skippedMessage (lastFailed) + " No other preset in the bank can be read."
                                   : juce::String ("No other preset in the bank can be read.");
}

BankLists::BankPlace BankLoader::findWalkStart (const juce::String& current) const
{
    const auto key = q19p::sanitizeDisplayText (loadedName);

    if (key.isEmpty())
        return {};

    const auto ofName = [&key] (const juce::String& path) { return stemMatchesName (key, path); };

    // The loaded file is gone: a file of its name in its folder stands in for it.
    if (current.isNotEmpty())
        return lists.firstPlaceIn (lists.findFolderIndex (folderOfPath (current)), ofName);

    // The first shown file of the name in the bank's order, else the first of the name anywhere.
    BankLists::BankPlace shown;

    for (const auto& row : lists.fileRows)
        if (ofName (row))
            if (const auto place = lists.placeOf (row); place.isValid() && (! shown.isValid() || place < shown))
                shown = place;

    return shown.isValid() ? shown : lists.firstPlaceWhere (ofName);
}

BankLists::BankPlace BankLoader::firstWalkTarget (const juce::String& gone, BankLists::BankPlace first, int direction) const
{
    // Where the walk goes without a start: the remembered neighbour in its direction, else the
    // preset beside the other one, else the one beside the place where the gone file stood in its
    // folder (a window opened after it went remembers no neighbours), else the end of the bank.
    const auto remembered = neighboursOfThisView();
    const auto previous = remembered.previous.isNotEmpty() ? lists.placeOf (remembered.previous) : BankLists::BankPlace();
    const auto next = remembered.next.isNotEmpty() ? lists.placeOf (remembered.next) : BankLists::BankPlace();

    if (! previous.isValid() && ! next.isValid() && gone.isNotEmpty())
        if (const auto place = lists.placeFor (gone); place.isValid())
            return direction < 0 ? lists.stepFrom (place, -1) : lists.stepFrom ({ place.folder, place.row - 1 }, 1);

    if (direction < 0)
        return previous.isValid() ? previous : lists.stepFrom (next.isValid() ? next : first, -1);

    return next.isValid() ? next : (previous.isValid() ? lists.stepFrom (previous, 1) : first);
}

//==============================================================================
void BankLoader::stepInView (int step)
{
    const auto rows = lists.fileRows;

    if (rows.isEmpty())
    {
        status (viewTitle() + " is empty. Pick a folder.");
        return;
    }

    const auto anchor = findStepAnchor (loadedPresetPath());
    auto target = anchor + step;

    if (anchor >= 0)
    {
        rememberNeighbours (anchor);
    }
    else
    {
        // The loaded preset is not shown: its neighbours from the load stand in, in the same view only.
        const auto remembered = neighboursOfThisView();
        target = targetFromNeighbours (lastIndexOf (rows, remembered.previous), lastIndexOf (rows, remembered.next),
                                       rows.size(), step);
    }

    juce::String lastFailed;

    if (const auto found = firstReadable (rows, anchor, target, step < 0 ? -1 : 1, lastFailed); found >= 0)
    {
        loadPresetAt (found, false);

        if (lastFailed.isNotEmpty())
            status (skippedMessage (lastFailed));

        return;
    }

    // Nothing failed: the loaded preset is the only row.
    status (lastFailed.isNotEmpty() ? skippedMessage (lastFailed) + " No other preset here can be read."
                                    : juce::String ("No other preset in the list."));
}

int BankLoader::findStepAnchor (const juce::String& current) const
{
    const auto& rows = lists.fileRows;

    if (const auto row = lastIndexOf (rows, current); row >= 0)
        return row;

    const auto key = q19p::sanitizeDisplayText (loadedName);

    if (key.isEmpty())
        return -1;

    // A file of the loaded name stands in for a current file that is not shown, in its folder.
    const auto folder = folderOfPath (current);

    for (int i = rows.size(); --i >= 0;)
        if ((current.isEmpty() || isDirectlyIn (folder, rows[i])) && stemMatchesName (key, rows[i]))
            return i;

    return -1;
}

juce::String BankLoader::viewTitle() const
{
    return lists.categoryMode == BankLists::favouritesView ? "Favorites" : "Search";
}

//==============================================================================
void BankLoader::rememberNeighbours (int row)
{
    const auto& rows = lists.fileRows;
    const auto numRows = rows.size();

    if (! juce::isPositiveAndBelow (row, numRows))
    {
        loadTarget.setWalkNeighbours ({});
        return;
    }

    // In the folder view, the presets around it in the whole bank's folder order.
    if (lists.categoryMode == BankLists::folderView)
    {
        if (const auto place = lists.placeOf (rows[row]); place.isValid())
        {
            loadTarget.setWalkNeighbours ({ lists.pathAt (lists.stepFrom (place, -1)),
                                            lists.pathAt (lists.stepFrom (place, 1)), walkKey() });
            return;
        }
    }

    loadTarget.setWalkNeighbours ({ rows[(row - 1 + numRows) % numRows], rows[(row + 1) % numRows], walkKey() });
}

void BankLoader::rememberNeighboursAround (const juce::String& folder)
{
    const auto& folders = lists.folders;
    const auto first = folders.indexOf (folder);

    if (lists.categoryMode != BankLists::folderView || first < 1)
        return;

    // The folders inside it follow it in the folder list.
    const auto inside = juce::File::addTrailingSeparator (folder);
    auto last = first;

    while (last + 1 < folders.size() && folders[last + 1].startsWith (inside))
        ++last;

    // Only a bank with nothing outside the folder leads back into it.
    const auto outside = [this, &inside] (BankLists::BankPlace place)
    {
        const auto path = lists.pathAt (place);
        return path.startsWith (inside) ? juce::String() : path;
    };

    loadTarget.setWalkNeighbours ({ outside (lists.stepFrom ({ first, 0 }, -1)),
                                    outside (lists.stepFrom ({ (last + 1) % folders.size(), -1 }, 1)), walkKey() });
}

juce::String BankLoader::walkKey() const
{
    if (lists.categoryMode == BankLists::favouritesView)
        return "*";

    if (lists.categoryMode == BankLists::searchView)
        return "?" + (searchText ? searchText() : juce::String());

    return "walk";
}

juce::String BankLoader::noPresetMessage() const
{
    return lists.fileRows.isEmpty() ? "No preset here to load." : "Select a preset first.";
}

juce::String BankLoader::loadedPresetPath() const
{
    if (const auto current = loadTarget.getCurrentPresetIdentity().path; current.isNotEmpty())
        return current;

    // A preset deleted here, or gone before its session was restored, leaves no current file, only
    // the missing one: the step goes on from its place like a step from a file deleted outside,
    // never from a file of its name elsewhere. Only where the bank no longer has its folder and
    // this view remembers no neighbours (a session from another bank) is its name all there is to go by.
    const auto missing = loadTarget.getMissingPresetPath().getFullPathName();
    if (missing.isEmpty() || (lists.findFolderIndex (folderOfPath (missing)) < 0 && ! remembersNeighboursOfThisView()))
        return {};

    return missing;
}

WalkNeighbours BankLoader::neighboursOfThisView() const
{
    const auto remembered = loadTarget.getWalkNeighbours();
    return remembered.view.isNotEmpty() && remembered.view == walkKey() ? remembered : WalkNeighbours();
}

bool BankLoader::remembersNeighboursOfThisView() const
{
    const auto remembered = neighboursOfThisView();
    return remembered.previous.isNotEmpty() || remembered.next.isNotEmpty();
}

void BankLoader::status (const juce::String& text) const
{
    if (showStatus)
        showStatus (text);
}

//==============================================================================
juce::String BankLoader::fitDescription (const juce::String& description,
                                         const std::function<bool (const juce::String&)>& fits)
{
    if (! fits || description.isEmpty() || fits (description))
        return description;

    const auto length = description.length();

    for (int k = 0; k < length; ++k)
    {
        const auto c = description[k];

        if ((c == '.' || c == '!' || c == '?') && (k == length - 1 || juce::CharacterFunctions::isWhitespace (description[k + 1])))
        {
            if (const auto sentence = description.substring (0, k + 1).trimEnd(); fits (sentence))
                return sentence;

            break;
        }
    }

    juce::String accumulated, first;

    for (const auto& word : juce::StringArray::fromTokens (description, " ", {}))
    {
        if (word.isEmpty())
            continue;

        if (first.isEmpty())
            first = word;

        const auto candidate = accumulated.isEmpty() ? word : accumulated + " " + word;

        if (! fits (withoutTrailingPunctuation (candidate)))
            break;

        accumulated = candidate;
    }

    const auto shown = withoutTrailingPunctuation (accumulated);
    return shown.isNotEmpty() ? shown : first;
}

juce::String BankLoader::readFailureMessage (const juce::String& path, const juce::String& detail)
{
    // Anything but a folder is a file here: a pipe or device standing at a preset's path is still
    // there, it just cannot be read.
    if (const auto entry = juce::File::isAbsolutePath (path) ? q19p::inspect (juce::File (path)) : q19p::DiskEntry();
        entry.exists && ! entry.isFolder)
        return "Could not read that file.";

    return "Moved or vanished; " + detail + ".";
}

juce::String BankLoader::skippedMessage (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf (pathSeparator, false, false);
    const auto dot = name.lastIndexOfChar ('.');
    const auto shown = dot > 0 ? name.substring (0, dot) : name;
    return "Skipped \"" + shown + "\". " + readFailureMessage (path, "nothing loaded from it");
}

juce::int64 BankLoader::fileTimeMs (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? q19p::lastWriteTimeMs (juce::File (path)) : 0;
}

bool BankLoader::stemMatchesName (const juce::String& name, const juce::String& path)
{
    // This runs for each preset of a list: the stem is looked at where it stands in the path, and
    // only a name that is not shown as it is on disk is copied to be made safe.
    auto stemStart = path.getCharPointer(), stemEnd = stemStart;
    auto hasDot = false;

    for (auto at = path.getCharPointer();;)
    {
        const auto here = at;
        const auto c = at.getAndAdvance();

        if (c == 0)
        {
            stemEnd = hasDot ? stemEnd : here;
            break;
        }

        if (c == juce::File::getSeparatorChar())
        {
            stemStart = at;
            hasDot = false;
        }
        else if (c == '.')
        {
            stemEnd = here;
            hasDot = true;
        }
    }

    if (! q19p::isShownAsItIs (stemStart, stemEnd))
        return q19p::sanitizeDisplayText (BankLists::stemOf (path)) == name;

    const auto bytes = (size_t) (stemEnd.getAddress() - stemStart.getAddress());
    return name.getNumBytesAsUTF8() == bytes && std::memcmp (name.toRawUTF8(), stemStart.getAddress(), bytes) == 0;
}
