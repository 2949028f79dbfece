/*
 * Google Test cases drive the plug-in's editor window without a real display: they open it on a
 * pretended work area, resize it, load presets and run its timer callbacks by hand, then compare
 * sizes, stored state and marks with worked numbers. PluginWindow owns one processor and its
 * editor, and StandaloneOnDisplay adds a desktop window around that editor. BarBesideBrowserPanels
 * puts the editor in a headless host, so that clicks and drags travel from the host to the
 * component under them. The work area override and the palette are shared by the whole process,
 * and PluginWindow puts both back after a test. An editor refers to its processor, and a holding
 * window to its editor, so they are taken down from the outside in.
 */
#include "browser/BrowserPanels.h"
#include "browser/QVBankBar.h"
#include "browser/QVBankBrowser.h"
#include "editor/EmbeddedPictures.h"
#include "editor/PluginEditor.h"
#include "gui-shared/EditorFonts.h"
#include "gui-shared/GuiPalette.h"
#include "gui-shared/WindowFit.h"
#include "presetbank/BankPaths.h"
#include "presetbank/DefaultWindowWidth.h"
#include "presetbank/Favourites.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/PresetFile.h"
#include "support/HeadlessWindow.h"
#include "support/HostChangeCounter.h"
#include "support/ProcessorFactory.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The sizes expected on this area follow from its height: 90 % of 1080 is 972, which leaves room
// for a normal layout up to 972 x 580 / 559, about 1008 pixels wide.
const juce::Rectangle<int> largeWorkArea { 0, 0, 1920, 1080 };

/** A processor and its window on a display of a known work area, as a host opens it. */
class PluginWindow : public ::testing::Test
{
protected:
    // The processor already exists here, being a member initialiser, but no editor does. The
    // override has to be in place before open(), because the editor fits itself to the work area
    // as it opens.
    void SetUp() override { WindowFit::overrideUserArea (largeWorkArea); }

    // The editor holds a reference to the processor, so it goes first. The work area and the
    // palette are process-wide and would otherwise leak into the next test.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        WindowFit::overrideUserArea (std::nullopt);
        GuiPalette::get() = savedPalette;
    }

    // The new editor is built before the assignment destroys the one held so far, so a test that
    // opens a second time resets editor first. The reference stays valid until that reset or
    // TearDown().
    PluginEditor& open()
    {
        editor = std::make_unique<PluginEditor> (*processor);
        return *editor;
    }

    // Restores a session saved by another instance whose window was the given width.
    void restoreSessionOfWidth (int width)
    {
        // The width travels through a real save and restore: another processor writes it to its
        // state, and the fixture's processor reads that block. The fixture's processor is never
        // given the width directly.
        const auto other = makeProcessor();
        other->writeEditorWidthProperty (width);
        juce::MemoryBlock session;
        other->getStateInformation (session);
        processor->setStateInformation (session.getData(), (int) session.getSize());
    }

    // A missing property reads as 0, which is below the smallest window width of 290, so it can't
    // be mistaken for a stored one.
    int storedWidth() { return (int) processor->getValueTreeState().state.getProperty (StateKeys::width, 0); }

    // The proportion is the parameter's normalised value from 0 to 1, not its value in its own
    // units. An unknown id would give a null parameter, so callers pass ids that exist.
    void setParameter (const juce::String& id, float proportion)
    {
        processor->getValueTreeState().getParameter (id)->setValueNotifyingHost (proportion);
    }

    // Copied when the fixture is constructed, before a test can open an editor, since opening one
    // installs its own palette in the shared object.
    const GuiPalette savedPalette = GuiPalette::get();
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::unique_ptr<PluginEditor> editor;
};

// Width and height as one value, so that a single expectation compares both and prints both when
// it fails.
juce::Point<int> sizeOf (const juce::Component& component)
{
    return { component.getWidth(), component.getHeight() };
}
} // namespace

// 580 x 559 is the normal layout at its base size. The other normal sizes in these tests keep this
// ratio: height = width x 559 / 580.
TEST_F (PluginWindow, OpensAt580By559WithNoStoredWidthAnywhere)
{
    const auto& window = open();
    EXPECT_EQ (sizeOf (window), (juce::Point<int> { 580, 559 }));
    EXPECT_EQ (window.getDesignWidth(), 580);
    EXPECT_EQ (storedWidth(), 580) << "the session carries the width from the first layout on";
}

TEST_F (PluginWindow, OpensAtTheWidthStoredInTheSessionWithinTheDisplay)
{
    // In turn: 800 x 559 / 580 = 771; 5000 is cut to the largest width, 1160, twice the base; 100
    // is raised to the smallest, 290, half the base, whose height 279.5 rounds to 280. On a work
    // area 600 high the limit is 0.9 x 600 = 540, which gives a width of 540 x 580 / 559 = 560.
    const struct
    {
        int stored;
        juce::Rectangle<int> workArea;
        juce::Point<int> expected;
    } cases[] {
        { 800, largeWorkArea, { 800, 771 } },
        { 5000, { 0, 0, 2560, 1440 }, { 1160, 1118 } },
        { 100, largeWorkArea, { 290, 280 } },
        { 800, { 0, 0, 1280, 600 }, { 560, 540 } },
    };

    for (const auto& c : cases)
    {
        WindowFit::overrideUserArea (c.workArea);
        // A fresh processor for each case, so that the width stored while the previous window was
        // laid out doesn't carry over.
        processor = makeProcessor();
        processor->writeEditorWidthProperty (c.stored);
        EXPECT_EQ (sizeOf (open()), c.expected) << "stored " << c.stored << " on " << c.workArea.toString();
        // The next round replaces the processor, which must not happen while an editor still
        // refers to it.
        editor.reset();
    }
}

namespace
{
/** The Standalone's window as JUCE builds it: a title bar, and inside it a notice above the plug-in
    window. It sizes itself to the plug-in window and follows its size; resized by other means (its
    borders, a window manager), it gives the plug-in window the new room through its constrained
    resize.
*/
class StandaloneLikeWindow : public juce::DocumentWindow,
                             private juce::ComponentListener
{
public:
    static constexpr int noticeHeight = 30;

    // The base is told not to go on the desktop, because a virtual call made from its constructor
    // would not reach createNewPeer() of this class. Called from this body, addToDesktop() does
    // reach it and gets the headless peer.
    explicit StandaloneLikeWindow (juce::AudioProcessorEditor& editorToHold)
        : DocumentWindow ("Q19 Zarith", juce::Colours::black, DocumentWindow::closeButton, false), content (editorToHold)
    {
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        content.addAndMakeVisible (content.editor);
        content.editor.setTopLeftPosition (0, noticeHeight);
        content.editor.addComponentListener (this);
        // The content needs its size before it is handed over, since setContentNonOwned() with
        // true sizes the window to fit the content.
        fitContent();
        setContentNonOwned (&content, true);
    }

    // The editor belongs to the caller and outlives this window, so it is detached as listener and
    // as child. The content is a member, so the window lets go of it before it is destroyed.
    ~StandaloneLikeWindow() override
    {
        content.editor.removeComponentListener (this);
        clearContentComponent();
        content.removeChildComponent (&content.editor);
    }

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new HeadlessWindow::Peer (*this, styleFlags); }

private:
    struct Content : public juce::Component
    {
        explicit Content (juce::AudioProcessorEditor& e) : editor (e) {}

        // Room that comes from outside is passed on to the editor, less the notice's 30 pixels at
        // the top. The constrained call lets the editor's own limits and aspect ratio decide what
        // it makes of that room.
        void resized() override
        {
            if (! followingEditor)
                editor.setBoundsConstrained (getLocalBounds().withTrimmedTop (noticeHeight));
        }

        juce::AudioProcessorEditor& editor;
        // True while the content is taking its size from the editor. It breaks the circle in which
        // resized() would push that same size back into the editor, whose change would call
        // fitContent() again.
        bool followingEditor = false;
    };

    // Moves arrive here too. They leave the content's size as it was, so setSize() then has
    // nothing to change.
    void componentMovedOrResized (juce::Component&, bool, bool) override { fitContent(); }

    // Copies the editor's size outwards, adding the notice's height. The scoped setter puts the
    // flag back to its former value on leaving, so nested calls don't clear it too early.
    void fitContent()
    {
        const juce::ScopedValueSetter<bool> following (content.followingEditor, true);
        content.setSize (content.editor.getWidth(), content.editor.getHeight() + noticeHeight);
    }

    Content content;
};
} // namespace

TEST_F (PluginWindow, InTheStandaloneTheWholeWindowWithItsTitleBarAndNoticeFitsTheDisplay)
{
    // 90 % of 800 is 720. The stored width of 1160 would need an editor 1118 high, so the display
    // has to limit the window here.
    const juce::Rectangle<int> laptop { 0, 0, 1280, 800 };
    WindowFit::overrideUserArea (laptop);
    processor->writeEditorWidthProperty (1160);
    auto& window = open();
    {
        // The inner block ends this window's life before TearDown() destroys the editor it refers
        // to.
        StandaloneLikeWindow standalone (window);
        const auto whole = standalone.getHeight();
        EXPECT_GT (whole, window.getHeight() + StandaloneLikeWindow::noticeHeight) << "a title bar above the notice";
        EXPECT_LE (whole, juce::roundToInt (0.9 * laptop.getHeight())) << "the whole window within 90 % of the work area";
        // The surround's y is the height the holder adds to the editor, here the title bar and the
        // 30 pixel notice together. The editor has to leave that much out of its share of the
        // display.
        EXPECT_EQ (window.getHolderSurround().y, whole - window.getHeight());
        EXPECT_NEAR (window.getHeight(), WindowFit::heightForWidth (window.getWidth()), 1);
        // The session takes the width the window really got, not the 1160 that was asked for.
        EXPECT_EQ (storedWidth(), window.getWidth());

        // A drag past the display keeps the whole window within the work area.
        window.setBoundsConstrained ({ 0, 0, 3000, 3000 });
        EXPECT_LE (standalone.getHeight(), juce::roundToInt (0.9 * laptop.getHeight()));
    }
}

namespace
{
/** The window in a Standalone's window placed on a display. */
class StandaloneOnDisplay : public PluginWindow
{
protected:
    // The holding window goes first, because its destructor still detaches itself from the editor
    // that the base class then destroys.
    void TearDown() override
    {
        standaloneWindow.reset();
        PluginWindow::TearDown();
    }

    // The display is set before the editor opens, and the window is moved only after it has been
    // built around the editor, so the position applies to the finished size.
    StandaloneLikeWindow& openAt (juce::Rectangle<int> display, juce::Point<int> topLeft)
    {
        WindowFit::overrideUserArea (display);
        standaloneWindow = std::make_unique<StandaloneLikeWindow> (open());
        standaloneWindow->setTopLeftPosition (topLeft);
        return *standaloneWindow;
    }

    std::unique_ptr<StandaloneLikeWindow> standaloneWindow;
};
} // namespace

// The Standalone's window resizes by its borders as JUCE's does: it asks the plug-in window's rules
// for the plug-in window's new screen bounds, takes the bounds around them, and then gives the
// plug-in window its room. A window manager's resize ends in that last step too.
TEST_F (StandaloneOnDisplay, NoResizeByTheWindowsBordersTakesItPastTheDisplaysEdge)
{
    const juce::Rectangle<int> display { 0, 0, 1920, 1200 };
    auto& standalone = openAt (display, { 669, 292 });
    auto& window = *editor;
    // The constrainer is called directly, in the way a border drag would use it, so no mouse
    // events are needed.
    auto& rules = *window.getConstrainer();

    const struct
    {
        bool left, top;
        const char* why;
    } drags[] { { false, false, "the bottom-right corner" }, { true, true, "the top-left corner" }, { true, false, "the bottom-left corner" } };

    for (const auto& drag : drags)
    {
        const auto before = window.getScreenBounds(), outer = standalone.getScreenBounds();
        // The frame around the editor in the order top, left, bottom, right. It is measured before
        // the drag and added to the constrained bounds afterwards, which turns the editor's bounds
        // back into those of the whole window.
        const juce::BorderSize<int> around { before.getY() - outer.getY(), before.getX() - outer.getX(),
                                             outer.getBottom() - before.getBottom(), outer.getRight() - before.getRight() };
        // Each drag asks for 2000 pixels more in both directions. setLeft() and setTop() keep the
        // opposite edge where it is, as a border drag does, whereas moving the position would
        // shift the whole rectangle.
        auto asked = before;
        if (drag.left)
            asked.setLeft (before.getX() - 2000);
        else
            asked.setRight (before.getRight() + 2000);
        if (drag.top)
            asked.setTop (before.getY() - 2000);
        else
            asked.setBottom (before.getBottom() + 2000);

        // checkBounds() changes asked in place, so from here on it holds the permitted bounds. The
        // four flags name the edges being dragged as top, left, bottom and right; the constrainer
        // uses them to tell which edges should stay still.
        rules.checkBounds (asked, before, display, drag.top, drag.left, ! drag.top, ! drag.left);
        standalone.setBounds (around.addedTo (asked));

        EXPECT_TRUE (display.contains (standalone.getScreenBounds())) << drag.why << ": " << standalone.getScreenBounds().toString();
        EXPECT_EQ (window.getScreenBounds(), asked) << drag.why << ": the plug-in window takes the room it was given";
        EXPECT_GT (window.getHeight(), before.getHeight()) << drag.why << ": it grew as far as the display allows";
        EXPECT_NEAR (window.getHeight(), WindowFit::heightForWidth (window.getWidth()), 1) << drag.why;

        // Puts back the size and position from which the first drag began. Without this, the next
        // drag would start from a window that has already grown as far as it can, and the growth
        // check would fail.
        window.setWidthKeepingAspect (580);
        standalone.setTopLeftPosition (669, 292);
    }

    // This path gives no dragged edges and no screen bounds: the editor alone is asked to take
    // 3000 x 3000, and the holding window follows its size.
    window.setBoundsConstrained (window.getBounds().withSize (3000, 3000));
    EXPECT_TRUE (display.contains (standalone.getScreenBounds())) << "a window manager's resize: " << standalone.getScreenBounds().toString();
}

TEST_F (StandaloneOnDisplay, ASizeTheWindowGivesItselfMovesItsWindowBackOntoTheDisplay)
{
    // Reopened where the last, smaller window stood: it takes its stored size there.
    const juce::Rectangle<int> laptop { 0, 0, 1280, 800 };
    auto& standalone = openAt (laptop, { 349, 120 });
    auto& window = *editor;
    // The whole window may be up to 720 high here. With its top at 120 it would end at 840, past
    // the display's 800, so it has to move up. Its width still fits to the right of 349, so x
    // stays.
    window.setWidthKeepingAspect (window.clampWidthToDisplay (1160));
    EXPECT_TRUE (laptop.contains (standalone.getScreenBounds())) << standalone.getScreenBounds().toString();
    EXPECT_EQ (standalone.getBottom(), laptop.getBottom()) << "moved up no further than needed";
    EXPECT_EQ (standalone.getX(), 349);

    // The browser widens the window near the display's right edge.
    window.setWidthKeepingAspect (580);
    standalone.setTopLeftPosition (650, 100);
    window.getPresetBar()->onToggleBrowser();
    EXPECT_TRUE (laptop.contains (standalone.getScreenBounds())) << standalone.getScreenBounds().toString();
    EXPECT_EQ (standalone.getY(), 100);
}

TEST_F (PluginWindow, InAPluginHostTheWindowKeepsItsWholeShareOfTheDisplay)
{
    const juce::Rectangle<int> laptop { 0, 0, 1280, 800 };
    WindowFit::overrideUserArea (laptop);
    // The wrapper type is what differs from the Standalone test: the holder is the same class with
    // the same frame. As a VST3 the editor reports no surround and takes the full 0.9 x 800 = 720
    // for itself.
    processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    processor->writeEditorWidthProperty (1160);
    auto& window = open();
    StandaloneLikeWindow hostWindow (window);
    EXPECT_EQ (window.getHeight(), 720) << "90 % of the work area: the host's frame is the host's to fit";
    EXPECT_EQ (window.getHolderSurround(), juce::Point<int>());
}

TEST_F (PluginWindow, OpensAtTheWidthOfTheDefaultPresetWhenTheSessionHasNone)
{
    // The default width is stored outside the processor, so a new processor is made after it has
    // been written. 700 x 559 / 580 = 674.7, hence 675.
    ASSERT_TRUE (q19p::storeDefaultWindowWidth (700));
    processor = makeProcessor();
    EXPECT_EQ (sizeOf (open()), (juce::Point<int> { 700, 675 }));
    // The stored default outlasts this test, and other tests expect to open at 580.
    ASSERT_TRUE (q19p::storeDefaultWindowWidth (580));
}

TEST_F (PluginWindow, HostResizeKeepsTheAspectRatioWithinTheLimits)
{
    auto& window = open();
    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // Limits on a 1920 x 1080 work area: height 279 to 972, width 290 to 1160.
    for (const auto asked : { juce::Rectangle<int> { 0, 0, 1000, 200 }, juce::Rectangle<int> { 0, 0, 100, 100 },
                              juce::Rectangle<int> { 0, 0, 3000, 3000 }, juce::Rectangle<int> { 0, 0, 700, 900 } })
    {
        window.setBoundsConstrained (asked);
        const auto size = sizeOf (window);
        // Width and height are whole pixels, so the ratio can be kept only to within one pixel.
        EXPECT_NEAR (size.y, WindowFit::heightForWidth (size.x), 1) << asked.toString();
        EXPECT_GE (size.y, 279) << asked.toString();
        EXPECT_LE (size.y, 972) << asked.toString();
        EXPECT_GE (size.x, 290) << asked.toString();
        EXPECT_EQ (storedWidth(), size.x) << asked.toString();
    }
}

TEST_F (PluginWindow, TheResizeCornerKeepsTheWindowOnASmallDisplay)
{
    WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1200 });
    auto& window = open();
    // From y = 290 there are 1200 - 290 = 910 pixels down to the display's edge, less than the
    // 1080 that 90 % of the height would allow. So the edge is the limit tested here, not the
    // share of the display.
    window.setTopLeftPosition (669, 290);

    // The corner is found by its type among the window's direct children. If there were several,
    // the last would be taken.
    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : window.getChildren())
        if (auto* found = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = found;
    ASSERT_NE (corner, nullptr);
    ASSERT_TRUE (corner->isVisible());

    // A drag of the corner far past the display's bottom-right corner, as JUCE delivers it.
    const auto event = [corner] (juce::Point<float> position)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, corner, corner, juce::Time::getCurrentTime(), { 9.0f, 9.0f },
                                 juce::Time::getCurrentTime(), 1, true);
    };
    // The calls go through Component, where the mouse handlers are public, and still reach the
    // corner's own overrides because they are virtual.
    juce::Component& grip = *corner;
    grip.mouseDown (event ({ 9.0f, 9.0f }));
    grip.mouseDrag (event ({ 1500.0f, 1500.0f }));
    grip.mouseUp (event ({ 1500.0f, 1500.0f }));

    const auto bounds = window.getScreenBounds();
    EXPECT_LE (bounds.getBottom(), 1200) << bounds.toString();
    EXPECT_LE (bounds.getRight(), 1920) << bounds.toString();
    EXPECT_GT (bounds.getHeight(), 800) << "it grew as far as the display allows: " << bounds.toString();
    EXPECT_NEAR (bounds.getHeight(), WindowFit::heightForWidth (bounds.getWidth()), 1);
}

TEST_F (PluginWindow, BrowserOpensTheWideLayoutKeepingTheHeightAndClosingNarrowsAgain)
{
    auto& window = open();
    window.setWidthKeepingAspect (800);

    // The bar's callback is called directly, in place of a click on the bar. The same call opens
    // the browser and closes it again.
    window.getPresetBar()->onToggleBrowser();
    EXPECT_TRUE (window.getBankBrowser()->isVisible());
    EXPECT_TRUE (window.isWideLayout());
    EXPECT_EQ (sizeOf (window), (juce::Point<int> { 993, 771 })) << "771 x 720 / 559";
    EXPECT_EQ (storedWidth(), 800) << "the session keeps the width in the normal aspect";

    window.getPresetBar()->onToggleBrowser();
    EXPECT_FALSE (window.isWideLayout());
    EXPECT_EQ (sizeOf (window), (juce::Point<int> { 800, 771 }));
}

TEST_F (PluginWindow, ClosingTheBrowserGivesBackTheSizeTheWindowHadBeforeItOpened)
{
    const struct
    {
        juce::Rectangle<int> workArea;
        int width;
        juce::Point<int> wide;
        const char* why;
    } cases[] {
        { largeWorkArea, 800, { 993, 771 }, "room for both layouts" },
        { largeWorkArea, 1000, { 1242, 964 }, "wider than the normal layout's largest width while open" },
        { { 0, 0, 2560, 1440 }, 1160, { 1440, 1118 }, "the largest size" },
        { { 0, 0, 1000, 1200 }, 900, { 900, 698 }, "the display's width limits the wide layout: lower while open" },
    };

    for (const auto& c : cases)
    {
        WindowFit::overrideUserArea (c.workArea);
        processor = makeProcessor();
        processor->writeEditorWidthProperty (c.width);
        auto& window = open();
        const auto before = sizeOf (window);
        ASSERT_EQ (before.x, c.width) << c.why;

        // The second round shows that a cycle leaves nothing behind: a size remembered wrongly at
        // the first close would show up at the next opening or closing.
        for (int round = 0; round < 2; ++round)
        {
            window.getPresetBar()->onToggleBrowser();
            EXPECT_EQ (sizeOf (window), c.wide) << c.why;
            window.getPresetBar()->onToggleBrowser();
            EXPECT_EQ (sizeOf (window), before) << c.why << ", round " << round;
        }
        editor.reset();
    }
}

TEST_F (PluginWindow, ABrowserClosedAfterAResizeKeepsTheHeightItWasGiven)
{
    auto& window = open();
    window.setWidthKeepingAspect (800);
    window.getPresetBar()->onToggleBrowser();
    // 900 x 559 / 720 = 698.75, so 900 x 699 already has the wide ratio and is taken as asked. The
    // resize replaces the remembered 800 x 771: closing keeps 699 and narrows to 699 x 580 / 559 =
    // 725.
    window.setBoundsConstrained ({ 0, 0, 900, 699 });
    ASSERT_EQ (sizeOf (window), (juce::Point<int> { 900, 699 }));

    window.getPresetBar()->onToggleBrowser();
    EXPECT_EQ (sizeOf (window), (juce::Point<int> { 725, 699 }));
}

TEST_F (PluginWindow, TheWideLayoutsStripHasTheFaceplatesBrushedCharcoalAndItsBands)
{
    auto& window = open();
    window.setWideLayout (true);
    const auto designWidth = window.getDesignWidth();
    // The samples below reach up to 35 pixels to the right of the normal layout, so the strip must
    // be wider than that.
    ASSERT_GT (window.getWidth(), designWidth + 40);

    const auto shot = window.createComponentSnapshot (window.getLocalBounds());
    // Heights are given on a design 1118 high and scaled to the actual window. In a window 559
    // high the unit is 0.5, so the design height 600 is read at pixel row 300.
    const auto unit = (float) window.getHeight() / 1118.0f;
    const auto at = [&] (int x, float designY) { return shot.getPixelAt (designWidth + x, (int) (designY * unit)); };

    // A sorted set keeps equal values once, so its size is the number of different shades among
    // the 32 columns. A flat fill would leave a single one.
    juce::SortedSet<juce::uint32> shades;
    for (int x = 4; x < 36; ++x)
    {
        const auto plate = at (x, 600.0f);
        EXPECT_NEAR (plate.getRed(), 0x23, 4) << "charcoal, not a flat slate band, at column " << x;
        shades.add (plate.getARGB());
    }
    EXPECT_GT (shades.size(), 2) << "the columns carry the brushed grain";
    EXPECT_LT (at (10, 20.0f).getPerceivedBrightness(), at (10, 600.0f).getPerceivedBrightness()) << "the header band";
    EXPECT_LT (at (10, 1100.0f).getPerceivedBrightness(), at (10, 600.0f).getPerceivedBrightness()) << "the footer's well";
}

TEST_F (PluginWindow, ASessionRestoredJustAfterOpeningBringsItsWidth)
{
    auto& window = open();
    ASSERT_EQ (window.getWidth(), 580);

    restoreSessionOfWidth (900);
    // The window is already open when the session arrives, so it is its timer that brings in the
    // new width. The tick is made by hand because no message loop runs here. 900 x 559 / 580 =
    // 867.
    window.timerCallback (0);

    EXPECT_EQ (sizeOf (window), (juce::Point<int> { 900, 867 }));
}

TEST_F (PluginWindow, AUserResizeRaisesTheHostFlagOnceItHasSettled)
{
    auto& window = open();
    // Taking the flag also clears it, so anything raised while the window opened doesn't count
    // below.
    processor->takeHostStateChanged();

    window.timerCallback (3);
    EXPECT_FALSE (processor->takeHostStateChanged()) << "the window's own opening size is no user resize";

    // The width has to be the same at two ticks of timer 3 in a row before the flag goes up. The
    // first tick after the change sees a new width, the second sees it unchanged, and the third
    // has nothing left to report.
    window.setWidthKeepingAspect (700);
    window.timerCallback (3);
    EXPECT_FALSE (processor->takeHostStateChanged()) << "still moving at the first tick";
    window.timerCallback (3);
    EXPECT_TRUE (processor->takeHostStateChanged()) << "unchanged since the previous tick";
    window.timerCallback (3);
    EXPECT_FALSE (processor->takeHostStateChanged()) << "raised once only";
}

TEST_F (PluginWindow, LowPassScalePictureAndLimitFollowTheSampleRate)
{
    // The first rate comes back at the end to show that limit and picture also return from a
    // higher rate, not just move up from a lower one.
    const std::pair<double, float> cases[] { { 44100.0, 20000.0f }, { 48000.0, 22000.0f }, { 96000.0, 40000.0f },
                                             { 44100.0, 20000.0f } };

    const auto scale22k = Pictures::get (Pictures::Id::lpfScale22k);
    const auto scale40k = Pictures::get (Pictures::Id::lpfScale40k);

    auto& window = open();
    for (const auto& [rate, limit] : cases)
    {
        prepareLikeAHost (*processor, rate, 512);
        window.timerCallback (0);

        EXPECT_EQ (processor->getLowPassLimit(), limit) << rate;
        EXPECT_EQ (processor->getEditorSampleRate(), (int) rate);
        const auto shown = window.getLowPassScalePicture();
        // At the limit of 20000 no separate scale picture is expected, so its data pointer must be
        // null. Comparing pointers is enough to tell which embedded picture is shown.
        const auto* expected = limit == 22000.0f ? &scale22k : limit == 40000.0f ? &scale40k : nullptr;
        EXPECT_EQ (shown.data, expected != nullptr ? expected->data : nullptr) << rate;
    }
}

TEST_F (PluginWindow, OpeningStampsTheVersionAndKeepsTheOneFoundBefore)
{
    open();
    // The stamped version is the one found before this opening, and a new instance has none, hence
    // the placeholder text. Opening writes the current version to the state, which the second
    // opening then finds.
    EXPECT_EQ (processor->getStampedVersion(), "InvalidTree");
    EXPECT_EQ (processor->readStateProperty ("ver", "VERSION").toString(), "7.1.2");
    EXPECT_FALSE (processor->isFreshInstanceState());

    editor.reset();
    open();
    EXPECT_EQ (processor->getStampedVersion(), "7.1.2");
}

TEST_F (PluginWindow, ModifiedMarkFollowsChangesAwayFromTheLoadedValues)
{
    auto& window = open();
    auto& bar = *window.getPresetBar();
    // The value is kept exactly as read, because the last step must return to the very same float.
    // 1 - original flips the switch whichever way it stood.
    const auto original = processor->getValueTreeState().getParameter ("lpbtn")->getValue();

    window.timerCallback (0);
    EXPECT_FALSE (bar.hasModifiedMark());

    setParameter ("bypass", 1.0f);
    window.timerCallback (0);
    EXPECT_FALSE (bar.hasModifiedMark()) << "bypass never counts";

    setParameter ("lpbtn", 1.0f - original);
    window.timerCallback (0);
    EXPECT_TRUE (bar.hasModifiedMark());

    setParameter ("lpbtn", original);
    window.timerCallback (0);
    EXPECT_FALSE (bar.hasModifiedMark()) << "moved back exactly";
}

TEST_F (PluginWindow, ClosingNamesTheActiveSlotAfterTheBar)
{
    auto& window = open();
    window.getPresetBar()->setPresetName ("Vocal Bus");
    // Closing the editor is what copies the bar's name to the active slot. The slot store belongs
    // to the processor, so it can still be read afterwards.
    editor.reset();

    auto& slots = processor->getABSlotStore();
    EXPECT_EQ (slots.getSlotName (slots.getCurrentSlot()), "Vocal Bus");
}

TEST_F (PluginWindow, EveryWindowInstallsTheCoolPaletteWhichOutlivesIt)
{
    // Starts from a default palette, so that the two colours below must come from the opening and
    // not from a window opened by an earlier test. TearDown() puts the saved palette back.
    GuiPalette::get() = GuiPalette();
    open();
    editor.reset();
    EXPECT_EQ (GuiPalette::get()[24].getARGB(), 0xffbec7ccu);
    EXPECT_EQ (GuiPalette::get()[48].getARGB(), 0xff718794u);
}

TEST_F (PluginWindow, ControlsReportTheirParameterToTheHost)
{
    auto& window = open();
    // A bare component with nothing but a name is enough here, since the window finds the
    // parameter by the component's name. A name that is no parameter id gives -1.
    juce::Component named;

    const auto& ids = processor->getParameterIdList();
    for (const auto* id : { "mix", "dilp", "bypass" })
    {
        named.setName (id);
        EXPECT_EQ (window.getControlParameterIndex (named), ids.indexOf (id)) << id;
    }

    named.setName ("tt_menu");
    EXPECT_EQ (window.getControlParameterIndex (named), -1);

    // The surface's own buttons carry their parameter ids.
    int namedButtons = 0;
    // Children without a parameter are passed over. A counted child has both an index and a name
    // equal to the id at that index.
    for (auto* child : window.getControlSurface().getChildren())
        if (const auto index = window.getControlParameterIndex (*child); index >= 0)
            namedButtons += ids[index] == child->getName() ? 1 : 0;
    EXPECT_GE (namedButtons, 3) << "bypass, phase and the limiter switch at least";
}

TEST_F (PluginWindow, AboutWindowOpensOverTheBlurredWindowAndAnyClickClosesIt)
{
    auto& window = open();
    window.showAbout();
    // The tick after showAbout() comes before the visibility checks, and closing is followed by
    // one too, so that the surface underneath is compared in its settled state.
    window.timerCallback (0);

    EXPECT_TRUE (window.getAboutWindow().isVisible());
    EXPECT_FALSE (window.getControlSurface().isVisible());
    EXPECT_FALSE (window.getGearButton().isVisible());
    // x = (580 - 464) / 2 = 58, and y = (559 - 232) / 2 = 163.5, cut to 163.
    EXPECT_EQ (window.getAboutWindow().getBounds(), (juce::Rectangle<int> { 58, 163, 464, 232 }))
        << "0.8 x 580 wide, 0.4 x 580 high, centred";

    window.getAboutWindow().setOpen (false);
    window.timerCallback (0);
    EXPECT_FALSE (window.getAboutWindow().isVisible());
    EXPECT_TRUE (window.getControlSurface().isVisible());
}

TEST_F (PluginWindow, AboutTextNamesProductVersionBuildAndFormat)
{
    processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    const auto text = open().getAboutWindow().getText();
    const auto lines = juce::StringArray::fromLines (text);

    ASSERT_EQ (lines.size(), 7) << text;
    EXPECT_EQ (lines[0], "Q19 Zarith v7.1.2");
    EXPECT_TRUE (lines[2].startsWith ("Build date: ")) << lines[2];
    EXPECT_TRUE (lines[4].contains ("Orvane")) << lines[4];
    // The system's name is cut to seven characters, which drops a release number: "Windows 10"
    // becomes "Windows". A shorter name stays whole.
    EXPECT_EQ (lines[6], "VST3 plug-in for " + juce::SystemStats::getOperatingSystemName().substring (0, 7));
}

TEST_F (PluginWindow, TimedMessageShowsUntilItsEnd)
{
    auto& window = open();
    window.showTimedMessage ("Saved.", 4000);
    EXPECT_TRUE (window.isTimedMessageActive());
    EXPECT_EQ (window.getTimedMessage(), "Saved.");

    window.showTimedMessage ("Gone.", 0);
    EXPECT_FALSE (window.isTimedMessageActive());
}

// The word about a damaged settings file shows once, in the help line of the first window that opens
// after the file was found damaged, or of a window already open, never in every window.
TEST_F (PluginWindow, ADamagedSettingsFileIsToldOfOnceInTheFirstWindowThatCanShowIt)
{
    // Gives the test its own home while its body runs, so the damaged file doesn't replace the
    // settings other tests use. The notice taken next discards one that an earlier read may have
    // left waiting.
    const TestHome home;
    takeSettingsNotice();
    const auto damageAndRead = []
    {
        const auto file = globalSettingsFile();
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        // The file breaks off inside the favourites value. The first entry is whole because its
        // separator, the encoded line feed, follows it, while "Ke" has no end and is dropped. That
        // leaves one favourite and eco_on, the counts named in the message. The settings have to
        // be opened for the damage to be found.
        EXPECT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"eco_on\" val=\"1\"/><VALUE name=\"favourites\" val=\"Pads/Warm.Q19Preset&#10;Ke"));
        EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::favourites), "Pads/Warm.Q19Preset\n");
    };
    const auto damagedCopy = [] (int number) { return globalSettingsFile().getSiblingFile (damagedSettingsFileName (globalSettingsFile(), number)).getFullPathName(); };

    damageAndRead();
    auto& first = open();
    EXPECT_EQ (first.getHelpLine().getTimedMessage(), "The settings file was damaged. What was whole of it is kept: 1 favorite and 1 other setting. "
                                                      "The damaged file is kept as \"" + damagedCopy (1) + "\".");

    const auto otherProcessor = makeProcessor();
    const auto second = std::make_unique<PluginEditor> (*otherProcessor);
    // The first window has taken the notice, so a window opened later finds none, even on another
    // processor.
    EXPECT_EQ (second->getHelpLine().getTimedMessage(), "");

    damageAndRead();
    const auto tellsOfTheSecondCopy = [&damagedCopy] (PluginEditor& window) { return window.getHelpLine().getTimedMessage().contains (damagedCopy (2)); };
    // Both windows are open now and either may pick up the second notice, so the wait ends with
    // whichever is first. The check after it demands that exactly one of them shows it.
    EXPECT_TRUE (runMessagesUntil ([&] { return tellsOfTheSecondCopy (first) || tellsOfTheSecondCopy (*second); }));
    EXPECT_NE (tellsOfTheSecondCopy (first), tellsOfTheSecondCopy (*second));
}

TEST_F (PluginWindow, SignalPathPictureIsFittedIntoTheWindowLessItsMargin)
{
    auto& overlay = open().getSignalPathOverlay();
    ASSERT_EQ (overlay.getBounds(), (juce::Rectangle<int> { 0, 0, 580, 559 }));

    // The box is (11.6, 11.6, 556.8, 535.8); a 2600 x 1420 picture is limited by its width.
    const auto bounds = overlay.getPictureBounds();
    // The margin of 11.6 is 2 % of the width 580 and is taken off on each side: 580 - 23.2 = 556.8
    // and 559 - 23.2 = 535.8. The picture is then 304.1 high, less than the box, so it is centred
    // vertically.
    EXPECT_NEAR (bounds.getX(), 11.6f, 0.01f);
    EXPECT_NEAR (bounds.getWidth(), 556.8f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 556.8f * 1420.0f / 2600.0f, 0.01f);
    EXPECT_NEAR (bounds.getCentreY(), 11.6f + 535.8f / 2.0f, 0.01f);
}

TEST_F (PluginWindow, SignalPathHidesOnPlainEscapeOrAClickOnly)
{
    auto& window = open();
    auto& overlay = window.getSignalPathOverlay();

    const struct
    {
        juce::ModifierKeys modifiers;
        bool hides;
    } cases[] {
        { juce::ModifierKeys::noModifiers, true },
        { juce::ModifierKeys::shiftModifier, false },
        { juce::ModifierKeys::ctrlModifier, false },
        { juce::ModifierKeys::altModifier, false },
    };

    for (const auto& c : cases)
    {
        window.toggleSignalPath();
        ASSERT_TRUE (overlay.isVisible());
        // The return value tells whether the key was used. With a modifier held it must be false,
        // so that the key stays free for other handlers.
        EXPECT_EQ (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, c.modifiers, 0)), c.hides);
        EXPECT_EQ (overlay.isVisible(), ! c.hides);
        // With a modifier the overlay stays open, and the toggle of the next round would then
        // close it instead of showing it.
        overlay.setVisible (false);
    }

    window.toggleSignalPath();
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('a')));
    window.toggleSignalPath();
    EXPECT_FALSE (overlay.isVisible()) << "the menu entry toggles it";
}

// Renders the control surface alone (no background) and checks that every pixel it paints lies
// inside the design rectangle of some control, a legend that hides with its control, the meter
// panel or the GCC read-out, and that each shown control
// paints inside its own.
TEST_F (PluginWindow, EveryControlPictureLandsInsideItsDesignRectangle)
{
    auto& window = open();

    // The smallest text and line positions round differently at each scale, so the base size and
    // its double are both checked.
    for (const auto width : { 580, 1160 })
    {
        window.setWidthKeepingAspect (width);
        auto& surface = window.getControlSurface();
        const auto k = WindowFit::childScaleFor (window.getHeight());
        // Snapshot at scale 1, so that one image pixel is one pixel of the surface and can be
        // compared directly with the rectangles below.
        const auto image = surface.createComponentSnapshot (surface.getLocalBounds(), true, 1.0f);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        std::vector<juce::Rectangle<int>> allowed;
        for (const auto& control : SurfaceLayout::controls())
            allowed.push_back (WindowFit::designToPixels (control.bounds, k).expanded (1));
        for (const auto& legend : SurfaceLayout::hidingLegends())
            allowed.push_back (WindowFit::designToPixels (legend.bounds, k).expanded (1));
        allowed.push_back (surface.getGccTextBox());
        allowed.push_back (WindowFit::designToPixels (SurfaceLayout::meterPanelBounds, k).expanded (1));

        int stray = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() > 8
                    && std::none_of (allowed.begin(), allowed.end(), [x, y] (auto r) { return r.contains (x, y); }))
                    ++stray;
        EXPECT_EQ (stray, 0) << "pixels outside every control at width " << width;

        for (const auto& control : SurfaceLayout::controls())
        {
            // A layout entry may be a slider or a button, so both are tried by name. Entries with
            // neither, hidden ones, empty rectangles and style 7 are left out of the painted
            // check.
            const juce::Component* component = surface.findSlider (control.name);
            if (component == nullptr)
                component = surface.findButton (control.name);
            if (component == nullptr || ! component->isVisible() || control.bounds.isEmpty() || control.style == 7)
                continue;

            const auto area = WindowFit::designToPixels (control.bounds, k);
            int painted = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    painted += pixels.getPixelColour (x, y).getAlpha() > 8 ? 1 : 0;
            // More than a twentieth of the rectangle must be painted: for 40 x 40 pixels that is
            // more than 80. The bar is low because a control may be mostly transparent, yet a
            // picture that is missing or misplaced still fails.
            EXPECT_GT (painted, area.getWidth() * area.getHeight() / 20) << control.name << " at width " << width;
        }
    }
}

TEST_F (PluginWindow, TextsUseTheEmbeddedInterTypefaces)
{
    // Opening a window is what makes the embedded typeface the default, so it comes before the
    // plain juce::Font is asked for its name.
    open();
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), "Inter") << "the default font";
    EXPECT_EQ (EditorFonts::heavy (14.0f).getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ (EditorFonts::plain (14.0f).getTypefacePtr()->getStyle(), "Medium");
}

TEST_F (PluginWindow, APresetLoadedFromTheBrowserBecomesTheActiveSlotsValues)
{
    auto& slots = processor->getABSlotStore();
    // Slot 1 is made active, so that writing to slot 0 by mistake would show. slotA is a copy,
    // taken before the load, for comparison afterwards.
    slots.switchToSlot (1);
    const auto slotA = slots.getSlotValues (0);

    auto& window = open();
    // Changes a value by hand and then reports a load through the browser's callback, without a
    // preset file. The window must take the current parameter values as the slot's contents and as
    // the new unmodified reference.
    setParameter ("lpbtn", 1.0f - processor->getValueTreeState().getParameter ("lpbtn")->getValue());
    window.getBankBrowser()->onPresetLoaded ("Warm Bus");

    EXPECT_EQ (window.getPresetBar()->getPresetName(), "Warm Bus");
    EXPECT_EQ (slots.getSlotValues (1).at ("lpbtn"), processor->getValueTreeState().getRawParameterValue ("lpbtn")->load());
    EXPECT_EQ (slots.getSlotValues (0), slotA) << "the other slot keeps its values";
    EXPECT_FALSE (window.getPresetBar()->hasModifiedMark());
}

TEST_F (PluginWindow, AUserResizeTellsTheHostOnceThatTheStateChanged)
{
    auto& window = open();
    HostChangeCounter host (*processor);

    window.setWidthKeepingAspect (700);
    // The first tick still sees a change and the second finds the width settled. The third shows
    // that the host isn't told again. The surface's timer runs in each round along with the
    // window's.
    for (int tick = 0; tick < 3; ++tick)
    {
        window.timerCallback (3);
        window.getControlSurface().timerCallback (0);
    }

    EXPECT_EQ (host.changes, 1);
}

TEST_F (PluginWindow, RoutingSwitchShowsDiAtTheTopAndSideAtTheBottom)
{
    auto& surface = open().getControlSurface();
    auto& routing = *surface.findSlider ("midside");
    const auto& look = *surface.findSliderLook ("midside");

    // Strip frame 0 draws the lever at the bottom (Side), frame 2 at the top (DI).
    for (const auto& [mode, frame] : { std::pair { 0.0f, 2 }, std::pair { 0.5f, 1 }, std::pair { 1.0f, 0 } })
    {
        setParameter ("midside", mode);
        // The image isn't used. Taking it makes the slider paint, and it is the painting that
        // records the frame.
        routing.createComponentSnapshot (routing.getLocalBounds());
        EXPECT_EQ (look.getLastFrame(), frame) << "mode " << mode;
    }
}

TEST_F (PluginWindow, TheBarNamesTheLoadedPresetAndMarksItsEditsAndItsDeletedFile)
{
    const auto folder = q19p::getBankRoot().getChildFile ("Bar marks");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto first = folder.getChildFile ("First.Q19Preset"), second = folder.getChildFile ("Second.Q19Preset");
    PresetData data;
    data.values[ParamIDs::trim] = 2.0f;
    ASSERT_TRUE (q19p::writePresetFile (first, data, nullptr, {}, false));
    ASSERT_TRUE (q19p::writePresetFile (second, data, nullptr, {}, false));

    auto& window = open();
    auto& bar = *window.getPresetBar();
    auto& browser = *window.getBankBrowser();
    // The files were written behind the browser's back, so it has to read the bank again before
    // their rows can be found.
    browser.refreshBank();
    browser.getLists().showFolderOf (first.getFullPathName());
    browser.getLoader().loadPresetAt (browser.getLists().findFileRow (first.getFullPathName()), false);
    window.timerCallback (0);
    EXPECT_EQ (bar.getPresetName(), "First");
    EXPECT_FALSE (bar.hasModifiedMark());

    setParameter ("lpbtn", 1.0f - processor->getValueTreeState().getParameter ("lpbtn")->getValue());
    ASSERT_TRUE (first.deleteFile());
    // The two marks have separate sources: the timer compares the parameters with the loaded
    // values, and checkDeleted() looks at the file.
    window.timerCallback (0);
    bar.checkDeleted();
    EXPECT_TRUE (bar.hasModifiedMark());
    EXPECT_TRUE (bar.hasMissingMark());

    bar.onStep (1); // the bar's right arrow, as the window wires it
    window.timerCallback (0);
    bar.checkDeleted();
    EXPECT_EQ (bar.getPresetName(), "Second");
    EXPECT_FALSE (bar.hasModifiedMark()) << "a load is the new reference";
    EXPECT_FALSE (bar.hasMissingMark());

    // The window is closed before the folder goes, so no open browser is left looking at files
    // that are being deleted.
    editor.reset();
    folder.deleteRecursively();
}

TEST_F (PluginWindow, AStepWithTheBrowserClosedReportsInTheHelpLineFor4000Milliseconds)
{
    juce::uint32 now = 50000;
    q19p::saveFavourites ({});
    auto& window = open();
    // Both clocks read the same variable by reference, one as whole milliseconds and one as
    // double, so time moves only when the test changes it. The message starts at 50000, still
    // shows at 53999 and is over at 54000.
    window.getHelpLine().setClock ({ [&now] { return now; }, [&now] { return (double) now; } });
    auto& browser = *window.getBankBrowser();
    // An empty favourites list gives a step nothing to load, which is a dependable way to get a
    // message.
    browser.getLists().showFavourites();

    window.getPresetBar()->onStep (1);
    EXPECT_EQ (window.getTimedMessage(), "Favorites is empty. Pick a folder.");

    now += 3999;
    EXPECT_TRUE (window.isTimedMessageActive());
    now += 1;
    EXPECT_FALSE (window.isTimedMessageActive());

    window.getPresetBar()->onToggleBrowser();
    ASSERT_TRUE (browser.isVisible());
    window.getPresetBar()->onStep (-1);
    EXPECT_FALSE (window.isTimedMessageActive()) << "the open browser shows it in its own line";
    EXPECT_EQ (browser.getHintText(), "Favorites is empty. Pick a folder.");
    browser.setOpen (false);
}

//============================================================================== The bar beside an open panel
namespace
{
/** A window on a screenless desktop, its browser opened with the bar's name over a folder of two
    presets, the first loaded; clicks travel as on screen. */
class BarBesideBrowserPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WindowFit::overrideUserArea (largeWorkArea);
        ASSERT_TRUE (folder.createDirectory().wasOk());
        PresetData data;

        // The two presets differ in trim, 2 and 6, so a step to the other one shows in the sound
        // as well as in the path.
        for (const auto& [file, trim] : { std::pair { first, 2.0f }, std::pair { second, 6.0f } })
        {
            data.values[ParamIDs::trim] = trim;
            ASSERT_TRUE (q19p::writePresetFile (file, data, nullptr, {}, false));
        }

        editor = std::make_unique<PluginEditor> (*processor);
        host.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
        // Opened by a click on the name rather than through the callback, so the whole way from
        // the host to the bar is used. A click in the same place would close the browser again,
        // which the panel test relies on.
        clickBar (bar().getNameArea());
        ASSERT_TRUE (browser().isVisible());

        browser().getLists().showFolderOf (first.getFullPathName());
        browser().getLoader().loadPresetAt (browser().getLists().findFileRow (first.getFullPathName()), false);
        ASSERT_EQ (loadedPath(), first.getFullPathName());
    }

    // The host lets go of the editor before it is destroyed. The modifier state is global in JUCE,
    // so it is cleared for the tests that follow the simulated clicks.
    void TearDown() override
    {
        host.removeChildComponent (editor.get());
        editor.reset();
        processor.reset();
        folder.deleteRecursively();
        WindowFit::overrideUserArea (std::nullopt);
        juce::ModifierKeys::currentModifiers = {};
    }

    QVBankBar& bar() { return *editor->getPresetBar(); }
    QVBankBrowser& browser() { return *editor->getBankBrowser(); }
    juce::String loadedPath() { return processor->getCurrentPresetIdentity().path; }
    float trim() { return processor->getValueTreeState().getRawParameterValue (ParamIDs::trim)->load(); }
    // The host takes clicks in its own coordinates, so a point in a component is converted first.
    // The bar and the corner move when the window changes size, so this is worked out anew for
    // each click.
    juce::Point<int> inHost (juce::Component& component, juce::Point<int> local) { return host.getLocalPoint (&component, local); }
    void clickBar (juce::Rectangle<int> area) { host.click (inHost (bar(), area.getCentre())); }

    // A drag from the middle of the window's resize corner, 120 pixels right and down.
    void dragResizeCorner()
    {
        for (auto* child : editor->getChildren())
        {
            if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            {
                const auto centre = inHost (*child, child->getLocalBounds().getCentre());
                host.drag (centre, centre + juce::Point<int> (120, 120));
                return;
            }
        }

        ADD_FAILURE() << "the window has no resize corner";
    }

    juce::File folder = q19p::getBankRoot().getChildFile ("Panel guard");
    juce::File first = folder.getChildFile ("First.Q19Preset"), second = folder.getChildFile ("Second.Q19Preset");
    HeadlessWindow host { { 0, 0, 1500, 1000 } };
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::unique_ptr<PluginEditor> editor;
};
} // namespace

TEST_F (BarBesideBrowserPanels, WhileAPanelIsOpenTheBarAndTheResizeCornerChangeNeitherTheSoundNorThePanel)
{
    struct Opener
    {
        const char* name;
        std::function<void()> open;
    };

    auto& panel = browser().getSavePanel();
    // The index is the button's place in the browser's row of actions: 0 NEW FOLDER, 1 SAVE, 2
    // SAVE AS, 3 RENAME and 4 delete. A new order there needs new numbers here.
    const auto clickAction = [this] (int index)
    {
        auto* button = browser().getActionButtons()[(size_t) index];
        host.click (inHost (*button, button->getLocalBounds().getCentre()));
    };

    // SAVE AS also gets a typed name, since lost text is the damage a reset panel would do even if
    // it stayed visible.
    const Opener openers[] = {
        { "SAVE AS with a name typed", [&] { clickAction (2); panel.nameField.insertTextAtCaret ("Unsaved mix"); } },
        { "SAVE", [&] { clickAction (1); } },
        { "RENAME", [&] { clickAction (3); } },
        { "description and tags", [this] { browser().openEditDescription(); } },
        { "NEW FOLDER", [&] { clickAction (0); } },
        { "delete confirmation", [&] { clickAction (4); } },
    };

    for (const auto& opener : openers)
    {
        SCOPED_TRACE (opener.name);
        // The actions work on the selected row, so each round selects the first preset again,
        // whatever the previous panel left selected.
        browser().selectFileRowByPath (first.getFullPathName());
        opener.open();
        ASSERT_TRUE (browser().isInlinePanelVisible());
        // Not each opener uses the save panel, so its visibility is recorded and compared, not
        // assumed to be true.
        const auto savePanelShown = panel.isVisible();
        const auto typedName = panel.nameField.getText();
        const auto trimBefore = trim();
        const auto sizeBefore = editor->getBounds();

        clickBar (bar().getRightArrowArea());
        clickBar (bar().getLeftArrowArea());
        clickBar (bar().getNameArea());
        dragResizeCorner();

        EXPECT_EQ (loadedPath(), first.getFullPathName());
        EXPECT_EQ (trim(), trimBefore);
        EXPECT_TRUE (browser().isVisible());
        EXPECT_TRUE (browser().isInlinePanelVisible());
        EXPECT_EQ (panel.isVisible(), savePanelShown);
        EXPECT_EQ (panel.nameField.getText(), typedName);
        EXPECT_EQ (editor->getBounds(), sizeBefore) << "the corner does not resize under an open panel";

        // Both kinds of panel are closed, whichever this round opened, so the next opener starts
        // without one and the steps after the loop find the bar free.
        browser().hideSavePanel();
        browser().getWarningPanel().setVisible (false);
    }

    // With no panel open the bar steps through the bank while the browser stays open, and the
    // corner resizes the window.
    clickBar (bar().getRightArrowArea());
    EXPECT_EQ (loadedPath(), second.getFullPathName());
    EXPECT_TRUE (browser().isVisible());

    const auto widthBefore = editor->getWidth();
    dragResizeCorner();
    EXPECT_GT (editor->getWidth(), widthBefore);
}
