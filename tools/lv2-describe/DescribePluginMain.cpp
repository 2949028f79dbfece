// The LV2 build step: loads the built plug-in and asks JUCE's LV2 wrapper to write the bundle's
// .ttl files. It stands in for JUCE's own helper so that describing the plug-in leaves the user's
// home alone: JUCE's desktop start-up asks GSettings for the dark-mode setting, which would create
// a dconf cache in home, so GSettings is given its in-memory backend here. It also leaves out the
// maker's mailbox when the plug-in has none (below).

#include <lv2/core/lv2.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The extension through which JUCE's LV2 wrapper writes its own description.
constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

struct TurtleRecall
{
    int (*doRecall) (const char* libraryPath);
};

// JUCE writes the maker's mailbox even when it is empty, as the IRI <>, which hosts resolve to the
// description file itself and show as the maker's e-mail address.
constexpr const char* emptyMailboxLine = "\t\tfoaf:mbox <> ;\n";

bool dropEmptyMailbox (const std::filesystem::path& description)
{
    std::stringstream text;
    text << std::ifstream (description).rdbuf();
    auto turtle = text.str();

    const auto found = turtle.find (emptyMailboxLine);
    if (found == std::string::npos)
        return true;

    turtle.erase (found, std::char_traits<char>::length (emptyMailboxLine));
    std::ofstream out (description, std::ios::trunc);
    out << turtle;
    return out.good();
}
} // namespace

int main (int argc, const char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <plug-in library>\n", argv[0]);
        return 1;
    }

    setenv ("GSETTINGS_BACKEND", "memory", 1);

    auto* library = dlopen (argv[1], RTLD_LAZY);
    if (library == nullptr)
    {
        std::fprintf (stderr, "%s\n", dlerror());
        return 1;
    }

    using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
    const auto getDescriptor = reinterpret_cast<DescriptorFunction> (dlsym (library, "lv2_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;
    const auto* recall = descriptor != nullptr && descriptor->extension_data != nullptr
                             ? static_cast<const TurtleRecall*> (descriptor->extension_data (turtleRecallUri))
                             : nullptr;

    if (recall == nullptr || recall->doRecall == nullptr)
    {
        std::fprintf (stderr, "%s is not a JUCE LV2 plug-in\n", argv[1]);
        return 1;
    }

    if (recall->doRecall (argv[1]) != 0)
        return 1;

    const auto description = std::filesystem::absolute (argv[1]).parent_path() / "dsp.ttl";
    if (! dropEmptyMailbox (description))
    {
        std::fprintf (stderr, "cannot rewrite %s\n", description.c_str());
        return 1;
    }

    return 0;
}
