#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SettingsFileLock;

// The global settings file shared by every instance in every host: default eco mode, tooltips,
// mouse wheel and the preset favourites. It lives in the user's application-data folder
// (~/.config/Orvane/Q19 Zarith/Settings). Every change takes an inter-process lock, reloads the
// file, changes it and saves it at once.
namespace SettingsKeys
{
constexpr auto eco = "eco_on";
constexpr auto tooltip = "tooltip_on";
constexpr auto wheel = "wheel_on";
constexpr auto favourites = "favourites";
constexpr auto favouritesMoving = "favourites_moving"; // the moves whose stars are stored under both names
} // namespace SettingsKeys

// The default eco mode, read once per process, then kept in step by its writer; any thread may
// read it. The editor's switches are in GuiSettings.
struct ProcessSettings
{
    static inline std::atomic<int> defaultEcoMode { 0 };
};

juce::PropertiesFile::Options makeGlobalSettingsOptions();

// The settings file for a folder name and application name, below the application-data folder.
juce::File settingsFileFor (const juce::String& folderName, const juce::String& applicationName);

juce::File globalSettingsFile();

// A fresh read of the settings file: a copy of its values, which never writes anything back (every
// write goes through changeGlobalSettings). A file that cannot be read safely (not a regular file, a
// damaged or hostile document) reads as empty and is never written over.
std::unique_ptr<juce::PropertySet> openGlobalSettings();

// The settings file locked against every other instance and thread for the life of the object,
// read once: a change that takes more than one step saves after each step, and a process killed in
// between leaves the file as it was last saved.
class LockedGlobalSettings
{
public:
    LockedGlobalSettings();
    ~LockedGlobalSettings();

    // False when the lock or the read failed: nothing may then be changed or saved.
    bool isOpen() const noexcept { return settings.has_value(); }
    juce::PropertySet& values() { return *settings; }

    // Writes the values now when they changed since the read or the last save; true when the file
    // holds them. A failed save leaves the file as it was.
    bool save();

private:
    juce::File file;
    std::unique_ptr<SettingsFileLock> lock;
    std::optional<juce::PropertySet> settings;
    juce::StringPairArray saved;

    JUCE_DECLARE_NON_COPYABLE (LockedGlobalSettings)
};

// Locks, reloads, lets change edit the settings and saves them at once when they changed. False
// when the lock, the read or the write failed; the file then keeps what it held.
bool changeGlobalSettings (const std::function<void (juce::PropertySet&)>& change);

// Sets one key (locked, saved at once).
bool writeGlobalSetting (const juce::String& key, const juce::var& value);

// Takes the default eco mode from the values read from the settings file: "eco_on" 1 or 2, else 0.
void readEcoDefault (const juce::PropertySet& settings);

// Reads the settings file once and takes the process-wide values from it: the editor's switches and
// the default eco mode.
void readProcessWideSettings();

// The processor's start-up steps, each at most once per process: moving older settings files in,
// then reading the process-wide values.
void initialiseGlobalSettingsOnce();
