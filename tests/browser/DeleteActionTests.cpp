// DELETE in the bank browser: what it refuses, what it asks, what the OK moves to the desktop
// Trash and what follows (the loaded preset, the go-back record, the stars), and a disk that
// changes between the question and the OK.

#include "browser/OpenBrowserFixture.h"
#include "presetbank/TrashTestSupport.h"

#include "browser/QVBankBar.h"
#include "editor/PluginEditor.h"
#include "presetbank/Favourites.h"
#include "presetbank/FolderContents.h"
#include "presetbank/GlobalSettings.h"

#include <atomic>
#include <cerrno>
#include <thread>
#include <unistd.h>

using namespace presettest;
using namespace trashtest;
using banktest::readBytes;
using banktest::writeBytes;

namespace
{
// Handed to press() in the wiring test, which sends them through the focused list or the open
// question instead of calling deleteSelected() directly.
const juce::KeyPress deleteKey (juce::KeyPress::deleteKey), backspace (juce::KeyPress::backspaceKey),
    enterKey (juce::KeyPress::returnKey), escapeKey (juce::KeyPress::escapeKey);

// These sentences are tails: a test puts the quoted name in front, as "\"X\"" + presetGone or "The
// folder \"Pads\"" + folderGoneAtOk, hence the leading space.
const juce::String presetGone = " is already gone (deleted or moved by another instance, or outside Q19). It was NOT moved to the Trash.";
const juce::String folderGoneAtOk = " is gone (renamed, moved or deleted by another instance, or outside Q19). It was NOT moved to the Trash, "
                                    "and no stars were changed.";
// A whole sentence, with no name in it. starStays and starsStay are appended to the sentence of a
// successful move when the move stood but the favourites list could not be written, so they start
// with a space too.
const juce::String trashedPreset = "Deleted (moved to the Trash).";
const juce::String starStays = " Its star is still listed: the favorites list could not be saved.";
const juce::String starsStay = " Its stars are still listed: the favorites list could not be saved.";

// Fixture for DELETE tests. It adds to the open browser what DELETE touches beside the bank: the
// home Trash, the folder of the settings file (where the stars are kept) and a folder next to the
// bank that must stay as it is. A test chooses an entry with selectPreset() or highlightFolder(),
// calls deleteSelected() for the question, and answers it with confirm() or the panel's onCancel.
// The presets first and second are A and B in the bank root.
class DeleteAction : public OpenBrowserFixture
{
protected:
    void SetUp() override
    {
        OpenBrowserFixture::SetUp();
        // The Trash and the settings folder are cleared before a test as well as after it, so
        // stars or trashed names left by a run that stopped halfway cannot reach tests that
        // compare the whole list.
        globalSettingsFile().getParentDirectory().deleteRecursively();
        q19p::homeTrash().folder.deleteRecursively();
        // A sibling of the bank, so that root + "/../Outside" really leads here; the test of a
        // path climbing out of the bank needs that.
        outside = root.getSiblingFile ("Outside");
        outside.deleteRecursively();
        // X.Q19Preset gives links and climbing paths a real preset to arrive at. Without it, a
        // DELETE that followed them would find nothing and seem to refuse.
        writeBytes (outside.getChildFile ("X.Q19Preset"), banktest::envelope ("outside"));
    }

    // Undoes SetUp in the opposite order, with the base fixture last.
    void TearDown() override
    {
        q19p::homeTrash().folder.deleteRecursively();
        globalSettingsFile().getParentDirectory().deleteRecursively();
        outside.deleteRecursively();
        OpenBrowserFixture::TearDown();
    }

    BankLists& lists() { return browser->getLists(); }
    juce::String status() { return browser->getStatus().getText(); }
    // The Trash keeps an entry under files and its record under info, as the desktop's Trash
    // specification lays it out. Tests look at both, because a failed move must leave neither
    // behind.
    static juce::StringArray trashedNames() { return namesIn (q19p::homeTrash().folder.getChildFile ("files")); }
    static juce::StringArray trashRecords() { return namesIn (q19p::homeTrash().folder.getChildFile ("info")); }

    // Puts the browser in the state of a user who clicked a preset's row. The order matters: the
    // refresh lists presets written since the last one, the folder must be shown before rowOf()
    // can find the row, and the target is set last, after the selections.
    void selectPreset (const juce::File& preset)
    {
        browser->refreshBank();
        lists().selectFolder (lists().findFolderIndex (preset.getParentDirectory().getFullPathName()));
        lists().selectFileRow (rowOf (preset), false);
        // Decides what deleteSelected() takes: false for the selected preset, true for the
        // highlighted folder.
        lists().folderIsTarget = false;
    }

    // Puts the browser in the state of a user who clicked a folder, so that DELETE aims at the
    // folder and not at a preset in it. The folder must be on disk, or the refresh will not list
    // it and its index is -1.
    void highlightFolder (const juce::File& folder)
    {
        browser->refreshBank();
        const auto index = lists().findFolderIndex (folder.getFullPathName());
        lists().selectFolder (index);
        // The folder list starts with the rows of the views, such as Favorites and Search, so
        // folder index n is drawn at row n + viewRows. selectFolder() takes the index,
        // selectFolderRow() the row.
        lists().selectFolderRow (index + BankLists::viewRows);
        lists().folderIsTarget = true;
    }

    // The confirmation panel's OK, as its button runs it.
    void confirm()
    {
        // A failed ASSERT leaves this helper only, so the test goes on, but onOk is not called on
        // a panel that asks nothing.
        ASSERT_TRUE (warning().isVisible());
        ASSERT_TRUE (warning().onOk != nullptr);
        // The OK may end with the panel open again, when the folder's contents changed since the
        // question; callers that expect this check warning() afterwards.
        warning().onOk();
    }

    // Makes a folder in the bank with the given files. A name may hold a path, as
    // "Deep/Q.Q19Preset", which puts the file in a sub-folder. Each file's content is made from
    // its own name. Calling it for a folder that exists adds to it.
    juce::File makeFolder (const juce::String& name, std::initializer_list<const char*> files)
    {
        const auto folder = inBank (name);
        // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE (folder.createDirectory().wasOk());

        for (const auto* file : files)
            writeBytes (folder.getChildFile (file), banktest::envelope (file));

        return folder;
    }

    // Toggles, so a second call for the same preset takes the star away. A test that stars the
    // same path in a loop has to clear the settings between rounds.
    static void star (const juce::File& preset)
    {
        juce::String message;
        ASSERT_TRUE (q19p::toggleFavourite (preset, message)) << message;
    }

    // Reads the saved list anew and compares paths relative to the bank, such as "A.Q19Preset".
    // The preset itself need not exist, so this also tells whether the star of a trashed preset is
    // still listed.
    static bool isStarred (const juce::File& preset)
    {
        return q19p::loadFavourites().contains (q19p::bankPathOf (preset));
    }

    // The folder beside the bank, holding X.Q19Preset; links in the tests lead to it.
    juce::File outside;
};

// The settings file read-only for the life of the object: every save of the favourites list fails,
// before the move to the Trash and after it, while the move itself goes through.
class FavouritesCannotBeSaved
{
public:
    // The settings file must exist by now, or it cannot be made read-only. SetUp deletes it, so a
    // test has to star something first.
    FavouritesCannotBeSaved() { EXPECT_TRUE (globalSettingsFile().setReadOnly (true)); }
    // Makes the file writable again, so that the next case of a loop can save its star and
    // TearDown finds an ordinary file.
    ~FavouritesCannotBeSaved() { globalSettingsFile().setReadOnly (false); }
};
} // namespace

//============================================================================== refusals and questions
TEST_F (DeleteAction, refusesWhatItMustNotDeleteWithItsSentence)
{
    // Written before the tree is recorded, so that its own appearance does not count as a change.
    writePreset ("Default.Q19Preset", {});

    struct Case
    {
        const char* name;
        // Run in the loop right before DELETE, not when the table is built, because each choice
        // replaces the selection of the one before.
        std::function<void()> choose;
        juce::String status;
    };

    // In the two view cases the target is set to the folder although a view is shown, so DELETE
    // has to notice that the row it aims at is no folder. The first case selects a preset and then
    // clears the row with -1, which leaves the target on presets with none chosen.
    const Case cases[] = {
        { "nothing selected", [&] { selectPreset (first); lists().selectFileRow (-1, false); },
          "Select a preset to delete, or pick a folder on the left." },
        { "the Default", [&] { selectPreset (inBank ("Default.Q19Preset")); },
          "\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new instance starts with." },
        { "the bank root highlighted", [&] { highlightFolder (root); },
          "That is the preset bank itself, not a folder. Select a folder to delete it." },
        { "the favourites view highlighted", [&] { lists().showFavourites(); lists().folderIsTarget = true; },
          "Favorites is a view, not a folder. Click a preset to delete it, or pick a folder on the left." },
        { "the search view highlighted", [&] { lists().showSearchResult ({ first.getFullPathName() }, 1); lists().folderIsTarget = true; },
          "Search is a view, not a folder. Click a preset to delete it, or pick a folder on the left." },
    };

    const auto before = treeOf (root);

    // All five expected sentences differ, so a status left over from the case before cannot pass
    // for this one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.choose();
        browser->deleteSelected();
        EXPECT_EQ (status(), c.status);
        EXPECT_FALSE (warning().isVisible());
    }

    EXPECT_EQ (treeOf (root), before);
    EXPECT_TRUE (trashedNames().isEmpty());
}

// Checks the wording of the question over what a folder can hold: nothing, one or several presets,
// other files, and parts that cannot be listed. The counts reach into sub-folders, and singular
// and plural follow the total, "goes with it" for one entry and "go with it" for more.
TEST_F (DeleteAction, asksAboutAPresetByNameAndAboutAFolderByWhatItHolds)
{
    makeFolder ("One", { "P.Q19Preset" });
    // P and Deep/Q make 2 presets, notes.txt is the 1 other file, and .hidden is left out of both
    // counts.
    makeFolder ("Mixed", { "P.Q19Preset", "Deep/Q.Q19Preset", "notes.txt", ".hidden" });
    makeFolder ("Other", { "readme.txt" });
    makeFolder ("Locked", { "Soft.Q19Preset" });
    makeFolder ("Partly", { "A.Q19Preset", "Deep/B.Q19Preset" });
    makeFolder ("Nested", { "Deep/B.Q19Preset" });
    // The question must drop the extension alone; cutting at the first dot would ask about "Dots".
    writePreset ("Dots.In.Name.Q19Preset", {});

    // The file system as a user sees it who may not read a folder (root reads every one): no
    // listing, or none after the first.
    const auto unreadable = [] (int listingsAllowed) -> q19p::FileStepHook
    {
        // Steps other than a listing pass without being counted, because the || stops before
        // ++count. With 1 listing allowed, the first gives 1 <= 1 and passes, the second 2 <= 1
        // and fails; with 0 the first one already fails. Returning false is what makes a step
        // fail.
        return [listingsAllowed, count = 0] (q19p::FileStep step) mutable { return step != q19p::FileStep::list || ++count <= listingsAllowed; };
    };

    struct Case
    {
        const char* name;
        std::function<void()> choose;
        juce::String question;
        // Left empty by the cases that run on the file system as it is.
        q19p::FileStepHook fileSystem = {};
    };

    // Shared by the questions that know of something inside. Where nothing could be counted the
    // question speaks of the folder as one thing, "put it back", and spells that out itself.
    const juce::String back = " You can put them back from the Trash.";
    // The unreadable cases differ in what is known when the listing stops. Locked fails at once,
    // so nothing is known. Partly lists its own level and finds A before Deep is refused, hence
    // "at least 1 preset". Nested also lists its own level but finds only Deep there, so no number
    // is given at all.
    const Case cases[] = {
        { "a preset", [&] { selectPreset (first); }, "Delete \"A\"?" },
        { "a preset with dots in its name", [&] { selectPreset (inBank ("Dots.In.Name.Q19Preset")); }, "Delete \"Dots.In.Name\"?" },
        { "an empty folder", [&] { highlightFolder (inBank ("Empty")); }, "Move the folder \"Empty\" to the Trash?\n\nIt is empty." },
        { "one preset", [&] { highlightFolder (inBank ("One")); },
          "Move the folder \"One\" to the Trash?\n\nIt contains 1 preset, which goes with it." + back },
        { "two presets and one other file, a hidden one not counted", [&] { highlightFolder (inBank ("Mixed")); },
          "Move the folder \"Mixed\" to the Trash?\n\nIt contains 2 presets and 1 other file, which go with it." + back },
        { "only one other file", [&] { highlightFolder (inBank ("Other")); },
          "Move the folder \"Other\" to the Trash?\n\nIt contains 0 presets and 1 other file, which goes with it." + back },
        { "a folder that cannot be read", [&] { highlightFolder (inBank ("Locked")); },
          "Move the folder \"Locked\" to the Trash?\n\nIts contents cannot be read (no permission), so what is inside is unknown; "
          "all of it goes with it. You can put it back from the Trash.", unreadable (0) },
        { "a folder with a sub-folder that cannot be read", [&] { highlightFolder (inBank ("Partly")); },
          "Move the folder \"Partly\" to the Trash?\n\nIt contains at least 1 preset, which goes with it. Some of its folders "
          "cannot be read (no permission); what they hold goes with it too." + back, unreadable (1) },
        { "a folder whose only sub-folder cannot be read", [&] { highlightFolder (inBank ("Nested")); },
          "Move the folder \"Nested\" to the Trash?\n\nSome of its folders cannot be read (no permission), so what they hold "
          "is unknown; all of it goes with it. You can put it back from the Trash.", unreadable (1) },
    };

    const auto before = treeOf (root);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.choose();

        {
            // Installed after choose() and for DELETE alone. choose() re-reads the bank, and with
            // the hook in place that reading would meet the refusals and use up the listing that
            // is meant for the count.
            const q19p::ScopedFileStepHook fileSystem (c.fileSystem);
            browser->deleteSelected();
        }

        EXPECT_EQ (warning().getMessage(), c.question);
        // Answers no, so the panel is closed before the next case chooses something else.
        warning().onCancel();
    }

    EXPECT_EQ (treeOf (root), before) << "asking changes nothing";
}

// The folder goes after it was highlighted, so the browser still lists it and only a look at the
// disk can tell. DELETE must take that look before it asks, and bring the list and the search up
// to date.
TEST_F (DeleteAction, aFolderThatIsGoneBeforeTheQuestionIsNotAskedAbout)
{
    const auto gone = makeFolder ("Gone", {});
    highlightFolder (gone);
    ASSERT_TRUE (gone.deleteRecursively());

    browser->deleteSelected();
    EXPECT_FALSE (warning().isVisible());
    EXPECT_EQ (status(), "The folder \"Gone\" is gone (renamed, moved or deleted by another instance, or outside Q19). Nothing was deleted.");
    EXPECT_EQ (lists().findFolderIndex (gone.getFullPathName()), -1) << "the lists were re-read";
    // P.Q19Preset was never written. The exclusion goes by path, so it has to hold for whatever
    // search may still list under the folder.
    EXPECT_TRUE (browser->getScanner().isExcluded (gone.getChildFile ("P.Q19Preset").getFullPathName())) << "search stops listing it";
}

//============================================================================== OK
TEST_F (DeleteAction, okMovesThePresetToTheTrashAndItsRowGoes)
{
    // The star is there to be removed: after the OK it must be gone together with the file.
    star (second);
    selectPreset (second);
    // Recorded before the move. The same inode under files afterwards shows that the file itself
    // was moved there, not copied and deleted.
    const auto before = q19p::inspect (second);
    browser->deleteSelected();
    confirm();

    EXPECT_EQ (status(), trashedPreset);
    EXPECT_FALSE (q19p::somethingExistsAt (second));
    EXPECT_EQ (q19p::inspect (q19p::homeTrash().folder.getChildFile ("files/B.Q19Preset")).inode, before.inode);
    // The record is named after the entry in the Trash with ".trashinfo" added.
    EXPECT_EQ (trashRecords(), juce::StringArray ({ "B.Q19Preset.trashinfo" }));
    EXPECT_EQ (rowOf (second), -1);
    EXPECT_FALSE (isStarred (second));
    EXPECT_EQ (readBytes (outside.getChildFile ("X.Q19Preset")), banktest::envelope ("outside"));
}

// The favourites view shows presets from any folder, so DELETE has to go by the path of the
// selected row and not by a folder. The view stays open afterwards and lists what is still
// starred.
TEST_F (DeleteAction, inTheFavouritesViewDeleteTakesTheSelectedPreset)
{
    star (first);
    star (second);
    // Shown after both stars are saved, so that B has a row to select.
    lists().showFavourites();
    lists().selectFileRow (rowOf (second), false);
    lists().folderIsTarget = false;

    browser->deleteSelected();
    EXPECT_EQ (warning().getMessage(), "Delete \"B\"?");
    confirm();

    EXPECT_EQ (status(), trashedPreset);
    EXPECT_FALSE (q19p::somethingExistsAt (second));
    EXPECT_EQ (lists().categoryMode, BankLists::favouritesView);
    EXPECT_EQ (lists().fileRows, juce::StringArray (first.getFullPathName()));
}

// Deletes a folder inside another one, to show that the parent Pads stays and becomes the folder
// shown, and that of two stars only the one inside Deep is removed.
TEST_F (DeleteAction, okMovesTheFolderWithItsTreeAndShowsItsParent)
{
    const auto pads = makeFolder ("Pads", {});
    const auto deep = makeFolder ("Pads/Deep", { "S.Q19Preset" });
    writePreset ("Pads/Deep/Warm.Q19Preset", {});
    star (deep.getChildFile ("Warm.Q19Preset"));
    star (first);
    highlightFolder (deep);

    browser->deleteSelected();
    confirm();

    EXPECT_EQ (status(), "Folder \"Deep\" moved to the Trash.");
    EXPECT_FALSE (q19p::somethingExistsAt (deep));
    // In the Trash the folder lies under its own name, files/Deep, without the Pads it was in; its
    // tree below is kept.
    EXPECT_TRUE (q19p::homeTrash().folder.getChildFile ("files/Deep/Warm.Q19Preset").existsAsFile());
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray ({ "A.Q19Preset" })) << "only the stars inside go";
    EXPECT_EQ (lists().folders[lists().currentFolder], pads.getFullPathName());
    EXPECT_FALSE (lists().folderIsTarget) << "DELETE and RENAME act on presets again";
}

TEST_F (DeleteAction, deletingTheLoadedPresetKeepsTheSoundAndTheBarShowsItDeleted)
{
    // A bar of its own on the fixture's window, tied to the same processor and browser, so that
    // its mark can be read right after the OK.
    QVBankBar bar (*processor, *browser);
    window.addAndMakeVisible (bar);
    browser->getLoader().loadPresetAt (rowOf (first), false);
    ASSERT_EQ (loadedPath(), first.getFullPathName());
    // Every parameter value before DELETE. The file goes, but what is heard must not change by it.
    const auto sound = allValues (*processor);
    ASSERT_FALSE (bar.hasMissingMark());

    selectPreset (first);
    browser->deleteSelected();
    confirm();

    EXPECT_EQ (status(), trashedPreset);
    EXPECT_EQ (allValues (*processor), sound);
    EXPECT_EQ (processor->getCurrentPresetPath(), juce::File()) << "the processor forgets the file";
    EXPECT_EQ (processor->getCurrentPresetName(), "A");
    // The path moves from the current preset to the missing one. The name is kept, so the bar can
    // still show "A", and the remembered path tells which file is gone.
    EXPECT_EQ (processor->getMissingPresetPath(), first);
    EXPECT_TRUE (bar.hasMissingMark()) << "at once, not at the bar's next poll";
    // False means there is no state to go back to.
    EXPECT_FALSE (processor->restoreStateBeforeLoad()) << "the go-back record is dropped";
    // The bar is a local object, so it leaves the window before it is destroyed.
    window.removeChildComponent (&bar);
}

// The loaded preset is not the entry deleted but lies two levels below it, Pads/Deep/Warm.
// Whatever holds a loaded preset's path has to be compared with the whole tree of a trashed
// folder, not only with the folder itself.
TEST_F (DeleteAction, deletingTheFolderOfTheLoadedPresetMarksThatPresetDeleted)
{
    QVBankBar bar (*processor, *browser);
    window.addAndMakeVisible (bar);
    const auto pads = makeFolder ("Pads", {});
    // A trim of 3 makes the loaded sound differ from a plain one, so a reset to default values on
    // DELETE would show in the comparison below.
    const auto warm = writePreset ("Pads/Deep/Warm.Q19Preset", { { ParamIDs::trim, 3.0f } });
    selectPreset (warm);
    browser->getLoader().loadPresetAt (rowOf (warm), false);
    ASSERT_EQ (loadedPath(), warm.getFullPathName());
    const auto sound = allValues (*processor);

    highlightFolder (pads);
    browser->deleteSelected();
    confirm();

    EXPECT_EQ (allValues (*processor), sound);
    EXPECT_EQ (processor->getCurrentPresetPath(), juce::File());
    EXPECT_EQ (processor->getMissingPresetPath(), warm);
    EXPECT_TRUE (bar.hasMissingMark());
    EXPECT_FALSE (processor->restoreStateBeforeLoad());
    window.removeChildComponent (&bar);
}

// Loading A and then B leaves B loaded and a record that would lead back to A. Deleting A must
// drop that record and touch nothing else: B stays the current preset and is not marked missing.
TEST_F (DeleteAction, theGoBackRecordOfADeletedPresetGoesButAnotherLoadedPresetStays)
{
    browser->getLoader().loadPresetAt (rowOf (first), false);
    browser->getLoader().loadPresetAt (rowOf (second), false);

    selectPreset (first);
    browser->deleteSelected();
    confirm();

    EXPECT_EQ (loadedPath(), second.getFullPathName());
    EXPECT_EQ (processor->getMissingPresetPath(), juce::File());
    EXPECT_FALSE (processor->restoreStateBeforeLoad()) << "it would go back to the deleted preset";
}

// The move to the Trash comes first in importance: a star that cannot be removed does not undo it.
// The status then reports both, the move that succeeded and the star that is still listed.
TEST_F (DeleteAction, aFavouritesListThatCannotBeSavedKeepsTheStarButTheMoveStands)
{
    const auto pads = makeFolder ("Pads", { "Warm.Q19Preset" });

    struct Case
    {
        const char* name;
        // Starred before the case runs and asked about after it; for the folder case it is a
        // preset inside the folder.
        juce::File starred;
        std::function<void()> choose;
        juce::String status;
    };

    const Case cases[] = {
        { "a preset", second, [&] { selectPreset (second); }, trashedPreset + starStays },
        { "a folder", pads.getChildFile ("Warm.Q19Preset"), [&] { highlightFolder (pads); }, "Folder \"Pads\" moved to the Trash." + starsStay },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        star (c.starred);
        c.choose();
        browser->deleteSelected();
        {
            // Lives for the OK alone. The star() at the top of the next round needs the file
            // writable again.
            const FavouritesCannotBeSaved failing;
            confirm();
        }
        EXPECT_EQ (status(), c.status);
        EXPECT_FALSE (q19p::somethingExistsAt (c.starred));
        EXPECT_TRUE (isStarred (c.starred));
    }

    // The Trash is not cleared between the two cases, so both entries are there at the end.
    EXPECT_EQ (trashedNames(), juce::StringArray ({ "B.Q19Preset", "Pads" }));
}

// Runs both kinds of entry against five ways the move can fail, ten rounds in all. Since each one
// must leave everything in place, the same preset and the same folder serve every round.
TEST_F (DeleteAction, aTrashThatRefusesSaysWhyAndLeavesEverythingAsItWas)
{
    const auto pads = makeFolder ("Pads", { "Warm.Q19Preset" });
    // Gives the refused DELETE a star it could wrongly remove.
    star (second);

    struct Case
    {
        const char* name;
        std::function<void()> choose;
        // The start of the status, with its closing space; the reason and " It was NOT deleted."
        // are added in the check.
        juce::String refusal;
    };

    const Case cases[] = {
        { "a preset", [&] { selectPreset (second); }, "Could not move that preset to the Trash. " },
        { "a folder", [&] { highlightFolder (pads); }, "Could not move that folder to the Trash. " },
    };

    // The move into the Trash is one rename; its record is one new file, written first, once the
    // Trash is this instance's turn. A folder of mode 555, 000 or 100 refuses the rename, a read-only
    // or full disk the record; another instance may keep the Trash for longer than a turn may wait.
    const struct
    {
        // The errno the failing step leaves behind, from which the reason in the status is chosen.
        // 0 stands for a failure that gives no cause and has to end in the general sentence about
        // the disk.
        int error;
        // The one step that fails in this round; the steps before it go through.
        q19p::FileStep step;
        const char* reason;
    } reasons[] = {
        { EACCES, q19p::FileStep::rename, "There is no permission to write into that folder." },
        { EROFS, q19p::FileStep::open, "The folder is on a read-only disk." },
        { ENOSPC, q19p::FileStep::write, "The disk is full." },
        { 0, q19p::FileStep::rename, "The disk reported an error." },
        { EWOULDBLOCK, q19p::FileStep::lock, "Another instance kept the Trash busy all that time. Try again." },
    };

    for (const auto& c : cases)
    {
        for (const auto& r : reasons)
        {
            SCOPED_TRACE (juce::String (c.name) + ": " + r.reason);
            c.choose();
            browser->deleteSelected();
            // Both folders of the Trash are made beforehand. Otherwise DELETE might create them on
            // its way to the refusal, and the tree would differ for that reason alone.
            ASSERT_TRUE (q19p::homeTrash().folder.getChildFile ("files").createDirectory().wasOk());
            ASSERT_TRUE (q19p::homeTrash().folder.getChildFile ("info").createDirectory().wasOk());
            // Taken of the whole home folder, so a record left in the Trash shows as a difference
            // too.
            const auto before = treeOf (homeFolder());
            {
                const q19p::ScopedFileStepHook refused ([&r] (q19p::FileStep step)
                {
                    // errno is set at each step, to 0 where the step passes, so that no value from
                    // an earlier call can be read as the reason of this failure.
                    errno = step == r.step ? r.error : 0;
                    return step != r.step;
                });
                confirm();
            }
            EXPECT_EQ (status(), c.refusal + r.reason + " It was NOT deleted.");
            EXPECT_EQ (treeOf (homeFolder()), before) << "no record left behind, no star changed";
        }
    }
}

// The record's name is longer than the entry's, so an entry can be legal in the bank and still
// impossible to record. DELETE must find that out without moving anything and name the remedy.
TEST_F (DeleteAction, aNameTooLongForTheTrashsRecordIsRefusedWithThatReason)
{
    // Common Linux file systems allow 255 bytes in a name. The preset's record would need 250 + 10
    // = 260; the folder's name has 240 + 6 = 246, and its record 256, just one too many.
    const auto longName = juce::String::repeatedString ("L", 240); // 250 bytes with ".Q19Preset"; the record adds 10
    const auto preset = inBank (longName + ".Q19Preset");
    const auto bytes = banktest::envelope ("long");
    ASSERT_TRUE (q19p::writeNewFile (preset, bytes.getData(), bytes.getSize())); // no room for a temporary's longer name
    const auto folder = makeFolder (longName + "Folder", { "Warm.Q19Preset" });

    struct Case
    {
        const char* name;
        std::function<void()> choose;
        juce::File entry;
        juce::String status;
    };

    // The two sentences are not built alike: the preset's speaks of a "file name" and ends with
    // "It was NOT deleted.", the folder's does neither.
    const Case cases[] = {
        { "a preset", [&] { selectPreset (preset); }, preset,
          "Could not move that preset to the Trash: its file name is too long for the Trash to record. Rename it to a shorter "
          "name, then delete it. It was NOT deleted." },
        { "a folder", [&] { highlightFolder (folder); }, folder,
          "Could not move that folder to the Trash: its name is too long for the Trash to record. Rename it to a shorter "
          "name, then delete it." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.choose();
        browser->deleteSelected();
        confirm();
        EXPECT_EQ (status(), c.status);
        EXPECT_TRUE (q19p::somethingExistsAt (c.entry));
        EXPECT_TRUE (trashRecords().isEmpty());
    }
}

//============================================================================== races and links
TEST_F (DeleteAction, aPresetChangedBetweenQuestionAndOkIsNotTrashed)
{
    struct Case
    {
        const char* name;
        // Applied to the preset after the question is shown and before it is answered.
        std::function<void (const juce::File&)> change;
    };

    // In the link case the path Pads/X.Q19Preset still leads to a file, the X in the outside
    // folder, which is why the preset here has the same name. A check that only asks whether the
    // path exists would pass and take a file that is not in the bank.
    const Case cases[] = {
        { "deleted", [] (const juce::File& f) { f.deleteFile(); } },
        { "renamed", [] (const juce::File& f) { f.moveFileTo (f.getSiblingFile ("Renamed.Q19Preset")); } },
        { "replaced by a folder", [] (const juce::File& f) { f.deleteFile(); f.createDirectory(); } },
        { "its folder replaced by a link to a folder outside", [this] (const juce::File& f)
          {
              f.getParentDirectory().deleteRecursively();
              ::symlink (outside.getFullPathName().toRawUTF8(), f.getParentDirectory().getFullPathName().toRawUTF8());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The end of each round removes Pads, whatever it has become, so it is made anew here.
        ASSERT_TRUE (inBank ("Pads").createDirectory().wasOk());
        const auto preset = writePreset ("Pads/X.Q19Preset", {});
        selectPreset (preset);
        browser->deleteSelected();
        c.change (preset);
        // Recorded after the change, so the comparison shows what the OK did and not what the
        // change did.
        const auto before = treeOf (homeFolder());

        confirm();

        EXPECT_EQ (status(), "\"X\"" + presetGone);
        EXPECT_EQ (treeOf (homeFolder()), before);
        // Holds for the link case too, where something can still be reached at the old path.
        EXPECT_EQ (rowOf (preset), -1) << "the stale row goes";
        EXPECT_TRUE (browser->getScanner().isExcluded (preset.getFullPathName())) << "and search stops listing it";
        // Pads may be a folder or a link by now. The name has to be free before the next round can
        // make a folder of it.
        inBank ("Pads").deleteRecursively();
        inBank ("Pads").deleteFile();
    }

    EXPECT_TRUE (trashRecords().isEmpty());
}

// The same race for a folder. A name that still exists is not enough at the OK: after two of the
// changes Pads is there but is a file or a link. The star inside gives each round something that
// must not be touched.
TEST_F (DeleteAction, aFolderChangedBetweenQuestionAndOkIsNotTrashed)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> change;
    };

    const Case cases[] = {
        { "deleted", [] (const juce::File& f) { f.deleteRecursively(); } },
        { "renamed", [] (const juce::File& f) { f.moveFileTo (f.getSiblingFile ("Renamed")); } },
        { "replaced by a file", [] (const juce::File& f) { f.deleteRecursively(); f.create(); } },
        { "replaced by a link to a folder outside", [this] (const juce::File& f)
          {
              // From here the name Pads leads to the outside folder, so deleting through it would
              // reach files that were never in the bank.
              f.deleteRecursively();
              ::symlink (outside.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto pads = makeFolder ("Pads", { "Warm.Q19Preset" });
        star (pads.getChildFile ("Warm.Q19Preset"));
        highlightFolder (pads);
        browser->deleteSelected();
        c.change (pads);
        // Starts one level above the bank, so that the outside folder is in the comparison as
        // well.
        const auto before = treeOf (root.getParentDirectory());

        confirm();

        EXPECT_EQ (status(), "The folder \"Pads\"" + folderGoneAtOk);
        EXPECT_TRUE (browser->getScanner().isExcluded (pads.getChildFile ("Warm.Q19Preset").getFullPathName())) << "search stops listing it";
        EXPECT_EQ (treeOf (root.getParentDirectory()), before) << "the bank and the folder outside it";
        EXPECT_TRUE (trashRecords().isEmpty());
        // Index 0 is the bank root, the parent of Pads.
        EXPECT_EQ (lists().currentFolder, 0) << "the parent shows";
        EXPECT_FALSE (lists().folderIsTarget);

        // Covers what the four changes can leave: a file or a link named Pads, or the folder under
        // its new name. deleteFile() takes the first two, deleteRecursively() the folder with its
        // content.
        for (const auto& leftover : { pads, inBank ("Renamed") })
        {
            leftover.deleteFile();
            leftover.deleteRecursively();
        }
        // The star of Warm is still saved, as the status promises. star() toggles, so without this
        // the next round would remove the star instead of setting it.
        globalSettingsFile().getParentDirectory().deleteRecursively();
    }
}

// Calls the functions that do the moving directly, past the list and the question, because the
// paths tried here are not ones a user can select. The checks must therefore sit in those
// functions and not only in the steps before them.
TEST_F (DeleteAction, nothingOutsideTheBankOrBehindALinkIsEverTrashed)
{
    const auto linkedPreset = inBank ("Link.Q19Preset");
    // Asserted, since without the links the cases below would be refused merely for naming
    // nothing.
    ASSERT_EQ (::symlink (outside.getChildFile ("X.Q19Preset").getFullPathName().toRawUTF8(), linkedPreset.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), inBank ("Linked").getFullPathName().toRawUTF8()), 0);
    const auto outsideBefore = treeOf (outside);

    struct Case
    {
        const char* name;
        std::function<void()> act;
        juce::String status;
    };

    // The path with ".." and the one with "~" both lead to real presets, so they test how the path
    // is written and not whether a file is there. The bank root is refused at the step that would
    // ask, which is why no panel may appear. In the last case the link lies directly in the bank,
    // so it is an entry like any other and may go.
    const Case cases[] = {
        { "a preset behind a linked folder", [&] { browser->trashPreset (inBank ("Linked/X.Q19Preset").getFullPathName()); }, "\"X\"" + presetGone },
        { "a preset outside the bank", [&] { browser->trashPreset (outside.getChildFile ("X.Q19Preset").getFullPathName()); }, "\"X\"" + presetGone },
        { "a path climbing out of the bank", [&] { browser->trashPreset (root.getFullPathName() + "/../Outside/X.Q19Preset"); }, "\"X\"" + presetGone },
        { "a path written from the home folder", [&] { browser->trashPreset ("~/" + first.getRelativePathFrom (homeFolder())); }, "\"A\"" + presetGone },
        { "a linked folder", [&] { browser->trashFolder (inBank ("Linked").getFullPathName(), {}); }, "The folder \"Linked\"" + folderGoneAtOk },
        { "the bank root", [&] { browser->confirmTrashFolder (root.getFullPathName()); },
          "That is the preset bank itself, not a folder. Select a folder to delete it." },
        { "a link in the bank goes itself, not what it leads to", [&] { browser->trashPreset (linkedPreset.getFullPathName()); }, trashedPreset },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.act();
        EXPECT_EQ (status(), c.status);
        EXPECT_FALSE (warning().isVisible());
        EXPECT_EQ (treeOf (outside), outsideBefore);
    }

    // The preset that the path from the home folder stood for is still there.
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_EQ (trashedNames(), juce::StringArray ({ "Link.Q19Preset" }));
    // Looks at the entry without following it: the Trash must hold the link and not a copy of the
    // preset it points to.
    EXPECT_TRUE (q19p::inspectEntryItself (q19p::homeTrash().folder.getChildFile ("files/Link.Q19Preset")).isLink);
}

//============================================================================== wiring
TEST_F (DeleteAction, theDeleteKeysAndButtonAskAndTheirOkDeletes)
{
    browser->refreshBank();
    lists().selectFileRow (rowOf (first), false);
    // Which list has the focus decides what the keys act on, so it is set before each press.
    files().grabKeyboardFocus();
    EXPECT_TRUE (press (deleteKey));
    EXPECT_EQ (warning().getMessage(), "Delete \"A\"?");
    // With the question open, Enter is its OK.
    EXPECT_TRUE (press (enterKey));
    EXPECT_FALSE (q19p::somethingExistsAt (first));

    // Backspace in the folder list acts on the highlighted folder; Escape answers no.
    highlightFolder (inBank ("Empty"));
    cats().grabKeyboardFocus();
    EXPECT_TRUE (press (backspace));
    EXPECT_EQ (warning().getMessage(), "Move the folder \"Empty\" to the Trash?\n\nIt is empty.");
    EXPECT_TRUE (press (escapeKey));
    EXPECT_FALSE (warning().isVisible());

    // Delete in an empty preset list also takes the folder.
    highlightFolder (inBank ("Empty"));
    // The target is a preset again, but Empty has none to select. DELETE then falls back to the
    // folder shown instead of answering that nothing is selected.
    lists().folderIsTarget = false;
    files().grabKeyboardFocus();
    EXPECT_TRUE (press (deleteKey));
    EXPECT_EQ (warning().getMessage(), "Move the folder \"Empty\" to the Trash?\n\nIt is empty.");
    warning().onCancel();

    selectPreset (second);
    // Index 4 is the DELETE button among the action buttons; a change in their order has to be
    // followed here.
    browser->getActionButtons()[4]->onClick();
    EXPECT_EQ (warning().getMessage(), "Delete \"B\"?");
    // Cancels through the button itself, where the case before called onCancel, so that the
    // button's own connection is tested too.
    warning().cancelButton.onClick();
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_TRUE (inBank ("Empty").isDirectory());
}

// Checks the records against a tool that knows nothing of this program: it must list the original
// paths and be able to put a preset and a whole folder back where they were.
TEST_F (DeleteAction, trashCliListsWhatDeleteTookAndPutsItBack)
{
    // GTEST_SKIP returns from the test, so nothing below runs without the tool.
    if (! hasTrashTools())
        GTEST_SKIP() << "trash-cli is not installed";

    const auto pads = makeFolder ("Pads", { "Warm.Q19Preset", "Deep/S.Q19Preset" });
    // Taken before both deletions. Equality at the end means that each file, those in Pads/Deep
    // included, is back in its place.
    const auto before = treeOf (root);

    selectPreset (second);
    browser->deleteSelected();
    confirm();
    highlightFolder (pads);
    browser->deleteSelected();
    confirm();

    EXPECT_EQ (listedOriginals(), juce::StringArray (second.getFullPathName(), pads.getFullPathName()));
    EXPECT_EQ (restoreWithTrashCli (second), 0);
    EXPECT_EQ (restoreWithTrashCli (pads), 0);
    EXPECT_EQ (treeOf (root), before);
}

//============================================================================== another instance saving into the folder
namespace
{
// A second instance with its own processor and browser, saving into the folder that the fixture's
// instance is asked to delete.
class DeleteWhileAnotherSaves : public DeleteAction
{
protected:
    // The second instance already exists at this point, as the members are built with the fixture.
    // Here it only gets its window, after Pads is on disk.
    void SetUp() override
    {
        DeleteAction::SetUp();
        makePads();
        showOpen (otherWindow, other);
    }

    // Two presets, one of them in a folder inside; the other instance may load Warm.
    void makePads()
    {
        // Called again between the rounds of a loop. The two presets are the count that the first
        // question expects.
        pads = makeFolder ("Pads", { "Deep/Soft.Q19Preset" });
        writePreset ("Pads/Warm.Q19Preset", {});
    }

    void TearDown() override
    {
        // Takes the second browser off its window before the base fixture is torn down and the
        // members are destroyed.
        otherWindow.removeAllChildren();
        DeleteAction::TearDown();
    }

    // SAVE AS writes into the folder the browser shows, so this chooses where the other instance
    // will save. The refresh comes first because that browser has not seen folders made since its
    // last one.
    void showFolderInOther (const juce::File& folder)
    {
        other.refreshBank();
        other.getLists().selectFolder (other.getLists().findFolderIndex (folder.getFullPathName()));
    }

    // Saves as a user would: opens the panel, types a name for SAVE AS, and presses OK. Plain SAVE
    // writes over the loaded preset, so it needs no name but a preset loaded beforehand.
    void saveInOther (bool saveAs, const juce::String& name = {})
    {
        other.openSavePanel (saveAs);

        if (saveAs)
            other.getSavePanel().nameField.setText (name);

        // triggerClick() only posts the click; the messages have to be dispatched before the save
        // has happened.
        other.getSavePanel().okButton.triggerClick();
        dispatchPendingMessages();
    }

    // The same save, its OK handled at once: a file step hook around it then sees the save's own
    // steps only, never those of a message that happens to run after it (a scan coming back).
    void saveAsInOtherNow (const juce::String& name)
    {
        other.openSavePanel (true);
        other.getSavePanel().nameField.setText (name);
        // Runs the button's handler directly, with no message in between.
        other.getSavePanel().okButton.onClick();
    }

    juce::String otherStatus() { return other.getStatus().getText(); }

    // Declared before the browser, which is built on it, and therefore destroyed after it.
    std::unique_ptr<PluginProcessor> otherProcessor = freshProcessor();
    HeadlessWindow otherWindow { { 0, 0, 1160, 700 } };
    QVBankBrowser other { *otherProcessor };
    juce::File pads;
};

// The opening of a repeated question. The sentence with the new count follows it, so a test adds
// only that part.
const juce::String askedAgain = "Its contents changed since you were asked, so nothing was moved.\n\n"
                                "Move the folder \"Pads\" to the Trash?\n\n";
} // namespace

// Plays three kinds of save at three moments, nine rounds. The rule in each: if the other instance
// says "Saved", the preset is in the bank afterwards and the user is asked again; otherwise the
// folder went first and the other instance does not claim a save.
TEST_F (DeleteWhileAnotherSaves, aPresetTheOtherInstanceReportsSavedIsNeverTakenWithTheFolder)
{
    struct Save
    {
        const char* what;
        std::function<void()> prepare; // in the other instance, before the question
        std::function<void()> save;
        juce::String saved; // the preset it writes, relative to the folder
        juce::String question; // what the question counts once it is asked again
    };

    // The two SAVE AS cases raise the count from 2 to 3. SAVE over Warm leaves it at 2, so
    // comparing numbers would miss it: the question has to come again because a file was replaced,
    // even though the count reads the same.
    const Save saves[] = {
        { "SAVE AS into the folder", [&] { showFolderInOther (pads); }, [&] { saveInOther (true, "Mine"); }, "Mine.Q19Preset",
          "It contains 3 presets, which go with it. You can put them back from the Trash." },
        { "SAVE AS into a folder inside it", [&] { showFolderInOther (pads.getChildFile ("Deep")); },
          [&] { saveInOther (true, "Mine"); }, "Deep/Mine.Q19Preset",
          "It contains 3 presets, which go with it. You can put them back from the Trash." },
        { "SAVE over a preset of the folder",
          [&] {
              const auto warm = pads.getChildFile ("Warm.Q19Preset").getFullPathName();
              other.refreshBank();
              // Warm has to be loaded in the other instance, or SAVE would have no preset to write
              // over. The changed trim then makes what is saved differ from what was there.
              other.getLists().showFolderOf (warm);
              other.getLoader().loadPresetAt (other.getLists().findFileRow (warm), false);
              ASSERT_EQ (otherProcessor->getCurrentPresetIdentity().path, warm) << otherStatus();
              setPlain (*otherProcessor, ParamIDs::trim, 5.0f);
          },
          [&] { saveInOther (false); }, "Warm.Q19Preset",
          "It contains 2 presets, which go with it. You can put them back from the Trash." },
    };

    enum class Moment
    {
        beforeTheOk,    // the other instance saves while the question waits
        asTheOkMovesIt, // its save lands between the check at OK and the move to the Trash
        rightAfterTheMove
    };

    const std::pair<Moment, const char*> moments[] = {
        { Moment::beforeTheOk, "before the OK" },
        { Moment::asTheOkMovesIt, "as the OK moves the folder" },
        { Moment::rightAfterTheMove, "right after the move" },
    };

    for (const auto& [moment, when] : moments)
    {
        for (const auto& s : saves)
        {
            SCOPED_TRACE (juce::String (s.what) + ", " + when);
            s.prepare();
            highlightFolder (pads);
            browser->deleteSelected();
            ASSERT_EQ (warning().getMessage(), "Move the folder \"Pads\" to the Trash?\n\nIt contains 2 presets, which go with it. "
                                               "You can put them back from the Trash.");
            bool saved = false;
            // The flag is set before the save starts, not after it. The save goes through file
            // steps of its own, which call the hook below again, and with the flag still down it
            // would start itself over and over.
            const auto saveOnce = [&] { if (! std::exchange (saved, true)) s.save(); };

            if (moment == Moment::beforeTheOk)
                saveOnce();

            {
                // The hook runs before its step is carried out, so at rename the folder is still
                // in the bank, while folderFlush comes once it has been moved. In the first round
                // the save is already done and the hook has nothing left to do.
                const auto at = moment == Moment::asTheOkMovesIt ? q19p::FileStep::rename : q19p::FileStep::folderFlush;
                const q19p::ScopedFileStepHook otherSaves ([&] (q19p::FileStep step)
                {
                    if (step == at)
                        saveOnce();
                    // The hook uses the steps as moments and lets each of them succeed.
                    return true;
                });
                confirm();
            }

            // Shows that the chosen step was really reached. Without it a DELETE that no longer
            // makes this step would pass with no save having happened.
            ASSERT_TRUE (saved);
            const auto savedFile = pads.getChildFile (s.saved);

            // The branch goes by what the other instance claims, not by the moment, because a save
            // that starts right after the move may find the folder put back or gone.
            if (otherStatus().startsWith ("Saved "))
            {
                // Nothing is taken that the question did not count: the folder stays, and the question comes again.
                EXPECT_TRUE (savedFile.existsAsFile()) << otherStatus();
                EXPECT_EQ (otherProcessor->getCurrentPresetIdentity().path, savedFile.getFullPathName());
                // If the folder had already been moved when the change was found, it must be back
                // in the bank with neither entry nor record left in the Trash.
                EXPECT_TRUE (trashedNames().isEmpty());
                EXPECT_TRUE (trashRecords().isEmpty());
                EXPECT_TRUE (warning().isVisible());
                EXPECT_EQ (warning().getMessage(), askedAgain + s.question);
                warning().onCancel();
            }
            else
            {
                // The folder had gone before the save could land: the other instance says so.
                EXPECT_EQ (moment, Moment::rightAfterTheMove) << otherStatus();
                EXPECT_FALSE (otherStatus().containsIgnoreCase ("saved ")) << otherStatus();
                EXPECT_EQ (status(), "Folder \"Pads\" moved to the Trash.");
                EXPECT_FALSE (q19p::somethingExistsAt (pads));
                EXPECT_EQ (trashedNames(), juce::StringArray ({ "Pads" }));
            }

            // Either outcome leaves Trash or bank changed, so both are emptied and Pads is made
            // with its two presets for the next round.
            q19p::homeTrash().folder.deleteRecursively();
            pads.deleteRecursively();
            makePads();
        }
    }
}

// Follows the repeated question to its end. The first OK moves nothing as Mine came after the
// count; the second question counts 3, and its OK takes all three, since nothing changed after
// that one.
TEST_F (DeleteWhileAnotherSaves, theQuestionAskedAgainTakesWhatItCountsOnItsOk)
{
    showFolderInOther (pads);
    highlightFolder (pads);
    browser->deleteSelected();
    saveInOther (true, "Mine");
    ASSERT_TRUE (otherStatus().startsWith ("Saved Mine"));

    confirm();
    ASSERT_EQ (warning().getMessage(), askedAgain + "It contains 3 presets, which go with it. You can put them back from the Trash.");
    confirm();

    EXPECT_EQ (status(), "Folder \"Pads\" moved to the Trash.");
    EXPECT_TRUE (q19p::homeTrash().folder.getChildFile ("files/Pads/Mine.Q19Preset").existsAsFile());
    EXPECT_FALSE (warning().isVisible());
}

// The change is found after the move, and the way back is blocked. The folder then has to stay in
// the Trash with its record, because putting it back would collide with the new folder of the same
// name.
TEST_F (DeleteWhileAnotherSaves, aFolderThatChangedAsItWentAndWhoseNameWasTakenMeanwhileStaysInTheTrashAndSaysSo)
{
    showFolderInOther (pads);
    highlightFolder (pads);
    browser->deleteSelected();

    {
        // The other instance's save lands right before the move; right after it, a new folder takes the name.
        const q19p::ScopedFileStepHook race ([&, saved = false] (q19p::FileStep step) mutable
        {
            // The flag goes up before the save, since the save's own rename step comes through
            // this hook again. The save also flushes folders while Pads is still there; the check
            // that nothing exists at Pads picks out the flush that follows the move.
            if (step == q19p::FileStep::rename && ! std::exchange (saved, true))
                saveInOther (true, "Mine");
            else if (step == q19p::FileStep::folderFlush && ! q19p::somethingExistsAt (pads))
                pads.createDirectory();
            return true;
        });
        confirm();
    }

    EXPECT_EQ (status(), "Folder \"Pads\" went to the Trash although something was saved or changed in it at that moment, "
                         "and could not be put back: something else took its name. Put it back from the Trash under another name.");
    EXPECT_TRUE (q19p::homeTrash().folder.getChildFile ("files/Pads/Mine.Q19Preset").existsAsFile());
    EXPECT_EQ (trashRecords(), juce::StringArray ({ "Pads.trashinfo" })) << "it can be put back";
    // The new folder that took the name is left alone.
    EXPECT_TRUE (pads.isDirectory());
}

// The order of the two threads is fixed by one counter, stage: each thread raises it when it has
// reached its point and waits for the other to raise it further. The two cases differ in how the
// delete ends, and the save must report whichever end came true.
TEST_F (DeleteWhileAnotherSaves, aSaveWhoseFolderIsInTheTrashAsItListsSaysWhatIsTrueOnceThatDeleteIsOver)
{
    // This instance's DELETE of Pads runs on a thread of its own, as another process's would: it
    // counts Pads, waits at its first step in the Trash until the other instance's SAVE AS has
    // written into Pads, moves Pads into the Trash just before that save lists the bank, and goes on
    // (to look inside, and to put Pads back or leave it) only once the save waits for it.
    enum Stage
    {
        deleteStarts,
        deleteCounted,
        saveWrote,
        folderInTrash,
        deleteGoesOn
    };

    struct Case
    {
        const char* what;
        // Gets the contents counted before the save. The first case compares the folder with them
        // after the move, the second moves without comparing.
        std::function<void (const q19p::FolderContents&)> deletePads;
        juce::String status;
    };

    const Case cases[] = {
        { "a DELETE that finds the new preset and puts the folder back",
          [&] (const q19p::FolderContents& counted)
          { EXPECT_EQ (q19p::moveCountedFolderToTrash (pads, counted), q19p::CountedFolderTrash::changed); },
          "Saved Mine (loading will set instances to DI)" },
        { "a move that keeps the folder in the Trash", [&] (const q19p::FolderContents&) { EXPECT_TRUE (q19p::moveToTrash (pads)); },
          "The preset \"Mine\" was written into \"Pads\", but that folder was moved away at that moment (deleted or moved by "
          "another instance, or outside Q19) and took the preset with it: it was NOT in the bank when Q19 looked again." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        otherProcessor->forgetCurrentPresetFile(); // the Mine of the case before is not loaded
        showFolderInOther (pads);
        // Shared by both threads, hence atomic.
        std::atomic<int> stage { deleteStarts };

        std::thread deleter ([&]
        {
            // Counted before the hook is installed and before the save may start, so Mine is not
            // among the contents.
            const auto counted = q19p::readFolderContents (pads);
            bool held = false;
            const q19p::ScopedFileStepHook steps ([&] (q19p::FileStep step)
            {
                // Only the first open holds the delete; the later ones pass.
                if (step == q19p::FileStep::open && ! std::exchange (held, true))
                {
                    stage = deleteCounted;
                    // Waits for "at least" saveWrote and not for that value alone, so that the
                    // release after the save also frees this thread if the save never got as far
                    // as its listing.
                    EXPECT_TRUE (waitUntil ([&] { return stage >= saveWrote; }));
                }
                else if (step == q19p::FileStep::folderFlush && stage == saveWrote)
                {
                    // Pads has left the bank at this flush. The save, held at its listing, may now
                    // go on and will not find its folder.
                    stage = folderInTrash;
                    EXPECT_TRUE (waitUntil ([&] { return stage == deleteGoesOn; }));
                }

                return true;
            });
            c.deletePads (counted);
        });

        {
            // The save's steps, on this thread: its write, then its listing of the bank, then its wait for the Trash.
            bool wrote = false;
            // A listing before the save's first flush belongs to its preparation and must not
            // count as the one after the write, so wrote has to be set first.
            const q19p::ScopedFileStepHook saving ([&] (q19p::FileStep step)
            {
                if (step == q19p::FileStep::folderFlush)
                    wrote = true;
                else if (step == q19p::FileStep::list && wrote && stage == deleteCounted)
                {
                    stage = saveWrote;
                    // Holds the listing until Pads is in the Trash. Without the wait the save
                    // could see its preset in the bank and report success before the move.
                    EXPECT_TRUE (waitUntil ([&] { return stage == folderInTrash; }));
                }
                else if (step == q19p::FileStep::lock)
                {
                    // The save has come to the Trash's lock and is about to wait for the delete.
                    // Now the delete must be let go, or each thread would wait for the other.
                    stage = deleteGoesOn;
                }

                return true;
            });

            // The save starts once the delete has counted Pads and stands at its first step in the
            // Trash.
            EXPECT_TRUE (waitUntil ([&] { return stage == deleteCounted; }));
            saveAsInOtherNow ("Mine");
        }

        // Already so if the save reached the lock. If it did not, this lets the delete run to its
        // end so that join() returns.
        stage = deleteGoesOn;
        // Joined before anything is checked, because until then the delete may still be putting
        // the folder back.
        deleter.join();

        EXPECT_EQ (otherStatus(), c.status);
        const auto saved = pads.getChildFile ("Mine.Q19Preset");

        if (otherStatus().startsWith ("Saved"))
        {
            EXPECT_TRUE (saved.existsAsFile());
            // Once the folder is back, the new preset is listed and selected as after an
            // undisturbed save.
            EXPECT_EQ (other.getLists().selectedPath(), saved.getFullPathName());
            EXPECT_TRUE (trashRecords().isEmpty());
        }
        else
        {
            EXPECT_TRUE (q19p::homeTrash().folder.getChildFile ("files/Pads/Mine.Q19Preset").existsAsFile());
        }

        q19p::homeTrash().folder.deleteRecursively();
        pads.deleteRecursively();
        makePads();
    }
}

// Unlike the changes between question and OK, this one comes while the OK is already running: the
// entry is there when DELETE starts and gone when its turn at the Trash comes. It must look again
// after the wait and report what it finds.
TEST_F (DeleteAction, aPresetOrFolderAnotherInstanceMovesToTheTrashFirstIsSaidToBeGone)
{
    const auto pads = makeFolder ("Pads", { "Warm.Q19Preset" });

    struct Case
    {
        const char* name;
        juce::File entry;
        std::function<void()> choose;
        juce::String status;
    };

    const Case cases[] = {
        { "a preset", second, [&] { selectPreset (second); }, "\"B\"" + presetGone },
        { "a folder", pads, [&] { highlightFolder (pads); }, "The folder \"Pads\"" + folderGoneAtOk },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.choose();
        browser->deleteSelected();

        {
            // The other instance's DELETE moves it as this one waits for its turn at the Trash.
            bool moved = false;
            const q19p::ScopedFileStepHook otherDeletes ([&] (q19p::FileStep step)
            {
                // moveToTrash() takes its own turn at the Trash and so comes through this hook
                // again. The flag is raised first, which lets that inner lock step pass.
                if (step == q19p::FileStep::lock && ! std::exchange (moved, true))
                {
                    EXPECT_TRUE (q19p::moveToTrash (c.entry));
                }

                return true;
            });
            confirm();
        }

        EXPECT_EQ (status(), c.status);
        EXPECT_EQ (trashedNames(), juce::StringArray (c.entry.getFileName())) << "in the Trash once";
        EXPECT_EQ (trashRecords(), juce::StringArray (c.entry.getFileName() + ".trashinfo")) << "no record of a move that failed";
        // Emptied for the next case, whose checks expect a single entry and a single record.
        q19p::homeTrash().folder.deleteRecursively();
    }
}

//============================================================================== the arrows after DELETE
namespace
{
// The plug-in window over a bank of two folders of the same names, Bass and Keys, each holding Init
// and Preset 1 to 5, and Pads after them; its bar's arrows and its browser, as a user reaches them.
class ArrowAfterDelete : public DeleteAction
{
protected:
    void SetUp() override
    {
        DeleteAction::SetUp();

        // The same names in both folders are the point: a step that looked for the deleted
        // preset's neighbour by name alone could land in Bass instead of Keys, and the path checks
        // would show it.
        for (const auto* folder : { "Bass", "Keys" })
            for (const auto* name : { "Init", "Preset 1", "Preset 2", "Preset 3", "Preset 4", "Preset 5" })
                writePreset (juce::String (folder) + "/" + name + ".Q19Preset", {});

        // Gives the right arrow somewhere to go after the last preset of Keys.
        writePreset ("Pads/Soft.Q19Preset", {});
        openWindow();
    }

    void TearDown() override
    {
        // The editor works on the fixture's processor, so it goes first.
        editor.reset();
        DeleteAction::TearDown();
    }

    // A plug-in window over the instance, as a host opens it: its browser closed until it is opened.
    void openWindow (bool browserOpen = true)
    {
        // The old window is destroyed before the new one is built, not when the assignment
        // replaces it, so the processor does not have two at once. Whatever the new one knows of
        // an earlier DELETE must come from outside the old window.
        editor.reset();
        editor = std::make_unique<PluginEditor> (*processor);
        editor->getBankBrowser()->setOpen (browserOpen);
    }

    // The editor has a browser of its own, separate from the base fixture's browser. Tests here go
    // through this one; selectPreset() and highlightFolder() would act on the other.
    QVBankBrowser& shown() { return *editor->getBankBrowser(); }
    BankLists& shownLists() { return shown().getLists(); }
    juce::File keys (const juce::String& name) { return inBank ("Keys/" + name + ".Q19Preset"); }
    juce::File bass (const juce::String& name) { return inBank ("Bass/" + name + ".Q19Preset"); }

    void showFolderOf (const juce::File& preset)
    {
        shown().refreshBank();
        ASSERT_TRUE (shownLists().showFolderOf (preset.getFullPathName()));
    }

    // A click on its row: the preset loads and stays selected.
    void loadRow (const juce::File& preset)
    {
        // Finds the row in the list that is shown, so the folder or view holding the preset has to
        // be open first.
        const auto row = shownLists().findFileRow (preset.getFullPathName());
        ASSERT_GE (row, 0) << preset.getFullPathName();
        shown().getLoader().loadPresetAt (row, false);
        ASSERT_EQ (loadedPath(), preset.getFullPathName());
    }

    // DELETE on the selected row, or on the highlighted folder, and OK.
    void deleteAndConfirm()
    {
        shown().deleteSelected();
        auto& question = shown().getWarningPanel();
        ASSERT_TRUE (question.isVisible()) << shown().getStatus().getText();
        // Runs the OK of the editor's own panel; confirm() would press the one in the fixture's
        // browser.
        question.onOk();
    }

    void highlightShownFolder (const juce::File& folder)
    {
        shown().refreshBank();
        const auto index = shownLists().findFolderIndex (folder.getFullPathName());
        shownLists().selectFolder (index);
        // The same shift past the view rows as in highlightFolder().
        shownLists().selectFolderRow (index + BankLists::viewRows);
        shownLists().folderIsTarget = true;
    }

    // A press of one of the bar's arrows, where the bar draws it.
    void pressArrow (int step)
    {
        auto& bar = *editor->getPresetBar();
        // A negative step stands for the left arrow, any other for the right. The click goes to
        // the centre of the area the bar itself reports, so a moved arrow is still hit.
        const auto area = step < 0 ? bar.getLeftArrowArea() : bar.getRightArrowArea();
        const auto at = area.getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        bar.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f,
                         0.0f, 0.0f, 0.0f, 0.0f, &bar, &bar, now, at, now, 1, false });
    }

    void loadFromFolderAndDelete (const juce::String& name)
    {
        showFolderOf (keys (name));
        loadRow (keys (name));
        deleteAndConfirm();
    }

    // Loads Keys/Preset 3 from the view shown (starred or found presets) and deletes it there; gives
    // the row beside it in the step's direction, as the view showed it.
    juce::File loadFromViewAndDelete (int step)
    {
        // A copy, as the list loses the row when the preset is deleted; the neighbour is read from
        // the rows as they were before.
        const auto rows = shownLists().fileRows;
        const auto row = rows.indexOf (keys ("Preset 3").getFullPathName());
        EXPECT_GE (row, 0) << rows.joinIntoString ("\n");
        loadRow (keys ("Preset 3"));
        deleteAndConfirm();
        // Wraps at both ends. Adding the size keeps the index from going negative: of 6 rows, row
        // 0 with step -1 gives (0 - 1 + 6) % 6 = 5, and row 5 with step 1 gives 6 % 6 = 0.
        return juce::File (rows[(row + step + rows.size()) % rows.size()]);
    }

    // Stars Preset 2, 3 and 4 of Bass and of Keys and shows Favorites.
    void showFavourites()
    {
        // Starred in both folders, so that Favorites too holds each name twice.
        for (const auto& name : { "Preset 2", "Preset 3", "Preset 4" })
        {
            star (bass (name));
            star (keys (name));
        }

        shown().refreshBank();
        shownLists().showFavourites();
    }

    // Loads first and highlights the folder afterwards, so the folder is the target while its
    // preset is the one loaded.
    void loadAndDeleteKeysFolder()
    {
        showFolderOf (keys ("Preset 3"));
        loadRow (keys ("Preset 3"));
        highlightShownFolder (inBank ("Keys"));
        deleteAndConfirm();
    }

    std::unique_ptr<PluginEditor> editor;
};
} // namespace

// After DELETE no preset is loaded, yet an arrow must step from the place the deleted one had, in
// the list it was deleted from. Each case deletes the loaded preset in its own way, presses one
// arrow and compares the full path, since a name alone would not tell Bass from Keys.
TEST_F (ArrowAfterDelete, anArrowAfterDeletingTheLoadedPresetGoesOnFromItsNeighboursNeverFromAPresetOfItsNameElsewhere)
{
    struct Case
    {
        const char* what;
        int step;
        std::function<void()> loadAndDelete;
        // A function, so that the row a view case stores while deleting is read after it has been
        // stored.
        std::function<juce::File()> expected;
    };

    juce::File expectedRow; // a view's row after or before the deleted one, as the view showed it
    const auto loadFromViewAndDelete = [this, &expectedRow] (int step, const std::function<void()>& showView)
    {
        showView();
        // Named with its class because the lambda has the same name and would hide the member.
        expectedRow = ArrowAfterDelete::loadFromViewAndDelete (step);
    };
    const auto favourites = [this] { showFavourites(); };
    const auto searchForPresets = [this]
    {
        // The search answers from what the scanner has read, so the bank is scanned before the
        // text is set.
        scanBankOf (shown());
        shown().getSearchField().setText ("Preset", true);
        dispatchPendingMessages(); // the field reports its change by a message
        ASSERT_EQ (shownLists().categoryMode, BankLists::searchView);
    };

    const auto deleteKeysFolder = [this] { loadAndDeleteKeysFolder(); };
    const auto deleteThenOpenANewWindow = [&]
    {
        // The new window's browser has not seen the deletion nor the folder as it was, but the
        // arrow must go where the old one would have gone.
        loadFromFolderAndDelete ("Preset 3");
        openWindow (false);
    };

    // Folders follow each other as Bass, Keys, Pads. Right from Keys' last preset, or with Keys
    // gone, leads to Pads/Soft; left from its first, or with Keys gone, to Bass/Preset 5. The
    // added Lone sorts between Keys and Pads, so left from there gives Keys/Preset 5.
    const Case cases[] = {
        { "the right arrow", 1, [&] { loadFromFolderAndDelete ("Preset 3"); }, [&] { return keys ("Preset 4"); } },
        { "the left arrow", -1, [&] { loadFromFolderAndDelete ("Preset 3"); }, [&] { return keys ("Preset 2"); } },
        { "the last row, right", 1, [&] { loadFromFolderAndDelete ("Preset 5"); }, [&] { return inBank ("Pads/Soft.Q19Preset"); } },
        { "the first row, left", -1, [&] { loadFromFolderAndDelete ("Init"); }, [&] { return bass ("Preset 5"); } },
        { "a folder the delete emptied", -1,
          [&]
          {
              writePreset ("Lone/Preset 3.Q19Preset", {});
              showFolderOf (inBank ("Lone/Preset 3.Q19Preset"));
              loadRow (inBank ("Lone/Preset 3.Q19Preset"));
              deleteAndConfirm();
          },
          [&] { return keys ("Preset 5"); } },
        { "the favourites list", 1, [&] { loadFromViewAndDelete (1, favourites); }, [&] { return expectedRow; } },
        { "the favourites list, left", -1, [&] { loadFromViewAndDelete (-1, favourites); }, [&] { return expectedRow; } },
        { "a search list", 1, [&] { loadFromViewAndDelete (1, searchForPresets); }, [&] { return expectedRow; } },
        { "a folder DELETE that took it, right", 1,
          deleteKeysFolder,
          [&] { return inBank ("Pads/Soft.Q19Preset"); } },
        { "a folder DELETE that took it, left", -1,
          deleteKeysFolder,
          [&] { return bass ("Preset 5"); } },
        { "a new window", 1,
          deleteThenOpenANewWindow,
          [&] { return keys ("Preset 4"); } },
        { "a new window, left", -1,
          deleteThenOpenANewWindow,
          [&] { return keys ("Preset 2"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Rebuilds bank, settings, Trash and window for each case, since each one deletes
        // something the next needs. The first round undoes the SetUp that the test started with.
        TearDown();
        SetUp();
        c.loadAndDelete();
        // Makes sure that the delete took the loaded preset. With one still loaded the arrow would
        // step from that, and the case would prove nothing.
        ASSERT_EQ (processor->getCurrentPresetPath(), juce::File()) << shown().getStatus().getText();

        pressArrow (c.step);

        const auto expected = c.expected();
        EXPECT_EQ (loadedPath(), expected.getFullPathName());

        // Favorites and Search stay open while the arrow steps through them, so the folder is
        // compared only where a folder is shown.
        if (shownLists().categoryMode == BankLists::folderView)
        {
            EXPECT_EQ (shownLists().folders[shownLists().currentFolder], expected.getParentDirectory().getFullPathName())
                << "the browser shows the folder it went to";
        }
    }
}

// Every case runs twice with the same expected preset, once with the arrow of the window that
// deleted and once with that of a new one. The cases also rename or move the folder after the
// DELETE, so the remembered place has to follow it.
TEST_F (ArrowAfterDelete, aWindowOpenedAfterADeleteStepsWhereTheWindowOfTheDeleteWould)
{
    struct Case
    {
        const char* what;
        int step;
        // Returns the expected file as it will be called after the rename or move, such as Keys
        // B/Preset 4 where the delete happened in Keys.
        std::function<juce::File()> deleteAndSoOn; // gives the preset the arrow loads
    };

    // Goes through the browser's own rename and not the disk, so that the program knows where Keys
    // went.
    const auto renameKeys = [this]
    {
        shown().refreshBank();
        shown().openRenameFolderPanel (inBank ("Keys").getFullPathName());
        shown().getSavePanel().nameField.setText ("Keys B");
        shown().createOrRenameFolder();
        ASSERT_TRUE (inBank ("Keys B").isDirectory()) << shown().getStatus().getText();
    };
    const auto moveKeysIntoPads = [this]
    {
        shown().refreshBank();
        // The target is given as an index into the folder list, which is why the refresh comes
        // first.
        shown().moveFolder (inBank ("Keys").getFullPathName(), shownLists().findFolderIndex (inBank ("Pads").getFullPathName()));
        ASSERT_TRUE (inBank ("Pads/Keys").isDirectory()) << shown().getStatus().getText();
    };

    const Case cases[] = {
        { "a folder DELETE that took it, right", 1, [&] { loadAndDeleteKeysFolder(); return inBank ("Pads/Soft.Q19Preset"); } },
        { "a folder DELETE that took it, left", -1, [&] { loadAndDeleteKeysFolder(); return bass ("Preset 5"); } },
        { "a DELETE in the favourites list, right", 1, [&] { showFavourites(); return loadFromViewAndDelete (1); } },
        { "a DELETE in the favourites list, left", -1, [&] { showFavourites(); return loadFromViewAndDelete (-1); } },
        { "a DELETE, then its folder renamed, right", 1,
          [&] { loadFromFolderAndDelete ("Preset 3"); renameKeys(); return inBank ("Keys B/Preset 4.Q19Preset"); } },
        { "a DELETE, then its folder renamed, left", -1,
          [&] { loadFromFolderAndDelete ("Preset 3"); renameKeys(); return inBank ("Keys B/Preset 2.Q19Preset"); } },
        { "a DELETE, then its folder moved into another", 1,
          [&] { loadFromFolderAndDelete ("Preset 3"); moveKeysIntoPads(); return inBank ("Pads/Keys/Preset 4.Q19Preset"); } },
    };

    for (const auto& c : cases)
    {
        for (const auto reopened : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (reopened ? ", in a window opened afterwards" : ", in the same window"));
            TearDown();
            SetUp();
            // Evaluated before the arrow is pressed, because for the favourites cases the
            // neighbour has to come from the list before the deletion.
            const auto expected = c.deleteAndSoOn();
            ASSERT_EQ (processor->getCurrentPresetPath(), juce::File()) << shown().getStatus().getText();

            // The new window starts with its browser closed, so the arrow has to work without the
            // list having been opened.
            if (reopened)
                openWindow (false);

            pressArrow (c.step);
            EXPECT_EQ (loadedPath(), expected.getFullPathName()) << shown().getStatus().getText();
        }
    }
}
