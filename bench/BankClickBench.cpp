// Clicks in the bank browser over a big bank: 50,000 presets, 20,000 of them in one folder "Big" and
// the rest in 300 folders of 100. Each benchmark times what one click runs on the message thread,
// delivered through a window's peer as the windowing system delivers it: opening the browser,
// opening the big folder, loading a preset there (the first load and a later one), starring it,
// SAVE and SAVE AS into it, and RENAME of a preset there. Goal: every click under 100 ms.
// The bank lives in a temporary home of this program's own (the bank root is fixed per process),
// set before anything runs and deleted at exit; generating the bank takes a few seconds.
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bank_click_bench

#include "browser/BrowserPanels.h"
#include "browser/QVBankBrowser.h"
#include "presetbank/BankPaths.h"
#include "presetbank/PresetFile.h"
#include "processor/PluginProcessor.h"
#include "support/HeadlessWindow.h"

#include "ScratchHome.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace
{
constexpr int bigFolderPresets = 20000;
constexpr int otherFolders = 300;
constexpr int presetsPerOtherFolder = 100;

// A preset as the plug-in writes it: a few parameters, a note and tags, in the binary envelope.
juce::MemoryBlock presetBytes (int number)
{
    juce::XmlElement document ("Q19_Zarith");
    document.setAttribute ("fmt", 1);
    const auto add = [&document] (const char* tag, const juce::String& id, const juce::String& value)
    {
        auto* child = document.createNewChildElement (tag);
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    };
    add ("PARAM", "trim", juce::String (number % 12));
    add ("EXTRA", "qv_q19_presetnote", "Setting " + juce::String (number) + " for bass and kick.");
    add ("EXTRA", "qv_q19_presettags", "warm, low");
    add ("EXTRA", "VERSION", "7");
    return q19p::toBinaryEnvelope (document);
}

void writePreset (const std::filesystem::path& folder, const std::string& name, int number)
{
    const auto bytes = presetBytes (number);
    std::ofstream (folder / (name + ".Q19Preset"), std::ios::binary)
        .write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());
}

// The home for the whole run, made before the processor asks where the bank is.
const bench::ScratchHome temporaryHome ("q19-click-bench");

// The generated bank, made on first use.
struct BigBank
{
    BigBank()
    {
        const std::filesystem::path root (q19p::getBankRoot().getFullPathName().toStdString());

        // Never anywhere but in this program's own home.
        if (root.string().rfind (temporaryHome.path() + "/", 0) != 0)
            std::abort();

        std::filesystem::create_directories (root / "Big");
        int number = 0;

        for (int i = 0; i < bigFolderPresets; ++i)
            writePreset (root / "Big", "Preset " + std::to_string (i), number++);

        for (int f = 0; f < otherFolders; ++f)
        {
            const auto folder = root / ("Folder " + std::to_string (f));
            std::filesystem::create_directories (folder);

            for (int i = 0; i < presetsPerOtherFolder; ++i)
                writePreset (folder, "Preset " + std::to_string (i), number++);
        }
    }

    juce::File inBank (const juce::String& relative) const { return q19p::getBankRoot().getChildFile (relative); }
};

const BigBank& bank()
{
    static const BigBank generated;
    return generated;
}

// A processor and its open browser in a window, as the plug-in window places it.
struct OpenBrowser
{
    OpenBrowser()
    {
        window.addChildComponent (browser);
        browser.setBounds (12, 56, 1137, 581);
    }

    ~OpenBrowser()
    {
        browser.getScanner().stopPass();
        window.removeAllChildren();
    }

    void open() { browser.setOpen (true); }

    void click (juce::Component& component, juce::Point<int> at) { window.click (window.getLocalPoint (&component, at)); }
    void click (juce::Component& component) { click (component, component.getLocalBounds().getCentre()); }

    // The middle of a list's row, scrolled into view first as the user would scroll to it.
    void clickRow (juce::ListBox& list, int row, int x = -1)
    {
        list.scrollToEnsureRowIsOnscreen (row);
        const auto area = list.getRowPosition (row, true);
        click (list, { x < 0 ? area.getCentreX() : x, area.getCentreY() });
    }

    int bigFolderRow() { return browser.getLists().findFolderIndex (bank().inBank ("Big").getFullPathName()) + BankLists::viewRows; }
    int rowOf (const juce::String& name) { return browser.getLists().findFileRow (bank().inBank ("Big/" + name + ".Q19Preset").getFullPathName()); }

    void expect (bool condition, benchmark::State& state, const char* failure)
    {
        if (! condition)
            state.SkipWithError (failure);
    }

    void openBigFolder() { clickRow (browser.getFolderList(), bigFolderRow()); }
    void loadRow (int row) { clickRow (browser.getFileList(), row); }

    const BigBank& generated = bank();
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    HeadlessWindow window { { 0, 0, 1160, 700 } };
    QVBankBrowser browser { processor };
};

// Opening the plug-in window builds its browser, which reads the bank's folders for the first time.
void clickOpensThePluginWindowsBrowser (benchmark::State& state)
{
    bank();
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;

    for (auto _ : state)
    {
        auto browser = std::make_unique<QVBankBrowser> (processor);
        browser->setBounds (12, 56, 1137, 581);
        state.PauseTiming();
        browser.reset();
        state.ResumeTiming();
    }
}

void clickOpensTheBrowser (benchmark::State& state)
{
    OpenBrowser b;

    for (auto _ : state)
    {
        b.open();
        state.PauseTiming();
        b.browser.setOpen (false);
        state.ResumeTiming();
    }
}

void clickOpensTheBigFolder (benchmark::State& state)
{
    OpenBrowser b;
    b.open();

    for (auto _ : state)
    {
        b.openBigFolder();
        state.PauseTiming();
        b.expect (b.browser.getLists().fileRows.size() >= bigFolderPresets, state, "the big folder did not open");
        b.browser.getLists().selectFolder (0);
        state.ResumeTiming();
    }
}

void clickLoadsTheFirstPresetThere (benchmark::State& state)
{
    OpenBrowser b;
    b.open();

    for (auto _ : state)
    {
        state.PauseTiming();
        b.browser.setOpen (false);
        b.browser.setOpen (true);
        b.openBigFolder();
        const auto row = b.rowOf ("Preset 10000");
        state.ResumeTiming();
        b.loadRow (row);
    }

    b.expect (b.processor.getCurrentPresetIdentity().path.endsWith ("Preset 10000.Q19Preset"), state, "no preset was loaded");
}

void clickLoadsAnotherPresetThere (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    b.loadRow (b.rowOf ("Preset 10000"));
    int step = 0;

    for (auto _ : state)
        b.loadRow (b.rowOf ("Preset " + juce::String (10001 + (step++ % 50))));

    b.expect (! b.processor.getCurrentPresetIdentity().path.endsWith ("Preset 10000.Q19Preset"), state, "no other preset was loaded");
}

// The preset bar's arrow with the browser closed: the next preset of the whole bank.
void clickStepsToTheNextPreset (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    b.loadRow (b.rowOf ("Preset 10000"));
    b.browser.setOpen (false);

    for (auto _ : state)
        b.browser.stepPreset (1);

    b.expect (! b.processor.getCurrentPresetIdentity().path.endsWith ("Preset 10000.Q19Preset"), state, "the arrow loaded nothing");
}

// The same as the first click in a window just opened, whose browser has ordered no folder yet.
void clickStepsToTheNextPresetInAFreshWindow (benchmark::State& state)
{
    bank();
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    const auto loaded = bank().inBank ("Big/Preset 10000.Q19Preset");

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.setCurrentPresetFile (loaded, "Preset 10000");
        auto browser = std::make_unique<QVBankBrowser> (processor);
        state.ResumeTiming();
        browser->stepPreset (1);
        state.PauseTiming();
        browser.reset();
        state.ResumeTiming();
    }
}

void clickStarsAPresetThere (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    const auto row = b.rowOf ("Preset 12000");

    for (auto _ : state)
        b.clickRow (b.browser.getFileList(), row, QVBankBrowser::starBox (b.browser.getFileList().getRowHeight()).getCentreX());

    b.expect (b.browser.getStatus().getText().contains ("starred"), state, "no star was clicked");
}

void clickSavesOverTheLoadedPreset (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    b.loadRow (b.rowOf ("Preset 10000"));
    juce::TextButton* save = b.browser.getActionButtons()[1];

    for (auto _ : state)
    {
        state.PauseTiming();
        b.click (*save);
        state.ResumeTiming();
        b.click (b.browser.getSavePanel().okButton);
    }

    b.expect (b.browser.getStatus().getText().startsWith ("Saved"), state, "SAVE did not save");
}

void clickSavesAsANewPresetThere (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    juce::TextButton* saveAs = b.browser.getActionButtons()[2];
    static int number = 0; // the library may run a benchmark more than once in one process

    for (auto _ : state)
    {
        state.PauseTiming();
        b.click (*saveAs);
        b.browser.getSavePanel().nameField.setText ("New " + juce::String (number++), true);
        state.ResumeTiming();
        b.click (b.browser.getSavePanel().okButton);
    }

    b.expect (b.browser.getStatus().getText().startsWith ("Saved"), state, "SAVE AS did not save");
}

void clickRenamesAPresetThere (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    juce::TextButton* rename = b.browser.getActionButtons()[3];
    static juce::String name = "Preset 15000"; // the library may run a benchmark more than once in one process
    static int number = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        b.browser.getLists().selectFileRow (b.rowOf (name), true);
        b.click (*rename);
        name = "Renamed " + juce::String (number++);
        b.browser.getSavePanel().nameField.setText (name, true);
        state.ResumeTiming();
        b.click (b.browser.getSavePanel().okButton);
    }

    b.expect (bank().inBank ("Big/" + name + ".Q19Preset").existsAsFile(), state, "RENAME did not rename");
}
} // namespace

BENCHMARK (clickOpensThePluginWindowsBrowser)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickOpensTheBrowser)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickOpensTheBigFolder)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickLoadsTheFirstPresetThere)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickLoadsAnotherPresetThere)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (clickStepsToTheNextPreset)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (clickStepsToTheNextPresetInAFreshWindow)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickStarsAPresetThere)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (clickSavesOverTheLoadedPreset)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickSavesAsANewPresetThere)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickRenamesAPresetThere)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_MAIN();
