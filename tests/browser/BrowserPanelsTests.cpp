// The browser's save panel, confirmation panel and the blurred backdrop behind them: layout,
// counters, buttons, and where the keyboard focus goes when a panel closes.

#include "browser/OpenBrowserFixture.h"
#include "gui-shared/ColourContrast.h"

using namespace presettest;

namespace
{
// The panels read their colours from the palette the window installs.
class PanelPalette : public ::testing::Test
{
protected:
    // The palette is one shared object, so installing the editor's colours here would reach later
    // tests if TearDown did not put the earlier ones back.
    void SetUp() override { GuiPalette::get() = GuiPalette::makeEditorPalette(); }
    void TearDown() override { GuiPalette::get() = savedPalette; }

    // Looks the colour up at the moment of the call, after SetUp has installed the palette.
    static juce::Colour word (int index) { return GuiPalette::get()[index]; }

    // A copy taken while the fixture is constructed, which is before SetUp runs; it therefore
    // holds the palette as it was before this test.
    const GuiPalette savedPalette = GuiPalette::get();
};

class SavePanelForm : public PanelPalette
{
protected:
    // Inserts at the caret as typing does, so the editor announces a change. The announcement
    // arrives as a message, and the counters follow only after the queue has run.
    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        field.moveCaretToEnd();
        field.insertTextAtCaret (text);
        dispatchPendingMessages();
    }

    // Word 24 is the panel's muted text, brightened as far as it takes to read on the panel.
    static juce::Colour counterColour (int wordIndex)
    {
        // Word 3 is the panel's fill. The other word in use, 48 for a count over the limit, is
        // expected exactly as the palette has it.
        return wordIndex == 24 ? ColourContrast::brightenedOver (word (24), word (3)) : word (wordIndex);
    }

    // Constructed together with the fixture and so before SetUp; a colour read in its constructor
    // would come from the palette in force until then.
    QVBankBrowser::SavePanel panel;
};

class BrowserPanels : public OpenBrowserFixture
{
protected:
    // Turns a point inside a component into window coordinates, the ones window.click() expects.
    juce::Point<int> inWindow (juce::Component& component, juce::Point<int> local)
    {
        return window.getLocalPoint (&component, local);
    }
};
} // namespace

//==============================================================================
TEST_F (SavePanelForm, aPanel480PixelsWideIsLaidOutAtScaleOne)
{
    // Only the values that depend on the height are listed; the other bounds below are the same
    // for both heights or are measured from the bottom edge.
    struct Case
    {
        int height, descriptionHeight, gapAboveToggle;
    };

    // The description grows with the panel's height down to the rows below it and a help of two
    // lines, never under 52; in the form's smallest shape the gap above the role toggle gives way
    // to the line under the toggle.
    for (const auto& c : { Case { 276, 52, 9 }, Case { 400, 157, 18 } })
    {
        panel.setSize (480, c.height);
        SCOPED_TRACE (c.height);

        EXPECT_EQ (panel.nameLabel.getFont().getHeight(), 10.0f);
        EXPECT_EQ (panel.tagsCounter.getFont().getHeight(), 10.0f);
        EXPECT_EQ (panel.nameField.getFont().getHeight(), 14.0f);
        // A margin of 12 on both sides leaves 480 - 24 = 456.
        EXPECT_EQ (panel.nameField.getBounds(), juce::Rectangle<int> (12, 24, 456, 22)) << "as wide as the fields below";
        EXPECT_TRUE (panel.getLockArea().isEmpty());
        // Fixing the name takes 26 pixels from the field for the lock: 430 + 26 is the full 456
        // again. No resize is needed in between, and releasing the name gives the width back.
        panel.setNameFixed (true);
        EXPECT_EQ (panel.nameField.getBounds(), juce::Rectangle<int> (12, 24, 430, 22));
        EXPECT_EQ (panel.getLockArea(), juce::Rectangle<int> (442, 24, 26, 22));
        panel.setNameFixed (false);
        EXPECT_EQ (panel.descriptionField.getBounds(), juce::Rectangle<int> (12, 66, 456, c.descriptionHeight));
        // The counter ends at 412 + 56 = 468, the right edge of the fields, and at 52 + 14 = 66,
        // where the description begins.
        EXPECT_EQ (panel.descriptionCounter.getBounds(), juce::Rectangle<int> (412, 52, 56, 14));
        EXPECT_EQ (panel.tagsField.getHeight(), 22);
        EXPECT_EQ (panel.roleToggle.getY(), panel.tagsField.getBottom() + c.gapAboveToggle);
        // The buttons are placed from the right and the bottom: CANCEL ends at 378 + 90 = 468, and
        // OK ends at 370, 8 pixels before it. The help line ends at height - 36, 2 pixels above
        // them.
        EXPECT_EQ (panel.cancelButton.getBounds(), juce::Rectangle<int> (378, c.height - 34, 90, 24));
        EXPECT_EQ (panel.okButton.getBounds(), juce::Rectangle<int> (280, c.height - 34, 90, 24));
        EXPECT_EQ (panel.getHelpArea(), juce::Rectangle<int> (12, c.height - 52, 456, 16));
    }
}

TEST_F (SavePanelForm, aHelpTextTooWideForOneLineGetsASecondLineAbove)
{
    panel.setSize (480, 276);
    panel.setHelpText ("Short help.");
    EXPECT_EQ (panel.getHelpArea(), juce::Rectangle<int> (12, 224, 456, 16));

    // The text is repeated until it cannot fit into 456 pixels. The help keeps its lower edge and
    // grows upwards: 224 + 16 and 209 + 31 are both 240.
    panel.setHelpText (juce::String::repeatedString ("A help text that runs on. ", 8));
    EXPECT_EQ (panel.getHelpArea(), juce::Rectangle<int> (12, 209, 456, 31));
    EXPECT_EQ (panel.descriptionField.getHeight(), 52) << "the form keeps its rows above the taller help";

    // Twice the width and height double each number of the taller help: 12, 209, 456 and 31 become
    // 24, 418, 912 and 62.
    panel.setSize (960, 552);
    EXPECT_EQ (panel.getHelpArea(), juce::Rectangle<int> (24, 418, 912, 62)) << "both lines grow with the panel";
}

TEST_F (SavePanelForm, theDescriptionCounterCountsDownFrom200AndTurnsRedBelowZero)
{
    panel.setSize (480, 276);
    struct Case
    {
        juce::String before, typed, shown;
        int word;
    };

    // The limit itself is allowed: 200 characters show 0 in the muted colour, and the 201st shows
    // -1 in red. Outer spaces are not counted, so "abc" among spaces leaves 200 - 3 = 197.
    for (const auto& c : { Case { juce::String::repeatedString ("d", 200), "x", "-1", 48 },
                           Case { juce::String::repeatedString ("d", 199), "x", "0", 24 },
                           Case { "   ", "abc   ", "197", 24 } })
    {
        // Set without a notification, so the counter's new value is brought about by the typed
        // text.
        panel.descriptionField.setText (c.before, false);
        typeInto (panel.descriptionField, c.typed);
        EXPECT_EQ (panel.descriptionCounter.getText(), c.shown);
        EXPECT_EQ (panel.descriptionCounter.findColour (juce::Label::textColourId), counterColour (c.word)) << c.shown;
    }
}

TEST_F (SavePanelForm, theTagsCounterCountsTheNamedItemsAndTurnsRedAboveTwelve)
{
    panel.setSize (480, 276);
    struct Case
    {
        juce::String typed, shown;
        int word;
    };

    // Empty items between commas or at the end are no tags, which makes "warm, bright,, vocal,"
    // three. Twelve tags are still in the muted colour; the thirteenth turns it red.
    for (const auto& c : { Case { "warm, bright,, vocal,", "3 / 12", 24 }, Case { " , ,", "0 / 12", 24 },
                           Case { "a,b,c,d,e,f,g,h,i,j,k,l", "12 / 12", 24 }, Case { "a,b,c,d,e,f,g,h,i,j,k,l,m", "13 / 12", 48 } })
    {
        panel.tagsField.clear();
        typeInto (panel.tagsField, c.typed);
        EXPECT_EQ (panel.tagsCounter.getText(), c.shown) << c.typed;
        EXPECT_EQ (panel.tagsCounter.findColour (juce::Label::textColourId), counterColour (c.word)) << c.typed;
    }
}

TEST_F (SavePanelForm, aFixedNameShowsThePadlockBesideTheField)
{
    panel.setSize (480, 276);
    EXPECT_FALSE (panel.showsPadlock());

    panel.setNameFixed (true);
    EXPECT_TRUE (panel.showsPadlock());
    // The padlock's area begins exactly where the shortened field ends, so the two never overlap.
    EXPECT_EQ (panel.getLockArea().getX(), panel.nameField.getRight());

    panel.setNameFixed (false);
    EXPECT_FALSE (panel.showsPadlock());
    // A disabled field counts as fixed too. It is disabled directly, without setNameFixed, so the
    // layout is asked for by hand.
    panel.nameField.setEnabled (false);
    panel.resized();
    EXPECT_TRUE (panel.showsPadlock());
}

TEST_F (SavePanelForm, theInformationTextStartsBelowTheLowestVisibleField)
{
    panel.setSize (480, 400);
    // The text's area is what remains between the lowest field and the help, with 4 pixels kept
    // above it and 2 below.
    EXPECT_EQ (panel.getInformationArea().getY(), panel.roleToggle.getBottom() + 4);
    EXPECT_EQ (panel.getInformationArea().getBottom(), panel.getHelpArea().getY() - 2);

    // Hiding a field moves the start of the area up at once, with no resize in between.
    panel.roleToggle.setVisible (false);
    EXPECT_EQ (panel.getInformationArea().getY(), panel.tagsField.getBottom() + 4);

    panel.tagsField.setVisible (false);
    EXPECT_EQ (panel.getInformationArea().getY(), panel.descriptionField.getBottom() + 4);

    // The help line would start at 160 - 52 = 108, while a description of at least 52 pixels from
    // 66 reaches 118. Nothing is left between them, and the area has to come out empty rather than
    // with a negative height.
    panel.setSize (480, 160);
    EXPECT_TRUE (panel.getInformationArea().isEmpty()) << "no room for a line: no text";
}

TEST_F (SavePanelForm, theInformationTextReadsOnThePanelAtTheSizeOfItsHelpLine)
{
    // The panel as the default window shows it, the browser open; only the name field above.
    panel.setSize (470, 270);
    // The casts give the list one element type; pointers to labels, editors and a toggle have no
    // common type that could be deduced.
    for (auto* part : { static_cast<juce::Component*> (&panel.descriptionLabel), static_cast<juce::Component*> (&panel.descriptionField),
                        static_cast<juce::Component*> (&panel.tagsLabel), static_cast<juce::Component*> (&panel.tagsField),
                        static_cast<juce::Component*> (&panel.roleToggle) })
        part->setVisible (false);
    panel.setInformationText ("The new folder goes inside the top of the bank. Right-click a folder to create one inside that folder instead.");

    const auto area = panel.getInformationArea();
    // The whole panel is drawn and then cut to the text's area, so the pixels include the fill
    // behind the letters. Coordinates from here on are relative to that area.
    const auto shown = panel.createComponentSnapshot (panel.getLocalBounds()).getClippedImage (area);
    const auto fill = word (3);
    // Bare fill against itself has a ratio of 1, so anything well above that belongs to a letter.
    const auto contrastAt = [&] (int x, int y) { return ColourContrast::ratio (fill, shown.getPixelAt (x, y)); };

    // Smoothed edges are paler than the text's colour, so the strongest pixel stands for the
    // colour the letters are meant to have. The leftmost column with a clear pixel is where the
    // first letter starts.
    auto strongest = 1.0f;
    auto firstColumn = shown.getWidth();
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            strongest = std::max (strongest, contrastAt (x, y));
            if (contrastAt (x, y) >= 2.0f)
                firstColumn = std::min (firstColumn, x);
        }
    EXPECT_GE (strongest, ColourContrast::readable);

    // The leading capital T: its rows are the capital height.
    int top = shown.getHeight(), bottom = -1;
    // Twenty rows are enough for the first line, and five columns keep to the first letter. With
    // no pixel found, top stays at the image's height and bottom at -1, which gives a height of
    // zero or less and fails the check.
    for (int y = 0; y < juce::jmin (shown.getHeight(), 20); ++y)
        for (int x = firstColumn; x < firstColumn + 5; ++x)
            if (contrastAt (x, y) >= 2.0f)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    EXPECT_GE (bottom - top + 1, 6) << "capital height in pixels";
}

//==============================================================================
class ConfirmationPanel : public PanelPalette
{
protected:
    // The base comes first, because showing the panel should happen with the palette installed.
    // The panel is added without being made visible, so it is show() that makes it appear.
    void SetUp() override
    {
        PanelPalette::SetUp();
        parent.setSize (800, 600);
        parent.addChildComponent (panel);
        panel.setBounds (80, 180, 576, 240);
        panel.show ("Delete \"A\"?");
    }

    juce::Component parent;
    QVBankBrowser::WarningInlinePanel panel;
};

TEST_F (ConfirmationPanel, isLaidOutAtScaleOneAndShowsItsMessage)
{
    // CANCEL ends at 470 + 90 = 560, 16 pixels from the right edge of 576, and OK ends 8 pixels
    // before CANCEL. Both end at 228, 12 pixels above the bottom.
    EXPECT_EQ (panel.cancelButton.getBounds(), juce::Rectangle<int> (470, 204, 90, 24));
    EXPECT_EQ (panel.okButton.getBounds(), juce::Rectangle<int> (372, 204, 90, 24));
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getMessage(), "Delete \"A\"?");
}

TEST_F (ConfirmationPanel, okWithoutACallbackDoesNothingAndCancelWithoutOneHidesThePanel)
{
    // The two buttons differ when no callback is set: OK leaves the question open, CANCEL closes
    // it by itself.
    panel.okButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (panel.isVisible());

    panel.cancelButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (ConfirmationPanel, cancelRunsItsCallbackInsteadOfHiding)
{
    int cancels = 0;
    // A callback takes over the whole reaction to CANCEL, so whoever sets one has to hide the
    // panel too.
    panel.onCancel = [&cancels] { ++cancels; };
    panel.cancelButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (panel.isVisible());
}

TEST_F (ConfirmationPanel, theSpaceBarPressesAnEnabledButtonAndNoOtherKeyDoes)
{
    struct Case
    {
        int key;
        bool parentEnabled, used;
        int clicks;
    };

    // Whether a key is used and whether it clicks are separate. Under a disabled panel the space
    // bar is still used up, so it does not travel on, but it clicks nothing.
    for (const auto& c : { Case { juce::KeyPress::spaceKey, true, true, 1 }, Case { juce::KeyPress::returnKey, true, false, 0 },
                           Case { juce::KeyPress::escapeKey, true, false, 0 }, Case { juce::KeyPress::tabKey, true, false, 0 },
                           Case { juce::KeyPress::spaceKey, false, true, 0 } })
    {
        int clicks = 0;
        // Set anew for each case because the callback refers to this pass's own counter, which is
        // gone when the pass ends.
        panel.onOk = [&clicks] { ++clicks; };
        // Disabling the panel is enough to disable its button, since a JUCE component counts as
        // enabled only if its parents are.
        panel.setEnabled (c.parentEnabled);

        EXPECT_EQ (panel.okButton.keyPressed (juce::KeyPress (c.key)), c.used) << c.key;
        dispatchPendingMessages();
        EXPECT_EQ (clicks, c.clicks) << c.key;
    }
}

//==============================================================================
TEST_F (BrowserPanels, anOpenPanelLiesOnABlurredPictureOfTheBrowserThatTakesEveryClick)
{
    auto& scrim = browser->getScrim();
    EXPECT_FALSE (scrim.isVisible());

    browser->openSavePanel (true);
    ASSERT_TRUE (scrim.isVisible());
    EXPECT_EQ (scrim.getBounds(), browser->getLocalBounds());
    // Children with a higher index are drawn in front, so neighbouring indices mean that no other
    // component lies between the scrim and the panel.
    EXPECT_EQ (browser->getIndexOfChildComponent (&scrim) + 1, browser->getIndexOfChildComponent (&savePanel()))
        << "directly behind the panel";
    // The picture is a quarter of the browser's size each way, rounded down: 1137 x 581 becomes
    // 284 x 145.
    EXPECT_EQ (scrim.picture.getBounds(), juce::Rectangle<int> (0, 0, 1137 / 4, 581 / 4));
    EXPECT_EQ (scrim.panelArea, savePanel().getBounds());

    // A preset row lies outside the panel, under the scrim.
    const auto row = files().getRowPosition (0, true);
    // A point near the right end of the first row, at half its height. The ASSERT below makes sure
    // the panel does not cover it, or the click would test the panel instead of the scrim.
    const auto behind = inWindow (files(), row.getCentre().withX (row.getRight() - 20));
    ASSERT_FALSE (savePanel().getScreenBounds().contains (window.localPointToGlobal (behind)));
    window.click (behind);
    EXPECT_EQ (loadedPath(), "") << "nothing behind the panel loads";
    EXPECT_TRUE (savePanel().isVisible()) << "nor does the click close it";

    // The scrim stays when one panel replaces another, but it has to move behind the new one and
    // take over its bounds.
    browser->showWarning ("Sure?", {});
    EXPECT_FALSE (savePanel().isVisible()) << "one panel at a time";
    EXPECT_TRUE (scrim.isVisible());
    EXPECT_EQ (browser->getIndexOfChildComponent (&scrim) + 1, browser->getIndexOfChildComponent (&warning()));
    EXPECT_EQ (scrim.panelArea, warning().getBounds());

    // This callback was installed by showWarning. Closing the last panel also releases the
    // picture, so the next panel starts from a fresh one.
    warning().onCancel();
    EXPECT_FALSE (scrim.isVisible());
    EXPECT_FALSE (scrim.picture.isValid());
}

TEST_F (BrowserPanels, thePanelsArePlacedInTheBrowserFromItsSize)
{
    // At this size the form takes two thirds of the width and three quarters of the height, the
    // question four fifths and two fifths: 480 x 450 and 576 x 240, both centred.
    browser->setBounds (0, 0, 720, 600);
    EXPECT_EQ (savePanel().getBounds(), juce::Rectangle<int> (120, 75, 480, 450));
    EXPECT_EQ (warning().getBounds(), juce::Rectangle<int> (72, 180, 576, 240));

    // Too short for the form's 480:276 shape: the shape kept, centred, 5 pixels above and below
    // (height / 40); 190 / 276 of 480 is 330.4.
    browser->setBounds (0, 0, 720, 200);
    EXPECT_EQ (savePanel().getBounds(), juce::Rectangle<int> (195, 5, 330, 190));
}

// The window lets the browser be from half to twice its design size. At each, the line on the
// preset's role stays readable while the help below it takes two lines, and no row of the form moves
// when the help changes (a row that moved away from the pointer would change the help again).
TEST_F (BrowserPanels, theRoleLineAndATwoLineHelpAreBothShownAtEveryWindowSize)
{
    const auto em = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // A preset with a stored role, under a name that ends in the matching suffix; the rename case
    // needs both. The bank is read again after writing, as the file has to be in the list before
    // its row can be found.
    auto mid = presetWith ({ { ParamIDs::trim, 3.0f }, { ParamIDs::midside, 1.0f } });
    mid.hasRole = true;
    mid.role = 1;
    const auto midFile = inBank ("Pair" + em + "MID.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (midFile, mid, nullptr, {}, false));
    browser->refreshBank();
    auto& panel = savePanel();

    // The browser where the window places it, open, in a window of the given height.
    const auto browserBounds = [] (int windowHeight)
    {
        // The factor is the height over 1118, and fractions are cut off. A window 559 high gives
        // one half, and so a browser at 7, 28 with a size of 705 x 360.
        const auto scale = windowHeight / 1118.0;
        return juce::Rectangle<int> ((int) (14 * scale), (int) (56 * scale), (int) (1411 * scale), (int) (721 * scale));
    };

    // Glyphs drawn on the area's first line: pixels that stand out from the panel's fill (at half
    // the size the strokes are thinner than a pixel and blend into it, so not at full contrast).
    const auto showsTextOnFirstLine = [&panel] (juce::Rectangle<int> area)
    {
        // A line is 12 pixels at a panel width of 480 and scales with the width. Checking only the
        // first line notices a text that is squeezed out although its area is not empty.
        const auto line = area.withHeight (juce::roundToInt (12.0f * (float) panel.getWidth() / 480.0f));
        const auto shown = panel.createComponentSnapshot (line);
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (ColourContrast::ratio (GuiPalette::get()[3], shown.getPixelAt (x, y)) >= 2.0f)
                    return true;
        return false;
    };

    // The help is fetched through a function because the pointer's position is the centre of a
    // field, and the fields lie elsewhere at each window size.
    const struct
    {
        const char* what;
        float mode;
        std::function<void()> open;
        std::function<juce::String()> twoLineHelp;
        const char* roleLine;
    } forms[] = {
        { "SAVE AS in MID, the pointer on the name", 1.0f, [&] { browser->openSavePanel (true); },
          [&] { return browser->panelHelpAt (panel.nameField.getBounds().getCentre()); },
          "Role: MID  (loading will set instances to MID)" },
        { "SAVE AS in SIDE, the pointer on the role toggle", 2.0f, [&] { browser->openSavePanel (true); },
          [&] { return browser->panelHelpAt (panel.roleToggle.getBounds().getCentre()); },
          "Role: SIDE  (loading will set instances to SIDE)" },
        { "RENAME of a MID preset, with a long status", 0.0f,
          [&] { browser->getLists().selectFileRow (rowOf (midFile), false); browser->openRename(); },
          [] { return juce::String ("Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS."); },
          "Stored role: MID  (the name will keep its suffix)" },
    };

    // About a quarter, a half, three quarters and the whole of the height 1118 used in
    // browserBounds.
    for (const auto windowHeight : { 279, 559, 838, 1118 })
        for (const auto& form : forms)
        {
            SCOPED_TRACE (juce::String (form.what) + " in a window " + juce::String (windowHeight) + " high");
            browser->hideSavePanel();
            browser->setBounds (browserBounds (windowHeight));
            // The mode is set before the form opens, because the role line of SAVE AS names the
            // mode. A rename shows the role stored in the file instead, so its case sets 0.
            setPlain (*processor, ParamIDs::midside, form.mode);
            form.open();
            ASSERT_TRUE (panel.isVisible());
            ASSERT_EQ (panel.getInformationText(), form.roleLine);
            // Without a text the help has the height of one line. The rows are noted in this
            // state, to be compared once the longer help is in.
            panel.setHelpText ({});
            const auto oneLineHelp = panel.getHelpArea();
            const auto rows = std::pair { panel.descriptionField.getBounds(), panel.roleToggle.getBounds() };

            panel.setHelpText (form.twoLineHelp());
            const auto help = panel.getHelpArea();
            // Guards the rest of the pass: if the help still fitted on one line, unmoved rows
            // would prove nothing.
            ASSERT_GT (help.getHeight(), oneLineHelp.getHeight()) << "the help takes two lines";
            EXPECT_EQ (std::pair (panel.descriptionField.getBounds(), panel.roleToggle.getBounds()), rows);

            const auto information = panel.getInformationArea();
            // The toggle is not shown in every form, and the tags are then the lowest field.
            const auto& above = panel.roleToggle.isVisible() ? static_cast<juce::Component&> (panel.roleToggle) : panel.tagsField;
            EXPECT_GE (information.getY(), above.getBottom());
            EXPECT_LE (information.getBottom(), help.getY());
            EXPECT_TRUE (showsTextOnFirstLine (information)) << information.toString();
        }
}

TEST_F (BrowserPanels, resizingWithAPanelOpenRetakesTheBackdrop)
{
    browser->openSavePanel (true);
    // The picture follows the new size at once, 720 / 4 by 400 / 4, and so does the area kept for
    // the panel.
    browser->setBounds (0, 0, 720, 400);
    EXPECT_EQ (browser->getScrim().picture.getBounds(), juce::Rectangle<int> (0, 0, 180, 100));
    EXPECT_EQ (browser->getScrim().panelArea, savePanel().getBounds());
}

TEST_F (BrowserPanels, closingAPanelReturnsTheFocusToWhatHadItBefore)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> before;
        std::function<void()> open, close;
    };

    // Both panels and two ways of closing, Escape and a click on CANCEL, so that the focus is seen
    // to return from each.
    const Case cases[] = {
        { "save panel from the search field", [this]() -> juce::Component& { return browser->getSearchField(); },
          [this] { browser->openSavePanel (true); }, [this] { press (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "save panel from the preset list", [this]() -> juce::Component& { return files(); },
          [this] { browser->openSavePanel (true); }, [this] { savePanel().cancelButton.triggerClick(); dispatchPendingMessages(); } },
        { "confirmation from the folder list", [this]() -> juce::Component& { return browser->getFolderList(); },
          [this] { browser->showWarning ("Sure?", {}); }, [this] { press (juce::KeyPress (juce::KeyPress::escapeKey)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.before().grabKeyboardFocus();
        c.open();
        EXPECT_TRUE (browser->isInlinePanelVisible());
        // The panel must really have taken the focus; otherwise finding it in the old place after
        // closing would say nothing.
        EXPECT_NE (focused(), &c.before());

        c.close();
        EXPECT_FALSE (browser->isInlinePanelVisible());
        EXPECT_EQ (focused(), &c.before());
    }
}

TEST_F (BrowserPanels, closingTheBrowserClosesEveryPanelAndAReopenedBrowserAsksNothing)
{
    struct Case
    {
        const char* name;
        juce::TextButton* opener;
    };

    // The buttons come in the order NEW FOLDER, SAVE, SAVE AS, RENAME, DELETE, which the indices
    // in the list below rely on.
    const auto buttons = browser->getActionButtons();
    browser->getLoader().loadPresetAt (rowOf (first), false); // SAVE writes over the loaded preset

    for (const auto& c : { Case { "SAVE", buttons[1] }, Case { "SAVE AS", buttons[2] }, Case { "RENAME", buttons[3] },
                           Case { "DELETE", buttons[4] }, Case { "NEW FOLDER", buttons[0] } })
    {
        SCOPED_TRACE (c.name);
        // RENAME and DELETE act on the selected preset. Choosing second, and not the loaded first,
        // lets the check further down tell whether a delete was carried out after all.
        browser->getLists().selectFileRow (rowOf (second), false);
        files().grabKeyboardFocus();
        window.click (inWindow (*c.opener, c.opener->getLocalBounds().getCentre()));
        ASSERT_TRUE (browser->isInlinePanelVisible());

        browser->setOpen (false); // as the bar's name, the outside catcher and Escape close it
        browser->setOpen (true);
        EXPECT_FALSE (savePanel().isVisible());
        EXPECT_FALSE (warning().isVisible());
        EXPECT_FALSE (browser->getScrim().isVisible());
        // These flags say what OK in the save panel would do. One left set would turn a later SAVE
        // into a rename, an edit of the description or a new folder.
        EXPECT_FALSE (browser->renamingPreset || browser->editingDescription || browser->folderPanel);

        // Return in the list loads the selected preset and closes: it answers no old question.
        browser->getLists().selectFileRow (rowOf (third), false);
        files().grabKeyboardFocus();
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_TRUE (second.existsAsFile());
        EXPECT_EQ (loadedPath(), third.getFullPathName());

        // Return has loaded third and closed the browser, so the next button needs first loaded
        // and the browser open again.
        browser->getLoader().loadPresetAt (rowOf (first), false);
        browser->setOpen (true);
    }
}

TEST_F (BrowserPanels, theFocusFallsBackToThePresetListWhenItsHolderIsGone)
{
    // A component of the test's own, so that it can be destroyed while the panel is open.
    auto extra = std::make_unique<juce::TextEditor>();
    browser->addAndMakeVisible (*extra);
    extra->setBounds (0, 0, 50, 20);
    extra->grabKeyboardFocus();

    browser->openSavePanel (true);
    // The browser remembers who had the focus, and that component is now deleted. Closing the
    // panel must notice this instead of giving the focus to it.
    extra.reset();
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (focused(), &files());
}

TEST_F (BrowserPanels, theSavePanelExplainsTheFieldUnderTheMouseAndShowsStatusesToo)
{
    browser->openSavePanel (true);
    auto& panel = savePanel();
    panel.roleToggle.setVisible (true); // shown by a save whose preset has a channel mode

    // The name field has two explanations, chosen by whether it is read-only, so it appears twice.
    const struct { const char* what; juce::Component* field; bool nameReadOnly; const char* startsWith; } cases[] {
        { "an editable name (SAVE AS)", &panel.nameField, false, "For an M/S pair" },
        { "the name of the loaded preset (SAVE)", &panel.nameField, true, "SAVE writes over the loaded preset." },
        { "the description", &panel.descriptionField, false, "Up to 200 characters" },
        { "the role toggle", &panel.roleToggle, false, "ON: loading restores" },
        { "the tags", &panel.tagsField, false, "Up to 12 tags, 24 characters each" },
    };
    for (const auto& c : cases)
    {
        panel.nameField.setReadOnly (c.nameReadOnly);
        EXPECT_TRUE (browser->panelHelpAt (c.field->getBounds().getCentre()).startsWith (c.startsWith)) << c.what;
    }
    // The point lies in the panel's margin, where no field reaches.
    EXPECT_TRUE (browser->panelHelpAt ({ 1, 1 }).isEmpty()) << "over no field";
    // The hidden toggle keeps its bounds, so its centre is still a valid point; it is the
    // visibility that has to be checked.
    panel.roleToggle.setVisible (false);
    EXPECT_TRUE (browser->panelHelpAt (panel.roleToggle.getBounds().getCentre()).isEmpty()) << "a hidden field explains nothing";

    // With a panel open, the status takes the place of the help line, since the browser's own hint
    // line lies under the scrim.
    browser->showStatus ("Name already taken.");
    EXPECT_EQ (panel.getHelpText(), "Name already taken.") << "a status is readable in the open panel";
    EXPECT_TRUE (browser->getPanelStatus().isShowing());
}

TEST_F (BrowserPanels, aRefusedNamesMessageGoesOnceAnotherNameIsTyped)
{
    browser->openSavePanel (true);
    auto& panel = savePanel();
    browser->showStatus ("A preset of that name is already in this folder. Nothing was saved.");
    ASSERT_TRUE (browser->getPanelStatus().isShowing());

    // Inserting at the caret announces a change, and the message has to be delivered before the
    // status can go. The status is then gone from both the panel and the browser's hint line, well
    // before its time is up.
    panel.nameField.insertTextAtCaret ("Warm");
    dispatchPendingMessages();
    EXPECT_FALSE (browser->getPanelStatus().isShowing());
    EXPECT_NE (panel.getHelpText(), "A preset of that name is already in this folder. Nothing was saved.");
    EXPECT_NE (browser->getHintText(), "A preset of that name is already in this folder. Nothing was saved.");
}

TEST_F (BrowserPanels, okIsDrawnAsTheActionWithItsTextReadableOnIt)
{
    browser->openSavePanel (true);
    for (auto* ok : { &savePanel().okButton, &browser->getWarningPanel().okButton })
    {
        const auto fill = ok->findColour (juce::TextButton::buttonColourId);
        const auto text = ok->findColour (juce::TextButton::textColourOffId);
        EXPECT_GE (ColourContrast::ratio (fill, text), ColourContrast::readable);
        // CANCEL's fill serves as the measure for both OK buttons. A ratio of 1 would mean the
        // same brightness, so anything above 1.2 can be told apart.
        EXPECT_GT (ColourContrast::ratio (fill, savePanel().cancelButton.findColour (juce::TextButton::buttonColourId)), 1.2f)
            << "it stands apart from CANCEL";
        // OK is enabled even though the name is still empty at this point; only its fill tells
        // that there is nothing to save yet.
        EXPECT_TRUE (ok->isEnabled());
    }
}

TEST_F (BrowserPanels, okIsFilledAsTheActionOnlyWhileTheNameIsNotEmpty)
{
    browser->openSavePanel (true);
    auto& panel = savePanel();
    auto& ok = panel.okButton;
    const auto filled = [&ok]
    {
        // Inside the button, left of its text.
        const auto inside = ok.createComponentSnapshot (ok.getLocalBounds()).getPixelAt (6, ok.getHeight() / 2);
        // The snapshot starts out transparent, so a pixel the button does not fill has an alpha
        // below 255. Both conditions together mean that the fill was really drawn there in the
        // action's colour.
        return inside.getAlpha() == 255 && inside == ok.findColour (juce::TextButton::buttonColourId);
    };

    EXPECT_FALSE (filled()) << "no name yet";
    panel.nameField.insertTextAtCaret ("Warm");
    dispatchPendingMessages();
    EXPECT_TRUE (filled());
    // Sent with a notification, unlike the silent setText calls elsewhere, because the button
    // follows changes of the name.
    panel.nameField.setText ("   ", true);
    dispatchPendingMessages();
    EXPECT_FALSE (filled()) << "spaces are no name";

    browser->hideSavePanel();
    browser->getLoader().loadPresetAt (0, false);
    browser->openSavePanel (false);
    ASSERT_TRUE (panel.isVisible());
    // Nothing is typed in this part: opening SAVE puts the loaded name into the field, and the
    // fill has to follow that as well.
    EXPECT_TRUE (filled()) << "SAVE keeps the loaded preset's name";
    EXPECT_TRUE (ok.isEnabled());
}
