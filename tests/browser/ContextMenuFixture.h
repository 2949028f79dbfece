#pragma once

#include "processor/PresetTestSupport.h"

#include "browser/QVBankBar.h"
#include "browser/QVBankBrowser.h"
#include "editor/PluginEditor.h"
#include "gui-shared/ExternalLauncher.h"
#include "gui-shared/GuiPalette.h"
#include "gui-shared/WindowFit.h"
#include "presetbank/Favourites.h"
#include "support/HeadlessWindow.h"
#include "support/LaunchRecorder.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

namespace presettest
{
// A menu page as lines: "# title", "-" for a separator, else "id text", with " (off)" when disabled.
inline juce::StringArray linesOf (const InlineMenu::Page& page)
{
    juce::StringArray lines;

    for (const auto& item : page)
    {
        const auto inert = item.id == 0 && ! item.enabled;

        if (item.heading)
            lines.add ("# " + item.text + (inert ? "" : " (not inert)"));
        else if (item.separator)
            lines.add (inert ? "-" : "- (not inert)");
        else
            lines.add (juce::String (item.id) + " " + item.text + (item.enabled ? "" : " (off)"));
    }

    return lines;
}

inline juce::StringArray lines (std::initializer_list<const char*> texts)
{
    juce::StringArray result;

    for (const auto* text : texts)
        result.add (text);

    return result;
}

// The open bank browser of a plug-in window in a screenless desktop window, over a bank of A and B
// in the root, Pads/Soft, Pads/Deep/Low and a folder Empty holding only a hidden preset; every
// launch of the desktop's opener is recorded instead of run.
class ContextMenus : public PresetFixture, protected LaunchRecorder
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
        ASSERT_TRUE (q19p::saveFavourites ({}));

        first = writePreset ("A.Q19Preset", { { ParamIDs::trim, 2.0f } });
        second = writePreset ("B.Q19Preset", { { ParamIDs::trim, 4.0f } });
        soft = writePreset ("Pads/Soft.Q19Preset", { { ParamIDs::trim, 1.0f } });
        low = writePreset ("Pads/Deep/Low.Q19Preset", { { ParamIDs::trim, 3.0f } });
        writePreset ("Empty/.Hidden.Q19Preset", { { ParamIDs::trim, 3.0f } });

        processor = makeProcessor();
        editor = std::make_unique<PluginEditor> (*processor);
        host.addAndMakeVisible (*editor);
        editor->getPresetBar()->onToggleBrowser();
        browser().refreshBank();
        ASSERT_TRUE (browser().isVisible());

        const juce::StringArray folders { root.getFullPathName(), inBank ("Empty").getFullPathName(),
                                          inBank ("Pads").getFullPathName(), inBank ("Pads/Deep").getFullPathName() };
        ASSERT_EQ (lists().folders, folders);
    }

    void TearDown() override
    {
        host.removeChildComponent (editor.get());
        editor.reset();
        processor.reset();
        WindowFit::overrideUserArea (std::nullopt);
        q19p::saveFavourites ({});
        juce::ModifierKeys::currentModifiers = {};
        GuiPalette::get() = savedPalette;
        PresetFixture::TearDown();
    }

    QVBankBrowser& browser() { return *editor->getBankBrowser(); }
    BankLists& lists() { return browser().getLists(); }
    BrowserListBox& files() { return browser().getFileList(); }
    CatListBox& cats() { return browser().getFolderList(); }
    InlineMenu& menu() { return editor->getInlineMenu(); }
    juce::StringArray shownMenu() { return menu().isVisible() ? linesOf (menu().getPages()[0]) : juce::StringArray(); }
    juce::String status() { return browser().getStatus().getText(); }
    juce::String loadedPath() { return processor->getCurrentPresetIdentity().path; }
    // What a new instance has loaded before any click: the bank's Default.
    static juce::String startupPath() { return q19p::getDefaultPresetFile().getFullPathName(); }
    int rowOf (const juce::File& file) { return lists().findFileRow (file.getFullPathName()); }

    // Host points of a row of each list, and of each list's empty area below its rows.
    juce::Point<int> fileRowPoint (const juce::File& file)
    {
        return host.getLocalArea (&files(), files().getRowPosition (rowOf (file), true)).getCentre();
    }

    juce::Point<int> catsRowPoint (int row) { return host.getLocalArea (&cats(), cats().getRowPosition (row, true)).getCentre(); }

    static juce::Point<int> belowRows (juce::Component& host, juce::ListBox& list)
    {
        const auto numRows = list.getModel()->getNumRows();
        const auto below = numRows == 0 ? list.getLocalBounds().getCentre()
                                         : list.getRowPosition (numRows - 1, true).getBottomLeft().translated (list.getWidth() / 2, list.getRowHeight() / 2);
        return host.getLocalPoint (&list, below);
    }

    void rightClick (juce::Point<int> at) { host.quickClick (at, juce::ModifierKeys::rightButtonModifier); }

    // Chooses an item of the open menu with the keyboard, as a user would.
    void choose (int id)
    {
        ASSERT_TRUE (menu().isVisible());
        const auto& rows = menu().getPages()[0];

        for (int row = 0; row < (int) rows.size(); ++row)
        {
            if (rows[(size_t) row].id != id || ! rows[(size_t) row].isSelectable())
                continue;

            menu().keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
            while (menu().getSelectedRow() < row)
                menu().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            return;
        }

        FAIL() << "no selectable item " << id;
    }

    const GuiPalette savedPalette = GuiPalette::get();
    HeadlessWindow host { { 0, 0, 1600, 1000 } };
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<PluginEditor> editor;
    juce::File first, second, soft, low;
};
} // namespace presettest
