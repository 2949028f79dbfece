// The desktop Trash: what lands in "files" and "info", how names are kept apart, and that a move
// that cannot finish leaves the disk as it was. Desktop tools written by others (trash-cli) read
// and restore what it writes.

#include "presetbank/TrashTestSupport.h"

#include "presetbank/FolderContents.h"

#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace banktest;
using namespace trashtest;

namespace
{
// Each test starts and ends without a home trash. SetUp and TearDown delete it, so folders found
// there during a test were made by the test or by the move it checks.
class DesktopTrash : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        // A mismatch here is fatal, so googletest skips the test body and nothing is moved to a
        // trash outside the fixture's home.
        ASSERT_EQ (trash().folder, homeFolder().getChildFile (".local/share/Trash")) << "the fixture's XDG_DATA_HOME";
        trash().folder.deleteRecursively();
    }

    void TearDown() override
    {
        trash().folder.deleteRecursively();
        BankFixture::TearDown();
    }

    // The location is asked of q19p::homeTrash() on each call instead of being kept, so the
    // helpers below follow the same answer as the code under test.
    static q19p::TrashFolder trash() { return q19p::homeTrash(); }
    static juce::File trashed (const juce::String& name) { return trash().folder.getChildFile ("files/" + name); }
    // The suffix goes after the whole entry name, extension and number included: "A.Q19Preset.3"
    // has its record at "info/A.Q19Preset.3.trashinfo".
    static juce::File record (const juce::String& name) { return trash().folder.getChildFile ("info/" + name + ".trashinfo"); }

    // Returns void because the ASSERT macros need that. A failure leaves just this helper, and the
    // calling test runs on.
    static void makeTrashFolders()
    {
        ASSERT_TRUE (trash().folder.getChildFile ("files").createDirectory().wasOk());
        ASSERT_TRUE (trash().folder.getChildFile ("info").createDirectory().wasOk());
    }

    // The preset sits one level down, in "Sub", so moving the folder has to carry a nested tree
    // and not just direct children.
    juce::File makeFolderWithPreset (const juce::String& name)
    {
        const auto folder = inBank (name);
        writeBytes (folder.getChildFile ("Sub/X.Q19Preset"), envelope ("x"));
        return folder;
    }
};

int permissionsOf (const juce::File& file)
{
    // stat follows links, so this gives the permissions of what a link leads to. The -1 for a
    // failed call can't equal a real mode, so a missing folder fails the comparison with 0700.
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

// The bank's own folders hold no character but letters, digits, "-", "/" and spaces.
// A new folder in a shared place that no other test running at the same time can pick too.
juce::File makeFolderOfOurOwn (const juce::File& place)
{
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string, and it
    // holds the real folder name afterwards. On failure the result is an empty juce::File, which
    // callers test for.
    auto pattern = (place.getFullPathName() + "/q19-trash-test-XXXXXX").toStdString();
    return ::mkdtemp (pattern.data()) != nullptr ? juce::File (juce::String (pattern)) : juce::File();
}

// Spells the expected path with a plain replace instead of q19p::trashInfoPath, so the code under
// test isn't checked against itself. "Q19 Zarith" becomes "Q19%20Zarith"; a name with other
// special characters needs its encoded form written by hand, as the first test does.
juce::String encodedBankPath (const juce::File& file)
{
    return file.getFullPathName().replace (" ", "%20");
}

// The lines of a ".trashinfo", checked against the freedesktop.org Trash layout, written out here by hand.
void expectRecord (const juce::File& info, const juce::String& expectedPath)
{
    // A newline at the end would count as a fourth, empty line, so trailing whitespace goes first.
    // The size check is fatal because the checks below index up to lines[2].
    const auto lines = juce::StringArray::fromLines (info.loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 3) << info.loadFileAsString();
    EXPECT_EQ (lines[0], "[Trash Info]");
    EXPECT_EQ (lines[1], "Path=" + expectedPath);
    // regex_match has to cover the whole line, so fractions of a second or a time zone suffix
    // after the seconds fail too.
    EXPECT_TRUE (std::regex_match (lines[2].toStdString(), std::regex ("DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << lines[2];

    // The absolute difference catches a date in the future as well as an old one, and two minutes
    // leave room for a slow run.
    const auto written = juce::Time::fromISO8601 (lines[2].fromFirstOccurrenceOf ("=", false, false));
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - written).inSeconds()), 120.0) << "local time of the deletion";
}
} // namespace

TEST_F (DesktopTrash, movesTheEntryItselfAndRecordsWhereItCameFrom)
{
    // The link's target lies beside the bank, not in it. Reading it again after each move shows
    // that a trashed link left its target alone.
    const auto outside = root.getSiblingFile ("Outside.Q19Preset");
    writeBytes (outside, envelope ("outside"));

    struct Case
    {
        const char* name;
        juce::String entryName;
        std::function<void (const juce::File&)> make;
        juce::String encodedName; // the name as the Path line must spell it
    };

    // The last case traces the escaping: "é" is the UTF-8 bytes C3 A9 and becomes %C3%A9, the
    // space %20, "%" %25, "#" %23 and the brackets %28 and %29. Letters, digits and the dot stay
    // as they are.
    const Case cases[] = {
        { "a preset", "Warm.Q19Preset", [] (const juce::File& f) { writeBytes (f, envelope ("w")); }, "Warm.Q19Preset" },
        { "a folder with its tree", "Pads", [] (const juce::File& f) { writeBytes (f.getChildFile ("Deep/S.Q19Preset"), envelope ("s")); }, "Pads" },
        { "a symbolic link, not what it leads to", "Link.Q19Preset",
          [&] (const juce::File& f) { ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0); },
          "Link.Q19Preset" },
        { "a name that needs escaping", juce::String::fromUTF8 ("Caf\xc3\xa9 50% #1 (x).Q19Preset"),
          [] (const juce::File& f) { writeBytes (f, envelope ("c")); }, "Caf%C3%A9%2050%25%20%231%20%28x%29.Q19Preset" },
    };

    // The cases share one trash, but their names differ, so each entry is expected under its own
    // name without a number.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto entry = inBank (c.entryName);
        c.make (entry);
        // Taken before the move, because afterwards nothing is left at this path to inspect. A
        // rename keeps the inode while a copy gets a new one, which is how the check below tells
        // them apart.
        const auto before = q19p::inspectEntryItself (entry);
        const auto tree = treeOf (root);

        ASSERT_TRUE (q19p::moveToTrash (entry));

        EXPECT_FALSE (q19p::somethingExistsAt (entry));
        const auto inTrash = q19p::inspectEntryItself (trashed (c.entryName));
        EXPECT_EQ (inTrash.inode, before.inode) << "moved, not copied";
        EXPECT_EQ (inTrash.isLink, before.isLink);
        expectRecord (record (c.entryName), encodedBankPath (root) + "/" + c.encodedName);
        EXPECT_EQ (readBytes (outside), envelope ("outside"));
        // How much leaves the bank depends on the case, so the check asks just for a smaller tree.
        EXPECT_LT (treeOf (root).size(), tree.size());
    }

    // Nothing in this test made these folders, so their modes are the ones the move chose: access
    // for the owner and nobody else.
    for (const auto& folder : { trash().folder, trash().folder.getChildFile ("files"), trash().folder.getChildFile ("info") })
        EXPECT_EQ (permissionsOf (folder), 0700) << folder.getFullPathName();
}

TEST_F (DesktopTrash, aTakenNameGetsTheNextNumberAndNoRecordIsEverReplaced)
{
    makeTrashFolders();
    // The first name is taken by an entry without a record, and ".2" by a record without an entry.
    // Either one blocks a name, so the new preset has to pass both and land on "A.Q19Preset.3".
    writeBytes (trashed ("A.Q19Preset"), envelope ("older"));
    writeBytes (record ("A.Q19Preset.2"), envelope ("a record another program is writing"));
    const auto trashBefore = treeOf (trash().folder);

    const auto entry = inBank ("A.Q19Preset");
    writeBytes (entry, envelope ("new"));
    ASSERT_TRUE (q19p::moveToTrash (entry));

    EXPECT_EQ (readBytes (trashed ("A.Q19Preset.3")), envelope ("new"));
    expectRecord (record ("A.Q19Preset.3"), encodedBankPath (entry));

    // Taking the two new paths out of the later snapshot must give back the earlier one, which
    // catches an overwritten, renamed or removed item as well as an extra one.
    auto trashAfter = treeOf (trash().folder);
    trashAfter.erase ("files/A.Q19Preset.3");
    trashAfter.erase ("info/A.Q19Preset.3.trashinfo");
    EXPECT_EQ (trashAfter, trashBefore) << "what was in the trash stays byte for byte";
}

TEST_F (DesktopTrash, aStepThatFailsLeavesTheDiskAsItWasWithNoStrayRecord)
{
    struct Case
    {
        const char* name;
        bool trashExists;
        bool folderEntry;
        // Asked with each file step; returning false makes that step fail.
        std::function<bool (q19p::FileStep)> hook;
    };

    // Builds a hook that refuses the listed steps and lets the others through. The list is copied
    // into a vector because the array behind an initializer_list is gone by the time the hook
    // runs.
    const auto failing = [] (std::initializer_list<q19p::FileStep> steps)
    {
        const std::vector<q19p::FileStep> failingSteps (steps);
        return [failingSteps] (q19p::FileStep step) { return std::find (failingSteps.begin(), failingSteps.end(), step) == failingSteps.end(); };
    };

    // For a folder, a refused noReplaceRename is expected to end the move by itself. The preset in
    // the last row has a fallback, so that row refuses unlinkSource as well, and the new name in
    // the trash must then be taken back.
    const Case cases[] = {
        { "the trash folder cannot be made", false, false, failing ({ q19p::FileStep::makeFolder }) },
        { "the record cannot be created", true, false, failing ({ q19p::FileStep::open }) },
        { "the record cannot be written", true, false, failing ({ q19p::FileStep::write }) },
        { "the record cannot be flushed", true, false, failing ({ q19p::FileStep::flush }) },
        { "the record has the wrong size on disk", true, false, failing ({ q19p::FileStep::sizeCheck }) },
        { "the move is refused (another device, permissions)", true, false, failing ({ q19p::FileStep::rename }) },
        { "the move of a folder is refused", true, true, failing ({ q19p::FileStep::rename }) },
        { "a folder on a file system without a no-replace rename", true, true, failing ({ q19p::FileStep::noReplaceRename }) },
        { "the fallback cannot remove the old name", true, false, failing ({ q19p::FileStep::noReplaceRename, q19p::FileStep::unlinkSource }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts without a trash, so records or folders from the case before can't slip
        // into its "before" snapshot.
        trash().folder.deleteRecursively();

        if (c.trashExists)
            makeTrashFolders();

        const auto entry = c.folderEntry ? makeFolderWithPreset ("Pads") : inBank ("A.Q19Preset");

        if (! c.folderEntry)
            writeBytes (entry, envelope ("a"));

        // The snapshot takes in the whole home, and with it the trash, so a leftover record or
        // entry shows up as a difference.
        const auto before = treeOf (homeFolder());
        {
            // The hook lives just for this block, so the comparison and the cleanup below run
            // without failing steps.
            const q19p::ScopedFileStepHook hook (c.hook);
            EXPECT_FALSE (q19p::moveToTrash (entry));
        }
        EXPECT_EQ (treeOf (homeFolder()), before);
        // The refused move leaves the entry in place, and the next case needs the name free.
        entry.deleteRecursively();
    }
}

TEST_F (DesktopTrash, aProcessKilledAtAnyStepOfADeleteLeavesNothingTheNextDeleteDoesNotSetStraight)
{
    // The DELETE runs in a forked child that dies at its nth step of the file-operations layer, as a
    // host killed at that moment would; for n = 1, 2, ... until the child comes through every step.
    const auto deleteInChildThatDies = [] (int dieAt, const std::function<bool()>& deleteIt)
    {
        // The child works on the same disk but on its own copy of memory, so the parent can look
        // at exactly what a sudden end left behind.
        const auto child = ::fork();

        if (child == 0)
        {
            int steps = 0;
            const q19p::ScopedFileStepHook dying ([&] (q19p::FileStep)
            {
                // The hook is asked before the step is carried out, so with dieAt 1 the child ends
                // before its first step takes effect. _exit runs no destructors, so no cleanup
                // code in the child can tidy up.
                if (++steps == dieAt)
                    ::_exit (3);

                return true;
            });
            ::_exit (deleteIt() ? 0 : 1);
        }

        int status = 0;
        ::waitpid (child, &status, 0);
        // Status 3 marks a child ended by the hook. Any other ending counts as having come through
        // and makes this round the last for its case.
        return ! (WIFEXITED (status) && WEXITSTATUS (status) == 3);
    };

    struct Case
    {
        const char* what;
        juce::String name;
        std::function<void (const juce::File&)> make;
        std::function<bool (const juce::File&)> deleteIt;
    };

    const auto makePreset = [] (const juce::File& f) { writeBytes (f, envelope ("w")); };
    const auto makeFolder = [] (const juce::File& f) { writeBytes (f.getChildFile ("Sub/X.Q19Preset"), envelope ("x")); };
    const Case cases[] = {
        { "a preset", "Warm.Q19Preset", makePreset, [] (const juce::File& entry) { return q19p::moveToTrash (entry); } },
        { "a folder", "Pads", makeFolder,
          [] (const juce::File& folder)
          { return q19p::moveCountedFolderToTrash (folder, q19p::readFolderContents (folder)) == q19p::CountedFolderTrash::moved; } },
        { "a folder saved into as it went, which goes back", "Pads", makeFolder,
          [] (const juce::File& folder)
          {
              // Counted before the other save, so the count is out of date when the move compares
              // it with the folder.
              const auto counted = q19p::readFolderContents (folder);
              // Another instance saves into it right before the move.
              const q19p::ScopedFileStepHook saving ([&, saved = false] (q19p::FileStep step) mutable
              {
                  // std::exchange lets just the first rename trigger the save. The rename that
                  // takes the folder back must not write a second time.
                  if (step == q19p::FileStep::rename && ! std::exchange (saved, true))
                      writeBytes (folder.getChildFile ("Mine.Q19Preset"), envelope ("m"));
                  return true;
              });
              // Here success means "changed": the move noticed the extra preset and put the folder
              // back.
              return q19p::moveCountedFolderToTrash (folder, counted) == q19p::CountedFolderTrash::changed;
          } },
    };

    for (const auto& c : cases)
    {
        // There is no fixed upper bound, so new file steps are covered without a change here. If a
        // delete takes six steps, rounds 1 to 6 die and round 7 comes through.
        for (int dieAt = 1;; ++dieAt)
        {
            SCOPED_TRACE (juce::String (c.what) + ", killed at step " + juce::String (dieAt));
            trash().folder.deleteRecursively();
            const auto entry = inBank (c.name);
            entry.deleteRecursively();
            c.make (entry);

            const auto cameThrough = deleteInChildThatDies (dieAt, [&] { return c.deleteIt (entry); });

            // Nothing is lost: the entry is in the bank or in the Trash with its record.
            const auto wentToTrash = q19p::somethingExistsAt (trashed (c.name));
            // On two booleans "not equal" means exactly one is true: an entry in both places is as
            // wrong as one in neither.
            EXPECT_NE (q19p::somethingExistsAt (entry), wentToTrash);
            // The record is required just when the entry reached the trash. A record left by a
            // child killed before the move is allowed here, and the next delete has to deal with
            // it.
            EXPECT_TRUE (! wentToTrash || record (c.name).existsAsFile());

            // The next DELETE, of an entry of the same name, takes the first name the Trash holds no entry under.
            if (! q19p::somethingExistsAt (entry))
                c.make (entry);

            ASSERT_TRUE (q19p::moveToTrash (entry));
            // If the killed child had already moved "Pads", the next one becomes "Pads.2". If it
            // had not, plain "Pads" must be used, even when a record of that name was left behind.
            const juce::String next = wentToTrash ? c.name + ".2" : c.name;
            EXPECT_TRUE (q19p::somethingExistsAt (trashed (next))) << namesIn (trash().folder.getChildFile ("files")).joinIntoString (", ");

            // Afterwards every record has its entry and every entry its record, and nothing else is left.
            auto records = namesIn (trash().folder.getChildFile ("info"));
            for (auto& name : records)
                name = name.upToLastOccurrenceOf (".trashinfo", false, false);

            // Sorted again because the suffix took part in the first sort: "Pads.2.trashinfo"
            // comes before "Pads.trashinfo", but "Pads" comes before "Pads.2".
            records.sort (false);

            EXPECT_EQ (records.joinIntoString (", "), namesIn (trash().folder.getChildFile ("files")).joinIntoString (", "));
            EXPECT_EQ (namesIn (trash().folder).joinIntoString (", "), "files, info");

            // Leaving at the end of the round puts the uninterrupted delete through the same
            // checks.
            if (cameThrough)
                break;
        }
    }
}

TEST_F (DesktopTrash, anEntryReplacedBeforeTheMoveStaysAndItsRecordGoes)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> replace;
    };

    const Case cases[] = {
        { "by a folder", [] (const juce::File& f) { f.deleteFile(); f.createDirectory(); } },
        { "by another file", [] (const juce::File& f) { f.deleteFile(); writeBytes (f, envelope ("theirs, longer")); } },
        { "by a link", [] (const juce::File& f) { f.deleteFile(); ::symlink ("/", f.getFullPathName().toRawUTF8()); } },
    };

    makeTrashFolders();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto entry = inBank ("A.Q19Preset");
        writeBytes (entry, envelope ("a"));
        std::map<juce::String, juce::String> replaced;

        // Another program puts something else in the preset's place while the record is written.
        const q19p::ScopedFileStepHook anotherProgram ([&] (q19p::FileStep step)
        {
            // The size check belongs to writing the record, so the swap falls after the move has
            // begun and before the entry is renamed.
            if (step == q19p::FileStep::sizeCheck)
            {
                c.replace (entry);
                // Taken right after the swap, so the later comparison asks that the other
                // program's item stays untouched, not that the old preset returns.
                replaced = treeOf (root);
            }
            return true;
        });

        EXPECT_FALSE (q19p::moveToTrash (entry));
        EXPECT_EQ (treeOf (root), replaced);
        EXPECT_TRUE (namesIn (trash().folder.getChildFile ("files")).isEmpty());
        EXPECT_TRUE (namesIn (trash().folder.getChildFile ("info")).isEmpty());
        // deleteFile goes first so that in the last case the link to "/" is itself removed before
        // a recursive delete runs on this path.
        entry.deleteFile();
        entry.deleteRecursively();
    }
}

TEST_F (DesktopTrash, aTrashOnAnotherFileSystemIsRefusedRatherThanCopiedInto)
{
    const auto shm = juce::File ("/dev/shm");

    // With both places on one device a rename would simply work, and the test would show nothing.
    if (! q19p::inspect (shm).isFolder || q19p::inspect (shm).device == q19p::inspect (root).device)
        GTEST_SKIP() << "needs /dev/shm on its own file system";

    const auto otherMount = makeFolderOfOurOwn (shm);
    ASSERT_NE (otherMount, juce::File());

    const auto entry = inBank ("A.Q19Preset");
    writeBytes (entry, envelope ("a"));
    const auto before = treeOf (root);

    // The trash is passed in explicitly, so the refusal comes from the move and not from the
    // choice of a trash folder. A rename can't cross file systems.
    EXPECT_FALSE (q19p::moveToTrash (entry, q19p::topDirectoryTrash (otherMount)));
    EXPECT_EQ (treeOf (root), before);
    EXPECT_TRUE (namesIn (q19p::topDirectoryTrash (otherMount).folder.getChildFile ("files")).isEmpty());
    EXPECT_TRUE (namesIn (q19p::topDirectoryTrash (otherMount).folder.getChildFile ("info")).isEmpty());

    // This folder lies outside the fixture's home and bank, so the test removes it itself.
    otherMount.deleteRecursively();
}

TEST_F (DesktopTrash, aMountsTrashRecordsPathsFromItsTopAndIsNeverALinkNorAnotherUsers)
{
    // An ordinary folder plays the top of a mount. It shares the bank's file system, so the last
    // move in this test can succeed.
    const auto top = root.getChildFile ("Mount");
    ASSERT_TRUE (top.createDirectory().wasOk());
    const auto entry = top.getChildFile ("Pads/A b.Q19Preset");
    writeBytes (entry, envelope ("a"));

    // The path is relative to the mount's top and has no leading slash. With "/" as the top, that
    // leaves the full path without its first character.
    EXPECT_EQ (q19p::trashInfoPath (entry, q19p::topDirectoryTrash (top)), "Pads/A%20b.Q19Preset");
    EXPECT_EQ (q19p::trashInfoPath (entry, q19p::topDirectoryTrash (juce::File ("/"))),
               encodedBankPath (entry).substring (1));

    // A link where the mount's trash belongs could lead anywhere: nothing goes through it.
    const auto elsewhere = root.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    const auto trashLink = q19p::topDirectoryTrash (top).folder;
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), trashLink.getFullPathName().toRawUTF8()), 0);

    EXPECT_FALSE (q19p::moveToTrash (entry, q19p::topDirectoryTrash (top)));
    EXPECT_EQ (readBytes (entry), envelope ("a"));
    EXPECT_TRUE (namesIn (elsewhere).isEmpty());

    // Removes the link and not the folder it leads to. The checks below need this name free.
    ASSERT_TRUE (trashLink.deleteFile());

    // Nor into one that another user made there.
    if (::getuid() == 0)
    {
        ASSERT_TRUE (trashLink.createDirectory().wasOk());
        // Giving a folder away needs root, hence the condition above. Any id other than our own 0
        // would serve.
        ASSERT_EQ (::chown (trashLink.getFullPathName().toRawUTF8(), 4242, 4242), 0);
        EXPECT_FALSE (q19p::moveToTrash (entry, q19p::topDirectoryTrash (top)));
        EXPECT_TRUE (namesIn (trashLink).isEmpty());
        ASSERT_TRUE (trashLink.deleteRecursively());
    }

    // With the name free again, the same call succeeds, so the refusals above came from the link
    // and the foreign owner and not from the entry.
    ASSERT_TRUE (q19p::moveToTrash (entry, q19p::topDirectoryTrash (top)));
    expectRecord (trashLink.getChildFile ("info/A b.Q19Preset.trashinfo"), "Pads/A%20b.Q19Preset");
    EXPECT_EQ (permissionsOf (trashLink), 0700);
}

TEST_F (DesktopTrash, withoutHomeTheTrashIsTheOneInTheAccountsHomeWhereTheBankIs)
{
    const auto* account = ::getpwuid (::getuid());

    if (account == nullptr || ! q19p::inspect (juce::File (account->pw_dir)).isFolder)
        GTEST_SKIP() << "needs an account with a home folder";

    // Copied because getpwuid may reuse its storage on a later call.
    const std::string accountHome (account->pw_dir);

    // The account's home, hidden behind a small disk of its own in a child with a private view of
    // the mounts: the real home is never touched, and nothing of it outlives the child. Each check
    // that fails exits with its own number.
    const auto child = ::fork();

    if (child == 0)
    {
        // The mounts are made private before the tmpfs is mounted, or it could spread to the view
        // other processes have. Status 77 means the rights are lacking, which the parent turns
        // into a skip.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount ("tmpfs", accountHome.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit (77);

        ::unsetenv ("HOME");
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CONFIG_HOME");

        const juce::File home (accountHome);
        const auto bankRoot = q19p::computeBankRoot();
        const auto entry = q19p::fileInFolder (bankRoot, "A.Q19Preset");
        const auto bytes = envelope ("a");

        if (bankRoot != home.getChildFile ("Documents/Orvane/Q19 Zarith/Presets"))
            ::_exit (1);

        if (! q19p::createBankFolder (bankRoot).wasOk() || ! q19p::writeNewFile (entry, bytes.getData(), bytes.getSize()))
            ::_exit (2);

        if (q19p::homeTrash().folder != home.getChildFile (".local/share/Trash"))
            ::_exit (3);

        // The small disk makes the account's home the top of a mount, where a ".Trash-" folder
        // with the user's id could be chosen instead. The entry must land in the home trash, and
        // the exit below gives 5 if the other folder appeared.
        if (! q19p::moveToTrash (entry) || ! home.getChildFile (".local/share/Trash/files/A.Q19Preset").existsAsFile())
            ::_exit (4);

        ::_exit (home.getChildFile (".Trash-" + juce::String ((juce::int64) ::getuid())).exists() ? 5 : 0);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    // A child ended by a signal has no exit status to read, so it fails here.
    ASSERT_TRUE (WIFEXITED (status));

    if (WEXITSTATUS (status) == 77)
        GTEST_SKIP() << "needs the right to mount a disk in a private view of the mounts";

    EXPECT_EQ (WEXITSTATUS (status), 0);
}

//============================================================================== with trash-cli
TEST_F (DesktopTrash, trashCliListsAndRestoresWhatWentToTheHomeTrash)
{
    if (! hasTrashTools())
        GTEST_SKIP() << "trash-cli is not installed";

    const auto preset = inBank (juce::String::fromUTF8 ("Caf\xc3\xa9 50% #1.Q19Preset"));
    const auto folder = makeFolderWithPreset ("Pads");
    writeBytes (preset, envelope ("c"));
    const auto before = treeOf (root);

    ASSERT_TRUE (q19p::moveToTrash (preset));
    ASSERT_TRUE (q19p::moveToTrash (folder));
    // The comparison depends on order. listedOriginals sorts its paths, and "Caf" comes before
    // "Pads".
    EXPECT_EQ (listedOriginals(), juce::StringArray (preset.getFullPathName(), folder.getFullPathName()));

    EXPECT_EQ (restoreWithTrashCli (preset), 0);
    EXPECT_EQ (restoreWithTrashCli (folder), 0);
    EXPECT_EQ (treeOf (root), before);
    EXPECT_TRUE (listedOriginals().isEmpty());
}

TEST_F (DesktopTrash, trashCliRestoresWhatWentToTheTrashOfAnotherMount)
{
    const auto shm = juce::File ("/dev/shm");

    if (! hasTrashTools())
        GTEST_SKIP() << "trash-cli is not installed";

    if (! q19p::inspect (shm).isFolder || q19p::inspect (shm).device == q19p::inspect (root).device)
        GTEST_SKIP() << "needs /dev/shm on its own file system";

    const auto mountTrash = q19p::topDirectoryTrash (shm).folder;
    // The trash of /dev/shm is shared with other programs, so it is removed at the end just when
    // it wasn't there before.
    const auto trashWasThere = q19p::somethingExistsAt (mountTrash);
    const auto work = makeFolderOfOurOwn (shm);
    ASSERT_NE (work, juce::File());
    const auto entry = work.getChildFile ("A b.Q19Preset");
    writeBytes (entry, envelope ("a"));

    // Checks that the mount's own trash is chosen for this entry, since the next call passes no
    // trash and leaves the choice to the code.
    ASSERT_EQ (q19p::trashFolderFor (entry).folder, mountTrash);
    ASSERT_TRUE (q19p::moveToTrash (entry));
    EXPECT_EQ (listedOriginals (work), juce::StringArray (entry.getFullPathName()));
    EXPECT_EQ (restoreWithTrashCli (entry), 0);
    EXPECT_EQ (readBytes (entry), envelope ("a"));

    work.deleteRecursively();

    if (! trashWasThere)
        mountTrash.deleteRecursively();
}
