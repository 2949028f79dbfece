/*
 * Decides which text the help strip shows and how strongly it is drawn. Events from the window
 * change the hover key, the menu hint or the timed message; these become a candidate text in hint
 * or timedMessage, and refreshHelpLine moves the drawn text towards it. A timed message wins over
 * the hint. The window must keep calling fadeTick while its fade timer runs, and refreshHoverHint
 * repeatedly, since value changes and run-out times are noticed only during those calls.
 */
#include "editor/HelpLine.h"

#include "editor/HelpTexts.h"
#include "presetbank/GuiSettings.h"
#include "vocabulary/Identifiers.h"

#include <cmath>

HelpLine::Clock HelpLine::systemClock()
{
    return { [] { return juce::Time::getMillisecondCounter(); }, [] { return juce::Time::getMillisecondCounterHiRes(); } };
}

HelpLine::HelpLine (Window& w, Clock c) : window (w), clock (std::move (c)) {}

//============================================================================== Timed messages
void HelpLine::showTimedMessage (const juce::String& text, int milliseconds)
{
    timedMessage = text;
    // The sum may wrap past 32 bits: at counter 4294966296 a message of 1000 ms would expire at 0,
    // which the next step turns into 1.
    timedExpiry = clock.milliseconds() + (juce::uint32) milliseconds;
    if (timedExpiry == 0) // 0 means no message
        timedExpiry = 1;
    timedPending = true;
    window.repaintStrip();
    refreshHelpLine();
}

void HelpLine::withdrawTimedMessage (const juce::String& text)
{
    // The text is compared so that a caller cannot end a newer message that has replaced its own.
    if (! isTimedMessageActive() || timedMessage != text)
        return;

    timedExpiry = 0;
    endExpiredMessage();
    refreshHelpLine();
}

bool HelpLine::isTimedMessageActive() const
{
    // The signed difference keeps the order right across a counter wrap: with expiry 5 and now
    // 4294967290 it is -11, so the message is still active. This holds for durations below 2^31
    // ms.
    return timedExpiry != 0 && (juce::int32) (clock.milliseconds() - timedExpiry) < 0;
}

void HelpLine::endExpiredMessage()
{
    // timedPending limits this to one repaint per message. The text itself is exchanged by the
    // next refreshHelpLine.
    if (timedPending && ! isTimedMessageActive())
    {
        timedPending = false;
        window.repaintStrip();
    }
}

//============================================================================== The switch
bool HelpLine::isEnabled()
{
    return GuiSettings::helpLineEnabled();
}

void HelpLine::toggle()
{
    // A failed write leaves the switch changed for this process.
    GuiSettings::setHelpLineEnabled (! isEnabled());
    checkEnabled();
}

void HelpLine::checkEnabled()
{
    // lastSeenFlag starts at -1, which matches neither state, so the first call repaints.
    const auto flag = isEnabled() ? 1 : 0;
    if (flag != lastSeenFlag)
    {
        lastSeenFlag = flag;
        window.repaintStrip();
    }
}

bool HelpLine::clickStrip (bool partOfMultipleClick)
{
    const auto now = clock.milliseconds();
    const auto sinceLast = now - lastClickTime;

    // A click within the guard time leaves lastClickTime alone, while a rejected double click
    // below moves it. Clicks at 1000, 1300 and 1900 ms that all belong to one multiple click
    // therefore switch once.
    if (sinceLast <= (juce::uint32) clickGuard)
        return false;

    lastClickTime = now;

    if (partOfMultipleClick && sinceLast < doubleClickMs)
        return false;

    toggle();
    return true;
}

//============================================================================== Hover text
void HelpLine::setHoverKey (const juce::String& key)
{
    if (! isEnabled())
        return;

    hoverKey = key;
    refreshHoverHint();
}

void HelpLine::offerWhileOff (bool mouseOnStrip)
{
    const auto text = mouseOnStrip && ! isEnabled()
                          ? helpTextFor (HelpKeys::helpStrip, [this] (const juce::String& name) { return answer (name, false); })
                          : juce::String();
    if (text != offer)
    {
        offer = text;
        window.repaintStrip();
    }
}

void HelpLine::setMenuHint (const juce::String& rowHint)
{
    menuHint = rowHint;
    if (isEnabled())
        refreshHoverHint();
}

void HelpLine::refreshHoverHint()
{
    // A visible menu's row hint takes precedence over the hover key and skips updateHint, so the
    // value tracking stands still meanwhile.
    if (window.isMenuVisible() && menuHint.isNotEmpty())
    {
        if (menuHint != hint)
        {
            hint = menuHint;
            window.repaintStrip();
        }
        instantChange = false;
    }
    else
    {
        updateHint (hoverKey);
    }

    refreshHelpLine();
}

float HelpLine::answer (const juce::String& name, bool showingValue)
{
    if (name == HelpKeys::helpIsLive)
        return showingValue ? 1.0f : 0.0f;
    if (name == HelpKeys::helpLineOn)
        return isEnabled() ? 1.0f : 0.0f;
    return window.probe (name);
}

void HelpLine::updateHint (const juce::String& key)
{
    // The first look at a key only records its value. A later change opens the value display: one
    // at 5000 ms keeps it until 6000 ms, and each further change moves that end.
    const auto value = window.parameterValue (key);
    const auto now = clock.hiResMilliseconds();

    if (key == valueKey)
    {
        if (! (value == lastValue)) // NaN counts as a change
        {
            valueShownUntil = now + valueShownForMs;
            lastValue = value;
        }
    }
    else
    {
        valueKey = key;
        valueShownUntil = 0.0;
        lastValue = value;
    }

    const auto showing = now < valueShownUntil;
    const auto newValueMode = showing && key.isNotEmpty();
    // True only when the value display was already on at the last call, so the first value text
    // still fades in and its successors replace it directly.
    const auto wasValue = valueMode && newValueMode;
    valueMode = newValueMode;

    const auto text = key.isNotEmpty() ? helpTextFor (key, [this, showing] (const juce::String& name) { return answer (name, showing); })
                                       : juce::String();

    // A value that keeps changing replaces its text at once, without a fade.
    instantChange = wasValue && text != hint;

    if (text != hint)
    {
        hint = text;
        window.repaintStrip();
    }
}

void HelpLine::refreshHelpLine()
{
    const auto timed = isTimedMessageActive();
    const auto candidate = timed ? timedMessage : hint;

    // lineActive still holds the state of the previous call. Coming from an inactive line the text
    // appears at once at full opacity, because there is nothing visible to fade out.
    if (lineActive)
    {
        startTransitionTo (candidate, ! timed && instantChange);
    }
    else
    {
        if (candidate != shown)
            window.repaintStrip();
        shown = target = candidate;
        alpha = 1.0f;
        fadingOut = false;
        window.stopFadeTimer();
    }

    lineActive = timed || isEnabled();
}

void HelpLine::startTransitionTo (const juce::String& text, bool instant)
{
    if (target == text)
        return;

    target = text;

    // During a fade-out a new target needs no further step, because fadeTick picks it up when the
    // old text has vanished.
    if (fadingOut)
    {
        if (shown == text)
            fadingOut = false; // fades back in from where it stands
    }
    else if (instant)
    {
        shown = text;
        window.repaintStrip();
    }
    else
    {
        fadingOut = true;
        window.startFadeTimer();
    }
}

void HelpLine::fadeTick()
{
    if (fadingOut)
    {
        alpha -= 0.1f;
        if (alpha <= 0.0f)
        {
            alpha = 0.0f;
            // The texts are exchanged at zero opacity, and the timer keeps running for the fade
            // back in.
            shown = target;
            fadingOut = false;
        }
    }
    else
    {
        alpha += 1.0f / 18.0f;
        if (alpha >= 1.0f)
        {
            alpha = 1.0f;
            window.stopFadeTimer();
        }
    }

    window.repaintStrip();
}

void HelpLine::resetHelpLine()
{
    menuHint = {};
    const auto timed = isTimedMessageActive();
    if (! timed)
        hint = {};
    // An active timed message survives the reset, and so does hoverKey, from which the next
    // refreshHoverHint can build the hint again.
    shown = target = timed ? timedMessage : hint;
    alpha = 1.0f;
    fadingOut = false;
    window.stopFadeTimer();
    window.repaintStrip();
}

//============================================================================== Drawing
bool HelpLine::hasText() const
{
    return isTimedMessageActive() || isEnabled() || offer.isNotEmpty();
}

juce::String HelpLine::textToDraw() const
{
    if (lineActive)
        return shown;
    if (isTimedMessageActive())
        return timedMessage;
    return offer.isNotEmpty() ? offer : hint;
}

float HelpLine::opacity() const
{
    // The curve 3a² - 2a³ is flat at both ends: alpha 0.25 gives about 0.16, 0.5 gives 0.5 and 0.9
    // gives about 0.97.
    return lineActive ? (3.0f - 2.0f * alpha) * alpha * alpha : 1.0f;
}
