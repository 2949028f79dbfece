#include "presetbank/XmlTextScan.h"
#include "support/XmlTreeDepth.h"

#include <gtest/gtest.h>

// Each text with the depth JUCE's parser reaches in it; where the parser returns a tree, the tree
// itself confirms the depth.
TEST (XmlTextScan, findsTheNestingTheParserReaches)
{
    const std::pair<const char*, int> cases[] = {
        { "", 0 },
        { "plain words", 0 },
        { "<a>", 1 },
        { "<a><b/></a>", 2 },
        { "<a></a><b><c/></b>", 1 },                          // nothing after the root is read
        { "<?xml version=\"1.0\"?><!-- <x --><a/>", 1 },
        { "<a><b><c>", 3 },
        { "< a>< b>< c>", 3 },                                // a gap after "<" still opens an element
        { "<_><1><.><-><:>", 5 },                             // names need not start with a letter
        { "<a b=\"/>/>/>\"><c><d/></c></a>", 3 },             // "/>" inside a value closes nothing
        { "<a>/>/>/><b><c/></b></a>", 3 },                    // nor inside text
        { "<a><!-- <b><b> --><c/></a>", 2 },
        { "<a><![CDATA[<b><b>]]><c/></a>", 2 },
        { "<a><?pi <b><b> ?><c/></a>", 2 },
        { "<a>&<b><c>;</a>", 3 },                             // a reference's text is read as elements
        { "<a>&</a></a>;<b><c/></b></a>", 3 },                // and closes nothing
        { "<a b=\"&x/></a>;\"><c><d/></c></a>", 3 },          // a value runs on past the reference
        { "<a b c><d><e/></d></a>", 1 },                      // an attribute without "=" ends the element
        { "<a b=c><d><e/></d></a>", 1 },                      // so does a value without quotes
        { "<r><a><!x><b><c/></b></a></r>", 3 },               // "<!" with no name closes the element
    };

    for (const auto& [text, depth] : cases)
    {
        const auto string = juce::String::fromUTF8 (text);
        const auto scan = q19p::scanXmlText (string, 64);
        EXPECT_EQ (scan.depth, depth) << text;
        EXPECT_FALSE (scan.trapsParser) << text;

        if (const auto tree = juce::parseXML (string))
        {
            EXPECT_EQ (depthOfXmlTree (*tree), depth) << text;
        }
    }
}

TEST (XmlTextScan, stopsCountingOneBeyondTheLimit)
{
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    EXPECT_EQ (q19p::scanXmlText (deep, 64).depth, 65);
    EXPECT_EQ (q19p::scanXmlText (juce::String::repeatedString ("<a>", 64), 64).depth, 64);
}

// Texts on which the parser reads past the end of its text (a hex character reference cut off by
// the end, also the end of a reference's text) or never returns (a processing instruction followed
// by text inside an element), next to their harmless neighbours.
TEST (XmlTextScan, findsTheTextsThatTrapTheParser)
{
    const std::pair<const char*, bool> cases[] = {
        { "<a>&#x", true },
        { "<a>&#X41", true },
        { "<a b=\"&#x", true },
        { "<a>&<b>&#x;</a>", true },
        { "<a><?pi?>text</a>", true },
        { "<a> <?pi?> text</a>", true },
        { "<a>&<b><?p?>x;</a>", true },
        { "<a>&#x41;</a>", false },
        { "<a>&#x123456789</a>", false },
        { "<a>&#65</a>", false },
        { "<a><?pi?><b/></a>", false },
        { "<a><!-- c -->text</a>", false },
        { "<?pi?><a>text</a>", false },
    };

    for (const auto& [text, traps] : cases)
        EXPECT_EQ (q19p::scanXmlText (juce::String::fromUTF8 (text), 64).trapsParser, traps) << text;
}

TEST (XmlTextScan, reportsDocumentTypeDeclarations)
{
    EXPECT_TRUE (q19p::scanXmlText ("<?xml version=\"1.0\"?> <!DOCTYPE a [<!ENTITY e \"<b>\">]><a>&e;</a>", 64)
                     .declaresDocumentType);
    EXPECT_FALSE (q19p::scanXmlText ("<a><!DOCTYPE b></a>", 64).declaresDocumentType);
}
