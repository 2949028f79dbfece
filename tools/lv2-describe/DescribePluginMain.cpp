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

void dropEmptyMailbox (std::string& turtle)
{
    if (const auto found = turtle.find (emptyMailboxLine); found != std::string::npos)
        turtle.erase (found, std::char_traits<char>::length (emptyMailboxLine));
}

// The number after `key` within [from, to), when there is one.
bool readNumberAfter (const std::string& turtle, const std::string& key, size_t from, size_t to, double& number)
{
    const auto found = turtle.find (key, from);
    if (found == std::string::npos || found >= to)
        return false;

    std::istringstream in (turtle.substr (found + key.size(), to - found - key.size()));
    return static_cast<bool> (in >> number);
}

// JUCE writes a stepped parameter's scale points at the normalised positions 0..1 of its steps,
// while the parameter's values are exchanged in its own range, given as lv2:minimum and
// lv2:maximum: a mode of 0..2 would list Side at 1, which is Mid. Every stepped parameter here has
// a linear range, so each point goes to minimum + position * (maximum - minimum).
void putScalePointsOnTheRange (std::string& turtle)
{
    const std::string valueKey = "rdf:value ";

    for (size_t block = 0; block < turtle.size();)
    {
        auto blockEnd = turtle.find ("\n\n", block);
        if (blockEnd == std::string::npos)
            blockEnd = turtle.size();

        double minimum = 0.0, maximum = 1.0;
        const auto ranged = turtle.find ("\ta lv2:Parameter ;", block) < blockEnd
                            && turtle.find ("lv2:scalePoint", block) < blockEnd
                            && readNumberAfter (turtle, "lv2:minimum ", block, blockEnd, minimum)
                            && readNumberAfter (turtle, "lv2:maximum ", block, blockEnd, maximum)
                            && (minimum != 0.0 || maximum != 1.0);

        for (auto at = turtle.find (valueKey, block); ranged && at < blockEnd; at = turtle.find (valueKey, at))
        {
            at += valueKey.size();
            const auto length = turtle.find (' ', at) - at;
            const auto position = std::stod (turtle.substr (at, length));

            std::ostringstream value;
            value << (float) (minimum + position * (maximum - minimum));
            const auto written = value.str();

            turtle.replace (at, length, written);
            blockEnd = blockEnd - length + written.size();
        }

        block = blockEnd + 2;
    }
}

bool rewrite (const std::filesystem::path& description)
{
    std::stringstream text;
    text << std::ifstream (description).rdbuf();
    auto turtle = text.str();

    dropEmptyMailbox (turtle);
    putScalePointsOnTheRange (turtle);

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
    if (! rewrite (description))
    {
        std::fprintf (stderr, "cannot rewrite %s\n", description.c_str());
        return 1;
    }

    return 0;
}
