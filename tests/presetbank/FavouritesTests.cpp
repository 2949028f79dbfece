/*
 * Exercises the list of starred presets, which the settings file keeps as one value with a bank
 * path on each line. Tests usually store a list raw, run one operation on it and read the result
 * back, either as loaded or as stored. Failures are made by scoped hooks that refuse a step of the
 * file-operations layer, and kills by forking a child that exits in the middle of a move or
 * deletion. After such a kill the parent prunes, as the next opening of the browser would, and
 * compares the stars with what is on the disk.
 */
#include "presetbank/BankTestSupport.h"

#include "presetbank/DesktopTrash.h"
#include "presetbank/Favourites.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/SettingsFileLock.h"
#include "support/AudioThreadGuard.h"
#include "support/FileOpenCounter.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>
#include <sys/wait.h>

using namespace banktest;

namespace
{
// Expected where a hook refuses a step without setting errno. The table of true reasons sets errno
// and expects a more precise text in the brackets.
const juce::String saveFailure = "The favorites list could not be saved (the disk reported an error). Nothing was "
                                 "changed; the stars are as they were.";

// Besides the clean bank, each test gets a settings folder that is deleted whole before and after
// it. The list, the records of unfinished moves and deletions and the lock file all live there, so
// none of them reaches the next test.
class Favourites : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        globalSettingsFile().getParentDirectory().deleteRecursively();
    }

    void TearDown() override
    {
        globalSettingsFile().getParentDirectory().deleteRecursively();
        BankFixture::TearDown();
    }

    // Stores the value exactly as given, so a test can begin with duplicates, blank lines or stars
    // of presets that do not exist. A failed ASSERT in here ends only this helper, not the test
    // that called it.
    static void storeRaw (const juce::String& text)
    {
        ASSERT_TRUE (writeGlobalSetting (SettingsKeys::favourites, text));
    }

    // Reads the value past loadFavourites, which drops blank lines and duplicates, so the checks
    // see the stored order and separators themselves.
    static juce::String storedRaw()
    {
        return openGlobalSettings()->getValue (SettingsKeys::favourites);
    }

    // The contents are a mere envelope around "x": these tests ask where a preset stands, not what
    // it holds. Missing folders on the way are created by writeBytes.
    void makePresets (std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            writeBytes (inBank (name), envelope ("x"));
    }

    // The move in a forked child that dies before the first step of the file-operations layer for
    // which diesAt is true, as a host killed at that moment would; true when the child came through
    // every step.
    static bool moveInProcessThatDies (const juce::File& from, const juce::File& to, std::function<bool (q19p::FileStep)> diesAt)
    {
        // Forking gives the child its own copy of the process, so the hook installed there never
        // touches the parent's file steps, while both see the same disk.
        const auto child = ::fork();

        if (child == 0)
        {
            const q19p::ScopedFileStepHook dying ([&] (q19p::FileStep step)
            {
                // _exit runs no destructors and no exit handlers, so nothing gets tidied up on the
                // way out, just as when a process is killed.
                if (diesAt (step))
                    ::_exit (2);

                return true;
            });
            int stars = 0;
            juce::String message;
            ::_exit (q19p::moveWithFavourites (from, to, stars, message) ? 0 : 1);
        }

        int status = 0;
        ::waitpid (child, &status, 0);
        // Only a move that returned true exits with 0. Both 2 (died at a step) and 1 (the move was
        // refused) count as not having come through.
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    // Makes the settings file impossible to replace: a folder stands where its temporary goes.
    static q19p::ScopedFileStepHook failingWrites()
    {
        // Only the rename step is refused; the steps before it pass. The refusal lasts as long as
        // the caller keeps the returned object, so it has to be held in a named variable.
        return q19p::ScopedFileStepHook ([] (q19p::FileStep step) { return step != q19p::FileStep::rename; });
    }
};
} // namespace

TEST_F (Favourites, loadingDropsEmptyLinesAndExactDuplicates)
{
    // Three kinds of line end are mixed here. The value splits into six lines: A, A, an empty one,
    // one of two spaces, a lower-case a, and B. The second A and the two blank lines go; the
    // lower-case name stays because duplicates are compared with their case.
    storeRaw ("A.Q19Preset\r\nA.Q19Preset\n\n  \ra.q19preset\nB.Q19Preset");
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "A.Q19Preset", "a.q19preset", "B.Q19Preset" }));
}

TEST_F (Favourites, togglingStarsAndUnstars)
{
    // Begins with an old text, so the test also shows that a successful toggle clears the message
    // instead of leaving it alone.
    juce::String message = "stale";
    EXPECT_TRUE (q19p::toggleFavourite (inBank ("Pads/Warm.Q19Preset"), message));
    EXPECT_EQ (message, "");
    EXPECT_TRUE (q19p::toggleFavourite (inBank ("Keys/Cold.Q19Preset"), message));
    EXPECT_EQ (storedRaw(), "Pads/Warm.Q19Preset\nKeys/Cold.Q19Preset");

    // The result tells whether the preset is starred after the call, not whether the call worked.
    // False is therefore the right answer for a star taken away; a failure shows in the message.
    EXPECT_FALSE (q19p::toggleFavourite (inBank ("Pads/Warm.Q19Preset"), message));
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Keys/Cold.Q19Preset" }));

    EXPECT_TRUE (q19p::toggleFavourite (inBank ("keys/cold.q19preset"), message)) << "another case is another file here";
}

TEST_F (Favourites, starringOnlyEverAddsAStar)
{
    const struct
    {
        const char* stored;
        bool failingSave;
        // What starFavourite returns: true only when this call added the star. The message tells
        // the two kinds of false apart: empty when the star was there already (third row), the
        // save failure when the list could not be written (fourth row).
        bool starred;
        bool saveFailureShown;
        const char* storedAfter;
    } cases[] = {
        { "", false, true, false, "Pads/Warm.Q19Preset" },
        { "Keys/Cold.Q19Preset", false, true, false, "Keys/Cold.Q19Preset\nPads/Warm.Q19Preset" },
        { "Pads/Warm.Q19Preset", false, false, false, "Pads/Warm.Q19Preset" }, // starred by another instance
        { "", true, false, true, "" },
    };

    for (const auto& c : cases)
    {
        storeRaw (c.stored);
        // Lives inside the loop and is filled after the list is stored, so the refusal hits only
        // the save under test and is over before the next row stores its list.
        std::optional<q19p::ScopedFileStepHook> failing;

        if (c.failingSave)
            failing.emplace ([] (q19p::FileStep step) { return step != q19p::FileStep::rename; });

        juce::String message = "stale";
        EXPECT_EQ (q19p::starFavourite (inBank ("Pads/Warm.Q19Preset"), message), c.starred) << c.stored;
        EXPECT_EQ (message, c.saveFailureShown ? saveFailure : juce::String()) << c.stored;
        EXPECT_EQ (storedRaw(), c.storedAfter) << c.stored;
    }
}

TEST_F (Favourites, presetsOutsideTheBankOrWithLineBreaksCannotBeStarred)
{
    // Neither file exists: the path alone decides. With one path to a line, the second name would
    // come back from the list as two entries, "Line" and "Break.Q19Preset".
    for (const auto& file : { root.getSiblingFile ("Out.Q19Preset"), inBank ("Line\nBreak.Q19Preset") })
    {
        juce::String message;
        EXPECT_FALSE (q19p::toggleFavourite (file, message));
        EXPECT_EQ (message, "That preset cannot be starred: its name or its folder's name holds a character the "
                            "favorites list cannot store (a line break or a backslash), or it is not inside the "
                            "preset bank. Rename it to star it.");
    }

    EXPECT_TRUE (q19p::loadFavourites().isEmpty());
}

TEST_F (Favourites, aFailedSaveReportsTheStarAsItWas)
{
    storeRaw ("Pads/Warm.Q19Preset");
    const auto failing = failingWrites();

    juce::String message;
    // Both toggles answer with the state that the failed save left in place: Warm is still starred
    // although the call tried to remove its star, and Cold is still without one.
    EXPECT_TRUE (q19p::toggleFavourite (inBank ("Pads/Warm.Q19Preset"), message));
    EXPECT_EQ (message, saveFailure);
    EXPECT_FALSE (q19p::toggleFavourite (inBank ("Keys/Cold.Q19Preset"), message));
    EXPECT_EQ (message, saveFailure);
    EXPECT_EQ (storedRaw(), "Pads/Warm.Q19Preset");
}

// Every failure names its true reason: what the failing call reported, or the file as it stands.
TEST_F (Favourites, aStarThatCannotBeSavedSaysTheTrueReason)
{
    const auto failingWith = [] (q19p::FileStep failing, int error)
    {
        return [failing, error] (q19p::FileStep step)
        {
            // The refused step leaves the error that the system call would have left. Steps that
            // pass clear errno, so an old value cannot be mistaken for the reason of the failure.
            errno = step == failing ? error : 0;
            return step != failing;
        };
    };

    struct Case
    {
        const char* what;
        // Runs after the list is stored and before the failing toggle; empty in the rows where the
        // hook alone makes the failure.
        std::function<void()> before;
        q19p::FileStepHook hook;
        const char* reason;
    };

    // The first row needs no hook, because the file's own read-only state refuses the change. The
    // last row cuts the XML off inside an attribute, so the file cannot be parsed, and then
    // refuses the rename; the expected reason names both the damage and why the file could not be
    // set aside.
    const Case cases[] = {
        { "a read-only settings file", [] { ASSERT_TRUE (globalSettingsFile().setReadOnly (true)); }, {}, "the settings file is read-only" },
        { "a settings folder without write permission", {}, failingWith (q19p::FileStep::open, EACCES),
          "there is no permission to write into the settings folder" },
        { "a read-only disk", {}, failingWith (q19p::FileStep::open, EROFS), "the settings folder is on a read-only disk" },
        { "a full disk", {}, failingWith (q19p::FileStep::write, ENOSPC), "the disk is full" },
        { "no quota left", {}, failingWith (q19p::FileStep::flush, EDQUOT), "the disk quota is used up" },
        { "a damaged file that cannot be set aside",
          [] { ASSERT_TRUE (globalSettingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"favourites\" val=\"Pads/Warm.Q19Preset&#10;Key")); },
          failingWith (q19p::FileStep::rename, EACCES),
          "the settings file is damaged and could not be set aside: there is no permission to write into the settings folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        storeRaw ("Pads/Warm.Q19Preset");

        if (c.before)
            c.before();

        // Taken after the row's preparation, so in the last row it is the damaged text that has to
        // survive the failed change unaltered.
        const auto bytes = globalSettingsFile().loadFileAsString();
        juce::String message;

        {
            const q19p::ScopedFileStepHook failing (c.hook);
            EXPECT_FALSE (q19p::toggleFavourite (inBank ("Keys/Cold.Q19Preset"), message));
        }

        EXPECT_EQ (message, "The favorites list could not be saved (" + juce::String (c.reason)
                                + "). Nothing was changed; the stars are as they were.");
        EXPECT_EQ (globalSettingsFile().loadFileAsString(), bytes);
        // Undoes the first row's preparation; the next row has to store its list in this same
        // file.
        globalSettingsFile().setReadOnly (false);
        takeSettingsNotice();
    }
}

// A change finds the lock held by another instance's change: it waits for it to end and then saves;
// a lock held all the time a change may wait is named as what it is.
TEST_F (Favourites, aStarWaitsForAnotherInstancesChangeAndNamesALockHeldThroughout)
{
    storeRaw ("Pads/Warm.Q19Preset");
    // Builds the lock's name as the settings code must use it: a dot, the settings file's name
    // without its extension, then ".lock", in the same folder. With any other name the star would
    // find no lock held and would not wait.
    const auto lockFile = globalSettingsFile().getSiblingFile ("." + globalSettingsFile().getFileNameWithoutExtension() + ".lock");
    std::atomic<bool> held { false }, release { false };

    // Another instance's change, in a thread of its own so the lock is a descriptor of its own.
    std::thread other ([&]
    {
        const SettingsFileLock lock (lockFile, 0);
        held = lock.isLocked();
        // The lock belongs to this lambda's scope, so it is given up once release is seen and the
        // thread ends.
        waitUntil ([&] { return release.load(); });
    });

    // The star may start only once the lock is really held. Without this wait it could be saved
    // before the other thread got that far, and the waiting would go untested.
    ASSERT_TRUE (waitUntil ([&] { return held.load(); }));
    juce::String message;

    {
        // At its first look the star finds the lock held: the other change ends while it waits.
        const SettingsFileLock::ScopedWaitHook waiting ([&]
        {
            // Called while the star finds the lock taken. Returning true lets it go on waiting;
            // the second half returns false instead, which ends the wait.
            release = true;
            return true;
        });
        EXPECT_TRUE (q19p::toggleFavourite (inBank ("Keys/Cold.Q19Preset"), message));
    }

    other.join();
    EXPECT_EQ (message, "");
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Pads/Warm.Q19Preset", "Keys/Cold.Q19Preset" }));

    // Both flags are set back only after the first thread has been joined, so it cannot see
    // release turn false again and the second thread starts from a known state.
    release = false;
    held = false;
    std::thread stuck ([&]
    {
        const SettingsFileLock lock (lockFile, 0);
        held = lock.isLocked();
        waitUntil ([&] { return release.load(); });
    });

    ASSERT_TRUE (waitUntil ([&] { return held.load(); }));

    {
        // Held all the time the star may wait: the hook stands for that time running out.
        const SettingsFileLock::ScopedWaitHook waiting ([] { return false; });
        // Cold was starred in the first half, so this toggle tries to remove the star. As the save
        // fails, the star stays and the result is true.
        EXPECT_TRUE (q19p::toggleFavourite (inBank ("Keys/Cold.Q19Preset"), message)) << "still starred, as it was";
    }

    release = true;
    stuck.join();
    EXPECT_EQ (message, "The favorites list could not be saved (another instance of Q19 kept the settings file busy; try again in a "
                        "moment). Nothing was changed; the stars are as they were.");
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Pads/Warm.Q19Preset", "Keys/Cold.Q19Preset" }));
}

TEST_F (Favourites, starsFollowARenamedFolderOrPreset)
{
    makePresets ({ "Pads/Warm.Q19Preset", "Pads/Deep/Soft.Q19Preset", "Pads2/X.Q19Preset" });
    // Keys/Warm is starred although no such file exists. Once Pads becomes Keys, two entries name
    // it, and one is dropped: four stars become three, with the moved one in first place. Pads2
    // shares only its first letters with Pads and must not be rewritten.
    storeRaw ("Pads/Warm.Q19Preset\nPads/Deep/Soft.Q19Preset\nPads2/X.Q19Preset\nKeys/Warm.Q19Preset");

    int stars = 0;
    juce::String message;
    EXPECT_TRUE (q19p::moveWithFavourites (inBank ("Pads"), inBank ("Keys"), stars, message));
    EXPECT_EQ (stars, 2);
    EXPECT_EQ (message, "");
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Keys/Warm.Q19Preset", "Keys/Deep/Soft.Q19Preset", "Pads2/X.Q19Preset" }));

    EXPECT_TRUE (q19p::moveWithFavourites (inBank ("Pads2/X.Q19Preset"), inBank ("Y.Q19Preset"), stars, message));
    EXPECT_EQ (stars, 1);
    EXPECT_TRUE (q19p::loadFavourites().contains ("Y.Q19Preset"));
    // A move onto the entry's own place succeeds but counts no star, since no entry of the list
    // changes.
    EXPECT_TRUE (q19p::moveWithFavourites (inBank ("Y.Q19Preset"), inBank ("Y.Q19Preset"), stars, message));
    EXPECT_EQ (stars, 0);

    // Pads2 still exists, empty since its preset was moved out. A plain POSIX rename would replace
    // an empty folder, so the refusal has to come from the move itself.
    EXPECT_FALSE (q19p::moveWithFavourites (inBank ("Keys"), inBank ("Pads2"), stars, message)) << "never onto a folder";
    EXPECT_EQ (stars, 0);
    EXPECT_TRUE (q19p::loadFavourites().contains ("Keys/Warm.Q19Preset"));
}

TEST_F (Favourites, starsThatCannotFollowOutOfTheBankStay)
{
    makePresets ({ "Pads/Warm.Q19Preset", "Pads/Cold.Q19Preset" });
    storeRaw ("Pads/Warm.Q19Preset\nPads/Cold.Q19Preset");
    const auto outside = root.getSiblingFile ("Pads");
    // This folder lies beside the bank, where the fixture does not clean up. One left by an
    // earlier run would stand in the way of the move.
    outside.deleteRecursively();

    int stars = 0;
    juce::String message;
    EXPECT_TRUE (q19p::moveWithFavourites (inBank ("Pads"), outside, stars, message));
    // A negative count gives the stars that had to stay behind, here Warm and Cold. Their entries
    // were not altered, so moving the folder back finds them right and counts 0.
    EXPECT_EQ (stars, -2);
    EXPECT_TRUE (q19p::moveWithFavourites (outside, inBank ("Pads"), stars, message));
    EXPECT_EQ (stars, 0);
    EXPECT_EQ (q19p::loadFavourites().size(), 2);
}

TEST_F (Favourites, aListThatCannotBeSavedDoesNotStopTheMoveAndSaysTheStarsStayed)
{
    makePresets ({ "Pads/Warm.Q19Preset" });
    storeRaw ("Pads/Warm.Q19Preset");
    // The settings file's new version cannot be created; the move itself creates nothing.
    const q19p::ScopedFileStepHook settingsRefused ([] (q19p::FileStep step) { return step != q19p::FileStep::open; });

    int stars = 0;
    juce::String message;
    EXPECT_TRUE (q19p::moveWithFavourites (inBank ("Pads"), inBank ("Keys"), stars, message));
    // No star moved, yet the call returned true: its result speaks for the files, the count and
    // the message for the list. The preset is now in Keys while its star still names Pads.
    EXPECT_EQ (stars, 0);
    EXPECT_EQ (message, saveFailure);
    EXPECT_TRUE (inBank ("Keys/Warm.Q19Preset").existsAsFile());
    EXPECT_EQ (storedRaw(), "Pads/Warm.Q19Preset");
}

TEST_F (Favourites, aProcessKilledAtAnyStepOfAMoveLeavesTheStarsOnWhicheverNameExists)
{
    const struct
    {
        const char* what;
        // Used twice: these presets are created on the disk and are also the whole starred list of
        // the round.
        std::initializer_list<const char*> starred;
        const char* from;
        const char* to;
    } cases[] = {
        { "a starred preset renamed", { "Pads/Warm.Q19Preset" }, "Pads/Warm.Q19Preset", "Pads/Hot.Q19Preset" },
        { "a folder holding every star moved", { "Pads/Warm.Q19Preset", "Pads/Soft.Q19Preset" }, "Pads", "Keys/Pads" },
        { "a folder holding every star renamed to a longer name", { "Pads/Warm.Q19Preset", "Pads/Deep/Soft.Q19Preset" }, "Pads", "Pads Old" },
    };

    // The move dying at its killAt-th step of the file-operations layer.
    const auto moveDyingAtStep = [] (int killAt, const juce::File& from, const juce::File& to)
    {
        // Each call starts a fresh count, and the child dies before the step whose number is
        // killAt; with 1 it dies before doing any step at all.
        return moveInProcessThatDies (from, to, [killAt, steps = 0] (q19p::FileStep) mutable { return ++steps == killAt; });
    };

    for (const auto& c : cases)
    {
        const auto from = inBank (c.from);
        const auto to = inBank (c.to);
        bool finished = false;

        // Each round dies one step later than the one before, until the child comes through all of
        // them; by then every step has been tried as the moment of death. The bound of 100 only
        // keeps a move that never finishes from looping for ever.
        for (int killAt = 1; ! finished && killAt < 100; ++killAt)
        {
            // An earlier round may have left the entry under either name, so the bank is built
            // anew. Keys is created as well, because the second row moves a folder into it.
            root.deleteRecursively();
            makePresets (c.starred);
            ASSERT_TRUE (inBank ("Keys").createDirectory().wasOk());
            storeRaw (juce::StringArray (c.starred).joinIntoString ("\n"));

            finished = moveDyingAtStep (killAt, from, to);

            // The next opening of the browser prunes the stars, then shows them.
            const auto moved = q19p::inspectEntryItself (to).exists;
            // Exactly one of the two names may exist, whatever the step: a kill must leave neither
            // both nor none.
            EXPECT_NE (moved, q19p::inspectEntryItself (from).exists) << c.what << ", killed at step " << killAt;
            q19p::pruneMissingFavourites (true);

            juce::StringArray expected;

            for (const auto* starred : c.starred)
            {
                const juce::String entry (starred);
                // In the third row, with the folder moved, "Pads/Deep/Soft.Q19Preset" loses the
                // four characters of "Pads" and becomes "Pads Old/Deep/Soft.Q19Preset". Without
                // the move the entry is expected unchanged.
                const auto followed = moved && q19p::isSameOrInside (entry, c.from) ? c.to + entry.substring (juce::String (c.from).length()) : entry;
                expected.add (inBank (followed).getFullPathName());
            }

            auto shown = q19p::starredPresetFiles();
            shown.sort (false);
            expected.sort (false);
            EXPECT_EQ (shown, expected) << c.what << ", killed at step " << killAt;

            // No star stays on the name the entry no longer has: a preset saved there later is not starred.
            juce::StringArray stored;

            // The check above cannot show a leftover star, since starredPresetFiles leaves out
            // entries that have no file. The list itself is therefore compared too.
            for (const auto& entry : q19p::loadFavourites())
                stored.add (q19p::fileFromBankPath (entry).getFullPathName());

            stored.sort (false);
            EXPECT_EQ (stored, expected) << c.what << ", killed at step " << killAt;
        }

        EXPECT_TRUE (finished) << c.what;
        EXPECT_EQ (q19p::loadFavourites().size(), (int) c.starred.size()) << c.what << ": once done, one entry per star";
    }
}

// A DELETE killed at any step (before the move to the Trash, between the move and the stars' drop,
// after it) leaves, once the next opening has pruned, no star of an entry that is gone, however
// many, and every star of an entry that is still there.
TEST_F (Favourites, aProcessKilledAtAnyStepOfADeletionLeavesTheStarsOfWhatIsStillThere)
{
    const struct
    {
        const char* what;
        std::initializer_list<const char*> starred;
        const char* deleted;
    } cases[] = {
        { "a starred preset", { "Pads/Warm.Q19Preset", "Keys/Lead.Q19Preset" }, "Pads/Warm.Q19Preset" },
        { "a folder holding every star", { "Pads/Warm.Q19Preset", "Pads/Deep/Soft.Q19Preset" }, "Pads" },
    };

    const auto deleteInProcessThatDies = [] (const juce::File& entry, int killAt)
    {
        const auto child = ::fork();

        if (child == 0)
        {
            const q19p::ScopedFileStepHook dying ([killAt, steps = 0] (q19p::FileStep) mutable
            {
                if (++steps == killAt)
                    ::_exit (2);

                return true;
            });
            // The deletion is handed over as a call, so trashWithFavourites can do its own work on
            // the list both before and after the entry goes.
            juce::String message;
            ::_exit (q19p::trashWithFavourites (entry, [&entry] { return q19p::moveToTrash (entry); }, message) ? 0 : 1);
        }

        int status = 0;
        ::waitpid (child, &status, 0);
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    };

    for (const auto& c : cases)
    {
        const auto entry = inBank (c.deleted);
        bool finished = false;

        for (int killAt = 1; ! finished && killAt < 100; ++killAt)
        {
            root.deleteRecursively();
            // The Trash is emptied as well, so no copy from an earlier round lies there when the
            // entry is moved into it again.
            q19p::homeTrash().folder.deleteRecursively();
            makePresets (c.starred);
            storeRaw (juce::StringArray (c.starred).joinIntoString ("\n"));

            finished = deleteInProcessThatDies (entry, killAt);
            const auto gone = ! q19p::somethingExistsAt (entry);
            q19p::pruneMissingFavourites (true);

            juce::StringArray expected;

            // While the entry is still there every star is expected. Once it is gone, the first
            // row keeps only Keys/Lead and the second row keeps none. Nothing is sorted, so the
            // remaining stars must also keep their order.
            for (const auto* starred : c.starred)
                if (! gone || ! q19p::isSameOrInside (starred, c.deleted))
                    expected.add (starred);

            EXPECT_EQ (q19p::loadFavourites(), expected) << c.what << ", killed at step " << killAt;
            // Whatever step the child died at, pruning must also empty the record of the deletion,
            // so the next opening has nothing left to settle.
            EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::favouritesDeleting), "") << c.what << ", killed at step " << killAt;
        }

        EXPECT_TRUE (finished) << c.what;
        EXPECT_FALSE (q19p::somethingExistsAt (entry)) << c.what;
    }

    q19p::homeTrash().folder.deleteRecursively();
}

TEST_F (Favourites, theStarsOfAMoveCutShortWaitWhileNeitherPlaceCanBeFoundAndGoOnceOneCan)
{
    makePresets ({ "Pads/Warm.Q19Preset", "Pads/Soft.Q19Preset", "Keys/Lead.Q19Preset" });
    storeRaw ("Pads/Warm.Q19Preset\nPads/Soft.Q19Preset");

    // Killed right after the folder's rename: the second flush of a folder, the first being the list's save.
    ASSERT_FALSE (moveInProcessThatDies (inBank ("Pads"), inBank ("Keys/Pads"),
                                         [flushes = 0] (q19p::FileStep step) mutable
                                         { return step == q19p::FileStep::folderFlush && ++flushes == 2; }));
    ASSERT_TRUE (inBank ("Keys/Pads/Warm.Q19Preset").existsAsFile());
    const auto both = q19p::loadFavourites();
    // Two stars but four entries: before the folder is renamed, the move saves each star under its
    // old and its new name. Whichever side of the rename a kill falls on, one of the two is right.
    ASSERT_EQ (both.size(), 4);

    // The bank's folder out of reach (a drive not mounted): no place of the move can be found.
    const auto away = root.getSiblingFile ("Away");
    away.deleteRecursively();
    ASSERT_TRUE (root.moveFileTo (away));
    ASSERT_TRUE (root.createDirectory().wasOk());
    // The substitute bank exists and holds a preset, so the stars are not spared merely because
    // the bank is missing or empty. They must stay because neither Pads nor Keys/Pads is found in
    // it.
    writeBytes (inBank ("Other.Q19Preset"), envelope ("x"));
    EXPECT_EQ (q19p::pruneMissingFavourites (true), 0);
    EXPECT_EQ (q19p::loadFavourites(), both);

    ASSERT_TRUE (root.deleteRecursively());
    ASSERT_TRUE (away.moveFileTo (root));
    // With the bank back, Keys/Pads is found and Pads is not, so the two entries under the old
    // name go.
    EXPECT_EQ (q19p::pruneMissingFavourites (true), 2);
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Keys/Pads/Warm.Q19Preset", "Keys/Pads/Soft.Q19Preset" }));
}

// The list as the last release stored it (juce::PropertiesFile, one value, a bank path a line)
// keeps every star, and the list stored now reads the same through juce::PropertiesFile as that
// release read it.
TEST_F (Favourites, theStoredListReadsAlikeInTheLastReleaseAndNow)
{
    juce::StringArray many;

    for (int i = 0; i < 2000; ++i)
        many.add ("Big/Preset " + juce::String (i) + ".Q19Preset");

    // The third list includes names that look like XML escapes themselves. They must return as the
    // same plain characters; one decoded once too often into a line feed would split its entry in
    // two.
    const std::pair<const char*, juce::StringArray> lists[] = {
        { "one star", { "Warm.Q19Preset" } },
        { "stars in folders", { "Pads/Warm.Q19Preset", "Pads/Deep/Soft.Q19Preset", "Keys/Init.Q19Preset" } },
        { "names with XML's escapes", { "R&B/Tom's \"Kick\".Q19Preset", "<Lo> & >Hi<.Q19Preset", "&#10; &amp;.Q19Preset" } },
        { "names beyond ASCII", { juce::String::fromUTF8 ("Pr\xc3\xa9set \xc3\xbc/\xc3\x91.Q19Preset"),
                                  juce::String::fromUTF8 ("Drums \xf0\x9f\xa5\x81/\xe6\x97\xa5\xe6\x9c\xac.Q19Preset") } },
        { "spaces at the ends of names", { " Lead .Q19Preset", "Pads/ Air.Q19Preset" } },
        { "two thousand stars", many },
    };

    const auto options = makeGlobalSettingsOptions();
    ASSERT_TRUE (globalSettingsFile().getParentDirectory().createDirectory().wasOk());

    for (const auto& [what, list] : lists)
    {
        {
            juce::PropertiesFile lastRelease (globalSettingsFile(), options);
            // A setting next to the list, checked again at the end of the round: saving stars must
            // leave the file's other values as they are.
            lastRelease.setValue (SettingsKeys::eco, 1);
            lastRelease.setValue (SettingsKeys::favourites, list.joinIntoString ("\n"));
            ASSERT_TRUE (lastRelease.save()) << what;
        }

        EXPECT_EQ (q19p::loadFavourites(), list) << "written by the last release, read now: " << what;

        // The list is emptied first so that the second save has something to change. Otherwise it
        // could find the same value already there, and the reading below might only see what the
        // first block wrote.
        ASSERT_TRUE (q19p::saveFavourites ({}));
        ASSERT_TRUE (q19p::saveFavourites (list));
        const juce::PropertiesFile lastRelease (globalSettingsFile(), options);
        EXPECT_TRUE (lastRelease.isValidFile()) << what;
        EXPECT_EQ (juce::StringArray::fromLines (lastRelease.getValue (SettingsKeys::favourites)), list)
            << "written now, read by the last release: " << what;
        EXPECT_EQ (lastRelease.getIntValue (SettingsKeys::eco), 1) << what;
    }
}

// Each operation on the list reads the settings file once: with many stars every reading is felt.
TEST_F (Favourites, eachOperationReadsTheSettingsFileOnce)
{
    makePresets ({ "A.Q19Preset", "B.Q19Preset" });
    storeRaw ("A.Q19Preset");
    FileOpenCounter opens (globalSettingsFile());
    juce::String message;

    // The order matters, as each operation starts from the list the one before it left: B is
    // starred, unstarred, starred again, found starred, kept by the pruning because its file
    // exists, and finally dropped.
    const std::pair<const char*, std::function<void()>> operations[] = {
        { "a star", [&] { q19p::toggleFavourite (inBank ("B.Q19Preset"), message); } },
        { "an un-star", [&] { q19p::toggleFavourite (inBank ("B.Q19Preset"), message); } },
        { "a star that only adds", [&] { q19p::starFavourite (inBank ("B.Q19Preset"), message); } },
        { "a star that is there already", [&] { q19p::starFavourite (inBank ("B.Q19Preset"), message); } },
        { "pruning", [&] { q19p::pruneMissingFavourites (true); } },
        { "a deletion", [&] { q19p::dropFavourites (inBank ("B.Q19Preset"), message); } },
    };

    for (const auto& [what, operation] : operations)
    {
        // Discards the openings counted so far, so the next take covers this operation alone.
        opens.take();
        operation();
        EXPECT_EQ (opens.take(), 1) << what;
        EXPECT_EQ (message, "") << what;
    }
}

// What an operation hands back is the list it stored, so the caller reads the file no more.
TEST_F (Favourites, theListAnOperationStoredIsHandedBackFromItsOneReading)
{
    makePresets ({ "A.Q19Preset", "B.Q19Preset", "E.Q19Preset" });
    // Holds A twice and one preset without a file. The duplicate goes at the first operation,
    // while Gone/C stays until a pruning; with E added that makes the four entries expected below.
    storeRaw ("A.Q19Preset\nGone/C.Q19Preset\nB.Q19Preset\nA.Q19Preset");
    juce::StringArray stored;
    juce::String message;

    EXPECT_TRUE (q19p::toggleFavourite (inBank ("E.Q19Preset"), message, &stored));
    EXPECT_EQ (stored, q19p::loadFavourites());
    EXPECT_FALSE (q19p::starFavourite (inBank ("B.Q19Preset"), message, &stored));
    EXPECT_EQ (stored, juce::StringArray ({ "A.Q19Preset", "Gone/C.Q19Preset", "B.Q19Preset", "E.Q19Preset" }));

    // Cleared so that a list which was not handed back would show up as empty.
    stored.clear();
    EXPECT_EQ (q19p::pruneMissingFavourites (false, &stored), 0);
    EXPECT_EQ (stored, q19p::loadFavourites()) << "no bank: nothing pruned, the list as read";
    EXPECT_EQ (q19p::pruneMissingFavourites (true, &stored), 1);
    EXPECT_EQ (stored, juce::StringArray ({ "A.Q19Preset", "B.Q19Preset", "E.Q19Preset" }));
    EXPECT_EQ (stored, q19p::loadFavourites());

    const auto failing = failingWrites();
    auto kept = stored;
    EXPECT_TRUE (q19p::toggleFavourite (inBank ("A.Q19Preset"), message, &kept)) << "a failed save reports the star as it was";
    EXPECT_EQ (message, saveFailure);
    EXPECT_EQ (kept, stored) << "left alone";

    // The failing hook is still in force. Pruning would drop B, whose file is now gone, but cannot
    // save, so it counts 0 and hands back the list with B still in it.
    ASSERT_TRUE (inBank ("B.Q19Preset").deleteFile());
    EXPECT_EQ (q19p::pruneMissingFavourites (true, &kept), 0);
    EXPECT_EQ (kept, stored) << "the list the file still holds after a failed save";
}

// Every move cut short leaves a record; each star is compared only with the moves of its own
// places, so sorting out many records and many stars costs their sum, not their product.
TEST_F (Favourites, manyMovesCutShortAreSortedOutAtACostThatGrowsWithTheirNumber)
{
    makePresets ({ "Here/Kept.Q19Preset" });

    const auto allocationsToPrune = [] (int count)
    {
        juce::StringArray stars, moves;

        for (int i = 0; i < count; ++i)
        {
            // None of these presets exists, yet all their stars are expected to stay, since
            // pruning leaves the list alone when so many are missing. Each move names a source
            // that is gone and a target that exists, with a tab between them, and touches none of
            // the stars.
            stars.add ("Kept " + juce::String (i) + "/P.Q19Preset");
            moves.add ("Gone " + juce::String (i) + "\tHere");
        }

        storeRaw (stars.joinIntoString ("\n"));
        EXPECT_TRUE (writeGlobalSetting (SettingsKeys::favouritesMoving, moves.joinIntoString ("\n")));
        std::size_t allocations = 0;

        {
            // Allocations are counted instead of time, so the result does not hang on how busy the
            // machine is.
            const AudioThreadGuard counted;
            q19p::pruneMissingFavourites (true);
            allocations = counted.allocations();
        }

        EXPECT_EQ (q19p::loadFavourites(), stars) << "no star of these moves";
        EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::favouritesMoving), "") << "every move sorted out";
        return allocations;
    };

    const auto some = allocationsToPrune (200);
    const auto twice = allocationsToPrune (400);
    // Doubling both numbers doubles a cost that follows their sum but makes one that follows their
    // product four times as large. The limit of three lies between the two.
    EXPECT_LT (twice, 3 * some) << "allocations for 200 moves and stars: " << some << ", for 400: " << twice;
}

TEST_F (Favourites, deletingAFolderDropsItAndEverythingBelowOnly)
{
    // Three entries go: Pads itself and the two below it. Pads2 only begins with the same letters,
    // and Keys/Pads.Q19Preset has the name in another folder, so both must stay.
    storeRaw ("Pads\nPads/Warm.Q19Preset\nPads/Deep/Soft.Q19Preset\nPads2/X.Q19Preset\nKeys/Pads.Q19Preset");
    juce::String message;
    EXPECT_EQ (q19p::dropFavourites (inBank ("Pads"), message), 3);
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "Pads2/X.Q19Preset", "Keys/Pads.Q19Preset" }));
    EXPECT_EQ (q19p::dropFavourites (root.getSiblingFile ("x"), message), 0);
}

TEST_F (Favourites, pruningRemovesFewMissingStarsButNotMany)
{
    // Stars P0 to P9 but creates files only from the given number on: starTen (4) leaves P0 to P3
    // without a file.
    const auto starTen = [this] (int missing)
    {
        root.deleteRecursively();
        juce::StringArray entries;
        for (int i = 0; i < 10; ++i)
        {
            entries.add ("P" + juce::String (i) + ".Q19Preset");
            if (i >= missing)
                writeBytes (inBank (entries[i]), envelope ("x"));
        }
        storeRaw (entries.joinIntoString ("\n"));
    };

    starTen (4);
    EXPECT_EQ (q19p::pruneMissingFavourites (true), 4);
    EXPECT_EQ (q19p::loadFavourites().size(), 6);

    // Half of the list missing is already too much: with 5 of 10 nothing is pruned, while 4 of 10
    // were.
    starTen (5);
    EXPECT_EQ (q19p::pruneMissingFavourites (true), 0);
    EXPECT_EQ (q19p::loadFavourites().size(), 10);

    starTen (4);
    EXPECT_EQ (q19p::pruneMissingFavourites (false), 0);

    // The share alone does not decide: a single missing star is removed although it is the whole
    // list.
    storeRaw ("Gone.Q19Preset");
    EXPECT_EQ (q19p::pruneMissingFavourites (true), 1);
    EXPECT_TRUE (q19p::loadFavourites().isEmpty());
}

TEST_F (Favourites, favoritesViewListsExistingPresetsInPresetOrder)
{
    makePresets ({ "Pads/Lead 10.Q19Preset", "Pads/Lead 2.Q19Preset", "b.Q19Preset" });
    ASSERT_TRUE (inBank ("Folder.Q19Preset").createDirectory().wasOk());
    // Besides the three presets the list names a folder with a preset's extension, a missing file
    // and a path leading out of the bank; none of these may be shown. Lead 2 must come before Lead
    // 10, which a plain comparison of characters would turn round.
    storeRaw ("Pads/Lead 10.Q19Preset\nFolder.Q19Preset\nb.Q19Preset\nMissing.Q19Preset\n../Out.Q19Preset\nPads/Lead 2.Q19Preset");

    juce::StringArray expected;
    for (const auto* name : { "b.Q19Preset", "Pads/Lead 2.Q19Preset", "Pads/Lead 10.Q19Preset" })
        expected.add (inBank (name).getFullPathName());

    EXPECT_EQ (q19p::starredPresetFiles(), expected);
}

TEST_F (Favourites, twoProcessesStarringAtOnceLoseNothing)
{
    constexpr int starsEach = 25;
    const auto starAll = [this] (const juce::String& prefix)
    {
        for (int i = 0; i < starsEach; ++i)
        {
            juce::String message;
            // The two prefixes keep the names of both processes apart, so each toggle adds a star
            // and must return true. False means that the save failed or the star could not be set.
            if (! q19p::toggleFavourite (inBank (prefix + juce::String (i) + ".Q19Preset"), message))
                return false;
        }
        return true;
    };

    // From here both processes read, change and save the same list at the same time. Without a
    // lock held over all three, one could save a list read before the other's star and so lose it.
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
        ::_exit (starAll ("child") ? 0 : 1); // no JUCE shutdown in the forked copy

    const auto parentOk = starAll ("parent");
    int status = 0;
    // The child has to be finished before the list is counted, or its last stars might still be
    // missing from the 50 expected.
    ASSERT_EQ (::waitpid (child, &status, 0), child);

    EXPECT_TRUE (parentOk);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    EXPECT_EQ (q19p::loadFavourites().size(), 2 * starsEach);
}
