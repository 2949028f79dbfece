#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The state of the window's help line: which text it shows for the thing under the mouse, the
    value display while a control is being changed, the fade between texts, timed messages and the
    on/off switch by clicks on the strip. The window feeds it events and draws what it says; the
    help-line switch itself is process-wide (GuiSettings), so every window follows a change.

    Message thread only.
*/
class HelpLine
{
public:
    /** The millisecond counters the line reads: the wrapping 32-bit one for timed messages and
        clicks, the high-resolution one for the value display.
    */
    struct Clock
    {
        std::function<juce::uint32()> milliseconds;
        std::function<double()> hiResMilliseconds;
    };

    static Clock systemClock();

    /** What the line needs of its window. */
    struct Window
    {
        virtual ~Window() = default;
        virtual void repaintStrip() = 0;
        /** Starts (or keeps) the fade timer ticking every fadeTickMs; fadeTick() is its body. */
        virtual void startFadeTimer() = 0;
        virtual void stopFadeTimer() = 0;
        virtual bool isMenuVisible() = 0;
        /** The raw value of the parameter with this id, 0 when there is none. */
        virtual float parameterValue (const juce::String& id) = 0;
        /** The help texts' probe for every name except "tt_helpislive", which the line answers. */
        virtual float probe (const juce::String& name) = 0;
    };

    explicit HelpLine (Window&, Clock = systemClock());
    /** Replaces the counters the line reads (a test's controlled clock). */
    void setClock (Clock newClock) { clock = std::move (newClock); }

    //============================================================================== Timed messages
    void showTimedMessage (const juce::String& text, int milliseconds);
    /** Ends the timed message at once when it is still this text. */
    void withdrawTimedMessage (const juce::String& text);
    bool isTimedMessageActive() const;
    /** The current timed message, empty when none is active. */
    juce::String getTimedMessage() const { return isTimedMessageActive() ? timedMessage : juce::String(); }
    /** Repaints once when a timed message has run out; called by the window's 100 ms tick. */
    void endExpiredMessage();

    //============================================================================== The switch
    static bool isEnabled();
    /** Flips the process-wide switch and stores it in the settings file. */
    void toggle();
    /** Repaints when the switch changed since the last look (in this or another window). */
    void checkEnabled();
    /** A handled click on the strip: switches the line unless it comes too soon after the last
        one, or is the second click of a double click. True when it switched.
    */
    bool clickStrip (bool partOfMultipleClick);
    /** A click handled elsewhere (closing the About window or the browser) counts for the spacing. */
    void rememberClick() { lastClickTime = clock.milliseconds(); }

    //============================================================================== Hover text
    /** The key under the mouse, taken only while the line is on. */
    void setHoverKey (const juce::String& key);
    /** Stores the key under the mouse whether the line is on or not. */
    void storeHoverKey (const juce::String& key) { hoverKey = key; }
    const juce::String& getHoverKey() const noexcept { return hoverKey; }
    /** While the line is off, the strip under the mouse says how to turn it on; elsewhere, or
        with the line on, this says nothing.
    */
    void offerWhileOff (bool mouseOnStrip);
    /** The hint of the menu row under the mouse (empty for none). */
    void setMenuHint (const juce::String& hint);
    void refreshHoverHint();
    void updateHint (const juce::String& key);
    void refreshHelpLine();
    /** Drops the hover text and any fade, as an overlay opens. */
    void resetHelpLine();
    /** One step of the fade: out in ten steps, in over eighteen. */
    void fadeTick();

    //============================================================================== Drawing
    /** Whether anything is drawn: a timed message is active or the line is on. */
    bool hasText() const;
    juce::String textToDraw() const;
    /** The text's opacity, eased along the fade. */
    float opacity() const;

    const juce::String& getHint() const noexcept { return hint; }
    const juce::String& getShown() const noexcept { return shown; }
    float getAlpha() const noexcept { return alpha; }

    static constexpr int fadeTickMs = 10;
    static constexpr double valueShownForMs = 1000.0;
    static constexpr juce::uint32 doubleClickMs = 800;
    static constexpr int clickGuardMs = 60;

private:
    void startTransitionTo (const juce::String& text, bool instant);
    float answer (const juce::String& name, bool showingValue);

    Window& window;
    Clock clock;

    juce::String hoverKey;
    int lastSeenFlag = -1;
    juce::String hint;
    juce::String valueKey;
    float lastValue = 0.0f;
    double valueShownUntil = 0.0;
    juce::String shown, target;
    float alpha = 1.0f;
    bool fadingOut = false;
    bool lineActive = false;
    bool valueMode = false;
    bool instantChange = false;
    juce::uint32 lastClickTime = 0;
    int clickGuard = clickGuardMs;
    juce::String menuHint;
    juce::String offer;
    juce::String timedMessage;
    juce::uint32 timedExpiry = 0;
    bool timedPending = false;
};
