#include "presetbank/SettingsMigration.h"

#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/SafeWrites.h"
#include "vocabulary/Identifiers.h"

namespace
{
juce::File settingsFolderFor (const juce::String& folderName)
{
    return settingsFileFor (folderName, makeGlobalSettingsOptions().applicationName).getParentDirectory();
}

void moveInto (const juce::Array<juce::File>& files, const juce::File& folder)
{
    for (const auto& file : files)
    {
        const auto target = folder.getChildFile (file.getFileName());

        if (! q19p::inspect (target).isFile)
            q19p::moveToFreePath (file, target);
    }
}
} // namespace

void migrateLegacySettingsFiles()
{
    const auto current = settingsFolderFor (makeGlobalSettingsOptions().folderName);
    const juce::StringArray legacyFolderNames { "Orvane/" + ProductStrings::productName, "Orvane" };

    for (const auto& folderName : legacyFolderNames)
    {
        const auto legacy = settingsFolderFor (folderName);

        if (q19p::samePath (legacy, current) || ! q19p::inspect (legacy).isFolder)
            continue;

        const auto found = legacy.findChildFiles (juce::File::findFiles, false,
                                                  ProductStrings::productName + "_*.settings");
        if (found.isEmpty())
            continue;

        if (q19p::createBankFolder (current).failed())
            return;

        moveInto (found, current);
    }
}
