// The LV2 build step: loads the built plug-in and asks JUCE's LV2 wrapper to write the bundle's
// .ttl files. It stands in for JUCE's own helper so that describing the plug-in leaves the user's
// home alone: JUCE's desktop start-up asks GSettings for the dark-mode setting, which would create
// a dconf cache in home, so GSettings is given its in-memory backend here.

#include <lv2/core/lv2.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// The extension through which JUCE's LV2 wrapper writes its own description.
constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

struct TurtleRecall
{
    int (*doRecall) (const char* libraryPath);
};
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

    return recall->doRecall (argv[1]);
}
