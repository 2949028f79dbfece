/*
 * Reads and changes one settings file that many processes share. A plain read takes no lock unless
 * it finds a damaged file it has not yet failed to set aside. A change runs through
 * LockedGlobalSettings: its constructor makes the folder, takes the lock and only then reads, the
 * caller edits values(), and save() writes them. Failures travel as a SettingsFailure, worded by
 * describeSettingsFailure. Word of damage goes into one process-wide notice, which any thread may
 * fill and a window later takes.
 */
#include "presetbank/GlobalSettings.h"

#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GuiSettings.h"
#include "presetbank/PropertiesDocument.h"
#include "presetbank/SafeWrites.h"
#include "presetbank/SettingsFileContents.h"
#include "presetbank/SettingsFileLock.h"
#include "presetbank/SettingsMigration.h"
#include "presetbank/UserFolders.h"
#include "vocabulary/Identifiers.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace
{
// A change waits this long for another instance's change to end before it says the file is busy.
constexpr int lockTimeoutMs = 5000;

// The lock is a separate hidden file, since save() puts a new file in the settings file's place.
// "Main.settings" is locked through ".Main.lock" in the same folder.
juce::File lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile ("." + settingsFile.getFileNameWithoutExtension() + ".lock");
}

juce::MemoryBlock settingsBytes (juce::PropertySet& settings)
{
    // The text is local, but the memory block returned copies its bytes.
    const auto text = q19p::writeProperties (settings.getAllProperties());
    return { text.data(), text.size() };
}

bool isReadOnlyFile (const juce::File& file)
{
    // Only an entry that is a file can count as read-only; for anything else save() goes on to the
    // write.
    const auto entry = q19p::inspect (file);
    return entry.isFile && ! entry.ownerCanWrite;
}

juce::String numberOf (int count, const juce::String& noun)
{
    return juce::String (count) + " " + noun + (count == 1 ? "" : "s");
}

// "17 favorites and 3 other settings", "2 settings"; empty for nothing.
juce::String keptText (int stars, int others)
{
    // The word "other" appears only after favorites: 1 and 0 give "1 favorite", 0 and 2 give "2
    // settings".
    if (stars > 0)
        return numberOf (stars, "favorite") + (others > 0 ? " and " + numberOf (others, "other setting") : juce::String());

    return others > 0 ? numberOf (others, "setting") : juce::String();
}

juce::String systemReason (int systemError)
{
    // A failure that left no error code (0) is worded as a disk error, so the sentence never lacks
    // a reason.
    switch (systemError)
    {
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EROFS:  return "the settings folder is on a read-only disk";
        case EACCES:
        case EPERM:  return "there is no permission to write into the settings folder";
        case 0:
        case EIO:    return "the disk reported an error";
        default:     return "the system said: " + juce::String (std::strerror (systemError));
    }
}

//==============================================================================
// The word to the user about damaged settings files: written by whichever thread finds one (the
// message thread, a host's thread that builds a processor), taken by the message thread.
struct SettingsNotice
{
    std::mutex lock;
    juce::String text;                     // guarded by lock
    std::optional<q19p::FileVersion> told; // guarded by lock: the damaged file last told of
    bool toldSetAside = false;             // guarded by lock: and whether it was set aside then
    std::atomic<bool> waiting { false };   // text is not empty; read without the lock by a window's timer

    static SettingsNotice& get()
    {
        static SettingsNotice notice;
        return notice;
    }

    // Once per damaged file; once more when a file that could not be set aside at first is later.
    void tell (const q19p::FileVersion& version, bool setAside, const juce::String& words)
    {
        const std::lock_guard<std::mutex> held (lock);

        // Repeats for the same version stay silent. Failed, failed, set aside, set aside tells the
        // first and the third time: only a success after a told failure adds news.
        if (told == version && (toldSetAside || ! setAside))
            return;

        told = version;
        toldSetAside = setAside;
        text = words;
        waiting = true;
    }

    juce::String take()
    {
        // Text and flag change together under the lock. Of two windows that both saw the flag, the
        // second to get here receives an empty text.
        const std::lock_guard<std::mutex> held (lock);
        waiting = false;
        return std::exchange (text, {});
    }
};

// The damaged file a plain read of this process last failed to set aside: a read tries each file
// once, and only a change under the lock tries again. Guarded by its mutex: any thread reads the settings.
struct FailedSetAside
{
    std::mutex lock;
    std::optional<q19p::FileVersion> version; // guarded by lock

    static FailedSetAside& get()
    {
        static FailedSetAside failed;
        return failed;
    }

    bool isOf (const q19p::FileVersion& file)
    {
        // Before the first failure the optional is empty and equals no version, so the first
        // damaged file is always tried.
        const std::lock_guard<std::mutex> held (lock);
        return version == file;
    }

    void note (const q19p::FileVersion& file)
    {
        const std::lock_guard<std::mutex> held (lock);
        version = file;
    }
};
} // namespace

// globalSettingsFile takes just the folder and application names from here. The suffix has to
// agree with the ".settings" that settingsFileFor appends.
juce::PropertiesFile::Options makeGlobalSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = ProductStrings::productName + "_Globals";
    options.filenameSuffix = "settings";
    options.folderName = "Orvane/" + ProductStrings::productName + "/Settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 200;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File settingsFileFor (const juce::String& folderName, const juce::String& applicationName)
{
    // Where JUCE keeps application data: a folder named in user-dirs.dirs, else ~/.config.
    const auto base = q19p::userFolderFor (q19p::userHomeFolder(), "XDG_CONFIG_HOME", ".config");

    // The empty file is passed on as the sign for "no home folder"; LockedGlobalSettings turns it
    // into noPlace.
    if (base == juce::File())
        return {};

    return base.getChildFile (folderName).getChildFile (applicationName + ".settings");
}

juce::File globalSettingsFile()
{
    const auto options = makeGlobalSettingsOptions();
    return settingsFileFor (options.folderName, options.applicationName);
}

// Attempts up to 1 give the plain name and 2 the first numbered one, so each further attempt
// offers a new name.
juce::String damagedSettingsFileName (const juce::File& settingsFile, int attempt)
{
    return settingsFile.getFileNameWithoutExtension() + (attempt <= 1 ? " (damaged)" : " (damaged " + juce::String (attempt) + ")")
         + settingsFile.getFileExtension();
}

juce::String describeSettingsFailure (const SettingsFailure& failure)
{
    using Kind = SettingsFailure::Kind;

    switch (failure.kind)
    {
        case Kind::none:               return {};
        case Kind::noPlace:            return "there is no home folder to keep the settings file in";
        case Kind::busy:               return "another instance of Q19 kept the settings file busy; try again in a moment";
        case Kind::readOnly:           return "the settings file is read-only";
        case Kind::notWritten:         return systemReason (failure.systemError);
        case Kind::damagedNotSetAside: return "the settings file is damaged and could not be set aside: " + systemReason (failure.systemError);
        // Permission errors are worded here because systemReason speaks of writing into the
        // folder, which would mislead about a failed read.
        case Kind::unreadable:
            return "the settings file cannot be read: "
                 + (failure.systemError == EACCES || failure.systemError == EPERM ? juce::String ("there is no permission to read it")
                                                                                  : systemReason (failure.systemError));
    }

    return {};
}

// The first read is unlocked and serves as the answer whenever nothing can be repaired, so callers
// get a set of values even when the lock or the write fails.
std::unique_ptr<juce::PropertySet> openGlobalSettings()
{
    const auto contents = readSettingsFileContents (globalSettingsFile());

    if (contents.state == SettingsFileContents::State::damaged && ! FailedSetAside::get().isOf (contents.version))
    {
        // The constructor reads the file again under the lock. If another instance has mended it
        // meanwhile, save() finds nothing to write, returns true, and the newer values are
        // returned.
        LockedGlobalSettings locked;

        if (locked.isOpen() && locked.save())
            return std::make_unique<juce::PropertySet> (locked.values());

        // Without this note, each later read of the same damaged file could wait out the lock
        // timeout again.
        FailedSetAside::get().note (contents.version);
    }

    return std::make_unique<juce::PropertySet> (contents.values);
}

LockedGlobalSettings::LockedGlobalSettings() : file (globalSettingsFile())
{
    if (file == juce::File())
    {
        whyNot = { SettingsFailure::Kind::noPlace, 0 };
        return;
    }

    // The folder comes before the lock, because the lock file lies in it.
    if (const q19p::FailureCause cause; q19p::createBankFolder (file.getParentDirectory()).failed())
    {
        whyNot = { SettingsFailure::Kind::notWritten, cause.systemError() };
        return;
    }

    lock = std::make_unique<SettingsFileLock> (lockFileFor (file), lockTimeoutMs);

    if (! lock->isLocked())
    {
        whyNot = lock->wasBusy() ? SettingsFailure { SettingsFailure::Kind::busy, 0 }
                                 : SettingsFailure { SettingsFailure::Kind::notWritten, lock->systemError() };
        return;
    }

    // Read only once the lock is held; values read earlier could miss another instance's change,
    // and save() would then overwrite it.
    auto contents = readSettingsFileContents (file);

    // Leaving before settings is filled keeps isOpen() false, so save() can never replace a file
    // whose contents are unknown.
    if (contents.state == SettingsFileContents::State::unreadable)
    {
        whyNot = { SettingsFailure::Kind::unreadable, contents.systemError };
        return;
    }

    if (contents.state == SettingsFileContents::State::damaged)
        damage = Damage { contents.keptStars, contents.keptOthers, contents.version };

    // Filling settings is what makes the object open, so it follows every check that can fail. The
    // copy in saved is what save() compares with.
    settings.emplace (std::move (contents.values));
    saved = settings->getAllProperties();
}

// Defined here because the header only declares SettingsFileLock, and unique_ptr needs the whole
// type to delete it.
LockedGlobalSettings::~LockedGlobalSettings() = default;

bool LockedGlobalSettings::save()
{
    if (! isOpen())
        return false;

    // Setting a key to the value it already has writes nothing. A damaged file is written even
    // when no value changed, which is how openGlobalSettings repairs it.
    if (! damage.has_value() && settings->getAllProperties() == saved)
        return true;

    const auto bytes = settingsBytes (*settings);
    const q19p::FailureCause cause;
    whyNot = {};

    // A read-only file is the user's choice, damaged or not: it is neither replaced nor set aside.
    if (isReadOnlyFile (file))
        whyNot = { SettingsFailure::Kind::readOnly, 0 };
    else if (damage.has_value())
        setAsideAndWrite (bytes);
    else if (! q19p::writeFileAtomically (file, bytes, {}, false).has_value())
        whyNot = { SettingsFailure::Kind::notWritten, cause.systemError() };

    // setAsideAndWrite clears damage only on success, so damage still present here means the file
    // remains damaged, whether it was read-only or could not be moved.
    if (whyNot.failed())
    {
        if (damage.has_value())
            SettingsNotice::get().tell (damage->version, false, notSetAsideText());

        return false;
    }

    // Updated only after a successful write; after a failed one the values still differ, and the
    // next save() tries again.
    saved = settings->getAllProperties();
    return true;
}

// Needs damage to be set. On failure it only fills whyNot and leaves the notice to save(), which
// also covers the read-only case.
void LockedGlobalSettings::setAsideAndWrite (const juce::MemoryBlock& bytes)
{
    const q19p::FailureCause cause;
    const auto aside = q19p::replaceKeepingAside (file, bytes, [this] (int attempt) { return damagedSettingsFileName (file, attempt); });

    if (aside == juce::File())
    {
        whyNot = { SettingsFailure::Kind::damagedNotSetAside, cause.systemError() };
        return;
    }

    const auto kept = keptText (damage->keptStars, damage->keptOthers);
    SettingsNotice::get().tell (damage->version, true,
                                "The settings file was damaged. "
                                    + (kept.isEmpty() ? juce::String ("Nothing in it could be read, so the settings start afresh.")
                                                      : "What was whole of it is kept: " + kept + ".")
                                    + " The damaged file is kept as \"" + aside.getFullPathName() + "\".");
    // Cleared last, since the notice above is built from it. Later saves by this object then take
    // the ordinary atomic write and set nothing aside.
    damage.reset();
}

juce::String LockedGlobalSettings::notSetAsideText() const
{
    const auto kept = keptText (damage->keptStars, damage->keptOthers);
    // describeSettingsFailure would say once more that the file is damaged and could not be set
    // aside, so for that kind only the system's reason is used.
    const auto reason = whyNot.kind == SettingsFailure::Kind::damagedNotSetAside ? systemReason (whyNot.systemError)
                                                                                  : describeSettingsFailure (whyNot);
    return "The settings file is damaged, and nothing can be saved in it until it is set aside, which failed: " + reason + ". "
         + (kept.isEmpty() ? juce::String ("Nothing in it could be read.") : "Read from it for now: " + kept + ".");
}

// The callback runs with the file locked and must be quick: another instance gives up as busy
// after 5 seconds. It is not called at all when the object did not open.
bool changeGlobalSettings (const std::function<void (juce::PropertySet&)>& change, SettingsFailure* failure)
{
    LockedGlobalSettings settings;
    auto saved = settings.isOpen();

    if (saved)
    {
        change (settings.values());
        saved = settings.save();
    }

    if (failure != nullptr)
        *failure = settings.failure();

    return saved;
}

bool writeGlobalSetting (const juce::String& key, const juce::var& value)
{
    return changeGlobalSettings ([&] (juce::PropertySet& settings) { settings.setValue (key, value); });
}

bool hasSettingsNotice() noexcept
{
    return SettingsNotice::get().waiting.load();
}

juce::String takeSettingsNotice()
{
    return SettingsNotice::get().take();
}

void readEcoDefault (const juce::PropertySet& settings)
{
    const auto eco = settings.getIntValue (SettingsKeys::eco, 0);
    // Checked before the store, so other threads never see a mode outside 0 to 2; a stored 3
    // becomes 0.
    ProcessSettings::defaultEcoMode = (eco == 1 || eco == 2) ? eco : 0;
}

void readProcessWideSettings()
{
    // Both readers work from this one read, so their values belong to the same state of the file.
    const auto settings = openGlobalSettings();
    readGuiSettingsDefaults (*settings);
    readEcoDefault (*settings);
}

void initialiseGlobalSettingsOnce()
{
    // Two flags keep the steps apart: if the reading throws, a later call repeats it without
    // migrating again. Migration goes first so that the values it brings in are the ones read.
    static std::once_flag migrated, valuesRead;
    std::call_once (migrated, migrateLegacySettingsFiles);
    std::call_once (valuesRead, readProcessWideSettings);
}
