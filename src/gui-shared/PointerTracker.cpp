/*
 * Keeps the mouse's last position by listening to the watched component, so that reading it is
 * only a look at a stored value that each event but an exit refreshes.
 */
#include "gui-shared/PointerTracker.h"

PointerTracker::PointerTracker (juce::Component& component) : watched (component)
{
    // The true asks for the events of nested children too.
    watched.addMouseListener (this, true);
}

PointerTracker::~PointerTracker()
{
    // Uses the reference, so the watched component must outlive the tracker.
    watched.removeMouseListener (this);
}

bool PointerTracker::isUnderMouse (const juce::Component& component)
{
    const auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return under != nullptr && (under == &component || component.isParentOf (under));
}

void PointerTracker::follow (const juce::MouseEvent& event)
{
    // A child's event carries the child's coordinates, hence the conversion.
    position = event.getEventRelativeTo (&watched).getPosition();
}

void PointerTracker::mouseEnter (const juce::MouseEvent& event) { follow (event); }
void PointerTracker::mouseMove (const juce::MouseEvent& event)  { follow (event); }
void PointerTracker::mouseDown (const juce::MouseEvent& event)  { follow (event); }
void PointerTracker::mouseDrag (const juce::MouseEvent& event)  { follow (event); }
void PointerTracker::mouseUp (const juce::MouseEvent& event)    { follow (event); }

// Leaving one child for another brings its enter right after; leaving the watched component ends
// the position until the mouse comes back.
void PointerTracker::mouseExit (const juce::MouseEvent&)
{
    position.reset();
}
