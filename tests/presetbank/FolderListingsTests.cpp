/*
 * Checks that a bank's folders and presets are listed in the right order, and that a folder is
 * read from disk again only when it may have changed. The fixture keeps one FolderListings for the
 * whole test, so a listing kept by one call can answer a later one. Changes made on disk are
 * expected to show after the next beginRound(), and a file step hook counts how often a folder is
 * really listed.
 */
#include "presetbank/BankIndexSupport.h"

#include "presetbank/FolderListings.h"

using namespace banktest;

namespace
{
class FolderListing : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        // Lies beside the bank, not in it, so what it holds can reach a listing through a link
        // alone.
        outside = root.getSiblingFile ("Outside");
        outside.deleteRecursively();
        ASSERT_TRUE (outside.createDirectory().wasOk());
    }

    void TearDown() override
    {
        outside.deleteRecursively();
        BankFixture::TearDown();
    }

    juce::StringArray presetNamesIn (const juce::String& relativeFolder)
    {
        juce::StringArray names;

        // The names stay in the order presetsIn() gives them, so comparing them checks the sorting
        // too.
        for (const auto& path : listings.presetsIn (inBank (relativeFolder).getFullPathName()))
            names.add (juce::File (path).getFileNameWithoutExtension());

        return names;
    }

    // Dates the folder's last change back far enough for its listing to be kept.
    void settle (const juce::String& relativeFolder)
    {
        setLastWriteMs (inBank (relativeFolder), juce::Time::currentTimeMillis() - 10000);
    }

    // The number of folders listed while next() runs.
    int listingsDuring (const std::function<void()>& next)
    {
        int listed = 0;
        // Returning true lets each step go ahead, so counting does not disturb the listing.
        const q19p::ScopedFileStepHook counting ([&] (q19p::FileStep step)
        {
            listed += step == q19p::FileStep::list ? 1 : 0;
            return true;
        });
        next();
        return listed;
    }

    FolderListings listings;
    juce::File outside;
};
} // namespace

TEST_F (FolderListing, subfoldersAreListedParentFirstWithoutHiddenOrLinkedFolders)
{
    for (const auto* folder : { "A/Inner/Deepest", "B", ".hidden/Inside" })
        ASSERT_TRUE (inBank (folder).createDirectory().wasOk());

    makeLink (outside.getFullPathName(), inBank ("A/Linked"));

    juce::StringArray folders;
    listings.collectSubfoldersBelow (root.getFullPathName(), folders);

    // The order is checked before the sort below: a parent must precede its child, while the order
    // of A and B is left open.
    EXPECT_LT (folders.indexOf (inBank ("A").getFullPathName()), folders.indexOf (inBank ("A/Inner").getFullPathName()));
    EXPECT_LT (folders.indexOf (inBank ("A/Inner").getFullPathName()), folders.indexOf (inBank ("A/Inner/Deepest").getFullPathName()));

    folders.sort (false);
    const juce::StringArray expected { inBank ("A").getFullPathName(), inBank ("A/Inner").getFullPathName(),
                                       inBank ("A/Inner/Deepest").getFullPathName(), inBank ("B").getFullPathName() };
    EXPECT_EQ (folders, expected);
}

TEST_F (FolderListing, aFolderThatChangedIsListedAgainAndKeepsItsPresetsInOrder)
{
    for (const auto* name : { "Lead 10", "Lead 2", "b", "Default", "A" })
        writePreset (inBank (juce::String ("Pads/") + name + ".Q19Preset"));

    // A folder and a link to a folder are no presets even with the preset suffix; a link to a
    // preset file is one.
    ASSERT_TRUE (inBank ("Pads/Folder.Q19Preset").createDirectory().wasOk());
    writePreset (outside.getChildFile ("Away.Q19Preset"));
    makeLink (outside.getChildFile ("Away.Q19Preset").getFullPathName(), inBank ("Pads/Alias.Q19Preset"));
    makeLink (outside.getFullPathName(), inBank ("Pads/Linked.Q19Preset"));

    listings.beginRound();
    // "Default" leads; the rest ignore case and compare numbers by value, so "Lead 2" precedes
    // "Lead 10".
    EXPECT_EQ (presetNamesIn ("Pads"), juce::StringArray ({ "Default", "A", "Alias", "b", "Lead 2", "Lead 10" }));

    // New names take their places among the kept ones; a name that went is gone.
    writePreset (inBank ("Pads/Lead 3.Q19Preset"));
    writePreset (inBank ("Pads/a0.Q19Preset"));
    ASSERT_TRUE (inBank ("Pads/b.Q19Preset").moveFileTo (inBank ("Pads/Zed.Q19Preset")));
    listings.beginRound();
    EXPECT_EQ (presetNamesIn ("Pads"), juce::StringArray ({ "Default", "A", "a0", "Alias", "Lead 2", "Lead 3", "Lead 10", "Zed" }));
}

TEST_F (FolderListing, anUnchangedFolderIsNotListedAgainAndAChangedOneOncePerRound)
{
    writePreset (inBank ("Pads/Warm.Q19Preset"));
    writePreset (inBank ("Keys/Cold.Q19Preset"));

    juce::StringArray folders;
    listings.beginRound();
    // The three are the bank root, Pads and Keys.
    EXPECT_EQ (listingsDuring ([&] { listings.collectSubfoldersBelow (root.getFullPathName(), folders); }), 3);

    // A folder changed within the last second may change again without another time: listed again.
    listings.beginRound();
    EXPECT_EQ (listingsDuring ([&] { listings.collectSubfoldersBelow (root.getFullPathName(), folders); }), 3);

    for (const auto* folder : { "", "Pads", "Keys" })
        settle (folder);

    listings.beginRound();
    // Fills the listings again now that the folders carry their older times; this count does not
    // matter.
    listingsDuring ([&] { listings.collectSubfoldersBelow (root.getFullPathName(), folders); });
    listings.beginRound();
    // presetsIn() costs nothing either: it shares the listing made while collecting the
    // sub-folders.
    EXPECT_EQ (listingsDuring ([&]
    {
        listings.collectSubfoldersBelow (root.getFullPathName(), folders);
        listings.presetsIn (inBank ("Pads").getFullPathName());
    }), 0);

    writePreset (inBank ("Pads/Soft.Q19Preset"));
    listings.beginRound();
    // The new file has just changed Pads, yet the second call of the same round must reuse the
    // first one's listing.
    EXPECT_EQ (listingsDuring ([&]
    {
        listings.presetsIn (inBank ("Pads").getFullPathName());
        listings.presetsIn (inBank ("Pads").getFullPathName());
    }), 1);
    EXPECT_EQ (presetNamesIn ("Pads"), juce::StringArray ({ "Soft", "Warm" }));
}
