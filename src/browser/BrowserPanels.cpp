/*
 * Lays out and paints the save form, the inline question and the scrim behind an open panel. Both
 * panels derive their lengths from their own width, so resized() sets positions and fonts anew for
 * each size. In the save form, the help and information texts are painted rather than held in
 * child components, and their areas are worked out on demand from the panel's size, the help text
 * and the visible fields. Button looks are members of the panels, which attach them on
 * construction and detach them on destruction.
 */
#include "browser/BrowserPanels.h"

#include "gui-shared/ColourContrast.h"
#include "gui-shared/GuiPalette.h"
#include "presetbank/PresetNames.h"

#include <cmath>

namespace
{
// Ties to even, as every length of the panels is rounded.
int roundedLength (float length)
{
    // In the default rounding mode 12.5 gives 12 and 17.5 gives 18, the results for lengths 10 and
    // 14 in a save panel 600 wide.
    return (int) std::nearbyint (length);
}

// Lengths before scaling. The line height serves the room kept in resized(), the least height
// getInformationArea() accepts and the line count in paintInformation(), so these stay in step.
constexpr float informationFontHeight = 12.0f, informationLineHeight = 14.0f;
constexpr int tagLimit = 12;

void placeButtonPair (juce::Rectangle<int> row, juce::Button& ok, juce::Button& cancel, int width, int gap)
{
    // CANCEL is cut first and so keeps its width longest: a row of 150 with width 90 and gap 8
    // leaves OK 52. In a row of 456, OK spans 268 to 358 and CANCEL 366 to 456.
    cancel.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), width)));
    row.removeFromRight (juce::jmin (row.getWidth(), gap));
    ok.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), width)));
}
} // namespace

//==============================================================================
QVBankBrowser::SavePanel::SavePanel()
{
    for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel })
    {
        // Only a starting size; resized() replaces it with the scaled one.
        label->setFont (juce::Font (10.0f));
        addAndMakeVisible (*label);
    }

    descriptionField.setMultiLine (true, true);
    descriptionField.setReturnKeyStartsNewLine (true);
    nameField.setSelectAllWhenFocused (true);

    // Escape, and Return outside the description, belong to the browser: it closes or confirms.
    for (auto* field : { &nameField, &descriptionField, &tagsField })
    {
        field->setEscapeAndReturnKeysConsumed (false);
        addAndMakeVisible (*field);
    }

    descriptionField.onTextChange = [this] { updateDescriptionCounter(); };
    tagsField.onTextChange = [this] { updateTagsCounter(); };

    for (auto* counter : { &descriptionCounter, &tagsCounter })
    {
        counter->setJustificationType (juce::Justification::centredRight);
        counter->setFont (juce::Font (10.0f));
        counter->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*counter);
    }

    // The casts give the list one element type, as the toggle and the text buttons are different
    // template instances.
    for (auto* button : { static_cast<juce::Button*> (&roleToggle), static_cast<juce::Button*> (&okButton),
                          static_cast<juce::Button*> (&cancelButton) })
    {
        // A click leaves the keyboard focus where it was, for instance in the field being edited.
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    okButton.setLookAndFeel (&okLook);
    cancelButton.setLookAndFeel (&cancelLook);
}

QVBankBrowser::SavePanel::~SavePanel()
{
    // The buttons refer to the looks without owning them, so they let go before the members are
    // destroyed. Null also covers an OK button that updateOkLook() has given cancelLook.
    okButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

juce::Colour QVBankBrowser::SavePanel::secondaryTextColour()
{
    const auto& palette = GuiPalette::get();
    return ColourContrast::brightenedOver (palette[24], palette[3]);
}

int QVBankBrowser::SavePanel::scaled (float k) const noexcept
{
    return roundedLength (k * scale());
}

void QVBankBrowser::SavePanel::setHelpText (const juce::String& text)
{
    if (text == panelHelpText)
        return;

    // The rows never depend on the help, which the painting places: a repaint is all it takes.
    panelHelpText = text;
    repaint();
}

void QVBankBrowser::SavePanel::setInformationText (const juce::String& text)
{
    // No new layout is needed: resized() reckons with an information line whether or not there is
    // a text.
    informationText = text;
    repaint();
}

void QVBankBrowser::SavePanel::fillDescription (const juce::String& text)
{
    // Set before the counter is updated, which takes its limit from this text. The field is filled
    // without a change notification, so the counter has to be called by hand.
    descriptionCameWith = text;
    descriptionField.setText (text, false);
    updateDescriptionCounter();
}

void QVBankBrowser::SavePanel::updateDescriptionCounter()
{
    // Spaces around the text are not counted. The number may go below zero: 103 characters against
    // a limit of 100 show -3 in the warning colour, while exactly 0 keeps the normal one.
    const auto left = q19p::descriptionLimit (descriptionCameWith) - descriptionField.getText().trim().length();
    descriptionCounter.setText (juce::String (left), juce::dontSendNotification);
    descriptionCounter.setColour (juce::Label::textColourId, left < 0 ? GuiPalette::get()[48] : secondaryTextColour());
}

void QVBankBrowser::SavePanel::updateTagsCounter()
{
    // Counts the non-empty pieces between commas: "warm, , bass," gives 2, and a tag typed twice
    // counts twice. The colour changes from the 13th tag on; nothing is cut off here.
    auto items = juce::StringArray::fromTokens (tagsField.getText(), ",", {});
    items.trim();
    items.removeEmptyStrings();

    const auto count = items.size();
    tagsCounter.setText (juce::String (count) + " / " + juce::String (tagLimit), juce::dontSendNotification);
    tagsCounter.setColour (juce::Label::textColourId, count > tagLimit ? GuiPalette::get()[48] : secondaryTextColour());
}

juce::Rectangle<int> QVBankBrowser::SavePanel::getHelpArea() const
{
    // Measured at the font size paint() uses for the help; the two must stay equal, or the choice
    // between one and two lines no longer fits what is drawn.
    const auto oneLine = helpArea (false);
    return juce::Font (12.0f * scale()).getStringWidthFloat (panelHelpText) > (float) oneLine.getWidth() ? helpArea (true)
                                                                                                        : oneLine;
}

juce::Rectangle<int> QVBankBrowser::SavePanel::helpArea (bool twoLines) const
{
    const auto px = scaled (12);
    juce::Rectangle<int> area (px, getHeight() - scaled (52), juce::jmax (getWidth() - 2 * px, 0), scaled (16));

    // The second line grows upwards while the bottom stays: at scale 1 and height 400 the area
    // runs from 348 to 364 with one line and from 333 to 364 with two.
    if (twoLines)
        area.setTop (area.getY() - scaled (15));

    return area;
}

// Cuts rows from the top down, with top as the next free y and r as the height left. At scale 1
// and height 400 the name field spans 24 to 46, the description 66 to 223, the tags 243 to 265,
// the toggle 283 to 303 and the buttons 366 to 390. Hidden fields keep their rows, so showing or
// hiding one moves nothing else.
void QVBankBrowser::SavePanel::resized()
{
    const auto s = scale();

    for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel, &descriptionCounter, &tagsCounter })
        label->setFont (juce::Font (10.0f * s));

    for (auto* field : { &nameField, &descriptionField, &tagsField })
    {
        field->setFont (juce::Font (14.0f * s));
        // setFont() alone affects only text added later; this brings the text already in the field
        // to the new size.
        field->applyFontToAllText (juce::Font (14.0f * s));
    }

    const auto px = scaled (12), py = scaled (10);
    const auto w = juce::jmax (getWidth() - 2 * px, 0);
    auto r = juce::jmax (getHeight() - 2 * py, 0);
    auto top = py;

    // A row gets at most the height that is left, so in a panel too low the last rows shrink to
    // nothing and r does not fall below zero. Calls that ignore the result cut a gap.
    const auto cutRow = [&] (int height)
    {
        const juce::Rectangle<int> row (px, top, w, juce::jmin (r, height));
        top += row.getHeight();
        r -= row.getHeight();
        return row;
    };

    nameLabel.setBounds (cutRow (scaled (14)));

    // The name field is as wide as the fields below it, unless the padlock beside it says it is fixed.
    auto nameRow = cutRow (scaled (22));
    const auto locked = nameField.isReadOnly() || ! nameField.isEnabled();
    // The lock area is renewed only here, so a change of the name's state shows its padlock after
    // the next layout.
    lockArea = locked ? nameRow.removeFromRight (juce::jmin (w, scaled (26))) : juce::Rectangle<int>();
    nameField.setBounds (nameRow);

    cutRow (scaled (6));
    auto descriptionHeading = cutRow (scaled (14));
    descriptionCounter.setBounds (descriptionHeading.removeFromRight (juce::jmin (w, scaled (56))));
    descriptionLabel.setBounds (descriptionHeading);

    // The rows stand where a help of two lines leaves them room, so none moves as the help under
    // the pointer changes, and a line about the role always fits between the toggle and the help.
    const auto helpTop = helpArea (true).getY();
    // Takes off, from the right-hand end, the space already used, 30 for the information line and
    // its margins, 42 for the tags with their gap and heading, and 38 for the toggle with its
    // widest gap. At height 400 this is 333 - 110 - 66 = 157.
    const auto fieldRoom = helpTop - scaled (38) - scaled (42) - scaled (30) - top;
    descriptionField.setBounds (cutRow (juce::jmax (scaled (52), fieldRoom)));

    cutRow (scaled (6));
    auto tagsHeading = cutRow (scaled (14));
    tagsCounter.setBounds (tagsHeading.removeFromRight (juce::jmin (w, scaled (56))));
    tagsLabel.setBounds (tagsHeading);
    tagsField.setBounds (cutRow (scaled (22)));

    // The gap above the toggle gives way to that line down to the form's plain gap.
    const auto toggleHeight = scaled (20);
    // Shrinks only once the description is at its least height of 52: at scale 1 and height 280
    // the tags end at 160 and 13 is left for the gap. The toggle then ends at 193, and margins of
    // 4 and 2 around a line of 14 reach the help at 213 exactly.
    const auto roomForGap = helpTop - scaled (2) - scaled (informationLineHeight) - scaled (4) - toggleHeight - top;
    cutRow (juce::jlimit (scaled (6), scaled (18), roomForGap));
    roleToggle.setBounds (cutRow (toggleHeight));

    // Placed from the bottom of what is left, not straight after the toggle, so the space between
    // them falls to the painted texts.
    const auto buttonHeight = juce::jmin (r, scaled (24));
    placeButtonPair ({ px, top + r - buttonHeight, w, buttonHeight }, okButton, cancelButton, scaled (90), scaled (8));
}

juce::Rectangle<int> QVBankBrowser::SavePanel::getInformationArea() const
{
    const juce::Component* above = &nameField;

    // Ordered from the lowest row upwards, so the first visible one is the last field in sight;
    // with all three hidden, the text starts below the name.
    for (const auto* candidate : { static_cast<const juce::Component*> (&roleToggle), static_cast<const juce::Component*> (&tagsField),
                                   static_cast<const juce::Component*> (&descriptionField) })
    {
        if (candidate->isVisible())
        {
            above = candidate;
            break;
        }
    }

    const auto px = scaled (12);
    const auto top = above->getBottom() + scaled (4);
    // Uses the help's actual height, so a help of one line gives the information 15 more at scale
    // 1 than a help of two.
    const auto bottom = getHelpArea().getY() - scaled (2);

    if (bottom - top < scaled (informationLineHeight))
        return {};

    return { px, top, getWidth() - 2 * px, bottom - top };
}

void QVBankBrowser::SavePanel::setNameFixed (bool fixed)
{
    // Comes first because both updateOkLook() and resized() read it. resized() is called directly,
    // since the panel's own size does not change and the name row must still be divided anew.
    nameField.setReadOnly (fixed);
    updateOkLook();
    resized();
    repaint();
}

void QVBankBrowser::SavePanel::updateOkLook()
{
    // A name of spaces alone counts as none, but a fixed name counts even when empty. Only the
    // look depends on this; the button is not disabled.
    const auto hasName = nameField.isReadOnly() || nameField.getText().trim().isNotEmpty();
    auto* look = hasName ? &okLook : &cancelLook;

    if (&okButton.getLookAndFeel() != look)
        okButton.setLookAndFeel (look);
}

bool QVBankBrowser::SavePanel::showsPadlock() const
{
    // The lock area stays empty until a layout has made room for the padlock, so none is drawn
    // over the field before that.
    return (nameField.isReadOnly() || ! nameField.isEnabled()) && ! lockArea.isEmpty();
}

void QVBankBrowser::SavePanel::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    const auto s = scale();
    const auto bounds = getLocalBounds().toFloat();
    // Half the stroke width of 2.5, so the border lies wholly inside the panel; the limits below
    // keep a tiny panel's rectangle from turning inside out.
    const auto inset = 1.25f * s;

    g.setColour (palette[3]);
    g.fillRoundedRectangle (bounds, 6.0f * s);
    g.setColour (palette[23]);
    g.drawRoundedRectangle (bounds.reduced (juce::jmin (inset, bounds.getWidth() / 2.0f), juce::jmin (inset, bounds.getHeight() / 2.0f)),
                            6.0f * s, 2.5f * s);

    const auto help = getHelpArea();
    g.setColour (secondaryTextColour());
    g.setFont (juce::Font (12.0f * s));

    // The height tells which area getHelpArea() chose, so this must be the same scaled 16 as in
    // helpArea().
    if (help.getHeight() == scaled (16))
        g.drawText (panelHelpText, help, juce::Justification::centredLeft, true);
    else
        g.drawFittedText (panelHelpText, help, juce::Justification::centredLeft, 2, 1.0f);

    paintInformation (g);

    if (showsPadlock())
        paintPadlock (g);
}

void QVBankBrowser::SavePanel::paintInformation (juce::Graphics& g) const
{
    const auto area = getInformationArea();

    if (informationText.isEmpty() || area.isEmpty())
        return;

    // As large as the help line and never squeezed: as many whole lines as the area holds.
    g.setColour (secondaryTextColour());
    g.setFont (juce::Font (informationFontHeight * scale()));
    // An area 39 high at scale 1 gives 39 / 14 = 2 lines. The inner limit prevents a division by
    // zero when the line height rounds to 0 in a very narrow panel.
    g.drawFittedText (informationText, area, juce::Justification::topLeft,
                      juce::jmax (1, area.getHeight() / juce::jmax (1, scaled (informationLineHeight))), 1.0f);
}

void QVBankBrowser::SavePanel::paintPadlock (juce::Graphics& g) const
{
    const auto s = scale();
    const auto centre = lockArea.toFloat().getCentre();
    // The body's centre lies 2 below the area's centre, before scaling, to make room for the
    // shackle above it.
    const juce::Rectangle<float> body (centre.x - 6.5f * s, centre.y - 4.5f * s + 2.0f * s, 13.0f * s, 9.0f * s);
    const auto radius = 4.0f * s;

    juce::Path shackle;
    shackle.startNewSubPath (centre.x - radius, body.getY());
    shackle.lineTo (centre.x - radius, body.getY() - radius);
    // Angles run clockwise from the top, so this goes from the left leg over the top to the right
    // one, continuing the same line. With legs of 4 and a radius of 4 the shackle rises 8 above
    // the body.
    shackle.addCentredArc (centre.x, body.getY() - radius, radius, radius, 0.0f,
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
    shackle.lineTo (centre.x + radius, body.getY());

    g.setColour (GuiPalette::get()[24].withAlpha ((juce::uint8) 0xE6));
    g.fillRoundedRectangle (body, 1.5f * s);
    g.strokePath (shackle, juce::PathStrokeType (1.6f * s));
}

void QVBankBrowser::SavePanel::visibilityChanged()
{
    // The constructor ties no callback to the name's text, so the look is brought up to date on
    // showing, before the listener hears of it.
    if (isVisible())
        updateOkLook();

    if (onVisibilityChanged)
        onVisibilityChanged (isVisible());
}

void QVBankBrowser::SavePanel::broughtToFront()
{
    if (onBroughtToFront)
        onBroughtToFront();
}

//==============================================================================
QVBankBrowser::WarningInlinePanel::WarningInlinePanel()
{
    okButton.setLookAndFeel (&okLook);
    cancelButton.setLookAndFeel (&cancelLook);

    for (auto* button : { &okButton, &cancelButton })
    {
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    okButton.onClick = [this]
    {
        if (onOk)
            onOk();
    };
    cancelButton.onClick = [this]
    {
        // With a callback installed, hiding the panel is left to it; without one, CANCEL hides the
        // panel itself. OK has no such fallback.
        if (onCancel)
            onCancel();
        else
            setVisible (false);
    };

    setVisible (false);
}

QVBankBrowser::WarningInlinePanel::~WarningInlinePanel()
{
    okButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

int QVBankBrowser::WarningInlinePanel::scaled (float k) const noexcept
{
    return roundedLength (k * scale());
}

void QVBankBrowser::WarningInlinePanel::show (const juce::String& text)
{
    // Becoming visible runs onVisibilityChanged at once, before the message is replaced, so a
    // listener reading getMessage() there gets the previous text.
    setVisible (true);
    message = text;
    repaint();
}

void QVBankBrowser::WarningInlinePanel::resized()
{
    // At width 576 and height 120 the buttons span 84 to 108, with OK from 372 to 462 and CANCEL
    // from 470 to 560.
    const auto px = scaled (16), py = scaled (12);
    const auto buttonHeight = juce::jmin (juce::jmax (getHeight() - 2 * py, 0), scaled (24));
    placeButtonPair ({ px, getHeight() - py - buttonHeight, juce::jmax (getWidth() - 2 * px, 0), buttonHeight },
                     okButton, cancelButton, scaled (90), scaled (8));
}

void QVBankBrowser::WarningInlinePanel::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    const auto s = scale();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette[3]);
    g.fillRoundedRectangle (bounds, 6.0f * s);
    g.setColour (palette[69]);
    g.drawRoundedRectangle (bounds, 6.0f * s, 1.4f * s);

    const auto px = scaled (16), py = scaled (12);
    g.setColour (palette[23]);
    g.setFont (juce::Font (12.0f * s));
    // The 32 kept free below is the button height of 24 and a gap of 8: at height 120 the text
    // ends at 76 and the buttons start at 84.
    g.drawFittedText (message, { px, py, juce::jmax (getWidth() - 2 * px, 0), juce::jmax (getHeight() - 2 * py - scaled (32), 0) },
                      juce::Justification::centredTop, 4);
}

void QVBankBrowser::WarningInlinePanel::visibilityChanged()
{
    if (onVisibilityChanged)
        onVisibilityChanged (isVisible());
}

void QVBankBrowser::WarningInlinePanel::broughtToFront()
{
    if (onBroughtToFront)
        onBroughtToFront();
}

//==============================================================================
void QVBankBrowser::SaveScrim::paint (juce::Graphics& g)
{
    const auto shade = GuiPalette::get()[15];

    if (picture.isValid())
    {
        // The picture is stretched over the whole scrim, so it may be smaller than the browser.
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (picture, getLocalBounds().toFloat());
    }

    // Drawn over the picture, and also when there is none, so the background is darkened either
    // way.
    g.fillAll (shade.withAlpha ((juce::uint8) 0x73));

    // Comes last so the shade does not dim it. The radius grows with the panel: 16 for a width of
    // 480, and 6 for a width of 150, where 150 / 30 would give 5.
    if (! panelArea.isEmpty())
        juce::DropShadow (shade.withAlpha ((juce::uint8) 0xD9), juce::jmax (6, panelArea.getWidth() / 30), {})
            .drawForRectangle (g, panelArea);
}
