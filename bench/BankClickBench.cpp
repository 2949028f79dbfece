// Clicks in the bank browser over a big bank: 50,000 presets, 20,000 of them in one folder "Big" and
// the rest in 300 folders of 100. Each benchmark times what one click runs on the message thread,
// delivered through a window's peer as the windowing system delivers it: opening the browser,
// opening the big folder, loading a preset there (the first load and a later one), starring it,
// SAVE and SAVE AS into it, DELETE and RENAME of a preset there, and the preset bar's arrows from
// every start: a loaded preset, a new instance (the Default, no file of its own), a loaded preset
// deleted, renamed or moved by another instance, a search list. The last benchmarks add a folder of
// 20,000 presets whose names carry accents ("Préset 7 ü"), open it and step from its presets. The
// last ones star the 20,000 presets of "Big" and click a star and SAVE AS there, and time a new
// instance's start (the processor's construction, the first of its program, as a host makes it) with
// those 20,000 stars (and with as many records of moves cut short) beside a start with none. RENAME,
// DELETE, a preset dropped on a folder, a folder renamed and a refresh are timed with 20,000 stars
// beside the same without; a start on a settings file of 370,000 keys; and a new instance's start
// with its window on the settings file of 20,000 stars whole, cut at an eighth, a half and seven
// eighths, with a NUL inside and zero-filled, written again before each start.
// Goal: every click under 100 ms, and with 20,000 stars within 30 ms of message-thread CPU of the
// same click without; a start with 20,000 stars within 250 ms of a start with none, and one on a
// damaged file within 250 ms of one on the whole file.
// The bank lives in a temporary home of this program's own (the bank root is fixed per process),
// set before anything runs and deleted at exit; generating the bank takes a few seconds.
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bank_click_bench

#include "browser/BrowserPanels.h"
#include "browser/QVBankBrowser.h"
#include "presetbank/BankPaths.h"
#include "presetbank/Favourites.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PropertiesDocument.h"
#include "processor/PluginProcessor.h"
#include "support/HeadlessWindow.h"
#include "support/PendingMessages.h"

#include "ScratchHome.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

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

juce::String accentedName (int number)
{
    return juce::String::fromUTF8 ("Pr\xc3\xa9set ") + juce::String (number) + juce::String::fromUTF8 (" \xc3\xbc");
}

// A second folder of 20,000 presets, "Accents", whose names carry accents; made on first use, so that
// the benchmarks before the first that asks for it run over the bank of 50,000.
const juce::File& accentedFolder()
{
    static const juce::File folder = []
    {
        const auto made = bank().inBank ("Accents");
        const std::filesystem::path path (made.getFullPathName().toStdString());
        std::filesystem::create_directories (path);

        for (int i = 0; i < bigFolderPresets; ++i)
            writePreset (path, accentedName (i).toStdString(), i);

        return made;
    }();

    return folder;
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

    int folderRow (const juce::File& folder) { return browser.getLists().findFolderIndex (folder.getFullPathName()) + BankLists::viewRows; }
    int bigFolderRow() { return folderRow (bank().inBank ("Big")); }
    int rowOf (const juce::String& name, const juce::String& folder = "Big")
    {
        return browser.getLists().findFileRow (bank().inBank (folder + "/" + name + ".Q19Preset").getFullPathName());
    }

    void expect (bool condition, benchmark::State& state, const char* failure)
    {
        if (! condition)
            state.SkipWithError (failure);
    }

    void openBigFolder() { clickRow (browser.getFolderList(), bigFolderRow()); }
    void openFolder (const juce::File& folder) { clickRow (browser.getFolderList(), folderRow (folder)); }
    void loadRow (int row) { clickRow (browser.getFileList(), row); }

    // A start with no file of its own and only a name, as a new instance has (the Default) or a
    // session whose preset file is gone; the window gives the browser the name it shows.
    void startWithoutAFile (const juce::String& name)
    {
        processor.setCurrentPresetIdentity ({ {}, name, 0 });
        browser.setLoadedName (name);
    }

    // DELETE of the selected preset and OK in the question, as the user clicks them.
    void deleteSelectedPreset()
    {
        click (*browser.getActionButtons()[4]);
        click (browser.getWarningPanel().okButton);
    }

    // Waits (two minutes at the most) for a pass of the bank's scanner to be adopted, so that search
    // has an index.
    void awaitBankIndex()
    {
        auto& scanner = browser.getScanner();
        const auto giveUp = juce::Time::getMillisecondCounter() + 120000;

        while (scanner.getBankIndex() == nullptr && juce::Time::getMillisecondCounter() < giveUp)
        {
            if (! scanner.isPassRunning())
                scanner.startPass();

            juce::Thread::sleep (20);
            dispatchPendingMessages();
        }
    }

    // Types the text into the search field; the field reports the change by a message.
    void search (const juce::String& text)
    {
        browser.getSearchField().setText (text, true);
        dispatchPendingMessages();
    }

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

void starAPresetThere (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    const auto row = b.rowOf ("Preset 12000");

    for (auto _ : state)
        b.clickRow (b.browser.getFileList(), row, QVBankBrowser::starBox (b.browser.getFileList().getRowHeight()).getCentreX());

    b.expect (b.browser.getStatus().getText().contains ("starred"), state, "no star was clicked");
}

void clickStarsAPresetThere (benchmark::State& state)
{
    starAPresetThere (state);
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

void saveAsANewPresetThere (benchmark::State& state)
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

void clickSavesAsANewPresetThere (benchmark::State& state)
{
    saveAsANewPresetThere (state);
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

// DELETE of the loaded preset there: the question's OK.
void clickDeletesAPresetThere (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    static int number = 5000; // the library may run a benchmark more than once in one process
    juce::String name;

    for (auto _ : state)
    {
        state.PauseTiming();
        name = "Preset " + juce::String (number++);
        b.loadRow (b.rowOf (name));
        b.click (*b.browser.getActionButtons()[4]);
        state.ResumeTiming();
        b.click (b.browser.getWarningPanel().okButton);
    }

    b.expect (! bank().inBank ("Big/" + name + ".Q19Preset").exists(), state, "DELETE did not delete");
}

// One arrow click per iteration, from the start that prepare makes while the clock stands.
template <typename Prepare>
void timeArrowsFrom (benchmark::State& state, OpenBrowser& b, Prepare&& prepare)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        prepare();
        const auto before = b.processor.getCurrentPresetIdentity().path;
        state.ResumeTiming();
        b.browser.stepPreset (1);
        state.PauseTiming();
        const auto after = b.processor.getCurrentPresetIdentity().path;
        b.expect (after.isNotEmpty() && after != before, state, "the arrow loaded nothing");
        state.ResumeTiming();
    }
}

// A new instance (the Default, no file of its own) whose browser shows the big folder.
void clickStepsFromANewInstance (benchmark::State& state)
{
    bank();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto b = std::make_unique<OpenBrowser>();
        b->open();
        b->openBigFolder();
        b->browser.setOpen (false);
        b->browser.setLoadedName (b->processor.getCurrentPresetName());
        b->expect (b->processor.getCurrentPresetIdentity().path.isEmpty(), state, "a new instance has a file");
        state.ResumeTiming();
        b->browser.stepPreset (1);
        state.PauseTiming();
        b->expect (b->processor.getCurrentPresetIdentity().path.isNotEmpty(), state, "the arrow loaded nothing");
        b.reset();
        state.ResumeTiming();
    }
}

// The loaded preset deleted with DELETE, then the arrow, the browser still open.
void clickStepsAfterDeletingTheLoadedPreset (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    static int number = 16000;

    timeArrowsFrom (state, b, [&]
    {
        b.loadRow (b.rowOf ("Preset " + juce::String (number++)));
        b.deleteSelectedPreset();
    });
}

// Another instance renamed the loaded preset, or moved it to another folder; the browser is closed.
void stepAfterAnotherInstanceMovedIt (benchmark::State& state, const juce::String& toFolder)
{
    OpenBrowser b;
    static int number = 17000;

    timeArrowsFrom (state, b, [&]
    {
        b.open();
        b.openBigFolder();
        const auto name = "Preset " + juce::String (number++);
        b.loadRow (b.rowOf (name));
        b.browser.setOpen (false);
        const auto moved = bank().inBank (toFolder + "/Elsewhere " + name + ".Q19Preset");
        std::filesystem::rename (bank().inBank ("Big/" + name + ".Q19Preset").getFullPathName().toStdString(),
                                 moved.getFullPathName().toStdString());
    });
}

void clickStepsAfterAnotherInstanceRenamedIt (benchmark::State& state)
{
    stepAfterAnotherInstanceMovedIt (state, "Big");
}

void clickStepsAfterAnotherInstanceMovedIt (benchmark::State& state)
{
    stepAfterAnotherInstanceMovedIt (state, "Folder 0");
}

// The arrows in a search list: from a new instance, and after DELETE of the loaded row.
void clickStepsInASearchListFromANewInstance (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.awaitBankIndex();
    b.search ("preset 1");
    b.expect (b.browser.getLists().categoryMode == BankLists::searchView, state, "no search list");

    timeArrowsFrom (state, b, [&] { b.startWithoutAFile ("Default"); });
}

void clickStepsInASearchListAfterDeletingTheLoadedPreset (benchmark::State& state)
{
    OpenBrowser b;
    b.open();
    b.awaitBankIndex();
    b.search ("preset 1");

    timeArrowsFrom (state, b, [&]
    {
        b.loadRow (3);
        b.deleteSelectedPreset();
    });
}

// The first opening of a folder of 20,000 presets in a browser just built: its names are sorted then.
// A small folder opened before makes the window's own first-click work.
void openAFolderFirstTime (benchmark::State& state, const juce::File& folder)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto b = std::make_unique<OpenBrowser>();
        b->open();
        b->openFolder (bank().inBank ("Folder 0"));
        state.ResumeTiming();
        b->openFolder (folder);
        state.PauseTiming();
        b->expect (b->browser.getLists().fileRows.size() >= bigFolderPresets - 100, state, "the folder did not open");
        b.reset();
        state.ResumeTiming();
    }
}

void clickOpensTheBigFolderFirstTime (benchmark::State& state)
{
    openAFolderFirstTime (state, bank().inBank ("Big"));
}

void clickOpensTheAccentedFolderFirstTime (benchmark::State& state)
{
    openAFolderFirstTime (state, accentedFolder());
}

// In the folder of accented names: a session whose file is gone (only its name), and after DELETE.
void clickStepsFromAnAccentedNameWithoutAFile (benchmark::State& state)
{
    accentedFolder();
    OpenBrowser b;
    b.open();
    b.openFolder (accentedFolder());
    static int number = 100;

    timeArrowsFrom (state, b, [&] { b.startWithoutAFile (accentedName (number++)); });
}

void clickStepsAfterDeletingAnAccentedPreset (benchmark::State& state)
{
    accentedFolder();
    OpenBrowser b;
    b.open();
    b.openFolder (accentedFolder());
    static int number = 10000;

    timeArrowsFrom (state, b, [&]
    {
        b.loadRow (b.rowOf (accentedName (number++), "Accents"));
        b.deleteSelectedPreset();
    });
}

// The first presets of "Big" starred for the life of this, then no star at all; with records of as
// many moves cut short, as a folder moved under their stars by a killed host leaves them.
struct StarredBigFolder
{
    explicit StarredBigFolder (int stars, int movesCutShort = 0)
    {
        bank();
        juce::StringArray favourites, moves;

        for (int i = 0; i < stars; ++i)
            favourites.add ("Big/Preset " + juce::String (i) + ".Q19Preset");

        for (int i = 0; i < movesCutShort; ++i)
            moves.add ("Gone " + juce::String (i) + "\tAway " + juce::String (i));

        if (! q19p::saveFavourites (favourites)
            || ! writeGlobalSetting (SettingsKeys::favouritesMoving, moves.joinIntoString ("\n")))
            std::abort();
    }

    ~StarredBigFolder()
    {
        q19p::saveFavourites ({});
        changeGlobalSettings ([] (juce::PropertySet& settings) { settings.removeValue (SettingsKeys::favouritesMoving); });
    }
};

constexpr int manyStars = 20000;

void clickStarsAPresetAmongManyStars (benchmark::State& state)
{
    const StarredBigFolder starred (manyStars);
    starAPresetThere (state);
}

void clickSavesAsANewPresetAmongManyStars (benchmark::State& state)
{
    const StarredBigFolder starred (manyStars);
    saveAsANewPresetThere (state);
}

void clickRenamesAPresetAmongManyStars (benchmark::State& state)
{
    const StarredBigFolder starred (manyStars);
    clickRenamesAPresetThere (state);
}

void clickDeletesAPresetAmongManyStars (benchmark::State& state)
{
    const StarredBigFolder starred (manyStars);
    clickDeletesAPresetThere (state);
}

// A preset of "Big" dropped on "Folder 0": the preset moves there, and its star with it.
void clickDropsAPresetOnAFolder (benchmark::State& state, int stars)
{
    const StarredBigFolder starred (stars);
    OpenBrowser b;
    b.open();
    b.openBigFolder();
    const auto destination = b.folderRow (bank().inBank ("Folder 0"));
    static int number = 18000; // the library may run a benchmark more than once in one process
    juce::String name;

    for (auto _ : state)
    {
        state.PauseTiming();
        name = "Preset " + juce::String (number++);
        const auto path = bank().inBank ("Big/" + name + ".Q19Preset").getFullPathName();
        state.ResumeTiming();
        b.browser.handleDrop (path, destination);
    }

    b.expect (bank().inBank ("Folder 0/" + name + ".Q19Preset").existsAsFile(), state, "the drop moved nothing");
}

// RENAME of a folder of 100 presets: its row, RENAME, the new name and OK.
void clickRenamesAFolder (benchmark::State& state, int stars)
{
    const StarredBigFolder starred (stars);
    OpenBrowser b;
    b.open();
    static juce::String name = "Folder 7"; // the library may run a benchmark more than once in one process
    static int number = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        b.openFolder (bank().inBank (name));
        b.click (*b.browser.getActionButtons()[3]);
        name = "Folder 7 renamed " + juce::String (number++);
        b.browser.getSavePanel().nameField.setText (name, true);
        state.ResumeTiming();
        b.click (b.browser.getSavePanel().okButton);
    }

    b.expect (bank().inBank (name).isDirectory(), state, "RENAME did not rename the folder");
}

// The re-read of the lists that every action and a change on disk end with, in the big folder.
void refreshesTheLists (benchmark::State& state, int stars)
{
    const StarredBigFolder starred (stars);
    OpenBrowser b;
    b.open();
    b.openBigFolder();

    for (auto _ : state)
        b.browser.refreshBank();

    b.expect (b.browser.getLists().fileRows.size() >= bigFolderPresets / 2, state, "the big folder is not shown");
}

// A new instance's start runs in a program of its own, this one started again with this flag and the
// home: the settings are read once per program, by its first processor.
constexpr auto startFlag = "--start-a-new-instance";

double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

// The same with the plug-in window opened on the new instance, as a host opens it with the instance.
constexpr auto startWithWindowFlag = "--start-a-new-instance-with-its-window";

// In the started program: builds the processor as a host builds a new instance (and its window, when
// asked) and prints how long that took on the message thread, as wall time and CPU time in
// milliseconds.
int startANewInstance (const std::string& home, bool withWindow)
{
    bench::ScratchHome::pointHomeAt (home);
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto cpuStart = threadCpuMs();
    double wallMs = 0.0, cpuMs = 0.0;

    {
        PluginProcessor processor;
        const std::unique_ptr<juce::AudioProcessorEditor> window (withWindow ? processor.createEditor() : nullptr);
        wallMs = juce::Time::getMillisecondCounterHiRes() - wallStart;
        cpuMs = threadCpuMs() - cpuStart;
    }

    std::printf ("%.3f %.3f\n", wallMs, cpuMs);
    return 0;
}

// How the settings file stands when a new instance starts: as written, or damaged as a full disk, a
// crash outside the program or a broken copy leaves it.
enum class SettingsForm
{
    whole,
    cutAtAnEighth,
    cutInHalf,
    cutAtSevenEighths,
    withANulInside,
    zeroFilled
};

juce::MemoryBlock settingsBytes (SettingsForm form, const juce::MemoryBlock& whole)
{
    const auto size = whole.getSize();
    const auto* bytes = static_cast<const char*> (whole.getData());

    switch (form)
    {
        case SettingsForm::whole:             return whole;
        case SettingsForm::cutAtAnEighth:     return { bytes, size / 8 };
        case SettingsForm::cutInHalf:         return { bytes, size / 2 };
        case SettingsForm::cutAtSevenEighths: return { bytes, size * 7 / 8 };
        case SettingsForm::zeroFilled:        return juce::MemoryBlock (size, true);
        case SettingsForm::withANulInside:    break;
    }

    auto withNul = whole;
    static_cast<char*> (withNul.getData())[size / 2] = 0;
    return withNul;
}

// Starts a new instance in a program of its own and gives its wall and CPU time, or nothing.
std::optional<std::pair<double, double>> timeANewInstance (bool withWindow)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess started;
    const auto output = started.start (juce::StringArray { program, withWindow ? startWithWindowFlag : startFlag, temporaryHome.path() },
                                       juce::ChildProcess::wantStdOut)
                          ? started.readAllProcessOutput()
                          : juce::String();
    const auto lines = juce::StringArray::fromLines (output.trim());
    const auto times = juce::StringArray::fromTokens (lines[lines.size() - 1], false);

    if (! started.waitForProcessToFinish (120000) || started.getExitCode() != 0 || times.size() != 2)
        return {};

    return std::make_pair (times[0].getDoubleValue(), times[1].getDoubleValue());
}

// Times one new instance's start per iteration, each after prepare (which the clock does not count),
// with its CPU time on the message thread as a counter.
void timeStarts (benchmark::State& state, bool withWindow, const std::function<void()>& prepare)
{
    double cpuMs = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const auto times = timeANewInstance (withWindow);

        if (! times.has_value())
        {
            state.SkipWithError ("the new instance did not start");
            break;
        }

        state.SetIterationTime (times->first / 1000.0);
        cpuMs += times->second;
    }

    state.counters["cpu_ms"] = benchmark::Counter (cpuMs, benchmark::Counter::kAvgIterations);
}

void writeSettingsFile (const juce::MemoryBlock& bytes)
{
    std::ofstream (globalSettingsFile().getFullPathName().toStdString(), std::ios::binary | std::ios::trunc)
        .write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());
}

// A new instance and its window with the settings file of 20,000 stars in the given form, written
// again before each start (a start that finds it damaged sets the damaged file aside and writes
// what it could read).
void startsANewInstanceAndItsWindow (benchmark::State& state, SettingsForm form)
{
    const StarredBigFolder starred (manyStars);
    juce::MemoryBlock whole;

    if (! globalSettingsFile().loadFileAsData (whole))
        std::abort();

    timeStarts (state, true, [&] { writeSettingsFile (settingsBytes (form, whole)); });
}

void startsANewInstance (benchmark::State& state, int stars, int movesCutShort)
{
    const StarredBigFolder starred (stars, movesCutShort);
    timeStarts (state, false, [] {});
}

// A settings file of 370,000 keys (15 MB, under the size a settings file may have), as a crafted file
// may hold them: every key is stored once, each after one lookup.
void startsANewInstanceOnAFileOfManyKeys (benchmark::State& state)
{
    const StarredBigFolder noStars (0);
    juce::PropertySet keys;
    std::map<juce::String, juce::String> many;

    for (int i = 0; i < 370000; ++i)
        many.emplace ("k" + juce::String (i), "v" + juce::String (i));

    keys.getAllProperties().addMap (many);
    const auto text = q19p::writeProperties (keys.getAllProperties());
    writeSettingsFile ({ text.data(), text.size() });
    timeStarts (state, false, [] {});
    changeGlobalSettings ([] (juce::PropertySet& settings) { settings.clear(); });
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
BENCHMARK (clickDeletesAPresetThere)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickStepsFromANewInstance)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickStepsAfterDeletingTheLoadedPreset)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickStepsAfterAnotherInstanceRenamedIt)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickStepsAfterAnotherInstanceMovedIt)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickStepsInASearchListFromANewInstance)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickStepsInASearchListAfterDeletingTheLoadedPreset)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickOpensTheBigFolderFirstTime)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickOpensTheAccentedFolderFirstTime)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickStepsFromAnAccentedNameWithoutAFile)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickStepsAfterDeletingAnAccentedPreset)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (clickStarsAPresetAmongManyStars)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (clickSavesAsANewPresetAmongManyStars)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickRenamesAPresetAmongManyStars)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (clickDeletesAPresetAmongManyStars)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_CAPTURE (clickDropsAPresetOnAFolder, withoutStars, 0)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_CAPTURE (clickDropsAPresetOnAFolder, among20000Stars, manyStars)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_CAPTURE (clickRenamesAFolder, withoutStars, 0)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_CAPTURE (clickRenamesAFolder, among20000Stars, manyStars)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_CAPTURE (refreshesTheLists, withoutStars, 0)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (refreshesTheLists, among20000Stars, manyStars)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (startsANewInstance, withoutStars, 0, 0)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (startsANewInstance, with20000Stars, manyStars, 0)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (startsANewInstance, with20000StarsAndMovesCutShort, manyStars, manyStars)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (startsANewInstanceOnAFileOfManyKeys)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (startsANewInstanceAndItsWindow, with20000StarsWhole, SettingsForm::whole)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (startsANewInstanceAndItsWindow, with20000StarsCutAtAnEighth, SettingsForm::cutAtAnEighth)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (startsANewInstanceAndItsWindow, with20000StarsCutInHalf, SettingsForm::cutInHalf)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (startsANewInstanceAndItsWindow, with20000StarsCutAtSevenEighths, SettingsForm::cutAtSevenEighths)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (startsANewInstanceAndItsWindow, with20000StarsAndANulInside, SettingsForm::withANulInside)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (startsANewInstanceAndItsWindow, with20000StarsZeroFilled, SettingsForm::zeroFilled)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    if (argc == 3 && (std::string (argv[1]) == startFlag || std::string (argv[1]) == startWithWindowFlag))
        return startANewInstance (argv[2], std::string (argv[1]) == startWithWindowFlag);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
