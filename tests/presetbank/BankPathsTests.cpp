/*
 * Checks the file-system side of the preset bank against real folders, links, pipes and permission
 * bits. The tests follow a path through its stages: finding the root, turning a bank path into a
 * file and back, deciding whether an entry lies inside the bank, and counting or replacing what is
 * there. The later ones cover the loaded preset's checks and the window width kept in the Default.
 * Tests that depend on HOME make a TestHome of their own. Folders placed beside the bank are
 * deleted by the test that made them.
 */
#include "presetbank/BankTestSupport.h"

#include "presetbank/DefaultWindowWidth.h"
#include "presetbank/PresetFile.h"
#include "support/TestHome.h"

#include <functional>
#include <utility>

#include <sys/wait.h>

using namespace banktest;

namespace
{
class BankPaths : public BankFixture
{
protected:
    // The width goes into the document as raw text, so a test can store values such as "abc" or an
    // empty string. The mix value of 1 stands beside it as sound data, by which later tests see
    // whether an edit kept the rest of the document.
    void writeDefaultWidth (const juce::String& width)
    {
        writeBytes (q19p::getDefaultPresetFile(), envelope (document (param ("mix", "1") + extra ("qv_q19_width", width))));
    }
};
} // namespace

TEST_F (BankPaths, rootIsTheProductFolderInTheUsersDocuments)
{
    EXPECT_EQ (root, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Orvane/Q19 Zarith/Presets"));
    EXPECT_EQ (q19p::getDefaultPresetFile(), root.getChildFile ("Default.Q19Preset"));
}

TEST_F (BankPaths, aHomeWithoutADocumentsFolderHasABankThatItsFirstWriteCreates)
{
    const TestHome emptyHome;
    const auto documents = juce::File (emptyHome.path()).getChildFile ("Documents");
    // Removes Documents whatever the home came with, so the root is computed for a folder that
    // does not exist.
    documents.deleteRecursively();

    const auto bankRoot = q19p::computeBankRoot();

    EXPECT_EQ (bankRoot, documents.getChildFile ("Orvane/Q19 Zarith/Presets"));
    EXPECT_FALSE (documents.exists()) << "computing the root creates nothing";
    PresetData preset;
    preset.values["mix"] = 0.5f;
    // None of the folders from Documents down to Presets exists at this point, as the check above
    // shows, so the write has to make them all.
    EXPECT_TRUE (q19p::writePresetFile (q19p::fileInFolder (bankRoot, "Default.Q19Preset"), preset, nullptr, {}, true));
    EXPECT_TRUE (q19p::inspect (bankRoot.getChildFile ("Default.Q19Preset")).isFile);
}

TEST_F (BankPaths, thereIsNoBankWithoutAnAbsoluteHome)
{
    const TestHome home;
    const juce::File homeFolder (home.path());
    // A sibling of the home rather than a folder in it, so the count of its entries further down
    // sees nothing that belongs to the home.
    const auto outside = homeFolder.getSiblingFile (homeFolder.getFileName() + "-outside");
    // The working directory belongs to the whole process, so it is kept here and put back after
    // each case.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // The relative home gets a real Documents folder. A refusal below therefore comes from HOME
    // being relative and not from a folder that is missing.
    ASSERT_TRUE (outside.getChildFile ("relative/home/Documents").createDirectory().wasOk());

    const std::pair<const char*, std::function<void()>> cases[] = {
        { "a relative home", [&]
          {
              // From this directory "relative/home" leads to the folder made above, so a lookup
              // that resolved it against the working directory would find a bank.
              ASSERT_TRUE (outside.setAsCurrentWorkingDirectory());
              ::setenv ("HOME", "relative/home", 1);
          } },
        { "an empty home", [] { ::setenv ("HOME", "", 1); } },
    };

    for (const auto& [name, prepare] : cases)
    {
        // Each case changes HOME, and the first also the working directory. Both are restored at
        // the end of the round, because the next case and the checks after the loop start from the
        // absolute home.
        prepare();
        EXPECT_EQ (q19p::computeBankRoot(), juce::File()) << name;
        ::setenv ("HOME", home.path().c_str(), 1);
        workingFolder.setAsCurrentWorkingDirectory();
    }

    // The three entries are relative, relative/home and relative/home/Documents, all made by the
    // test itself. A fourth would be a folder made while computing the root.
    EXPECT_EQ (outside.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 3) << "nothing is created";

    const auto userDirs = homeFolder.getChildFile (".config/user-dirs.dirs");
    // The configured folder is absolute and exists, so it is taken although it lies outside the
    // home.
    ASSERT_TRUE (userDirs.replaceWithText ("XDG_DOCUMENTS_DIR=\"" + outside.getFullPathName() + "\"\n"));
    EXPECT_EQ (q19p::computeBankRoot(), outside.getChildFile ("Orvane/Q19 Zarith/Presets"))
        << "an existing Documents folder elsewhere is used";

    // Missing is not created anywhere, so the entry names a folder that does not exist and the
    // fallback in the home applies.
    ASSERT_TRUE (userDirs.replaceWithText ("XDG_DOCUMENTS_DIR=\"" + outside.getFullPathName() + "/Missing\"\n"));
    EXPECT_EQ (q19p::computeBankRoot(), homeFolder.getChildFile ("Documents/Orvane/Q19 Zarith/Presets"))
        << "a missing one gives way to the Documents folder in the home";
    outside.deleteRecursively();
}

TEST_F (BankPaths, theDocumentsFolderIsTheOneItsOwnKeyNamesNeverOneOfAKeyThatStartsLikeIt)
{
    const TestHome home;
    const juce::File homeFolder (home.path());
    // Both folders exist, so picking the wrong key shows up as Old in the result instead of being
    // hidden by the fallback for a missing folder.
    for (const auto* folder : { "Old", "Docs" })
        ASSERT_TRUE (homeFolder.getChildFile (folder).createDirectory().wasOk());

    // In the first text the longer key comes first, so a plain search for XDG_DOCUMENTS_DIR would
    // stop at the wrong line and give Old. The next two hold nothing but longer keys and must fall
    // back to Documents. The last has spaces before the key and around the equals sign, which do
    // not matter.
    const std::pair<const char*, const char*> cases[] = {
        { "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "Docs" },
        { "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Old\"\n", "Documents" },
        { "XDG_DOCUMENTS_DIRS=\"$HOME/Old\"\n", "Documents" },
        { "  XDG_DOCUMENTS_DIR = \"$HOME/Docs\"\n", "Docs" },
    };

    const auto userDirs = homeFolder.getChildFile (".config/user-dirs.dirs");

    for (const auto& [text, documents] : cases)
    {
        ASSERT_TRUE (userDirs.replaceWithText (text));
        EXPECT_EQ (q19p::computeBankRoot().getFullPathName(),
                   homeFolder.getChildFile (juce::String (documents) + "/Orvane/Q19 Zarith/Presets").getFullPathName()) << text;
    }
}

TEST_F (BankPaths, computingPathsCreatesNothing)
{
    // With the root gone, a folder made by one of the calls below would be seen by the last check.
    root.deleteRecursively();

    EXPECT_EQ (q19p::bankPathOf (inBank ("Pads/Warm.Q19Preset")), "Pads/Warm.Q19Preset");
    EXPECT_NE (q19p::fileFromBankPath ("Pads/Warm.Q19Preset"), juce::File());
    EXPECT_NE (q19p::getDefaultPresetFile(), juce::File());
    // Zero is the answer for a width that is not stored, here because there is no Default to read.
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 0);
    EXPECT_FALSE (root.exists());
}

TEST_F (BankPaths, bankPathsOfFilesInsideAndOutside)
{
    // An empty string means that the file has no bank path. A trailing space in a folder name is
    // kept, while a line break or a backslash in a name is refused. Presets2 begins with the same
    // text as the root, so comparing bare prefixes would wrongly let it in. The last path goes
    // from Pads back to the root and then to its parent, so Out lies beside the bank.
    const std::pair<juce::File, juce::String> cases[] = {
        { inBank ("Favs/Warm.Q19Preset"), "Favs/Warm.Q19Preset" },
        { inBank ("Pads /Warm.Q19Preset"), "Pads /Warm.Q19Preset" },
        { inBank ("Default.Q19Preset"), "Default.Q19Preset" },
        { inBank ("Pads"), "Pads" },
        { inBank ("Line\nBreak.Q19Preset"), "" },
        { inBank ("Back\\slash.Q19Preset"), "" },
        { root, "" },
        { juce::File(), "" },
        { root.getParentDirectory().getChildFile ("Elsewhere.Q19Preset"), "" },
        { root.getSiblingFile ("Presets2").getChildFile ("Warm.Q19Preset"), "" },
        { juce::File (root.getFullPathName() + "/Pads/../../Out.Q19Preset"), "" },
    };

    for (const auto& [file, expected] : cases)
        EXPECT_EQ (q19p::bankPathOf (file), expected) << file.getFullPathName();
}

TEST_F (BankPaths, filesOfBankPathsNeverLeadOutside)
{
    EXPECT_EQ (q19p::fileFromBankPath ("Favs/Warm.Q19Preset"), inBank ("Favs/Warm.Q19Preset"));
    EXPECT_EQ (q19p::fileFromBankPath ("Pads /Warm.Q19Preset"), inBank ("Pads /Warm.Q19Preset"));

    // A refused path gives an empty File. The rule concerns the parts themselves and not just
    // where they lead: "./Warm.Q19Preset" and "Favs/." would stay in the bank and are refused all
    // the same, as are empty parts, a slash at either end and a colon.
    for (const auto* refused : { "", "Favs//Warm.Q19Preset", "/Warm.Q19Preset", "Favs/", "../Warm.Q19Preset",
                                 "Favs/../../Warm.Q19Preset", "./Warm.Q19Preset", "Favs/.", "C:/Warm.Q19Preset",
                                 "Fa:vs/Warm.Q19Preset" })
        EXPECT_EQ (q19p::fileFromBankPath (refused), juce::File()) << refused;
}

TEST_F (BankPaths, aLinkedFolderThatLeadsOutsideIsNotPartOfTheBank)
{
    const auto outside = root.getParentDirectory().getChildFile ("Outside");
    writeBytes (outside.getChildFile ("Warm.Q19Preset"), envelope (document ("")));
    // The link is the argument and its target the object: inBank ("Link") comes to point at the
    // folder beside the bank.
    ASSERT_TRUE (outside.createSymbolicLink (inBank ("Link"), true));
    ASSERT_TRUE (inBank ("Inner").createDirectory().wasOk());
    ASSERT_TRUE (inBank ("Inner").createSymbolicLink (inBank ("InnerLink"), true));
    writeBytes (inBank ("Inner/Soft.Q19Preset"), envelope (document ("")));

    EXPECT_EQ (q19p::fileFromBankPath ("Link/Warm.Q19Preset"), juce::File());
    EXPECT_EQ (q19p::fileFromBankPath ("Link"), juce::File());
    EXPECT_EQ (q19p::bankPathOf (inBank ("Link/Warm.Q19Preset")), "");
    // New.Q19Preset does not exist, so this answer has to come from the linked folder on the way
    // and not from looking at the file.
    EXPECT_EQ (q19p::bankPathOf (inBank ("Link/New.Q19Preset")), "");
    // A link that stays within the bank is followed, and the result keeps the link's own spelling
    // instead of the folder it leads to.
    EXPECT_EQ (q19p::fileFromBankPath ("InnerLink/Soft.Q19Preset"), inBank ("InnerLink/Soft.Q19Preset"));

    outside.deleteRecursively();
}

// Many stars are looked up with the links of each folder followed once and a folder of many of
// them listed once: every path gives what fileFromBankPath and a look at its entry give, whatever
// stands there.
TEST_F (BankPaths, aFinderOfManyPathsGivesTheEntriesThatFileFromBankPathGives)
{
    const auto outside = root.getParentDirectory().getChildFile ("Outside");
    writeBytes (outside.getChildFile ("Warm.Q19Preset"), envelope (document ("")));
    ASSERT_TRUE (outside.createSymbolicLink (inBank ("Link"), true));
    writeBytes (inBank ("Inner/Soft.Q19Preset"), envelope (document ("")));
    writeBytes (inBank ("Inner/Deep/Low.Q19Preset"), envelope (document ("")));
    writeBytes (inBank ("Top.Q19Preset"), envelope (document ("")));
    ASSERT_TRUE (inBank ("Inner").createSymbolicLink (inBank ("InnerLink"), true));
    // Three links to files cover the different ends: a target inside the bank, one outside it, and
    // one that does not exist.
    ASSERT_TRUE (inBank ("Top.Q19Preset").createSymbolicLink (inBank ("Inner/ToTop.Q19Preset"), true));
    ASSERT_TRUE (outside.getChildFile ("Warm.Q19Preset").createSymbolicLink (inBank ("Inner/ToOutside.Q19Preset"), true));
    ASSERT_TRUE (inBank ("Inner/Gone.Q19Preset").createSymbolicLink (inBank ("Inner/Dangling.Q19Preset"), true));

    // The list mixes real files and folders, links, missing entries and refused spellings. No
    // expected results are written beside them, because fileFromBankPath and inspect supply the
    // reference in the loop.
    const char* const paths[] = { "Top.Q19Preset", "Inner/Soft.Q19Preset", "Inner/Deep/Low.Q19Preset", "Inner/Deep", "Inner",
                                  "InnerLink/Soft.Q19Preset", "InnerLink", "Inner/ToTop.Q19Preset", "Inner/ToOutside.Q19Preset",
                                  "Inner/Dangling.Q19Preset", "Inner/Missing.Q19Preset", "Missing/X.Q19Preset", "Link/Warm.Q19Preset",
                                  "Link", "../Outside/Warm.Q19Preset", "Inner//Soft.Q19Preset", "Fa:vs/Warm.Q19Preset", "/Top.Q19Preset",
                                  "Inner/", "Inner/./Soft.Q19Preset", "" };

    // Rounds over the same paths: a folder looked into often enough is listed once instead.
    q19p::BankFileFinder finder;

    for (int round = 0; round < 3; ++round)
    {
        for (const auto* path : paths)
        {
            // The reference is worked out anew in each round, while the finder carries what it has
            // learned from one round to the next. Both must agree, so nothing in the bank may
            // change during the loop.
            const auto file = q19p::fileFromBankPath (path);
            const auto entry = q19p::inspect (file);
            // existingFile is held to isFile and existingEntry to the weaker exists, so a path to
            // a folder may give a result from the second and an empty File from the first.
            EXPECT_EQ (finder.existingFile (path), entry.isFile ? file : juce::File()) << path << ", round " << round;
            EXPECT_EQ (finder.existingEntry (path), entry.exists ? file : juce::File()) << path << ", round " << round;
            EXPECT_EQ (finder.holdsFile (path), entry.isFile) << path << ", round " << round;
        }
    }

    outside.deleteRecursively();
}

TEST_F (BankPaths, fileInFolderJoinsWithoutNormalising)
{
    EXPECT_EQ (q19p::fileInFolder (root, "Warm.Q19Preset").getFullPathName(), root.getFullPathName() + "/Warm.Q19Preset");
    // The root folder's path already ends in a slash, so joining with one more would give "//x".
    EXPECT_EQ (q19p::fileInFolder (juce::File ("/"), "x").getFullPathName(), "/x");
    // Without a folder or without a name there is no file to speak of, and the result is empty
    // instead of a path made from the half that is there.
    EXPECT_EQ (q19p::fileInFolder (juce::File(), "x"), juce::File());
    EXPECT_EQ (q19p::fileInFolder (root, ""), juce::File());
}

TEST_F (BankPaths, createBankFolderMakesParentsAndAcceptsAnExistingFolder)
{
    EXPECT_TRUE (q19p::createBankFolder (inBank ("A/B/C")).wasOk());
    // The second call finds the whole chain in place and still succeeds, so callers need not look
    // first.
    EXPECT_TRUE (q19p::createBankFolder (inBank ("A/B/C")).wasOk());
    // A plain file now holds the name, which is a failure and not an existing folder to accept.
    writeBytes (inBank ("File"), envelope ("x"));
    EXPECT_TRUE (q19p::createBankFolder (inBank ("File")).failed());
    EXPECT_TRUE (q19p::createBankFolder (juce::File()).failed());
}

TEST_F (BankPaths, countsPresetsAndOtherVisibleFilesBelowAFolder)
{
    // The expected counts come from this list: A, B and Deep/C are the 3 presets, notes.txt is the
    // 1 other file, and .hidden is in neither number.
    for (const auto* name : { "Pads/A.Q19Preset", "Pads/B.Q19Preset", "Pads/Deep/C.Q19Preset", "Pads/notes.txt", "Pads/.hidden" })
        writeBytes (inBank (name), envelope ("x"));

    // Starting at -1 shows that the function sets both numbers itself.
    int presets = -1, others = -1;
    q19p::countFolderFiles (inBank ("Pads"), presets, others);
    EXPECT_EQ (presets, 3);
    EXPECT_EQ (others, 1);

    // The variables still hold 3 and 1 here, so a path that is a file must reset them to 0 and not
    // merely leave them alone.
    q19p::countFolderFiles (inBank ("Pads/A.Q19Preset"), presets, others);
    EXPECT_EQ (presets, 0);
    EXPECT_EQ (others, 0);
}

TEST_F (BankPaths, countingNeverFollowsASymbolicLink)
{
    writeBytes (inBank ("Pads/A.Q19Preset"), envelope ("x"));
    writeBytes (inBank ("Pads/notes.txt"), envelope ("x"));

    // The targets are stored as plain text and resolved from the folder that holds the link. ".."
    // in Pads therefore leads to the bank root, which contains Pads again, so following it would
    // go round in a circle. /usr would bring in a large foreign tree.
    for (const auto& [target, link] : { std::pair { "/usr", "Pads/System" }, std::pair { "..", "Pads/Up" },
                                         std::pair { "A.Q19Preset", "Pads/Alias.Q19Preset" },
                                         std::pair { "nowhere", "Pads/Dangling.Q19Preset" } })
        ASSERT_EQ (::symlink (target, inBank (link).getFullPathName().toRawUTF8()), 0) << link;

    int presets = -1, others = -1;
    q19p::countFolderFiles (inBank ("Pads"), presets, others);

    // The four links are in neither number: Alias and Dangling end like presets but do not raise
    // this count, and none of them counts as another file.
    EXPECT_EQ (presets, 1) << "a link to a preset is no preset file";
    EXPECT_EQ (others, 1) << "no linked folder is entered";
}

TEST (BankPathsAsAnotherUser, countingSaysWhenAFolderCannotBeRead)
{
    // Folders that a user other than root may not list, may list but not enter, or may list with
    // one below that it may not list.
    std::string pattern = "/tmp/q19-unreadable-XXXXXX";
    // mkdtemp writes the final name over the X characters in place, so pattern must be a writable
    // buffer and holds the real path afterwards.
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
    const juce::File top (pattern);
    // mkdtemp gives the folder to its owner alone. Without this change the other user could not
    // get past it, and the cases below would all fail at the top.
    ASSERT_EQ (::chmod (pattern.c_str(), 0755), 0);

    for (const auto* name : { "Locked/Soft.Q19Preset", "Peek/Soft.Q19Preset", "Open/A.Q19Preset", "Open/Deep/B.Q19Preset" })
        writeBytes (top.getChildFile (name), envelope ("x"));

    const auto setModes = [&] (bool restricted)
    {
        // Mode 0444 lets a user read the names in a folder but not look at the entries, because
        // the search bit is missing. Mode 0000 refuses both, even to the owner unless that is
        // root. Open itself keeps its mode, so Deep can still be reached to unlock it.
        for (const auto& [folder, mode] : { std::pair { "Locked", 0000 }, std::pair { "Peek", 0444 }, std::pair { "Open/Deep", 0000 } })
            ASSERT_EQ (::chmod (top.getChildFile (folder).getFullPathName().toRawUTF8(), restricted ? (mode_t) mode : 0755), 0);
    };

    setModes (true);

    // The result is 0 when the child found the expected listing and counts, 1 when it did not, 3
    // when it could not change user, and -1 when it did not exit normally.
    const auto countsAsNobody = [&] (const char* folder, q19p::TreeListing listing, int presets)
    {
        // Root may read every folder: as root, the count runs in a child that has become another user.
        const auto child = ::fork();

        if (child == 0)
        {
            // The group has to change first: once the user is no longer root, the process has lost
            // the right to change its group.
            if (::getuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
                ::_exit (3);

            // A failed expectation in the child would not reach the parent's test result, so the
            // comparison is packed into the exit status. _exit also leaves without running the
            // exit handlers copied from the parent.
            int counted = -1, others = -1;
            const auto listed = q19p::countFolderFiles (top.getChildFile (folder), counted, others);
            ::_exit (listed == listing && counted == presets && others == 0 ? 0 : 1);
        }

        int status = 0;
        ::waitpid (child, &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    };

    using Listing = q19p::TreeListing;
    EXPECT_EQ (countsAsNobody ("Locked", Listing::none, 0), 0) << "a folder that cannot be listed";
    // The names in Peek can be read, but as none of the entries can be examined, the listing is
    // none and not partly.
    EXPECT_EQ (countsAsNobody ("Peek", Listing::none, 0), 0) << "a folder whose entries cannot be looked at";
    // A.Q19Preset is counted, B in the locked Deep is not: one preset, and a listing that admits
    // it is incomplete.
    EXPECT_EQ (countsAsNobody ("Open", Listing::partly, 1), 0) << "a folder with one that cannot be listed";
    EXPECT_EQ (countsAsNobody ("Open/A.Q19Preset", Listing::whole, 0), 0) << "a file is no folder";

    // The modes are restored before the deletion, because a user other than root cannot empty a
    // folder that it may not list.
    setModes (false);
    top.deleteRecursively();
}

TEST_F (BankPaths, loadedPresetChecksSeeTimeNameAndDisappearance)
{
    const auto warm = inBank ("Pads/Warm.Q19Preset");
    writeBytes (warm, envelope ("x"));
    // The time ends in 123 milliseconds so that the check against 1700000000000 differs within one
    // second. A comparison in whole seconds would miss it.
    setLastWriteMs (warm, 1700000000123);

    EXPECT_FALSE (q19p::changedOnDisk (warm, 1700000000123));
    EXPECT_TRUE (q19p::changedOnDisk (warm, 1700000000000)) << "a change within the same second counts";
    EXPECT_TRUE (q19p::changedOnDisk (warm, 0)) << "an unknown version counts as changed";
    EXPECT_EQ (q19p::onDiskFileName (warm), "Warm.Q19Preset");

    // Another spelling that leads to the same file, as on a file system that ignores case.
    ASSERT_EQ (::link (warm.getFullPathName().toRawUTF8(), inBank ("Pads/WARM.Q19Preset").getFullPathName().toRawUTF8()), 0);
    // Both spellings now stand in the folder as names of one file, and the one spelled exactly as
    // asked must win over the one that differs in case.
    EXPECT_EQ (q19p::onDiskFileName (warm), "Warm.Q19Preset");
    ASSERT_EQ (::unlink (inBank ("Pads/WARM.Q19Preset").getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (warm.moveFileTo (inBank ("Pads/WARM.Q19Preset")));
    // The time stamp is the one asked for, yet the exact path holds nothing any more, and that
    // alone counts as a change.
    EXPECT_TRUE (q19p::changedOnDisk (warm, 1700000000123));
    // With the exact spelling gone, the name is found by ignoring case, so the new spelling is
    // reported.
    EXPECT_EQ (q19p::onDiskFileName (warm), "WARM.Q19Preset");

    // This check goes by the exact path: WARM.Q19Preset beside it does not stand in for the loaded
    // file.
    EXPECT_EQ (q19p::checkLoadedPresetLocation (warm),
               "The loaded preset's file is gone (moved or deleted by another instance, or outside Q19). Use SAVE AS.");
    ASSERT_TRUE (warm.createDirectory().wasOk());
    EXPECT_EQ (q19p::checkLoadedPresetLocation (warm),
               "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.");
    // Here the parent folder is missing too, which has a message of its own because the folder may
    // live on under another name.
    EXPECT_EQ (q19p::checkLoadedPresetLocation (inBank ("Gone/Warm.Q19Preset")),
               "The folder that held the loaded preset was renamed, moved or deleted by another instance, or outside Q19. "
               "Q19 does not guess which folder it became. Open the preset again, or use SAVE AS.");
}

TEST_F (BankPaths, defaultWriteFailureMessages)
{
    const auto file = q19p::getDefaultPresetFile();
    // The message depends on what stands at the path at the moment of the call: nothing gives this
    // general one, a read-only file the locked one, and a folder the last.
    EXPECT_EQ (q19p::defaultWriteFailureMessage (file), "Cannot write the Default to the bank.");

    writeBytes (file, envelope ("x"));
    setOwnerWritable (file, false);
    EXPECT_EQ (q19p::defaultWriteFailureMessage (file), "The Default is locked. Unlock it.");

    setOwnerWritable (file, true);
    file.deleteFile();
    ASSERT_TRUE (file.createDirectory().wasOk());
    EXPECT_EQ (q19p::defaultWriteFailureMessage (file), "The Default is a folder. Remove it.");
}

TEST_F (BankPaths, storedWidthReadsRoundedAndInRange)
{
    // The value is rounded before the range is checked: 289.6 becomes 290 and is accepted, 289.4
    // becomes 289 and gives 0. At the upper end 16384.4 becomes 16384 and passes, while 16385 does
    // not. Halves go to the even number, so 800.5 gives 800 and 801.5 gives 802. Text that is no
    // finite number gives 0.
    const std::pair<const char*, int> cases[] = {
        { "800", 800 }, { "289.6", 290 }, { "16384.4", 16384 }, { "16385", 0 }, { "289.4", 0 }, { "800.5", 800 },
        { "801.5", 802 }, { "abc", 0 }, { "inf", 0 }, { "", 0 },
    };

    for (const auto& [text, width] : cases)
    {
        writeDefaultWidth (text);
        EXPECT_EQ (q19p::readDefaultWindowWidth(), width) << text;
    }

    // This document holds the width alone, with no mix, under a root name in lower case.
    writeBytes (q19p::getDefaultPresetFile(), envelope (document (extra ("qv_q19_width", "800"), "q19_zarith")));
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 800) << "the width reader accepts the root in any case";
}

TEST_F (BankPaths, storingAWidthWithoutADefaultCreatesAWidthOnlyDefault)
{
    // Without the bank folder, the store has to create the folders as well as the Default.
    root.deleteRecursively();

    ASSERT_TRUE (q19p::storeDefaultWindowWidth (800));
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 800);

    PresetData data;
    ASSERT_TRUE (q19p::readPresetFile (q19p::getDefaultPresetFile(), data));
    // The new Default is a readable preset without a single value, and its description tells the
    // user why it has no sound.
    EXPECT_TRUE (data.values.empty());
    EXPECT_EQ (data.description, "Window size only - no startup sound is stored here yet. Save over this preset to set one.");

    // Saving a sound over the width-only Default, from data read out of that same file, must not
    // lose the stored width.
    data.values["mix"] = 0.5f;
    ASSERT_TRUE (q19p::writePresetFile (q19p::getDefaultPresetFile(), data, nullptr, {}, false));
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 800);
}

TEST_F (BankPaths, storingAWidthEditsADefaultThatAnotherInstanceMadeMeanwhile)
{
    bool appeared = false;
    // No Default exists when the store begins. The hook lets one appear just as the new file is
    // about to be renamed into place, which is the last moment at which another instance can get
    // in first. The flag limits this to the first rename, as a later attempt would otherwise meet
    // a fresh 640 again.
    const q19p::ScopedFileStepHook anotherInstance ([&] (q19p::FileStep step)
    {
        if (step == q19p::FileStep::rename && ! std::exchange (appeared, true))
            writeDefaultWidth ("640");
        return true;
    });

    ASSERT_TRUE (q19p::storeDefaultWindowWidth (800));

    PresetData stored;
    ASSERT_TRUE (q19p::readPresetFile (q19p::getDefaultPresetFile(), stored));
    // The mix value of 1 comes solely from the file written in the hook, so finding it shows that
    // the store edited that file instead of replacing it.
    EXPECT_EQ (stored.values["mix"], 1.0f) << "the other instance's Default is kept";
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 800);
}

TEST_F (BankPaths, storingAWidthEditsAnExistingDefaultInPlace)
{
    writeDefaultWidth ("640");
    ASSERT_TRUE (q19p::storeDefaultWindowWidth (1000));

    // The raw document is read here, so the check covers the text "1" as written and not a number
    // parsed from it.
    const auto document = q19p::loadPresetXml (q19p::getDefaultPresetFile());
    EXPECT_EQ (document->getChildByAttribute ("id", "mix")->getStringAttribute ("value"), "1");
    EXPECT_EQ (q19p::readDefaultWindowWidth(), 1000);

    q19p::getDefaultPresetFile().deleteFile();
    // A folder in the Default's place cannot be edited or replaced, and the store has to report
    // that as a failure.
    ASSERT_TRUE (q19p::getDefaultPresetFile().createDirectory().wasOk());
    EXPECT_FALSE (q19p::storeDefaultWindowWidth (800));
}

TEST_F (BankPaths, anEntryCountsAsInsideTheBankOnlyWhenNoLinkOrFileStandsOnTheWay)
{
    const auto outside = root.getSiblingFile ("Elsewhere");
    ASSERT_TRUE (outside.getChildFile ("Sub").createDirectory().wasOk());
    writeBytes (outside.getChildFile ("X.Q19Preset"), envelope ("x"));
    writeBytes (root.getChildFile ("Pads/Warm.Q19Preset"), envelope ("x"));
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), root.getChildFile ("Away").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (outside.getChildFile ("X.Q19Preset").getFullPathName().toRawUTF8(),
                          root.getChildFile ("Pads/Link.Q19Preset").getFullPathName().toRawUTF8()), 0);
    // A pipe is neither file, folder nor link. Opening one for reading would wait for a writer, so
    // its kind has to be found without opening it.
    ASSERT_EQ (::mkfifo (root.getChildFile ("Pipe").getFullPathName().toRawUTF8(), 0644), 0);

    using Kind = q19p::BankEntryKind;
    // A link as the last part is reported as link, but a link on the way makes whatever lies
    // behind it outside: compare Away with Away/Sub. A file on the way, as in
    // Pads/Warm.Q19Preset/Inner, has the same effect, whereas a missing folder on the way gives
    // missing.
    const std::pair<juce::String, Kind> cases[] = {
        { "Pads/Warm.Q19Preset", Kind::file },
        { "Pads", Kind::folder },
        { "Pads/Gone.Q19Preset", Kind::missing },
        { "Gone/Warm.Q19Preset", Kind::missing },
        { "Pads/Link.Q19Preset", Kind::link },
        { "Away", Kind::link },
        { "Pipe", Kind::other },
        { "Away/X.Q19Preset", Kind::outside },
        { "Away/Sub", Kind::outside },
        { "Pads/Warm.Q19Preset/Inner", Kind::outside },
        { "Pads/../../Elsewhere/X.Q19Preset", Kind::outside },
    };

    for (const auto& [relative, kind] : cases)
        EXPECT_EQ (q19p::inspectBankEntry (juce::File (root.getFullPathName() + "/" + relative), root), kind) << relative;

    // The root is the measure for its entries and not one of them, so it is outside as well.
    EXPECT_EQ (q19p::inspectBankEntry (root, root), Kind::outside) << "the root itself";
    EXPECT_EQ (q19p::inspectBankEntry (outside.getChildFile ("X.Q19Preset"), root), Kind::outside);
    EXPECT_EQ (q19p::inspectBankEntry (root.getChildFile ("Pads"), {}), Kind::outside) << "no bank";
    outside.deleteRecursively();
}
