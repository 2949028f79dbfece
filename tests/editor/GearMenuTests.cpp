/*
 * Drives the gear menu of real plug-in windows by mouse and keyboard inside a window that needs no
 * screen. A test opens one or more windows, picks rows by their id, and looks at the page
 * contents, the timed message, the settings or the files that result. Programs are not started:
 * each launch is recorded, and its outcome can be set to a failure. Timers are ticked by hand
 * where the window updates itself on a tick. Settings, the Default preset and the guides folder
 * are shared between tests, so the fixture saves or clears them around each one.
 */
#include "browser/QVBankBar.h"
#include "browser/QVBankBrowser.h"
#include "editor/HelpLineLayout.h"
#include "editor/PluginEditor.h"
#include "gui-shared/ExternalLauncher.h"
#include "gui-shared/WindowFit.h"
#include "presetbank/BankPaths.h"
#include "presetbank/DefaultWindowWidth.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/GuiSettings.h"
#include "presetbank/PresetFile.h"
#include "support/HeadlessWindow.h"
#include "support/LaunchRecorder.h"
#include "support/ProcessorFactory.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
using Item = InlineMenu::Item;

/** Plug-in windows inside a screenless desktop window, with every launch recorded instead of run. */
class GearMenuWindow : public ::testing::Test, protected LaunchRecorder
{
protected:
    void SetUp() override
    {
        // A fixed screen area, so that window sizes do not depend on the machine running the
        // tests.
        WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
        helpLineWas = GuiSettings::helpLineEnabled();
        wheelWas = GuiSettings::wheelEnabled();
        // Read before any window opens, because creating a processor can write the Default. The
        // result tells a missing file from one that has to be put back.
        hadDefault = q19p::getDefaultPresetFile().loadFileAsData (savedDefault);
    }

    void TearDown() override
    {
        // The host must let go of each window before it is destroyed. The windows then go before
        // the processors they were built on.
        for (auto& editor : editors)
            host.removeChildComponent (editor.get());
        editors.clear();
        processors.clear();
        WindowFit::overrideUserArea (std::nullopt);
        GuiSettings::setHelpLineEnabled (helpLineWas);
        GuiSettings::setWheelEnabled (wheelWas);
        guidesFolder().deleteRecursively();
        juce::ModifierKeys::currentModifiers = {};

        // Later windows open at the Default's width: it is put back as it was.
        const auto defaultFile = q19p::getDefaultPresetFile();
        // Deletes recursively because a test may have left a folder where the file belongs. If
        // there was no Default before, none is left behind.
        defaultFile.deleteRecursively();
        if (hadDefault)
            defaultFile.replaceWithData (savedDefault.getData(), savedDefault.getSize());
    }

    // Each window gets its own processor, the last in the list. Windows are held by pointer, so a
    // reference returned here stays good when opening another makes the list grow.
    PluginEditor& open()
    {
        processors.push_back (makeProcessor());
        editors.push_back (std::make_unique<PluginEditor> (*processors.back()));
        auto& editor = *editors.back();
        host.addAndMakeVisible (editor);
        editor.setTopLeftPosition (600 * ((int) editors.size() - 1), 0); // side by side
        return editor;
    }

    // The guides live beside the preset root, not inside it.
    static juce::File guidesFolder() { return q19p::getBankRoot().getSiblingFile ("User Guides"); }

    // A tag ending in _D is the guide for the screen, a bare language tag the one for paper. The
    // few characters written are enough, as the tests need the file to exist and never read it.
    static void installGuide (const juce::String& tag)
    {
        const auto guide = guidesFolder().getChildFile ("Q19 Zarith User Guide-" + tag + ".pdf");
        ASSERT_TRUE (guide.getParentDirectory().createDirectory());
        ASSERT_TRUE (guide.replaceWithText ("%PDF-1.4"));
    }

    // A click on the gear as the window system delivers it.
    void clickGear (PluginEditor& editor)
    {
        auto& gear = editor.getGearButton();
        // The gear's centre is converted to the host's coordinates, so the click lands whatever
        // the window's position or scale.
        host.click (host.getLocalArea (&gear, gear.getLocalBounds()).getCentre());
    }

    // Home, Down, Right: from the first row to the "Manuals" link and through it.
    static void showManuals (InlineMenu& menu)
    {
        // Relies on Manuals being the second selectable row of the first page. A row added before
        // it would make Right act on the wrong one.
        for (const auto key : { juce::KeyPress::homeKey, juce::KeyPress::downKey, juce::KeyPress::rightKey })
            menu.keyPressed (juce::KeyPress (key));
    }

    // The page shown, after a click on the gear.
    const InlineMenu::Page& gearPage (PluginEditor& editor, int page = 0)
    {
        // Always clicks first, so the menu should be closed when this is called. The result refers
        // to the menu's own pages and should be used before the menu is closed or opened again.
        clickGear (editor);
        auto& menu = editor.getInlineMenu();
        if (page > 0)
            showManuals (menu);
        // Expected, not asserted, because an assertion can only leave a function that returns
        // nothing.
        EXPECT_EQ (menu.getPageIndex(), page);
        return menu.getPages()[(size_t) page];
    }

    // Opens the menu from the gear and chooses the row with the keyboard.
    void choose (PluginEditor& editor, int id)
    {
        // Opening comes first, as the rows are made for the state at that moment: a guide
        // installed later would still be shown disabled.
        clickGear (editor);
        auto& menu = editor.getInlineMenu();
        for (int page = 0; page < (int) menu.getPages().size(); ++page)
        {
            const auto& rows = menu.getPages()[(size_t) page];
            for (size_t row = 0; row < rows.size(); ++row)
            {
                // Disabled rows, headings and separators are passed over even when the id matches,
                // so choosing a guide that is not installed ends in the failure below.
                if (rows[row].id != id || ! rows[row].isSelectable())
                    continue;

                // There is one link to follow, so this reaches the second page and no further.
                if (page > 0)
                    showManuals (menu);
                menu.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
                // Compares row numbers instead of counting key presses, so rows that Down skips do
                // no harm. With the German print guide alone installed, its row is number 7
                // although few rows before it can be selected.
                while (menu.getSelectedRow() < (int) row)
                    menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
                menu.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                return;
            }
        }
        // Leaves this helper but not the test, so the checks after a failed choice still run.
        FAIL() << "no selectable row " << id;
    }

    // Declared before the windows so that it is destroyed after them.
    HeadlessWindow host { { 0, 0, 1500, 900 } };
    std::vector<std::unique_ptr<PluginProcessor>> processors;
    std::vector<std::unique_ptr<PluginEditor>> editors;
    bool helpLineWas = false, wheelWas = true;
    juce::MemoryBlock savedDefault;
    bool hadDefault = false;
};

// What a menu row is expected to hold. Links between pages have negative ids, -101 to the manuals
// and -100 back, while headings and separators have 0.
struct Row
{
    int id;
    const char* text;
    bool enabled, ticked;
    const char* hint;
};

void expectRows (const InlineMenu::Page& page, std::initializer_list<Row> rows, const char* state)
{
    // Stops at a different number of rows, since the loop below would otherwise read past the end
    // of a shorter page.
    ASSERT_EQ (page.size(), rows.size()) << state;
    size_t i = 0;
    for (const auto& row : rows)
    {
        // The index moves on before the messages are made, so they count rows from 1.
        const auto& item = page[i++];
        EXPECT_EQ (item.id, row.id) << state << " row " << i;
        EXPECT_EQ (item.text, row.text) << state << " row " << i;
        EXPECT_EQ (item.enabled, row.enabled) << state << " row " << i;
        EXPECT_EQ (item.ticked, row.ticked) << state << " row " << i;
        EXPECT_EQ (item.hint, row.hint) << state << " row " << i;
    }
}
} // namespace

TEST_F (GearMenuWindow, MainPageShowsTheSwitchesAsTheyStandAtEachOpening)
{
    auto& editor = open();

    // All four combinations run in the same window, so a page kept from an earlier opening would
    // show the wrong switch text.
    for (const auto helpOn : { false, true })
    {
        for (const auto wheelOn : { false, true })
        {
            GuiSettings::setHelpLineEnabled (helpOn);
            GuiSettings::setWheelEnabled (wheelOn);
            const auto state = juce::String ("help ") + (helpOn ? "on" : "off") + ", wheel " + (wheelOn ? "on" : "off");

            expectRows (gearPage (editor),
                        { { 1, "About", true, false, "Shows the version of Q19 Zarith." },
                          { -101, "Manuals", true, false, "Lists the one-page summary and the user guides." },
                          { 31, "Mod Keys", true, false, "Shows the key and click moves for the controls." },
                          { 29, "Signal Path", true, false, "Shows the order of the stages, at the default settings." },
                          { 28, helpOn ? "Help line is ON" : "Help line is OFF", true, helpOn, "Shows a help line for the part under the mouse." },
                          { 32, wheelOn ? "Mouse Wheel is ON" : "Mouse Wheel is OFF", true, wheelOn, "Lets the mouse wheel turn the knobs and faders." },
                          { 17, "Open Preset Folder", true, false, "Shows your saved files in the file browser." },
                          { 18, "Set Default Size", true, false, "New instances open at this size." } },
                        state.toRawUTF8());
            EXPECT_TRUE (editor.getGearButton().getToggleState()) << "the gear shows the open menu";
            // Closed so that the next click opens the menu again and builds its rows from the new
            // settings.
            editor.getInlineMenu().close();
        }
    }
}

TEST_F (GearMenuWindow, ManualsPageEnablesTheInstalledGuidesOnly)
{
    auto& editor = open();

    const struct
    {
        // The tags installed for the case. The flags follow the order of the rows: DE alone
        // enables the fourth, EN_D and JA the first and the last.
        std::vector<const char*> installed;
        bool enabled[6]; // EN Dark, EN Print, DE Dark, DE Print, JA Dark, JA Print
    } cases[] {
        { {}, { false, false, false, false, false, false } },
        { { "DE" }, { false, false, false, true, false, false } },
        { { "EN_D", "JA" }, { true, false, false, false, false, true } },
        { { "EN_D", "EN", "DE_D", "DE", "JA_D", "JA" }, { true, true, true, true, true, true } },
    };

    for (const auto& c : cases)
    {
        // Starts each case without guides, since those from the previous one would enable further
        // rows.
        guidesFolder().deleteRecursively();
        for (const auto* tag : c.installed)
            installGuide (tag);

        const auto& page = gearPage (editor, 1);
        const auto e = c.enabled;
        expectRows (page,
                    { { -100, "<  Back", true, false, "Shows the first page again." },
                      { 0, "Manuals", false, false, "" },
                      { 19, "Quick Guides", true, false, "Opens a one-page summary in your web browser." },
                      { 0, "", false, false, "" },
                      { 11, "EN - Dark", e[0], false, e[0] ? "Opens the English user guide, for the screen."
                                                                : "The English user guide for the screen is not installed." },
                      { 4, "EN - Print", e[1], false, e[1] ? "Opens the English user guide, for paper."
                                                                : "The English user guide for paper is not installed." },
                      { 13, "DE - Dark", e[2], false, e[2] ? "Opens the German user guide, for the screen."
                                                                : "The German user guide for the screen is not installed." },
                      { 6, "DE - Print", e[3], false, e[3] ? "Opens the German user guide, for paper."
                                                                : "The German user guide for paper is not installed." },
                      { 15, "JA - Dark", e[4], false, e[4] ? "Opens the Japanese user guide, for the screen."
                                                                : "The Japanese user guide for the screen is not installed." },
                      { 8, "JA - Print", e[5], false, e[5] ? "Opens the Japanese user guide, for paper."
                                                                : "The Japanese user guide for paper is not installed." } },
                    juce::String (c.installed.size()).toRawUTF8());
        // The heading and the separator both have id 0 and cannot be chosen, so these flags are
        // what tells them apart.
        EXPECT_TRUE (page[1].heading);
        EXPECT_TRUE (page[3].separator);
        editor.getInlineMenu().close();
    }
}

TEST_F (GearMenuWindow, GuidesPagesAndFoldersOpenThroughTheDesktopOpenerWithOneArgument)
{
    auto& editor = open();
    installGuide ("DE");
    const auto guide = guidesFolder().getChildFile ("Q19 Zarith User Guide-DE.pdf");

    choose (editor, 6);
    choose (editor, 19);
    // The preset folder has to exist before its row is chosen.
    ASSERT_TRUE (q19p::createBankFolder (q19p::getBankRoot()).wasOk());
    choose (editor, 17);

    // A recorded launch reads as the program, a bar and its argument. The guide's path contains
    // spaces, so an opener that split it would not match the single string expected here.
    const juce::StringArray expected { "xdg-open|" + guide.getFullPathName(),
                                       juce::String ("xdg-open|") + PluginEditor::quickGuideAddress,
                                       "xdg-open|" + q19p::getBankRoot().getFullPathName() };
    EXPECT_EQ (launched, expected);
    EXPECT_TRUE (juce::String (PluginEditor::quickGuideAddress).startsWith ("https://"));
}

TEST_F (GearMenuWindow, WithoutTheDesktopOpenerEachChoiceSaysWhatWasNotOpenedAndWhy)
{
    auto& editor = open();
    installGuide ("EN_D");
    ASSERT_TRUE (q19p::createBankFolder (q19p::getBankRoot()).wasOk());
    // From here on, each launch is still recorded but answers with this failure, whose text must
    // turn up inside the message.
    outcome = juce::Result::fail ("xdg-open is not installed");

    const struct
    {
        int id;
        const char* message;
    } choices[] { { 19, "MANUALS - could not open the quick guide: xdg-open is not installed." },
                  { 11, "MANUALS - could not open that guide: xdg-open is not installed." },
                  { 17, "PRESETS - could not open the preset folder: xdg-open is not installed." } };

    for (const auto& choice : choices)
    {
        choose (editor, choice.id);
        EXPECT_EQ (editor.getTimedMessage(), choice.message) << choice.id;
        // The shortening gives back its input when the text fits, so equality means that nothing
        // was cut at this font and in an area of 341 by 29.
        EXPECT_EQ (HelpLineLayout::shortenedToFit (choice.message, juce::Font (editor.getHelpFontHeight()), 341.0f, 29.0f), choice.message)
            << "drawn whole in the line";
    }
    // A failed launch counts as well: one attempt for each choice and no second try.
    EXPECT_EQ (launched.size(), 3);
}

TEST_F (GearMenuWindow, AClickOnTheAboutWindowsAddressClosesItAndSaysWhenTheAddressCouldNotBeOpened)
{
    auto& editor = open();
    outcome = juce::Result::fail ("xdg-open is not installed");
    const auto message = "ABOUT - could not open the web site: xdg-open is not installed.";

    choose (editor, 1);
    // Choosing the row marks the window as open; it becomes visible on this tick, and the link can
    // be clicked after that.
    editor.timerCallback (PluginEditor::windowTimer); // the window's tick shows it
    ASSERT_TRUE (editor.getAboutWindow().isVisible());
    // The link is found by its type among the children, so the test does not depend on where it is
    // placed.
    juce::Component* link = nullptr;
    for (auto* child : editor.getAboutWindow().getChildren())
        if (dynamic_cast<juce::HyperlinkButton*> (child) != nullptr)
            link = child;
    ASSERT_NE (link, nullptr);

    host.click (host.getLocalArea (link, link->getLocalBounds()).getCentre());
    // Runs what the click has posted to the message queue, so that its effects are there to check.
    dispatchPendingMessages();

    EXPECT_EQ (launched, juce::StringArray { "xdg-open|https://orvane.com" });
    editor.timerCallback (PluginEditor::windowTimer);
    EXPECT_FALSE (editor.getAboutWindow().isVisible());
    EXPECT_EQ (editor.getTimedMessage(), message);
    EXPECT_EQ (HelpLineLayout::shortenedToFit (message, juce::Font (editor.getHelpFontHeight()), 341.0f, 29.0f), message)
        << "drawn whole in the line";
}

TEST_F (GearMenuWindow, AGuideThatWentOrIsNoFileIsReportedMissingAndNotOpened)
{
    auto& editor = open();

    // The guide is gone in the first round, and in the second a folder of the same name stands in
    // its place. An existence check alone would accept that folder.
    for (const auto makeFolder : { false, true })
    {
        installGuide ("EN");
        clickGear (editor); // the row is enabled at opening
        const auto guide = guidesFolder().getChildFile ("Q19 Zarith User Guide-EN.pdf");
        ASSERT_TRUE (guide.deleteFile());
        if (makeFolder)
        {
            ASSERT_TRUE (guide.createDirectory());
        }
        editor.getInlineMenu().close();

        // The item is handled directly because opening the menu again would rebuild the page with
        // this row disabled, and choosing it would fail before reaching the check on the file.
        editor.handleGearMenuItem (4);
        EXPECT_EQ (editor.getTimedMessage(), "MANUALS - that guide is not installed yet.");
        guidesFolder().deleteRecursively();
    }
    // Holds for both rounds together, as the record is not cleared between them.
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (GearMenuWindow, TheSwitchesReachTheSettingsFileAndEveryWindow)
{
    auto& first = open();
    auto& second = open();
    // Both switches start on whatever the stored settings were, so that one choice of each must
    // turn it off.
    GuiSettings::setHelpLineEnabled (true);
    GuiSettings::setWheelEnabled (true);

    choose (first, 28);
    choose (first, 32);
    EXPECT_FALSE (GuiSettings::helpLineEnabled());
    EXPECT_FALSE (GuiSettings::wheelEnabled());

    // The file on disk, read afresh.
    const auto stored = openGlobalSettings();
    // Read through a separate settings object, which shows that the change was written and not
    // just kept in memory.
    EXPECT_EQ (stored->getValue (SettingsKeys::tooltip), "0");
    EXPECT_EQ (stored->getValue (SettingsKeys::wheel), "0");

    // The second window had no part in the change. Its rows 4 and 5 are the two switches, counted
    // from 0.
    const auto& page = gearPage (second);
    EXPECT_EQ (page[4].text, "Help line is OFF");
    EXPECT_FALSE (page[4].ticked);
    EXPECT_EQ (page[5].text, "Mouse Wheel is OFF");
}

TEST_F (GearMenuWindow, EveryMenuFitsTheLogicalAreaAboveTheHelpLineAtAnySize)
{
    auto& editor = open();

    // Half, equal to and twice the logical width of 580. The menu's bounds are in logical units,
    // so the same 580 by 530 area applies at every window width.
    for (const auto width : { 290, 580, 1160 })
    {
        editor.setWidthKeepingAspect (width);

        for (const auto page : { 0, 1 })
        {
            // Called to open the page; the rows it returns are not needed here.
            gearPage (editor, page);
            const auto bounds = editor.getInlineMenu().getBounds();
            EXPECT_TRUE (juce::Rectangle<int> (0, 0, 580, 530).contains (bounds)) << width << " page " << page << " " << bounds.toString();
            EXPECT_EQ (editor.getInlineMenu().getBackdrop().getBounds(), juce::Rectangle<int> (0, 0, 580, 530));
            editor.getInlineMenu().close();
        }
    }
}

TEST_F (GearMenuWindow, TheGearIsLitOnlyWhileItsOwnMenuIsOpen)
{
    auto& editor = open();
    auto& gear = editor.getGearButton();
    const InlineMenu::Page tagMenu { Item { 100, "warm  (1)", true, false, {} } };

    // The browser's menus (TAGS, the context menus) open in the same in-window menu.
    editor.showInlineMenu (*editor.getBankBrowser(), { 0, 0 }, tagMenu, [] (int) {});
    // The gear's light is brought up to date on the tick, so a wrong light would show after it and
    // not before.
    editor.timerCallback (PluginEditor::windowTimer);
    ASSERT_TRUE (editor.getInlineMenu().isVisible());
    EXPECT_FALSE (gear.getToggleState()) << "a menu of the browser does not light the gear";

    editor.getInlineMenu().close();
    clickGear (editor);
    editor.timerCallback (PluginEditor::windowTimer);
    EXPECT_TRUE (gear.getToggleState());

    editor.getInlineMenu().close();
    editor.timerCallback (PluginEditor::windowTimer);
    EXPECT_FALSE (gear.getToggleState());
}

TEST_F (GearMenuWindow, AClickBesideTheMenuClosesItWithoutActing)
{
    auto& editor = open();
    clickGear (editor);
    ASSERT_TRUE (editor.getInlineMenu().isVisible());

    // The window sits at the host's top left, so this point is inside it but beside the menu. The
    // checks that follow make sure the click did not reach a row either.
    host.click ({ 100, 300 });
    EXPECT_FALSE (editor.getInlineMenu().isVisible());
    EXPECT_FALSE (editor.getAboutWindow().isOpen());
    EXPECT_FALSE (editor.getModKeysCard().isVisible());
    editor.timerCallback (PluginEditor::windowTimer);
    EXPECT_FALSE (editor.getGearButton().getToggleState());
}

TEST_F (GearMenuWindow, OverlaysOpenFromTheMenu)
{
    auto& editor = open();

    choose (editor, 29);
    EXPECT_TRUE (editor.getSignalPathOverlay().isVisible());
    // Sent directly as a second choice of the same item, which must work as a switch and hide the
    // overlay.
    editor.handleGearMenuItem (29);
    EXPECT_FALSE (editor.getSignalPathOverlay().isVisible()) << "chosen again it hides";

    choose (editor, 31);
    EXPECT_TRUE (editor.getModKeysCard().isVisible());
    // The card takes the place of the control surface, so the two are never expected to show
    // together. The click below must bring the surface back.
    EXPECT_FALSE (editor.getControlSurface().isVisible());
    host.click ({ 20, 20 });
    EXPECT_FALSE (editor.getModKeysCard().isVisible());
    EXPECT_TRUE (editor.getControlSurface().isVisible());
    EXPECT_TRUE (editor.getGearButton().isVisible());

    choose (editor, 1);
    // Asks whether it is open, not visible, because no tick has run since the choice.
    EXPECT_TRUE (editor.getAboutWindow().isOpen());
}

//==============================================================================
namespace
{
// Reads the file afresh at each call, so documents taken before and after a change are
// independent.
std::unique_ptr<juce::XmlElement> defaultDocument()
{
    return q19p::loadPresetXml (q19p::getDefaultPresetFile());
}

// The document without its width entry, as text.
juce::String withoutWidth (juce::XmlElement document)
{
    // Takes its own copy of the document, so the caller's stays whole. The next child is fetched
    // before the removal, which deletes the current one and its link to the rest.
    for (auto* child = document.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->getStringAttribute ("id") == StateKeys::width)
            document.removeChildElement (child, true);
        child = next;
    }
    return document.toString();
}
} // namespace

TEST_F (GearMenuWindow, SetDefaultSizeChangesTheDefaultsWidthAndNothingElse)
{
    auto& editor = open(); // the processor made sure of the Default
    const auto before = defaultDocument();
    ASSERT_NE (before, nullptr);

    editor.setWidthKeepingAspect (870);
    choose (editor, 18);
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 870);
    EXPECT_EQ (editor.getTimedMessage(), "SIZE - new windows open 870 pixels wide.") << "it says so";
    const auto after = defaultDocument();
    ASSERT_NE (after, nullptr);
    // With the width entries removed the two texts must be identical, so a setting that was
    // changed, added or dropped by the save would show.
    EXPECT_EQ (withoutWidth (*after), withoutWidth (*before));

    // The wide layout stores the normal layout's width.
    editor.setWideLayout (true);
    // The wide layout makes the window wider than 870, so storing the window's actual width would
    // differ from the design width expected below.
    EXPECT_GT (editor.getWidth(), 870);
    editor.handleGearMenuItem (18);
    EXPECT_EQ (q19p::readDefaultWindowWidth(), editor.getDesignWidth());
    editor.setWideLayout (false);
}

TEST_F (GearMenuWindow, SetDefaultSizeSaysSoWhenTheDefaultCannotBeWritten)
{
    auto& editor = open();
    const auto file = q19p::getDefaultPresetFile();
    const auto saved = file.getSiblingFile ("saved-default");
    // The real Default is moved aside, and a folder with its name makes the write fail without any
    // change to access rights.
    ASSERT_TRUE (file.moveFileTo (saved));
    ASSERT_TRUE (file.createDirectory()); // a folder where the Default belongs

    editor.handleGearMenuItem (18);
    EXPECT_EQ (editor.getTimedMessage(), "SIZE - could not write the Default preset. The default size was NOT changed.");
    EXPECT_TRUE (file.isDirectory());

    ASSERT_TRUE (file.deleteRecursively());
    // Put back by the test itself so that no stray copy stays in the preset folder.
    ASSERT_TRUE (saved.moveFileTo (file));
}

TEST_F (GearMenuWindow, SetDefaultSizeOverTheLoadedDefaultIsNotTakenForAChangeFromOutside)
{
    auto& editor = open();
    auto& processor = *processors.back();
    const auto file = q19p::getDefaultPresetFile();
    // Written a while ago, so that the rewrite gets a later time however coarse the file system's clock.
    ASSERT_TRUE (file.setLastModificationTime (file.getLastModificationTime() - juce::RelativeTime::seconds (5)));
    // Makes the Default the loaded preset, with the older file time set above as its reference for
    // later changes.
    processor.setCurrentPresetFile (file, "Default");

    editor.setWidthKeepingAspect (700);
    editor.handleGearMenuItem (18);
    // Asserted first: if nothing had been written, the file would be unchanged and the next check
    // would pass without proving anything.
    ASSERT_EQ (q19p::readDefaultWindowWidth(), 700);
    // The save gives the file a newer time. The processor has to take that time over, or its own
    // write would look like an edit made by another program.
    EXPECT_FALSE (q19p::changedOnDisk (processor.getCurrentPresetPath(), processor.getCurrentPresetTime()));
    EXPECT_EQ (processor.getCurrentPresetName(), "Default");
}
