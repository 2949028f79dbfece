/*
 * Keeps two switches in atomics for quick reads: a setter changes the atomic first and then writes
 * the file, so a failed write still leaves the switch changed for this process.
 */
#include "presetbank/GuiSettings.h"

#include "presetbank/GlobalSettings.h"

namespace
{
int readFlag (const juce::PropertySet& settings, const char* key, int fallback)
{
    // A stored 7 gives the fallback, as a missing key does.
    const auto value = settings.getIntValue (key, fallback);
    return value == 0 || value == 1 ? value : fallback;
}
} // namespace

bool GuiSettings::setHelpLineEnabled (bool on)
{
    helpLineFlag.store (on ? 1 : 0);
    return writeGlobalSetting (SettingsKeys::tooltip, on ? 1 : 0);
}

bool GuiSettings::setWheelEnabled (bool on)
{
    wheelFlag.store (on ? 1 : 0);
    return writeGlobalSetting (SettingsKeys::wheel, on ? 1 : 0);
}

void readGuiSettingsDefaults (const juce::PropertySet& settings)
{
    GuiSettings::helpLineFlag.store (readFlag (settings, SettingsKeys::tooltip, 0));
    GuiSettings::wheelFlag.store (readFlag (settings, SettingsKeys::wheel, 1));
}
