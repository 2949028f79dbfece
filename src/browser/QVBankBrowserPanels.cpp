/*
 * Runs the bank browser's two inline panels, the save form and the warning, and the blurred scrim
 * behind whichever is open. An opener first remembers the keyboard focus and hides both panels
 * through resetSavePanel, then fills the form, gives OK its action and shows it. The panels'
 * visibility callbacks lead to panelVisibilityChanged, which takes or drops the backdrop and,
 * after a close, hands the focus back. SAVE, SAVE AS and RENAME share the one save form, so each
 * use has to start from the reset state. wirePanels must run before anything that fills, colours
 * or lays out the panels.
 */
#include "browser/QVBankBrowser.h"

#include "browser/BrowserPanels.h"
#include "gui-shared/ColourContrast.h"
#include "gui-shared/GuiPalette.h"
#include "gui-shared/WindowBlur.h"
#include "presetbank/DiskNames.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetNames.h"
#include "processor/PluginProcessor.h"
#include "vocabulary/Identifiers.h"

#include <cmath>

//==============================================================================
void QVBankBrowser::wirePanels()
{
    // applyPanelColours, layoutPanels and resetSavePanel, among others, use these pointers with no
    // null check, so this method has to come before them.
    savePanel = std::make_unique<SavePanel>();
    scrim = std::make_unique<SaveScrim>();
    warningPanel = std::make_unique<WarningInlinePanel>();

    // The scrim takes the clicks that land on it, so the lists and buttons beneath get none while
    // a panel is open.
    scrim->setInterceptsMouseClicks (true, false);
    addChildComponent (*scrim);

    savePanel->onVisibilityChanged = [this] (bool shown)
    {
        panelVisibilityChanged (shown, { &savePanel->okButton, &savePanel->cancelButton, &savePanel->roleToggle });
    };
    // Raising a panel can leave the scrim several layers down, with other children of the browser
    // showing sharp above it, so it is moved up again.
    savePanel->onBroughtToFront = [this] { placeScrimBehindPanel(); };
    savePanel->cancelButton.onClick = [this] { hideSavePanel(); };
    // A refusal is about the name as it was: typing another takes it away.
    savePanel->nameField.onTextChange = [this]
    {
        dismissPanelStatus();
        savePanel->updateOkLook();
    };
    addChildComponent (*savePanel);

    warningPanel->onVisibilityChanged = [this] (bool shown)
    {
        panelVisibilityChanged (shown, { &warningPanel->okButton, &warningPanel->cancelButton });
    };
    warningPanel->onBroughtToFront = [this] { placeScrimBehindPanel(); };
    addChildComponent (*warningPanel);

    // Tab reaches the panels' buttons only while their panel is open.
    for (auto* button : { static_cast<juce::Component*> (&savePanel->okButton), static_cast<juce::Component*> (&savePanel->cancelButton),
                          static_cast<juce::Component*> (&savePanel->roleToggle), static_cast<juce::Component*> (&warningPanel->okButton),
                          static_cast<juce::Component*> (&warningPanel->cancelButton) })
        button->setWantsKeyboardFocus (false);

    saveButton.onClick = [this] { openSavePanel (false); };
    saveAsButton.onClick = [this] { openSavePanel (true); };
    renameButton.onClick = [this] { openRename(); };
    newFolderButton.onClick = [this] { openNewFolderPanel(); };
}

void QVBankBrowser::applyPanelColours()
{
    const auto& palette = GuiPalette::get();

    for (auto* label : { &savePanel->nameLabel, &savePanel->descriptionLabel, &savePanel->tagsLabel })
        label->setColour (juce::Label::textColourId, SavePanel::secondaryTextColour());

    for (auto* field : { &savePanel->nameField, &savePanel->descriptionField, &savePanel->tagsField })
    {
        field->setColour (juce::TextEditor::backgroundColourId, palette[10]);
        field->setColour (juce::TextEditor::outlineColourId, palette[69]);
        field->setColour (juce::TextEditor::focusedOutlineColourId, palette[48]);
        field->setColour (juce::TextEditor::shadowColourId, palette[50]);
    }

    // OK is the panel's action: its accent, deepened and darkened until the light text reads on it,
    // so that it never looks like a greyed-out button.
    const auto okFill = ColourContrast::darkenedUnder (palette[50].withMultipliedSaturation (2.2f), palette[23]);
    for (auto* ok : { &savePanel->okButton, &warningPanel->okButton })
    {
        ok->setColour (juce::TextButton::buttonColourId, okFill);
        ok->setColour (juce::TextButton::textColourOffId, palette[23]);
    }

    for (auto* cancel : { &savePanel->cancelButton, &warningPanel->cancelButton })
    {
        cancel->setColour (juce::TextButton::buttonColourId, palette[24]);
        cancel->setColour (juce::TextButton::textColourOffId, palette[23]);
    }

    savePanel->updateDescriptionCounter();
    savePanel->updateTagsCounter();
}

// Gives the save form two thirds of the width and three quarters of the height, unless that is too
// flat for a 480 x 276 form. At 960 x 800 it gets 640 x 600 at (160, 100). At 960 x 300 it would
// get 640 x 226, below the 368 that a width of 640 asks for; the margin is then 7, k is 286 / 276
// = 1.036, and the form becomes 497 x 286 at (232, 7).
void QVBankBrowser::layoutPanels()
{
    const auto width = getWidth(), height = getHeight();
    auto w = juce::jmax (0, width - 2 * (width / 6));
    auto h = juce::jmax (0, height - 2 * (height / 8));
    auto x = width / 6, y = height / 8;

    // A short browser keeps the form's proportion, centred with a margin above and below.
    if (h < (int) std::nearbyint (276.0 * w / 480.0))
    {
        const auto margin = juce::jmax (4, height / 40);
        const auto k = juce::jmin ((double) (height - 2 * margin) / 276.0, (double) w / 480.0);
        h = juce::jmin ((int) std::nearbyint (276.0 * k), height - 2 * margin);
        w = (int) std::nearbyint (480.0 * k);
        x = width / 2 - w / 2;
        y = height / 2 - h / 2;
    }

    savePanel->setBounds (x, y, w, h);

    if (scrim->isVisible())
        updateScrim (true);

    // Equal shares are left free on opposite sides, 10% left and right and 30% above and below, so
    // the warning stays centred at any size.
    warningPanel->setBounds ((int) std::nearbyint (0.1 * width), (int) std::nearbyint (0.3 * height),
                             (int) std::nearbyint (0.8 * width), (int) std::nearbyint (0.4 * height));
}

//==============================================================================
bool QVBankBrowser::isInlinePanelVisible() const noexcept
{
    return visiblePanel() != nullptr;
}

// Checks for null, so it also answers before wirePanels has made the panels. showWarning and
// resetSavePanel hide what is open first, so one panel at a time is the rule; the warning is asked
// first should both be visible.
juce::Component* QVBankBrowser::visiblePanel() const noexcept
{
    if (warningPanel != nullptr && warningPanel->isVisible())
        return warningPanel.get();

    if (savePanel != nullptr && savePanel->isVisible())
        return savePanel.get();

    return nullptr;
}

// True for a panel itself and for anything nested in it at any depth. Both panels must exist.
bool QVBankBrowser::isInsidePanel (const juce::Component* component) const
{
    for (const juce::Component* panel : { static_cast<const juce::Component*> (savePanel.get()),
                                          static_cast<const juce::Component*> (warningPanel.get()) })
        if (component == panel || panel->isParentOf (component))
            return true;

    return false;
}

// Both panels report here on every show and hide, each with its own buttons. Hiding takes the
// buttons out of the Tab order again.
void QVBankBrowser::panelVisibilityChanged (bool shown, std::initializer_list<juce::Component*> buttons)
{
    if (! shown)
        for (auto* button : buttons)
            button->setWantsKeyboardFocus (false);

    // Asks what is visible now instead of trusting shown: hiding one panel may leave the other
    // open, and that one still needs its scrim.
    updateScrim (isInlinePanelVisible());
    updateOutsideCatcher();

    if (! shown)
        restoreFocus();
}

// Asks for a confirmation; onConfirm runs only on OK, and Cancel just closes. The focus is
// remembered before the save form is hidden, because hiding a component that holds the focus moves
// it. Both handlers are replaced on each call, so no answer meant for an earlier question can run.
void QVBankBrowser::showWarning (const juce::String& message, std::function<void()> onConfirm)
{
    rememberFocus();
    savePanel->setVisible (false);
    warningPanel->resized();
    warningPanel->onOk = [this, onConfirm = std::move (onConfirm)]
    {
        // Closed before the answer runs: closed afterwards, it would take with it a second warning
        // that the answer had just opened.
        warningPanel->setVisible (false);

        // The answer may ask again, which replaces this handler while it runs: it runs from a copy.
        if (const auto confirmed = onConfirm)
            confirmed();
    };
    warningPanel->onCancel = [this] { warningPanel->setVisible (false); };
    warningPanel->show (q19p::readableText (message));
    warningPanel->toFront (true);
}

// Runs on each edit of the name field, so it returns at once when no panel status is showing. That
// also leaves any other text in the status line alone.
void QVBankBrowser::dismissPanelStatus()
{
    if (! panelStatus.isShowing())
        return;

    panelStatus.clear();
    status.clear();
    updatePanelHelp();
    repaint();
}

// Undoes whatever the last use of the shared form left behind: fixed name, hidden parts, label,
// role toggle and the renaming targets. The name text itself is not cleared, so each opener has to
// set it. A caller that returns after this call leaves the form closed.
void QVBankBrowser::resetSavePanel()
{
    rememberFocus();
    warningPanel->setVisible (false);
    savePanel->setVisible (false);
    renamingPreset = editingDescription = folderPanel = false;
    renamingFolder = {};
    newFolderParent = {};

    auto& panel = *savePanel;
    panel.setNameFixed (false);
    // A text editor keeps a colour for text it already holds, so removing the override is not
    // enough: the text coloured by showFixedName is recoloured as well.
    panel.nameField.removeColour (juce::TextEditor::textColourId);
    panel.nameField.applyColourToAllText (panel.nameField.findColour (juce::TextEditor::textColourId));
    panel.nameLabel.setText ("NAME", juce::dontSendNotification);

    for (auto* part : { static_cast<juce::Component*> (&panel.descriptionLabel), static_cast<juce::Component*> (&panel.descriptionField),
                        static_cast<juce::Component*> (&panel.tagsLabel), static_cast<juce::Component*> (&panel.tagsField),
                        static_cast<juce::Component*> (&panel.descriptionCounter), static_cast<juce::Component*> (&panel.tagsCounter) })
        part->setVisible (true);

    panel.fillDescription ({});
    panel.tagsField.clear();
    panel.updateTagsCounter();
    panel.roleToggle.setVisible (false);
    // Without this the handler of an earlier SAVE would still be attached and could rewrite the
    // name field during another use of the form.
    panel.roleToggle.onClick = nullptr;
    panel.setInformationText ({});
    panel.okButton.onClick = nullptr;
}

// Opens the form for SAVE (saveAs false), where the name is fixed and description and tags come
// from the loaded file, or for SAVE AS, where all three start empty. Nothing is written here: OK
// calls confirmSave, which reads the fields at that moment.
void QVBankBrowser::openSavePanel (bool saveAs)
{
    // Only SAVE AS needs a real folder on show; SAVE goes to the loaded preset's own place.
    // Refused before the reset, so a panel that is already open stays as it is.
    if (saveAs && lists.categoryMode != BankLists::folderView)
    {
        showStatus ("Pick a folder on the left to save into; " + loader.viewTitle()
                    + " is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.");
        return;
    }

    resetSavePanel();
    const auto loaded = pluginProcessor.getCurrentPresetPath();

    if (! saveAs)
    {
        if (loaded == juce::File())
        {
            showStatus ("Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");
            return;
        }

        if (! q19p::inspect (loaded).isFile)
        {
            showStatus (q19p::checkLoadedPresetLocation (loaded));
            return;
        }
    }

    auto& panel = *savePanel;
    const auto role = pluginProcessor.getRole();

    // Role 0 means no role. The toggle is then hidden and off, and confirmSave counts a role as
    // dropped only when the toggle is visible and off, so a hidden toggle drops nothing.
    panel.roleToggle.setVisible (role != 0);
    panel.roleToggle.setToggleState (role != 0, juce::dontSendNotification);
    refreshRoleText();
    panel.roleToggle.onClick = [this] { refreshRoleText(); };

    if (saveAs)
    {
        panel.nameField.clear();
        fillDescriptionAndTags ({}, {});
    }
    else
    {
        showFixedName ({}, "NAME (fixed - a different name is SAVE AS or RENAME)");
        refreshFixedSaveName();
        // Replaces the handler set above: in SAVE the toggle also changes the role suffix in the
        // fixed name, which has to be rebuilt with the role text.
        panel.roleToggle.onClick = [this]
        {
            refreshFixedSaveName();
            refreshRoleText();
        };

        if (PresetData preset; q19p::readPresetFile (loaded, preset))
            fillDescriptionAndTags (q19p::applyRoleSentence (preset.description, false, 0), preset.tags);
        else
            fillDescriptionAndTags ({}, {});
    }

    panel.okButton.onClick = [this, saveAs] { confirmSave (saveAs); };
    // The cursor goes to the first field that can be edited; in SAVE the name is fixed, so that is
    // the description.
    showSavePanel (saveAs ? panel.nameField : panel.descriptionField);
}

// What loading the preset about to be saved does to an instance's mode: a role sets it, a tone
// preset (the role toggle switched off) stores no mode and leaves it, and a preset saved without
// a role stores the lowest mode and sets that.
void QVBankBrowser::refreshRoleText()
{
    auto& panel = *savePanel;
    const auto role = pluginProcessor.getRole();
    // Empty when the processor has no ranged midside parameter; the last branch then speaks of the
    // default mode without naming it.
    const auto defaultMode = modeText (0.0f);

    if (role != 0 && panel.roleToggle.getToggleState())
        panel.setInformationText ("Role: " + roleName (role) + "  (loading will set instances to " + roleName (role) + ")");
    else if (role != 0)
        panel.setInformationText ("Role: none - a tone preset: loading keeps each instance's mode");
    else if (defaultMode.isNotEmpty())
        panel.setInformationText ("Role: none - loading will set instances to " + defaultMode);
    else
        panel.setInformationText ("Role: none - loading sets the default channel mode");
}

// Turns a stored plain value into the parameter's own display text. The value is snapped to a
// legal one and then normalised, since getText expects 0 to 1: in a linear range of 0 to 4 in
// steps of 1, a stored 2.2 becomes 2 and then 0.5. Empty when the parameter is not found.
juce::String QVBankBrowser::modeText (float storedMode) const
{
    for (auto* parameter : pluginProcessor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == ParamIDs::midside)
            return ranged->getText (ranged->convertTo0to1 (ranged->getNormalisableRange().snapToLegalValue (storedMode)), 1024);

    return {};
}

// Empty when the preset has a role, which decides the mode instead, or when it stores no mode at
// all. savePreset uses the same answer for its closing status.
juce::String QVBankBrowser::modeSetByLoading (const PresetData& preset) const
{
    const auto stored = preset.values.find (ParamIDs::midside);
    return preset.hasRole || stored == preset.values.end() ? juce::String() : modeText (stored->second);
}

juce::String QVBankBrowser::storedRoleLine (const PresetData& preset, const juce::String& roleNote) const
{
    if (preset.hasRole)
        return "Stored role: " + roleName (preset.role) + "  (" + roleNote + ")";

    if (const auto mode = modeSetByLoading (preset); mode.isNotEmpty())
        return "Stored role: none - loading will set instances to " + mode;

    return "Stored role: none (tone preset)";
}

void QVBankBrowser::showFixedName (const juce::String& name, const juce::String& label)
{
    auto& field = savePanel->nameField;
    const auto colour = GuiPalette::get()[33];
    savePanel->setNameFixed (true);
    // The colour is set for the field as well as for the text in it, because refreshFixedSaveName
    // puts in new text later, which takes the field's colour.
    field.setColour (juce::TextEditor::textColourId, colour);
    field.setText (q19p::readableText (name), false);
    field.applyColourToAllText (colour);
    savePanel->nameLabel.setText (label, juce::dontSendNotification);
}

void QVBankBrowser::fillDescriptionAndTags (const juce::String& description, const juce::StringArray& tags)
{
    savePanel->fillDescription (description);
    // The false sends no change message, so the tag counter has to be updated by hand.
    savePanel->tagsField.setText (q19p::joinTags (tags), false);
    savePanel->updateTagsCounter();
}

void QVBankBrowser::showSavePanel (juce::Component& fieldToFocus)
{
    // In front before it shows: the backdrop taken on showing goes directly behind it.
    savePanel->toFront (false);
    savePanel->setVisible (true);
    // Comes last because a component can take the keyboard focus only once it is showing.
    fieldToFocus.grabKeyboardFocus();
}

//==============================================================================
void QVBankBrowser::updateScrim (bool show)
{
    // Builds the backdrop as a still picture of the browser without its panels: the browser's own
    // paint, each visible child in back-to-front order, then paintOverChildren. It does not follow
    // later changes, so layoutPanels calls this again while the scrim is up. With nothing to show,
    // the picture is released along with the scrim.
    auto* panel = visiblePanel();

    if (! show || panel == nullptr)
    {
        scrim->setVisible (false);
        scrim->picture = {};
        scrim->panelArea = {};
        return;
    }

    const auto width = getWidth(), height = getHeight();
    // An image needs at least one pixel each way, and the browser may still have no size.
    juce::Image shot (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);

    {
        juce::Graphics g (shot);
        paint (g);

        for (auto* child : getChildren())
        {
            // The scrim would put its old blurred picture into the new one, and a panel would
            // appear blurred behind itself.
            if (! child->isVisible() || child == scrim.get() || isInsidePanel (child))
                continue;

            juce::Graphics::ScopedSaveState state (g);
            // Each child paints from its own top left corner, so the origin moves there and the
            // clip keeps it inside its bounds. A child with nothing left inside the clip is not
            // painted.
            g.setOrigin (child->getPosition());

            if (g.reduceClipRegion (child->getLocalBounds()))
                child->paintEntireComponent (g, true);
        }

        paintOverChildren (g);
    }

    // Blurring a quarter-size copy costs far less: 1000 x 600 becomes 250 x 150, a sixteenth of
    // the pixels.
    const auto small = shot.rescaled (juce::jmax (1, width / 4), juce::jmax (1, height / 4), juce::Graphics::highResamplingQuality);
    scrim->picture = gaussianBlur (small, 2.0f, 5);
    scrim->panelArea = panel->getBounds();
    scrim->setBounds (getLocalBounds());
    scrim->setVisible (true);
    scrim->toBehind (panel);
    scrim->repaint();
}

void QVBankBrowser::placeScrimBehindPanel()
{
    // Does nothing while the scrim is hidden, as when showSavePanel raises the form before showing
    // it; updateScrim then puts the scrim in place.
    if (auto* panel = visiblePanel(); panel != nullptr && scrim->isVisible())
        scrim->toBehind (panel);
}

//==============================================================================
void QVBankBrowser::rememberFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Focus inside a panel is not remembered, so going from one panel to another keeps the place
    // in the browser where the user began. Focus outside the browser is not remembered either.
    if (focused != nullptr && focused != this && isParentOf (focused) && ! isInsidePanel (focused))
        focusToRestore = focused;
}

void QVBankBrowser::restoreFocus()
{
    if (! isShowing() || isInlinePanelVisible())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto* peer = getPeer();
    const auto windowHasFocus = peer != nullptr && peer->isFocused();

    // Goes on only when the focus is on the browser itself, still inside a panel, or nowhere while
    // this window is the active one. In any other case the user has moved on, and taking the focus
    // would interrupt them.
    if (focused != this && ! (focused != nullptr && isInsidePanel (focused)) && ! (focused == nullptr && windowHasFocus))
        return;

    // The remembered component may have been hidden meanwhile; the file list is the fallback.
    if (focusToRestore != nullptr && focusToRestore->isShowing())
        focusToRestore->grabKeyboardFocus();
    else if (files.isShowing())
        files.grabKeyboardFocus();
}
