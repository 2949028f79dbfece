#pragma once

#include <juce_core/juce_core.h>

// Points HOME and the XDG folders at a fresh temporary folder for the life of the process, so that
// the plug-ins under test (and JUCE's own LV2 search of ~/.lv2) never see the real user's files.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
