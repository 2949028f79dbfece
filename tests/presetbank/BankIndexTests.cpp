/*
 * Builds banks of preset files on disk, scans them and checks the index and fingerprint that
 * result. A pass goes through scanOnce, and where a test makes several, each receives the index of
 * the one before as its cache, so the order of passes and file changes matters. Files are altered
 * directly on disk between passes, as another program would do it. A second folder next to the
 * bank holds the targets of links that lead out of it.
 */
#include "presetbank/BankIndexSupport.h"

#include "presetbank/BankSearch.h"

#include <sys/stat.h>

using namespace banktest;

namespace
{
// A bank with nested folders, non-ASCII names, the Default, a role suffix, and every kind of file a
// scan must survive: unparsable, empty, oversized and deeply nested presets, a FIFO, links out of
// the bank and a temporary of a write.
class BankIndexScan : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        // A sibling of the bank, so links to it really leave the root. It is derived from root,
        // hence after the base SetUp, and cleared first in case an aborted run left files behind.
        outside = root.getParentDirectory().getChildFile ("outside the bank");
        outside.deleteRecursively();
        ASSERT_TRUE (outside.createDirectory().wasOk());
    }

    void TearDown() override
    {
        // Deleting the bank would not remove this folder, since it does not lie below root.
        outside.deleteRecursively();
        BankFixture::TearDown();
    }

    void makeHostileBank()
    {
        writePreset (inBank ("Default.Q19Preset"), "Start here", "init");
        // Written before b9, and plain character order would also put b10 first, so only a
        // comparison by number gives the expected order.
        writePreset (inBank ("Bass/b10.Q19Preset"));
        writePreset (inBank ("Bass/b9.Q19Preset"));
        writePreset (inBank (juce::String::fromUTF8 ("Bass/Fat Bass \xe2\x80\x94 MID.Q19Preset")),
                     "Saved in MID mode.");
        writePreset (inBank (juce::String::fromUTF8 ("Bass/Sub/Caf\xc3\xa9 Noir.Q19Preset")), "Deep and DARK", "Warm, Dark");
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // e would become part of \x9f.
        writePreset (inBank (juce::String::fromUTF8 ("Keys/Stra\xc3\x9f" "e.Q19Preset")), "", "Bright");
        // The envelope is sound but the extension is not a preset's, so the file must be missing
        // from the index. The temporary and the two dot paths below must be missing as well.
        writeBytes (inBank ("Keys/notes.txt"), envelope ("not a preset"));
        writePreset (inBank ("Keys/Keys_temp1a2b.Q19Preset"));
        writePreset (inBank (".Hidden.Q19Preset"));
        writePreset (inBank (".dot folder/In Dot.Q19Preset"));

        // The envelope is intact while the XML inside stops in the middle of a tag, so the failure
        // comes from parsing.
        writeBytes (inBank ("Broken.Q19Preset"), envelope ("<Q19_Zarith><PARAM"));
        ASSERT_TRUE (inBank ("Empty.Q19Preset").create().wasOk());
        // Opening a FIFO for reading normally blocks until a writer appears, so a scan that opened
        // it like a file would hang here.
        ASSERT_EQ (::mkfifo (inBank ("Pipe.Q19Preset").getFullPathName().toRawUTF8(), 0644), 0);

        // A parser that recurses once per level could run out of stack on 100000 nested elements.
        writeBytes (inBank ("Deep.Q19Preset"), envelope (document (juce::String::repeatedString ("<a>", 100000))));

        auto huge = envelope (document (extra ("qv_q19_presetnote", "huge")));
        // 1048577 is 1024 * 1024 + 1, one byte more than 1 MiB. The added bytes are zeros.
        huge.setSize (1048577, true);
        writeBytes (inBank ("Huge.Q19Preset"), huge);

        writePreset (outside.getChildFile ("Escaped.Q19Preset"), "outside");
        // The link to a folder is not followed, so Escaped does not appear below it. The link
        // straight to the file is listed but not readable.
        makeLink (outside.getFullPathName(), inBank ("Linked Folder"));
        makeLink (outside.getChildFile ("Escaped.Q19Preset").getFullPathName(), inBank ("LinkOut.Q19Preset"));
        // A relative target is resolved from the link's own folder, here the root, so this link
        // stays inside the bank and can be read.
        makeLink ("Bass/b9.Q19Preset", inBank ("LinkIn.Q19Preset"));
        makeLink ("Pipe.Q19Preset", inBank ("LinkPipe.Q19Preset"));
    }

    juce::File outside;
};

// An entry that is not readable still belongs in the index, only without description or tags.
struct ExpectedEntry
{
    const char* relativePath;
    bool readable;
};

TEST_F (BankIndexScan, HoldsExactlyThePresetFilesOfTheBankInPresetPathOrderAndSurvivesHostileFiles)
{
    makeHostileBank();

    // Case does not count in the order, since b9 and b10 come before Fat Bass, and digits compare
    // as numbers.
    const ExpectedEntry expected[] {
        { "Bass/b9.Q19Preset", true },
        { "Bass/b10.Q19Preset", true },
        { "Bass/Fat Bass \xe2\x80\x94 MID.Q19Preset", true },
        { "Bass/Sub/Caf\xc3\xa9 Noir.Q19Preset", true },
        { "Broken.Q19Preset", false },
        { "Deep.Q19Preset", false },
        { "Default.Q19Preset", true },
        { "Empty.Q19Preset", false },
        { "Huge.Q19Preset", false },
        { "Keys/Stra\xc3\x9f" "e.Q19Preset", true },
        { "LinkIn.Q19Preset", true },
        { "LinkOut.Q19Preset", false },
        { "LinkPipe.Q19Preset", false },
        { "Pipe.Q19Preset", false },
    };

    const auto index = scanOnce (root);
    const auto paths = relativePaths (*index, root);
    // Must stop the test on a mismatch, because the loop uses the same row number for both lists.
    ASSERT_EQ (paths.size(), (int) std::size (expected)) << paths.joinIntoString ("\n");

    for (int row = 0; row < paths.size(); ++row)
    {
        const auto& entry = index->entries[(size_t) row];
        EXPECT_EQ (paths[row], juce::String::fromUTF8 (expected[row].relativePath)) << row;
        // A failed read counts as an attempt too, which is why no file is left over as deferred.
        EXPECT_TRUE (entry.readAttempted) << paths[row];
        EXPECT_EQ (entry.readable, expected[row].readable) << paths[row];
        EXPECT_EQ (index->rowByPath.at (entry.path), row);
        EXPECT_EQ (entry.lastWriteMs, q19p::inspect (juce::File (entry.path)).lastWriteMs) << paths[row];

        if (! entry.readable)
        {
            EXPECT_TRUE (entry.description.isEmpty() && entry.tags.isEmpty()) << paths[row];
        }
    }

    // Each entry's path maps to its own row, so equal sizes also rule out paths in the map without
    // an entry.
    EXPECT_EQ (index->rowByPath.size(), index->entries.size());
    EXPECT_EQ (index->deferredCount, 0);
    // A pass and the separate function must agree on the value, or comparing one with the other
    // would report changes that never happened.
    EXPECT_EQ (index->fingerprint, q19p::bankFingerprint (root));
}

TEST_F (BankIndexScan, EntriesCarryWhatTheFileSaysFoldedForSearch)
{
    makeHostileBank();
    const auto index = scanOnce (root);

    const auto* cafe = index->find (inBank (juce::String::fromUTF8 ("Bass/Sub/Caf\xc3\xa9 Noir.Q19Preset")).getFullPathName());
    ASSERT_NE (cafe, nullptr);
    EXPECT_EQ (cafe->description, "Deep and DARK");
    EXPECT_EQ (cafe->tags, juce::StringArray ({ "Warm", "Dark" }));
    EXPECT_EQ (cafe->foldedTags, juce::StringArray ({ "warm", "dark" }));
    // File name, folder, description and tags, in that order and separated by spaces, in lower
    // case and without accents.
    EXPECT_EQ (cafe->searchText, "cafe noir bass/sub deep and dark warm dark");

    const auto* strasse = index->find (inBank (juce::String::fromUTF8 ("Keys/Stra\xc3\x9f" "e.Q19Preset")).getFullPathName());
    ASSERT_NE (strasse, nullptr);
    // The sharp s folds to ss. The empty description keeps its place, which leaves two spaces
    // before the tag.
    EXPECT_EQ (strasse->searchText, "strasse keys  bright");

    const auto* broken = index->find (inBank ("Broken.Q19Preset").getFullPathName());
    ASSERT_NE (broken, nullptr);
    EXPECT_EQ (broken->searchText.trimEnd(), "broken");
    EXPECT_TRUE (broken->foldedTags.isEmpty());

    EXPECT_EQ (index->find (inBank ("broken.Q19Preset").getFullPathName()), nullptr) << "paths are found exactly";
}

TEST_F (BankIndexScan, ALargeBankIsReadTwoThousandFilesAPassAndUnchangedFilesAreNeverReadAgain)
{
    constexpr int folders = 25, perFolder = 100; // 2500 presets

    for (int f = 0; f < folders; ++f)
        for (int p = 0; p < perFolder; ++p)
            writePreset (inBank ("F" + juce::String (f) + "/P" + juce::String (p) + ".Q19Preset"), "first", "t");

    const auto first = scanOnce (root);
    ASSERT_EQ (first->entries.size(), 2500u);
    // One pass reads at most 2000 files, so 2500 - 2000 = 500 wait for the next.
    EXPECT_EQ (first->deferredCount, 500);

    const auto countRead = [] (const BankIndex& index)
    {
        return (int) std::count_if (index.entries.begin(), index.entries.end(), [] (const auto& e) { return e.readAttempted; });
    };
    EXPECT_EQ (countRead (*first), 2000);

    // A file not read yet can still be found by name and folder, for example as "p7 f3".
    for (const auto& entry : first->entries)
    {
        if (! entry.readAttempted)
        {
            const juce::File file (entry.path);
            EXPECT_EQ (entry.searchText, file.getFileNameWithoutExtension().toLowerCase() + " "
                                             + file.getParentDirectory().getFileName().toLowerCase());
        }
    }

    // Every file now says "second" but keeps its time: only files not read before may show it.
    for (const auto& entry : first->entries)
    {
        const juce::File file (entry.path);
        writePreset (file, "second", "t");
        setLastWriteMs (file, entry.lastWriteMs);
    }

    // The 2000 entries already read come from the cache, which leaves the pass free to read the
    // other 500. Reused entries keep readAttempted, so the count reaches 2500.
    const auto second = scanOnce (root, first.get());
    EXPECT_EQ (second->deferredCount, 0);
    EXPECT_EQ (countRead (*second), 2500);

    for (size_t row = 0; row < second->entries.size(); ++row)
    {
        const auto& before = first->entries[row];
        const auto& after = second->entries[row];
        ASSERT_EQ (after.path, before.path) << "rows keep their places";
        // The unchanged time makes the cached text count as current: "first" stays for files read
        // in the first pass, and "second" shows only where this pass did the reading.
        EXPECT_EQ (after.description, before.readAttempted ? "first" : "second") << after.path;
    }
}

// Changes made outside the plug-in, each applied to the bank left by the one before.
struct OutsideChange
{
    const char* what;
    std::function<void (const juce::File& root, const juce::File& outside)> apply;
    // Whether the fingerprint must differ from that of the pass just before, not from the first
    // one.
    bool changesFingerprint;
};

TEST_F (BankIndexScan, ThePassAfterAnOutsideChangeFindsItAndOnlyRealChangesMoveTheFingerprint)
{
    writePreset (inBank ("A.Q19Preset"), "a");
    writePreset (inBank ("Folder/B.Q19Preset"), "b");
    writePreset (outside.getChildFile ("Away.Q19Preset"));

    // Later steps build on earlier ones, as C is added and then removed. Dot folders and linked
    // folders leave the fingerprint alone, while a temporary or a text file in the bank moves it
    // although neither gets an entry.
    const OutsideChange changes[] {
        { "a dot folder appears", [] (auto& r, auto&) { writePreset (r.getChildFile (".cache/X.Q19Preset")); }, false },
        { "a linked folder appears", [] (auto& r, auto& o) { makeLink (o.getFullPathName(), r.getChildFile ("Elsewhere")); }, false },
        { "a file appears behind the linked folder", [] (auto&, auto& o) { writePreset (o.getChildFile ("More.Q19Preset")); }, false },
        { "a temporary of a write appears", [] (auto& r, auto&) { writePreset (r.getChildFile ("A_temp9f.Q19Preset")); }, true },
        { "another file appears", [] (auto& r, auto&) { writeBytes (r.getChildFile ("Folder/readme.txt"), envelope ("x")); }, true },
        { "a preset is added", [] (auto& r, auto&) { writePreset (r.getChildFile ("Folder/C.Q19Preset"), "c"); }, true },
        { "a preset is edited", [] (auto& r, auto&) {
              const auto file = r.getChildFile ("A.Q19Preset");
              const auto time = q19p::inspect (file).lastWriteMs;
              writePreset (file, "edited");
              // Sets the time two seconds ahead, so the edit shows even on a file system that
              // stores times coarsely or when the write falls within the same tick.
              setLastWriteMs (file, time + 2000); } , true },
        { "a preset is renamed", [] (auto& r, auto&) { ASSERT_TRUE (r.getChildFile ("Folder/B.Q19Preset").moveFileTo (r.getChildFile ("Folder/B2.Q19Preset"))); }, true },
        { "a preset is removed", [] (auto& r, auto&) { ASSERT_TRUE (r.getChildFile ("Folder/C.Q19Preset").deleteFile()); }, true },
    };

    auto index = scanOnce (root);

    for (const auto& change : changes)
    {
        change.apply (root, outside);
        const auto next = scanOnce (root, index.get());
        EXPECT_EQ (next->fingerprint != index->fingerprint, change.changesFingerprint) << change.what;
        EXPECT_EQ (next->fingerprint, q19p::bankFingerprint (root)) << change.what;
        // The new index becomes both the cache and the point of comparison for the next change.
        index = next;
    }

    EXPECT_EQ (relativePaths (*index, root), juce::StringArray ({ "A.Q19Preset", "Folder/B2.Q19Preset" }));
    EXPECT_EQ (index->entries[0].description, "edited");
    // The description is still there under the new name after the rename.
    EXPECT_EQ (index->entries[1].description, "b");
}

TEST_F (BankIndexScan, AMissingOrUnusableRootIsNoBankAndNothingIsCreated)
{
    BankIndex index;
    const auto plainFile = outside.getChildFile ("plain.txt");
    ASSERT_TRUE (plainFile.create().wasOk());
    // Covers three cases: a folder that no longer exists, an empty File, and a path that leads to
    // a file where a folder is needed.
    root.deleteRecursively();

    for (const auto& candidate : { root, juce::File(), plainFile })
    {
        EXPECT_FALSE (q19p::scanBank (candidate, nullptr, index, nullptr));
        // A fingerprint of 0 stands for no bank.
        EXPECT_EQ (q19p::bankFingerprint (candidate), 0);
    }

    EXPECT_FALSE (root.exists());
}
} // namespace
