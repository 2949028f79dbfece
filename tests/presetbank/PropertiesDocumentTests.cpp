/*
 * Holds the one-pass reader and writer of settings documents to what JUCE does with the same data.
 * The helpers give two readings of one text, through juce::parseXML and through
 * readPropertiesAsWritten, plus the bytes a real juce::PropertiesFile saves. The tests go from
 * values to text and back, from values to exact bytes, through a table of accepted and declined
 * forms, and through random damage to a written document. An empty optional from the one-pass
 * reader means that it declines the text, not that the document is bad.
 */
#include "presetbank/PresetFile.h"
#include "presetbank/PropertiesDocument.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
// The values juce::PropertiesFile takes from a document, in document order; nothing when JUCE's
// parser gives no "PROPERTIES" document.
std::optional<q19p::PropertyList> readByJuce (const std::string& text)
{
    const auto document = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return {};

    q19p::PropertyList values;

    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
    {
        // A child element takes the place of the val attribute: it is turned back into text on one
        // line without a header, as juce::PropertySet does when it restores a value stored as XML.
        const auto* child = value->getFirstChildElement();
        values.emplace_back (value->getStringAttribute ("name"),
                             child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                              : value->getStringAttribute ("val"));
    }

    return values;
}

std::optional<q19p::PropertyList> readInOnePass (const std::string& text)
{
    return q19p::readPropertiesAsWritten (text.data(), text.size());
}

// The bytes juce::PropertiesFile saves for these values, as the last release wrote its settings.
std::string writtenByPropertiesFile (const q19p::PropertyList& values)
{
    const juce::TemporaryFile temporary (".settings");
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    {
        // This scope ends the PropertiesFile before the bytes are loaded. The save is called by
        // hand so that a failure shows up in the test, which a save from the destructor would not
        // do.
        juce::PropertiesFile file (temporary.getFile(), options);

        for (const auto& [name, value] : values)
            file.setValue (name, value);

        EXPECT_TRUE (file.save());
    }

    juce::MemoryBlock bytes;
    EXPECT_TRUE (temporary.getFile().loadFileAsData (bytes));
    return bytes.toString().toStdString();
}

juce::String manyLines (int count)
{
    juce::StringArray lines;

    for (int i = 0; i < count; ++i)
        lines.add ("Big/Preset " + juce::String (i) + ".Q19Preset");

    return lines.joinIntoString ("\n");
}

// Besides real line breaks, quotes and angle brackets, this holds text that looks like markup. The
// characters "&#10;" must come back as five characters and not as a line feed, so a writer has to
// escape their ampersand too.
const juce::String lineBreaksAndEscapes = juce::String::fromUTF8 ("R&B/Tom's \"Kick\".Q19Preset\r\n<Lo> & >Hi<\ttab\n&#10; &amp; ]]>");
const juce::String beyondAscii = juce::String::fromUTF8 ("Pr\xc3\xa9set \xc3\xbc/\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\xa5\x81.Q19Preset");
} // namespace

TEST (PropertiesDocument, everyDocumentJuceWritesIsReadInOnePassAsJuceReadsIt)
{
    const std::pair<const char*, q19p::PropertyList> cases[] = {
        { "no values", {} },
        { "the switches", { { "eco_on", "2" }, { "tooltip_on", "1" }, { "wheel_on", "0" } } },
        { "a list of stars", { { "favourites", manyLines (3) } } },
        { "many stars and moves", { { "favourites", manyLines (2000) }, { "favourites_moving", "Old\tNew\nA\tB" } } },
        { "line breaks and escapes", { { "favourites", lineBreaksAndEscapes } } },
        { "names beyond ASCII", { { "favourites", beyondAscii } } },
        { "spaces at the ends and an empty value", { { "favourites", "  Lead .Q19Preset " }, { "other", "" } } },
        { "a name that needs escapes", { { "a&b \"c\" <d>", "1" } } },
    };

    for (const auto& [what, values] : cases)
    {
        juce::PropertySet set;

        for (const auto& [name, value] : values)
            set.setValue (name, value);

        const auto savedNow = set.createXml ("PROPERTIES")->toString().toStdString();

        // The same values go through both routes JUCE offers, the saved file and the text of
        // PropertySet::createXml, since the reader has to take either in one pass.
        for (const auto& text : { writtenByPropertiesFile (values), savedNow })
        {
            const auto read = readInOnePass (text);
            ASSERT_TRUE (read.has_value()) << what << "\n" << text.substr (0, 300);
            // This comparison alone would pass if both readers lost the same characters, so the
            // next one goes back to the values put in.
            EXPECT_EQ (read, readByJuce (text)) << what;
            EXPECT_EQ (*read, values) << what;
        }
    }
}

// The writer in one pass makes the very bytes JUCE's writer makes, so the stored form is unchanged.
TEST (PropertiesDocument, everyDocumentIsWrittenByteForByteAsJuceWritesIt)
{
    juce::String everyAscii;

    // Starts at 1 because a NUL would end the string; the other control characters are included.
    for (int c = 1; c < 128; ++c)
        everyAscii += juce::String::charToString ((juce::juce_wchar) c);

    // The long names sit on both sides of JUCE's default wrap length of 60. The leading space, the
    // word name, the equals sign and two quotes add 8 characters: 52 letters make 60 and the value
    // stays on the line, 53 make 61 and it moves to the next. The twelve ampersands count after
    // escaping, 12 x 5 + 8 = 68, so their value moves as well.
    const std::pair<const char*, q19p::PropertyList> cases[] = {
        { "no values", {} },
        { "the switches", { { "eco_on", "2" }, { "tooltip_on", "1" }, { "wheel_on", "0" } } },
        { "many stars and moves", { { "favourites", manyLines (2000) }, { "favourites_moving", "Old\tNew\nA\tB" } } },
        { "line breaks and escapes", { { "favourites", lineBreaksAndEscapes } } },
        { "names beyond ASCII", { { beyondAscii, beyondAscii } } },
        { "every ASCII character", { { "all", everyAscii } } },
        { "an empty value and an empty name", { { "other", "" }, { "", "x" } } },
        { "a name long enough to put its value on a line of its own", { { juce::String::repeatedString ("k", 52), "1" }, { juce::String::repeatedString ("k", 53), "2" },
                                                                     { juce::String::repeatedString ("&", 12), "3" } } },
    };

    for (const auto& [what, values] : cases)
    {
        juce::PropertySet set;

        // Goes straight to the underlying StringPairArray, because PropertySet::setValue ignores
        // an empty name and the case with one would be lost.
        for (const auto& [name, value] : values)
            set.getAllProperties().set (name, value);

        EXPECT_EQ (q19p::writeProperties (set.getAllProperties()), set.createXml ("PROPERTIES")->toString().toStdString()) << what;
    }
}

TEST (PropertiesDocument, whatItReadsJuceReadsAlikeAndAnyOtherFormIsLeftToJuce)
{
    const auto value = [] (const std::string& inside) { return "<PROPERTIES>" + inside + "</PROPERTIES>"; };
    // False only says that the one-pass reader declines; JUCE may still read the text, as it does
    // with single quotes. The digit limits are tested on both sides: 12 decimal digits are read
    // and 13 declined, 8 hex digits are read and 9 declined, even where the number itself is
    // valid. A name given twice has to come out as two entries, since readByJuce keeps each VALUE.
    // The NUL is added to a std::string because a plain literal would end at that byte.
    const std::tuple<const char*, std::string, bool> cases[] = { // what, text, read in one pass
        { "no header, no white space", value ("<VALUE name=\"a\" val=\"1\"/>"), true },
        { "a header of any words", "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n\t" + value ("<VALUE name=\"a\" val=\"1\"/>"), true },
        { "white space of every kind between the parts", "<PROPERTIES>\r\n\t<VALUE \n name=\"a\"\tval=\"1\" \r\n/>\n</PROPERTIES>\n\n", true },
        { "attributes without a gap", value ("<VALUE name=\"a\"val=\"1\"/>"), true },
        { "an empty name", value ("<VALUE name=\"\" val=\"1\"/>"), true },
        { "a name given twice", value ("<VALUE name=\"a\" val=\"1\"/><VALUE name=\"a\" val=\"2\"/>"), true },
        { "raw line breaks and a \">\" in a value", value ("<VALUE name=\"a\" val=\"x\ny\r\nz>\"/>"), true },
        { "character numbers", value ("<VALUE name=\"a\" val=\"&#10;&#x9;&#x1F941;&#233;&#000000000065;&#x0010FFFF;\"/>"), true },
        { "the five named references", value ("<VALUE name=\"a\" val=\"&amp;&quot;&apos;&lt;&gt;\"/>"), true },
        { "an empty document element", "<?xml version=\"1.0\"?><PROPERTIES/>", true },

        { "a comment", value ("<!-- note --><VALUE name=\"a\" val=\"1\"/>"), false },
        { "a processing instruction inside", value ("<?pi?><VALUE name=\"a\" val=\"1\"/>"), false },
        { "single quotes", value ("<VALUE name='a' val='1'/>"), false },
        { "a named reference in capitals", value ("<VALUE name=\"a\" val=\"&AMP;\"/>"), false },
        { "an unknown reference", value ("<VALUE name=\"a\" val=\"&nbsp;\"/>"), false },
        { "a reference without its semicolon", value ("<VALUE name=\"a\" val=\"&amp\"/>"), false },
        { "the character number 0", value ("<VALUE name=\"a\" val=\"&#0;\"/>"), false },
        { "a character number without digits", value ("<VALUE name=\"a\" val=\"&#x;\"/>"), false },
        { "a character number in capitals", value ("<VALUE name=\"a\" val=\"&#X41;\"/>"), false },
        { "a character number past Unicode", value ("<VALUE name=\"a\" val=\"&#x110000;\"/>"), false },
        { "a surrogate's number", value ("<VALUE name=\"a\" val=\"&#xD800;\"/>"), false },
        { "thirteen decimal digits", value ("<VALUE name=\"a\" val=\"&#0000000000065;\"/>"), false },
        { "nine hex digits", value ("<VALUE name=\"a\" val=\"&#x000000041;\"/>"), false },
        { "a raw \"<\" in a value", value ("<VALUE name=\"a\" val=\"<b/>\"/>"), false },
        { "a value stored as an element", value ("<VALUE name=\"a\"><b x=\"1\"/></VALUE>"), false },
        { "a value without its name", value ("<VALUE val=\"1\"/>"), false },
        { "another attribute", value ("<VALUE name=\"a\" val=\"1\" more=\"2\"/>"), false },
        { "another element", value ("<OTHER name=\"a\" val=\"1\"/>"), false },
        { "text between the values", value ("text<VALUE name=\"a\" val=\"1\"/>"), false },
        { "a lower-case document element", "<properties><VALUE name=\"a\" val=\"1\"/></properties>", false },
        { "a document element with attributes", "<PROPERTIES x=\"1\"></PROPERTIES>", false },
        { "text after the document", value ("") + "more", false },
        { "no end tag", "<PROPERTIES><VALUE name=\"a\" val=\"1\"/>", false },
        { "a value cut off", "<PROPERTIES><VALUE name=\"a\" val=\"1", false },
        { "a header cut off", "<?xml version=\"1.0\"", false },
        { "a NUL inside", value (std::string ("<VALUE name=\"a\" val=\"1") + '\0' + "\"/>"), false },
        { "a byte-order mark", "\xef\xbb\xbf" + value (""), false },
        { "no document", "", false },
    };

    for (const auto& [what, text, onePass] : cases)
    {
        const auto read = readInOnePass (text);
        EXPECT_EQ (read.has_value(), onePass) << what;

        if (read.has_value())
        {
            EXPECT_EQ (read, readByJuce (text)) << what;
        }
    }
}

// Documents near the written form, changed in small steps as a damaged or edited file would be:
// whatever the one-pass reader reads, the guarded parse of JUCE reads alike.
TEST (PropertiesDocument, documentsChangedAtRandomAreReadAsTheGuardedParseReadsThemOrLeftToIt)
{
    // The base holds escapes, multi-byte UTF-8 and several values, so that a small change can land
    // in one of these.
    juce::PropertySet written;
    written.setValue ("favourites", lineBreaksAndEscapes + "\n" + beyondAscii);
    written.setValue ("eco_on", "2");
    written.setValue ("favourites_moving", "Old\tNew");
    const auto base = written.createXml ("PROPERTIES")->toString().toStdString();

    // Whole and partial pieces of XML, among them forms the reader declines, and bytes such as a
    // lone 0xc3 that break UTF-8. The NUL needs the length constructor, as the literal alone would
    // give an empty string.
    const std::string tokens[] = { "<", ">", "/>", "\"", "'", "&", ";", " ", "\n", "\t", "=", "&amp;", "&AMP;", "&quot;",
                                   "&#10;", "&#x", "&#x1F941;", "&#0;", "&#xD800;", "&#1114112;", "&nbsp;", "<?xml", "?>",
                                   "<!--", "-->", "<![CDATA[", "]]>", "<VALUE", " name=\"", " val=\"", "<PROPERTIES",
                                   "</PROPERTIES>", "</VALUE>", "<!DOCTYPE", "\xc3\xa9", "\xc3", "\xff", std::string (1, '\0') };
    juce::Random random (19);
    int onePass = 0, leftToJuce = 0;

    for (int round = 0; round < 20000; ++round)
    {
        auto text = base;

        // JUCE ranges leave out their end, so this makes one to three changes, and an erase takes
        // one to eight bytes.
        for (int step = random.nextInt ({ 1, 4 }); --step >= 0;)
        {
            // The position may equal the length: an insert then appends and an erase removes
            // nothing.
            const auto at = (size_t) random.nextInt ((int) text.size() + 1);

            switch (random.nextInt (3))
            {
                case 0: text.insert (at, tokens[random.nextInt ((int) std::size (tokens))]); break;
                case 1: text.erase (at, (size_t) random.nextInt ({ 1, 9 })); break;
                default: text.insert (at, 1, (char) random.nextInt (256)); break;
            }
        }

        // Text that the strict check turns down enters neither count, so both totals below are
        // about documents that passed it.
        if (! q19p::isStrictXmlText (text.data(), text.size()))
            continue;

        if (const auto read = readInOnePass (text))
        {
            ++onePass;
            // What the one-pass reader accepts must also get through the guarded parse, or the two
            // routes would disagree on whether a file is readable at all.
            const auto document = q19p::parseXmlTextSafely (text.data(), text.size());
            ASSERT_NE (document, nullptr) << text;
            EXPECT_EQ (read, readByJuce (text)) << text;
        }
        else
        {
            ++leftToJuce;
        }
    }

    // Without these lower bounds the loop could pass with hardly anything compared, for instance
    // if the reader declined nearly all changed texts or the strict check dropped them.
    EXPECT_GT (onePass, 1000);
    EXPECT_GT (leftToJuce, 1000);
}
