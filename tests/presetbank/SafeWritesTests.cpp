/*
 * Checks that a failed write leaves the old preset whole, that a version written by someone else
 * is not lost, and that temporaries do not pile up. The tests write, edit and move presets in a
 * scratch bank and then compare the bytes on disk. Their main tool is ScopedFileStepHook: its
 * callback runs at the steps of a write, a false result makes that step fail, and code inside it
 * plays another writer at an exact moment. Writes made for set-up pass through the hook as well,
 * so the order of hook and set-up matters.
 */
#include "presetbank/BankTestSupport.h"

#include "presetbank/PresetFile.h"
#include "presetbank/PresetNames.h"
#include "presetbank/SafeWrites.h"

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

using namespace banktest;

namespace
{
juce::XmlElement presetDocument (const juce::String& note)
{
    juce::XmlElement root ("Q19_Zarith");
    root.setAttribute ("fmt", "1");
    auto* extraElement = root.createNewChildElement ("EXTRA");
    extraElement->setAttribute ("id", "qv_q19_presetnote");
    extraElement->setAttribute ("value", note);
    return root;
}

// Gives the stored form without going through the writer under test. Notes of equal length, such
// as "old" and "new", give equally long files, which the tests on files of the same size and time
// depend on.
juce::MemoryBlock presetBytes (const juce::String& note)
{
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (presetDocument (note), bytes);
    return bytes;
}

// Whether the file system of the folder swaps two names in one step.
bool offersExchange (const juce::File& folder)
{
    // Tries a real exchange on two small files, since support depends on the file system the tests
    // run on. A hook that turns down the exchange step would falsify the answer, so none may be in
    // place.
    const auto a = folder.getChildFile ("exchange-a");
    const auto b = folder.getChildFile ("exchange-b");
    writeBytes (a, envelope ("a"));
    writeBytes (b, envelope ("b"));
    const auto offered = q19p::exchangeEntries (a, b) == q19p::Exchange::done;
    a.deleteFile();
    b.deleteFile();
    return offered;
}

juce::String noteOf (const juce::File& file)
{
    // An unreadable file gives a marker text, so that a failing comparison shows what happened. A
    // readable document must contain the note element, as those from presetDocument do, because
    // the lookup is not checked for null.
    const auto document = q19p::loadPresetXml (file);
    return document != nullptr ? document->getChildByAttribute ("id", "qv_q19_presetnote")->getStringAttribute ("value")
                               : juce::String ("<unreadable>");
}

class SafeWrites : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        // The path is set but nothing is written there: the tests on a missing target depend on
        // that, and those that need an old version call writeOldPreset.
        target = inBank ("Warm.Q19Preset");
    }

    void writeOldPreset()
    {
        // The empty version and the false noOverwrite let this replace an existing preset without
        // a version check. The bytes are then taken from disk because the later checks compare the
        // stored form.
        ASSERT_TRUE (q19p::writeXmlAtomically (target, presetDocument ("old"), {}, false));
        oldBytes = readBytes (target);
    }

    void expectTargetUnchangedAndNoTemporary()
    {
        // Has meaning only after writeOldPreset, which fills oldBytes.
        EXPECT_EQ (readBytes (target), oldBytes);
        EXPECT_TRUE (temporariesIn (root).isEmpty()) << temporariesIn (root).joinIntoString (", ");
    }

    juce::File target;
    juce::MemoryBlock oldBytes;
};

// Pairs a step with the name that becomes the suffix of the generated test.
struct FailingStep
{
    q19p::FileStep step;
    const char* name;
};

class SafeWriteFailure : public SafeWrites, public ::testing::WithParamInterface<FailingStep>
{
};
} // namespace

TEST_P (SafeWriteFailure, keepsTheOldBytesAndLeavesNoTemporary)
{
    // The old preset has to be written before the hook is in place, or the hook would make this
    // write fail too.
    writeOldPreset();
    const q19p::ScopedFileStepHook failing ([] (q19p::FileStep step) { return step != GetParam().step; });

    // As the target exists, noOverwrite is reason enough for a refusal; its round shows that this
    // route leaves no temporary behind either.
    for (const bool noOverwrite : { false, true })
        EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("new"), {}, noOverwrite));

    expectTargetUnchangedAndNoTemporary();
    EXPECT_EQ (q19p::checkWritableTarget (target), "");
}

TEST_P (SafeWriteFailure, leavesAMissingTargetMissing)
{
    // With no old file to fall back on, a failed write must not leave a partial preset under the
    // final name.
    const q19p::ScopedFileStepHook failing ([] (q19p::FileStep step) { return step != GetParam().step; });

    EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("new"), {}, false));
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (temporariesIn (root).isEmpty());
}

// FileStep::exchange is not among the values because its failure does not fail a write: the test
// of the checked replace expects success while that step is turned down.
INSTANTIATE_TEST_SUITE_P (EveryStep, SafeWriteFailure,
                          ::testing::Values (FailingStep { q19p::FileStep::open, "open" },
                                             FailingStep { q19p::FileStep::write, "write" },
                                             FailingStep { q19p::FileStep::flush, "flush" },
                                             FailingStep { q19p::FileStep::sizeCheck, "sizeCheck" },
                                             FailingStep { q19p::FileStep::rename, "rename" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (SafeWrites, replacesTheTargetAndLeavesItOwnerWritable)
{
    writeOldPreset();
    setOwnerWritable (target, true);

    ASSERT_TRUE (q19p::writeXmlAtomically (target, presetDocument ("new"), {}, false));

    EXPECT_EQ (noteOf (target), "new");
    EXPECT_TRUE (q19p::inspect (target).ownerCanWrite);
    EXPECT_TRUE (temporariesIn (root).isEmpty());
}

TEST_F (SafeWrites, namesItsTemporaryInAFormNoNameMadeInTheBrowserHas)
{
    juce::StringArray seen;
    // Looks into the folder at the write step, when the temporary has been opened but not yet
    // renamed. The callback returns true throughout so that the write goes on undisturbed.
    const q19p::ScopedFileStepHook watching ([&] (q19p::FileStep step)
    {
        if (step == q19p::FileStep::write)
            seen = temporariesIn (root);
        return true;
    });

    ASSERT_TRUE (q19p::writeXmlAtomically (target, presetDocument ("new"), {}, false));

    ASSERT_EQ (seen.size(), 1);
    EXPECT_TRUE (seen[0].startsWith (".")) << seen[0];
    EXPECT_TRUE (q19p::isWriteTemporaryName (seen[0])) << seen[0];
    EXPECT_FALSE (q19p::validatePresetName (seen[0].upToLastOccurrenceOf (".", false, false)).isEmpty())
        << "no name made in the browser takes this form";
}

TEST_F (SafeWrites, noOverwriteRefusesAFileThatAppearedMeanwhile)
{
    // The target is free when the write begins and taken when the rename step is reached. A look
    // at the target made earlier can't catch this, so the refusal has to come from the last step
    // itself.
    const q19p::ScopedFileStepHook appearing ([this] (q19p::FileStep step)
    {
        if (step == q19p::FileStep::rename)
            writeBytes (target, envelope ("other instance"));
        return true;
    });

    EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("new"), {}, true));

    EXPECT_EQ (readBytes (target), envelope ("other instance"));
    EXPECT_TRUE (temporariesIn (root).isEmpty());
}

TEST_F (SafeWrites, refusesATargetWhoseTimeSizeOrInodeChangedSinceItWasRead)
{
    writeOldPreset();
    const auto read = q19p::versionOf (q19p::inspect (target));
    // Each change falsifies one field in a copy of the version while the file stays as it is, so
    // each refusal is due to that field alone. The final write with the unaltered version shows
    // that nothing else stood in the way.
    const std::pair<const char*, std::function<void (q19p::FileVersion&)>> changes[] = {
        { "time", [] (q19p::FileVersion& v) { --v.lastWriteMs; } },
        { "size", [] (q19p::FileVersion& v) { ++v.size; } },
        { "inode", [] (q19p::FileVersion& v) { ++v.inode; } },
        { "device", [] (q19p::FileVersion& v) { ++v.device; } },
    };

    for (const auto& [what, change] : changes)
    {
        auto other = read;
        change (other);
        EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("new"), other, false)) << what;
    }

    expectTargetUnchangedAndNoTemporary();
    EXPECT_TRUE (q19p::writeXmlAtomically (target, presetDocument ("new"), read, false));
}

TEST_F (SafeWrites, aVersionWrittenBetweenTheCheckAndTheReplaceIsPutBackWhereTheFileSystemExchanges)
{
    if (! offersExchange (root))
        GTEST_SKIP() << "the test file system offers no exchange";

    writeOldPreset();
    const auto read = q19p::versionOf (q19p::inspect (target));
    bool written = false;
    // The other writer comes in at the rename step, when the version check has already passed, so
    // the difference can only be noticed once the files are swapped. std::exchange limits it to
    // one write, so that a later pass through the same step does not disturb the putting back.
    const q19p::ScopedFileStepHook otherWriter ([&] (q19p::FileStep step)
    {
        if (step == q19p::FileStep::rename && ! std::exchange (written, true))
            writeBytes (target, envelope ("other instance"));
        return true;
    });

    EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("new"), read, false));

    ASSERT_TRUE (written);
    EXPECT_EQ (readBytes (target), envelope ("other instance"));
    EXPECT_TRUE (temporariesIn (root).isEmpty()) << temporariesIn (root).joinIntoString (", ");
}

TEST_F (SafeWrites, aCheckedReplaceWritesTheReadVersionAndRefusesAnotherWithAndWithoutExchange)
{
    for (const bool exchange : { true, false })
    {
        SCOPED_TRACE (exchange ? "exchange" : "no exchange");
        // Turning down only the exchange step imitates a file system without it. The checked
        // replace must then still succeed by another route, and must still notice a change made
        // after the version was read. The hook stays in place for the whole round, so
        // writeOldPreset runs under it too.
        const q19p::ScopedFileStepHook fileSystem ([exchange] (q19p::FileStep step)
                                                   { return exchange || step != q19p::FileStep::exchange; });
        writeOldPreset();

        EXPECT_TRUE (q19p::writeXmlAtomically (target, presetDocument ("new"), q19p::versionOf (q19p::inspect (target)), false));
        EXPECT_EQ (noteOf (target), "new");

        const auto read = q19p::versionOf (q19p::inspect (target));
        writeBytes (target, envelope ("other instance"));
        EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("newer"), read, false));
        EXPECT_EQ (readBytes (target), envelope ("other instance"));
        EXPECT_TRUE (temporariesIn (root).isEmpty()) << temporariesIn (root).joinIntoString (", ");
    }
}

TEST_F (SafeWrites, seesASecondWriteWithinTheSameSecond)
{
    writeOldPreset();
    // The two times are 1700000000.1 and 1700000000.9 seconds. Compared in whole seconds both
    // would be 1700000000 and the second write would go unseen, so versions have to keep the
    // milliseconds.
    setLastWriteMs (target, 1700000000100);
    const auto before = q19p::inspect (target);
    setLastWriteMs (target, 1700000000900);

    EXPECT_NE (q19p::inspect (target).lastWriteMs, before.lastWriteMs);
    EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("new"), q19p::versionOf (before), false));
}

TEST_F (SafeWrites, seesAnotherWritersFileOfTheSameSizeAndTime)
{
    writeOldPreset();
    const auto before = q19p::inspect (target);
    // The new note is as long as the old one and the time is set back, so size and time both match
    // the version read before. What remains to tell the files apart is the identity of the file,
    // such as its inode.
    writeBytes (target, presetBytes ("new"));
    setLastWriteMs (target, before.lastWriteMs);

    EXPECT_EQ (q19p::inspect (target).size, before.size);
    EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("new"), q19p::versionOf (before), false));
}

TEST_F (SafeWrites, editIsAppliedToAnotherWritersFileOfTheSameSizeAndTime)
{
    writeOldPreset();
    bool replaced = false;
    // The open step comes after editPresetXml has read the document and before it replaces the
    // file. The file put there then has the same size and time, so the edit must notice the new
    // file by its identity, read it and apply the callback again; otherwise the note would still
    // be "old".
    const q19p::ScopedFileStepHook otherWriter ([&] (q19p::FileStep step)
    {
        if (step == q19p::FileStep::open && ! std::exchange (replaced, true))
        {
            const auto read = q19p::inspect (target);
            writeBytes (target, presetBytes ("new"));
            setLastWriteMs (target, read.lastWriteMs);
            EXPECT_EQ (q19p::inspect (target).size, read.size);
        }
        return true;
    });

    ASSERT_TRUE (q19p::editPresetXml (target, [] (juce::XmlElement& document)
    {
        document.setAttribute ("edited", "yes");
        return true;
    }));

    EXPECT_EQ (noteOf (target), "new") << "the other writer's file is kept";
    EXPECT_EQ (q19p::loadPresetXml (target)->getStringAttribute ("edited"), "yes");
}

TEST_F (SafeWrites, namesTheReasonAFolderOrALockedFileCannotBeWritten)
{
    ASSERT_TRUE (target.createDirectory().wasOk());
    EXPECT_EQ (q19p::checkWritableTarget (target),
               "\"Warm.Q19Preset\" is a folder on disk, not a preset. Move it or remove it, then try again.");
    EXPECT_FALSE (q19p::writeXmlAtomically (target, presetDocument ("new"), {}, false));
    EXPECT_TRUE (q19p::inspect (target).isFolder);

    // The owner's write bit is taken away here. When the tests run as root the kernel would let
    // the write through all the same, so the refusal has to come from the writer's own look at
    // that bit.
    const auto locked = inBank ("Cold.Q19Preset");
    writeBytes (locked, envelope ("locked"));
    setOwnerWritable (locked, false);
    EXPECT_EQ (q19p::checkWritableTarget (locked), "\"Cold\" is locked (read-only). Unlock it, then save again.");
    EXPECT_FALSE (q19p::writeXmlAtomically (locked, presetDocument ("new"), {}, false));
    EXPECT_EQ (readBytes (locked), envelope ("locked"));

    // An empty text means that there is no objection: a missing file can still be created.
    EXPECT_EQ (q19p::checkWritableTarget (inBank ("Missing.Q19Preset")), "");
    EXPECT_EQ (q19p::checkWritableTarget (juce::File()), "");
    EXPECT_TRUE (temporariesIn (root).isEmpty());
}

TEST_F (SafeWrites, editAppliesToTheContentAnotherInstanceWroteMeanwhile)
{
    writeOldPreset();
    int rewrites = 0;
    // The write inside the callback passes through the open step and enters the hook again. The
    // counter has already been raised by then, so the inner call does nothing and the recursion
    // ends. The fixed time makes sure the version differs from the one the edit has read.
    const q19p::ScopedFileStepHook otherInstance ([&] (q19p::FileStep step)
    {
        if (step == q19p::FileStep::open && rewrites++ == 0)
        {
            EXPECT_TRUE (q19p::writeXmlAtomically (target, presetDocument ("theirs"), {}, false));
            setLastWriteMs (target, 1600000000000);
        }
        return true;
    });

    const auto edited = q19p::editPresetXml (target, [] (juce::XmlElement& document)
    {
        document.setAttribute ("edited", "yes");
        return true;
    });

    ASSERT_TRUE (edited);
    const auto document = q19p::loadPresetXml (target);
    EXPECT_EQ (document->getStringAttribute ("edited"), "yes");
    EXPECT_EQ (noteOf (target), "theirs");
}

TEST_F (SafeWrites, editGivesUpWhenTheFileChangesBeforeBothWrites)
{
    writeOldPreset();
    // Counts the attempts as well as giving each rewrite a new time. The first open step sets
    // ...000 and the second ...001, which leaves the stamp at ...002: exactly two writes were
    // tried before the edit gave up. The bytes put back are the same, so the note is still "old"
    // and the time alone causes the refusals. The bound of 10 keeps an edit that retried further
    // from looping forever.
    juce::int64 stamp = 1600000000000;
    const q19p::ScopedFileStepHook otherInstance ([&] (q19p::FileStep step)
    {
        if (step == q19p::FileStep::open && stamp < 1600000000000 + 10)
        {
            writeBytes (target, readBytes (target));
            setLastWriteMs (target, stamp++);
        }
        return true;
    });

    EXPECT_FALSE (q19p::editPresetXml (target, [] (juce::XmlElement&) { return true; }));
    EXPECT_EQ (stamp, 1600000000002);
    EXPECT_EQ (noteOf (target), "old");
}

TEST_F (SafeWrites, editThatRefusesWritesNothing)
{
    writeOldPreset();
    EXPECT_FALSE (q19p::editPresetXml (target, [] (juce::XmlElement&) { return false; }));
    // With a missing file there is no document to hand over, so the edit fails although the
    // callback would agree.
    EXPECT_FALSE (q19p::editPresetXml (inBank ("Missing.Q19Preset"), [] (juce::XmlElement&) { return true; }));
    expectTargetUnchangedAndNoTemporary();
}

TEST_F (SafeWrites, moveNeverReplacesAnything)
{
    const auto from = inBank ("A.Q19Preset");
    const auto existingFile = inBank ("B.Q19Preset");
    const auto existingFolder = inBank ("C.Q19Preset");
    writeBytes (from, envelope ("a"));
    writeBytes (existingFile, envelope ("b"));
    ASSERT_TRUE (existingFolder.createDirectory().wasOk());

    EXPECT_FALSE (q19p::moveToFreePath (from, existingFile));
    EXPECT_FALSE (q19p::moveToFreePath (from, existingFolder));
    // The missing parent folder is not created for the move; the source stays where it is, as
    // after the two refusals before.
    EXPECT_FALSE (q19p::moveToFreePath (from, inBank ("Missing/A.Q19Preset")));
    EXPECT_EQ (readBytes (from), envelope ("a"));
    EXPECT_EQ (readBytes (existingFile), envelope ("b"));

    // A move onto itself counts as done. The change of letter case below needs a file system that
    // tells cases apart, where the two names are separate entries.
    EXPECT_TRUE (q19p::moveToFreePath (from, from));
    EXPECT_TRUE (q19p::moveToFreePath (from, inBank ("a.Q19Preset"))) << "another letter case is another name";
    EXPECT_FALSE (from.exists());
    EXPECT_EQ (readBytes (inBank ("a.Q19Preset")), envelope ("a"));
}

TEST_F (SafeWrites, moveCarriesAFolderWithItsContent)
{
    writeBytes (inBank ("Pads/Warm.Q19Preset"), envelope ("w"));
    ASSERT_TRUE (inBank ("Keys").createDirectory().wasOk());

    // Keys is empty, and a plain POSIX rename of a folder onto an empty folder would replace it
    // without an error. The refusal shows that the move guards against this case too.
    EXPECT_FALSE (q19p::moveToFreePath (inBank ("Pads"), inBank ("Keys")));
    EXPECT_TRUE (q19p::moveToFreePath (inBank ("Pads"), inBank ("Keys/Pads")));
    EXPECT_EQ (readBytes (inBank ("Keys/Pads/Warm.Q19Preset")), envelope ("w"));
}

TEST_F (SafeWrites, onlyItsOwnTemporariesLeftForADayAreRemoved)
{
    enum class Kind { file, link, folder };
    struct Leftover
    {
        const char* name;
        Kind kind;
        bool old;
        bool removed;
    };

    // Only the first entry meets all the conditions: the prefix with 16 hex digits, a regular
    // file, older than a day and directly in the folder. The others each miss one, such as the
    // name with 15 digits or the one in the other temporary form. The folder is listed before the
    // file inside it because the entries are created in this order.
    const Leftover leftovers[] = {
        { ".q19-write-00000000deadbeef", Kind::file, true, true },
        { ".q19-write-0000000000000001", Kind::file, false, false },
        { "Warm_temp1f.Q19Preset", Kind::file, true, false },
        { "Q19 Zarith_Globals_tempdeadbeef.settings", Kind::file, true, false },
        { "Old.Q19Preset", Kind::file, true, false },
        { ".q19-write-00000000deadbee", Kind::file, true, false },
        { ".q19-write-0000000000000002", Kind::link, true, false },
        { ".q19-write-0000000000000003", Kind::folder, true, false },
        { ".q19-write-0000000000000003/.q19-write-0000000000000004", Kind::file, true, false },
    };
    const auto dayAndAMinuteAgo = juce::Time::currentTimeMillis() - (24 * 60 + 1) * 60 * 1000;

    for (const auto& leftover : leftovers)
    {
        const auto file = inBank (leftover.name);

        if (leftover.kind == Kind::folder)
            ASSERT_TRUE (file.createDirectory().wasOk());
        else if (leftover.kind == Kind::link)
            ASSERT_EQ (::symlink ("Old.Q19Preset", file.getFullPathName().toRawUTF8()), 0);
        else
            writeBytes (file, envelope (leftover.name));

        if (leftover.old)
        {
            // AT_SYMLINK_NOFOLLOW ages the link itself. Without it the time of Old.Q19Preset would
            // be set and the link would stay new, so its survival would prove nothing about links.
            const struct timespec times[2] = { { dayAndAMinuteAgo / 1000, 0 }, { dayAndAMinuteAgo / 1000, 0 } };
            ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
    }

    q19p::removeStaleTemporaries (root);

    // Exactly one of the two must hold: the entry is still there or it was meant to be removed.
    for (const auto& leftover : leftovers)
        EXPECT_NE (q19p::somethingExistsAt (inBank (leftover.name)), leftover.removed) << leftover.name;
}

TEST_F (SafeWrites, aFullOrReadOnlyDiskFailsTheWriteWithItsReasonAndLeavesTheFileAsItWas)
{
    const auto disk = inBank ("Disk");
    ASSERT_TRUE (disk.createDirectory().wasOk());
    const auto preset = disk.getChildFile ("Warm.Q19Preset");
    const juce::MemoryBlock first (1000), bigger (8000);

    // A small disk of its own, mounted in a child with a private view of the mounts: nothing of it
    // outlives the child. Each check that fails exits with its own number.
    const auto child = ::fork();

    // The child leaves through _exit on each path. A normal return would run the rest of the test
    // program a second time and the fixture's clean-up along with it.
    if (child == 0)
    {
        const auto mountPoint = disk.getFullPathName().toStdString();

        // Mounts are made private first, since on a system that shares them the new disk would
        // also appear in the parent. If a call is not permitted, 77 tells the parent to skip the
        // test.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount ("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit (77);

        if (! q19p::writeFileAtomically (preset, first, {}, false))
            ::_exit (1);

        // Fills the disk to its last byte.
        const auto filler = ::open ((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        // Small blocks are written until a write no longer succeeds, so no room is left for the
        // 8000 bytes of the bigger version, while the preset of 1000 bytes is already stored.
        const char block[512] = {};
        while (::write (filler, block, sizeof (block)) > 0) {}
        ::close (filler);

        const auto failsWith = [&] (int expected)
        {
            // The cause is created before the write and asked after it, so it reports the error of
            // this write. The preset must still have its first bytes and no temporary may remain;
            // one false part makes the whole check fail.
            const q19p::FailureCause cause;
            return ! q19p::writeFileAtomically (preset, bigger, {}, false) && cause.systemError() == expected
                && readBytes (preset) == first && temporariesIn (disk).isEmpty();
        };

        if (! failsWith (ENOSPC))
            ::_exit (2);

        // Linux refuses to make a mount read-only while a file on it is open for writing, so the
        // filler has to be closed before this. Otherwise the test would be skipped each time.
        if (::mount (nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit (77);

        ::_exit (failsWith (EROFS) ? 0 : 3);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));

    // Has to come before the comparison with 0, or a system without the needed rights would count
    // as a failure.
    if (WEXITSTATUS (status) == 77)
        GTEST_SKIP() << "this system gives no private mounts";

    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: the first write, 2: the full disk, 3: the read-only disk";
}

TEST_F (SafeWrites, theCleanUpBelowAFolderReachesEveryListedFolderAndNothingElse)
{
    const auto stale = [] (const juce::File& file)
    {
        writeBytes (file, envelope ("left behind"));
        setLastWriteMs (file, juce::Time::currentTimeMillis() - 2 * 24 * 60 * 60 * 1000);
    };

    // The folder lies beside the bank and is reached from it only through the link. It is deleted
    // before use as well as at the end, so that files of an interrupted run can't influence the
    // result.
    const auto outside = root.getSiblingFile ("Outside");
    outside.deleteRecursively();
    stale (outside.getChildFile (".q19-write-0123456789abcdef"));
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), inBank ("Linked").getFullPathName().toRawUTF8()), 0);

    // The first three are at depths of zero, one and three folders below the bank, which shows
    // that the clean-up goes all the way down. The file in Others has a valid name and age and
    // differs from them only in its owner.
    const struct
    {
        const char* name;
        bool removed;
    } leftovers[] = {
        { ".q19-write-0123456789abcdef", true },
        { "Pads/.q19-write-0123456789abcdef", true },
        { "Pads/Deep/Deeper/.q19-write-0123456789abcdef", true },
        { ".Hidden/.q19-write-0123456789abcdef", false },       // no write goes into a hidden folder
        { "Others/.q19-write-0123456789abcdef", false },        // another user's
    };

    for (const auto& leftover : leftovers)
        stale (inBank (leftover.name));

    // Comes after the file was written and aged, so that only the owner changes. Giving a file to
    // another user normally needs root's rights on Linux, and the test stops here without them.
    ASSERT_EQ (::chown (inBank ("Others/.q19-write-0123456789abcdef").getFullPathName().toRawUTF8(), 65534, 65534), 0);

    q19p::removeStaleTemporariesBelow (root);

    for (const auto& leftover : leftovers)
        EXPECT_NE (q19p::somethingExistsAt (inBank (leftover.name)), leftover.removed) << leftover.name;

    EXPECT_TRUE (q19p::somethingExistsAt (outside.getChildFile (".q19-write-0123456789abcdef"))) << "no link is followed";
    outside.deleteRecursively();
}

TEST (TempNames, areTheTargetNameWithTempAndOneToEightLowerCaseHexDigits)
{
    // The names are given without an extension. Eight digits are accepted and nine refused; the
    // last "_temp" is the one that counts, so "A_temp_temp9" stands for a target called "A_temp".
    // "_temp1" has no target name before it, and a space at the end is enough for a refusal.
    const std::pair<const char*, bool> cases[] = {
        { "Warm_temp1f", true }, { "Warm_temp0", true }, { "Warm_tempdeadbeef", true }, { "A_temp_temp9", true },
        { "Warm_tempG", false }, { "Warm_temp", false }, { "Warm_temp123456789", false }, { "Warm_tempAB", false },
        { "_temp1", false }, { "Warm_temp1f ", false }, { "Warm", false },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (q19p::isTempName (name), expected) << name;
}
