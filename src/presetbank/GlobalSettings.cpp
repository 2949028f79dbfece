#include "presetbank/GlobalSettings.h"

#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GuiSettings.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PropertiesDocument.h"
#include "presetbank/SafeWrites.h"
#include "presetbank/SettingsFileLock.h"
#include "presetbank/SettingsMigration.h"
#include "presetbank/UserFolders.h"
#include "vocabulary/Identifiers.h"

#include <mutex>
#include <optional>

namespace
{
constexpr juce::int64 maxSettingsFileBytes = 16 * 1048576;
constexpr int lockTimeoutMs = 3000;

// The values of the settings file, read once and parsed with the guard every stored XML document
// passes; nothing when the file cannot be read safely (a folder, a device, a damaged or hostile
// document), which is then never written over. A missing or empty file holds no values.
std::optional<juce::PropertySet> readSettingsFile (const juce::File& file)
{
    juce::PropertySet values;

    if (! q19p::somethingExistsAt (file))
        return values;

    const auto entry = q19p::inspect (file);

    if (! entry.isFile)
        return {};

    if (entry.size == 0)
        return values;

    juce::MemoryBlock bytes;

    if (! q19p::readRegularFile (file, maxSettingsFileBytes, bytes))
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());

    if (! q19p::isStrictXmlText (text, bytes.getSize()))
        return {};

    // The form every writer of this file uses is read in one pass; any other goes through JUCE's
    // parser behind its guards.
    if (const auto written = q19p::readPropertiesAsWritten (text, bytes.getSize()))
    {
        for (const auto& [name, value] : *written)
            if (name.isNotEmpty())
                values.setValue (name, value);

        return values;
    }

    const auto document = q19p::parseXmlTextSafely (text, bytes.getSize());

    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return {};

    // The form juce::PropertiesFile reads: a value is the text of "val", or its first child element.
    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
    {
        const auto* child = value->getFirstChildElement();
        const auto name = value->getStringAttribute ("name");

        if (name.isNotEmpty())
            values.setValue (name, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                    : value->getStringAttribute ("val"));
    }

    return values;
}

juce::File lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile ("." + settingsFile.getFileNameWithoutExtension() + ".lock");
}

bool writeSettingsFile (const juce::PropertySet& settings, const juce::File& file)
{
    const auto document = settings.createXml ("PROPERTIES");
    const auto text = document->toString();
    return q19p::writeFileAtomically (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), {}, false)
        .has_value();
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

juce::File settingsFileFor (const juce::String& folderName, const juce::String& applicationName)
{
    // Where JUCE keeps application data: a folder named in user-dirs.dirs, else ~/.config.
    const auto base = q19p::userFolderFor (q19p::userHomeFolder(), "XDG_CONFIG_HOME", ".config");

    if (base == juce::File())
        return {};

    return base.getChildFile (folderName).getChildFile (applicationName + ".settings");
}

juce::File globalSettingsFile()
{
    const auto options = makeGlobalSettingsOptions();
    return settingsFileFor (options.folderName, options.applicationName);
}

std::unique_ptr<juce::PropertySet> openGlobalSettings()
{
    auto settings = readSettingsFile (globalSettingsFile());
    return std::make_unique<juce::PropertySet> (settings ? *settings : juce::PropertySet());
}

LockedGlobalSettings::LockedGlobalSettings() : file (globalSettingsFile())
{
    if (file == juce::File() || q19p::createBankFolder (file.getParentDirectory()).failed())
        return;

    lock = std::make_unique<SettingsFileLock> (lockFileFor (file), lockTimeoutMs);

    if (! lock->isLocked())
        return;

    settings = readSettingsFile (file);

    if (settings)
        saved = settings->getAllProperties();
}

LockedGlobalSettings::~LockedGlobalSettings() = default;

bool LockedGlobalSettings::save()
{
    if (! isOpen())
        return false;

    if (settings->getAllProperties() == saved)
        return true;

    if (! writeSettingsFile (*settings, file))
        return false;

    saved = settings->getAllProperties();
    return true;
}

bool changeGlobalSettings (const std::function<void (juce::PropertySet&)>& change)
{
    LockedGlobalSettings settings;

    if (! settings.isOpen())
        return false;

    change (settings.values());
    return settings.save();
}

bool writeGlobalSetting (const juce::String& key, const juce::var& value)
{
    return changeGlobalSettings ([&] (juce::PropertySet& settings) { settings.setValue (key, value); });
}

void readEcoDefault (const juce::PropertySet& settings)
{
    const auto eco = settings.getIntValue (SettingsKeys::eco, 0);
    ProcessSettings::defaultEcoMode = (eco == 1 || eco == 2) ? eco : 0;
}

void readProcessWideSettings()
{
    const auto settings = openGlobalSettings();
    readGuiSettingsDefaults (*settings);
    readEcoDefault (*settings);
}

void initialiseGlobalSettingsOnce()
{
    static std::once_flag migrated, valuesRead;
    std::call_once (migrated, migrateLegacySettingsFiles);
    std::call_once (valuesRead, readProcessWideSettings);
}
