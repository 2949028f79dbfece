/*
 * Turns a plug-in bundle into a HostedFormat, which keeps JUCE's hosting class together with the
 * description found through it. Each find function gives either a complete object or null with the
 * error text set. createInstance later passes the stored description back to the same format
 * object. layoutIdOf relies on the id prefix chosen when the object was built.
 */
#include "HostedFormat.h"

namespace
{
// The first description is copied out because the array owns its entries and deletes them on
// return. When nothing is found, the caller's description stays untouched.
bool findFirstDescription (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
                           juce::PluginDescription& description)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);

    if (found.isEmpty())
        return false;

    description = *found.getFirst();
    return true;
}

// A bundle in one of the host's default folders that declares the same URI. lilv keeps the first
// bundle it meets for a URI and JUCE's host reads its default folders first, so such a copy would
// be tested in place of the build.
juce::File findInstalledBundleFor (const juce::String& uri, const juce::FileSearchPath& defaultFolders)
{
    // The angle brackets make the match cover the whole URI: a search for <urn:a> does not hit
    // <urn:a:b>.
    const auto declaration = "<" + uri + ">";

    // Only direct children of each folder are looked at. A bundle without a readable manifest
    // loads as empty text and so never matches.
    for (int i = 0; i < defaultFolders.getNumPaths(); ++i)
        for (const auto& bundle : defaultFolders[i].findChildFiles (juce::File::findDirectories, false, "*.lv2"))
            if (bundle.getChildFile ("manifest.ttl").loadFileAsString().contains (declaration))
                return bundle;

    return {};
}
} // namespace

HostedFormat::HostedFormat (std::unique_ptr<juce::AudioPluginFormat> formatToUse,
                            juce::PluginDescription descriptionToUse, juce::String nameToUse, HostScale scaleToUse,
                            juce::String parameterIdPrefixToUse, juce::StringArray hostMadeParameterIdsToUse)
    : format (std::move (formatToUse)),
      description (std::move (descriptionToUse)),
      name (std::move (nameToUse)),
      scale (scaleToUse),
      parameterIdPrefix (std::move (parameterIdPrefixToUse)),
      hostMadeParameterIds (std::move (hostMadeParameterIdsToUse))
{
}

std::unique_ptr<HostedFormat> HostedFormat::findVst3 (const juce::File& bundle, juce::String& error)
{
    auto format = std::make_unique<juce::VST3PluginFormat>();
    juce::PluginDescription description;

    if (! findFirstDescription (*format, bundle.getFullPathName(), description))
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // The constructor is private, so std::make_unique cannot be used here. The empty prefix is
    // what makes exposesParameterIds false for VST3.
    return std::unique_ptr<HostedFormat> (
        new HostedFormat (std::move (format), std::move (description), "VST3", HostScale::pluginRange, {}, {}));
}

std::unique_ptr<HostedFormat> HostedFormat::findLv2 (const juce::File& bundle, const juce::String& uri,
                                                     juce::String& error)
{
    auto format = std::make_unique<juce::LV2PluginFormat>();

    if (const auto installed = findInstalledBundleFor (uri, format->getDefaultLocationsToSearch());
        installed.exists())
    {
        error = "an installed copy in " + installed.getFullPathName() + " would be loaded instead of the build";
        return nullptr;
    }

    // The search path takes the folder that holds bundles, hence the parent. The call is made for
    // its effect on the format, which must know the bundle before the URI can be looked up below;
    // its returned list is not needed.
    format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
    juce::PluginDescription description;

    if (! findFirstDescription (*format, uri, description))
    {
        error = "no LV2 plug-in " + uri + " found next to " + bundle.getFullPathName();
        return nullptr;
    }

    return std::unique_ptr<HostedFormat> (
        new HostedFormat (std::move (format), std::move (description), "LV2", HostScale::linearRange,
                          "des:" + uri + ":", { "sym:enabled" }));
}

juce::String HostedFormat::layoutIdOf (const juce::AudioProcessorParameter& parameter) const
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);

    // Every string starts with an empty prefix, so without the first test a VST3 parameter would
    // return its whole host id as if it were the plug-in's.
    if (! exposesParameterIds() || hosted == nullptr)
        return {};

    const auto id = hosted->getParameterID();
    // With the URI urn:x, "des:urn:x:mix" gives "mix", while the host-made "sym:enabled" lacks the
    // prefix and gives an empty string.
    return id.startsWith (parameterIdPrefix) ? id.substring (parameterIdPrefix.length()) : juce::String();
}

std::unique_ptr<juce::AudioPluginInstance> HostedFormat::createInstance (double sampleRate, int blockSize,
                                                                         juce::String& error) const
{
    return format->createInstanceFromDescription (description, sampleRate, blockSize, error);
}
