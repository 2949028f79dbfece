// Opening the bank browser: the time to construct it over a bank of 12 folders with 25 presets each,
// open it (re-reading the lists and selecting the loaded preset) and paint its first frame at the
// size of the wide window. Goal: under 100 ms. The bank lives in a temporary home that this program
// sets up before anything runs, so no benchmark of this program touches the real one.
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench --benchmark_filter=Browser

#include "browser/QVBankBrowser.h"
#include "presetbank/BankPaths.h"
#include "presetbank/PresetFile.h"
#include "processor/PluginProcessor.h"
#include "vocabulary/Identifiers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Points HOME and the XDG folders into a fresh temporary folder for the whole run.
struct TemporaryHome
{
    TemporaryHome()
    {
        char pattern[] = "/tmp/q19-bench-home-XXXXXX";

        if (const auto* folder = ::mkdtemp (pattern))
        {
            home = folder;
            ::setenv ("HOME", home.c_str(), 1);
            ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            ::unsetenv ("XDG_DOCUMENTS_DIR");
        }
    }

    ~TemporaryHome()
    {
        if (! home.empty())
            juce::File (home).deleteRecursively();
    }

    std::string home;
} temporaryHome;

void fillBank (int folders, int presetsPerFolder)
{
    const auto root = q19p::getBankRoot();
    PresetData preset;
    preset.description = "Round low end with a soft top. Works on bass and kick.";
    preset.tags = { "warm", "low" };

    for (int f = 0; f < folders; ++f)
    {
        for (int p = 0; p < presetsPerFolder; ++p)
        {
            preset.values = { { ParamIDs::trim, 1.0f + (float) p * 0.1f } };
            const auto file = root.getChildFile ("Folder " + juce::String (f + 1)).getChildFile ("Preset " + juce::String (p + 1) + ".Q19Preset");
            file.getParentDirectory().createDirectory();
            q19p::writePresetFile (file, preset, nullptr, {}, false);
        }
    }
}

void browserFirstPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    fillBank (12, 25);
    PluginProcessor processor;
    processor.setCurrentPresetFile (q19p::getBankRoot().getChildFile ("Folder 7/Preset 12.Q19Preset"), "Preset 12");

    for (auto _ : state)
    {
        QVBankBrowser browser (processor);
        browser.setBounds (14, 56, 1411, 721);
        browser.setOpen (true);
        auto firstFrame = browser.createComponentSnapshot (browser.getLocalBounds());
        benchmark::DoNotOptimize (firstFrame);
    }
}
} // namespace

BENCHMARK (browserFirstPaint)->Unit (benchmark::kMillisecond);
