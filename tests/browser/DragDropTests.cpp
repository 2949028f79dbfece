// Dragging presets and folders of the bank browser onto its folder list, with the mouse as the
// window system delivers it: what a drag carries, which drops are taken, and what each one does.

#include "browser/OpenBrowserFixture.h"

#include "presetbank/BankTree.h"
#include "presetbank/Favourites.h"
#include "presetbank/GlobalSettings.h"
#include "support/FileOpenCounter.h"

using namespace presettest;
using banktest::treeOf;

namespace
{
// Sends mouse presses, moves and releases to a window holding the bank browser, then checks what a
// drop on the folder list does to the status text, the saved stars and the disk. SetUp empties the
// stars, adds a preset in Pads and records the bank's tree for later comparison. Tests rely on
// fixed rows: Favorites 0, Search 1, the root 2, Empty 3, Pads 4. dragWithMouse starts a drag on a
// row, while dragFrom starts one with a description the test chooses. Both end in release, which
// waits for the drag to finish before results are read.
class DragDrop : public OpenBrowserFixture
{
protected:
    void SetUp() override
    {
        OpenBrowserFixture::SetUp();
        // Stars are saved outside the bank folder, so a fresh bank alone would not clear those an
        // earlier test or run left behind.
        ASSERT_TRUE (q19p::saveFavourites ({}));
        padsPreset = writePreset ("Pads/Soft.Q19Preset", { { ParamIDs::trim, 1.0f } });
        browser->refreshBank();
        const juce::StringArray folders { root.getFullPathName(), inBank ("Empty").getFullPathName(), inBank ("Pads").getFullPathName() };
        // Guards the row numbers used throughout: two view rows come first, so folders[2], Pads,
        // stands on row 4. Another folder in the fixture's bank would shift them, and the tests
        // would drop on the wrong row.
        ASSERT_EQ (lists().folders, folders);
        before = treeOf (root);
    }

    void TearDown() override
    {
        q19p::saveFavourites ({});
        OpenBrowserFixture::TearDown();
    }

    BankLists& lists() { return browser->getLists(); }
    juce::String status() { return browser->getStatus().getText(); }

    // Window points of a row of each list, and of the folder list's empty area below its rows.
    juce::Point<int> fileRowPoint (const juce::File& file)
    {
        // The row position is relative to the list, and getLocalArea turns it into window
        // coordinates. The preset has to be in the shown list, or it has no row.
        return window.getLocalArea (&files(), files().getRowPosition (rowOf (file), true)).getCentre();
    }

    juce::Point<int> catsRowPoint (int row) { return window.getLocalArea (&cats(), cats().getRowPosition (row, true)).getCentre(); }

    juce::Point<int> belowFolderRows()
    {
        const auto lastRow = cats().getRowPosition (cats().getModel()->getNumRows() - 1, true);
        // One full row height under the last row's bottom edge: a last row from y 96 to 120 gives
        // y 144, clear of the rows.
        return window.getLocalPoint (&cats(), juce::Point<int> (lastRow.getCentreX(), lastRow.getBottom() + lastRow.getHeight()));
    }

    // Presses at from, moves far enough to start the list's own drag, then moves on to `to` and releases.
    void dragWithMouse (juce::Point<int> from, juce::Point<int> to)
    {
        window.press (from);
        // JUCE tells a drag from a click by the distance moved with the button down; 12 pixels is
        // well past that, so the list starts its drag here.
        window.press (from.translated (0, 12));
        window.press (to);
        window.press (to.translated (1, 0));
        release (to.translated (1, 0));
    }

    // Releases the button and waits until the drag has ended, as the drag's own timer notices it.
    void release (juce::Point<int> at)
    {
        window.release (at);
        // Callers check the status and the stars right after this returns. A failed ASSERT leaves
        // this helper, not the calling test, which goes on with its checks.
        ASSERT_TRUE (runMessagesUntil ([this] { return ! browser->isDragAndDropActive(); }));
    }

    // A drag that source started with the given description while the button is down in the
    // search field, taken over cats' row `row` (or the point below the rows for -1) and dropped.
    void dragFrom (juce::Component& source, const juce::var& description, juce::Point<int> to)
    {
        // Pressing in the search field keeps the lists from starting a drag of their own, while
        // JUCE still finds the held button that startDragging needs. The target is already a
        // window point, not a row.
        const auto start = window.getLocalArea (&search(), search().getLocalBounds()).getCentre();
        window.press (start);
        browser->startDragging (description, &source, juce::ScaledImage (juce::Image (juce::Image::ARGB, 8, 8, true)), false);
        window.press (to);
        window.press (to.translated (1, 0));
        release (to.translated (1, 0));
    }

    // Whether a folder row is painted as the drop target: the target fill over the list's
    // background, under the row's text start.
    bool isPaintedAsTarget (int row)
    {
        const auto area = cats().getRowPosition (row, true);
        const auto pixel = cats().createComponentSnapshot (area).getPixelAt (8, area.getHeight() / 2);
        const auto target = cats().findColour (juce::ListBox::backgroundColourId).overlaidWith (GuiPalette::get()[54]);
        // Blending may round a channel either way, so a difference of 2 passes: 120 against 122
        // matches, 123 does not. All three colour channels have to match; alpha is not compared.
        const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
        return near (pixel.getRed(), target.getRed()) && near (pixel.getGreen(), target.getGreen()) && near (pixel.getBlue(), target.getBlue());
    }

    juce::File padsPreset;
    std::map<juce::String, juce::String> before;
};
} // namespace

// Asks the list models directly, with no mouse involved. JUCE starts no drag for a void
// description, so the views, the root, several rows at once and rows past the end must give void.
TEST_F (DragDrop, aDragCarriesOnePresetsPathOrOneSubFoldersMarkedPathAndNothingElse)
{
    const auto& folders = lists().folders;
    juce::SparseSet<int> twoRows;
    twoRows.addRange ({ 0, 2 });
    // SparseSet ranges exclude their end, so { 4, 5 } is row 4 alone and the { 0, 2 } above is
    // rows 0 and 1.
    const auto one = [] (int row)
    {
        juce::SparseSet<int> rows;
        rows.addRange ({ row, row + 1 });
        return rows;
    };

    const struct
    {
        const char* what;
        juce::ListBoxModel* model;
        juce::SparseSet<int> rows;
        juce::var expected;
    } cases[] = {
        { "one preset row", browser.get(), one (rowOf (second)), second.getFullPathName() },
        { "two preset rows", browser.get(), twoRows, {} },
        { "a row past the presets", browser.get(), one (lists().fileRows.size()), {} },
        { "Favorites", cats().getModel(), one (0), {} },
        { "Search", cats().getModel(), one (1), {} },
        { "All / root", cats().getModel(), one (2), {} },
        { "a sub-folder", cats().getModel(), one (4), "Q19FOLDER:" + folders[2] },
        { "two folder rows", cats().getModel(), [] { juce::SparseSet<int> rows; rows.addRange ({ 3, 5 }); return rows; }(), {} },
        { "a row past the folders", cats().getModel(), one (5), {} },
    };

    for (const auto& c : cases)
    {
        const auto description = c.model->getDragSourceDescription (c.rows);
        // A void var and an empty string both turn into empty text, so the comparison of texts
        // below could not tell them apart.
        EXPECT_EQ (description.isVoid(), c.expected.isVoid()) << c.what;
        EXPECT_EQ (description.toString(), c.expected.toString()) << c.what;
    }
}

TEST_F (DragDrop, aPresetDraggedOntoFavoritesIsStarredInPlaceAndASecondDropOnlySaysItAlreadyIs)
{
    FileOpenCounter opens (globalSettingsFile());
    dragWithMouse (fileRowPoint (second), catsRowPoint (0));
    // Taken before the direct loadFavourites call below, which could open the settings too and
    // spoil the count.
    EXPECT_EQ (opens.take(), 1) << "the drop reads the settings once, however many stars they hold";
    EXPECT_EQ (status(), "\"B\" is now a favorite; the file did not move.");
    // A star is saved as the preset's path relative to the bank root, so a preset at the top is
    // just its file name.
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ("B.Q19Preset"));
    EXPECT_EQ (lists().getFavourites(), juce::StringArray ("B.Q19Preset")) << "the Favorites row counts it at once";

    browser->getStatus().clear();
    dragWithMouse (fileRowPoint (second), catsRowPoint (0));
    EXPECT_EQ (status(), "\"B\" is already a favorite. Click its star to remove it.");
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ("B.Q19Preset")) << "a second drop never un-stars it";
    EXPECT_EQ (treeOf (root), before);
}

TEST_F (DragDrop, dropsThatCannotMeanAnythingAreRefusedWithTheirSentenceAndNothingChanges)
{
    const struct
    {
        const char* what;
        bool folder;
        int targetRow; // -1: below the last folder row
        const char* message;
    } cases[] = {
        { "a folder onto Favorites", true, 0, "Folders cannot be favorites. Star the presets inside it instead." },
        { "a preset onto Search", false, 1, "Search is a view, not a place. Drop it on a folder, or on Favorites to star it." },
        { "a folder onto Search", true, 1, "Search is a view, not a place. Drop it on a folder, or on Favorites to star it." },
        { "a preset below the rows", false, -1, "Drop it on a folder. Nothing was moved." },
        { "a folder below the rows", true, -1, "Drop it on a folder. Nothing was moved." },
    };

    for (const auto& c : cases)
    {
        browser->getStatus().clear();
        // Shows the root again, folder 0, before the drag's start is worked out: second lies
        // there, and fileRowPoint needs it in the shown list.
        lists().selectFolder (0);
        const auto from = c.folder ? catsRowPoint (4) : fileRowPoint (second);
        dragWithMouse (from, c.targetRow < 0 ? belowFolderRows() : catsRowPoint (c.targetRow));

        EXPECT_EQ (status(), c.message) << c.what;
        EXPECT_TRUE (q19p::loadFavourites().isEmpty()) << c.what;
        EXPECT_EQ (treeOf (root), before) << c.what;
    }
}

TEST_F (DragDrop, aPresetDroppedOnFavoritesAfterItVanishedIsReportedAndLeavesTheLists)
{
    const auto gone = inBank ("Gone.Q19Preset");
    ASSERT_TRUE (gone.getParentDirectory().getChildFile ("Gone.Q19Preset").replaceWithText ("x"));
    browser->refreshBank();
    scanBank();
    ASSERT_GE (rowOf (gone), 0);
    ASSERT_TRUE (searchStillLists (gone));
    ASSERT_TRUE (gone.deleteFile());

    dragFrom (files(), gone.getFullPathName(), catsRowPoint (0));
    EXPECT_EQ (status(), "\"Gone\" is gone (deleted or moved outside Q19). It was not starred.");
    EXPECT_FALSE (searchStillLists (gone)) << "search stops listing it at once";
    EXPECT_LT (rowOf (gone), 0) << "the lists were read again";
    EXPECT_TRUE (q19p::loadFavourites().isEmpty());
}

TEST_F (DragDrop, starringDropsOfPathsTheBankDoesNotHoldAreRefusedAndStarNothing)
{
    const auto outside = root.getParentDirectory().getChildFile ("Outside.Q19Preset");
    ASSERT_TRUE (outside.replaceWithText ("not a bank preset"));
    const auto link = inBank ("Link.Q19Preset");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    const auto cannotStar = "That preset cannot be starred: its name or its folder's name holds a character the favorites list "
                            "cannot store (a line break or a backslash), or it is not inside the preset bank. Rename it to star it.";
    // Retaken one folder higher and after the extra files were made, so the comparisons below also
    // cover what lies beside the bank.
    before = treeOf (root.getParentDirectory());

    // The path with /../ starts with the bank's own path but leads to the file outside, so
    // comparing the beginnings of the texts would not refuse it. The link likewise lies inside
    // while its target does not.
    const struct
    {
        const char* what;
        juce::String description;
        const char* message;
    } cases[] = {
        { "a preset outside the bank", outside.getFullPathName(), cannotStar },
        { "a link in the bank to a preset outside", link.getFullPathName(), cannotStar },
        { "a path with a way up out of the bank", root.getFullPathName() + "/../Outside.Q19Preset", cannotStar },
        { "the bank itself as a folder", "Q19FOLDER:" + root.getFullPathName(), "Folders cannot be favorites. Star the presets inside it instead." },
        { "a path that is no path", "Outside.Q19Preset", "\"Outside\" is gone (deleted or moved outside Q19). It was not starred." },
    };

    for (const auto& c : cases)
    {
        browser->getStatus().clear();
        // Every text is dragged from the preset list, the marked folder too; the folder sentence
        // it gets shows that the mark decides, not the list the drag came from.
        dragFrom (files(), c.description, catsRowPoint (0));
        EXPECT_EQ (status(), c.message) << c.what;
        EXPECT_TRUE (q19p::loadFavourites().isEmpty()) << c.what;
        EXPECT_EQ (treeOf (root.getParentDirectory()), before) << c.what;
    }

    outside.deleteFile();
}

TEST_F (DragDrop, onlyThisBrowsersOwnListsCanDropAndOnlyTextsNamingAPresetOrAFolder)
{
    QVBankBrowser other (*processor);
    window.addChildComponent (other);
    juce::Label stranger;
    browser->addAndMakeVisible (stranger);

    const struct
    {
        const char* what;
        juce::Component* source;
        juce::var description;
    } cases[] = {
        { "another browser's list", &other.getFileList(), second.getFullPathName() },
        { "another component of this browser", &stranger, second.getFullPathName() },
        { "the search field", &search(), second.getFullPathName() },
        { "a text of some other kind", &files(), "B.Q19Preset.txt" },
        { "a folder mark in other letters", &cats(), "q19folder:" + inBank ("Pads").getFullPathName() },
        { "a number", &files(), 42 },
    };

    for (const auto& c : cases)
    {
        browser->getStatus().clear();
        // Written out instead of calling dragFrom because the highlight has to be looked at while
        // the button is still down.
        const auto start = window.getLocalArea (&search(), search().getLocalBounds()).getCentre();
        window.press (start);
        browser->startDragging (c.description, c.source, juce::ScaledImage (juce::Image (juce::Image::ARGB, 8, 8, true)), false);
        window.press (catsRowPoint (0));
        EXPECT_FALSE (isPaintedAsTarget (0)) << c.what;
        release (catsRowPoint (0));

        // A drag the list takes no interest in gets no sentence at all, unlike the refused drops
        // above, which explain themselves.
        EXPECT_EQ (status(), "") << c.what;
        EXPECT_TRUE (q19p::loadFavourites().isEmpty()) << c.what;
    }

    browser->removeChildComponent (&stranger);
    window.removeChildComponent (&other);
}

TEST_F (DragDrop, theRowUnderADragIsPaintedAsTheTargetAndRepaintedOnlyWhenTheRowChanges)
{
    // In window coordinates, as the peer's record of repainted regions is.
    const auto catsArea = window.getLocalArea (&cats(), cats().getLocalBounds());
    const auto start = fileRowPoint (second);
    window.press (start);
    window.press (start.translated (0, 12));

    window.press (catsRowPoint (4));
    EXPECT_TRUE (isPaintedAsTarget (4));
    EXPECT_FALSE (isPaintedAsTarget (3));

    // Emptied so that the next check sees repaints of the following move alone; that move stays
    // within row 4.
    window.peer().repainted.clear();
    window.press (catsRowPoint (4).translated (3, 2));
    EXPECT_FALSE (window.peer().repainted.intersects (catsArea)) << "the same row again paints nothing";

    window.press (catsRowPoint (3));
    EXPECT_TRUE (window.peer().repainted.intersects (catsArea));
    EXPECT_TRUE (isPaintedAsTarget (3));
    EXPECT_FALSE (isPaintedAsTarget (4));

    window.press (belowFolderRows());
    EXPECT_FALSE (isPaintedAsTarget (3)) << "below the rows no row is the target";

    window.press (catsRowPoint (0));
    release (catsRowPoint (0));
    EXPECT_FALSE (isPaintedAsTarget (0)) << "a drop ends the highlight";
    EXPECT_EQ (status(), "\"B\" is now a favorite; the file did not move.");
}

TEST_F (DragDrop, theRowUnderADragCountsTheRowsScrolledAway)
{
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE (inBank ("Z" + juce::String (i).paddedLeft ('0', 2)).createDirectory().wasOk());

    browser->refreshBank();
    const auto numRows = cats().getModel()->getNumRows();
    // Thirty folders, Z00 to Z29, have to overflow the list, or there would be nothing to scroll
    // and the row under the mouse would be the same either way.
    ASSERT_GT (numRows, cats().getNumRowsOnScreen());
    cats().scrollToEnsureRowIsOnscreen (numRows - 1);
    const auto offset = cats().getViewport()->getViewPositionY();
    ASSERT_GT (offset, cats().getRowHeight());

    // Where Favorites stands unscrolled, the drag is over the folder row scrolled there.
    const juce::Point<int> point (20, cats().getRowHeight() / 2 + 1);
    // Adding the scroll offset turns the list's point into a position in its content. With rows of
    // 24, an offset of 100 and a viewport at 0, the point has y 13 and (13 + 100) / 24 is row 4,
    // where ignoring the scroll would give row 0.
    const auto expectedRow = (point.y + offset - cats().getViewport()->getY()) / cats().getRowHeight();
    const auto start = fileRowPoint (second);
    window.press (start);
    window.press (start.translated (0, 12));
    window.press (window.getLocalPoint (&cats(), point));
    EXPECT_TRUE (isPaintedAsTarget (expectedRow));

    // Released over the preset list, the drag drops nowhere.
    release (start);
    EXPECT_FALSE (isPaintedAsTarget (expectedRow));
    EXPECT_EQ (status(), "");
    EXPECT_TRUE (q19p::loadFavourites().isEmpty());
}

TEST_F (DragDrop, aDraggedRowsPictureIsTheRowItselfOpaqueAndAtMostHalfTheListWide)
{
    const auto row = rowOf (second);
    const auto rowArea = files().getRowPosition (row, true);
    juce::SparseSet<int> rows;
    rows.addRange ({ row, row + 1 });
    int x = 0, y = 0;

    const auto picture = files().createSnapshotOfRows (rows, x, y);
    const auto image = picture.getImage();
    const auto bounds = picture.getScaledBounds().toNearestInt();

    EXPECT_EQ (y, rowArea.getY());
    EXPECT_EQ (bounds.getHeight(), rowArea.getHeight());
    EXPECT_LE (bounds.getWidth(), rowArea.getWidth() / 2);
    EXPECT_GE (x, rowArea.getX());
    EXPECT_LE (x + bounds.getWidth(), rowArea.getRight());

    // Without window transparency a drag picture's window is filled white first: no pixel may let it through.
    int seeThrough = 0, textPixels = 0;
    const auto background = files().findColour (juce::ListBox::backgroundColourId);
    const auto selected = GuiPalette::get()[53];

    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
        {
            const auto pixel = image.getPixelAt (px, py);
            seeThrough += pixel.getAlpha() < 255 ? 1 : 0;
            // Counts pixels clearly brighter than both the plain and the selected fill: with
            // brightnesses 0.10 and 0.25, a pixel counts above 0.55. Some must be found, since a
            // picture of bare background would also be opaque.
            textPixels += pixel.getBrightness() > juce::jmax (background.getBrightness(), selected.getBrightness()) + 0.3f ? 1 : 0;
        }

    EXPECT_EQ (seeThrough, 0);
    EXPECT_GT (textPixels, 20) << "the preset's name is drawn on it";
}
