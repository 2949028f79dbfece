#include "presetbank/GuiSettings.h"

#include "presetbank/GlobalSettings.h"

namespace
{
int readFlag (const char* key, int fallback)
{
    const auto value = openGlobalSettings()->getIntValue (key, fallback);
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

void readGuiSettingsDefaults()
{
    GuiSettings::helpLineFlag.store (readFlag (SettingsKeys::tooltip, 0));
    GuiSettings::wheelFlag.store (readFlag (SettingsKeys::wheel, 1));
}
