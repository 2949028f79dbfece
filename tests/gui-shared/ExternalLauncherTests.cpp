/*
 * Checks how links and folders are handed to outside programs. Some tests use a recorder that
 * notes the command line in place of starting it; the others start small real programs and watch
 * their effects on disk or in /proc. Started programs run on their own, so those tests poll while
 * running messages rather than look once. The process helpers rely on the Linux layout of /proc.
 */
#include "editor/VersionWindowGui.h"
#include "gui-shared/ExternalLauncher.h"
#include "presetbank/DiskNames.h"
#include "support/LaunchRecorder.h"
#include "support/PendingMessages.h"
#include "support/ProcessorFactory.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

namespace
{
/** Records what would be started instead of starting it. */
class RecordedLaunches : public ::testing::Test, protected LaunchRecorder
{
};

// The entry exists as long as the process has not been collected by its parent, so it is still
// there for a zombie.
juce::File processEntry (int pid)
{
    return juce::File ("/proc/" + juce::String (pid));
}

/** The id of the newest process started by this one whose program is `name`, 0 when none. */
int newestChild (const juce::String& name)
{
    // Stays 0 when nothing matches. A stat line reads like "812 (sleep) S 640 ...": the text after
    // the last ")" is "S 640 ...", and its second word, 640, is the parent. Searching from the
    // last bracket keeps a name with brackets or spaces from shifting the words.
    int newest = 0;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        const auto parent = afterName.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        if (parent.getIntValue() == (int) getpid() && stat.contains ("(" + name + ")"))
            newest = std::max (newest, entry.getFileName().getIntValue());
    }
    return newest;
}
} // namespace

TEST_F (RecordedLaunches, TargetsGoToTheDesktopOpenerAsOneArgumentEach)
{
    // Spaces, quotes, "$(", ";" and backticks would mean something to a shell; here they must come
    // through unchanged.
    const char* targets[] { "https://orvane.com", "/home/user/Documents/Orvane/Q19 Zarith/$(reboot); rm -rf ~",
                            "/tmp/a\"b'c`d" };

    for (const auto* target : targets)
        EXPECT_TRUE (ExternalLauncher::open (target).wasOk());

    // Asserted so that the loop below does not index past what was recorded.
    ASSERT_EQ (launched.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (launched[i], juce::String ("xdg-open|") + targets[i]);

    EXPECT_TRUE (ExternalLauncher::open ({}).failed()) << "nothing to open";
    EXPECT_EQ (launched.size(), 3);
}

TEST_F (RecordedLaunches, AboutWindowLinkOpensTheMakersAddress)
{
    const auto processor = makeProcessor();
    VersionWindowGui about (*processor);

    for (auto* child : about.getChildren())
        if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child))
            link->triggerClick();

    dispatchPendingMessages(); // a triggered click arrives as a message
    // Comparing the whole list also proves that the window's links launched exactly one command.
    EXPECT_EQ (launched, juce::StringArray { "xdg-open|https://orvane.com" });
}

TEST (ExternalLauncher, ArgumentsReachTheProgramUnreadByAnyShell)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();
    const auto literal = dir.getChildFile ("a; touch injected");
    const auto injected = dir.getChildFile ("injected");

    ASSERT_TRUE (ExternalLauncher::startDetached ({ "touch", literal.getFullPathName() }).wasOk());

    // startDetached does not wait for the program to finish, so the file may appear a moment
    // later.
    EXPECT_TRUE (runMessagesUntil ([&] { return literal.exists(); })) << "the whole text is one file name";
    EXPECT_FALSE (injected.exists()) << "no shell split the argument";
    dir.deleteRecursively();
}

TEST (ExternalLauncher, APathReachesTheProgramAsTheExactBytesOfItsNames)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    // The single byte 0xe9 followed by "s" is not valid UTF-8, so the name would not survive an
    // ordinary text conversion. The escape ends at the "s", which is no hex digit.
    const auto latin = folder.getFile().getFullPathName().toStdString() + "/R\xe9sonance";

    ASSERT_TRUE (ExternalLauncher::startDetached ({ "touch", q19p::textOfName (latin.c_str()) }).wasOk());

    // Asks the system with the raw bytes, so no text conversion can blur the check.
    EXPECT_TRUE (runMessagesUntil ([&] { return ::access (latin.c_str(), F_OK) == 0; })) << "the Latin-1 name itself";
    folder.getFile().deleteRecursively();
}

TEST (ExternalLauncher, AMissingProgramIsReportedByNameAndStartsNothing)
{
    const auto result = ExternalLauncher::startDetached ({ "q19-no-such-opener", "/tmp" });
    EXPECT_EQ (result.getErrorMessage(), "q19-no-such-opener is not installed");
    EXPECT_EQ (newestChild ("q19-no-such-opener"), 0);
    EXPECT_TRUE (ExternalLauncher::startDetached ({}).failed());
}

TEST (ExternalLauncher, TheProgramGetsOnlyTheStandardDescriptorsRunsInItsOwnSessionAndIsCollectedWhenItEnds)
{
    // A descriptor the caller holds open without close-on-exec, as a host might.
    const juce::TemporaryFile held;
    const auto descriptor = ::open (held.getFile().getFullPathName().toRawUTF8(), O_CREAT | O_RDWR, 0600);
    // Numbers 0 to 2 are the standard descriptors; the held one must lie above them to be told
    // apart in the child.
    ASSERT_GE (descriptor, 3);

    // Runs long enough to be inspected, and is ended by the signal below.
    ASSERT_TRUE (ExternalLauncher::startDetached ({ "sleep", "30" }).wasOk());
    const auto child = newestChild ("sleep");
    ASSERT_GT (child, 0);

    const auto descriptorsOfChild = [child]
    {
        juce::StringArray descriptors;
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty list instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator ((processEntry (child).getFullPathName() + "/fd").toStdString(), error))
            descriptors.add (entry.path().filename().string());
        descriptors.sort (true);
        return descriptors;
    };
    // Built from what is open now, since a test runner may itself have been started with some of
    // these closed.
    juce::StringArray standard; // those of the test's own standard descriptors that are open
    for (const auto fd : { 0, 1, 2 })
        if (fcntl (fd, F_GETFD) != -1)
            standard.add (juce::String (fd));
    // Just after its start the program's loader holds a descriptor of its own for a moment (the
    // libraries it maps); one inherited from the caller stays open for the program's whole life.
    runMessagesUntil ([&] { return descriptorsOfChild() == standard; });
    EXPECT_EQ (descriptorsOfChild(), standard);
    // A session's id is the process id of its leader, so equality means the child leads its own.
    EXPECT_EQ (getsid (child), child) << "a session of its own";
    ::close (descriptor);

    ASSERT_EQ (kill (child, SIGTERM), 0);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! processEntry (child).exists(); }))
        << "an ended program does not stay behind as a zombie";
}
