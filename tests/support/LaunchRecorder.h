#pragma once

#include "gui-shared/ExternalLauncher.h"

/** While it exists, every launch of the desktop's opener is recorded instead of run ("xdg-open|"
    and the target) and answers with `outcome`.
*/
class LaunchRecorder
{
public:
    LaunchRecorder()
    {
        ExternalLauncher::setLaunchFunction ([this] (const juce::StringArray& args)
        {
            launched.add (args.joinIntoString ("|"));
            return outcome;
        });
    }

    ~LaunchRecorder() { ExternalLauncher::setLaunchFunction ({}); }

    juce::StringArray launched;
    juce::Result outcome = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (LaunchRecorder)
};
