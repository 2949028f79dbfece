// Names in the bank that are not UTF-8 (a folder copied from an old Latin-1 archive): every entry
// is listed with "?" for the bytes that are not text, and every action works on that exact entry
// or refuses with a reason. A twin folder, named by the bytes that the Latin-1 folder's name
// would turn into if its text were taken for UTF-8, must never be touched.

#include "browser/BankActionSupport.h"

#include "presetbank/DesktopTrash.h"
#include "presetbank/DiskNames.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/PresetFile.h"
#include "support/LaunchRecorder.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace presettest;

namespace
{
// Made with the system's calls on byte paths, as another program or an archive tool makes them.
void makeFolderAt (const std::string& path)
{
    // A failing ASSERT in a helper leaves the helper and not the test that called it, so the path
    // in the message is what tells which entry is missing when later checks fail too.
    ASSERT_EQ (::mkdir (path.c_str(), 0755), 0) << path;
}

// O_EXCL turns a name that already exists into a failure, so two entries that clash cannot quietly
// become one file.
void writeFileAt (const std::string& path, const juce::MemoryBlock& bytes)
{
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE (fd, 0) << path;
    ASSERT_EQ (::write (fd, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
    ::close (fd);
}

// The trim tells the files apart when they are read back: 3 in the Latin-1 folder, 9 in the twin
// and 5 in the stray file. The note comes back as the preset's description.
juce::MemoryBlock presetBytes (float trim, const juce::String& note = {})
{
    return banktest::envelope (banktest::document (banktest::param (ParamIDs::trim, juce::String (trim))
                                                   + banktest::extra ("qv_q19_presetnote", note)));
}

// SetUp records the twin's tree and TearDown compares it again, so the tests built on this fixture
// need no check of the twin themselves.
class NonTextName : public BankActionFixture
{
protected:
    void SetUp() override
    {
        BankActionFixture::SetUp();
        const auto top = root.getFullPathName().toStdString();
        // In UTF-8 the byte E9 announces two continuation bytes, and the "s" after it is not one,
        // so this name is not valid text. The twin's ED B3 A9 decodes to U+DCE9, the surrogate
        // DC00 + E9. A name that carried the byte E9 as that character and was then written out as
        // ordinary UTF-8 would land on the twin.
        latin = top + "/R\xe9sonance";
        twin = top + "/R\xed\xb3\xa9sonance";
        // The bytes FF and FE occur nowhere in UTF-8, so this name has two stray bytes side by
        // side, shown as two question marks.
        stray = top + "/bad\xff\xfename.Q19Preset";

        makeFolderAt (latin);
        writeFileAt (latin + "/Soft.Q19Preset", presetBytes (3.0f));
        makeFolderAt (twin);
        writeFileAt (twin + "/Soft.Q19Preset", presetBytes (9.0f));
        writeFileAt (stray, presetBytes (5.0f, "Stray bytes"));
        browser->refreshBank();
        twinBefore = twinTree();
    }

    void TearDown() override
    {
        // The comparison has to run before the base class takes the fixture down. It is an EXPECT,
        // so a touched twin is reported and the base TearDown still runs.
        EXPECT_EQ (twinTree(), twinBefore) << "the twin folder was touched";
        BankActionFixture::TearDown();
    }

    // The bank's own name for an entry: what its listing gives for these bytes.
    static juce::File entry (const std::string& path) { return juce::File (q19p::textOfName (path.c_str())); }
    // The way back from entry(). Tests compare these bytes rather than the shown text, because
    // different stray bytes all look like "?".
    static std::string bytesOf (const juce::File& file) { return q19p::bytesOfText (file.getFullPathName()); }

    // A missing twin gives an empty tree, which differs from the recorded one with its Soft
    // preset, so a twin that was moved or deleted fails the comparison as well.
    banktest::DiskTree twinTree() const { return existsAt (twin) ? treeOf (entry (twin)) : banktest::DiskTree(); }

    void showRoot() { showFolder (root); }

    std::string latin, twin, stray;
    banktest::DiskTree twinBefore;
};
} // namespace

TEST_F (NonTextName, everyEntryIsListedWithAStandInAndNamesItsExactBytes)
{
    juce::StringArray folderTexts;

    // The list shows its views above the folders, so folder i stands in row i + viewRows.
    for (int i = 0; i < lists().folders.size(); ++i)
        folderTexts.add (lists().folderRowText (i + BankLists::viewRows));

    // One question mark stands for one byte: E9 gives one, and the twin's three bytes give three,
    // since UTF-8 does not allow an encoded surrogate.
    EXPECT_TRUE (folderTexts.contains ("R?sonance"));
    EXPECT_TRUE (folderTexts.contains ("R???sonance"));

    const auto latinRow = folderIndex (entry (latin));
    ASSERT_GE (latinRow, 0);
    EXPECT_EQ (bytesOf (juce::File (lists().folders[latinRow])), latin);

    lists().selectFolder (latinRow);
    ASSERT_EQ (lists().fileRows.size(), 1);
    // The twin also holds a single Soft preset, so the count above would pass with the wrong
    // folder open. The bytes of the path decide.
    EXPECT_EQ (bytesOf (juce::File (lists().fileRows[0])), latin + "/Soft.Q19Preset");
    EXPECT_FALSE (lists().isRowFavourite (0));

    showRoot();
    const auto row = rowOf (entry (stray));
    ASSERT_GE (row, 0);
    EXPECT_FALSE (lists().isRowFavourite (row));
    // Favorites are stored as paths inside the bank, and a name that is not text has no such path.
    // The empty result is what marks the entry as impossible to star.
    EXPECT_EQ (q19p::bankPathOf (entry (stray)), "");
    EXPECT_TRUE (browser->presetHoverText (lists().fileRows[row]).startsWith ("bad??name"));

    // Painting asks each row whether it is starred, as the window does on screen.
    lists().selectFileRow (row, true);
    EXPECT_TRUE (files().createComponentSnapshot (files().getLocalBounds()).isValid());
}

TEST_F (NonTextName, foldersWhoseNamesEndInStrayBytesOpenAndPaint)
{
    const auto top = root.getFullPathName().toStdString();
    // The stray byte is the last of the name. E9 announces two more bytes and F0 three, so a
    // decoder that believed them would read past the end of the name; FF can start nothing.
    const struct
    {
        std::string name;
        const char* shown;
    } cases[] = { { "Caf\xe9", "Caf?" }, { "Z\xf0", "Z?" }, { "Y\xff", "Y?" } };

    for (const auto& c : cases)
    {
        makeFolderAt (top + "/" + c.name);
        writeFileAt (top + "/" + c.name + "/Soft.Q19Preset", presetBytes (1.0f));
    }

    browser->refreshBank();

    // Every folder as the user clicks through them; painting asks each row whether it is starred.
    for (int index = 0; index < lists().folders.size(); ++index)
    {
        lists().selectFolder (index);

        for (int row = 0; row < lists().fileRows.size(); ++row)
            EXPECT_FALSE (lists().isRowFavourite (row));

        EXPECT_TRUE (files().createComponentSnapshot (files().getLocalBounds()).isValid());
    }

    for (const auto& c : cases)
    {
        // The folder is looked up by its exact bytes after the whole list has been opened and
        // painted, so this also shows that the rows still lead to the right folders.
        const auto index = folderIndex (entry (top + "/" + c.name));
        ASSERT_GE (index, 0) << c.shown;
        EXPECT_EQ (lists().folderRowText (index + BankLists::viewRows), c.shown);

        lists().selectFolder (index);
        ASSERT_EQ (lists().fileRows.size(), 1) << c.shown;
        EXPECT_EQ (bytesOf (juce::File (lists().fileRows[0])), top + "/" + c.name + "/Soft.Q19Preset");
    }
}

TEST_F (NonTextName, loadingAndSavingWorkOnTheExactFileAndStoreReadableNames)
{
    showRoot();
    load (entry (stray));
    EXPECT_EQ (processor->getCurrentPresetName(), "bad??name");
    EXPECT_FLOAT_EQ (plain (*processor, ParamIDs::trim), 5.0f);

    setPlain (*processor, ParamIDs::trim, 7.0f);
    browser->openSavePanel (false);
    // A typed "?" is a forbidden character, yet the panel offers this name itself. Left unchanged
    // it means the loaded file, so OK writes back to the same bytes.
    EXPECT_EQ (savePanel().nameField.getText(), "bad??name");
    ok();
    EXPECT_EQ (status(), "Saved bad??name (loading will set instances to DI)");

    // The trim of 7 under the exact entry shows that the save replaced this file rather than
    // making one with real question marks in its name.
    const auto saved = readBack (entry (stray));
    EXPECT_FLOAT_EQ (saved.values.at (ParamIDs::trim), 7.0f);
    EXPECT_EQ (saved.description, "Stray bytes");
    EXPECT_EQ (q19p::loadPresetXml (entry (stray))->getChildByAttribute ("id", "qv_q19_presetname")->getStringAttribute ("value"),
               "bad??name") << "a document holds text only";

    // The session names the preset readably, and a restored session reads back.
    auto restored = freshProcessor();
    restore (*restored, stateOf (*processor));
    EXPECT_EQ (restored->getCurrentPresetName(), "bad??name");

    showFolder (entry (latin));
    browser->openSavePanel (true);
    // The new name is plain text but its folder's name is not, so the path has to be joined
    // without changing the folder's bytes.
    typeName ("New");
    ok();
    EXPECT_TRUE (status().startsWith ("Saved New")) << status();
    EXPECT_TRUE (existsAt (latin + "/New.Q19Preset"));
    EXPECT_EQ (bytesOf (processor->getCurrentPresetPath()), latin + "/New.Q19Preset");
}

TEST_F (NonTextName, renamingKeepsAnUnchangedNameAndRefusesItsStandIns)
{
    selectPreset (entry (stray));
    browser->openRename();
    EXPECT_EQ (savePanel().nameField.getText(), "bad??name");
    type (savePanel().descriptionField, "Edited");
    ok();
    EXPECT_EQ (status(), "Renamed to bad??name");
    EXPECT_EQ (readBack (entry (stray)).description, "Edited");

    selectPreset (entry (stray));
    browser->openRename();
    // One question mark fewer than the shown name, so this counts as an edited name, and its "?"
    // can no longer be matched to the bytes it stood for.
    typeName ("bad?name");
    ok();
    EXPECT_EQ (status(), "Each ? in the old name stands for a byte that is not text. Type the letters you mean in their place. "
                         "Nothing was renamed.");
    EXPECT_TRUE (existsAt (stray));

    // The refusal left the panel open, so the next name is typed without opening RENAME again.
    typeName ("Good");
    ok();
    EXPECT_EQ (status(), "Renamed to Good");
    EXPECT_FALSE (existsAt (stray));
    EXPECT_EQ (readBack (inBank ("Good.Q19Preset")).description, "Edited");

    browser->openRenameFolderPanel (entry (latin).getFullPathName());
    EXPECT_EQ (savePanel().nameField.getText(), "R?sonance");
    ok();
    EXPECT_FALSE (savePanel().isVisible()) << "an unchanged name closes the panel";
    EXPECT_TRUE (existsAt (latin));

    browser->openRenameFolderPanel (entry (latin).getFullPathName());
    // C3 A9 is the valid UTF-8 form of the letter that E9 is in Latin-1, so this rename turns the
    // folder's name into real text.
    typeName (juce::String::fromUTF8 ("R\xc3\xa9sonance"));
    ok();
    EXPECT_EQ (status(), juce::String::fromUTF8 ("Folder renamed to \"R\xc3\xa9sonance\"."));
    EXPECT_FALSE (existsAt (latin));
    EXPECT_TRUE (existsAt (root.getFullPathName().toStdString() + "/R\xc3\xa9sonance/Soft.Q19Preset"));
}

TEST_F (NonTextName, movingStarringAndSearchingWorkOrSayWhyNot)
{
    star (first);

    juce::String message;
    EXPECT_FALSE (q19p::toggleFavourite (entry (stray), message));
    EXPECT_EQ (message, "That preset cannot be starred: its name or its folder's name holds bytes that are not text (shown as ?), "
                        "which the favorites list cannot store. Rename it to star it.");
    EXPECT_EQ (q19p::loadFavourites(), juce::StringArray { "A.Q19Preset" }) << "the settings file still reads";

    browser->refreshBank();
    // movePreset takes an index into the folders, while handleDrop further down takes a list row
    // and therefore needs viewRows added.
    browser->movePreset (first.getFullPathName(), folderIndex (entry (latin)));
    EXPECT_EQ (status(), "Moved \"A\" to \"R?sonance\". ITS STAR DID NOT FOLLOW: that folder's name holds a character the favorites "
                         "list cannot store. Rename the folder and star it again.");
    EXPECT_TRUE (existsAt (latin + "/A.Q19Preset"));

    // This preset has no star to lose, so the same target folder gives a plain message.
    browser->movePreset (entry (stray).getFullPathName(), folderIndex (entry (latin)));
    EXPECT_EQ (status(), "Moved \"bad??name\" to \"R?sonance\".");
    EXPECT_TRUE (existsAt (latin + "/bad\xff\xfename.Q19Preset"));

    // A folder row is dragged as its path after "Q19FOLDER:".
    browser->handleDrop (CatListBox::folderPrefix + entry (latin).getFullPathName(), folderIndex (inBank ("Empty")) + BankLists::viewRows);
    EXPECT_TRUE (status().startsWith ("Moved folder \"R?sonance\" to \"Empty\"")) << status();
    const auto moved = root.getFullPathName().toStdString() + "/Empty/R\xe9sonance";
    EXPECT_TRUE (existsAt (moved + "/bad\xff\xfename.Q19Preset"));

    // Search reads the scanned index, so the bank is scanned again after the moves; otherwise the
    // hits could still carry the old paths.
    scanBank();
    search().setText ("bad??name", false);
    browser->runSearch();
    ASSERT_EQ (lists().fileRows.size(), 1);
    EXPECT_EQ (bytesOf (juce::File (lists().fileRows[0])), moved + "/bad\xff\xfename.Q19Preset");

    search().setText ("soft", false);
    browser->runSearch();
    EXPECT_EQ (lists().fileRows.size(), 2) << "the Soft of both folders";
}

TEST_F (NonTextName, deletingMovesTheExactEntryToTheTrashAndRecordsItsBytes)
{
    const auto trash = q19p::homeTrash().folder;

    browser->trashPreset (entry (stray).getFullPathName());
    EXPECT_EQ (status(), "Deleted (moved to the Trash).");
    EXPECT_FALSE (existsAt (stray));
    EXPECT_TRUE (existsAt (bytesOf (trash) + "/files/bad\xff\xfename.Q19Preset"));
    juce::MemoryBlock record;
    ASSERT_TRUE (q19p::readRegularFile (entry (bytesOf (trash) + "/info/bad\xff\xfename.Q19Preset.trashinfo"), 4096, record));
    // The record is text, so the stray bytes are percent-encoded: FF becomes %FF and FE becomes
    // %FE. The file in the Trash keeps them raw.
    EXPECT_TRUE (record.toString().contains ("/bad%FF%FEname.Q19Preset\n"));

    lists().folderIsTarget = true;
    browser->confirmTrashFolder (entry (latin).getFullPathName());
    EXPECT_EQ (warning().getMessage(), "Move the folder \"R?sonance\" to the Trash?\n\nIt contains 1 preset, which goes with it. "
                                       "You can put them back from the Trash.");
    warning().onOk();
    EXPECT_EQ (status(), "Folder \"R?sonance\" moved to the Trash.");
    EXPECT_FALSE (existsAt (latin));
    EXPECT_TRUE (existsAt (bytesOf (trash) + "/files/R\xe9sonance/Soft.Q19Preset"));
}

TEST_F (NonTextName, theFileManagerIsGivenTheExactPath)
{
    LaunchRecorder recorder;
    browser->handleFolderMenuChoice (4, entry (latin).getFullPathName(), true);
    ASSERT_EQ (recorder.launched.size(), 1);
    // The recorder's entry holds the path after its first "|", and the text is turned back into
    // bytes before it is compared.
    EXPECT_EQ (q19p::bytesOfText (recorder.launched[0].fromFirstOccurrenceOf ("|", false, false)), latin);
}
