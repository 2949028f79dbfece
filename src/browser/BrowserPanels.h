#pragma once

#include "browser/PanelKeyButton.h"
#include "browser/QVBankBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The browser's form for a name, a description and tags, used for saving, renaming, new folders
    and editing a preset's texts. The actions fill the fields and install OK's callback; the panel
    lays itself out from its width (scale width / 480) and counts what the limits allow.
*/
class QVBankBrowser::SavePanel : public juce::Component
{
public:
    SavePanel();
    ~SavePanel() override;

    /** The colour of the panel's secondary texts (labels, counters, help and information): the
        palette's muted text, brightened as far as it takes to read on the panel.
    */
    static juce::Colour secondaryTextColour();

    /** Shows a text in the panel's own help line; a text too wide for one line gets two. */
    void setHelpText (const juce::String& text);
    const juce::String& getHelpText() const noexcept { return panelHelpText; }
    void updateDescriptionCounter();
    void updateTagsCounter();

    /** Puts a description into its field as it came from a preset file, empty for a new one: it
        may keep its length beyond what a typed one holds, and the counter counts from there. */
    void fillDescription (const juce::String& text);
    const juce::String& getDescriptionCameWith() const noexcept { return descriptionCameWith; }

    /** The lines about the preset's role, shown between the last field and the help line. */
    void setInformationText (const juce::String& text);
    const juce::String& getInformationText() const noexcept { return informationText; }

    juce::Rectangle<int> getHelpArea() const;
    /** Where the information text is drawn; empty when it is too low for a line. */
    juce::Rectangle<int> getInformationArea() const;
    juce::Rectangle<int> getLockArea() const noexcept { return lockArea; }
    /** True when the name cannot be edited and the padlock beside it is drawn. */
    bool showsPadlock() const;
    /** Makes the name fixed (read-only, with the padlock beside a narrower field) or editable. */
    void setNameFixed (bool fixed);
    /** OK is filled as the panel's action while the name is fixed or not empty; without a name
        it is only outlined, as CANCEL is.
    */
    void updateOkLook();

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void broughtToFront() override;

    EdgeButtonLAF okLook { true }, cancelLook { false };
    juce::Label nameLabel { {}, "NAME" }, descriptionLabel { {}, "DESCRIPTION" }, tagsLabel { {}, "TAGS (comma separated)" };
    juce::TextEditor nameField, descriptionField, tagsField;
    PanelKeyButton<juce::ToggleButton> roleToggle { "apply this instance's mode" };
    PanelKeyButton<juce::TextButton> okButton { "OK" }, cancelButton { "CANCEL" };
    juce::Label descriptionCounter, tagsCounter;

    std::function<void (bool)> onVisibilityChanged;
    std::function<void()> onBroughtToFront;

private:
    float scale() const noexcept { return (float) getWidth() / 480.0f; }
    int scaled (float k) const noexcept;
    juce::Rectangle<int> helpArea (bool twoLines) const;
    void paintInformation (juce::Graphics&) const;
    void paintPadlock (juce::Graphics&) const;

    juce::String panelHelpText;
    juce::String descriptionCameWith;
    juce::Rectangle<int> lockArea;
    juce::String informationText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePanel)
};

/** The browser's question with OK and CANCEL, asked before deleting and overwriting. Laid out
    from its width (scale width / 576); hidden until shown.
*/
class QVBankBrowser::WarningInlinePanel : public juce::Component
{
public:
    WarningInlinePanel();
    ~WarningInlinePanel() override;

    /** Makes the panel visible with the message. */
    void show (const juce::String& message);
    const juce::String& getMessage() const noexcept { return message; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void broughtToFront() override;

    EdgeButtonLAF okLook { true }, cancelLook { false };
    PanelKeyButton<juce::TextButton> okButton { "OK" }, cancelButton { "CANCEL" };

    std::function<void()> onOk, onCancel;
    std::function<void (bool)> onVisibilityChanged;
    std::function<void()> onBroughtToFront;

private:
    juce::String message;
    float scale() const noexcept { return (float) getWidth() / 576.0f; }
    int scaled (float k) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningInlinePanel)
};

/** A blurred, darkened picture of the browser behind an open panel: it takes every click so
    nothing behind the panel can be reached, and shadows the panel's edges.
*/
class QVBankBrowser::SaveScrim : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}

    juce::Image picture;           // null when none
    juce::Rectangle<int> panelArea; // empty when none
};
