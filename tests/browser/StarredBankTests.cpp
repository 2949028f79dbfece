// The browser's actions in a bank of many stars: what each costs in readings of the settings file and
// looks at the disk, and where the stars of presets that vanished outside the program go.

#include "browser/BankActionSupport.h"
#include "presetbank/TrashTestSupport.h"

#include "presetbank/DesktopTrash.h"
#include "presetbank/GlobalSettings.h"
#include "support/FileOpenCounter.h"

using namespace presettest;

namespace
{
constexpr int manyStars = 40;

// Pads holds many starred presets, Keys one; both are listed.
class StarredBank : public BankActionFixture
{
protected:
    void SetUp() override
    {
        BankActionFixture::SetUp();
        q19p::homeTrash().folder.deleteRecursively();

        for (int i = 0; i < manyStars; ++i)
            stars.add ("Pads/P " + juce::String (i) + ".Q19Preset");

        stars.add ("Keys/Lead.Q19Preset");

        for (const auto& star : stars)
            writePreset (star, { { ParamIDs::trim, 1.0f } });

        ASSERT_TRUE (inBank ("Empty").createDirectory().wasOk());
        ASSERT_TRUE (q19p::saveFavourites (stars));
        browser->refreshBank();
    }

    void TearDown() override
    {
        q19p::homeTrash().folder.deleteRecursively();
        BankActionFixture::TearDown();
    }

    void highlightFolder (const juce::File& folder)
    {
        showFolder (folder);
        lists().folderIsTarget = true;
    }

    juce::StringArray stars;
};
} // namespace

// Each action reads the settings file once, for the change of the stars it touched, and shows the
// list that change stored instead of reading it again.
TEST_F (StarredBank, eachActionReadsTheSettingsFileOnce)
{
    const auto pads = inBank ("Pads");
    const auto dropOn = [this] (const juce::String& description, const juce::File& folder)
    {
        browser->handleDrop (description, folderIndex (folder) + BankLists::viewRows);
    };

    struct Action
    {
        const char* what;
        std::function<void()> prepare, act;
        bool changesStars;
    };

    const auto nothing = [] {};
    const Action actions[] = {
        { "DELETE of a starred preset", [&] { selectPreset (inBank ("Pads/P 1.Q19Preset")); browser->deleteSelected(); },
          [&] { warning().onOk(); }, true },
        { "RENAME of a starred preset", [&] { selectPreset (inBank ("Pads/P 2.Q19Preset")); browser->openRename(); typeName ("Renamed"); },
          [&] { ok(); }, true },
        { "a starred preset dropped on a folder", nothing, [&] { dropOn (inBank ("Pads/P 3.Q19Preset").getFullPathName(), inBank ("Empty")); },
          true },
        { "RENAME of a folder of stars", [&] { highlightFolder (pads); browser->openRename(); typeName ("Pads 2"); }, [&] { ok(); }, true },
        { "a folder of stars dropped on a folder", nothing,
          [&] { dropOn (CatListBox::folderPrefix + inBank ("Pads 2").getFullPathName(), inBank ("Empty")); }, true },
        { "DELETE of a folder of stars", [&] { highlightFolder (inBank ("Empty/Pads 2")); browser->deleteSelected(); },
          [&] { warning().onOk(); }, true },
        { "a refresh", nothing, [&] { browser->refreshBank(); }, false },
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.what);
        action.prepare();
        const auto before = q19p::loadFavourites();
        FileOpenCounter opens (globalSettingsFile());
        action.act();
        EXPECT_EQ (opens.take(), 1) << status();
        EXPECT_EQ (lists().getFavourites(), q19p::loadFavourites());
        EXPECT_EQ (lists().getFavourites() != before, action.changesStars);
    }
}

// A refresh looks at no star on the disk, however many there are: the pass in the background looks
// for their presets, and the star of one that vanished outside the program goes then. Many missing
// at once are taken for a bank out of reach (a drive not mounted, a folder moved away for a while),
// not for deletions, and stay.
TEST_F (StarredBank, aRefreshLooksAtNoStarAndThePassTakesTheStarOfAVanishedPresetButNotOfManyAtOnce)
{
    const auto listingsOfARefresh = [this]
    {
        int listings = 0;
        const q19p::ScopedFileStepHook counting ([&listings] (q19p::FileStep step)
        {
            listings += step == q19p::FileStep::list ? 1 : 0;
            return true;
        });
        browser->refreshBank();
        return listings;
    };

    const auto withStars = listingsOfARefresh();
    ASSERT_TRUE (q19p::saveFavourites ({}));
    EXPECT_EQ (listingsOfARefresh(), withStars);

    ASSERT_TRUE (q19p::saveFavourites (stars));
    ASSERT_TRUE (inBank ("Pads/P 7.Q19Preset").deleteFile());
    browser->refreshBank();
    scanBank();
    auto kept = stars;
    kept.removeString ("Pads/P 7.Q19Preset");
    EXPECT_EQ (q19p::loadFavourites(), kept);
    EXPECT_EQ (lists().getFavourites(), kept);

    const auto away = root.getSiblingFile ("Away");
    away.deleteRecursively();
    ASSERT_TRUE (inBank ("Pads").moveFileTo (away));
    scanBank();
    EXPECT_EQ (q19p::loadFavourites(), kept);

    ASSERT_TRUE (away.moveFileTo (inBank ("Pads")));
}
