#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A desktop window without a screen: its peer takes mouse events as a windowing system would
    deliver them (so JUCE dispatches them to components and their mouse listeners, and tracks
    what is under the mouse) and records the areas repainted.
*/
class HeadlessWindow : public juce::Component
{
public:
    class Peer : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& window, int flags) : ComponentPeer (window, flags) {}

        juce::RectangleList<int> repainted;

        void repaint (const juce::Rectangle<int>& area) override { repainted.add (area); }

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        using ComponentPeer::localToGlobal;
        using ComponentPeer::globalToLocal;
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (ComponentPeer*) override {}
        bool isFocused() const override { return true; }
        void grabFocus() override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    private:
        juce::Rectangle<int> bounds;
    };

    explicit HeadlessWindow (juce::Rectangle<int> area)
    {
        // Mouse tracking asks for the monitor under the mouse: without a screen there is none.
        if (displays().displays.isEmpty())
        {
            juce::Displays::Display screen {};
            screen.isMain = true;
            screen.totalArea = screen.userArea = { 0, 0, 1600, 1000 };
            screen.scale = 1.0;
            screen.dpi = 96.0;
            displays().displays.add (screen);
            addedScreen = true;
        }

        setBounds (area);
        setVisible (true);
        addToDesktop (0);
    }

    ~HeadlessWindow() override
    {
        // Lets the mouse leave whatever it was over while the window still exists.
        moveMouse ({ -100, -100 });
        removeFromDesktop();

        if (addedScreen)
            displays().displays.clear();
    }

    Peer& peer() { return *static_cast<Peer*> (getPeer()); }

    void moveMouse (juce::Point<int> to) { send (to, {}); }
    void press (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) { send (at, mods); }
    void release (juce::Point<int> at) { send (at, {}); }
    /** A move with the buttons of `mods` still held: JUCE turns it into a drag of the pressed component. */
    void moveHeld (juce::Point<int> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) { send (to, mods, 20); }

    void click (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        press (at, mods);
        release (at);
    }

    /** A press released at once: JUCE takes a press held over 300 ms for a long press, not a click. */
    void quickClick (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        press (at, mods);
        send (at, {}, 20);
    }

    void doubleClick (juce::Point<int> at)
    {
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier), up;
        for (const auto mods : { down, up, down, up })
            send (at, mods, 20);
    }

    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        press (from, mods);
        send (to, mods);
        release (to);
    }

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }

private:
    static juce::Displays& displays() { return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()); }

    // Events 500 ms apart are never taken for a double-click. As a windowing system does, the
    // keyboard modifiers of the event become the current ones.
    void send (juce::Point<int> at, juce::ModifierKeys mods, int millisecondsLater = 500)
    {
        time += millisecondsLater;
        juce::ModifierKeys::currentModifiers = mods;
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, time);
    }

    bool addedScreen = false;
    juce::int64 time = juce::Time::currentTimeMillis();
};
