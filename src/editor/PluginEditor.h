#pragma once

#include "editor/ButtonLAF.h"
#include "editor/CornerConstrainer.h"
#include "editor/DrawnStrip.h"
#include "editor/HelpLine.h"
#include "editor/ModKeysCard.h"
#include "editor/PluginGUI.h"
#include "editor/SignalPathOverlay.h"
#include "editor/VersionWindowGui.h"
#include "editor/WindowConstrainer.h"
#include "gui-shared/InlineMenu.h"
#include "gui-shared/InlineMenuHost.h"
#include "gui-shared/WindowFit.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class GridMeterGUI;
class QVBankBar;
class QVBankBrowser;

/** The plug-in window. The host creates it over a processor and deletes it before the processor.

    Children are laid out in a design space of 1160 x 1118 units (one unit is height/1118 pixels);
    the menu and the key-and-click card in a logical space of 580 x 559 with a scale transform.
    The window keeps the aspect ratio B:559, where B is 580, or 720 while the bank browser is open.
    Everything here runs on the message thread.
*/
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::MultiTimer,
                     public InlineMenuHost,
                     private HelpLine::Window,
                     private juce::ComponentListener
{
public:
    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;
    int getControlParameterIndex (juce::Component&) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerID) override;

    //============================================================================== Size and display fit
    int chooseInitialWidth();
    void applyInitialSize (int width);
    int clampWidthToDisplay (int width) const;
    void updateResizeLimits();
    void setWidthKeepingAspect (int width);
    void setWideLayout (bool wide);
    void storeWidthInState();
    bool isWideLayout() const noexcept { return wideLayout; }
    /** What the Standalone's window adds around this one (title bar, notices, borders); nothing
        in a plug-in host, whose window is the host's business.
    */
    juce::Point<int> getHolderSurround() const noexcept { return holderSurround; }

    //============================================================================== Window state
    void applySampleRate (int rate);
    void stampVersion();
    void resyncControls();
    void rebuildBaselineCopy();
    void updateModifiedMark();
    void setMainControlsVisible (bool visible);

    //============================================================================== Overlays
    void showAbout();
    void showModKeys();
    void toggleSignalPath();
    bool isAboutOpen() const noexcept { return about.isOpen(); }

    //============================================================================== Menus
    /** Builds both gear-menu pages as they stand now and opens them at the gear button. */
    void buildGearMenu();
    void handleGearMenuItem (int id);
    /** Opens the in-window menu at a point of the anchor component, above the help line. */
    void showInlineMenuPages (juce::Component& anchor, juce::Point<int> point, InlineMenu::Pages pages,
                              std::function<void (int)> onResult);
    void showInlineMenu (juce::Component& anchor, juce::Point<int> point, InlineMenu::Page page,
                         std::function<void (int)> onResult) override;
    /** The installed user guide for a language tag such as "EN_D"; empty when there is no bank. */
    static juce::File userGuideFile (const juce::String& tag);
    void openUserGuide (const juce::File& guide);
    InlineMenu& getInlineMenu() noexcept override { return menu; }
    juce::Component& getMenuWindow() noexcept override { return *this; }
    /** The gear button is lit while the menu it opened is open, not for the browser's menus. */
    bool isGearMenuOpen() const noexcept { return menu.isVisible() && menuOpenedByGear; }

    //============================================================================== A/B slots
    /** The A/B switch and the copy arrow show the active slot. */
    void showActiveSlot (int slot);
    void switchABSlot (int slot);
    void copyABSlot();

    //============================================================================== Help line
    void showTimedMessage (const juce::String& text, int milliseconds) { helpLine.showTimedMessage (text, milliseconds); }
    bool isTimedMessageActive() const { return helpLine.isTimedMessageActive(); }
    juce::String getTimedMessage() const { return helpLine.getTimedMessage(); }
    bool fitsHelpLine (const juce::String& text) const;
    /** Switches the help line of every window on or off and stores the choice. */
    void toggleHelpLine() { helpLine.toggle(); }
    void checkHelpLineEnabled() { helpLine.checkEnabled(); }
    /** The help key of a component of this window: empty for none, and for the bank browser. */
    juce::String helpKeyFor (const juce::Component*) const;
    HelpLine& getHelpLine() noexcept { return helpLine; }
    float getHelpFontHeight() const noexcept { return helpFontHeight; }

    //============================================================================== Children
    PluginGUI& getControlSurface() noexcept { return gui; }
    QVBankBar* getPresetBar() noexcept { return bar.get(); }
    QVBankBrowser* getBankBrowser() noexcept { return browser.get(); }
    VersionWindowGui& getAboutWindow() noexcept { return about; }
    SignalPathOverlay& getSignalPathOverlay() noexcept { return signalPath; }
    ModKeysCard& getModKeysCard() noexcept { return card; }
    juce::ToggleButton& getGearButton() noexcept { return gear; }
    /** The low-pass scale drawn over the faceplate; an empty blob for none. */
    Pictures::Blob getLowPassScalePicture() const noexcept { return lpfScalePicture; }
    /** The faceplate, the low-pass scale and the badge, composed at the window's size. */
    const DrawnStrip& getBackdrop() const noexcept { return backdrop; }

    /** The design width D: height / 1118 x 1160, rounded to nearest. */
    int getDesignWidth() const noexcept;
    /** Pixel bounds of a rectangle of the 1160 x 1118 design space at the current size. */
    juce::Rectangle<int> designToPixels (juce::Rectangle<int> design) const noexcept;

    static constexpr const char* versionText = JucePlugin_VersionString;
    static constexpr int timedMessageMs = 4000;
    static constexpr int pendingMessageMs = 8000;
    static constexpr const char* quickGuideAddress = "https://orvane.com/q19-zarith/quick-guide";
    static constexpr const char* missingGuideMessage = "MANUALS - that guide is not installed yet.";

    enum TimerIds { windowTimer = 0, displayTimer = 3, fadeTimer = 4 };

private:

    /** What the host-resize workaround remembers between two display ticks. */
    struct HostResizeRecord
    {
        bool pending = false;
        int retries = 0;
        juce::Rectangle<int> editorBounds, parentBounds;
    };

    void wireBarAndBrowser();
    void refreshFromNewBaseline (bool closeSavePanel);
    void adoptRestoredWidth();
    WindowFit::Limits applyResizeLimits();
    void checkDisplayChange();
    void retryHostResize();
    bool isNearLastSetSize() const;
    bool atMaximumSize (int width);
    void tickDisplayFit();
    void watchHolder();
    juce::Point<int> measureHolderSurround() const;
    juce::Point<int> roomInHolder (bool growsLeft, bool growsTop) const;
    void keepHolderOnDisplay();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void openOverlayOverBlurredWindow();
    void restoreAfterCard();
    void showAboutTick();
    InlineMenu::Pages gearMenuPages() const;
    void toggleMouseWheel();
    void openPresetFolder();
    void openQuickGuide();
    /** A launch that failed says in the help line what was not opened and why. */
    void reportIfNotOpened (const juce::Result& opened, const juce::String& whatFailed);
    void setDefaultSize();
    juce::Rectangle<float> helpStripBounds() const;
    juce::Font helpFont() const;
    void hoverTick();
    const GridMeterGUI* meterPanelOf (const juce::Component*) const;
    bool isStripClick (const juce::MouseEvent&, bool browserWasVisible) const;

    // HelpLine::Window
    void repaintStrip() override;
    void startFadeTimer() override { startTimer (fadeTimer, HelpLine::fadeTickMs); }
    void stopFadeTimer() override { stopTimer (fadeTimer); }
    bool isMenuVisible() override { return menu.isVisible(); }
    float parameterValue (const juce::String& id) override;
    float probe (const juce::String& name) override;
    void disableButtonFocus (juce::Component&);
    void disableSingleClickReset (juce::Component&);

    //==============================================================================
    bool freshState;
    float helpFontHeight = 14.0f;
    HelpLine helpLine { *this };
    juce::Point<float> mousePosition { -1.0f, -1.0f }; // where the last move or entry over the window was
    juce::Image blurredSnapshot;
    juce::Colour veilColour { 0xff232323 };
    VersionWindowGui about;
    SignalPathOverlay signalPath;
    ModKeysCard card;
    std::unique_ptr<QVBankBrowser> browser;
    std::unique_ptr<QVBankBar> bar;
    InlineMenu menu;
    bool menuOpenedByGear = false; // the open (or last) menu was opened from the gear button
    bool browserWasOpen = false;
    bool wideLayout = false;
    juce::Point<int> sizeBeforeWide; // the window's size when the browser opened
    juce::Point<int> wideSizeSet;    // the size the browser's opening gave the window
    std::map<juce::String, float> baselineCopy;
    float overlayScale = 1.0f;
    int seenGeneration = 0;
    int ownLoadGeneration = -1; // the baseline generation of this window's latest load from the bank
    bool aboutSeenOpen = false;

    juce::Rectangle<int> displayArea;
    HostResizeRecord hostResize;
    juce::Point<int> lastSetSize;
    int pendingInitialWidth = 0; // given once more when the host has attached the window
    juce::uint32 initialSizingTime = 0;
    int reportedDesignWidth = 0;
    int previousDesignWidth = 0;
    // The Standalone's window around this one, which sizes itself to it; watched for its surround.
    juce::Component::SafePointer<juce::Component> holder;
    juce::Point<int> holderSurround;
    WindowConstrainer sizeRules;
    CornerConstrainer cornerRules { *this, sizeRules };
    juce::ResizableCornerComponent corner { this, &cornerRules };

    PluginProcessor& pluginProcessor;
    LAFs::ButtonLAF gearLook { 26 };
    juce::ToggleButton gear;
    PluginGUI gui;
    Pictures::Blob lpfScalePicture;
    DrawnStrip backdrop { { Pictures::get (Pictures::Id::background), Pictures::get (Pictures::Id::topBadge) }, 1 };
    juce::Image sidePlate; // the wide layout's strip right of the faceplate, at its pixel size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
