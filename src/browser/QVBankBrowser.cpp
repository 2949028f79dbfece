/*
 * Ties the folder list, the file list, the search box and the panels to three helpers: lists holds
 * the rows and the current view, loader loads and steps through presets, and scanner looks through
 * the bank in passes. The helpers report back through callbacks wired in the constructor and taken
 * up here to update the components. While the browser is open, a timer drives hover texts, status
 * expiry and new scan passes; closing stops it. A catcher laid over the parent component turns a
 * click outside the browser into a close, and lives as a child of that parent rather than of the
 * browser.
 */
#include "browser/QVBankBrowser.h"

#include "browser/BrowserPanels.h"
#include "browser/QVBankBar.h"
#include "gui-shared/GuiPalette.h"
#include "gui-shared/InlineMenu.h"
#include "gui-shared/InlineMenuHost.h"
#include "presetbank/BankPaths.h"
#include "presetbank/BankScan.h"
#include "presetbank/BankSearch.h"
#include "presetbank/Favourites.h"
#include "presetbank/FileOperations.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr int openTimerMs = 250;
// How long the catcher goes on taking clicks after one of them has closed the browser.
constexpr int rearmMs = 400;

bool hasInlineMenuChild (const juce::Component& parent)
{
    for (const auto* child : parent.getChildren())
        if (child->isVisible() && dynamic_cast<const InlineMenu*> (child) != nullptr)
            return true;

    return false;
}

// While the browser is open without a panel, the preset bar steps and toggles it and the window's
// resize corner resizes it: clicks there pass the catcher. With a panel open they are outside
// clicks like any other and do nothing, so an unsaved name or an open question is never dropped.
bool isOnBarOrResizeCorner (const juce::Component& parent, juce::Point<int> position)
{
    for (const auto* child : parent.getChildren())
        if (child->isVisible() && child->getBounds().contains (position)
            && (dynamic_cast<const QVBankBar*> (child) != nullptr || dynamic_cast<const juce::ResizableCornerComponent*> (child) != nullptr))
            return true;

    return false;
}

// The window's resize corner stays on top of every other child, the catcher too, and takes its
// clicks whatever it is told: while a panel is open it is hidden, so that a press there reaches the
// catcher below it and does nothing.
void showResizeCorner (juce::Component& parent, bool shown)
{
    for (auto* child : parent.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            child->setVisible (shown);
}
} // namespace

//==============================================================================
QVBankBrowser::QVBankBrowser (PluginProcessor& p) : pluginProcessor (p)
{
    setLookAndFeel (&browserLook);
    // The owner is set before the list gets the model, because the list may query its model from
    // then on.
    catModel.owner = this;
    cats.setModel (&catModel);

    // The second argument includes nested components: presses land on the lists' row components,
    // not on the list itself.
    files.addMouseListener (&filesHold, true);
    filesHold.onHold = [this] (const juce::MouseEvent& event) { deliverHold (files, *this, event); };
    cats.addMouseListener (&catsHold, true);
    catsHold.onHold = [this] (const juce::MouseEvent& event) { deliverHold (cats, catModel, event); };

    wireLists();
    wireLoader();
    wireKeys();

    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
    {
        list->setOutlineThickness (1);
        addAndMakeVisible (*list);
    }

    for (auto* button : getActionButtons())
        addAndMakeVisible (*button);

    deleteButton.onClick = [this] { deleteSelected(); };
    closeButton.onClick = [this] { setOpen (false); };
    scanner.onPassAdopted = [this] (const q19p::BankScanner::Adoption& adoption) { passAdopted (adoption); };
    lists.runSearch = [this] { runSearch(); };

    addAndMakeVisible (search);
    search.setTextToShowWhenEmpty ("search names, folders, descriptions and #tags", GuiPalette::get()[26]);
    search.onTextChange = [this] { runSearch(); };

    addAndMakeVisible (tagsButton);
    addAndMakeVisible (star);
    star.setLookAndFeel (&starLook);
    star.setClickingTogglesState (true);
    star.onClick = [this]
    {
        // The filter acts on searches only. In the other views the new state is just kept and
        // applies from the next search on.
        favouritesOnly = star.getToggleState();

        if (lists.categoryMode == BankLists::searchView)
            runSearch();

        repaint();
    };
    tagsButton.onClick = [this] { openTagMenuForSelection(); };

    countLabel.setJustificationType (juce::Justification::centredRight);
    countLabel.setFont (juce::Font (10.0f));
    countLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (countLabel);

    wirePanels();
    catcher.setVisible (false);

    applyColours();

    // The processor outlives this component, so the choice of the favourites view is kept there;
    // the destructor writes it back.
    if (pluginProcessor.browserFavouritesView)
        lists.categoryMode = BankLists::favouritesView;

    if (! PluginProcessor::isDescribeOnlyRun())
        refreshBank();
    setVisible (false);
}

QVBankBrowser::~QVBankBrowser()
{
    // Callbacks and models are detached first, so nothing calls into the browser while its members
    // go. The look-and-feel objects are members too, and JUCE requires that no component still
    // uses one when it is destroyed.
    scanner.onPassAdopted = nullptr;
    pluginProcessor.browserFavouritesView = lists.categoryMode == BankLists::favouritesView;

    catModel.owner = nullptr;
    cats.setModel (nullptr);
    files.setModel (nullptr);
    files.removeMouseListener (&filesHold);
    cats.removeMouseListener (&catsHold);
    star.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    if (auto* parent = catcher.getParentComponent())
        parent->removeChildComponent (&catcher);

    // An open panel keeps the parent's resize corner hidden. The corner is not the browser's own,
    // so without this it would stay hidden after the browser is gone.
    if (auto* parent = getParentComponent())
        showResizeCorner (*parent, true);
}

void QVBankBrowser::wireLists()
{
    lists.onFileRowsChanged = [this]
    {
        files.updateContent();
        files.repaint();
    };
    // A negative row clears the selection. selectRow's second argument means "don't scroll", hence
    // the negation; its third deselects the other rows.
    lists.onFileRowSelected = [this] (int row, bool scroll)
    {
        if (row < 0)
            files.deselectAllRows();
        else
            files.selectRow (row, ! scroll, true);
    };
    lists.onFolderRowSelected = [this] (int row)
    {
        // The list must learn its new row count first, since a row beyond the old count could not
        // be selected.
        cats.updateContent();
        cats.selectRow (row, false, true);
        cats.repaint();
    };
    lists.onRepaint = [this] { repaint(); };

    cats.onDragHover = [this] (int row)
    {
        // A drag reports its position again and again; only a change of row needs a repaint.
        if (row != dragHoverRow)
        {
            dragHoverRow = row;
            cats.repaint();
        }
    };
    cats.onDrop = [this] (const juce::String& description, int row) { handleDrop (description, row); };
    cats.dragSources = { &files, &cats };
    cats.onKeySelection = [this] (int row) { folderKeySelection (row); };
    // Moving through the files with the keyboard loads each preset reached, unlike the folder
    // list, where a key only changes what is shown.
    files.onKeySelection = [this] (int row)
    {
        lists.updateSelectionText (row);
        loader.loadPresetAt (row, false);
    };
}

void QVBankBrowser::wireLoader()
{
    loader.searchText = [this] { return search.getText(); };
    loader.showStatus = [this] (const juce::String& text) { showStatus (text); };
    loader.hideSavePanel = [this] { hideSavePanel(); };
    loader.closeBrowser = [this] { setOpen (false); };
    // The outer callback is looked up at each call, so it may be set or replaced after
    // construction.
    loader.onPresetLoaded = [this] (const juce::String& name)
    {
        if (onPresetLoaded)
            onPresetLoaded (name);
    };
    loader.onHiddenStatus = [this] (const juce::String& text)
    {
        if (onHiddenStatus)
            onHiddenStatus (text);
    };
    // Without a fitsHelpLine callback every text counts as fitting.
    loader.fitsHelpLine = [this] (const juce::String& text) { return ! fitsHelpLine || fitsHelpLine (text); };
}

void QVBankBrowser::folderKeySelection (int row)
{
    lists.folderIsTarget = true;

    // Row 0 is the favourites view, and folder n sits at row viewRows + n. A row in between, such
    // as the search row, has no view of its own to open and is ignored.
    if (row == 0)
    {
        lists.showFavourites();
    }
    else if (row >= BankLists::viewRows)
    {
        lists.selectFolder (row - BankLists::viewRows);
        clearSearch();
    }
}

void QVBankBrowser::clearSearch()
{
    // Silent on purpose: a notification would call runSearch, which finds no words and calls
    // clearSearch again.
    search.setText ({}, juce::dontSendNotification);
    lists.matchCount = 0;
    countLabel.setText ({}, juce::dontSendNotification);

    // Only the search view has to be left. In the folder and favourites views the rows stay, and
    // just the text and the count are emptied.
    if (lists.categoryMode == BankLists::searchView)
    {
        lists.selectFolder (lists.currentFolder);
        lists.selectFolderRow (lists.currentFolder + BankLists::viewRows);

        // Back in the folder shown before, the loaded preset is selected again as on opening, so
        // TAGS, RENAME, DELETE and Return act on it rather than asking for a selection.
        if (const auto path = loadedPresetPath(); path.isNotEmpty() && selectLoadedRow (path))
            lists.updateSelectionText (lists.selectedFileRow);
    }

    cats.repaint();
    repaint();
}

std::array<juce::TextButton*, 6> QVBankBrowser::getActionButtons() noexcept
{
    // This order is also the order on screen, since resized places the buttons from left to right.
    // Its width formula is written for six buttons and five gaps, so a change in number must be
    // made there too.
    return { &newFolderButton, &saveButton, &saveAsButton, &renameButton, &deleteButton, &closeButton };
}

//==============================================================================
void QVBankBrowser::applyColours()
{
    const auto& palette = GuiPalette::get();
    browserLook.applyPalette();

    const std::pair<int, int> searchColours[] = {
        { juce::TextEditor::backgroundColourId, 5 },      { juce::TextEditor::textColourId, 23 },
        { juce::TextEditor::highlightedTextColourId, 23 }, { juce::TextEditor::highlightColourId, 53 },
        { juce::TextEditor::outlineColourId, 69 },         { juce::TextEditor::focusedOutlineColourId, 48 },
        { juce::TextEditor::shadowColourId, 50 },
    };

    for (const auto& [id, word] : searchColours)
        search.setColour (id, palette[word]);

    // The placeholder's colour is handed over as a value and not looked up by an id, so a changed
    // palette has to pass it again together with the text.
    search.setTextToShowWhenEmpty ("search names, folders, descriptions and #tags", palette[26]);

    for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
    {
        list->setColour (juce::ListBox::backgroundColourId, palette[5]);
        list->setColour (juce::ListBox::outlineColourId, palette[69]);
    }

    for (auto* button : getActionButtons())
    {
        button->setColour (juce::TextButton::buttonColourId, palette[7]);
        button->setColour (juce::TextButton::textColourOffId, palette[23]);
    }

    tagsButton.setColour (juce::TextButton::buttonColourId, palette[7]);
    tagsButton.setColour (juce::TextButton::textColourOffId, palette[23]);
    tagsButton.setColour (juce::TextButton::textColourOnId, palette[48]);

    // The favourites filter reads as a lamp: an amber star in a dark well while on, a dark star
    // on the plain button while off.
    star.setColour (juce::TextButton::buttonColourId, palette[7]);
    star.setColour (juce::TextButton::buttonOnColourId, palette[8]);
    star.setColour (juce::TextButton::textColourOffId, palette[5]);
    star.setColour (juce::TextButton::textColourOnId, palette[favouriteStarWord]);

    countLabel.setColour (juce::Label::textColourId, palette[24]);
    applyPanelColours();
}

void QVBankBrowser::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    repaintAfterDrag.start();
}

//==============================================================================
void QVBankBrowser::setOpen (bool open)
{
    // Showing or hiding triggers visibilityChanged, which puts the catcher in place or withdraws
    // it before the rest of this method runs.
    setVisible (open);

    if (open)
    {
        refreshBank();
        toFront (false);
        selectLoadedPreset();

        // JUCE gives keyboard focus only to a component that is really on screen, and a visible
        // browser may sit in a window that is not.
        if (isShowing())
            files.grabKeyboardFocus();

        lists.folderIsTarget = false;
        lists.updateSelectionText (files.getSelectedRow());
        startTimer (openTimerMs);
        startScanPass();
        return;
    }

    status.clear();
    // The timer starts scan passes, so it is stopped before the running pass is.
    stopTimer();
    scanner.stopPass();
    clearSearch();
    hideSavePanel();
    warningPanel->setVisible (false); // a question asked before closing is never answered after reopening
    giveAwayKeyboardFocus();
}

void QVBankBrowser::stepPreset (int step)
{
    if (! isVisible())
    {
        // No timer starts scan passes while the browser is closed, so a changed folder tree is
        // looked for here, on each step, and the bank is re-read only if the signature differs.
        if (lists.folderSignature != lists.computeFolderSignature())
            refreshBank();

        if (lists.categoryMode == BankLists::folderView)
        {
            const auto current = pluginProcessor.getCurrentPresetIdentity().path;

            // When the loaded preset still exists but is not among the listed rows, its folder is
            // shown first, so the step starts from the preset that is heard. The favourites view
            // is left as it is.
            if (juce::File::isAbsolutePath (current) && q19p::inspect (juce::File (current)).isFile
                && ! lists.fileRows.contains (current))
                lists.showFolderOf (current);
        }
    }

    // The folder view hands the step to the walk through the bank; favourites and search results
    // are stepped within their own rows.
    if (lists.categoryMode == BankLists::folderView)
        loader.walkBank (step);
    else
        loader.stepInView (step);
}

void QVBankBrowser::hideSavePanel()
{
    savePanel->setVisible (false);
    // One panel serves several tasks, told apart by these flags. They are cleared with it, so the
    // next use does not inherit the former task.
    renamingPreset = false;
    editingDescription = false;
    folderPanel = false;
}

void QVBankBrowser::refreshBank (const std::optional<juce::StringArray>& storedFavourites)
{
    lists.reread (scanner.getBankRoot(), storedFavourites.has_value() ? &*storedFavourites : nullptr);
    // Details gathered for the old listing may no longer match the files, so they go with it. The
    // scanner is told last, when the new listing is complete.
    presetDetails.clear();
    scanner.noteBankReRead();
}

bool QVBankBrowser::startScanPass()
{
    // The favourites go along so that the pass can report stars whose presets are gone;
    // passAdopted receives them as missingStars.
    return scanner.startPass (lists.getFavourites());
}

void QVBankBrowser::runSearch()
{
    const auto words = q19p::searchWords (search.getText());

    // Text without a usable word, blanks for instance, ends the search instead of listing nothing.
    if (words.isEmpty())
    {
        clearSearch();
        return;
    }

    // A null pointer means no filter; with the star on, the favourites limit the result. The
    // search reads the scanner's present index, so passAdopted repeats it when a newer one is
    // installed.
    const auto result = q19p::searchBank (scanner.getBankIndex().get(), words, scanner.getExclusions(),
                                          favouritesOnly ? &lists.getFavourites() : nullptr);
    lists.showSearchResult (result.rows, result.matchCount);
    lists.selectFolderRow (searchRow);   // the folder list shows where the rows come from
    // Rows listed, then matches found: 200 rows with a match count of 340 read "200 / 340".
    countLabel.setText (juce::String (result.rows.size()) + " / " + juce::String (result.matchCount), juce::dontSendNotification);
    cats.repaint();
}

void QVBankBrowser::passAdopted (const q19p::BankScanner::Adoption& adoption)
{
    // Stars are pruned even if the browser has been closed; the other steps need it visible.
    if (! adoption.missingStars.isEmpty())
        pruneStarsOfMissingPresets (adoption.missingStars);

    if (adoption.installed && isVisible())
    {
        if (lists.categoryMode == BankLists::searchView && ! isInlinePanelVisible())
        {
            // runSearch replaces the rows, so the selection is remembered by path: the same preset
            // may come back at another row, or not at all. The selection text is put back too, so
            // the hint does not change under the user.
            const auto selected = lists.selectedPath();
            const auto text = lists.selectionText;
            runSearch();

            if (const auto row = lists.findFileRow (selected); row >= 0)
            {
                lists.selectFileRow (row, false);
                lists.selectionText = text;
            }
        }

        repaint();
    }

    // An open panel refers to the present selection, so the list is not re-read beneath it.
    if (adoption.bankChanged && isVisible() && ! isInlinePanelVisible())
    {
        refreshBank();
        showStatus ("The bank changed on disk; the list has been re-read.");
    }
}

void QVBankBrowser::pruneStarsOfMissingPresets (const juce::StringArray& missingStars)
{
    juce::StringArray stored;
    const auto removed = q19p::pruneMissingAmong (missingStars, &stored);
    // The stored list is taken over even when nothing was pruned, so it replaces an older copy
    // held here.
    lists.setFavourites (std::move (stored));

    if (removed == 0)
        return;

    if (lists.categoryMode == BankLists::favouritesView)
        refreshCurrentView();

    cats.repaint();
    files.repaint();
}

void QVBankBrowser::selectLoadedPreset()
{
    const auto path = loadedPresetPath();

    if (path.isEmpty())
    {
        lists.selectFileRow (-1, false);
        return;
    }

    // Only the folder view moves to the preset's folder. In the other views the preset is selected
    // if it is listed, and otherwise nothing is.
    if (lists.categoryMode == BankLists::folderView)
        lists.showFolderOf (path);

    if (! selectLoadedRow (path))
        lists.selectFileRow (-1, false);
}

juce::String QVBankBrowser::loadedPresetPath()
{
    const auto path = pluginProcessor.getCurrentPresetIdentity().path;
    // An empty result covers both a preset without an absolute path and one whose file is gone, so
    // callers have a single case to test.
    return juce::File::isAbsolutePath (path) && q19p::inspect (juce::File (path)).isFile ? path : juce::String();
}

bool QVBankBrowser::selectLoadedRow (const juce::String& path)
{
    if (! selectFileRowByPath (path))
        return false;

    loader.rememberNeighbours (lists.selectedFileRow);
    return true;
}

bool QVBankBrowser::selectFileRowByPath (const juce::String& path)
{
    const auto row = lists.findFileRow (path);

    if (row < 0)
        return false;

    lists.selectFileRow (row, true);
    lists.folderIsTarget = false;
    return true;
}

void QVBankBrowser::focusFileList (bool selectFirst)
{
    // An existing selection is kept; the first row is chosen only when there is none and the list
    // has rows.
    if (selectFirst && files.getSelectedRow() < 0 && ! lists.fileRows.isEmpty())
        lists.selectFileRow (0, true);

    files.grabKeyboardFocus();
    lists.folderIsTarget = false;
    lists.updateSelectionText (files.getSelectedRow());
}

InlineMenuHost* QVBankBrowser::findEditor() const
{
    return findParentComponentOfClass<InlineMenuHost>();
}

void QVBankBrowser::timerCallback()
{
    if (savePanel->isVisible())
    {
        updatePanelHelp();
    }
    else
    {
        updateHoverText();
        panelStatus.clear();
        savePanel->setHelpText ({});
    }

    if (status.expire())
        repaint();

    // Every 1.5 s: stars set by other instances show up, and the next background pass starts; after
    // a re-read, a pass starts as soon as none is running, to learn the bank as it now is.
    const auto everyPass = ++tickCount % 6 == 0;

    if (everyPass && lists.categoryMode == BankLists::favouritesView)
        reloadChangedFavourites();

    if ((everyPass || scanner.awaitsKnownFingerprint()) && ! isInlinePanelVisible())
        startScanPass();
}

void QVBankBrowser::reloadChangedFavourites()
{
    const auto before = lists.getFavourites();
    lists.reloadFavourites();

    // An unchanged list returns early, so the rows and the selection are not rebuilt on every
    // pass.
    if (lists.getFavourites() == before)
        return;

    const auto selected = lists.selectedPath();
    lists.showListedFavourites();

    // A selected preset that has lost its star is no longer found, and no row is then selected
    // again here.
    if (const auto row = lists.findFileRow (selected); row >= 0)
        lists.selectFileRow (row, false);

    cats.repaint();
}

//==============================================================================
int QVBankBrowser::scaled (float k) const noexcept
{
    // nearbyint rounds halves to the even number by default: 10 at a scale of 1.25 is 12.5 and
    // becomes 12.
    return (int) std::nearbyint (k * scale());
}

void QVBankBrowser::resized()
{
    const auto s = scale();
    const auto pad = scaled (10);
    auto area = juce::Rectangle<int> (pad, pad, juce::jmax (0, getWidth() - 2 * pad), juce::jmax (0, getHeight() - 2 * pad));

    auto top = area.removeFromTop (scaled (22));
    area.removeFromTop (scaled (6));
    // The top row is cut from the right, so the search box, placed last, takes whatever width is
    // left.
    countLabel.setBounds (top.removeFromRight (scaled (90)));
    top.removeFromRight (scaled (8));
    star.setBounds (top.removeFromRight (top.getHeight()));
    top.removeFromRight (scaled (8));
    tagsButton.setBounds (top.removeFromRight (scaled (90)));
    top.removeFromRight (scaled (8));
    search.setBounds (top);

    const auto fontHeight = 15.0f * s;
    search.applyFontToAllText (juce::Font (fontHeight));
    const auto border = search.getBorder();
    // With one-pixel borders at scale 1, 1 + 4 + 15 = 20 fits above 21, so the indent is 4. At
    // scale 0.5 the box is 11 high and 1 + 4 + 8 = 13 does not fit above 10; the text is then
    // centred, with an indent of 1.
    const auto roomy = border.getTop() + 4 + (int) std::ceil (fontHeight) <= search.getHeight() - border.getBottom();
    const auto topIndent = roomy ? 4 : juce::jmax (0, (search.getHeight() - border.getTopAndBottom() - (int) fontHeight) / 2);

    if (topIndent != search.getTopIndent())
    {
        search.setIndents (search.getLeftIndent(), topIndent);
        search.resized();
        search.repaint();
    }

    countLabel.setFont (juce::Font (10.0f * s));

    auto bottom = area.removeFromBottom (scaled (24));
    area.removeFromBottom (scaled (6));
    // Left without a component: paint draws the hint here, in the strip that hintStrip computes
    // separately.
    area.removeFromBottom (scaled (38));
    area.removeFromBottom (scaled (6));

    cats.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), scaled (190))));
    area.removeFromLeft (scaled (8));
    files.setBounds (area);

    // At least one pixel, so that a very small scale does not give rows without height.
    for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
        list->setRowHeight (juce::jmax (1, scaled (24)));

    const auto gap = scaled (6);
    // Whole pixels only: 580 wide with gaps of 6 gives 91 per button and leaves 4 pixels unused at
    // the right.
    const auto buttonWidth = (bottom.getWidth() - 5 * gap) / 6;

    for (auto* button : getActionButtons())
    {
        button->setBounds (bottom.removeFromLeft (juce::jmin (bottom.getWidth(), buttonWidth)));
        bottom.removeFromLeft (juce::jmin (bottom.getWidth(), gap));
    }

    layoutPanels();
}

juce::Rectangle<int> QVBankBrowser::hintStrip() const
{
    const auto pad = scaled (10);
    const auto workBottom = getHeight() - pad;
    // The 30 is the button row of 24 plus its gap of 6 from resized, and both places must change
    // together. At scale 1 and a height of 400 the strip runs from 322 to 360.
    const auto restBottom = workBottom - scaled (30);
    const auto restHeight = juce::jmax (0, restBottom - pad);
    const auto stripHeight = juce::jmin (scaled (38), restHeight);
    return { pad, restBottom - stripHeight, juce::jmax (0, getWidth() - 2 * pad), stripHeight };
}

void QVBankBrowser::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    const auto s = scale();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette[4]);
    g.fillRoundedRectangle (bounds, 8.0f * s);
    g.setColour (palette[69]);
    g.drawRoundedRectangle (bounds, 8.0f * s, 1.4f * s);

    const auto strip = hintStrip();
    g.setColour (palette[8]);
    g.fillRoundedRectangle (strip.toFloat(), 4.0f * s);

    g.setColour (palette[27]);
    g.setFont (juce::Font (15.0f * s));
    g.drawFittedText (getHintText(), strip.reduced (scaled (10), scaled (4)), juce::Justification::centredLeft, 2);
}

//==============================================================================
void QVBankBrowser::visibilityChanged()
{
    updateOutsideCatcher();
}

void QVBankBrowser::parentHierarchyChanged()
{
    updateOutsideCatcher();
}

void QVBankBrowser::parentSizeChanged()
{
    updateOutsideCatcher();
}

// Brings the catcher in line with the browser, and may be called at any time. An open browser has
// it cover the whole parent; after a closing click it stays until the rearm time is over;
// otherwise it is hidden. The resize corner is hidden only while the browser is open with a panel.
void QVBankBrowser::updateOutsideCatcher()
{
    auto* parent = getParentComponent();

    if (parent != nullptr)
        showResizeCorner (*parent, ! (isVisible() && isInlinePanelVisible()));

    if (parent != nullptr && isVisible())
    {
        catcher.stopTimer();
        catcher.rearmUntil = 0;

        // Read before the catcher is moved or shown. The stacking order is set only when it newly
        // appears, because doing so on each parent resize would lift the browser above components
        // placed on top since.
        const auto wasShownHere = catcher.getParentComponent() == parent && catcher.isVisible();

        if (catcher.getParentComponent() != parent)
        {
            catcher.setVisible (false);
            parent->addChildComponent (catcher);
        }

        catcher.setBounds (parent->getLocalBounds());
        catcher.setVisible (true);

        if (! wasShownHere)
        {
            catcher.toFront (false);
            toFront (false);
        }

        return;
    }

    if (parent != nullptr && catcher.isRearmed())
    {
        // One more than the time left, so the timer fires after the deadline: 150 ms left gives
        // 151. isRearmed has just shown that the difference is positive.
        catcher.startTimer ((int) (catcher.rearmUntil - juce::Time::getMillisecondCounter()) + 1);
        return;
    }

    catcher.stopTimer();
    catcher.rearmUntil = 0;
    catcher.setVisible (false);
}

QVBankBrowser::OutsideCatcher::OutsideCatcher (QVBankBrowser& b) : owner (b)
{
    // The catcher leaves the keyboard focus alone, so a click outside an open panel does not take
    // it from the field being typed in.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setInterceptsMouseClicks (true, false);
}

bool QVBankBrowser::OutsideCatcher::isRearmed() const
{
    // The signed difference holds when the millisecond counter wraps: 200 ms before the wrap the
    // deadline is stored as 200, and the subtraction still gives 400. A deadline of 0 means not
    // rearmed.
    return rearmUntil != 0 && (juce::int32) (rearmUntil - juce::Time::getMillisecondCounter()) > 0;
}

void QVBankBrowser::OutsideCatcher::visibilityChanged()
{
    // If something else shows the catcher while the browser is closed, it hides itself again. That
    // hiding calls this method once more, but isVisible is then false and it ends there.
    if (isVisible() && ! owner.isVisible() && ! isRearmed())
        owner.updateOutsideCatcher();
}

bool QVBankBrowser::OutsideCatcher::hitTest (int x, int y)
{
    const auto* parent = getParentComponent();

    // Returning false lets the click through to whatever lies below. An open inline menu gets this
    // for the whole parent area, so it can handle clicks beside it itself.
    if (parent == nullptr || hasInlineMenuChild (*parent))
        return false;

    if (! owner.isInlinePanelVisible() && isOnBarOrResizeCorner (*parent, getPosition() + juce::Point<int> (x, y)))
        return false;

    // With the browser closed, clicks are taken only during the rearm time.
    if (! owner.isVisible())
        return isRearmed();

    // Behind the browser the catcher can claim every point, since the browser is asked first. In
    // front of it, the browser's own area must be left out; x and y are local and are moved into
    // the parent's coordinates for that.
    if (parent->getIndexOfChildComponent (this) < parent->getIndexOfChildComponent (&owner))
        return true;

    return ! owner.getBounds().contains (getPosition() + juce::Point<int> (x, y));
}

void QVBankBrowser::OutsideCatcher::mouseDown (const juce::MouseEvent&)
{
    // With a panel open the click is swallowed and changes nothing.
    if (! owner.isVisible() || owner.isInlinePanelVisible())
        return;

    // Set before closing, because setOpen hides the browser and so runs updateOutsideCatcher,
    // which would withdraw the catcher at once without a deadline.
    rearmUntil = juce::Time::getMillisecondCounter() + rearmMs;

    // The sum can wrap to exactly 0, the value for not rearmed; 1 is the nearest deadline that
    // still counts.
    if (rearmUntil == 0)
        rearmUntil = 1;

    owner.setOpen (false);
}

void QVBankBrowser::OutsideCatcher::timerCallback()
{
    stopTimer();
    // Cleared before the update, so that it takes the path that hides the catcher and does not
    // start the timer again.
    rearmUntil = 0;
    owner.updateOutsideCatcher();
}
