/*
 * Reads and changes the settings file that plug-in instances share, and loads the process-wide
 * defaults from it. Readers get a detached copy of the values and take no lock. Writers go through
 * changeGlobalSettings, which reloads the file under a lock, applies the change and writes the
 * whole document back. Both paths check the file before JUCE parses it.
 */
#include "processor/GlobalSettings.h"

#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"
#include "presetbank/SafeWrites.h"
#include "processor/Identifiers.h"
#include "processor/SettingsFileLock.h"
#include "processor/SettingsMigration.h"

#include <mutex>

namespace
{
constexpr juce::int64 maxSettingsFileBytes = 16 * 1048576;
constexpr int lockTimeoutMs = 3000;

bool isSafeToRead (const juce::File& file)
{
    // A missing file passes, so a first run reads as empty settings and a first change can create
    // the file.
    if (! q19p::somethingExistsAt (file))
        return true;

    const auto entry = q19p::inspect (file);

    if (! entry.isFile)
        return false;

    // An empty file passes without being read. Any other must fit the size limit and declare no
    // document type, which is tested on the raw bytes before an XML parser sees them.
    juce::MemoryBlock bytes;
    return entry.size == 0
        || (q19p::readRegularFile (file, maxSettingsFileBytes, bytes)
            && ! q19p::declaresDocumentType (bytes.getData(), bytes.getSize()));
}

// "Name.settings" gets ".Name.lock" beside it, so the lock never sits on the file being rewritten.
juce::File lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile ("." + settingsFile.getFileNameWithoutExtension() + ".lock");
}

bool writeSettingsFile (const juce::PropertySet& settings, const juce::File& file)
{
    // PropertiesFile looks for this root tag when it loads XML; under another tag the file would
    // not load again.
    const auto document = settings.createXml ("PROPERTIES");
    const auto text = document->toString();
    return q19p::writeFileAtomically (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), {}, false)
        .has_value();
}

// The file's values in a PropertiesFile that never saves, on a timer or when destroyed: the only
// write is writeSettingsFile, under the lock.
std::unique_ptr<juce::PropertiesFile> loadWithoutSaving (const juce::File& file)
{
    auto options = makeGlobalSettingsOptions();
    options.doNotSave = true;
    // Zero would save on every change. A negative delay does nothing but still marks the set as
    // changed, which changeGlobalSettings relies on.
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile> (file, options);
}

// The fallback stands in for a missing key only; text that is not a number reads as 0. Each call
// opens the file again.
int readSetting (const char* key, int fallback)
{
    return openGlobalSettings()->getIntValue (key, fallback);
}
} // namespace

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

// Returns an empty File when the system names no application data folder; changeGlobalSettings
// tests for that.
juce::File settingsFileFor (const juce::String& folderName, const juce::String& applicationName)
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (base == juce::File())
        return {};

    return base.getChildFile (folderName).getChildFile (applicationName + ".settings");
}

juce::File globalSettingsFile()
{
    const auto options = makeGlobalSettingsOptions();
    return settingsFileFor (options.folderName, options.applicationName);
}

// Never null. A refused file gives an empty set, so callers see their fallbacks; changes made to
// the returned set reach no file.
std::unique_ptr<juce::PropertySet> openGlobalSettings()
{
    auto values = std::make_unique<juce::PropertySet>();

    if (const auto file = globalSettingsFile(); isSafeToRead (file))
        values->addAllPropertiesFrom (*loadWithoutSaving (file));

    return values;
}

bool changeGlobalSettings (const std::function<void (juce::PropertySet&)>& change)
{
    const auto file = globalSettingsFile();

    // The lock file lives in this folder, so the folder has to exist before the lock is taken.
    if (file == juce::File() || q19p::createBankFolder (file.getParentDirectory()).failed())
        return false;

    const SettingsFileLock lock (lockFileFor (file), lockTimeoutMs);

    if (! lock.isLocked() || ! isSafeToRead (file))
        return false;

    // Loaded only once the lock is held, so changes another instance has just written are kept.
    const auto settings = loadWithoutSaving (file);

    // A file that exists but did not parse is left alone rather than replaced by the few values
    // set here.
    if (! settings->isValidFile())
        return false;

    change (*settings);
    // Setting a value equal to the stored one marks nothing as changed, so this succeeds without
    // writing.
    return ! settings->needsToBeSaved() || writeSettingsFile (*settings, file);
}

bool writeGlobalSetting (const juce::String& key, const juce::var& value)
{
    return changeGlobalSettings ([&] (juce::PropertySet& settings) { settings.setValue (key, value); });
}

void readGuiSettingsDefaults()
{
    // Values outside the known choices fall back to the default, here and for the settings below.
    const auto tooltip = readSetting (SettingsKeys::tooltip, 0);
    ProcessSettings::tooltipFlag = (tooltip == 0 || tooltip == 1) ? tooltip : 0;

    const auto wheel = readSetting (SettingsKeys::wheel, 1);
    ProcessSettings::wheelFlag = (wheel == 0 || wheel == 1) ? wheel : 1;
}

void readEcoDefault()
{
    const auto eco = readSetting (SettingsKeys::eco, 0);
    ProcessSettings::defaultEcoMode = (eco == 1 || eco == 2) ? eco : 0;
}

void initialiseGlobalSettingsOnce()
{
    // Migration comes first so the reads see its result. Concurrent callers wait for a running
    // step, and one that throws is tried again by the next call.
    static std::once_flag migrated, guiRead, ecoRead;
    std::call_once (migrated, migrateLegacySettingsFiles);
    std::call_once (guiRead, readGuiSettingsDefaults);
    std::call_once (ecoRead, readEcoDefault);
}
