/*
 * Creates a temporary folder, points the process's home variables into it and deletes it on
 * destruction.
 */
#include "TemporaryHome.h"

#include <cstdlib>

TemporaryHome::TemporaryHome()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("q19_host_check_home", {}, false))
{
    // getNonexistentChildFile only picks an unused name; the folder itself is made here.
    folder.createDirectory();

    // The final 1 makes setenv replace a value inherited from the environment.
    const auto set = [] (const char* variable, const juce::File& location)
    { ::setenv (variable, location.getFullPathName().toRawUTF8(), 1); };

    set ("HOME", folder);
    set ("XDG_CONFIG_HOME", folder.getChildFile (".config"));
    set ("XDG_DATA_HOME", folder.getChildFile (".local/share"));
    set ("XDG_DOCUMENTS_DIR", folder.getChildFile ("Documents"));
}

TemporaryHome::~TemporaryHome()
{
    folder.deleteRecursively();
}
