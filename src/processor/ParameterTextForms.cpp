/*
 * Converts parameter values to text and typed text to numbers. Each factory returns two closures
 * holding their own copies of labels, limits or suffix. Going out, a value is scaled and passed to
 * toFixed or toGeneral; coming in, the text goes through readNumber, which measures the number
 * with scanDecimal before converting it, and the form then undoes its scaling. Since readNumber
 * ignores what follows the number, most readers need not strip their own suffix. Results are not
 * clamped to a parameter's range here.
 */
#include "processor/ParameterTextForms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();

// Unlike std::isdigit, this is independent of the locale and well defined for negative char
// values, which UTF-8 bytes can be.
bool isDigit (char c) { return c >= '0' && c <= '9'; }

// Compares the start of s with a lower-case ASCII word, ignoring case.
bool startsWithWordIgnoringCase (const char* s, const char* word)
{
    // The terminator of s differs from every letter of the word, so the loop ends there and never
    // reads past a short text. The cast through unsigned char keeps bytes above 127 from turning
    // into negative code points.
    for (; *word != 0; ++s, ++word)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) *s) != (juce::juce_wchar) *word)
            return false;
    return true;
}

// The extent of "digits [. digits] [e [sign] digits]" starting at s (end == s without a digit), and
// the decimal exponent of its first significant digit, which tells an overflow from an underflow.
struct DecimalSpan
{
    const char* end;
    long long leadingExponent;
};

DecimalSpan scanDecimal (const char* s)
{
    const char* p = s;
    // Leading zeros carry no magnitude: "0012" must give the exponent 1, like "12".
    while (*p == '0')
        ++p;

    const char* firstSignificant = p;
    while (isDigit (*p))
        ++p;

    // "250" gives 3 - 1 = 2. A result of -1 means that no significant digit has been seen yet,
    // which the fraction branch relies on.
    long long leadingExponent = (p - firstSignificant) - 1;
    bool hasDigits = p != s;

    if (*p == '.')
    {
        const char* fraction = ++p;
        while (*p == '0')
            ++p;
        // Zeros after the point push the first significant digit down: "0.0025" has two of them,
        // giving -2 - 1 = -3. With a significant digit before the point the exponent is already
        // settled.
        if (leadingExponent < 0)
            leadingExponent = -(p - fraction) - 1;
        while (isDigit (*p))
            ++p;
        // Accepts "5." and ".5", but not a point on its own.
        hasDigits = hasDigits || p != fraction;
    }

    if (! hasDigits)
        return { s, 0 };

    if (*p == 'e' || *p == 'E')
    {
        const char* q = p + 1;
        const bool negativeExponent = *q == '-';
        if (*q == '-' || *q == '+')
            ++q;

        // The exponent is taken only if a digit follows; otherwise p stays on the letter, so "3e"
        // reads as 3 with the "e" left over.
        if (isDigit (*q))
        {
            // Capped so that a long run of exponent digits cannot overflow the count.
            long long exponent = 0;
            for (; isDigit (*q); ++q)
                exponent = std::min (exponent * 10 + (*q - '0'), 1'000'000'000LL);

            leadingExponent += negativeExponent ? -exponent : exponent;
            p = q;
        }
    }

    return { p, leadingExponent };
}

float readFloat (const juce::String& text) { return (float) ParameterTextForms::readNumber (text); }

juce::String write (double x, ParameterTextForms::Notation notation)
{
    using ParameterTextForms::Notation;

    switch (notation)
    {
        case Notation::oneDecimal: return ParameterTextForms::toFixed (x, 1);
        case Notation::twoDecimals: return ParameterTextForms::toFixed (x, 2);
        case Notation::general: break;
    }
    return ParameterTextForms::toGeneral (x);
}

// to_chars writes no terminator, so the length comes from its end pointer. A buffer that is too
// small is only caught by the assertion, so callers must size theirs for the longest output.
juce::String textOf (const char* begin, std::to_chars_result result)
{
    jassert (result.ec == std::errc());
    return { begin, (size_t) (result.ptr - begin) };
}
} // namespace

double frequencyFromText (const juce::String& text)
{
    const auto s = text.trim().toLowerCase();
    const auto begin = s.getCharPointer();

    auto unitStart = begin.findTerminatingNull();
    // Walks back over the trailing letters: "2.5 kHz" is split before the "k", and 2.5 * 1000
    // gives 2500. A text made only of letters, "inf" included, is all unit and gives 0. For an
    // empty text unitStart rests on the terminator, which is not a "k".
    while (unitStart != begin)
    {
        auto previous = unitStart;
        if (! (--previous).isLetter())
            break;
        unitStart = previous;
    }

    const auto value = ParameterTextForms::readNumber (juce::String (begin, unitStart).trimEnd());
    return *unitStart == 'k' ? value * 1000.0 : value;
}

juce::String decibelsToText (double decibels)
{
    auto text = ParameterTextForms::toFixed (decibels, 2);
    // Tested on the finished text, so it catches exactly what rounds to zero: -0.004 becomes
    // "-0.00" and then "0", while "10.00" holds a 1 and stays.
    if (text.containsOnly ("-.0"))
        text = "0";
    return text + " dB";
}

namespace ParameterTextForms
{
juce::String toFixed (double x, int decimals)
{
    char buffer[400]; // room for the largest double with a few decimals
    return textOf (buffer, std::to_chars (std::begin (buffer), std::end (buffer), x, std::chars_format::fixed, decimals));
}

juce::String toGeneral (double x)
{
    // Six significant digits need far less than this: "-1.23457e-308", a longest case, has 13
    // characters.
    char buffer[32];
    return textOf (buffer, std::to_chars (std::begin (buffer), std::end (buffer), x, std::chars_format::general, 6));
}

double readNumber (const juce::String& text)
{
    const char* s = text.getCharPointer().findEndOfWhitespace().getAddress();
    const bool negative = *s == '-';
    // The sign is taken off by hand because from_chars refuses a leading "+"; it is put back on
    // the result at the end.
    if (*s == '-' || *s == '+')
        ++s;

    // Only the beginning is compared, so "infinity" counts as well.
    if (startsWithWordIgnoringCase (s, "inf"))
        return negative ? -infinity : infinity;
    if (startsWithWordIgnoringCase (s, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    const auto span = scanDecimal (s);
    if (span.end == s)
        return 0.0;

    double magnitude = 0.0;
    // from_chars reports overflow and underflow with the same error and leaves magnitude
    // untouched. The exponent tells them apart: "1e400" gives 400 and becomes infinite, "1e-400"
    // gives -400 and becomes zero.
    if (std::from_chars (s, span.end, magnitude).ec == std::errc::result_out_of_range)
        magnitude = span.leadingExponent > 0 ? infinity : 0.0;

    return negative ? -magnitude : magnitude;
}

TextForm labels (const juce::String& onLabel, const juce::String& offLabel)
{
    return { [onLabel, offLabel] (float value, int) { return value > 0.5f ? onLabel : offLabel; },
             readFloat };
}

TextForm labelsOrNumber (const juce::String& onLabel, const juce::String& offLabel)
{
    auto form = labels (onLabel, offLabel);
    form.textToValue = [onLabel, offLabel] (const juce::String& text)
    {
        // The labels go first, since readFloat would turn either of them into 0.
        const auto trimmed = text.trim();
        if (trimmed.equalsIgnoreCase (onLabel))
            return 1.0f;
        if (trimmed.equalsIgnoreCase (offLabel))
            return 0.0f;
        return readFloat (text);
    };
    return form;
}

TextForm namedSteps (const juce::StringArray& names)
{
    return { [names] (float value, int)
             {
                 // Exact comparison works because small whole numbers are exact in a float; the
                 // value must already be snapped to its step, and 1.5 shows as "Unknown".
                 for (int step = 0; step < names.size(); ++step)
                     if (value == (float) step)
                         return names[step];
                 return juce::String ("Unknown");
             },
             [names] (const juce::String& text)
             {
                 const auto trimmed = text.trim();
                 for (int step = 0; step < names.size(); ++step)
                     if (names[step].equalsIgnoreCase (trimmed))
                         return (float) step;
                 return readFloat (text);
             } };
}

TextForm frequencyOneDecimal()
{
    return { [] (float value, int)
             {
                 // The unit is chosen before rounding, so 999.96 shows as "1000.0 Hz" and 1000 as
                 // "1.0 kHz".
                 if (value < 1000.0f)
                     return toFixed (value, 1) + " Hz";
                 return toFixed (value / 1000.0f, 1) + " kHz";
             },
             [] (const juce::String& text) { return (float) frequencyFromText (text); } };
}

TextForm frequencyWholeHertz()
{
    return { [] (float value, int)
             {
                 if (value < 1000.0f)
                     return toGeneral (value) + " Hz";
                 // Divides in double, where frequencyOneDecimal divides in float; exchanging the
                 // two could alter the last digit shown for some values.
                 return toFixed (value / 1000.0, 2) + " kHz";
             },
             [] (const juce::String& text) { return (float) frequencyFromText (text); } };
}

TextForm gainInDecibels()
{
    return { [] (float gain, int) { return decibelsToText (gainToDecibels (gain, -100.0f)); },
             [] (const juce::String& text)
             {
                 const float decibels = readFloat (text);
                 // A typed "6" gives 10^0.3, about 1.995. The comparison is false for NaN, which
                 // therefore ends as 0 too, while a typed "inf" stays infinite and is left to the
                 // parameter's guard.
                 return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
             } };
}

TextForm scaleOfTen (float low, float high)
{
    // With limits -19 and 6, the value 0 shows as 190 / 25 = "7.60"; typing 7.6 gives 25 * 7.6 /
    // 10 - 19 = 0 again.
    return { [low, high] (float value, int)
             {
                 const float tenths = (value - low) * 10.0f;
                 return toFixed (tenths / (high - low), 2);
             },
             [low, high] (const juce::String& text)
             {
                 const float scaled = (high - low) * readFloat (text);
                 return scaled / 10.0f + low;
             } };
}

TextForm percent (Notation notation, const juce::String& suffix)
{
    return { [notation, suffix] (float value, int) { return write (value * 100.0f, notation) + suffix; },
             [] (const juce::String& text) { return readFloat (text) / 100.0f; } };
}

TextForm bipolarPercent()
{
    auto form = percent (Notation::general, "%");
    form.valueToText = [] (float value, int)
    {
        // On a grid of 0.01 the nearest real step is 1 %, so the threshold of 0.5 catches only
        // values meant to be zero.
        const float percentage = value * 100.0f;
        return toGeneral (std::abs (percentage) < 0.5f ? 0.0f : percentage) + "%";
    };
    return form;
}

TextForm numberWithUnit (Notation notation, const juce::String& unit)
{
    return { [notation, unit] (float value, int) { return write (value, notation) + unit; }, readFloat };
}

TextForm thresholdBelowZero()
{
    // Both "12" and "-12" are read as -12, so a user may leave out the sign.
    return { [] (float value, int) { return toFixed (value, 1); },
             [] (const juce::String& text) { return -std::abs (readFloat (text)); } };
}

TextForm releaseTime()
{
    // The reader drops signs, letters and commas before reading, so "-20 ms" gives 20, but "1e2"
    // gives 12.
    return { [] (float value, int)
             {
                 // Halfway values go to the even neighbour, as the default rounding mode does.
                 return value >= 100.0f ? toFixed (std::nearbyint (value), 0) : toFixed (value, 1);
             },
             [] (const juce::String& text) { return readFloat (text.retainCharacters ("0123456789.")); } };
}
} // namespace ParameterTextForms
