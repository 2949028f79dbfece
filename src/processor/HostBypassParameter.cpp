/*
 * Supplies the switch's name and reads typed text, where anything but ON, in any case, means off.
 */
#include "processor/HostBypassParameter.h"

juce::String HostBypassParameter::getName (int maximumLength) const
{
    return juce::String ("Host Bypass").substring (0, maximumLength);
}

float HostBypassParameter::getValueForText (const juce::String& text) const
{
    return text.trim().equalsIgnoreCase ("ON") ? 1.0f : 0.0f;
}
