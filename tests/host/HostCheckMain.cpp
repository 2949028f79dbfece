// Loads the built plug-in through JUCE's own VST3 and LV2 hosting classes, as a host application
// would, and checks what a host sees: parameters, value texts, audio and saved state.
//
// Usage: q19_host_check <path of the .vst3 bundle> <path of the .lv2 bundle> <LV2 plug-in URI>

#include "CheckReport.h"
#include "HostChecks.h"
#include "HostedInstance.h"
#include "TemporaryHome.h"

#include <iostream>

namespace
{
void runChecks (CheckReport& report, const juce::String& subject, std::unique_ptr<HostedFormat> format,
                const juce::String& findError)
{
    report.record (subject, "host finds the plug-in", CheckOutcome::require (format != nullptr, findError));

    if (format == nullptr)
        return;

    juce::String error;
    const auto instance = format->createInstance (44100.0, HostedInstance::blockSize, error);
    report.record (subject, "host creates an instance", CheckOutcome::require (instance != nullptr, error));

    if (instance == nullptr)
        return;

    const PluginUnderTest plugin { *format, *instance };

    for (const auto& check : hostChecks())
        report.record (subject, check.name, check.run (plugin));
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: q19_host_check <.vst3 bundle> <.lv2 bundle> <LV2 plug-in URI>" << std::endl;
        return 2;
    }

    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    CheckReport report;
    juce::String error;
    const auto argumentFile = [argv] (int index)
    { return juce::File::getCurrentWorkingDirectory().getChildFile (argv[index]); };

    auto vst3 = HostedFormat::findVst3 (argumentFile (1), error);
    runChecks (report, "VST3", std::move (vst3), error);

    auto lv2 = HostedFormat::findLv2 (argumentFile (2), argv[3], error);
    runChecks (report, "LV2", std::move (lv2), error);

    report.printSummary();
    return report.allPassed() ? 0 : 1;
}
