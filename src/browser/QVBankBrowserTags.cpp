// The bank browser's edits of a preset's description and tags: the description-and-tags panel and
// the tag menu, both rewriting the file in place.

#include "browser/QVBankBrowser.h"

#include "browser/BrowserPanels.h"
#include "gui-shared/InlineMenuHost.h"
#include "gui-shared/WindowFit.h"
#include "presetbank/BankSearch.h"
#include "presetbank/DiskNames.h"
#include "presetbank/PresetExtras.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetNames.h"
#include "presetbank/SafeWrites.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

using q19p::quoted;

namespace
{
// A row for tagList[i] carries id firstTagId + i, so id 102 means tagList[2]. The ids below 100
// are left for fixed rows, and the two ranges must not meet.
constexpr int newTagId = 1;
constexpr int firstTagId = 100;

// The tag rows that fit the in-window menu besides its title and last rows, never more than a
// preset can hold.
constexpr int tagMenuLimit = std::clamp ((WindowFit::baseHeight - 51) / 32 - 2, 1, q19p::maxTagCount);

// An empty juce::File stands for a path that gives no file; it is refused here, so the reader gets
// a real file or nothing. The result says whether preset was filled.
bool readPresetAt (const juce::String& path, PresetData& preset)
{
    const auto file = BankLists::fileOf (path);
    return file != juce::File() && q19p::readPresetFile (file, preset);
}

// Both sides are folded before comparing, so two spellings that fold alike count as one tag. Gives
// the first match, or -1.
int findTag (const juce::StringArray& tags, const juce::String& tag)
{
    const auto folded = q19p::foldForSearch (tag);

    for (int i = 0; i < tags.size(); ++i)
        if (q19p::foldForSearch (tags[i]) == folded)
            return i;

    return -1;
}
} // namespace

//============================================================================== description and tags
void QVBankBrowser::openEditDescription()
{
    const auto row = files.getSelectedRow();

    // Refuses a negative row as well as one past the end, so the index below is valid.
    if (! juce::isPositiveAndBelow (row, lists.fileRows.size()))
    {
        showStatus ("Select a preset first, then EDIT DESCRIPTION AND TAGS.");
        return;
    }

    const auto path = lists.fileRows[row];
    // The version is taken before the content is read. If the file changes between the two, the
    // recorded version is the older one and OK refuses, instead of overwriting content the panel
    // never showed.
    const auto openedVersion = q19p::versionOf (q19p::inspect (BankLists::fileOf (path)));
    PresetData preset;

    if (! readPresetAt (path, preset))
    {
        showStatus (BankLoader::readFailureMessage (path, "nothing changed"));
        return;
    }

    // The panel is touched only after a successful read, so a failure above leaves it as it was.
    resetSavePanel();
    editingDescription = true;
    // These two fields are what editDescriptionAndTags compares on OK; they must describe the same
    // file and moment as the text filled in below.
    descriptionEditPath = path;
    descriptionEditVersion = openedVersion;

    auto& panel = *savePanel;
    showFixedName (BankLists::stemOf (path), "NAME (fixed - this edits the description and tags only)");
    fillDescriptionAndTags (q19p::applyRoleSentence (preset.description, false, 0), preset.tags);
    panel.setInformationText (storedRoleLine (preset, "its sentence is added back on OK"));
    // The path is captured by value because the click comes long after this method has returned.
    panel.okButton.onClick = [this, path] { editDescriptionAndTags (path); };
    showSavePanel (panel.descriptionField);
}

void QVBankBrowser::editDescriptionAndTags (const juce::String& path)
{
    const auto description = savePanel->descriptionField.getText();
    const auto tagsText = savePanel->tagsField.getText();

    // Returning here skips hideSavePanel, so the typed text can still be corrected.
    if (! checkDescription (description) || ! checkTags (tagsText))
        return;

    const auto file = BankLists::fileOf (path);
    const auto name = quoted (BankLists::stemOf (path));
    // One inspection serves both the existence test and the version comparison, so the two judge
    // the same moment.
    const auto now = q19p::inspect (file);

    if (file == juce::File() || ! now.isFile)
    {
        showStatus (name + " is gone (moved or deleted outside Q19). Nothing was written.");
        return;
    }

    // The panel shows what the file held when it opened; writing it over a newer content would
    // lose what another instance or the file manager put there.
    if (path != descriptionEditPath || ! (q19p::versionOf (now) == descriptionEditVersion))
    {
        showStatus (name + " changed on disk since you opened EDIT DESCRIPTION AND TAGS (another instance, or the file manager)."
                           " Nothing was written - close this and reopen it to work from the current contents.");
        return;
    }

    const auto tags = q19p::splitTags (tagsText);

    // This rewrite leaves the refusal text empty, so a failure is explained by checkWritableTarget
    // or by the message given here. The panel is closed only after success.
    if (! rewriteInPlace (file, [&] (juce::String&) { return q19p::rewriteNoteAndTags (file, description, tags); },
                          "Could not update that preset's description and tags."))
        return;

    hideSavePanel();
    refreshAfterEdit();
    showStatus ("Description and tags updated for " + name + ".");
}

// Shared frame for every edit in this file: guards the folder, runs the rewrite, then moves the
// records of the file's write time forward. The callback runs before this returns, so it may
// capture the caller's locals by reference. False means a status message was shown and none of
// those records were changed.
bool QVBankBrowser::rewriteInPlace (const juce::File& file, const std::function<bool (juce::String& refusal)>& rewrite,
                                    const juce::String& failureMessage)
{
    // Must be read before the write: afterwards it is the only way to tell which records referred
    // to the content just replaced.
    const auto oldTime = q19p::lastWriteTimeMs (file);
    juce::String refusal;

    // The rewrite goes through the file's folder: one swapped for a link would lead it out of the bank.
    if (! q19p::resolvesInsideBank (file.getParentDirectory(), q19p::getBankRoot()) || ! rewrite (refusal))
    {
        // The most specific reason wins: the rewrite's own refusal, then what is wrong with the
        // target, then the caller's general text.
        const auto why = q19p::checkWritableTarget (file);
        showStatus (refusal.isNotEmpty() ? refusal : why.isNotEmpty() ? why : failureMessage);
        return false;
    }

    scanner.noteOwnWrite();
    const auto newTime = q19p::lastWriteTimeMs (file);
    // Held to the end of the method, so the identity cannot change between its comparison and its
    // update.
    const juce::ScopedLock lock (pluginProcessor.getPresetLock());

    // The loaded preset follows the edit only if it came from the version just replaced. With an
    // old time of 1000 and a new one of 2000, an identity at 1000 moves to 2000, while one at 900
    // stays, since it was loaded from other content.
    if (const auto current = pluginProcessor.getCurrentPresetIdentity();
        current.path == file.getFullPathName() && current.lastWriteMs == oldTime)
        pluginProcessor.setCurrentPreset (file, current.name, newTime);

    // Source and target are the same file because only the write time changes, not the path.
    pluginProcessor.getABSlotStore().rewritePresetPaths (file, file, {}, oldTime, newTime);
    return true;
}

void QVBankBrowser::refreshAfterEdit()
{
    // An edit in place leaves the file in its folder, so the folder view keeps its rows; the other
    // views are requested again.
    if (lists.categoryMode != BankLists::folderView)
        requestViewRefresh();

    lists.updateSelectionText (files.getSelectedRow());
    repaint();
}

//============================================================================== tag menu
void QVBankBrowser::collectBankTags (std::vector<std::pair<juce::String, int>>& counts,
                                     std::map<juce::String, juce::String>& displayForms) const
{
    // Both outputs are emptied first, so without an index the caller gets empty results, not stale
    // ones.
    counts.clear();
    displayForms.clear();
    std::map<juce::String, int> tally;

    if (const auto& index = scanner.getBankIndex(); index != nullptr)
    {
        for (const auto& entry : index->entries)
        {
            for (const auto& tag : entry.tags)
            {
                const auto folded = q19p::foldForSearch (tag);

                // A tag that folds to nothing has no usable key and would merge with others like
                // it.
                if (folded.isEmpty())
                    continue;

                // The first spelling met in the index becomes the one displayed; later spellings
                // with the same key only raise the count.
                if (++tally[folded] == 1)
                    displayForms[folded] = tag;
            }
        }
    }

    counts.assign (tally.begin(), tally.end());
    // Most used first, ties by name: lead 7, pad 5, bass 5 comes out as lead, bass, pad.
    std::stable_sort (counts.begin(), counts.end(), [] (const auto& a, const auto& b)
    {
        if (a.second != b.second)
            return a.second > b.second;

        return a.first.compareIgnoreCase (b.first) < 0;
    });
}

// Lists the preset's own tags first, ticked, then the bank's most used ones until tagMenuLimit is
// reached. Items and tagList are built together, because the chosen id is later turned back into
// an index into tagList.
void QVBankBrowser::buildTagMenu (const juce::String& path, InlineMenu::Page& items, juce::StringArray& tagList) const
{
    items.clear();
    tagList.clear();
    items.push_back (InlineMenu::Item::makeHeading (q19p::readableText (BankLists::stemOf (path)) + " - tags"));
    PresetData preset;

    if (! readPresetAt (path, preset))
    {
        // Id 0 matches neither newTagId nor the tag range, and tagList stays empty, so this row
        // can lead to no edit.
        items.push_back ({ 0, "(could not read that preset)", false, false, {} });
        return;
    }

    std::vector<std::pair<juce::String, int>> counts;
    std::map<juce::String, juce::String> displayForms;
    collectBankTags (counts, displayForms);

    // A lookup by folded key; counts itself is kept for its order.
    const std::map<juce::String, int> countOf (counts.begin(), counts.end());
    juce::StringArray shown;

    const auto addTag = [&] (const juce::String& tag, bool ticked)
    {
        const auto folded = q19p::foldForSearch (tag);
        const auto found = countOf.find (folded);
        // A tag the index does not hold, for example before there is an index, shows a count of 0.
        const auto count = found != countOf.end() ? found->second : 0;
        // The id uses the list's size before the tag is added, which is the index the tag is about
        // to get.
        items.push_back ({ firstTagId + tagList.size(), tag + "  (" + juce::String (count) + ")", true, ticked, {} });
        tagList.add (tag);
        shown.add (folded);
    };

    for (const auto& tag : preset.tags)
        if (tagList.size() < tagMenuLimit)
            addTag (tag, true);

    for (const auto& [folded, count] : counts)
    {
        if (tagList.size() >= tagMenuLimit)
            break;

        // The preset's own tags are already listed, perhaps in another spelling, so the test uses
        // the folded form.
        if (! shown.contains (folded))
            addTag (displayForms.at (folded), false);
    }

    items.push_back (InlineMenu::Item::makeSeparator());
    items.push_back ({ newTagId, "New tag...", true, false, {} });

    // Offered when the bank has more distinct tags than the menu has tag rows, say 40 against 12.
    // It shares newTagId, so it opens the panel where any tag can be typed.
    if ((int) counts.size() > tagList.size())
        items.push_back ({ newTagId, "More tags... (" + juce::String ((int) counts.size()) + " in the bank)", true, false, {} });
}

void QVBankBrowser::showTagMenu (const juce::String& path, juce::Point<int> anchorInWindow)
{
    auto* editor = findEditor();

    if (editor == nullptr)
        return;

    InlineMenu::Page items;
    juce::StringArray tagList;
    buildTagMenu (path, items, tagList);
    // The callback owns copies of path and tagList, so the id is resolved against the rows that
    // were shown even if the selection has moved on. The SafePointer turns it into nothing once
    // the browser is gone.
    editor->showInlineMenu (editor->getMenuWindow(), anchorInWindow, std::move (items),
                            [safe = juce::Component::SafePointer<QVBankBrowser> (this), path, tagList] (int id)
                            {
                                if (safe != nullptr)
                                    safe->handleTagMenuChoice (path, tagList, id);
                            });
}

void QVBankBrowser::openTagMenuForSelection()
{
    const auto row = files.getSelectedRow();

    if (! juce::isPositiveAndBelow (row, lists.fileRows.size()))
    {
        showStatus ("Select a preset first; TAGS edits the tags of one preset.");
        return;
    }

    // Anchors the menu at the button's lower left corner, converted to the menu window's
    // coordinates.
    if (auto* editor = findEditor())
        showTagMenu (lists.fileRows[row], editor->getMenuWindow().getLocalPoint (&tagsButton, juce::Point<int> (0, tagsButton.getHeight())));
}

void QVBankBrowser::handleTagMenuChoice (const juce::String& path, const juce::StringArray& tagList, int id)
{
    if (id == newTagId)
    {
        // A preset that left the list meanwhile leaves nothing selected, so the panel cannot open
        // for another preset.
        lists.selectFileRow (lists.findFileRow (path), true);
        openEditDescription();
    }
    else if (id >= firstTagId && id - firstTagId < tagList.size())
    {
        setPresetTag (path, tagList[id - firstTagId]);
    }
}

// Toggles one tag: the first read decides between adding and removing, and the rewrite then
// applies that decision to the tags it is handed.
void QVBankBrowser::setPresetTag (const juce::String& path, const juce::String& tag)
{
    PresetData preset;

    if (! readPresetAt (path, preset))
    {
        showStatus ("Could not read that preset.");
        return;
    }

    // Decided by the tags shown; applied to the tags the file holds when it is written, so another
    // instance's change made meanwhile, to the tags or the description, is kept.
    const auto adding = findTag (preset.tags, tag) < 0;

    // Only a tag to be added is validated, so one that breaks the rules can still be removed.
    if (const auto fault = adding ? q19p::validateTag (tag) : juce::String(); fault.isNotEmpty())
    {
        showStatus (capitalizeFirstLetter (fault));
        return;
    }

    const auto file = BankLists::fileOf (path);
    const auto changeTag = [&] (juce::String& refusal)
    {
        return q19p::rewriteTags (file, [&] (juce::StringArray& tags)
        {
            // Searched again because the position may differ from the first read. If the tag is
            // already there or already gone, the list is left alone.
            const auto match = findTag (tags, tag);

            if (! adding && match >= 0)
                tags.remove (match);
            else if (adding && match < 0)
                tags.add (tag);

            // The whole list is checked only when adding; otherwise a list that already breaks a
            // rule could not be shortened.
            if (const auto fault = q19p::validateTags (q19p::joinTags (tags)); adding && fault.isNotEmpty())
                refusal = capitalizeFirstLetter (fault);

            return refusal.isEmpty();
        });
    };

    if (! rewriteInPlace (file, changeTag, "Could not update that preset's tags."))
        return;

    refreshAfterEdit();
    showStatus (quoted (tag) + (adding ? " added to " : " removed from ") + quoted (BankLists::stemOf (path)) + ".");
}
