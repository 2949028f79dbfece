/*
 * Builds the plug-in window, lays it out at a scale taken from its height, and keeps it in step
 * with the processor. The constructor creates the controls and connects their callbacks; after
 * that a 100 ms timer polls the processor for a new baseline, a changed sample rate or pending
 * messages, and follows the browser and the about box as they open and close. baselineCopy holds
 * the values that count as unmodified, and seenGeneration tells which processor baseline it
 * belongs to. Mouse events from nested children arrive here too and are turned into help keys,
 * whose text is painted over the children in a strip.
 */
#include "editor/PluginEditor.h"

#include "browser/QVBankBar.h"
#include "browser/QVBankBrowser.h"
#include "editor/EmbeddedPictures.h"
#include "editor/GridMeterGUI.h"
#include "editor/HelpLineLayout.h"
#include "editor/SidePlate.h"
#include "editor/SurfaceLayout.h"
#include "gui-shared/GuiPalette.h"
#include "gui-shared/HelpLineHook.h"
#include "gui-shared/WindowBlur.h"
#include "gui-shared/WindowFit.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/GuiSettings.h"
#include "vocabulary/Identifiers.h"

namespace
{
constexpr int cornerSize = 18; // pixels, as JUCE's own resize corner

// A click on one of these closes the open browser: the main controls, not the bar or the menu.
bool isResizeCorner (const juce::Component* component)
{
    // The corner is recognised by its type, so no pointer to it is needed. A null component gives
    // false, as a dynamic_cast of null yields null.
    return dynamic_cast<const juce::ResizableCornerComponent*> (component) != nullptr;
}

bool isInside (const juce::Component* component, const juce::Component& parent)
{
    // isParentOf() is false for the component itself, hence the separate comparison. A null
    // component is inside nothing.
    return component == &parent || parent.isParentOf (component);
}
} // namespace

const GridMeterGUI* PluginEditor::meterPanelOf (const juce::Component* component) const
{
    // Events come from the deepest child under the mouse, so the search climbs from there and
    // stops below the editor. A component outside a meter panel, or null, gives nullptr.
    for (const auto* c = component; c != nullptr && c != this; c = c->getParentComponent())
        if (const auto* panel = dynamic_cast<const GridMeterGUI*> (c))
            return panel;

    return nullptr;
}

PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      freshState (p.isFreshInstanceState()),
      about (p),
      pluginProcessor (p),
      gui (p)
{
    setName ("Main editor");
    setConstrainer (&sizeRules);

    // Runs before the width, slot names and baseline are read below, so these see the state after
    // the startup default has been loaded.
    if (pluginProcessor.wrapperType == juce::AudioProcessor::wrapperType_AAX && freshState)
        pluginProcessor.loadStartupDefaultOnce();

    // The true also delivers events from nested children. Their positions are relative to
    // event.eventComponent, so the handlers convert them with getLocalPoint() before use.
    addMouseListener (this, true);
    backdrop.onNewFrames = [this] { repaint(); };

    // Sizing the window can call resized() while browser and bar are still null. That is why
    // resized() tests both, and why it is called again once they exist.
    pendingInitialWidth = chooseInitialWidth();
    applyInitialSize (pendingInitialWidth);

    gear.setLookAndFeel (&gearLook);
    gear.addListener (this);
    // The lit state shows whether the menu is open and is set from isGearMenuOpen(), so a click
    // must not flip it by itself.
    gear.setClickingTogglesState (false);
    // Component names double as help keys: helpKeyFor() returns the nearest name it finds, here
    // "tt_menu". Renaming a control therefore changes which help text is looked up.
    gear.setName ("tt_menu");
    addAndMakeVisible (gear);

    gui.onABSwitch = [this] (int slot) { switchABSlot (slot); };
    gui.onABCopy = [this] { copyABSlot(); };
    gui.onMessage = [this] (const juce::String& text) { showTimedMessage (text, timedMessageMs); };
    gui.onMessageWithdrawn = [this] (const juce::String& text) { helpLine.withdrawTimedMessage (text); };
    gui.getABSwitch().setName ("tt_ab");
    gui.getABCopyButton().setName ("tt_abcopy");
    showActiveSlot (pluginProcessor.getABSlotStore().getCurrentSlot());

    helpLineEnabledHook() = [] { return GuiSettings::helpLineEnabled(); };

    GuiPalette::get() = GuiPalette::makeEditorPalette();

    browser = std::make_unique<QVBankBrowser> (pluginProcessor);
    addChildComponent (*browser);
    bar = std::make_unique<QVBankBar> (pluginProcessor, *browser);
    addAndMakeVisible (*bar);

    auto& slots = pluginProcessor.getABSlotStore();
    // The name kept in the active A/B slot wins over the processor's preset name. If both are
    // empty, bar and browser keep the names they were built with.
    auto barName = slots.getSlotName (slots.getCurrentSlot());
    if (barName.isEmpty())
        barName = pluginProcessor.getCurrentPresetName();
    if (barName.isNotEmpty())
    {
        bar->setPresetName (barName);
        browser->setLoadedName (barName);
    }

    wireBarAndBrowser();
    // The layout is run again because bar and browser did not exist when the window was first
    // sized.
    resized();

    addChildComponent (about);   // hidden: its logo is made only when it shows
    about.onLinkOpened = [this] (const juce::Result& opened)
    { reportIfNotOpened (opened, "ABOUT - could not open the web site: "); };
    addChildComponent (signalPath);
    addChildComponent (card.getBackdrop());
    addChildComponent (card);
    card.setRows (buildModKeysRows());
    card.onClose = [this] { restoreAfterCard(); };
    menu.onHint = [this] (const juce::String& hint) { helpLine.setMenuHint (hint); };

    applySampleRate ((int) pluginProcessor.getSampleRate());
    startTimer (windowTimer, 100);
    stampVersion();

    // The height is in unscaled units and capped at 14.5; a smaller fitted height is used as it
    // is. helpFont() multiplies it by the current overlay scale.
    helpFontHeight = std::min (14.5f, HelpLineLayout::fittedFontHeight (
                                          HelpLineLayout::textsForFontFit (pluginProcessor.getParameterIdList())));
    checkHelpLineEnabled();

    if (const auto message = pluginProcessor.takePendingEditorMessage(); message.isNotEmpty())
        showTimedMessage (message, pendingMessageMs);

    // Both calls walk the children present at this moment, so they come after the controls have
    // been added. A component added later is not covered.
    disableButtonFocus (*this);
    disableSingleClickReset (*this);

    // The baseline is sought in three places: the processor, then the active slot's stored values,
    // then the current parameter values through rebuildBaselineCopy().
    baselineCopy = pluginProcessor.getBaselineValues();
    if (baselineCopy.empty())
    {
        const auto& activeValues = slots.getSlotValues (slots.getCurrentSlot());
        if (! activeValues.empty())
            baselineCopy = activeValues;
        else
            rebuildBaselineCopy();
    }
    // The first window tick compares against this number, so the baseline just adopted is not
    // taken for a new one.
    seenGeneration = pluginProcessor.getBaselineGeneration();
    updateModifiedMark();
}

PluginEditor::~PluginEditor()
{
    // The slot store belongs to the processor and outlives the window. Saving the displayed name
    // there lets the next editor's constructor show it again.
    if (bar != nullptr)
    {
        auto& slots = pluginProcessor.getABSlotStore();
        slots.getSlotName (slots.getCurrentSlot()) = bar->getPresetName();
    }

    // The holder must not be left with a pointer to a destroyed listener.
    if (holder != nullptr)
        holder->removeComponentListener (this);
    backdrop.release();
    // JUCE requires that no component still refers to a LookAndFeel when that object is destroyed,
    // so the gear lets go of it first.
    gear.setLookAndFeel (nullptr);
    stopTimer (windowTimer);
    stopTimer (displayTimer);
    stopTimer (fadeTimer);
}

void PluginEditor::wireBarAndBrowser()
{
    bar->onStep = [this] (int step) { browser->stepPreset (step); };
    bar->onToggleBrowser = [this]
    {
        const auto open = ! browser->isVisible();
        browser->setOpen (open);
        // The window widens and narrows along with the browser. When the browser closes some other
        // way, the window tick notices the mismatch and makes the same call.
        setWideLayout (open);
    };
    browser->onPresetLoaded = [this] (const juce::String& name)
    {
        // Marks this generation as the window's own load. If a load moves the generation from 4 to
        // 5, the next tick finds 5 against a seen 4 and refreshes, but leaves the save panel alone
        // because 5 is also ownLoadGeneration.
        ownLoadGeneration = pluginProcessor.getBaselineGeneration();
        bar->setPresetName (name);
        browser->setLoadedName (name);
        // The controls are resynced before the baseline is read back, so a value that changes
        // during the resync is part of the baseline and does not show up as a user edit.
        resyncControls();
        rebuildBaselineCopy();
        auto& slots = pluginProcessor.getABSlotStore();
        slots.getSlotValues (slots.getCurrentSlot()) = baselineCopy;
        bar->setModified (false);
    };
    // A rename changes the displayed names only. Baseline and modified mark stay, because the
    // parameter values are the same.
    browser->onPresetRenamed = [this] (const juce::String& name)
    {
        bar->setPresetName (name);
        browser->setLoadedName (name);
    };
    browser->onHiddenStatus = [this] (const juce::String& text) { showTimedMessage (text, timedMessageMs); };
    browser->fitsHelpLine = [this] (const juce::String& text) { return fitsHelpLine (text); };
}

//==============================================================================
int PluginEditor::getDesignWidth() const noexcept
{
    // The width is derived from the height, not from getWidth(), so the extra strip beside the
    // open browser does not alter the scale of the main controls.
    return WindowFit::designWidthFor (getHeight());
}

juce::Rectangle<int> PluginEditor::designToPixels (juce::Rectangle<int> design) const noexcept
{
    return WindowFit::designToPixels (design, WindowFit::childScaleFor (getHeight()));
}

void PluginEditor::resized()
{
    const auto designWidth = getDesignWidth();
    overlayScale = (float) designWidth / (float) WindowFit::normalBase;
    // A scale of zero would make a transform that cannot be inverted, so 1 stands in while the
    // window has no usable size.
    const auto overlayTransform = juce::AffineTransform::scale (overlayScale > 0.0f ? overlayScale : 1.0f);

    if (menu.isVisible())
    {
        menu.setTransform (overlayTransform);
        menu.getBackdrop().setTransform (overlayTransform);
    }

    storeWidthInState();

    backdrop.setArea ({ 0.0f, 0.0f, (float) designWidth, (float) getHeight() });
    gui.setBounds (0, 0, designWidth, getHeight());
    gear.setBounds (designToPixels (SurfaceLayout::gearBounds));

    if (bar != nullptr)
        bar->setBounds (designToPixels (SurfaceLayout::presetBarBounds));

    if (browser != nullptr)
    {
        // The browser starts at 1 percent of the doubled base width and spans 98 percent, which
        // leaves about 1 percent on the right. Its height follows its width at 736 to 1440, so a
        // width of 1440 would give 736. The wide base applies while the side strip is shown.
        const auto base = wideLayout ? WindowFit::wideBase : WindowFit::normalBase;
        const auto twiceBase = (float) (2 * base);
        const auto x = WindowFit::roundToEven (0.01f * twiceBase);
        const auto width = WindowFit::roundToEven (0.98f * twiceBase);
        const auto height = WindowFit::roundToEven ((float) width * 736.0f / 1440.0f);
        browser->setBounds (designToPixels ({ x, 56, width, height }));
    }

    // Centred on the main area, not on the widened window. With a design width of 1000 and a
    // height of 700 the box is 800 by 400 and sits at x = 500 - 400 = 100, y = 350 - 200 = 150.
    const auto aboutWidth = (int) (0.8 * designWidth), aboutHeight = (int) (0.4 * designWidth);
    about.setBounds ((int) (0.5 * designWidth) - aboutWidth / 2, (int) (0.5 * getHeight()) - aboutHeight / 2,
                     aboutWidth, aboutHeight);

    signalPath.setBounds (getLocalBounds());
    corner.setBounds (getLocalBounds().removeFromBottom (cornerSize).removeFromRight (cornerSize));

    // Card and backdrop are laid out in fixed logical units, and the transform alone scales them
    // to the window. The card is centred on (290, 279), so a size of 400 by 300 puts its corner at
    // (90, 129). Giving them pixel bounds here would scale them twice.
    const juce::Rectangle<int> logicalArea (0, 0, WindowFit::normalBase, WindowFit::baseHeight);
    card.getBackdrop().setBounds (logicalArea);
    const auto cardSize = card.preferredSize (logicalArea);
    card.setBounds (290 - cardSize.x / 2, 279 - cardSize.y / 2, cardSize.x, cardSize.y);
    card.getBackdrop().setTransform (overlayTransform);
    card.setTransform (overlayTransform);
}

void PluginEditor::paint (juce::Graphics& g)
{
    const auto designWidth = getDesignWidth();
    const juce::Rectangle<float> designArea (0.0f, 0.0f, (float) designWidth, (float) getHeight());

    if (wideLayout)
    {
        // The strip is the part of the window to the right of the main area. Its picture is kept
        // at physical pixel size and redrawn only when that size changes: 300 by 500 at a display
        // scale of 2 needs 600 by 1000. The origin is zeroed because an image's bounds start at
        // zero, and the comparison would otherwise fail on each paint.
        const juce::Rectangle<int> strip (designWidth, 0, getWidth() - designWidth, getHeight());
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto pixelSize = (strip.toFloat() * scale).toNearestInt().withZeroOrigin();
        if (sidePlate.getBounds() != pixelSize)
            sidePlate = SidePlate::draw (pixelSize.getWidth(), pixelSize.getHeight(), WindowFit::childScaleFor (getHeight()) * scale);
        if (sidePlate.isValid())
            g.drawImage (sidePlate, strip.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    // Under an overlay the blurred snapshot and a thin veil replace the live backdrop. If there is
    // no snapshot, only the veil is drawn here.
    if (about.isOpen() || card.isVisible())
    {
        if (blurredSnapshot.isValid())
            g.drawImage (blurredSnapshot, designArea, juce::RectanglePlacement::stretchToFit);
        g.setColour (veilColour.withAlpha (0.2f));
        g.fillRect (g.getClipBounds());
        return;
    }

    // The faceplate, the low-pass scale and the badge composed at the window's pixel size: while
    // the meters play, a repaint copies pixels instead of resampling three full-window pictures.
    backdrop.draw (g, 0);
}

//============================================================================== Window state
void PluginEditor::applySampleRate (int rate)
{
    // Comes first, because the slider range and the scale picture below are both chosen from the
    // limit it updates.
    pluginProcessor.updateLowPassLimit();

    auto& lowPass = *gui.findSlider ("dilp");
    // Rates up to and including 48000 use 0.5 and higher ones, such as 96000, use 0.35. A smaller
    // skew gives the low frequencies more of the knob's travel.
    lowPass.setSkewFactor (rate > 48000 ? 0.35 : 0.5, false);
    if (auto* bell = gui.findButton ("bellbtn1"))
    {
        bell->setEnabled (true);
        bell->setVisible (true);
    }
    lowPass.setRange (pluginProcessor.getLowPassMinimum(), pluginProcessor.getLowPassLimit());
    const auto highPass = pluginProcessor.getHighPassRange();
    gui.findSlider ("dihp")->setRange (highPass.getStart(), highPass.getEnd());

    // A limit of 20000 needs no extra scale picture, so the layer is cleared. A limit not listed
    // here keeps the picture already in use.
    switch ((int) pluginProcessor.getLowPassLimit())
    {
        case 20000: lpfScalePicture = {}; break;
        case 22000: lpfScalePicture = Pictures::get (Pictures::Id::lpfScale22k); break;
        case 40000: lpfScalePicture = Pictures::get (Pictures::Id::lpfScale40k); break;
        default: break;
    }
    backdrop.setLayers ({ Pictures::get (Pictures::Id::background), lpfScalePicture, Pictures::get (Pictures::Id::topBadge) });

    repaint();
}

void PluginEditor::stampVersion()
{
    // The stored version must be read before the next line overwrites it; in the other order the
    // processor would be handed this build's version instead of the one that wrote the state.
    pluginProcessor.setStampedVersion (pluginProcessor.readStateProperty ("ver", "VERSION").toString());
    pluginProcessor.writeStateProperty (versionText, "ver", "VERSION");
}

void PluginEditor::resyncControls()
{
    gui.hideStereoOnlyControls();
    stampVersion();
    pluginProcessor.updateLowPassLimit();

    // Derived state follows the loaded values at once, without the knob-swap animation.
    gui.userActionMode = false;
    // The handlers are called directly, since a loaded value that equals the old one would cause
    // no change message. userActionMode is false during these calls and must be true again
    // afterwards, or later user actions would be handled as resyncs.
    for (const auto* name : { "involmsbtn", "outvolmsbtn" })
        gui.buttonClicked (gui.findButton (name));
    gui.sliderValueChanged (gui.findSlider ("midside"));
    gui.userActionMode = true;
}

void PluginEditor::rebuildBaselineCopy()
{
    baselineCopy.clear();
    auto& state = pluginProcessor.getValueTreeState();

    // Reads the live value of each listed parameter and leaves out ids the state does not know. An
    // empty result is not offered to the processor as a baseline.
    for (const auto& id : pluginProcessor.getParameterIdList())
        if (auto* value = state.getRawParameterValue (id))
            baselineCopy[id] = value->load();

    if (! baselineCopy.empty())
        pluginProcessor.replaceBaselineIfUnchanged (baselineCopy, seenGeneration);
}

void PluginEditor::updateModifiedMark()
{
    pluginProcessor.replaceBaselineIfUnchanged (baselineCopy, seenGeneration);

    if (bar == nullptr || baselineCopy.empty())
        return;

    const auto mono = pluginProcessor.getTotalNumInputChannels() < 2;
    auto& state = pluginProcessor.getValueTreeState();
    auto modified = false;

    // One differing value is enough, so the loop stops at the first. Bypass and non-preset
    // parameters are skipped, as is the mid/side mode on a mono input, so changing them does not
    // mark the preset as modified.
    for (const auto& [id, stored] : baselineCopy)
    {
        if (id == ParamIDs::bypass || PluginProcessor::isNonPresetParameter (id) || (mono && id == ParamIDs::midside))
            continue;

        // The comparison is exact: a knob returned to its stored value clears the mark on the next
        // tick, while the smallest deviation sets it. In this negated form a NaN counts as
        // modified.
        if (auto* value = state.getRawParameterValue (id); value != nullptr && ! (value->load() == stored))
        {
            modified = true;
            break;
        }
    }

    bar->setModified (modified);
}

void PluginEditor::refreshFromNewBaseline (bool closeSavePanel)
{
    // The generation is read before the values. Should a newer baseline arrive between the two
    // reads, the next tick sees a different number and refreshes again.
    seenGeneration = pluginProcessor.getBaselineGeneration();
    baselineCopy = pluginProcessor.getBaselineValues();
    if (baselineCopy.empty())
    {
        auto& slots = pluginProcessor.getABSlotStore();
        baselineCopy = slots.getSlotValues (slots.getCurrentSlot());
    }

    auto name = pluginProcessor.getCurrentPresetName();
    if (name.isEmpty())
        name = "INIT";
    bar->setPresetName (name);
    browser->setLoadedName (name);
    if (closeSavePanel)
        browser->hideSavePanel();
    showActiveSlot (pluginProcessor.getABSlotStore().getCurrentSlot());

    adoptRestoredWidth();
    storeWidthInState();
    resyncControls();
}

void PluginEditor::setMainControlsVisible (bool visible)
{
    if (! visible)
        menu.close();

    // browserWasOpen remembers a browser that was hidden along with the controls, so showing them
    // brings it back. While the flag is set the window tick still counts the browser as open,
    // which keeps the window from narrowing behind an overlay.
    if (visible && browserWasOpen)
    {
        browserWasOpen = false;
        browser->setVisible (true);
    }
    else if (! visible && browser->isVisible())
    {
        browserWasOpen = true;
        browser->setVisible (false);
    }

    bar->setVisible (visible);
    gui.setVisible (visible);
    gear.setVisible (visible);
}

void PluginEditor::disableButtonFocus (juce::Component& component)
{
    // Without this a click on a button would take the keyboard focus away from whatever holds it.
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        button->setWantsKeyboardFocus (false);

    for (auto* child : component.getChildren())
        disableButtonFocus (*child);
}

void PluginEditor::disableSingleClickReset (juce::Component& component)
{
    // By default JUCE resets such a slider on a single Alt-click as well. Passing no modifiers
    // turns that off and keeps the double-click and its return value.
    if (auto* slider = dynamic_cast<juce::Slider*> (&component); slider != nullptr && slider->isDoubleClickReturnEnabled())
        slider->setDoubleClickReturnValue (true, slider->getDoubleClickReturnValue(), juce::ModifierKeys::noModifiers);

    for (auto* child : component.getChildren())
        disableSingleClickReset (*child);
}

//============================================================================== Overlays
void PluginEditor::openOverlayOverBlurredWindow()
{
    // These steps come before the snapshot because the picture includes the children and the help
    // text from paintOverChildren(). Callers in turn must hide the main controls only afterwards,
    // or the blurred picture would lack them.
    menu.close();
    signalPath.setVisible (false);
    helpLine.resetHelpLine();

    blurredSnapshot = gaussianBlur (createComponentSnapshot (getLocalBounds(), true, 1.0f), 3.0f, 7);
}

void PluginEditor::showModKeys()
{
    openOverlayOverBlurredWindow();

    // The flag is only ever raised here, so a browser already hidden by an earlier overlay is
    // still remembered.
    if (browser->isVisible())
        browserWasOpen = true;
    browser->setVisible (false);
    bar->setVisible (false);
    gui.setVisible (false);
    gear.setVisible (false);
    resized();

    card.getBackdrop().setVisible (true);
    card.setVisible (true);
    // The order matters: the backdrop is raised first and the card then goes above it.
    card.getBackdrop().toFront (false);
    card.toFront (false);
    repaint();
}

void PluginEditor::restoreAfterCard()
{
    // With the about box open the controls stay hidden; showAboutTick() brings them back when that
    // box closes.
    if (! about.isOpen())
    {
        if (browserWasOpen)
        {
            browserWasOpen = false;
            browser->setVisible (true);
        }
        bar->setVisible (true);
        gui.setVisible (true);
        gear.setVisible (true);
    }
    repaint();
}

void PluginEditor::showAbout()
{
    openOverlayOverBlurredWindow();
    // This only sets the open state. The next window tick makes the box visible and hides the main
    // controls, while paint() already follows isOpen().
    about.setOpen (true);
}

void PluginEditor::toggleSignalPath()
{
    if (signalPath.isVisible())
    {
        signalPath.setVisible (false);
        return;
    }

    signalPath.setVisible (true);
    signalPath.toFront (true);
}

//============================================================================== Mouse
void PluginEditor::mouseEnter (const juce::MouseEvent& event)
{
    mousePosition = getLocalPoint (event.eventComponent, event.position);
    // A held button means a drag is passing over other controls, and the help text stays with the
    // pressed one.
    if (! event.mods.isAnyMouseButtonDown())
        helpLine.setHoverKey (helpKeyFor (event.eventComponent));
}

void PluginEditor::mouseMove (const juce::MouseEvent& event)
{
    mousePosition = getLocalPoint (event.eventComponent, event.position);
    const auto* panel = meterPanelOf (event.eventComponent);
    if (panel == nullptr)
        return;

    // A meter panel has different help keys for different spots, so entering it is not enough and
    // the position is followed on each move. An unchanged key needs no new lookup.
    const auto key = panel->tooltipKeyAt (panel->getLocalPoint (event.eventComponent, event.getPosition()));
    if (key != helpLine.getHoverKey() && HelpLine::isEnabled())
    {
        helpLine.storeHoverKey (key);
        helpLine.refreshHoverHint();
    }
}

void PluginEditor::mouseExit (const juce::MouseEvent& event)
{
    if (! event.mods.isAnyMouseButtonDown() && HelpLine::isEnabled())
    {
        helpLine.storeHoverKey ({});
        helpLine.refreshHoverHint();
    }
}

void PluginEditor::mouseDrag (const juce::MouseEvent&)
{
    // The pressed control's value may be changing under the drag: its text follows at once.
    if (HelpLine::isEnabled())
        helpLine.refreshHoverHint();
}

void PluginEditor::mouseUp (const juce::MouseEvent&)
{
    // A click may have changed the control: its text is looked up again.
    helpLine.setHoverKey (helpLine.getHoverKey());
}

void PluginEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto* clicked = event.eventComponent;

    // Clicks on the signal path or the card neither close the browser nor count as strip clicks.
    if (clicked == &signalPath || isInside (clicked, card) || clicked == &card.getBackdrop())
        return;

    // Both states are noted before anything closes, so a click that dismisses the about box or the
    // browser does not also operate the help strip.
    const auto browserWasVisible = browser->isVisible();
    const auto aboutWasOpen = about.isOpen();

    if (aboutWasOpen)
    {
        about.setOpen (false);
        repaint();
        helpLine.rememberClick();
    }

    // An open inline panel keeps the browser from closing on an outside click. The window itself
    // narrows on the next window tick, once the browser is no longer visible.
    if (browserWasVisible && ! browser->isInlinePanelVisible() && ! isInside (clicked, *browser)
        && ! isInside (clicked, *bar) && ! isInside (clicked, menu) && clicked != &menu.getBackdrop()
        && ! isResizeCorner (clicked))
    {
        browser->setOpen (false);
        helpLine.rememberClick();
    }

    if (! aboutWasOpen && isStripClick (event, browserWasVisible))
        helpLine.clickStrip (event.getNumberOfClicks() > 1);

    helpLine.storeHoverKey (helpKeyFor (clicked));
}

bool PluginEditor::isStripClick (const juce::MouseEvent& event, bool browserWasVisible) const
{
    const auto& mods = event.mods;
    // Ctrl is tested both in the event and in the current keyboard state; either one rules the
    // click out.
    const auto plainLeft = mods.isLeftButtonDown() && ! mods.isRightButtonDown() && ! mods.isMiddleButtonDown()
                           && ! mods.isCtrlDown() && ! juce::ModifierKeys::currentModifiers.isCtrlDown();
    // The strip is a painted area without a component of its own, so its clicks reach the editor
    // or gui. A control lying over it takes the click for itself.
    const auto onBackground = event.eventComponent == this || event.eventComponent == &gui;

    return plainLeft && onBackground && ! browserWasVisible && ! menu.isVisible()
           && helpStripBounds().contains (getLocalPoint (event.eventComponent, event.position));
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    const auto name = component.getName();
    const auto& parameters = pluginProcessor.getParameters();

    // Links a control to its parameter by comparing the component name with the parameter ID. JUCE
    // uses -1 for a component that controls no parameter.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]); withId != nullptr && withId->paramID == name)
            return i;

    return -1;
}

void PluginEditor::buttonClicked (juce::Button* button)
{
    if (button != &gear)
        return;

    helpLine.setMenuHint ({});
    buildGearMenu();
    gear.setToggleState (isGearMenuOpen(), juce::dontSendNotification);
}

//============================================================================== Timers
void PluginEditor::timerCallback (int timerID)
{
    if (timerID == displayTimer)
    {
        tickDisplayFit();
        return;
    }

    if (timerID == fadeTimer)
    {
        helpLine.fadeTick();
        return;
    }

    // A load from this window's own browser or bar closed the save panel as it loaded; a panel
    // opened since, before this tick, stays open. Any other new baseline (a session restored by
    // the host) closes it.
    if (const auto generation = pluginProcessor.getBaselineGeneration(); generation != seenGeneration)
        refreshFromNewBaseline (generation != ownLoadGeneration);

    updateModifiedMark();

    helpLine.endExpiredMessage();

    // A browser hidden under an overlay counts as open, so the width does not jump when the
    // overlay appears and goes.
    const auto browserOpen = browser != nullptr && (browser->isVisible() || browserWasOpen);
    if (browserOpen != wideLayout)
        setWideLayout (browserOpen);

    showAboutTick();
    gear.setToggleState (isGearMenuOpen(), juce::dontSendNotification);

    checkHelpLineEnabled();
    hoverTick();

    // A settings file found damaged while the window is open: the word waits for a window.
    if (hasSettingsNotice())
        showTimedMessage (pluginProcessor.takePendingEditorMessage(), pendingMessageMs);

    // The processor keeps the rate last applied to the controls, so ranges and pictures are
    // rebuilt only on a change, for instance from 44100 to 96000.
    if (const auto rate = (int) pluginProcessor.getSampleRate(); rate != pluginProcessor.getEditorSampleRate())
    {
        pluginProcessor.setEditorSampleRate (rate);
        applySampleRate (rate);
    }
}

void PluginEditor::showAboutTick()
{
    const auto open = about.isOpen();
    // Acts only when the box has opened or closed since the last tick. Repeating the steps on each
    // tick would fight with other code that shows or hides the same controls.
    if (open == aboutSeenOpen)
        return;

    about.setVisible (open);
    if (open)
    {
        menu.close();
        setMainControlsVisible (false);
        about.toFront (false);
    }
    else
    {
        setMainControlsVisible (true);
    }

    aboutSeenOpen = open;
    repaint();
}

//============================================================================== Help line
juce::Rectangle<float> PluginEditor::helpStripBounds() const
{
    const auto scale = (float) getDesignWidth() / (float) WindowFit::designWidth;
    return SurfaceLayout::helpStripBounds.toFloat() * scale;
}

juce::Font PluginEditor::helpFont() const
{
    return juce::Font (overlayScale * helpFontHeight);
}

bool PluginEditor::fitsHelpLine (const juce::String& text) const
{
    const auto strip = helpStripBounds();
    return HelpLineLayout::fitsOneLine (text, helpFont(), strip.getWidth(), strip.getHeight());
}

void PluginEditor::repaintStrip()
{
    // The strip's scaled edges can fall between pixels, and the smallest enclosing integer
    // rectangle includes the partly covered ones.
    repaint (helpStripBounds().getSmallestIntegerContainer());
}

juce::String PluginEditor::helpKeyFor (const juce::Component* component) const
{
    // The tests run from special areas to the general case and the first match wins. A component
    // in the bar gets the preset key whatever its own name, and one in the browser gets no key.
    if (component == nullptr || ! isInside (component, *this))
        return {};
    if (bar != nullptr && isInside (component, *bar))
        return HelpKeys::preset;
    if (browser != nullptr && isInside (component, *browser))
        return {};
    if (isInside (component, menu) || component == &menu.getBackdrop())
        return HelpKeys::openMenu;

    if (const auto* panel = meterPanelOf (component))
        return panel->tooltipKeyAt (panel->getLocalPoint (this, mousePosition).toInt());

    // This box is only an area within gui, so it is found by position, and only when no child of
    // gui is under the mouse.
    if (component == &gui && gui.getGccTextBox().contains (gui.getLocalPoint (this, mousePosition).toInt()))
        return HelpKeys::gccDifference;

    // Takes the nearest name on the way up, so an unnamed part inside a named control gives that
    // control's key. The names of gui and of the editor are never used as keys.
    for (const auto* c = component; c != nullptr && c != this; c = c->getParentComponent())
        if (c != &gui && c->getName().isNotEmpty())
            return c->getName();

    return {};
}

void PluginEditor::hoverTick()
{
    // While a button is held the key stays the pressed control's: its value text keeps up with a
    // drag and gives way to the normal text a second after the value stops changing.
    const auto buttonHeld = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    // Polled because the component under a resting mouse can change without a mouse event, for
    // instance when an overlay closes. The result can be null, which helpKeyFor() turns into an
    // empty key.
    const auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const auto onStrip = ! buttonHeld && (under == this || under == &gui) && ! browser->isVisible() && ! menu.isVisible()
                         && ! about.isOpen() && helpStripBounds().contains (mousePosition);

    if (HelpLine::isEnabled())
    {
        if (! buttonHeld)
            helpLine.storeHoverKey (onStrip ? HelpKeys::helpStrip : helpKeyFor (under));

        helpLine.refreshHoverHint();
    }

    // Called outside the test above, so it also runs while the help line is switched off.
    helpLine.offerWhileOff (onStrip);
    helpLine.refreshHelpLine();
}

float PluginEditor::parameterValue (const juce::String& id)
{
    const auto* value = pluginProcessor.getValueTreeState().getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

float PluginEditor::probe (const juce::String& name)
{
    // These names stand for state that is not read as a plain parameter value. The mid/side case
    // asks gui for the routing mode in effect; other names go to parameterValue(), which gives 0
    // for an unknown id.
    if (name == HelpKeys::eco)
        return (float) pluginProcessor.getRequestedEcoMode();
    if (name == HelpKeys::abSlot)
        return pluginProcessor.getABSlotStore().getCurrentSlot() == 1 ? 1.0f : 0.0f;
    if (name == HelpKeys::hostBypass)
        return pluginProcessor.isHostBypassed() ? 1.0f : 0.0f;
    if (name == ParamIDs::midside)
        return (float) gui.currentRoutingMode();
    return parameterValue (name);
}

void PluginEditor::paintOverChildren (juce::Graphics& g)
{
    if (about.isOpen() || card.isVisible() || ! helpLine.hasText())
        return;

    const auto strip = helpStripBounds();
    if (! g.clipRegionIntersects (strip.getSmallestIntegerContainer()))
        return;

    // An opacity of 0.5 gives 128. The cap matters because the value is narrowed to eight bits:
    // 1.01 would give 258 and wrap round to 2, an almost invisible text.
    const auto alphaByte = std::min (255, juce::roundToInt (255.0f * helpLine.opacity()));
    HelpLineLayout::draw (g, helpLine.textToDraw(), helpFont(), juce::Colours::white.withAlpha ((juce::uint8) alphaByte), strip);
}
