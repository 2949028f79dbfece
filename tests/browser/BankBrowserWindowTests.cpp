// The bank browser as a component: its layout, its looks, and clicks, holds and keys delivered
// through JUCE's mouse and key handling of the real lists.

#include "processor/PresetTestSupport.h"

#include "browser/OpenBrowserFixture.h"
#include "browser/QVBankBar.h"
#include "browser/QVBankBrowser.h"
#include "editor/PluginEditor.h"
#include "gui-shared/ColourContrast.h"
#include "gui-shared/GuiPalette.h"
#include "gui-shared/InlineMenu.h"
#include "presetbank/Favourites.h"
#include "presetbank/GlobalSettings.h"
#include "support/FileOpenCounter.h"
#include "support/PendingMessages.h"
#include "support/WaitUntil.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// Positions are in the component's own coordinates. The caller passes the time and place of the
// press, so several events can belong to one press and a drag distance can be measured from it.
// The last argument, JUCE's dragged flag, stays false even for drag events.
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
    // Taken once for the whole sequence: press, release and double-click carry the same down time,
    // which marks them as one press.
    const auto downTime = juce::Time::getCurrentTime();
    component.mouseDown (mouseEvent (component, position, button, clicks, downTime, position));
    // The release carries no button modifiers, so only the press tells a left click from a right
    // one.
    component.mouseUp (mouseEvent (component, position, {}, clicks, downTime, position));

    // With clicks 2 this is still a single press, the second of a double-click. A whole
    // double-click is one call with 1 followed by one call with 2.
    if (clicks == 2)
        component.mouseDoubleClick (mouseEvent (component, position, {}, clicks, downTime, position));
}

// An open browser inside a plain window component, over a bank of three presets whose trims differ
// (2, 4 and 8), so the trim value alone tells which one was loaded. Each load the browser reports
// is added to loadedNames, which makes double loads visible.
class BankBrowserWindow : public PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        // Favourites are stored on disk and the palette is global, so both are set here and put
        // back in TearDown; otherwise stars or colours would leak from one test into the next.
        q19p::saveFavourites ({});
        GuiPalette::get() = GuiPalette::makeEditorPalette();
        processor = freshProcessor();
        first = writePreset ("A.Q19Preset", { { ParamIDs::trim, 2.0f } });
        second = writePreset ("B.Q19Preset", { { ParamIDs::trim, 4.0f } });
        third = writePreset ("C.Q19Preset", { { ParamIDs::trim, 8.0f } });
        // Comes last because the browser needs the processor, and the tests look up the rows of
        // the three files straight after opening.
        makeBrowser();
    }

    void TearDown() override
    {
        // The window only points to its children and does not own them. Detach first, then destroy
        // the browser, and only then the processor it was built on.
        window.removeAllChildren();
        browser.reset();
        processor.reset();
        q19p::saveFavourites ({});
        GuiPalette::get() = savedPalette;
        PresetFixture::TearDown();
    }

    // Also called in the middle of a test to replace the browser while keeping the same processor.
    // What the new browser still knows must therefore have been stored outside the old one.
    void makeBrowser()
    {
        window.removeAllChildren();
        // Resets before constructing: assigning the new object directly would build it while the
        // old browser was still alive.
        browser.reset();
        browser = std::make_unique<QVBankBrowser> (*processor);
        browser->onPresetLoaded = [this] (const juce::String& name) { loadedNames.add (name); };
        window.setSize (1160, 700);
        // Adds the browser without showing it, so that setOpen is what makes it visible.
        window.addChildComponent (*browser);
        // About 1.58 times the 720 by 368 of the layout test, so rows are not 24 high here;
        // positions inside a row are worked out from the list's real row height.
        browser->setBounds (12, 56, 1137, 581);
        browser->setOpen (true);
    }

    // The row must be on screen, since JUCE's list has components only for visible rows. If none
    // is found the expectation fails and the list itself is returned, which lets the test report
    // the failure instead of following a null pointer. Fetch it again after the list's contents
    // change, because JUCE reuses row components.
    juce::Component& rowComponent (const juce::File& file)
    {
        // The row's own component, which JUCE's list creates for each row on screen.
        auto& files = browser->getFileList();
        const auto area = files.getRowPosition (browser->getLists().findFileRow (file.getFullPathName()), true);
        auto* row = files.getComponentAt (area.getCentre());
        EXPECT_TRUE (row != nullptr && row != &files && area.getHeight() > 0);
        return row != nullptr ? *row : files;
    }

    // 300 pixels from the left is well past the star's square at the row's start, so a click here
    // means the preset and not its star.
    juce::Point<float> rowMiddle() const { return { 300.0f, (float) browser->getFileList().getRowHeight() / 2.0f }; }
    juce::Point<float> rowStar() const { return { QVBankBrowser::starBox (browser->getFileList().getRowHeight()).getCentre().toFloat() }; }

    // Empty while no preset has been loaded, which tests use to show that nothing was loaded.
    juce::String loadedPath() { return processor->getCurrentPresetIdentity().path; }
    int rowOf (const juce::File& file) { return browser->getLists().findFileRow (file.getFullPathName()); }

    // Initialised when the fixture is constructed, before SetUp replaces the global palette.
    const GuiPalette savedPalette = GuiPalette::get();
    // Declared before the browser, so that even plain member destruction, which runs in reverse,
    // ends the browser first.
    std::unique_ptr<PluginProcessor> processor;
    juce::Component window;
    std::unique_ptr<QVBankBrowser> browser;
    juce::File first, second, third;
    juce::StringArray loadedNames;
};
} // namespace

// The numbers fit together: the folder list ends at 10 + 190 = 200, an 8 pixel gap follows, and
// the preset list runs from 208 to 710, leaving the same margin of 10 on the right. Six buttons
// with five gaps of 6 share 700 pixels: (700 - 30) / 6 is cut to 111, so each starts 117 after the
// one before and the last at 10 + 5 * 117 = 595.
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

    juce::StringArray texts;
    for (auto* button : buttons)
        texts.add (button->getButtonText());
    // This order also fixes the indices: other tests reach CLOSE as button 5.
    EXPECT_EQ (texts.joinIntoString ("|"), "NEW FOLDER|SAVE|SAVE AS|RENAME|DELETE|CLOSE");
}

// The side is the row height less a margin on both sides. For 24 that is 24 - 2 * 3 = 18 and for 7
// it is 7 - 2 * 1 = 5. For 2 it would be 2 - 2 * 1 = 0, so the side is held at 1 and there is
// still something to hit.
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
    // The path only shows which preset is current; the trim shows that its values reached the
    // parameters.
    EXPECT_NEAR (plain (*processor, ParamIDs::trim), 4.0f, 1.0e-4f);
    EXPECT_EQ (loadedNames, juce::StringArray ("B"));
    EXPECT_TRUE (browser->isVisible());

    click (rowComponent (third), rowMiddle(), 2);
    EXPECT_EQ (loadedPath(), third.getFullPathName());
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (BankBrowserWindow, aDoubleClickLoadsOnceAndKeepsTheStateFromBeforeItsFirstPress)
{
    // Loads A first, so that there is a known state, trim 2, to go back to.
    click (rowComponent (first), rowMiddle());
    loadedNames.clear();

    // Both presses go to the same row component, as in a real double-click.
    auto& row = rowComponent (second);
    click (row, rowMiddle());
    click (row, rowMiddle(), 2);
    EXPECT_EQ (loadedNames, juce::StringArray ("B")) << "one load for the whole double-click";
    EXPECT_FALSE (browser->isVisible());

    // A second load on the second press would have stored B's own state as the one to return to,
    // and this would then give 4 instead of 2.
    ASSERT_TRUE (processor->restoreStateBeforeLoad());
    EXPECT_NEAR (plain (*processor, ParamIDs::trim), 2.0f, 1.0e-4f) << "going back returns to A, not to B itself";
}

TEST_F (BankBrowserWindow, aClickOrDoubleClickOnARowsStarStarsItWithoutLoading)
{
    // With A loaded beforehand, an unwanted load of C would change the path.
    click (rowComponent (first), rowMiddle());
    click (rowComponent (third), rowStar());

    EXPECT_EQ (loadedPath(), first.getFullPathName());
    // Favourites are stored by their path inside the bank, not by their full path.
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ("C.Q19Preset"));
    EXPECT_TRUE (browser->getLists().isRowFavourite (rowOf (third)));
    EXPECT_EQ (browser->getHintText(), "\"C\" starred.");

    click (rowComponent (third), rowStar(), 2);
    EXPECT_EQ (loadedPath(), first.getFullPathName()) << "a double-click on the star loads nothing";
    EXPECT_TRUE (browser->isVisible());
}

// With many stars every reading of the settings file is felt: each of these reads it once, and the
// stars the rows and the Favorites count show are the ones that reading found.
TEST_F (BankBrowserWindow, aStarClickARefreshAndTheFavoritesRowEachReadTheSettingsFileOnce)
{
    // Saved and refreshed before the counter exists, so these accesses are not counted.
    ASSERT_TRUE (q19p::saveFavourites ({ "A.Q19Preset" }));
    browser->refreshBank();
    auto& cats = browser->getFolderList();
    FileOpenCounter opens (globalSettingsFile());

    // The order matters, as each action starts from the state the last one left. Starring C gives
    // A and C, the click on row 0 lists both, and the star clicked on A in that view takes A out
    // again, leaving only C for the checks at the end. The rows are looked up inside the lambdas
    // because their places change with the view.
    const std::pair<const char*, std::function<void()>> actions[] = {
        { "a star clicked in the folder view", [&] { click (rowComponent (third), rowStar()); } },
        { "a refresh in the folder view", [&] { browser->refreshBank(); } },
        { "a click on the Favorites row", [&] { click (*cats.getComponentAt (cats.getRowPosition (0, true).getCentre()), { 20.0f, 5.0f }); } },
        { "a star clicked in the favourites view", [&] { click (rowComponent (first), rowStar()); } },
        { "a refresh in the favourites view", [&] { browser->refreshBank(); } },
    };

    for (const auto& [what, action] : actions)
    {
        // Drops what was counted since the last check, including the read by loadFavourites at the
        // end of the previous round.
        opens.take();
        action();
        // Runs posted work before counting, so that a read put off to a message is counted with
        // its action.
        dispatchPendingMessages();
        EXPECT_EQ (opens.take(), 1) << what;
        EXPECT_EQ (browser->getLists().getFavourites(), q19p::loadFavourites()) << what;
    }

    EXPECT_EQ (browser->getLists().categoryMode, BankLists::favouritesView);
    EXPECT_EQ (browser->getLists().fileRows, juce::StringArray (third.getFullPathName()));
}

// Nothing has been loaded in this test, so an empty path proves that selecting the row did not
// load it.
TEST_F (BankBrowserWindow, aRightClickSelectsARowWithoutLoadingIt)
{
    click (rowComponent (second), rowMiddle(), 1, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (browser->getFileList().getSelectedRow(), rowOf (second));
    EXPECT_EQ (loadedPath(), "");
}

TEST_F (BankBrowserWindow, cursorKeysInThePresetListLoadEachRowAndOtherKeysPassOn)
{
    auto& files = browser->getFileList();
    click (rowComponent (first), rowMiddle());

    // The click left the selection on A, so one step down selects B, and the change of selection
    // alone loads it.
    EXPECT_TRUE (files.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (files.getSelectedRow(), rowOf (second));
    EXPECT_EQ (loadedPath(), second.getFullPathName());

    // Returning false hands the key on to whoever is next in line, instead of swallowing it in the
    // list.
    EXPECT_FALSE (files.keyPressed (juce::KeyPress ('q')));
    EXPECT_EQ (loadedPath(), second.getFullPathName());
}

// The row is clicked first because JUCE's list handles a press on an already selected row at the
// release. That is the case in which letting go after a hold could load the preset.
TEST_F (BankBrowserWindow, holdingASelectedRowActsAsARightClickAndItsReleaseLoadsNothing)
{
    auto& row = rowComponent (second);
    auto& hold = browser->getFileHold();
    click (row, rowMiddle());
    // Forgets the file and clears the names left by the first click, so that a load caused by the
    // release would show.
    processor->forgetCurrentPresetFile();
    loadedNames.clear();

    // JUCE hands each event to the row and to the list's mouse listeners.
    const auto downTime = juce::Time::getCurrentTime();
    // Press and release share one down time, by which the hold is later asked whether it has
    // already acted on this very press.
    const auto down = mouseEvent (row, rowMiddle(), juce::ModifierKeys::leftButtonModifier, 1, downTime, rowMiddle());
    const auto up = mouseEvent (row, rowMiddle(), {}, 1, downTime, rowMiddle());
    row.mouseDown (down);
    hold.mouseDown (down);
    ASSERT_TRUE (hold.isPending());
    // Calling the timer's callback directly stands for the wait, so the test neither sleeps nor
    // depends on the machine's speed.
    hold.timerCallback(); // the second has passed
    EXPECT_TRUE (hold.hasDelivered (downTime));
    // The row gets its release before the hold does, so the hold must still remember that it has
    // acted when the row asks.
    row.mouseUp (up);
    hold.mouseUp (up);

    EXPECT_TRUE (loadedNames.isEmpty());
    EXPECT_EQ (browser->getFileList().getSelectedRow(), rowOf (second));
}

// The distance is that between the event's position and its down position. A small shake of the
// hand of up to 6 pixels keeps the hold waiting; 7 ends it.
TEST_F (BankBrowserWindow, aHoldIsCancelledBySevenPixelsOfDragButNotBySix)
{
    auto& row = rowComponent (first);
    auto& hold = browser->getFileHold();
    const auto start = rowMiddle();

    for (const auto& [distance, stillPending] : { std::pair { 6.0f, true }, std::pair { 7.0f, false } })
    {
        const auto downTime = juce::Time::getCurrentTime();
        hold.mouseDown (mouseEvent (row, start, juce::ModifierKeys::leftButtonModifier, 1, downTime, start));
        hold.mouseDrag (mouseEvent (row, start.translated (distance, 0.0f), juce::ModifierKeys::leftButtonModifier, 1, downTime, start));
        EXPECT_EQ (hold.isPending(), stillPending) << distance;
        // Ends this press, so that the second distance starts from a fresh one.
        hold.mouseUp (mouseEvent (row, start, {}, 1, downTime, start));
    }
}

TEST_F (BankBrowserWindow, aRightPressOrAPressOnTheScrollBarNeverStartsAHold)
{
    auto& hold = browser->getFileHold();
    auto& files = browser->getFileList();
    const auto now = juce::Time::getCurrentTime();

    // A right press already is what a hold stands for, so it must not start one as well.
    hold.mouseDown (mouseEvent (rowComponent (first), rowMiddle(), juce::ModifierKeys::rightButtonModifier, 1, now, rowMiddle()));
    EXPECT_FALSE (hold.isPending());

    auto& scrollBar = files.getVerticalScrollBar();
    // A left press would start a hold on a row; here the event names the scroll bar as its
    // component.
    hold.mouseDown (mouseEvent (scrollBar, {}, juce::ModifierKeys::leftButtonModifier, 1, now, {}));
    EXPECT_FALSE (hold.isPending());
}

TEST_F (BankBrowserWindow, aClickOutsideClosesTheBrowserAndTheNextClicksThereAreSwallowed)
{
    auto& catcher = browser->getOutsideCatcher();
    // The catcher is a sibling of the browser in the window, not its child, since it has to
    // receive clicks that fall outside the browser's bounds.
    ASSERT_EQ (catcher.getParentComponent(), &window);
    EXPECT_TRUE (catcher.isVisible());
    EXPECT_EQ (window.getIndexOfChildComponent (&catcher) + 1, window.getIndexOfChildComponent (browser.get()))
        << "the catcher lies directly behind the browser";
    EXPECT_TRUE (catcher.hitTest (5, 5));

    // Read before the click, so the time the click itself takes can only lengthen the measured
    // span and never make the check fail.
    const auto clickedAt = juce::Time::getMillisecondCounter();
    click (catcher, { 5.0f, 5.0f });
    EXPECT_FALSE (browser->isVisible());
    // It has to stay visible after the browser closes, or it could not swallow the clicks that
    // follow.
    EXPECT_TRUE (catcher.isVisible());
    // The millisecond counter is unsigned and wraps. Subtracting first and then casting keeps the
    // span right across the wrap: from 0xFFFFFF00 to 0x00000090 gives 0x190, which is 400.
    EXPECT_GE ((juce::int32) (catcher.rearmUntil - clickedAt), 400) << "clicks in the next 400 ms are swallowed";

    // The swallowing itself, at a moment inside that time and one after it, whatever the machine's load.
    catcher.rearmUntil = juce::Time::getMillisecondCounter() + 60 * 1000;
    EXPECT_TRUE (catcher.hitTest (5, 5));
    // Once the time is past, hitTest refuses the point and clicks reach whatever lies beneath,
    // although the catcher is still visible.
    catcher.rearmUntil = juce::Time::getMillisecondCounter() - 1;
    EXPECT_FALSE (catcher.hitTest (5, 5));
}

TEST_F (BankBrowserWindow, theFavouritesViewOutlivesTheBrowser)
{
    browser->getLists().showFavourites();
    // Only the processor and the stored files are carried over to the new browser, so the view
    // must have been kept outside the old one.
    makeBrowser();
    EXPECT_EQ (browser->getLists().categoryMode, BankLists::favouritesView);
}

TEST_F (BankBrowserWindow, theFavouritesStarIsDrawnInTheTextOnColourWhileOn)
{
    auto& star = browser->getStar();
    // Gives the button a known size, so that (20, 20) is the middle of the star.
    star.setBounds (0, 0, 40, 40);

    for (const auto on : { false, true })
    {
        // Changes the look only; without a notification no listener acts on the toggle.
        star.setToggleState (on, juce::dontSendNotification);
        const auto image = star.createComponentSnapshot (star.getLocalBounds());
        const auto expected = star.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
        // Compared as text so that a failure prints readable colours.
        EXPECT_EQ (image.getPixelAt (20, 20).toString(), expected.toString()) << on;
    }
}

TEST_F (BankBrowserWindow, theFavouritesFilterIsLitWhileOnAndDarkWhileOff)
{
    auto& star = browser->getStar();
    star.setBounds (0, 0, 40, 40);

    // Sets the state and draws the button anew for each sample. In the 40 by 40 button (20, 20)
    // lies on the star and (4, 20) on the button's face beside it.
    const auto brightness = [&star] (bool on, int x, int y)
    {
        star.setToggleState (on, juce::dontSendNotification);
        return star.createComponentSnapshot (star.getLocalBounds()).getPixelAt (x, y).getPerceivedBrightness();
    };

    const auto offStar = brightness (false, 20, 20), offButton = brightness (false, 4, 20);
    const auto onStar = brightness (true, 20, 20), onButton = brightness (true, 4, 20);
    EXPECT_LT (offStar, offButton) << "off: a dark star on the button";
    // The margin of 0.3 asks for a difference that is easy to see, not merely one that can be
    // measured.
    EXPECT_GT (onStar, onButton + 0.3f) << "on: a lit star in a dark well";
    EXPECT_GT (onStar, offStar + 0.3f);
}

TEST_F (BankBrowserWindow, aStarredRowsStarIsLitInAWarmColourAndAnEmptyOneIsHollow)
{
    juce::String message;
    ASSERT_TRUE (q19p::toggleFavourite (third, message)) << message;
    // The star was set in the stored favourites behind the lists' back, so they have to read them
    // again before painting.
    browser->getLists().reloadFavourites();

    // With rows 24 high the star's square is (3, 3, 18, 18): its centre is (12, 12).
    const auto starCentre = [this] (const juce::File& file)
    {
        // The image starts out fully transparent, so an alpha of 0 at the star's centre means that
        // nothing was painted there.
        juce::Image row (juce::Image::ARGB, 300, 24, true);
        juce::Graphics g (row);
        // Painted as unselected, so that no selection fill hides whether the star itself is
        // hollow.
        browser->paintListBoxItem (rowOf (file), g, 300, 24, false);
        return row.getPixelAt (12, 12);
    };

    const auto starred = starCentre (third);
    EXPECT_EQ (starred.getAlpha(), 255);
    // Warm is taken as red exceeding blue by more than half of the 0 to 255 range.
    EXPECT_GT ((int) starred.getRed() - (int) starred.getBlue(), 128) << starred.toString();
    EXPECT_EQ (starCentre (first).getAlpha(), 0) << "an empty star is only an outline";
}

TEST_F (BankBrowserWindow, theLitRowsOfTheFolderListReadOnTheirFillSelectedOrNot)
{
    juce::String message;
    ASSERT_TRUE (q19p::toggleFavourite (third, message)) << message;
    browser->getLists().reloadFavourites();
    // A star and a running search give both special rows, Favorites and Search, something to light
    // up for.
    browser->getSearchField().setText ("B", true);
    dispatchPendingMessages();
    ASSERT_EQ (browser->getLists().categoryMode, BankLists::searchView);

    // The strongest contrast of the row's text to its fill, as the list paints the row.
    const auto textContrast = [this] (int row, bool selected)
    {
        juce::Image shown (juce::Image::RGB, 300, 24, false);
        juce::Graphics g (shown);
        // Lays down a palette colour first, so that parts the row leaves unpainted still have a
        // defined background.
        g.fillAll (GuiPalette::get()[5]);
        browser->getFolderList().getModel()->paintListBoxItem (row, g, 300, 24, selected);
        // The corner pixel is clear of the text and so stands for the fill.
        const auto fill = shown.getPixelAt (1, 1);
        // 1 is the contrast of a colour with itself, the lowest there is. Smoothed edges of
        // letters lie between text and fill, so the maximum over all pixels finds the text at its
        // full colour.
        auto strongest = 1.0f;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                strongest = std::max (strongest, ColourContrast::ratio (fill, shown.getPixelAt (x, y)));
        return strongest;
    };

    // Checks four pictures: the Favorites row and the Search row, each selected and not.
    for (const int row : { 0, QVBankBrowser::searchRow })
        for (const bool selected : { false, true })
            EXPECT_GE (textContrast (row, selected), ColourContrast::readable) << "row " << row << (selected ? ", selected" : "");
}

TEST_F (BankBrowserWindow, typingInTheSearchFieldListsTheMatchesAndSpacesAloneLeaveTheSearch)
{
    const auto bright = writePreset ("Keys/Bright Keys.Q19Preset", { { ParamIDs::trim, 2.0f } });
    scanBankOf (*browser);
    auto& lists = browser->getLists();
    auto& field = browser->getSearchField();
    auto& cats = browser->getFolderList();
    // Remembered so that the end of the test can check that leaving the search returns to this
    // row. It must be at least viewRows, since the rows before that are views and not folders.
    const auto folderRow = cats.getSelectedRow();
    ASSERT_GE (folderRow, BankLists::viewRows);

    // Typed in another mix of cases than the file name, so a match shows that case is ignored.
    field.setText ("BRIGHT keys", true);
    dispatchPendingMessages();
    EXPECT_EQ (lists.categoryMode, BankLists::searchView);
    EXPECT_EQ (lists.fileRows, juce::StringArray (bright.getFullPathName()));
    EXPECT_EQ (lists.folderRowText (1), juce::String::fromUTF8 ("\xe2\x8c\x95  Search (1)"));
    EXPECT_EQ (cats.getSelectedRow(), QVBankBrowser::searchRow) << "the folder list shows where the rows come from";

    // Blanks alone count as no search: the field is emptied as well, so no invisible text is left
    // in it.
    field.setText ("   ", true);
    dispatchPendingMessages();
    EXPECT_EQ (lists.categoryMode, BankLists::folderView);
    EXPECT_EQ (field.getText(), "");
    // A, B and C plus the preset in Keys: the folder view also lists the presets of folders
    // further down.
    EXPECT_EQ (lists.fileRows.size(), 4);
    EXPECT_EQ (cats.getSelectedRow(), folderRow) << "back to the folder shown before";
}

// The rows are taken in the order 0, 2, 1, so that the folder view is showing when row 1 is
// clicked and can be seen to stay.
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
        // A click in the folder list also makes the folder the target, whichever row was hit.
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
    // Closes and opens the browser again with the bar and the corner already in the window, as
    // they are in use.
    browser->setOpen (false);
    browser->setOpen (true);
    auto& catcher = browser->getOutsideCatcher();

    // In window coordinates (300, 20) lies on the bar, (1150, 690) on the corner, and (300, 50)
    // just under the bar but above the browser's top at 56.
    EXPECT_FALSE (catcher.hitTest (300, 20)) << "the bar steps through the bank while the browser is open";
    EXPECT_FALSE (catcher.hitTest (1150, 690));
    EXPECT_TRUE (catcher.hitTest (300, 50));

    InlineMenu menu;
    window.addAndMakeVisible (menu);
    menu.setBounds (600, 100, 200, 200);
    // The same point was caught a moment ago and lies outside the menu's own bounds, so it is the
    // menu's presence that turns the catcher off and not its place.
    EXPECT_FALSE (catcher.hitTest (300, 50)) << "an open in-window menu takes every click";

    window.removeChildComponent (&menu);
    window.removeChildComponent (&bar);
    window.removeChildComponent (&corner);
}

//============================================================================== The preset bar
namespace
{
// The bar over the fixture's browser, stepping and toggling it the way the window wires them.
class PresetBar : public BankBrowserWindow
{
protected:
    void SetUp() override
    {
        BankBrowserWindow::SetUp();
        // The base SetUp has to run first, as it makes the processor and the browser the bar is
        // built on.
        bar = std::make_unique<QVBankBar> (*processor, *browser);
        // Steps and toggles go into one list, so a test can check their order against each other.
        bar->onStep = [this] (int step) { steps.add (juce::String (step)); };
        bar->onToggleBrowser = [this] { steps.add ("toggle"); };
        bar->setBounds (0, 0, 656, 38);
    }

    void TearDown() override
    {
        // The bar goes before the browser and processor it was given.
        bar.reset();
        BankBrowserWindow::TearDown();
    }

    std::unique_ptr<QVBankBar> bar;
    juce::StringArray steps;
};
} // namespace

TEST_F (PresetBar, theArrowsAndTheNameBoxAreLaidOutFromTheBarsHeight)
{
    // Arrow width and gap follow from the height, and the name box takes the rest: 36 + 4 + 576 +
    // 4 + 36 = 656. At twice the size the gap comes to 7, giving 72 + 7 + 1154 + 7 + 72 = 1312.
    // When space runs out the name goes first, then the right arrow (50 - 36 = 14), and widths
    // stop at 0 instead of turning negative.
    const struct
    {
        int width, height;
        juce::Rectangle<int> left, name, right;
    } cases[] = {
        { 656, 38, { 0, 0, 36, 38 }, { 40, 0, 576, 38 }, { 620, 0, 36, 38 } },
        { 1312, 76, { 0, 0, 72, 76 }, { 79, 0, 1154, 76 }, { 1240, 0, 72, 76 } },
        { 50, 38, { 0, 0, 36, 38 }, { 40, 0, 0, 38 }, { 36, 0, 14, 38 } },
        { 20, 38, { 0, 0, 20, 38 }, { 24, 0, 0, 38 }, { 20, 0, 0, 38 } }, // only the left arrow
    };

    for (const auto& k : cases)
    {
        bar->setSize (k.width, k.height);
        EXPECT_EQ (bar->getLeftArrowArea(), k.left) << k.width;
        EXPECT_EQ (bar->getNameArea(), k.name) << k.width;
        EXPECT_EQ (bar->getRightArrowArea(), k.right) << k.width;
    }
}

// At 656 wide, x 10 is on the left arrow, 640 on the right one, 300 on the name and 38 in the gap.
// The right click on the name and the click in the gap leave no entry, so eight clicks give six.
TEST_F (PresetBar, arrowsStepWithAnyButtonAndTheNameTogglesTheBrowserOnALeftClickOnly)
{
    const auto right = juce::ModifierKeys::rightButtonModifier;
    click (*bar, { 10.0f, 19.0f });
    click (*bar, { 640.0f, 19.0f });
    click (*bar, { 10.0f, 19.0f }, 1, right);
    click (*bar, { 300.0f, 19.0f }, 1, right);
    click (*bar, { 300.0f, 19.0f });
    click (*bar, { 38.0f, 19.0f }); // between the left arrow and the name box
    click (*bar, { 640.0f, 19.0f });
    // This sends press, release and double-click but adds a single step: the press steps, and the
    // double-click event must not step again.
    click (*bar, { 640.0f, 19.0f }, 2); // the second press of a double click steps again

    EXPECT_EQ (steps.joinIntoString (" "), "-1 1 -1 toggle 1 1");
}

TEST_F (PresetBar, aLongNameIsCutSoThatTheDeletedMarkStaysReadable)
{
    const auto font = juce::Font (26.0f);
    const auto umlauts = juce::String::fromUTF8 ("\xc3\x84\xc3\x96\xc3\x9c");

    // The second name is made of letters that take two bytes each in UTF-8, which would show a cut
    // made by bytes instead of characters.
    for (const auto& name : { juce::String ("A very long preset name that never fits the bar"), juce::String::repeatedString (umlauts, 20) })
    {
        const auto width = font.getStringWidthFloat ("A very long name");
        const auto deleted = QVBankBar::textToDraw (name, true, font, width);

        EXPECT_TRUE (deleted.endsWith ("... (deleted)")) << deleted;
        EXPECT_LE (font.getStringWidthFloat (deleted), width);
        // The ending "... (deleted)" has 13 characters; what stands before it must be an unchanged
        // start of the name.
        EXPECT_TRUE (name.startsWith (deleted.dropLastCharacters (13))) << "whole characters are dropped from the end";
        // Taking off 12 instead of 13 keeps one more character of the name. If 5 were kept, the
        // text has 18 characters and 18 - 12 = 6, and with those 6 the text must be too wide.
        EXPECT_GT (font.getStringWidthFloat (name.substring (0, deleted.length() - 12) + "... (deleted)"), width)
            << "no more is dropped than needed";
        EXPECT_EQ (QVBankBar::textToDraw (name, false, font, width), name) << "without the mark the ellipsis of the text cuts it";
    }

    EXPECT_EQ (QVBankBar::textToDraw ("Warm", true, font, 1000.0f), "Warm (deleted)");
    // Even when the ending alone is wider than the space it is kept whole, since the mark matters
    // more than the name.
    EXPECT_EQ (QVBankBar::textToDraw ("Warm", true, font, 1.0f), "... (deleted)") << "the name may shrink to nothing";
}

TEST_F (PresetBar, theMissingMarkFollowsTheLoadedPresetsFileOnDisk)
{
    // The mark is worked out by checkDeleted and only read by hasMissingMark, so each change on
    // disk below needs a new check before it shows.
    bar->checkDeleted();
    EXPECT_FALSE (bar->hasMissingMark()) << "no current preset, no missing preset";

    browser->getLoader().loadPresetAt (rowOf (second), false);
    bar->checkDeleted();
    EXPECT_FALSE (bar->hasMissingMark());

    ASSERT_TRUE (second.deleteFile());
    bar->checkDeleted();
    EXPECT_TRUE (bar->hasMissingMark()) << "removed outside the plug-in";

    // Something exists at the path again, so a test for mere existence would wrongly clear the
    // mark.
    ASSERT_TRUE (second.createDirectory().wasOk());
    bar->checkDeleted();
    EXPECT_TRUE (bar->hasMissingMark()) << "a folder at the path is no preset";

    ASSERT_TRUE (second.deleteRecursively());
    writePreset ("B.Q19Preset", { { ParamIDs::trim, 4.0f } });
    bar->checkDeleted();
    EXPECT_FALSE (bar->hasMissingMark()) << "put back";

    // Forgotten first and deleted afterwards, so the missing file no longer concerns the bar.
    processor->forgetCurrentPresetFile();
    ASSERT_TRUE (second.deleteFile());
    bar->checkDeleted();
    EXPECT_FALSE (bar->hasMissingMark()) << "no longer the current preset";

    // The file was deleted just above, and this path was never loaded here, so the mark does not
    // depend on an earlier load.
    processor->setMissingPresetPath (second, "B");
    bar->checkDeleted();
    EXPECT_TRUE (bar->hasMissingMark()) << "a restored session's preset that is not in the bank";
}

//============================================================================== Stepping with the browser open and closed
TEST_F (BankBrowserWindow, aClosedBrowserStepsThroughTheBankAsItIsNowAndReportsToTheWindowsHelpLine)
{
    juce::StringArray helpLine;
    browser->onHiddenStatus = [&helpLine] (const juce::String& text) { helpLine.add (text); };
    browser->getLoader().loadPresetAt (rowOf (third), false);
    browser->setOpen (false);

    // Folder times tick in whole seconds on some file systems: the new file's folder gets a later one.
    const auto later = writePreset ("Later/D.Q19Preset", { { ParamIDs::trim, 3.0f } });
    // Moves the bank folder's time five seconds ahead, so that the change is seen even where times
    // are kept in whole seconds.
    banktest::setLastWriteMs (root, juce::Time::currentTimeMillis() + 5000);
    browser->stepPreset (1);
    EXPECT_EQ (loadedPath(), later.getFullPathName()) << "a preset added while closed is stepped to";

    // SetUp emptied the favourites, so a step in this view has nowhere to go and must report that
    // instead.
    browser->getLists().showFavourites();
    browser->stepPreset (1);
    EXPECT_EQ (helpLine, juce::StringArray ("Favorites is empty. Pick a folder."));
    EXPECT_EQ (browser->getHintText(), browser->buildDefaultHint()) << "nothing went to the closed browser's line";

    browser->setOpen (true);
    browser->stepPreset (-1);
    // Still the one message from before: the open browser's report did not also go to the window's
    // line.
    EXPECT_EQ (helpLine.size(), 1) << "an open browser reports in its own line";
    EXPECT_EQ (browser->getHintText(), "Favorites is empty. Pick a folder.");
}

TEST_F (BankBrowserWindow, aClosedBrowserInTheFolderViewStepsFromTheLoadedPresetsFolder)
{
    const auto inner = writePreset ("Inner/X.Q19Preset", { { ParamIDs::trim, 3.0f } });
    const auto last = writePreset ("Inner/Y.Q19Preset", { { ParamIDs::trim, 5.0f } });
    browser->refreshBank();
    browser->getLists().showFolderOf (inner.getFullPathName());
    browser->getLoader().loadPresetAt (browser->getLists().findFileRow (inner.getFullPathName()), false);
    // Selects folder 0 after the load, so the step has to go by the loaded preset and not by the
    // last selection.
    browser->getLists().selectFolder (0);
    browser->setOpen (false);

    browser->stepPreset (1);
    EXPECT_EQ (loadedPath(), last.getFullPathName());
}

TEST_F (BankBrowserWindow, openingSelectsTheFirstRowOfTheLoadedPresetAndNoneWhenItsFileIsGone)
{
    auto& lists = browser->getLists();
    browser->getLoader().loadPresetAt (rowOf (second), false);
    // B stands in this result twice, at rows 1 and 3; the first one is the row to select.
    lists.showSearchResult ({ first.getFullPathName(), second.getFullPathName(), third.getFullPathName(), second.getFullPathName() }, 4);
    browser->selectLoadedPreset();
    EXPECT_EQ (lists.selectedFileRow, 1);

    ASSERT_TRUE (second.deleteFile());
    // Opening is what looks for the loaded preset again. With its file gone, -1 stands for no
    // selected row.
    browser->setOpen (false);
    browser->setOpen (true);
    EXPECT_EQ (lists.selectedFileRow, -1);
}

//============================================================================== The hint and status line
TEST_F (BankBrowserWindow, theHintLineShowsTheStatusThenTheHoverThenTheSelectionThenTheDefault)
{
    juce::uint32 now = 1000;
    // The status line reads its time from this variable, so the test moves the clock by hand
    // instead of waiting.
    browser->getStatus().setClock ([&now] { return now; });
    auto& lists = browser->getLists();

    EXPECT_EQ (browser->getHintText(), "hover a preset to read what it does. Click loads; double-click loads and closes.");
    lists.selectionText = "bus, Warm";
    EXPECT_EQ (browser->getHintText(), "bus, Warm");

    browser->showStatus ("Saved \"A\".");
    EXPECT_EQ (browser->getHintText(), "Saved \"A\".");

    // Just past four seconds after the status was shown, so expire drops it and the selection's
    // text comes back.
    now += 4001;
    EXPECT_TRUE (browser->getStatus().expire());
    EXPECT_EQ (browser->getHintText(), "bus, Warm");

    // The clock does not move here, so the status can only vanish through closing.
    browser->showStatus ("Renamed.");
    browser->setOpen (false);
    browser->setOpen (true);
    EXPECT_FALSE (browser->getStatus().isShowing()) << "closing drops the status";
}

TEST_F (BankBrowserWindow, aPresetTheIndexDoesNotHoldAsItIsNowIsDescribedOnHoverFromItsFile)
{
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    const auto hoverOnce = [this] (const juce::File& file)
    {
        auto& files = browser->getFileList();
        // Translates the row's centre from the list to the browser. The row position is asked for
        // without the scroll offset, so this holds while the list is not scrolled.
        return browser->hoverTextAt (files.getPosition() + files.getRowPosition (rowOf (file), false).getCentre());
    };

    // The first look names each preset at once: its file is read in the background, and neither
    // that read nor a pass of the bank can come back before the messages run, so the message thread
    // has not waited for the disk when the name alone is shown.
    const auto firstLooksNameOnly = [&hoverOnce] (std::initializer_list<juce::File> files)
    {
        for (const auto& file : files)
            EXPECT_EQ (hoverOnce (file), file.getFileNameWithoutExtension()) << "the message thread never waits for the file";
    };

    // The details follow once the read has come back.
    const auto settledHoverText = [&hoverOnce] (const juce::File& file)
    {
        juce::String text;
        // Hovers again and again while messages run, until the text is more than the bare name.
        runMessagesUntil ([&] { return (text = hoverOnce (file)) != file.getFileNameWithoutExtension(); });
        return text;
    };

    // Before any pass of the bank has finished.
    auto& scanner = browser->getScanner();
    // Stops the pass and waits until it has really ended, so that no index exists and each
    // description has to come from its file.
    scanner.stopPass();
    ASSERT_TRUE (waitUntil ([&scanner] { return ! scanner.isPassRunning(); }));
    ASSERT_EQ (scanner.getBankIndex(), nullptr);
    const auto described = writePreset ("Described.Q19Preset", { { ParamIDs::trim, 1.0f } }, "Warm and wide.");
    browser->refreshBank();
    firstLooksNameOnly ({ described, first });
    EXPECT_EQ (settledHoverText (described), "Described" + dot + "Warm and wide.");
    EXPECT_EQ (settledHoverText (first), "A  (no description)");

    // Saved or edited since the last pass.
    scanBankOf (*browser);
    auto data = presetWith ({ { ParamIDs::trim, 3.0f } });
    data.description = "Glues the bus.";
    data.tags = { "bus", "glue" };
    const auto tagged = inBank ("Tagged.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (tagged, data, nullptr, {}, false));
    const auto broken = inBank ("Broken.Q19Preset");
    ASSERT_TRUE (broken.replaceWithText ("not a preset"));
    // The time the index knows B by. The rewrite could fall within the same clock tick, so the
    // file is then set 5 seconds later to be sure it counts as changed.
    const auto scannedTime = second.getLastModificationTime();
    writePreset ("B.Q19Preset", { { ParamIDs::trim, 4.0f } }, "Edited since the scan.");
    ASSERT_TRUE (second.setLastModificationTime (scannedTime + juce::RelativeTime::seconds (5)));
    browser->refreshBank();

    firstLooksNameOnly ({ tagged, broken, second });
    EXPECT_EQ (settledHoverText (tagged), "Tagged" + dot + "bus, glue" + dot + "Glues the bus.");
    EXPECT_EQ (settledHoverText (broken), "Broken  (unreadable preset)");
    EXPECT_EQ (settledHoverText (second), "B" + dot + "Edited since the scan.");
    // C was not touched since the scan and was not hovered before, yet its first look is already
    // complete.
    EXPECT_EQ (hoverOnce (third), "C  (no description)") << "what the index holds as it is now needs no read";
}

TEST_F (BankBrowserWindow, presetsAreDescribedOnHoverEvenWithTheHelpLineOffButControlsOnlyWithItOn)
{
    // The hook is global, so it is saved here and put back at the end. Only expectations that let
    // the test go on stand in between, so it is restored after a failed one too.
    auto& hook = helpLineEnabledHook();
    const auto savedHook = hook;
    auto& files = browser->getFileList();
    const auto overFirstRow = files.getPosition() + files.getRowPosition (rowOf (first), false).getCentre();
    const auto overClose = browser->getActionButtons()[5]->getBounds().getCentre();

    for (const auto lineOn : { true, false })
    {
        hook = [lineOn] { return lineOn; };
        EXPECT_TRUE (browser->hoverTextAt (overFirstRow).startsWith ("A")) << browser->hoverTextAt (overFirstRow);
        EXPECT_EQ (browser->hoverTextAt (overClose),
                   lineOn ? "Closes the browser. Nothing is saved or discarded by closing." : "");
    }

    // With no hook set, controls are described just as with the line on.
    hook = nullptr;
    EXPECT_EQ (browser->hoverTextAt (browser->getStar().getBounds().getCentre()),
               "While lit, search results are restricted to favorites. It stacks with the search box; nothing else does.");
    // No control and no row lies at this point, so there is nothing to describe.
    EXPECT_EQ (browser->hoverTextAt ({ 1, 1 }), "") << "the browser's own edge";
    hook = savedHook;
}
