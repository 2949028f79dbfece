#pragma once

#include "presetbank/BankLists.h"
#include "presetbank/PresetTarget.h"

#include <juce_core/juce_core.h>

#include <functional>

/** Loading presets from the bank browser's lists, without a window: one row by click, double-click
    or key, and the preset bar's arrows: the walk through the whole bank in folder order in the
    folder view, and the step through the shown rows in the favourites and search views.

    A load reads the file first and touches nothing when that fails; a successful load leaves the
    processor's go-back record, parameters, A/B slot and current preset as one step. What the window
    does with the outcome goes through the std::function members. Message thread only.
*/
class BankLoader
{
public:
    BankLoader (PresetTarget& loadTarget, BankLists& lists);

    /** Loads row `row` of the preset list; closeAfter closes the browser afterwards. */
    void loadPresetAt (int row, bool closeAfter);
    /** Loads the next (+1) or previous (-1) readable preset of the whole bank, wrapping around. */
    void walkBank (int step);
    /** Loads the next (+1) or previous (-1) readable row of the favourites or search view, wrapping around. */
    void stepInView (int step);
    /** "Favorites" in the favourites view, else "Search". */
    juce::String viewTitle() const;
    /** Remembers the neighbours of the loaded row for a later step from a vanished file, with the
        instance (PresetTarget), so that they outlive this window. */
    void rememberNeighbours (int row);
    /** In the folder view, remembers the presets before and after a listed folder with everything
        in it, for a step from a loaded preset inside it once the folder has gone. */
    void rememberNeighboursAround (const juce::String& folder);
    /** The view the remembered neighbours belong to: "walk", "*" or "?" and the search text. */
    juce::String walkKey() const;
    /** What Return says when no row is selected. */
    juce::String noPresetMessage() const;

    /** The description cut to what fits: its first sentence, else whole words, else its first word. */
    static juce::String fitDescription (const juce::String& description,
                                        const std::function<bool (const juce::String&)>& fits);
    static juce::String readFailureMessage (const juce::String& path, const juce::String& detail);
    static juce::String skippedMessage (const juce::String& path);
    static juce::int64 fileTimeMs (const juce::String& path);
    /** True when the file's name without extension, made safe to show, is name exactly. */
    static bool stemMatchesName (const juce::String& name, const juce::String& path);

    //==============================================================================
    juce::String loadedName { "INIT" };

    /** The search field's text, for the walk key of the search view. */
    std::function<juce::String()> searchText;
    std::function<void (const juce::String&)> showStatus;
    /** Hides the save panel when it is visible. */
    std::function<void()> hideSavePanel;
    std::function<void()> closeBrowser;
    std::function<void (const juce::String&)> onPresetLoaded;
    std::function<void (const juce::String&)> onHiddenStatus;
    std::function<bool (const juce::String&)> fitsHelpLine;

private:
    /** The walk from the current preset's place, one preset at a time in direction (+1 or -1). */
    void walkFrom (BankLists::BankPlace start, int direction);
    /** Loads the first readable preset from target on in direction, before end (an invalid end:
        one whole round). */
    void walkThrough (BankLists::BankPlace target, BankLists::BankPlace end, int direction);
    static juce::String onlyPresetMessage (const juce::String& path);
    /** Shows the folder of a walk's readable preset and loads it; lastFailed names a skipped one. */
    void loadWalkedTo (const juce::String& path, const juce::String& lastFailed);
    static juce::String nothingElseReadable (const juce::String& lastFailed);
    /** Where the walk starts when the current file is not in the bank: a file of the loaded name. */
    BankLists::BankPlace findWalkStart (const juce::String& current) const;
    /** Where the walk without a start goes first; gone is the loaded preset's file that is not in
        the bank (or empty), first the bank's first place. */
    BankLists::BankPlace firstWalkTarget (const juce::String& gone, BankLists::BankPlace first, int direction) const;
    /** The shown row a step starts from: the last row of the current file, else of the loaded name. */
    int findStepAnchor (const juce::String& current) const;
    /** The loaded preset's file: the current one, else the one that went missing while loaded. */
    juce::String loadedPresetPath() const;
    /** The remembered neighbours when they belong to the view shown now; none otherwise. */
    WalkNeighbours neighboursOfThisView() const;
    bool remembersNeighboursOfThisView() const;
    void status (const juce::String& text) const;

    PresetTarget& loadTarget;
    BankLists& lists;
};
