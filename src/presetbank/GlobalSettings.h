#pragma once

#include "presetbank/FileOperations.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SettingsFileLock;

// The global settings file shared by every instance in every host: default eco mode, tooltips,
// mouse wheel and the preset favourites. It lives in the user's application-data folder
// (~/.config/Orvane/Q19 Zarith/Settings). Every change takes an inter-process lock, reloads the
// file, changes it and saves it at once. A damaged file is never lost and never silently emptied:
// what was whole of it is kept, the file itself is set aside in the same folder before anything is
// written in its place, and the user is told once.
namespace SettingsKeys
{
constexpr auto eco = "eco_on";
constexpr auto tooltip = "tooltip_on";
constexpr auto wheel = "wheel_on";
constexpr auto favourites = "favourites";
constexpr auto favouritesMoving = "favourites_moving";     // the moves whose stars are stored under both names
constexpr auto favouritesDeleting = "favourites_deleting"; // the entries going to the Trash whose stars stay until they are gone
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

// The name a damaged settings file is set aside under, beside it: the first free of
// "<name> (damaged).settings", "<name> (damaged 2).settings" and so on.
juce::String damagedSettingsFileName (const juce::File& settingsFile, int attempt);

// Why the settings file could not be changed.
struct SettingsFailure
{
    enum class Kind
    {
        none,
        noPlace,           // no home folder, so no settings folder
        busy,              // another instance held the file's lock all the time a change may wait
        unreadable,        // the file could not be read (systemError says why); nothing is written over it
        readOnly,          // the file is read-only
        notWritten,        // the folder or the new file could not be written (systemError says why)
        damagedNotSetAside // the file is damaged and could not be set aside (systemError says why), so nothing was written
    };

    Kind kind = Kind::none;
    int systemError = 0;

    bool failed() const noexcept { return kind != Kind::none; }
};

// The reason in plain words, such as "the disk is full"; empty for none.
juce::String describeSettingsFailure (const SettingsFailure& failure);

// A fresh read of the settings file: a copy of its values, which never writes them back (every
// write goes through changeGlobalSettings). A damaged file reads as what was whole of it, and is set
// aside and written anew under the lock the first time this process finds it so.
std::unique_ptr<juce::PropertySet> openGlobalSettings();

// The settings file locked against every other instance and thread for the life of the object,
// read once: a change that takes more than one step saves after each step, and a process killed in
// between leaves the file as it was last saved.
class LockedGlobalSettings
{
public:
    LockedGlobalSettings();
    ~LockedGlobalSettings();

    // False when the lock or the read failed (failure says why): nothing may then be changed or saved.
    bool isOpen() const noexcept { return settings.has_value(); }
    juce::PropertySet& values() { return *settings; }

    // Writes the values now when they changed since the read or the last save, and always when the
    // file was read damaged, which is set aside first; true when the file holds them. A failed save
    // leaves the file as it was.
    bool save();

    // Why the object is not open, or why the last save failed.
    const SettingsFailure& failure() const noexcept { return whyNot; }

private:
    // Of a file read damaged: what was kept of it, and the entry as it was read.
    struct Damage
    {
        int keptStars = 0;
        int keptOthers = 0;
        q19p::FileVersion version;
    };

    // Writes the bytes in the file's place with the damaged file set aside beside it, and tells the user.
    void setAsideAndWrite (const juce::MemoryBlock& bytes);
    juce::String notSetAsideText() const;

    juce::File file;
    std::unique_ptr<SettingsFileLock> lock;
    std::optional<juce::PropertySet> settings;
    juce::StringPairArray saved;
    std::optional<Damage> damage;
    SettingsFailure whyNot;

    JUCE_DECLARE_NON_COPYABLE (LockedGlobalSettings)
};

// Locks, reloads, lets change edit the settings and saves them at once when they changed. False
// when the lock, the read or the write failed (failure, when given, says why); the file then keeps
// what it held.
bool changeGlobalSettings (const std::function<void (juce::PropertySet&)>& change, SettingsFailure* failure = nullptr);

// Sets one key (locked, saved at once).
bool writeGlobalSetting (const juce::String& key, const juce::var& value);

// What the user is to be told about a damaged settings file, once: set when this process sets a
// damaged file aside (or cannot), taken by the first window that shows it. Any thread.
bool hasSettingsNotice() noexcept;
juce::String takeSettingsNotice();

// Takes the default eco mode from the values read from the settings file: "eco_on" 1 or 2, else 0.
void readEcoDefault (const juce::PropertySet& settings);

// Reads the settings file once and takes the process-wide values from it: the editor's switches and
// the default eco mode.
void readProcessWideSettings();

// The processor's start-up steps, each at most once per process: moving older settings files in,
// then reading the process-wide values.
void initialiseGlobalSettingsOnce();
