// Loads the built plug-in through JUCE's own VST3 and LV2 hosting classes, as a host application
// would, and checks what a host sees: parameters, value texts, audio and saved state; or, with
// --window, the plug-in's window on the desktop, which needs a display.
//
// Usage: q19_host_check [--window] <path of the .vst3 bundle> <path of the .lv2 bundle> <LV2 plug-in URI>
// Exit status: 0 every check passed, 1 a check failed, 2 wrong arguments, 77 --window without a display.

#include "CheckReport.h"
#include "HostChecks.h"
#include "HostedInstance.h"
#include "TemporaryHome.h"

#include <cstdlib>
#include <iostream>

namespace
{
// JUCE installs its X error handler, which ignores errors, only in a JUCEApplication; without one,
// Xlib's default handler ends the process at the first error, such as a query of the WM_STATE atom
// on a display without a window manager. This console host installs one like JUCE's.
void ignoreXErrors()
{
    using ErrorHandler = int (*) (void* display, void* event);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    static juce::DynamicLibrary x11 ("libX11.so.6");

    if (auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (x11.getFunction ("XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
}

void runChecks (CheckReport& report, const juce::String& subject, std::unique_ptr<HostedFormat> format,
                const juce::String& findError, const std::vector<HostCheck>& checks)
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

    for (const auto& check : checks)
        report.record (subject, check.name, check.run (plugin));
}
} // namespace

int main (int argc, char* argv[])
{
    const auto windowMode = argc > 1 && juce::String (argv[1]) == "--window";
    const auto firstPath = windowMode ? 2 : 1;

    if (argc != firstPath + 3)
    {
        std::cerr << "usage: q19_host_check [--window] <.vst3 bundle> <.lv2 bundle> <LV2 plug-in URI>" << std::endl;
        return 2;
    }

    if (windowMode && std::getenv ("DISPLAY") == nullptr)
    {
        std::cout << "SKIP: the window checks need a display and DISPLAY is not set" << std::endl;
        return 77;
    }

    if (windowMode)
        ignoreXErrors();

    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto checks = windowMode ? windowChecks() : hostChecks();
    CheckReport report;
    juce::String error;
    const auto argumentFile = [argv] (int index)
    { return juce::File::getCurrentWorkingDirectory().getChildFile (argv[index]); };

    auto vst3 = HostedFormat::findVst3 (argumentFile (firstPath), error);
    runChecks (report, "VST3", std::move (vst3), error, checks);

    auto lv2 = HostedFormat::findLv2 (argumentFile (firstPath + 1), argv[firstPath + 2], error);
    runChecks (report, "LV2", std::move (lv2), error, checks);

    report.printSummary();
    return report.allPassed() ? 0 : 1;
}
