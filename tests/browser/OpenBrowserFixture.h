#pragma once

#include "processor/PresetTestSupport.h"

#include "browser/BrowserPanels.h"
#include "browser/QVBankBrowser.h"
#include "editor/PluginEditor.h"
#include "gui-shared/GuiPalette.h"
#include "gui-shared/HelpLineHook.h"
#include "support/HeadlessWindow.h"
#include "support/WaitUntil.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace presettest
{
// Runs passes of the browser's background scan until one has seen the bank as it is now: the pass
// that opening started may predate the latest change, so it ends first and another one runs. Each
// result is adopted as the browser's timer adopts it.
inline void scanBankOf (QVBankBrowser& browser)
{
    auto& scanner = browser.getScanner();

    for (const auto startAnother : { false, true })
    {
        // The browser's timer may have started one while the messages ran: it began after the change too.
        if (startAnother)
        {
            ASSERT_TRUE (browser.startScanPass() || scanner.isPassRunning());
        }

        ASSERT_TRUE (waitUntil ([&scanner] { return ! scanner.isPassRunning(); }));

        dispatchPendingMessages();
    }

    ASSERT_NE (scanner.getBankIndex(), nullptr);
}

// Whether search can still list the path: the browser's snapshot holds it and no exclusion hides
// it. On a slow machine the browser's timer may have adopted a snapshot begun after the change;
// that one no longer holds the path, and adopting it ends the exclusion.
inline bool searchStillLists (QVBankBrowser& browser, const juce::String& path)
{
    auto& scanner = browser.getScanner();
    const auto& index = scanner.getBankIndex();
    return index != nullptr && index->find (path) != nullptr && ! scanner.isExcluded (path);
}

// An open browser over a bank of the presets A, B and C, in a desktop window, so that the
// keyboard focus, keys and clicks travel as they do on screen.
class OpenBrowserFixture : public PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        // A window made by an earlier test leaves its help-line switch behind; here the line is on.
        savedHelpLineHook = std::exchange (helpLineEnabledHook(), nullptr);
        GuiPalette::get() = GuiPalette::makeEditorPalette();
        processor = freshProcessor();
        first = writePreset ("A.Q19Preset", { { ParamIDs::trim, 2.0f } });
        second = writePreset ("B.Q19Preset", { { ParamIDs::trim, 4.0f } });
        third = writePreset ("C.Q19Preset", { { ParamIDs::trim, 8.0f } });
        ASSERT_TRUE (q19p::createBankFolder (inBank ("Empty")).wasOk());
        browser = std::make_unique<QVBankBrowser> (*processor);
        showOpen (window, *browser);
    }

    // Puts a browser in a window where the plug-in window places it, and opens it.
    static void showOpen (HeadlessWindow& in, QVBankBrowser& shown)
    {
        in.addChildComponent (shown);
        shown.setBounds (12, 56, 1137, 581);
        shown.setOpen (true);
    }

    void TearDown() override
    {
        window.removeAllChildren();
        browser.reset();
        processor.reset();
        GuiPalette::get() = savedPalette;
        helpLineEnabledHook() = savedHelpLineHook;
        PresetFixture::TearDown();
    }

    void scanBank() { scanBankOf (*browser); }

    // A key as the window receives it: to the focused component, then up its parents.
    bool press (const juce::KeyPress& key) { return window.peer().handleKeyPress (key); }

    juce::String loadedPath() { return processor->getCurrentPresetIdentity().path; }
    int rowOf (const juce::File& file) { return browser->getLists().findFileRow (file.getFullPathName()); }
    bool searchStillLists (const juce::File& file) { return presettest::searchStillLists (*browser, file.getFullPathName()); }
    BrowserListBox& files() { return browser->getFileList(); }
    CatListBox& cats() { return browser->getFolderList(); }
    SearchEditor& search() { return browser->getSearchField(); }
    QVBankBrowser::SavePanel& savePanel() { return browser->getSavePanel(); }
    QVBankBrowser::WarningInlinePanel& warning() { return browser->getWarningPanel(); }
    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    const GuiPalette savedPalette = GuiPalette::get();
    std::function<bool()> savedHelpLineHook;
    std::unique_ptr<PluginProcessor> processor;
    HeadlessWindow window { { 0, 0, 1160, 700 } };
    std::unique_ptr<QVBankBrowser> browser;
    juce::File first, second, third;
};
} // namespace presettest
