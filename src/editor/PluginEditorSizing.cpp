#include "editor/PluginEditor.h"

#include "gui-shared/WindowFit.h"
#include "gui-shared/X11Events.h"
#include "presetbank/DefaultWindowWidth.h"

// The window's size: its first size, its aspect ratio and limits on the display it sits on, the
// wide layout for the browser, the width kept in the session, and telling the host about resizes.

namespace
{
constexpr juce::uint32 openingPeriodMs = 2000;
} // namespace

int PluginEditor::chooseInitialWidth()
{
    auto width = pluginProcessor.readEditorWidthProperty();

    if (width < 1)
        width = WindowFit::leadingInteger (pluginProcessor.getStoredEditorWidth());
    if (width < 1)
        width = q19p::readDefaultWindowWidth();
    if (width < 1)
        width = WindowFit::normalBase;

    return clampWidthToDisplay (width);
}

int PluginEditor::clampWidthToDisplay (int width) const
{
    return WindowFit::clampWidthToDisplay (width, WindowFit::userAreaFor (*this), holderSurround);
}

void PluginEditor::setWidthKeepingAspect (int width)
{
    setBounds (getX(), getY(), width, WindowFit::heightForWidth (width));
    repaint();
}

void PluginEditor::applyInitialSize (int width)
{
    // The host may resize the window; the corner is the window's own, bounded by the display.
    setResizable (true, false);
    if (corner.getParentComponent() == nullptr)
    {
        corner.setAlwaysOnTop (true);
        addAndMakeVisible (corner);
    }
    // The constrainer takes the ratio in single precision.
    if (auto* rules = getConstrainer())
        rules->setFixedAspectRatio ((double) (float) WindowFit::normalAspect);
    setWidthKeepingAspect (width);
    updateResizeLimits();

    if (auto* rules = getConstrainer())
    {
        width = std::min (width, rules->getMaximumWidth());
        if (juce::roundToInt (width / WindowFit::normalAspect) > rules->getMaximumHeight())
            width = juce::roundToInt (rules->getMaximumHeight() * WindowFit::normalAspect);
    }

    // A one-pixel step first, so that the host and every child see a real resize; downwards at
    // the largest size, so that the step never asks the host for a size beyond the limits.
    const auto step = atMaximumSize (width) ? -1 : 1;
    setBounds (getX(), getY(), getWidth() + step, getHeight() + step);
    setWidthKeepingAspect (width);

    if (gui.getParentComponent() == nullptr)
        addAndMakeVisible (gui);

    reportedDesignWidth = previousDesignWidth = getWidth();
    lastSetSize = { getWidth(), getHeight() };
    hostResize = {};
    initialSizingTime = juce::Time::getMillisecondCounter();
    startTimer (displayTimer, 500);
}

bool PluginEditor::atMaximumSize (int width)
{
    auto* rules = getConstrainer();
    return rules != nullptr
           && (width + 1 > rules->getMaximumWidth() || WindowFit::heightForWidth (width) + 1 > rules->getMaximumHeight());
}

WindowFit::Limits PluginEditor::applyResizeLimits()
{
    displayArea = WindowFit::userAreaFor (*this);
    const auto base = wideLayout ? WindowFit::wideBase : WindowFit::normalBase;
    const auto limits = WindowFit::resizeLimits (displayArea, base, holderSurround);

    // Set on the window's constrainer directly: the editor's setResizeLimits would also fit the
    // current size to the new limits in the old aspect ratio, which turns a wide window narrowing
    // back into a smaller one.
    setResizable (limits.minWidth != limits.maxWidth || limits.minHeight != limits.maxHeight, false);
    if (auto* rules = getConstrainer())
    {
        rules->setSizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
        rules->setFixedAspectRatio ((double) base / WindowFit::baseHeight);
    }
    return limits;
}

void PluginEditor::updateResizeLimits()
{
    const auto base = wideLayout ? WindowFit::wideBase : WindowFit::normalBase;
    if (const auto size = WindowFit::sizeForLimits ({ getWidth(), getHeight() }, applyResizeLimits(), base))
        setBounds (getX(), getY(), size->x, size->y);
}

// The browser widens the window keeping its height, within the wide layout's limits; closing it
// gives back the size the window had, unless the window was resized while the browser was open.
void PluginEditor::setWideLayout (bool wide)
{
    if (wide == wideLayout)
        return;

    const juce::Point<int> size { getWidth(), getHeight() };
    wideLayout = wide;
    const auto limits = applyResizeLimits();
    const auto base = wide ? WindowFit::wideBase : WindowFit::normalBase;
    auto newSize = WindowFit::sizeForBase (size, limits, base);

    if (wide)
        sizeBeforeWide = size;
    else if (WindowFit::isNearSize (size, wideSizeSet))
        newSize = WindowFit::sizeForLimits (sizeBeforeWide, limits, base).value_or (sizeBeforeWide);

    setBounds (getX(), getY(), newSize.x, newSize.y);
    wideSizeSet = wide ? newSize : juce::Point<int>();
    resized();
}

void PluginEditor::storeWidthInState()
{
    pluginProcessor.writeEditorWidthProperty (wideLayout ? getDesignWidth() : getWidth());
}

bool PluginEditor::isNearLastSetSize() const
{
    return WindowFit::isNearSize ({ getWidth(), getHeight() }, lastSetSize);
}

void PluginEditor::adoptRestoredWidth()
{
    const auto restored = pluginProcessor.getRestoredEditorWidth();

    if (restored <= 0 || lastSetSize.x <= 0 || wideLayout
        || juce::Time::getMillisecondCounter() - initialSizingTime > openingPeriodMs || ! isNearLastSetSize())
        return;

    const auto width = clampWidthToDisplay (restored);
    if (width == lastSetSize.x)
        return;

    setWidthKeepingAspect (width);
    lastSetSize = { getWidth(), getHeight() };
    reportedDesignWidth = previousDesignWidth = getDesignWidth();
}

void PluginEditor::parentHierarchyChanged()
{
    watchHolder();

    // The window is on the display now: the events a reply wait leaves behind get dispatched.
    if (getPeer() != nullptr)
        X11Events::keepEventsFlowing();

    // The host attaches the window after the constructor, and the first size is given once more
    // then, on the thread that attaches it. (A timer started in the constructor could fire on
    // another thread: some plug-in wrappers run their own event loop until the host's is attached.)
    if (pendingInitialWidth > 0 && getPeer() != nullptr)
        applyInitialSize (std::exchange (pendingInitialWidth, 0));
}

// The Standalone puts this window into a window of its own that sizes itself to it, with a title
// bar and a notice above: that whole window must fit the display, and no resize by its borders or
// by this window's corner may take it past the display's edge. In a plug-in host the window is
// embedded into the host's, whose frame is the host's to fit.
void PluginEditor::watchHolder()
{
    auto* top = getTopLevelComponent();
    auto* window = pluginProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone && top != this
                       ? dynamic_cast<juce::ResizableWindow*> (top)
                       : nullptr;

    if (window == holder.getComponent())
        return;

    if (holder != nullptr)
        holder->removeComponentListener (this);
    holder = window;
    sizeRules.roomForGrowth = nullptr;
    if (holder != nullptr)
    {
        holder->addComponentListener (this);
        sizeRules.roomForGrowth = [this] (bool growsLeft, bool growsTop) { return roomInHolder (growsLeft, growsTop); };
    }
}

// While the Standalone's window follows a resize of its own borders, it already has its new size
// and this window not yet: the room counts the surround measured when both last agreed.
juce::Point<int> PluginEditor::roomInHolder (bool growsLeft, bool growsTop) const
{
    const auto window = getScreenBounds();
    const auto outerTopLeft = WindowConstrainer::outerBoundsOf (*getTopLevelComponent()).getTopLeft();
    const juce::Rectangle<int> outer { outerTopLeft.x, outerTopLeft.y, window.getWidth() + holderSurround.x,
                                       window.getHeight() + holderSurround.y };
    return WindowFit::roomForGrowth (window, outer, WindowFit::userAreaFor (*this), growsLeft, growsTop);
}

juce::Point<int> PluginEditor::measureHolderSurround() const
{
    if (holder == nullptr || holder->getWidth() < getWidth() || holder->getHeight() < getHeight())
        return {};

    const auto outer = WindowConstrainer::outerBoundsOf (*holder);
    return { outer.getWidth() - getWidth(), outer.getHeight() - getHeight() };
}

void PluginEditor::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    if (&component != holder.getComponent() || ! wasResized)
    {
        if (wasMoved)
            checkDisplayChange();
        return;
    }

    if (const auto surround = measureHolderSurround(); surround != holderSurround)
    {
        holderSurround = surround;
        const auto before = getBounds();
        updateResizeLimits();

        // A size the window gave itself, not one the user chose.
        if (getBounds() != before)
        {
            lastSetSize = { getWidth(), getHeight() };
            reportedDesignWidth = previousDesignWidth = getDesignWidth();
        }
    }

    keepHolderOnDisplay();
}

// A size the window gives itself (at opening, for the browser, from a restored session) may take
// the Standalone's window past the display's edge where it stands: it moves back in. A drag never
// gets there, since the room bounds it.
void PluginEditor::keepHolderOnDisplay()
{
    if (holder == nullptr || ! holder->isOnDesktop())
        return;

    const auto outer = WindowConstrainer::outerBoundsOf (*holder);
    const auto position = WindowFit::positionWithinArea (outer, WindowFit::userAreaFor (*this));
    if (position != outer.getPosition())
        holder->setTopLeftPosition (holder->getPosition() + (position - outer.getPosition()));
}

void PluginEditor::moved()
{
    checkDisplayChange();
}

void PluginEditor::checkDisplayChange()
{
    // A window not on the screen stands on no display (and finding one would ask for the pointer).
    if (getPeer() == nullptr)
        return;

    if (WindowFit::userAreaFor (*this) != displayArea)
        updateResizeLimits();
}

void PluginEditor::tickDisplayFit()
{
    checkDisplayChange();

    if (pluginProcessor.wrapperType == juce::AudioProcessor::wrapperType_VST3)
        retryHostResize();

    const auto designWidth = getDesignWidth();

    if (juce::Time::getMillisecondCounter() - initialSizingTime <= openingPeriodMs && isNearLastSetSize())
        reportedDesignWidth = designWidth;

    if (previousDesignWidth == designWidth && reportedDesignWidth != designWidth)
    {
        reportedDesignWidth = designWidth;
        pluginProcessor.raiseHostStateChanged();
    }

    previousDesignWidth = designWidth;
}

// Some VST3 hosts leave their frame at an old size after the editor resized itself; one resize
// by a pixel and back makes them follow.
void PluginEditor::retryHostResize()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
    const auto tolerance = std::abs (scale - std::round (scale)) > 0.001f ? 1 : 0;
    const auto own = getBounds(), theirs = parent->getLocalBounds();

    if (std::abs (own.getWidth() - theirs.getWidth()) <= tolerance && std::abs (own.getHeight() - theirs.getHeight()) <= tolerance)
    {
        hostResize = {};
        return;
    }

    const auto unchanged = hostResize.pending && hostResize.editorBounds == own && hostResize.parentBounds == theirs;
    const auto movedFar = hostResize.pending
                          && (std::abs (hostResize.editorBounds.getWidth() - own.getWidth()) > 2
                              || std::abs (hostResize.editorBounds.getHeight() - own.getHeight()) > 2);
    if (movedFar)
        hostResize.retries = 0;

    if (unchanged && hostResize.retries == 0)
    {
        hostResize.retries = 1;
        for (const auto step : { -1, 1 })
        {
            setBoundsConstrained (own.withSize (own.getWidth() + step, own.getHeight() + step));
            if (getBounds() != own)
            {
                setBounds (own);
                break;
            }
        }
    }

    hostResize.pending = true;
    hostResize.editorBounds = getBounds();
    hostResize.parentBounds = theirs;
}
