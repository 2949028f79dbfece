/*
 * Measures, shortens and draws help texts, and searches for a font height that suits a whole list
 * of them. All of it rests on layOut, so the measuring and the drawing wrap words in the same way.
 * The font search takes its list from the caller; textsForFontFit builds such a list by asking
 * helpTextFor under many made-up states.
 */
#include "editor/HelpLineLayout.h"

#include "editor/HelpTexts.h"

#include <cmath>

namespace HelpLineLayout
{
juce::TextLayout layOut (const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font, colour);

    juce::TextLayout layout;
    // The huge height limit keeps the layout from being cut, so getHeight() reports what the whole
    // text needs.
    layout.createLayout (attributed, width, 1.0e7f);
    return layout;
}

bool fitsOneLine (const juce::String& text, const juce::Font& font, float width, float height)
{
    const auto layout = layOut (text, font, juce::Colours::white, width);
    // The width is tested too, because a single word wider than the strip can stay on one line and
    // still stick out. An empty text passes.
    return layout.getNumLines() <= 1 && layout.getWidth() <= width + tolerance && layout.getHeight() <= height + tolerance;
}

juce::String shortenedToFit (const juce::String& text, const juce::Font& font, float width, float height)
{
    const auto tooTall = [&] (const juce::String& candidate)
    { return layOut (candidate, font, juce::Colours::white, width).getHeight() > height + tolerance; };

    if (! tooTall (text))
        return text;

    auto words = juce::StringArray::fromTokens (text, " ", {});
    words.removeEmptyStrings();
    auto candidate = text;

    // The last remaining word is kept even if it is still too tall. "one two three" becomes "one
    // two..." and then "one...", each measured with its dots; a single word that is too tall comes
    // back unchanged.
    while (words.size() > 1 && tooTall (candidate))
    {
        words.remove (words.size() - 1);
        candidate = words.joinIntoString (" ") + "...";
    }

    return candidate;
}

void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Rectangle<float> box)
{
    const auto layout = layOut (shortenedToFit (text, font, box.getWidth(), box.getHeight()), font, colour, box.getWidth());
    // In a box at y 530 with height 29, a layout 15 high starts at 530 + 14.5 - 7.5 = 537.
    const auto top = box.getY() + box.getHeight() / 2.0f - layout.getHeight() / 2.0f;
    layout.draw (g, { box.getX(), top, box.getWidth(), layout.getHeight() });
}

float fittedFontHeight (const juce::StringArray& texts)
{
    const auto allFit = [&texts] (float fontHeight)
    {
        const juce::Font font (fontHeight);
        for (const auto& text : texts)
            if (! fitsOneLine (text, font, logicalStrip.getWidth(), logicalStrip.getHeight()))
                return false;
        return true;
    };

    if (allFit (largestFontHeight))
        return largestFontHeight;

    // Bisection: high is a height that failed, and low is the last one that fitted, or the
    // untested 1.0 if none did. The span of 28 halves each round and falls below 0.05 after ten.
    // The search relies on a text that fits at one height also fitting at smaller ones.
    auto low = 1.0f, high = largestFontHeight;
    for (int round = 0; high - low > 0.05f && round < 24; ++round)
    {
        const auto middle = (low + high) / 2.0f;
        (allFit (middle) ? low : high) = middle;
    }

    return low;
}

juce::StringArray textsForFontFit (const juce::StringArray& parameterIds)
{
    juce::StringArray keys { "tt_ab", "tt_abcopy", "tt_menu", "tt_openmenu", "tt_preset", "tt_helpstrip", "tt_satin",
                             "tt_satout", "tt_routedi", "tt_routemid", "tt_routeside", "tt_mixdry", "tt_mixwet", "tt_gr",
                             "tt_inpeak", "tt_lufs", "tt_outpeak", "tt_inmeter", "tt_outmeter", "tt_inrmsl", "tt_inrmsr",
                             "tt_inrmspk", "tt_outrmsl", "tt_outrmsr", "tt_outrmspk", "tt_rmslabel", "tt_triad", "tt_eco", "tt_gccdiff" };
    keys.addArray (parameterIds);

    juce::StringArray texts;
    const auto collect = [&texts] (const juce::String& text)
    {
        if (text.isNotEmpty())
            texts.addIfNotAlreadyThere (text);
    };

    // One answer serves all the names a text asks about, so these passes reach only states in
    // which its switches agree.
    for (const auto answer : { 0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f, 1.05f, 1.2f, 1.4f, 2.0f, 99.0f })
        for (const auto& key : keys)
            collect (helpTextFor (key, [answer] (const juce::String&) { return answer; }));

    // The five levels hit the five steps driveByLevel has without saturation, and 0.635 selects
    // its other set. The answer 1.0 for other names makes the value count as changing, without
    // which the fixed text would come back.
    for (const auto driveDb : { -12.0f, 3.0f, 9.0f, 15.0f, 21.0f })
        for (const auto saturation : { 0.0f, 0.635f })
        {
            const auto gain = driveDb <= -100.0f ? 0.0f : std::pow (10.0f, driveDb / 20.0f);
            collect (helpTextFor ("trim", [=] (const juce::String& name)
                                  { return name == "trim" ? gain : name == "classAB" ? saturation : 1.0f; }));
        }

    // Bell and band are varied separately here to reach the mixed states, such as the bell on
    // while its band is off.
    for (const auto& bellAndBand : { std::pair { "bellbtn1", "lshbtn" }, std::pair { "bellbtn2", "hshbtn" } })
    {
        const juce::String bell (bellAndBand.first), band (bellAndBand.second);
        for (const auto bellOn : { 0.0f, 1.0f })
            for (const auto bandOn : { 0.0f, 1.0f })
                collect (helpTextFor (bell, [=] (const juce::String& name)
                                      { return name == bell ? bellOn : name == band ? bandOn : 0.0f; }));
    }

    return texts;
}
} // namespace HelpLineLayout
