// Preset files and session chunks built to break JUCE's XML parser: nested far deeper than any
// stack holds, in every way the parser opens an element, or holding one of its traps. Each must be
// refused with nothing changed, also on a thread with a small stack.

#include "processor/PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
constexpr size_t largestPresetFile = 1048576;
constexpr size_t largestChunk = 65536;

struct Nesting
{
    const char* what;
    const char* opener; // repeated to nest
    const char* before = "";
    const char* after = "";
};

const Nesting nestings[] = {
    { "letters", "<a>" },
    { "underscores", "<_>" },
    { "digits", "<1>" },
    { "dots", "<.>" },
    { "a gap after <", "< a>" },
    { "non-ASCII names", "<\xc3\xa9>" },
    { "/> inside values", "<a b='/>'>" },
    { "/> inside text", "<a>/>" },
    { "a reference's text", "<a>", "&", ";" },
};

const char* const traps[] = { "<a>&#x", "<a b=\"&#x41", "<a>&<b>&#x;</a>", "<a><?pi?>text</a>", "<a>&<b><?p?>x;</a>" };

const juce::String documentStart { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q19_Zarith fmt=\"1\">" };

// A document whose content nests as deep as the byte budget allows.
juce::String nestedDocument (const Nesting& nesting, size_t bytes)
{
    const auto frame = documentStart + nesting.before;
    const auto end = juce::String (nesting.after) + "</Q19_Zarith>";
    const auto room = bytes - 9 - frame.getNumBytesAsUTF8() - end.getNumBytesAsUTF8();
    const auto count = (int) (room / std::strlen (nesting.opener));
    return frame + juce::String::repeatedString (juce::String::fromUTF8 (nesting.opener), count) + end;
}

juce::String trapDocument (const char* trap)
{
    return documentStart + "<PARAM id=\"lpfreq\" value=\"410\"/>" + juce::String::fromUTF8 (trap);
}

// The hostile documents that fit the byte budget of a preset file or a chunk, each with what it is.
std::vector<std::pair<juce::String, juce::MemoryBlock>> hostileDocuments (size_t budget)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> documents;

    for (const auto& nesting : nestings)
        documents.push_back ({ nesting.what, banktest::envelope (nestedDocument (nesting, budget)) });

    for (const auto* trap : traps)
        documents.push_back ({ trap, banktest::envelope (trapDocument (trap)) });

    return documents;
}

// Runs a job on a thread whose stack is as small as some hosts give their worker threads.
void runOnSmallStack (std::function<void()> job)
{
    struct SmallStackThread final : juce::Thread
    {
        explicit SmallStackThread (std::function<void()> j) : juce::Thread ("small stack", 256 * 1024), work (std::move (j)) {}
        void run() override { work(); }
        std::function<void()> work;
    };

    SmallStackThread thread (std::move (job));
    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (120000));
}
} // namespace

class HostileDocuments : public PresetFixture
{
};

TEST_F (HostileDocuments, aHostileDefaultIsRefusedAndANewInstanceStartsAtItsDefaults)
{
    const auto defaultFile = q19p::getDefaultPresetFile();

    for (const auto& [what, bytes] : hostileDocuments (largestPresetFile))
    {
        banktest::writeBytes (defaultFile, bytes);

        auto processor = makeProcessor();

        EXPECT_EQ (processor->getCurrentPresetName(), "") << what;
        EXPECT_EQ (plain (*processor, "lpfreq"), defaultOf (*processor, "lpfreq")) << what;
        EXPECT_EQ (banktest::readBytes (defaultFile), bytes) << what;
    }
}

TEST_F (HostileDocuments, aHostileChunkChangesNothing)
{
    auto processor = freshProcessor();
    setPlain (*processor, "hpfreq", 90.0f);
    const auto before = stateOf (*processor);

    for (const auto& [what, chunk] : hostileDocuments (largestChunk))
    {
        restore (*processor, chunk);
        EXPECT_EQ (stateOf (*processor), before) << what;
    }
}

TEST_F (HostileDocuments, areRefusedOnASmallStackWhereAnHonestDocumentStillReads)
{
    const auto file = inBank ("Probe.Q19Preset");
    auto processor = freshProcessor();
    const auto before = stateOf (*processor);
    const auto honest = banktest::envelope (banktest::document (juce::String::repeatedString ("<a>", 63)
                                                                + juce::String::repeatedString ("</a>", 63)));

    runOnSmallStack ([&]
    {
        for (const auto& [what, bytes] : hostileDocuments (largestPresetFile))
        {
            banktest::writeBytes (file, bytes);
            PresetData data;
            EXPECT_FALSE (q19p::readPresetFile (file, data)) << what;
        }

        for (const auto& [what, chunk] : hostileDocuments (largestChunk))
            restore (*processor, chunk);

        banktest::writeBytes (file, honest);
        PresetData data;
        EXPECT_TRUE (q19p::readPresetFile (file, data));
    });

    EXPECT_EQ (stateOf (*processor), before);
}
