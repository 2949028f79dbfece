#include "editor/VersionWindowGui.h"
#include "gui-shared/ExternalLauncher.h"
#include "support/PendingMessages.h"
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

namespace
{
/** Records what would be started instead of starting it. */
class RecordedLaunches : public ::testing::Test
{
protected:
    RecordedLaunches()
    {
        ExternalLauncher::setLaunchFunction ([this] (const juce::StringArray& args)
        {
            launched.add (args.joinIntoString ("|"));
            return true;
        });
    }

    ~RecordedLaunches() override { ExternalLauncher::setLaunchFunction ({}); }

    juce::StringArray launched;
};

bool waitForFile (const juce::File& file)
{
    for (int i = 0; i < 500 && ! file.exists(); ++i)
        juce::Thread::sleep (10);
    return file.exists();
}
} // namespace

TEST_F (RecordedLaunches, TargetsGoToTheDesktopOpenerAsOneArgumentEach)
{
    const char* targets[] { "https://orvane.com", "/home/user/Documents/Orvane/Q19 Zarith/$(reboot); rm -rf ~",
                            "/tmp/a\"b'c`d" };

    for (const auto* target : targets)
        EXPECT_TRUE (ExternalLauncher::open (target));

    ASSERT_EQ (launched.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (launched[i], juce::String ("xdg-open|") + targets[i]);

    EXPECT_FALSE (ExternalLauncher::open ({})) << "nothing to open";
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
    EXPECT_EQ (launched, juce::StringArray { "xdg-open|https://orvane.com" });
}

TEST (ExternalLauncher, ArgumentsReachTheProgramUnreadByAnyShell)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();
    const auto literal = dir.getChildFile ("a; touch injected");
    const auto injected = dir.getChildFile ("injected");

    ASSERT_TRUE (ExternalLauncher::startDetached ({ "touch", literal.getFullPathName() }));

    EXPECT_TRUE (waitForFile (literal)) << "the whole text is one file name";
    EXPECT_FALSE (injected.exists()) << "no shell split the argument";
    dir.deleteRecursively();
}
