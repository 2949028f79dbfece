/*
 * Gathers older settings files from two legacy folders and moves them into the folder that holds
 * the settings now. Each legacy folder goes through the same path helper as the current one and is
 * listed in full before its first file moves. The folders are taken in order and a name already
 * taken holds a file back, so the first folder wins when both have the same name.
 */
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

// The older settings files in a folder: "<product>_*.settings", files only (a link as what it leads to).
juce::Array<juce::File> legacySettingsFilesIn (const juce::File& folder)
{
    const auto prefix = ProductStrings::productName + "_";
    juce::Array<juce::File> found;

    q19p::listFolder (folder, [&] (const q19p::FolderEntry& entry)
    {
        const auto file = q19p::fileInFolder (folder, entry.name);

        // The prefix ends in an underscore, so the product name followed directly by ".settings"
        // does not match.
        if (entry.name.startsWith (prefix) && entry.name.endsWith (".settings")
            && (entry.itself.isLink ? q19p::inspect (file).isFile : entry.itself.isFile))
            found.add (file);

        return true;
    });

    return found;
}

void moveInto (const juce::Array<juce::File>& files, const juce::File& folder)
{
    for (const auto& file : files)
    {
        const auto target = q19p::fileInFolder (folder, file.getFileName());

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

        const auto found = legacySettingsFilesIn (legacy);

        if (found.isEmpty())
            continue;

        // Reached only once there is something to move, so a user without old files gets no folder
        // from here. A failure ends the whole run, because the next legacy folder would need the
        // same target.
        if (q19p::createBankFolder (current).failed())
            return;

        moveInto (found, current);
    }
}
