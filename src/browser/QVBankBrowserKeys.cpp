/*
 * Routes key presses for the bank browser. The folder list, file list and search box forward their
 * keys through hooks to one handler, which also receives keys that reach the browser itself and is
 * told where each came from. An open inline panel takes precedence and swallows all keys;
 * otherwise the search box is served first, then shortcuts shared by the lists, then those of one
 * list. A result of true means the key is used up, while false leaves it to the component's normal
 * handling.
 */
#include "browser/QVBankBrowser.h"

#include "browser/BrowserPanels.h"

#include <algorithm>
#include <vector>

namespace
{
// Compares the key code alone, so Shift+Return still counts as Return; callers that care about
// modifiers test them separately.
bool isKey (const juce::KeyPress& key, int code)
{
    return key.getKeyCode() == code;
}

bool isSaveShortcut (const juce::KeyPress& key)
{
    // Command on macOS, Ctrl elsewhere. Shift is allowed through, because handleKey() passes it on
    // to openSavePanel().
    return key.getModifiers().isCommandDown() && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'S';
}

// A field or button Tab may land on: on screen, enabled, and for a text field, editable.
bool canTakePanelFocus (const juce::Component& candidate)
{
    if (! candidate.isVisible() || ! candidate.isEnabled() || ! candidate.isShowing())
        return false;

    const auto* field = dynamic_cast<const juce::TextEditor*> (&candidate);
    return field == nullptr || ! field->isReadOnly();
}
} // namespace

//==============================================================================
void QVBankBrowser::wireKeys()
{
    cats.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &cats); };
    files.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &files); };
    search.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &search); };
}

bool QVBankBrowser::keyPressed (const juce::KeyPress& key)
{
    // A null source means no particular list or field, so the rules tied to one are skipped.
    return handleKey (key, nullptr);
}

bool QVBankBrowser::keyStateChanged (bool)
{
    // Claims key state changes while an inline panel is open, matching handlePanelKey(), which
    // claims the presses.
    return isVisible() && isInlinePanelVisible();
}

bool QVBankBrowser::handleKey (const juce::KeyPress& key, juce::Component* source)
{
    if (! isVisible())
        return false;

    if (isInlinePanelVisible())
        return handlePanelKey (key);

    if (source == &search)
    {
        if (isKey (key, juce::KeyPress::escapeKey))
        {
            // Escape works in two steps: the first clears the query, the next closes the browser.
            if (search.getText().isNotEmpty())
                clearSearch();
            else
                setOpen (false);

            return true;
        }

        if (isKey (key, juce::KeyPress::returnKey) || isKey (key, juce::KeyPress::downKey))
        {
            focusFileList (true);
            return true;
        }

        // Returning here keeps Delete and Backspace editing the query; further down they would
        // delete a preset or folder.
        return false;
    }

    if (isKey (key, juce::KeyPress::escapeKey))
    {
        setOpen (false);
        return true;
    }

    if (isSaveShortcut (key))
    {
        openSavePanel (key.getModifiers().isShiftDown());
        return true;
    }

    if (isKey (key, juce::KeyPress::deleteKey) || isKey (key, juce::KeyPress::backspaceKey))
    {
        // The list that had the focus decides what is deleted, and an empty file list means the
        // folder. With any other source the last target stands.
        if (source == &cats)
            lists.folderIsTarget = true;
        else if (source == &files)
            lists.folderIsTarget = lists.fileRows.isEmpty();

        deleteSelected();
        return true;
    }

    if (source == &cats && (isKey (key, juce::KeyPress::rightKey) || isKey (key, juce::KeyPress::returnKey)))
    {
        focusFileList (true);

        if (const auto row = files.getSelectedRow(); row >= 0)
            loader.loadPresetAt (row, false);
        else
            showStatus (loader.noPresetMessage());

        return true;
    }

    if (source == &files)
        return handleFileListKey (key);

    return false;
}

// Handles a key while the save or warning panel is open. It returns true even for keys it ignores,
// so none can act on the lists behind the panel.
bool QVBankBrowser::handlePanelKey (const juce::KeyPress& key)
{
    const auto escape = isKey (key, juce::KeyPress::escapeKey);
    const auto enter = isKey (key, juce::KeyPress::returnKey);

    if (isKey (key, juce::KeyPress::tabKey))
    {
        if (auto* target = nextPanelFocus (juce::Component::getCurrentlyFocusedComponent(), ! key.getModifiers().isShiftDown()))
        {
            // Set just before the grab, since a component that does not want keyboard focus would
            // not take it.
            if (dynamic_cast<juce::Button*> (target) != nullptr)
                target->setWantsKeyboardFocus (true);

            target->grabKeyboardFocus();
        }
    }
    else if (warningPanel->isVisible())
    {
        // The warning is tested before the save panel, so Escape and Enter answer it and leave the
        // save panel alone.
        if (escape)
        {
            if (warningPanel->onCancel)
                warningPanel->onCancel();
            else
                warningPanel->setVisible (false);
        }
        else if (enter && warningPanel->onOk)
        {
            warningPanel->onOk();
        }
    }
    else if (escape)
    {
        hideSavePanel();
    }
    else if (enter && ! key.getModifiers().isShiftDown() && ! key.getModifiers().isAltDown() && savePanel->okButton.onClick)
    {
        savePanel->okButton.onClick();
    }

    return true;
}

bool QVBankBrowser::handleFileListKey (const juce::KeyPress& key)
{
    const auto row = files.getSelectedRow();

    if (isKey (key, juce::KeyPress::upKey))
    {
        // Up leaves the list only in the search view, from row 0 or an empty list. At row 3 it
        // returns false and the list moves its own selection.
        if (lists.categoryMode != BankLists::searchView || (row != 0 && ! lists.fileRows.isEmpty()))
            return false;

        search.grabKeyboardFocus();
        return true;
    }

    if (isKey (key, juce::KeyPress::returnKey))
    {
        if (row >= 0)
            loader.loadPresetAt (row, true);
        else
            showStatus (loader.noPresetMessage());

        return true;
    }

    if (isKey (key, juce::KeyPress::leftKey))
    {
        focusCurrentView();
        return true;
    }

    return false;
}

// Hands the keyboard to the left list, first selecting the row of the present view if none is
// selected. The folder becomes the target of rename and delete, and the file selection is cleared
// to match.
void QVBankBrowser::focusCurrentView()
{
    if (cats.getSelectedRow() < 0)
    {
        const auto row = lists.categoryMode == BankLists::favouritesView ? 0
                         : lists.categoryMode == BankLists::searchView   ? 1
                                                                          : lists.currentFolder + BankLists::viewRows;
        lists.selectFolderRow (row);
    }

    cats.grabKeyboardFocus();
    lists.folderIsTarget = true;
    lists.selectFileRow (-1, false);
}

// Finds where Tab goes next, wrapping at both ends. While the warning shows, only its two buttons
// take part.
juce::Component* QVBankBrowser::nextPanelFocus (juce::Component* current, bool forward)
{
    std::vector<juce::Component*> candidates;
    juce::Button* buttons[2];

    if (warningPanel->isVisible())
    {
        buttons[0] = &warningPanel->okButton;
        buttons[1] = &warningPanel->cancelButton;
    }
    else
    {
        candidates = { &savePanel->nameField, &savePanel->descriptionField, &savePanel->tagsField, &savePanel->roleToggle };
        buttons[0] = &savePanel->okButton;
        buttons[1] = &savePanel->cancelButton;
    }

    // Ordered by position on screen, so Tab runs left to right whichever button is placed first.
    if (buttons[1]->getX() < buttons[0]->getX())
        std::swap (buttons[0], buttons[1]);

    candidates.insert (candidates.end(), { buttons[0], buttons[1] });
    candidates.erase (std::remove_if (candidates.begin(), candidates.end(), [] (auto* c) { return ! canTakePanelFocus (*c); }),
                      candidates.end());

    if (candidates.empty())
        return nullptr;

    const auto n = (int) candidates.size();

    // A text editor's focus can sit in a child component, hence isParentOf(). Adding n before the
    // modulo keeps the backward step from going negative: with n = 4 and i = 0, (0 + 4 - 1) % 4
    // gives 3, the last candidate.
    for (int i = 0; i < n; ++i)
        if (current != nullptr && (candidates[(size_t) i] == current || candidates[(size_t) i]->isParentOf (current)))
            return candidates[(size_t) (forward ? (i + 1) % n : (i + n - 1) % n)];

    // The focus is outside the panel's candidates, so Tab enters at the first and Shift+Tab at the
    // last.
    return forward ? candidates.front() : candidates.back();
}
