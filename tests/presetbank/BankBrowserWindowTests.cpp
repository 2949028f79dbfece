// The bank browser as a component: its layout, its looks, and clicks, holds and keys delivered
// through JUCE's mouse and key handling of the real lists.

#include "processor/PresetTestSupport.h"

#include "editor/GuiPalette.h"
#include "editor/InlineMenu.h"
#include "presetbank/Favourites.h"
#include "presetbank/QVBankBar.h"
#include "presetbank/QVBankBrowser.h"
#include "processor/Identifiers.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// Names the component as both the event's target and its originator, stamps the event with the
// current time, and takes the press time and press position from the caller, so a release or drag
// can refer back to an earlier press.
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods, int clicks,
                             juce::Time downTime, juce::Point<float> downPosition)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, juce::Time::getCurrentTime(), downPosition, downTime, clicks, false };
}

// A press and release on a component, as JUCE delivers them; clicks 2 ends with a double-click.
void click (juce::Component& component, juce::Point<float> position, int clicks = 1,
            juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    // One press time goes into every event of the click, so code that compares down times sees a
    // single gesture.
    const auto downTime = juce::Time::getCurrentTime();
    component.mouseDown (mouseEvent (component, position, button, clicks, downTime, position));
    component.mouseUp (mouseEvent (component, position, {}, clicks, downTime, position));

    // A count of 2 stands for the second half of a double-click only. A test that wants the whole
    // gesture sends a click with count 1 first.
    if (clicks == 2)
        component.mouseDoubleClick (mouseEvent (component, position, {}, clicks, downTime, position));
}

// Gives each test three presets whose trims are 2, 4 and 8, so the trim in the processor tells
// which file was loaded. The browser sits in a plain parent component, and the tests hand events
// straight to the components.
class BankBrowserWindow : public PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        // Favourites are stored outside the fixture's objects, so they are emptied before and
        // after each test; otherwise a star set by one test would show up in the next.
        q19p::saveFavourites ({});
        // The palette is shared by the whole program. It is replaced before the browser is built,
        // and TearDown puts the earlier one back.
        GuiPalette::get() = GuiPalette::makeEditorPalette();
        processor = freshProcessor();
        first = writePreset ("A.Q19Preset", { { ParamIDs::trim, 2.0f } });
        second = writePreset ("B.Q19Preset", { { ParamIDs::trim, 4.0f } });
        third = writePreset ("C.Q19Preset", { { ParamIDs::trim, 8.0f } });
        makeBrowser();
    }

    void TearDown() override
    {
        // The browser and its outside catcher are both children of the window, so they are
        // detached first. The browser goes before the processor it was built on.
        window.removeAllChildren();
        browser.reset();
        processor.reset();
        q19p::saveFavourites ({});
        GuiPalette::get() = savedPalette;
        PresetFixture::TearDown();
    }

    // Can be called again within a test to replace the browser while the processor stays the same.
    void makeBrowser()
    {
        window.removeAllChildren();
        browser.reset();
        browser = std::make_unique<QVBankBrowser> (*processor);
        // Collects a name for every load, so a test can count loads; the path of the current
        // preset alone would not reveal a repeated one.
        browser->onPresetLoaded = [this] (const juce::String& name) { loadedNames.add (name); };
        window.setSize (1160, 700);
        // The browser is added hidden and opened last, once it has its parent and its final
        // bounds: the list only has rows on screen when it has a height, and the catcher is placed
        // among the parent's children.
        window.addChildComponent (*browser);
        browser->setBounds (12, 56, 1137, 581);
        browser->setOpen (true);
    }

    juce::Component& rowComponent (const juce::File& file)
    {
        // The row's own component, which JUCE's list creates for each row on screen.
        auto& files = browser->getFileList();
        // Passing true makes the position relative to the list itself, which is the coordinate
        // space getComponentAt expects.
        const auto area = files.getRowPosition (browser->getLists().findFileRow (file.getFullPathName()), true);
        auto* row = files.getComponentAt (area.getCentre());
        EXPECT_TRUE (row != nullptr && row != &files && area.getHeight() > 0);
        // Falls back to the list, so a missing row is reported by the expectation above and does
        // not end in a null dereference.
        return row != nullptr ? *row : files;
    }

    // Row heights follow the browser's scale, so y is derived from the list. An x of 300 is far to
    // the right of the star, whose box covers x from 3 to 21 in a row 24 high.
    juce::Point<float> rowMiddle() const { return { 300.0f, (float) browser->getFileList().getRowHeight() / 2.0f }; }
    juce::Point<float> rowStar() const { return { QVBankBrowser::starBox (browser->getFileList().getRowHeight()).getCentre().toFloat() }; }

    // Empty as long as no preset has been loaded, which the right-click test relies on.
    juce::String loadedPath() { return processor->getCurrentPresetIdentity().path; }
    int rowOf (const juce::File& file) { return browser->getLists().findFileRow (file.getFullPathName()); }

    // Copied while the fixture is constructed, which GoogleTest does before SetUp, so it holds the
    // palette from before the test's own.
    const GuiPalette savedPalette = GuiPalette::get();
    std::unique_ptr<PluginProcessor> processor;
    juce::Component window;
    std::unique_ptr<QVBankBrowser> browser;
    juce::File first, second, third;
    juce::StringArray loadedNames;
};
} // namespace

// The numbers fit together. The folder list ends at 10 + 190 = 200, a gap of 8 leads to the preset
// list at 208, and that ends at 710, leaving a margin of 10. Buttons are 111 wide with gaps of 6,
// so the sixth starts at 10 + 5 * 117 = 595.
TEST_F (BankBrowserWindow, aBrowser720PixelsWideIsLaidOutAtScaleOne)
{
    browser->setBounds (0, 0, 720, 368);
    auto buttons = browser->getActionButtons();

    EXPECT_EQ (browser->getStar().getBounds(), juce::Rectangle<int> (590, 10, 22, 22));
    EXPECT_EQ (browser->getFolderList().getBounds(), juce::Rectangle<int> (10, 38, 190, 246));
    EXPECT_EQ (browser->getFileList().getBounds(), juce::Rectangle<int> (208, 38, 502, 246));
    EXPECT_EQ (browser->getFileList().getRowHeight(), 24);
    EXPECT_EQ (browser->getFolderList().getRowHeight(), 24);
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (10, 334, 111, 24));
    EXPECT_EQ (buttons[1]->getBounds(), juce::Rectangle<int> (127, 334, 111, 24));
    EXPECT_EQ (buttons[5]->getBounds(), juce::Rectangle<int> (595, 334, 111, 24));

    // The joined texts fix the order of the buttons, which ties the bounds checked by index above
    // to particular buttons.
    juce::StringArray texts;
    for (auto* button : buttons)
        texts.add (button->getButtonText());
    EXPECT_EQ (texts.joinIntoString ("|"), "NEW FOLDER|SAVE|SAVE AS|RENAME|DELETE|CLOSE");
}

// A height of 24 gives an inset of 3 and a side of 18, and 7 gives 1 and 5. At 2, an inset of 1 on
// both sides would leave 0, so the side is held at 1.
TEST_F (BankBrowserWindow, theStarBoxOfARowNeverShrinksToNothing)
{
    EXPECT_EQ (QVBankBrowser::starBox (24), juce::Rectangle<int> (3, 3, 18, 18));
    EXPECT_EQ (QVBankBrowser::starBox (7), juce::Rectangle<int> (1, 1, 5, 5));
    EXPECT_EQ (QVBankBrowser::starBox (2), juce::Rectangle<int> (1, 1, 1, 1));
}

TEST_F (BankBrowserWindow, aClickOnARowLoadsItAndADoubleClickAlsoClosesTheBrowser)
{
    click (rowComponent (second), rowMiddle());
    EXPECT_EQ (loadedPath(), second.getFullPathName());
    EXPECT_NEAR (plain (*processor, ParamIDs::trim), 4.0f, 1.0e-4f);
    EXPECT_EQ (loadedNames, juce::StringArray ("B"));
    EXPECT_TRUE (browser->isVisible());

    // Sends the count of 2 without a single click before it, so the load and the closing both come
    // from this one call.
    click (rowComponent (third), rowMiddle(), 2);
    EXPECT_EQ (loadedPath(), third.getFullPathName());
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (BankBrowserWindow, aDoubleClickLoadsOnceAndKeepsTheStateFromBeforeItsFirstPress)
{
    // Loads A first, so the state to go back to has a trim of 2, which differs from B's 4.
    click (rowComponent (first), rowMiddle());
    loadedNames.clear();

    // The same row component receives both clicks, as in a real double-click, where the row stays
    // under the pointer.
    auto& row = rowComponent (second);
    click (row, rowMiddle());
    click (row, rowMiddle(), 2);
    EXPECT_EQ (loadedNames, juce::StringArray ("B")) << "one load for the whole double-click";
    EXPECT_FALSE (browser->isVisible());

    // The first press stores A's state before loading B. A second load of B would overwrite that
    // with B's own state, and the trim would come back as 4 where 2 is expected.
    ASSERT_TRUE (processor->restoreStateBeforeLoad());
    EXPECT_NEAR (plain (*processor, ParamIDs::trim), 2.0f, 1.0e-4f) << "going back returns to A, not to B itself";
}

TEST_F (BankBrowserWindow, aClickOrDoubleClickOnARowsStarStarsItWithoutLoading)
{
    // With A loaded beforehand, a load wrongly started by the star would change the path.
    click (rowComponent (first), rowMiddle());
    click (rowComponent (third), rowStar());

    EXPECT_EQ (loadedPath(), first.getFullPathName());
    // Favourites are stored as paths relative to the bank, not as full paths.
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ("C.Q19Preset"));
    EXPECT_TRUE (browser->getLists().isRowFavourite (rowOf (third)));
    EXPECT_EQ (browser->getHintText(), "\"C\" starred.");

    click (rowComponent (third), rowStar(), 2);
    EXPECT_EQ (loadedPath(), first.getFullPathName()) << "a double-click on the star loads nothing";
    EXPECT_TRUE (browser->isVisible());
}

TEST_F (BankBrowserWindow, aRightClickSelectsARowWithoutLoadingIt)
{
    click (rowComponent (second), rowMiddle(), 1, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (browser->getFileList().getSelectedRow(), rowOf (second));
    // Nothing was loaded before, so an empty path proves that selecting the row did not load it.
    EXPECT_EQ (loadedPath(), "");
}

TEST_F (BankBrowserWindow, cursorKeysInThePresetListLoadEachRowAndOtherKeysPassOn)
{
    auto& files = browser->getFileList();
    // The click selects A's row, the starting point from which the down key reaches B.
    click (rowComponent (first), rowMiddle());

    EXPECT_TRUE (files.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (files.getSelectedRow(), rowOf (second));
    EXPECT_EQ (loadedPath(), second.getFullPathName());

    // Returning false leaves the key unconsumed, so JUCE can offer it to the parent components.
    EXPECT_FALSE (files.keyPressed (juce::KeyPress ('q')));
    EXPECT_EQ (loadedPath(), second.getFullPathName());
}

TEST_F (BankBrowserWindow, holdingASelectedRowActsAsARightClickAndItsReleaseLoadsNothing)
{
    auto& row = rowComponent (second);
    auto& hold = browser->getFileHold();
    click (row, rowMiddle());
    // The first click has already loaded B. Forgetting its file and clearing the names makes a
    // load caused by the later release show up as a new name.
    processor->forgetCurrentPresetFile();
    loadedNames.clear();

    // JUCE hands each event to the row and to the list's mouse listeners.
    const auto downTime = juce::Time::getCurrentTime();
    // Press and release carry the same down time, which is how the hold is matched to its release.
    const auto down = mouseEvent (row, rowMiddle(), juce::ModifierKeys::leftButtonModifier, 1, downTime, rowMiddle());
    const auto up = mouseEvent (row, rowMiddle(), {}, 1, downTime, rowMiddle());
    row.mouseDown (down);
    hold.mouseDown (down);
    ASSERT_TRUE (hold.isPending());
    // Calling the timer directly spares the test the wait.
    hold.timerCallback(); // the second has passed
    EXPECT_TRUE (hold.hasDelivered (downTime));
    // The row hears of the release before the hold does, so the hold must still count as delivered
    // at this point for the row to skip its load.
    row.mouseUp (up);
    hold.mouseUp (up);

    EXPECT_TRUE (loadedNames.isEmpty());
    EXPECT_EQ (browser->getFileList().getSelectedRow(), rowOf (second));
}

TEST_F (BankBrowserWindow, aHoldIsCancelledBySevenPixelsOfDragButNotBySix)
{
    auto& row = rowComponent (first);
    auto& hold = browser->getFileHold();
    const auto start = rowMiddle();

    for (const auto& [distance, stillPending] : { std::pair { 6.0f, true }, std::pair { 7.0f, false } })
    {
        const auto downTime = juce::Time::getCurrentTime();
        hold.mouseDown (mouseEvent (row, start, juce::ModifierKeys::leftButtonModifier, 1, downTime, start));
        // Keeps the original press position, so the distance from the press is exactly 6 or 7
        // pixels.
        hold.mouseDrag (mouseEvent (row, start.translated (distance, 0.0f), juce::ModifierKeys::leftButtonModifier, 1, downTime, start));
        EXPECT_EQ (hold.isPending(), stillPending) << distance;
        // Ends the gesture, so the next distance starts from a fresh press.
        hold.mouseUp (mouseEvent (row, start, {}, 1, downTime, start));
    }
}

TEST_F (BankBrowserWindow, aRightPressOrAPressOnTheScrollBarNeverStartsAHold)
{
    auto& hold = browser->getFileHold();
    auto& files = browser->getFileList();
    const auto now = juce::Time::getCurrentTime();

    hold.mouseDown (mouseEvent (rowComponent (first), rowMiddle(), juce::ModifierKeys::rightButtonModifier, 1, now, rowMiddle()));
    EXPECT_FALSE (hold.isPending());

    auto& scrollBar = files.getVerticalScrollBar();
    // The event names the scroll bar as its component, and that is what sets this press apart from
    // one on a row.
    hold.mouseDown (mouseEvent (scrollBar, {}, juce::ModifierKeys::leftButtonModifier, 1, now, {}));
    EXPECT_FALSE (hold.isPending());
}

TEST_F (BankBrowserWindow, aClickOutsideClosesTheBrowserAndTheNextClicksThereAreSwallowed)
{
    auto& catcher = browser->getOutsideCatcher();
    ASSERT_EQ (catcher.getParentComponent(), &window);
    EXPECT_TRUE (catcher.isVisible());
    // Later children lie in front, so an index one below the browser's puts the catcher over
    // everything else in the window but under the browser.
    EXPECT_EQ (window.getIndexOfChildComponent (&catcher) + 1, window.getIndexOfChildComponent (browser.get()))
        << "the catcher lies directly behind the browser";
    EXPECT_TRUE (catcher.hitTest (5, 5));

    click (catcher, { 5.0f, 5.0f });
    EXPECT_FALSE (browser->isVisible());
    EXPECT_TRUE (catcher.isVisible());
    EXPECT_TRUE (catcher.hitTest (5, 5)) << "clicks in the next 400 ms are swallowed";

    // Moves the deadline one millisecond into the past, so the test need not wait for it.
    catcher.rearmUntil = juce::Time::getMillisecondCounter() - 1;
    EXPECT_FALSE (catcher.hitTest (5, 5));
}

TEST_F (BankBrowserWindow, theFavouritesViewOutlivesTheBrowser)
{
    // The view is chosen in the first browser and read from its replacement, so it has to be kept
    // somewhere that outlives the component.
    browser->getLists().showFavourites();
    makeBrowser();
    EXPECT_EQ (browser->getLists().categoryMode, BankLists::favouritesView);
}

TEST_F (BankBrowserWindow, theFavouritesStarIsDrawnInTheTextOnColourWhileOn)
{
    auto& star = browser->getStar();
    // At 40 by 40, the pixel at (20, 20) lies in the middle of the star.
    star.setBounds (0, 0, 40, 40);

    for (const auto on : { false, true })
    {
        star.setToggleState (on, juce::dontSendNotification);
        const auto image = star.createComponentSnapshot (star.getLocalBounds());
        const auto expected = star.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
        EXPECT_EQ (image.getPixelAt (20, 20).toString(), expected.toString()) << on;
    }
}

TEST_F (BankBrowserWindow, typingInTheSearchFieldListsTheMatchesAndSpacesAloneLeaveTheSearch)
{
    const auto bright = writePreset ("Keys/Bright Keys.Q19Preset", { { ParamIDs::trim, 2.0f } });
    auto& scanner = browser->getScanner();

    // The pass that opening started may predate the new preset: let it end, then run one that sees it.
    for (const auto startAnother : { false, true })
    {
        if (startAnother)
        {
            ASSERT_TRUE (scanner.startPass());
        }

        // The pass runs on another thread, so polling with short sleeps lets it finish. The
        // messages dispatched afterwards let its result arrive on this one.
        while (scanner.isPassRunning())
            juce::Thread::sleep (5);

        dispatchPendingMessages();
    }

    ASSERT_NE (scanner.getBankIndex(), nullptr);
    auto& lists = browser->getLists();
    auto& field = browser->getSearchField();

    // Passing true announces the change through the message queue, so the lists only react once
    // the messages are dispatched. The mixed case shows that matching ignores case.
    field.setText ("BRIGHT keys", true);
    dispatchPendingMessages();
    EXPECT_EQ (lists.categoryMode, BankLists::searchView);
    EXPECT_EQ (lists.fileRows, juce::StringArray (bright.getFullPathName()));
    EXPECT_EQ (lists.folderRowText (1), juce::String::fromUTF8 ("\xe2\x8c\x95  Search (1)"));

    field.setText ("   ", true);
    dispatchPendingMessages();
    EXPECT_EQ (lists.categoryMode, BankLists::folderView);
    EXPECT_EQ (field.getText(), "");
    // A, B and C from the fixture and the new one in Keys: the folder view lists presets from
    // subfolders too.
    EXPECT_EQ (lists.fileRows.size(), 4);
}

// The order of the rows matters. Row 0 switches to the favourites and row 2 back to the folders,
// so when row 1 leaves the view unchanged, the folder view is the one expected.
TEST_F (BankBrowserWindow, aClickOnAFolderListRowShowsItsViewAndHighlightsIt)
{
    auto& cats = browser->getFolderList();
    auto& lists = browser->getLists();
    const auto rowCentre = [&cats] (int row) { return cats.getRowPosition (row, true).getCentre(); };

    // Row 1 leads to the search field and leaves the folder view as it is.
    for (const auto& [row, mode] : { std::pair { 0, BankLists::favouritesView }, std::pair { 2, BankLists::folderView },
                                     std::pair { 1, BankLists::folderView } })
    {
        auto* rowComponent = cats.getComponentAt (rowCentre (row));
        ASSERT_NE (rowComponent, nullptr);
        click (*rowComponent, { 20.0f, 5.0f });
        EXPECT_EQ (lists.categoryMode, mode) << row;
        EXPECT_EQ (cats.getSelectedRow(), row);
        EXPECT_TRUE (lists.folderIsTarget);
    }
}

TEST_F (BankBrowserWindow, thePresetBarTheResizeCornerAndAnOpenMenuStillTakeTheirClicksWhileTheBrowserIsOpen)
{
    QVBankBar bar (*processor, *browser);
    juce::ResizableCornerComponent corner (&window, nullptr);
    window.addAndMakeVisible (bar);
    window.addAndMakeVisible (corner);
    bar.setBounds (100, 10, 400, 30);
    corner.setBounds (1140, 680, 20, 20);
    // Closing and opening again makes the browser open with the bar and the corner already in the
    // window.
    browser->setOpen (false);
    browser->setOpen (true);
    auto& catcher = browser->getOutsideCatcher();

    // The points follow from the bounds: (300, 20) is in the bar, (1150, 690) in the corner, and
    // (300, 50) in the gap between the bar's bottom at 40 and the browser's top at 56.
    EXPECT_FALSE (catcher.hitTest (300, 20)) << "the bar steps through the bank while the browser is open";
    EXPECT_FALSE (catcher.hitTest (1150, 690));
    EXPECT_TRUE (catcher.hitTest (300, 50));

    InlineMenu menu;
    window.addAndMakeVisible (menu);
    // The menu does not cover (300, 50), so the catcher gives way because a menu is open, not
    // because of where the click lands.
    menu.setBounds (600, 100, 200, 200);
    EXPECT_FALSE (catcher.hitTest (300, 50)) << "an open in-window menu takes every click";

    // These three are locals, while the window belongs to the fixture and lives longer, so they
    // are taken out before they are destroyed.
    window.removeChildComponent (&menu);
    window.removeChildComponent (&bar);
    window.removeChildComponent (&corner);
}
