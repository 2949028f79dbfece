// The plug-in window as a host opens it: on the desktop with its native view attached, resized by
// the host, saved with the session and opened again from a restored one. The expected sizes follow
// the window's rules, written down here rather than taken from the plug-in: the window keeps the
// aspect 580:559, opens 580 wide when nothing else is stored, stays between 279 pixels high and
// min(1118, 90 % of the work area's height), and keeps its width in the root property
// "qv_q19_width" of the plug-in's state.

#include "HostChecks.h"
#include "HostedInstance.h"
#include "SavedPluginState.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
constexpr int baseWidth = 580, baseHeight = 559;
constexpr int designWidth = 1160, designHeight = 1118;
constexpr int smallestHeight = 279, smallestOpeningWidth = 290;
const juce::Identifier widthProperty { "qv_q19_width" };

int heightForWidth (int width)
{
    return juce::roundToInt (width * (double) baseHeight / baseWidth);
}

juce::String describe (juce::Rectangle<int> size)
{
    return juce::String (size.getWidth()) + " x " + juce::String (size.getHeight());
}

// The limits of the window on the display it sits on, from the display's work area.
struct WindowRules
{
    juce::Rectangle<int> workArea;

    int tallest() const { return juce::jmin (designHeight, (int) (0.9f * (float) workArea.getHeight())); }
    int shortest() const { return juce::jmin (tallest(), smallestHeight); }

    int widestOpening() const
    {
        return std::min ({ juce::roundToInt (0.9f * (float) workArea.getHeight() * (float) baseWidth / (float) baseHeight),
                           juce::roundToInt (0.9f * (float) workArea.getWidth()), designWidth });
    }

    int openingWidthFor (int storedWidth) const
    {
        return juce::jlimit (juce::jmin (widestOpening(), smallestOpeningWidth), widestOpening(), storedWidth);
    }

    // What is wrong with a size the window has taken, or nothing.
    juce::String problemWith (juce::Rectangle<int> size) const
    {
        if (std::abs (size.getHeight() - heightForWidth (size.getWidth())) > 1)
            return describe (size) + " is off the 580:559 aspect (" + juce::String (size.getWidth()) + " wide wants "
                 + juce::String (heightForWidth (size.getWidth())) + " high)";

        if (size.getHeight() < shortest() || size.getHeight() > tallest())
            return describe (size) + " is not between " + juce::String (shortest()) + " and " + juce::String (tallest())
                 + " high (the limits on a work area of " + describe (workArea) + ")";

        return {};
    }
};

std::optional<WindowRules> rulesForMainDisplay()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return WindowRules { display->userArea };

    return std::nullopt;
}

// Runs the message loop until the condition holds, or until only a hang would have kept it from
// holding; the condition's last answer.
bool runMessageLoopUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) HostedInstance::longestWaitMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

// Runs the message loop until the size of the component has kept still through 150 ms of it: the
// plug-in sizes its window again once the host has attached it, and the hosts pass sizes on from
// their message loop. The stillness is counted in the loop's own running time, which a busy
// machine stretches, so every message then pending has had its turn.
void settle (const juce::Component& component)
{
    constexpr int step = 10, stillFor = 150;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) HostedInstance::longestWaitMilliseconds;
    auto last = component.getBounds();

    for (int still = 0; still < stillFor && juce::Time::getMillisecondCounter() < deadline;)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (step);
        still = component.getBounds() == last ? still + step : 0;
        last = component.getBounds();
    }
}

// Runs the message loop until every call posted to it so far has run: the queue runs its calls in
// the order they were posted, so it has when one posted now runs.
void runCallsPostedSoFar()
{
    const auto ran = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([ran] { *ran = true; });
    runMessageLoopUntil ([&ran] { return *ran; });
}

// Deletes the host's editor for a plug-in without leaving it a call it posted to the message loop.
// JUCE's X11 embedding posts, for each ConfigureNotify of the plug-in's window, a call to its own
// `this` that nothing cancels when it is deleted; a window closed right after the plug-in or the
// host sized it left such a call to run on freed memory. So the embedded windows let go of the
// plug-in's window first, as the host's editors do first when they are deleted, and no more come;
// the calls already posted run while the editor is still whole.
void deleteHostEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    std::function<void (juce::Component&)> releaseEmbeddedWindows = [&] (juce::Component& component)
    {
        if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (&component))
            embedded->removeClient();

        for (auto* child : component.getChildren())
            releaseEmbeddedWindows (*child);
    };

    releaseEmbeddedWindows (*editor);
    runCallsPostedSoFar();
    editor.reset();
}

// The width the plug-in keeps in its state, or -1 when its state holds none.
int storedWidth (juce::AudioPluginInstance& instance)
{
    const auto state = SavedPluginState::read (instance);
    return state != nullptr && state->hasAttribute (widthProperty.toString())
             ? state->getIntAttribute (widthProperty.toString())
             : -1;
}

// The plug-in's editor on the desktop in a top-level window that follows its size, as a host's
// plug-in window holds it; closed (editor deleted) when this goes.
class OpenWindow
{
public:
    // Opens the window and lets its size settle; or, given a number of rounds of the message loop,
    // runs only those, as when a user closes the window as soon as it appears.
    explicit OpenWindow (juce::AudioPluginInstance& instanceToUse, std::optional<int> loopRounds = std::nullopt)
        : instance (instanceToUse), editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        frame.addAndMakeVisible (*editor);
        frame.setSize (editor->getWidth(), editor->getHeight());
        frame.addToDesktop (0);
        frame.setVisible (true);

        if (! loopRounds)
            settle (*editor);
        else
            for (int round = 0; round < *loopRounds; ++round)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    ~OpenWindow() { close(); }

    bool isOpen() const noexcept { return editor != nullptr; }
    juce::Rectangle<int> size() const { return editor->getLocalBounds(); }
    juce::Point<int> screenPosition() const { return editor->getScreenPosition(); }

    // Sets the editor's size as a host does when the user drags its window's corner.
    void resizeTo (int width, int height)
    {
        editor->setSize (width, height);
        settle (*editor);
    }

    // The plug-in's own size as the host can know it: the window's size where the host takes the
    // plug-in's constraints, else the width the plug-in stores at its aspect.
    juce::Rectangle<int> pluginSize (const HostedFormat& format) const
    {
        if (format.windowTakesPluginConstraints())
            return size();

        const auto width = storedWidth (instance);
        return { width, heightForWidth (width) };
    }

    // Deletes the editor while its window is still on screen, then the window, as hosts close it.
    void close()
    {
        if (editor == nullptr)
            return;

        deleteHostEditor (editor);
        frame.removeFromDesktop();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

private:
    struct Frame final : public juce::Component
    {
        void childBoundsChanged (juce::Component* child) override
        {
            if (child != nullptr)
                setSize (child->getWidth(), child->getHeight());
        }
    };

    juce::AudioPluginInstance& instance;
    Frame frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

std::unique_ptr<juce::AudioPluginInstance> createForWindow (const HostedFormat& format, CheckOutcome& reason)
{
    return createPrepared<float> (format, 44100.0, 2, {}, reason);
}

// Runs a check on a new instance once the display's rules are known, then deletes the instance and
// lets the message loop run as a host's does after it.
CheckOutcome withNewInstance (const HostedFormat& format,
                              const std::function<CheckOutcome (juce::AudioPluginInstance&, const WindowRules&)>& check)
{
    const auto rules = rulesForMainDisplay();

    if (! rules)
        return CheckOutcome::skip ("no display");

    CheckOutcome reason = CheckOutcome::pass();
    auto instance = createForWindow (format, reason);

    if (instance == nullptr)
        return reason;

    const auto outcome = check (*instance, *rules);
    instance.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return outcome;
}

// Runs a check on a new instance with its window open.
CheckOutcome withOpenWindow (const HostedFormat& format,
                             const std::function<CheckOutcome (juce::AudioPluginInstance&, OpenWindow&, const WindowRules&)>& check)
{
    return withNewInstance (format, [&check] (juce::AudioPluginInstance& instance, const WindowRules& rules)
    {
        OpenWindow window (instance);

        if (! window.isOpen())
            return CheckOutcome::fail ("the host made no editor");

        return check (instance, window, rules);
    });
}

CheckOutcome checkOpensAtDefaultWidth (const PluginUnderTest& plugin)
{
    return withOpenWindow (plugin.format, [] (auto&, OpenWindow& window, const WindowRules& rules)
    {
        const auto expected = rules.openingWidthFor (baseWidth);
        auto problem = rules.problemWith (window.size());

        if (problem.isEmpty() && window.size().getWidth() != expected)
            problem = "opens " + describe (window.size()) + ", expected " + juce::String (expected) + " wide";

        return CheckOutcome::require (problem.isEmpty(), problem);
    });
}

CheckOutcome checkStateCarriesWidth (const PluginUnderTest& plugin)
{
    return withOpenWindow (plugin.format, [] (juce::AudioPluginInstance& instance, OpenWindow& window, auto&)
    {
        const auto stored = storedWidth (instance);
        return CheckOutcome::require (stored == window.size().getWidth(),
                                      (stored < 0 ? juce::String ("no \"qv_q19_width\" in the state")
                                                  : "\"qv_q19_width\" is " + juce::String (stored))
                                          + " with the window open " + describe (window.size()));
    });
}

struct ResizeRequest
{
    const char* what;
    int width, height;
    bool keepsWidth; // the request fits the limits and the aspect, so the window takes its width
};

// In order: each starts from the size the previous one left.
constexpr ResizeRequest resizeRequests[] {
    { "in the aspect", 700, 675, true },
    { "off the aspect", 800, 700, false },
    { "taller than the display allows", 2000, 1900, false },
    { "below the smallest height", 150, 140, false },
};

CheckOutcome checkHostResizesKeepAspectAndLimits (const PluginUnderTest& plugin)
{
    return withOpenWindow (plugin.format, [&format = plugin.format] (juce::AudioPluginInstance& instance,
                                                                     OpenWindow& window, const WindowRules& rules)
    {
        juce::StringArray problems;

        for (const auto& request : resizeRequests)
        {
            window.resizeTo (request.width, request.height);
            const auto size = window.pluginSize (format);
            const auto asked = "asked for " + describe ({ request.width, request.height }) + " (" + request.what + "): ";
            const auto stored = storedWidth (instance);

            if (stored < 0)
                problems.add (asked + "the state holds no \"qv_q19_width\"");
            else if (const auto problem = rules.problemWith (size); problem.isNotEmpty())
                problems.add (asked + problem);
            else if (request.keepsWidth && std::abs (size.getWidth() - request.width) > 1)
                problems.add (asked + "became " + describe (size));
            else if (std::abs (stored - size.getWidth()) > 1)
                problems.add (asked + describe (size) + " but \"qv_q19_width\" is " + juce::String (stored));
        }

        return CheckOutcome::requireNone (problems);
    });
}

CheckOutcome checkRestoredWidthOpensWindow (const PluginUnderTest& plugin)
{
    const auto& format = plugin.format;

    return withNewInstance (format, [&format] (juce::AudioPluginInstance& saved, const WindowRules& rules)
    {
        juce::MemoryBlock hostState;
        saved.getStateInformation (hostState);
        const auto pluginState = SavedPluginState::read (saved);

        if (pluginState == nullptr)
            return CheckOutcome::fail ("no plug-in state found in the host's state");

        juce::StringArray problems;

        for (const auto width : { 800, 5000, 100 })
        {
            CheckOutcome reason = CheckOutcome::pass();
            const auto restored = createForWindow (format, reason);

            if (restored == nullptr)
                return reason;

            pluginState->setAttribute (widthProperty, width);

            if (! SavedPluginState::restoreReplacing (*restored, hostState, *pluginState))
                return CheckOutcome::fail ("the host's state could not be rewritten");

            OpenWindow window (*restored);
            const auto expected = rules.openingWidthFor (width);

            if (! window.isOpen())
                problems.add ("no editor after restoring " + juce::String (width));
            else if (window.size().getWidth() != expected || rules.problemWith (window.size()).isNotEmpty())
                problems.add ("restored " + juce::String (width) + ", opens " + describe (window.size()) + ", expected "
                              + describe ({ expected, heightForWidth (expected) }));
        }

        return CheckOutcome::requireNone (problems);
    });
}

CheckOutcome checkReopensAtResizedWidthAndClosesCleanly (const PluginUnderTest& plugin)
{
    return withNewInstance (plugin.format, [] (juce::AudioPluginInstance& instance, const WindowRules& rules)
    {
        constexpr ResizeRequest request = resizeRequests[0];
        juce::Rectangle<int> resized, reopened;

        // Opened and resized, then closed and opened again.
        for (const auto firstOpening : { true, false })
        {
            OpenWindow window (instance);

            if (! window.isOpen())
                return CheckOutcome::fail ("the host made no editor");

            if (firstOpening)
                window.resizeTo (request.width, request.height);

            (firstOpening ? resized : reopened) = window.size();
            window.close();

            if (instance.getActiveEditor() != nullptr)
                return CheckOutcome::fail ("the instance still has an editor after its window closed");
        }

        const auto widthKept = std::abs (reopened.getWidth() - request.width) <= 1;
        return CheckOutcome::require (widthKept && rules.problemWith (reopened).isEmpty(),
                                      "resized to " + describe (resized) + ", reopens " + describe (reopened)
                                          + ", expected " + juce::String (request.width) + " wide");
    });
}

// A user who closes the window as soon as it appears: on a new instance each time, the window is
// closed after none to three rounds of the message loop, twice each. Whatever the plug-in's window
// or the host's embedding of it still has pending then must not reach what was deleted, which
// would crash the host.
CheckOutcome checkClosesAsSoonAsItOpens (const PluginUnderTest& plugin)
{
    for (int opening = 0; opening < 8; ++opening)
    {
        const auto outcome = withNewInstance (plugin.format, [rounds = opening % 4] (juce::AudioPluginInstance& instance, auto&)
        {
            OpenWindow window (instance, rounds);

            if (! window.isOpen())
                return CheckOutcome::fail ("the host made no editor");

            window.close();
            return CheckOutcome::require (instance.getActiveEditor() == nullptr,
                                          "the instance still has an editor after its window closed "
                                              + juce::String (rounds) + " rounds of the message loop after it opened");
        });

        if (outcome.kind != CheckOutcome::Kind::passed)
            return outcome;
    }

    return CheckOutcome::pass();
}

// Works the real pointer through xdotool (started with an argument list, no shell), so the
// plug-in gets its events from the display as it gets a person's.
bool pointer (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
}

bool pointerTo (juce::Point<int> screen)
{
    return pointer ({ "mousemove", juce::String (screen.x), juce::String (screen.y) });
}

// At the window's opening size of 580 x 559 a control lies at half its design rectangle: the
// polarity switch's middle at (47, 12), the saturation knob's at (295, 460).
CheckOutcome checkMouseMovesControls (const PluginUnderTest& plugin)
{
    return withOpenWindow (plugin.format, [&plugin] (juce::AudioPluginInstance& instance, OpenWindow& window, auto&)
    {
        const PluginUnderTest hosted { plugin.format, instance };
        auto* polarity = hosted.findParameter ("phase");
        auto* saturation = hosted.findParameter ("classAB");

        if (polarity == nullptr || saturation == nullptr)
            return CheckOutcome::fail ("the host publishes no \"phase\" or \"classAB\"");

        if (! pointer ({ "version" }))
            return CheckOutcome::skip ("xdotool is not installed");

        const auto origin = window.screenPosition();
        const auto polarityBefore = polarity->getValue(), saturationBefore = saturation->getValue();
        const auto polarityMoved = [&] { return polarity->getValue() != polarityBefore; };
        const auto saturationMoved = [&] { return saturation->getValue() > saturationBefore + 0.05f; };
        // Some hosts (JUCE's LV2 host) take the window's edits in on their audio callback.
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        const auto processBlock = [&instance, &block, &midi]
        {
            block.clear();
            instance.processBlock (block, midi);
        };
        const auto pump = [&processBlock]
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            processBlock();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        };
        // Runs the message loop and the audio until the host shows the control moved.
        const auto pumpUntil = [&processBlock] (const std::function<bool()>& moved)
        {
            runMessageLoopUntil ([&] { processBlock(); return moved(); });
        };

        pointerTo (origin + juce::Point<int> (47, 12));
        pump();
        pointer ({ "click", "1" });
        pump();
        pumpUntil (polarityMoved);

        pointerTo (origin + juce::Point<int> (295, 460));
        pump();
        pointer ({ "mousedown", "1" });
        for (int step = 0; step < 12; ++step)
        {
            pointer ({ "mousemove_relative", "--", "0", "-5" });
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        pointer ({ "mouseup", "1" });
        pump();
        pumpUntil (saturationMoved);

        juce::StringArray problems;
        if (! polarityMoved())
            problems.add ("a click on the polarity switch left \"phase\" at " + juce::String (polarityBefore));
        if (! saturationMoved())
            problems.add ("dragging the saturation knob up 60 pixels moved \"classAB\" from "
                          + juce::String (saturationBefore) + " to " + juce::String (saturation->getValue()));
        return CheckOutcome::requireNone (problems);
    });
}

// A person saving and deleting: a click on the preset bar (its middle at (300, 12)) opens the bank
// browser, which widens the window to 720 pixels; a click on SAVE AS (301, 367) opens the save panel
// with the name field focused, and the typed name and Return save a preset into the bank. DELETE
// (531, 367) and Return then move the saved preset, still selected, to the Trash.
CheckOutcome checkBrowserSavesAndDeletesWithRealKeys (const PluginUnderTest& plugin)
{
    if (! plugin.format.embeddedViewTakesKeys())
        return CheckOutcome::skip ("the host's embedded view gets no dependable key presses without a window manager");

    return withOpenWindow (plugin.format, [] (juce::AudioPluginInstance&, OpenWindow& window, auto&)
    {
        if (! pointer ({ "version" }))
            return CheckOutcome::skip ("xdotool is not installed");

        const auto bank = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("Orvane/Q19 Zarith/Presets");
        const auto saved = bank.getChildFile ("Typed By Hand.Q19Preset");
        const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        const auto trashed = juce::File (dataHome).getChildFile ("Trash/files/Typed By Hand.Q19Preset");
        const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (400); };
        const auto clickAt = [&window, &settle] (int x, int y)
        {
            pointerTo (window.screenPosition() + juce::Point<int> (x, y));
            settle();
            pointer ({ "click", "1" });
            settle();
        };

        clickAt (300, 12);
        clickAt (301, 367);
        pointer ({ "type", "--delay", "20", "Typed By Hand" });
        settle();
        pointer ({ "key", "Return" });
        settle();

        if (! runMessageLoopUntil ([&] { return saved.existsAsFile(); }))
            return CheckOutcome::fail ("SAVE AS typed with the keyboard wrote no " + saved.getFullPathName());

        clickAt (531, 367);
        pointer ({ "key", "Return" });
        settle();
        runMessageLoopUntil ([&] { return ! saved.exists() && trashed.existsAsFile(); });

        juce::StringArray problems;
        if (saved.exists())
            problems.add ("DELETE and Return left " + saved.getFullPathName() + " in the bank");
        if (dataHome.isEmpty() || ! trashed.existsAsFile())
            problems.add ("the deleted preset is not in the Trash at " + trashed.getFullPathName());
        return CheckOutcome::requireNone (problems);
    });
}
} // namespace

std::vector<HostCheck> windowChecks()
{
    return {
        { "the window opens 580 wide in the 580:559 aspect", checkOpensAtDefaultWidth },
        { "the saved state carries the open window's width", checkStateCarriesWidth },
        { "host resizes keep the 580:559 aspect and the height limits", checkHostResizesKeepAspectAndLimits },
        { "a restored width of 800 (5000, 100) opens the window that wide within the limits",
          checkRestoredWidthOpensWindow },
        { "the window reopens at the width it was resized to and closes cleanly",
          checkReopensAtResizedWidthAndClosesCleanly },
        { "the window closed as soon as it opens leaves nothing pending that reaches it", checkClosesAsSoonAsItOpens },
        { "a click and a drag of the real pointer move the polarity switch and the saturation knob",
          checkMouseMovesControls },
        { "the bank browser saves a preset typed on the real keyboard and deletes it to the Trash",
          checkBrowserSavesAndDeletesWithRealKeys },
    };
}
