/*
 * Checks that moving a file, folder or link to a free name never destroys what stands at either
 * name. Each case records both names before the move and compares them afterwards, once with the
 * rename that refuses to replace and once with the fallback that makes a hard link and then
 * unlinks the source. File step hooks make chosen steps fail, which selects the fallback and
 * stages an unlink that goes wrong half-way. Further tests cover the clean-up after such a
 * failure, a write that ends in a move, and a move between two devices.
 */
#include "presetbank/BankTestSupport.h"

#include "presetbank/SafeWrites.h"

#include <climits>
#include <cstring>

using namespace banktest;

namespace
{
// What stands at a name, seen without following a symbolic link.
struct Entry
{
    bool exists = false;
    bool isLink = false;
    juce::String linkTarget;
    juce::MemoryBlock bytes;
    juce::StringArray children;

    bool operator== (const Entry& other) const
    {
        // JUCE's own comparison hands memcmp the null data of two empty blocks.
        const auto sameBytes = bytes.getSize() == other.bytes.getSize()
                            && (bytes.isEmpty() || std::memcmp (bytes.getData(), other.bytes.getData(), bytes.getSize()) == 0);
        // Only the fields that fit the kind of entry are filled, the others stay empty, so one
        // comparison serves files, links and folders alike.
        return exists == other.exists && isLink == other.isLink && linkTarget == other.linkTarget && sameBytes
            && children == other.children;
    }
};

// GoogleTest prints an Entry through this operator when a comparison fails.
std::ostream& operator<< (std::ostream& out, const Entry& entry)
{
    if (! entry.exists)
        return out << "nothing";

    if (entry.isLink)
        return out << "a link to " << entry.linkTarget;

    return out << entry.bytes.getSize() << " bytes, children " << entry.children.joinIntoString (",");
}

// Describes a link by its target text, a folder by the sorted names directly in it and a file by
// its bytes. A free name gives an Entry with exists false, so "nothing there" can be compared as
// well.
Entry entryAt (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    Entry entry;

    // lstat() reports on a link itself, where stat() would report on its target and take a
    // dangling link for a free name.
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return entry;

    entry.exists = true;
    entry.isLink = S_ISLNK (info.st_mode);

    if (entry.isLink)
    {
        // readlink() writes no closing zero, so the buffer starts zeroed and its last byte is held
        // back. A failure returns -1, which the clamp below turns into an empty target.
        char target[PATH_MAX] = {};
        const auto length = ::readlink (path.toRawUTF8(), target, sizeof (target) - 1);
        entry.linkTarget = juce::String::fromUTF8 (target, (int) juce::jmax ((ssize_t) 0, length));
    }
    else if (S_ISDIR (info.st_mode))
    {
        for (const auto& child : juce::RangedDirectoryIterator (file, false, "*", juce::File::findFilesAndDirectories))
            entry.children.add (child.getFile().getFileName());

        // A directory is iterated in no fixed order, so the names are sorted to make two snapshots
        // comparable.
        entry.children.sort (false);
    }
    else
    {
        file.loadFileAsData (entry.bytes);
    }

    return entry;
}

// The target is stored as given: a relative one such as "b" is resolved from the folder the link
// stands in, not from the working directory.
void makeLink (const juce::File& at, const char* target)
{
    ASSERT_EQ (::symlink (target, at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

// Both names then stand for the same inode. A plain POSIX rename() between two such names does
// nothing and still reports success, which is why these cases need checking.
void makeHardLink (const juce::File& existing, const juce::File& at)
{
    ASSERT_EQ (::link (existing.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}

// Whether a step succeeds on a file system without RENAME_NOREPLACE, where unlinks work or fail.
bool succeedsWithoutNoReplaceRename (q19p::FileStep step, bool unlinkWorks)
{
    // The no-replace rename fails in either mode. With unlinkWorks false the unlink of the source
    // fails too, while a step such as making the hard link still succeeds.
    return step != q19p::FileStep::noReplaceRename && (unlinkWorks || step != q19p::FileStep::unlinkSource);
}

q19p::FileStepHook withoutNoReplaceRename()
{
    return [] (q19p::FileStep step) { return succeedsWithoutNoReplaceRename (step, true); };
}

q19p::FileStepHook withoutNoReplaceRenameAndWithFailingUnlinks()
{
    return [] (q19p::FileStep step) { return succeedsWithoutNoReplaceRename (step, false); };
}

// One row of the table: prepare fills an empty bank root, then the move from one name to the other
// is tried. The two flags give the expected result with and without the no-replace rename.
struct MoveCase
{
    const char* name;
    std::function<void (const juce::File& root)> prepare;
    const char* from;
    const char* to;
    bool moves;
    bool movesWithoutNoReplaceRename; // folders cannot be hard-linked, so that fallback refuses them
};

// The parameter is true when the no-replace rename is made to fail and the fallback has to do the
// move.
class FreePathMove : public BankFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // Whenever the move fails both names keep what they held; whenever it succeeds the source
    // name is gone and the target is what the source was.
    void expectMoveKeepsEverything (const MoveCase& c)
    {
        SCOPED_TRACE (c.name);
        c.prepare (root);
        const auto from = inBank (c.from);
        const auto to = inBank (c.to);
        // Both snapshots must be taken before the move, as they are the only record of what the
        // names held.
        const auto fromBefore = entryAt (from);
        const auto toBefore = entryAt (to);

        const auto moved = q19p::moveToFreePath (from, to);

        EXPECT_EQ (moved, GetParam() ? c.movesWithoutNoReplaceRename : c.moves);

        if (moved)
        {
            EXPECT_FALSE (entryAt (from).exists);
            // For a link this compares the target text. A link to "b" moved into Sub must still
            // say "b", although it is then resolved from another folder.
            EXPECT_EQ (entryAt (to), fromBefore);
        }
        else
        {
            EXPECT_EQ (entryAt (from), fromBefore);
            EXPECT_EQ (entryAt (to), toBefore);
        }

        // The cases use the same few names, so each must leave an empty root for the next.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory().wasOk());
    }
};

void writeAt (const juce::File& root, const char* name, const char* text)
{
    writeBytes (root.getChildFile (name), envelope (text));
}
} // namespace

TEST_P (FreePathMove, neverDestroysAFileWhateverLinksStandAtEitherName)
{
    // Names that differ only in case count as two names here: with both "a" and "A" present the
    // move must fail, and with only "a" it is an ordinary rename. Apart from the folder renamed in
    // other case, both ways of moving must give the same result.
    const MoveCase cases[] = {
        { "the source links to the target",
          [] (const juce::File& r) { writeAt (r, "b", "b"); makeLink (r.getChildFile ("a"), "b"); }, "a", "b", false, false },
        { "the target links to the source",
          [] (const juce::File& r) { writeAt (r, "a", "a"); makeLink (r.getChildFile ("b"), "a"); }, "a", "b", false, false },
        { "the source links to the target spelt in other case",
          [] (const juce::File& r) { writeAt (r, "A", "A"); makeLink (r.getChildFile ("a"), "A"); }, "a", "A", false, false },
        { "the target spelt in other case links to the source",
          [] (const juce::File& r) { writeAt (r, "a", "a"); makeLink (r.getChildFile ("A"), "a"); }, "a", "A", false, false },
        { "hard links",
          [] (const juce::File& r) { writeAt (r, "a", "a"); makeHardLink (r.getChildFile ("a"), r.getChildFile ("b")); },
          "a", "b", false, false },
        { "hard links spelt in other case",
          [] (const juce::File& r) { writeAt (r, "a", "a"); makeHardLink (r.getChildFile ("a"), r.getChildFile ("A")); },
          "a", "A", false, false },
        { "a hard link in another folder",
          [] (const juce::File& r) { writeAt (r, "Sub/b", "b"); makeHardLink (r.getChildFile ("Sub/b"), r.getChildFile ("a")); },
          "a", "Sub/b", false, false },
        { "the source links to a file in another folder",
          [] (const juce::File& r) { writeAt (r, "Sub/b", "b"); makeLink (r.getChildFile ("a"), "Sub/b"); }, "a", "Sub/b", false, false },
        { "onto a dangling link",
          [] (const juce::File& r) { writeAt (r, "a", "a"); makeLink (r.getChildFile ("b"), "nowhere"); }, "a", "b", false, false },
        { "a dangling link to a free name",
          [] (const juce::File& r) { makeLink (r.getChildFile ("a"), "nowhere"); }, "a", "c", true, true },
        { "a link to a free name in another folder",
          [] (const juce::File& r) { writeAt (r, "b", "b"); makeLink (r.getChildFile ("a"), "b"); writeAt (r, "Sub/x", "x"); },
          "a", "Sub/a", true, true },
        { "a real file renamed in other case",
          [] (const juce::File& r) { writeAt (r, "a", "a"); }, "a", "A", true, true },
        { "a folder renamed in other case",
          [] (const juce::File& r) { writeAt (r, "Pads/w", "w"); }, "Pads", "PADS", true, false },
        { "a folder onto a link to it",
          [] (const juce::File& r) { writeAt (r, "Pads/w", "w"); makeLink (r.getChildFile ("Keys"), "Pads"); }, "Pads", "Keys", false, false },
        { "a link to a folder onto that folder",
          [] (const juce::File& r) { writeAt (r, "Pads/w", "w"); makeLink (r.getChildFile ("Keys"), "Pads"); }, "Keys", "Pads", false, false },
    };

    // Stays in place for the whole loop, so each case of one run moves in the same way.
    const q19p::ScopedFileStepHook fallback (GetParam() ? withoutNoReplaceRename() : nullptr);

    for (const auto& c : cases)
        expectMoveKeepsEverything (c);
}

// Names the two runs after the way they move, so that a failing test shows which one broke.
INSTANTIATE_TEST_SUITE_P (RenameKinds, FreePathMove, ::testing::Bool(),
                          [] (const auto& testInfo) { return std::string (testInfo.param ? "linkThenUnlink" : "noReplaceRename"); });

class FreePathMoveFallback : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        from = inBank ("A.Q19Preset");
        to = inBank ("B.Q19Preset");
        writeBytes (from, envelope ("mine"));
    }

    juce::File from, to;
};

// By the time the unlink fails the hard link already stands at the new name. It has to be removed
// again, or the file would be left with two names after a reported failure.
TEST_F (FreePathMoveFallback, anUnlinkThatFailsTakesTheNewNameBackAndReportsFailure)
{
    const q19p::ScopedFileStepHook failingUnlink (withoutNoReplaceRenameAndWithFailingUnlinks());

    EXPECT_FALSE (q19p::moveToFreePath (from, to));

    EXPECT_EQ (readBytes (from), envelope ("mine"));
    EXPECT_FALSE (q19p::somethingExistsAt (to)) << "no second name is left behind";
}

TEST_F (FreePathMoveFallback, anUnlinkThatFailsLeavesAFileThatTookTheNewNameMeanwhile)
{
    // The other file arrives just before the unlink is reported as failed, when the new name has
    // already been taken. Taking that name back must therefore notice that it no longer holds the
    // moved file.
    const q19p::ScopedFileStepHook replacedMeanwhile ([this] (q19p::FileStep step)
    {
        if (step == q19p::FileStep::unlinkSource)
            writeBytes (to, envelope ("theirs"));

        return succeedsWithoutNoReplaceRename (step, false);
    });

    EXPECT_FALSE (q19p::moveToFreePath (from, to));

    EXPECT_EQ (readBytes (from), envelope ("mine"));
    EXPECT_EQ (readBytes (to), envelope ("theirs"));
}

// Writing a new file also ends in a move from a temporary name, so a failed unlink could leave
// either name behind.
TEST_F (FreePathMoveFallback, aWriteWhoseUnlinkFailsLeavesNeitherTargetNorTemporary)
{
    const auto target = inBank ("New.Q19Preset");
    const q19p::ScopedFileStepHook failingUnlink (withoutNoReplaceRenameAndWithFailingUnlinks());

    EXPECT_FALSE (q19p::writeFileAtomically (target, envelope ("new"), {}, true));

    EXPECT_FALSE (q19p::somethingExistsAt (target));
    EXPECT_TRUE (temporariesIn (root).isEmpty()) << temporariesIn (root).joinIntoString (", ");
}

TEST_F (FreePathMoveFallback, aMoveToAnotherDeviceFailsAndTouchesNeitherSide)
{
    // mkdtemp() writes the name it chose over the six X characters, so this must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/dev/shm/q19-move-XXXXXX";

    if (::mkdtemp (pattern) == nullptr)
        GTEST_SKIP() << "no second file system at /dev/shm";

    const juce::File elsewhere (pattern);
    const auto onOtherDevice = elsewhere.getChildFile ("B.Q19Preset");

    // On a single device the move would rightly succeed and the test would prove nothing.
    // GTEST_SKIP() returns at once, so the folder is removed before it.
    if (q19p::inspect (elsewhere).device == q19p::inspect (root).device)
    {
        elsewhere.deleteRecursively();
        GTEST_SKIP() << "/dev/shm is on the bank's device";
    }

    // Neither a rename nor a hard link can cross file systems. The source survives the first pass,
    // so the second can use it again.
    for (const bool fallback : { false, true })
    {
        const q19p::ScopedFileStepHook hook (fallback ? withoutNoReplaceRename() : nullptr);
        EXPECT_FALSE (q19p::moveToFreePath (from, onOtherDevice)) << fallback;
        EXPECT_EQ (readBytes (from), envelope ("mine"));
        EXPECT_FALSE (q19p::somethingExistsAt (onOtherDevice));
    }

    elsewhere.deleteRecursively();
}
