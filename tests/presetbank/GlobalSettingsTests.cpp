/*
 * Checks how the program's global settings are stored, read, repaired and moved from older places.
 * Each test works in a home folder of its own, but the switches, the notice to the user and the
 * once-only start-up read belong to the process and outlast a test. Values go in through
 * writeGlobalSetting() or changeGlobalSettings(), come back through openGlobalSettings(), and
 * readProcessWideSettings() carries them into the live switches. Opening a damaged file can itself
 * set it aside and write a repaired one, so the tests record the damaged bytes first and often
 * take the notice at the end.
 */
#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/GuiSettings.h"
#include "presetbank/SettingsMigration.h"
#include "support/AudioThreadGuard.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace
{
// Each test gets a home of its own; the bank root, fixed for the process, is computed first so
// that it stays in the home every other test uses.
class GlobalSettings : public ::testing::Test
{
protected:
    GlobalSettings() { q19p::getBankRoot(); }

    // ASSERT_TRUE leaves the function without a value, so a helper that uses it has to return
    // void; the calling test carries on after a failure.
    void storeRaw (const juce::String& key, const juce::String& value)
    {
        ASSERT_TRUE (writeGlobalSetting (key, value));
    }

    // The bytes of a regular file (never a blocking read).
    static juce::MemoryBlock contentsOf (const juce::File& file)
    {
        // The limit of 1 << 30 bytes, one GiB, is far above the size of the files read here.
        juce::MemoryBlock bytes;
        EXPECT_EQ (q19p::readFileStart (file, 1 << 30, bytes).outcome, q19p::FileStartRead::Outcome::read) << file.getFullPathName();
        return bytes;
    }

    // Copies are numbered from 1 and stand in the same folder as the settings file.
    static juce::File damagedCopy (int number = 1)
    {
        return globalSettingsFile().getSiblingFile (damagedSettingsFileName (globalSettingsFile(), number));
    }

    juce::File config (const juce::String& relative) const
    {
        // Built from the test's own home, so an expected path does not depend on the code being
        // checked.
        return juce::File (home.path()).getChildFile (".config").getChildFile (relative);
    }

    static void writeText (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    TestHome home;
};
} // namespace

TEST_F (GlobalSettings, fileLivesInTheApplicationDataFolder)
{
    const auto options = makeGlobalSettingsOptions();
    EXPECT_EQ (options.applicationName, "Q19 Zarith_Globals");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.folderName, "Orvane/Q19 Zarith/Settings");
    EXPECT_EQ (options.millisecondsBeforeSaving, 200);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);
    EXPECT_FALSE (options.commonToAllUsers);

    EXPECT_EQ (globalSettingsFile(), config ("Orvane/Q19 Zarith/Settings/Q19 Zarith_Globals.settings"));
    // Asking for the path must leave the disk alone; even the topmost folder of it may not appear.
    EXPECT_FALSE (config ("Orvane").exists()) << "computing the path creates nothing";
}

TEST_F (GlobalSettings, writesAreSavedAtOnceAsJuceProperties)
{
    ASSERT_TRUE (writeGlobalSetting (SettingsKeys::eco, 2));
    // Parsed straight after the write: the delay of 200 ms in the options must not hold back the
    // saving.
    const auto document = juce::parseXML (globalSettingsFile());
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "PROPERTIES");
    EXPECT_EQ (document->getChildByAttribute ("name", "eco_on")->getStringAttribute ("val"), "2");
    EXPECT_EQ (openGlobalSettings()->getIntValue (SettingsKeys::eco), 2);
}

// A juce::PropertiesFile with unsaved changes writes itself out when destroyed. If a reader did
// so, its older copy would wipe out what was written after it was opened.
TEST_F (GlobalSettings, aReaderNeverWritesTheFileNotEvenOverALaterLockedWrite)
{
    storeRaw (SettingsKeys::eco, "1");
    juce::String bytes;
    juce::int64 lastWrite = 0;

    {
        const auto reader = openGlobalSettings();
        // Written after the reader was opened, so the reader's copy does not hold this value.
        storeRaw (SettingsKeys::wheel, "0");
        bytes = globalSettingsFile().loadFileAsString();
        lastWrite = q19p::lastWriteTimeMs (globalSettingsFile());

        EXPECT_EQ (reader->getIntValue (SettingsKeys::eco), 1);
        // Marks the reader as changed just before the end of the scope destroys it, the moment at
        // which a saving reader would write.
        reader->setValue ("scratch", 1);
    }

    EXPECT_EQ (globalSettingsFile().loadFileAsString(), bytes);
    // The time is compared as well, since writing the same bytes again would escape the check
    // above.
    EXPECT_EQ (q19p::lastWriteTimeMs (globalSettingsFile()), lastWrite);
    EXPECT_EQ (openGlobalSettings()->getIntValue (SettingsKeys::wheel, 1), 0) << "the locked write is kept";
}

TEST_F (GlobalSettings, storedValuesMapToTheirAllowedRange)
{
    // The mode accepts 0 to 2 and falls back to 0, the help line is on for 1 alone, and the wheel
    // is on for any number but 0. "abc" reads as the number 0, so it turns the wheel off and does
    // not give its default of on.
    const std::tuple<const char*, int, int, int> cases[] = { // text, eco, tooltip, wheel
        { "0", 0, 0, 0 }, { "1", 1, 1, 1 }, { "2", 2, 0, 1 }, { "3", 0, 0, 1 }, { "-1", 0, 0, 1 }, { "abc", 0, 0, 0 },
        { "7", 0, 0, 1 },
    };

    for (const auto& [text, eco, tooltip, wheel] : cases)
    {
        for (const auto* key : { SettingsKeys::eco, SettingsKeys::tooltip, SettingsKeys::wheel })
            storeRaw (key, text);

        // Needed after each change, since storing a key directly does not touch the live switches.
        readProcessWideSettings();
        EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), eco) << text;
        EXPECT_EQ ((int) GuiSettings::helpLineEnabled(), tooltip) << text;
        EXPECT_EQ ((int) GuiSettings::wheelEnabled(), wheel) << text;
    }
}

TEST_F (GlobalSettings, missingOrUnreadableFilesGiveTheDefaults)
{
    readProcessWideSettings();
    EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), 0);
    EXPECT_EQ ((int) GuiSettings::helpLineEnabled(), 0);
    EXPECT_EQ ((int) GuiSettings::wheelEnabled(), 1);

    // The value is an entity declared in the document. Expanded to "b" it would read as the number
    // 0 and turn the wheel off, so a wheel that stays on shows that it was not taken as a value.
    writeText (globalSettingsFile(), "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]>"
                                     "<PROPERTIES><VALUE name=\"wheel_on\" val=\"&a;\"/></PROPERTIES>");
    // Kept now, because the write below puts a new file at this name.
    const auto hostile = contentsOf (globalSettingsFile());
    readProcessWideSettings();
    EXPECT_EQ ((int) GuiSettings::wheelEnabled(), 1);
    EXPECT_TRUE (writeGlobalSetting (SettingsKeys::eco, 1));
    EXPECT_EQ (contentsOf (damagedCopy()), hostile) << "a file not read whole is set aside before it is written over";
    // The notice belongs to the process; taking it here keeps it from turning up in a later test.
    takeSettingsNotice();
}

// Each of these is set aside whole: what is whole of it, the first value, is kept.
TEST_F (GlobalSettings, hostileFilesAreReadInOnePassAndSetAsideWhole)
{
    // The wheel is on by default, so reading 0 proves that the value came from the file. The root
    // element is left open for each case to continue.
    const std::string start = "<PROPERTIES><VALUE name=\"wheel_on\" val=\"0\"/>";
    std::string deep = start;
    // Nothing closes these, so a parser that calls itself for each level would go a million calls
    // deep and could exhaust the stack.
    for (int i = 0; i < 1000000; ++i)
        deep += "< a>";

    // In the last one \xc3 opens a two-byte UTF-8 character, but "<" follows where its second byte
    // belongs.
    const std::pair<const char*, std::string> files[] = {
        { "nested a million deep", deep },
        { "a reference cut off at the end", start + "<x>&#x" },
        { "a processing instruction before text", start + "<?pi?>text</PROPERTIES>" },
        { "broken UTF-8", start + "\xc3</PROPERTIES>" },
    };

    for (const auto& [what, text] : files)
    {
        // Compared and written as bytes, since the broken UTF-8 must reach the file unchanged.
        const auto bytes = juce::MemoryBlock (text.data(), text.size());
        // Clears away the copy of the case before, so this one is number 1 again.
        globalSettingsFile().getParentDirectory().deleteRecursively();
        ASSERT_TRUE (globalSettingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (globalSettingsFile().replaceWithData (bytes.getData(), bytes.getSize()));

        readProcessWideSettings();
        EXPECT_EQ ((int) GuiSettings::wheelEnabled(), 0) << what;
        EXPECT_TRUE (writeGlobalSetting (SettingsKeys::eco, 1)) << what;
        EXPECT_EQ (contentsOf (damagedCopy()), bytes) << what;
        EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::wheel), "0") << what;
        takeSettingsNotice();
    }
}

// JUCE's parser copies a value's whole text again for every line break in it, which made a list of
// 20,000 stars take seconds at every reading; read in one pass, a longer list costs no more steps.
TEST_F (GlobalSettings, aLongListIsReadWithoutCopyingItsTextForEveryLine)
{
    // Stores a list of the given length and returns how many allocations opening the settings and
    // fetching the list take.
    const auto allocationsToRead = [this] (int lines)
    {
        juce::StringArray list;

        for (int i = 0; i < lines; ++i)
            list.add ("Big/Preset " + juce::String (i) + ".Q19Preset");

        const auto stored = list.joinIntoString ("\n");
        storeRaw (SettingsKeys::favourites, stored);
        juce::String read;
        std::size_t allocations = 0;

        {
            // The inner scope confines the count to the reading; building the list and comparing
            // the result stay outside it.
            const AudioThreadGuard counted;
            read = openGlobalSettings()->getValue (SettingsKeys::favourites);
            allocations = counted.allocations();
        }

        EXPECT_EQ (read, stored);
        return allocations;
    };

    const auto few = allocationsToRead (500);
    const auto many = allocationsToRead (8000);
    // Sixteen times the lines may cost fewer than 50 further allocations. Even one allocation per
    // line would add 7,500 and fail.
    EXPECT_LT (many, few + 50) << "allocations for 500 lines: " << few << ", for 8,000: " << many;
}

namespace
{
// The settings of a user with many stars as the program writes them: a switch before the list of
// stars and one after it.
struct ManyStars
{
    // Goes through the program's own writer and then reads the file back, so the spans below are
    // measured in the text as it is really written.
    explicit ManyStars (int count)
    {
        for (int i = 0; i < count; ++i)
            stars.add ("Big/Preset " + juce::String (i) + ".Q19Preset");

        EXPECT_TRUE (changeGlobalSettings ([this] (juce::PropertySet& settings)
        {
            settings.setValue (SettingsKeys::eco, 2);
            settings.setValue (SettingsKeys::favourites, stars.joinIntoString ("\n"));
            settings.setValue (SettingsKeys::wheel, "0");
        }));

        juce::MemoryBlock bytes;
        q19p::readFileStart (globalSettingsFile(), 1 << 30, bytes);
        text = bytes.toString().toStdString();
    }

    // Where the bytes of a value element lie in the text, and of each star the bytes from the end of
    // the line before it to the end of its own line break (the value's closing for the last one):
    // damage in there makes it no whole line.
    using Span = std::pair<size_t, size_t>;

    // The span runs from the start of the element to just past its "/>", whose two characters the
    // 2 adds. The end is exclusive, as in all spans here.
    Span elementOf (const std::string& name) const
    {
        const auto start = text.find ("<VALUE name=\"" + name + "\"");
        return { start, text.find ("/>", start) + 2 };
    }

    // Walks the list once from front to back, each search starting where the last line ended, so
    // the spans come out in the order of the stars.
    std::vector<Span> starLines() const
    {
        std::vector<Span> lines;
        // The 5 steps over the characters of val=" to the first star.
        auto lineStart = text.find ("val=\"", elementOf (SettingsKeys::favourites).first) + 5;

        for (int i = 0; i < stars.size(); ++i)
        {
            const auto name = stars[i].toStdString();
            // A line break is written as "&#10;", five characters; the last star is followed by
            // the three that close the element. With a first name of 22 characters at offset 100
            // the span is 100 to 127.
            const auto end = text.find (i + 1 < stars.size() ? name + "&#10;" : name + "\"/>", lineStart) + name.size()
                           + (i + 1 < stars.size() ? 5 : 3);
            lines.emplace_back (lineStart, end);
            // Steps back over the break, so neighbouring spans share it: after a span of 100 to
            // 127 the next starts at 122. Damage inside a break therefore spoils the stars on both
            // sides.
            lineStart = end - (i + 1 < stars.size() ? 5 : 0);
        }

        return lines;
    }

    juce::StringArray stars;
    std::string text;
};

// A way a settings file is found damaged: the bytes made from the whole text (or, without them, an
// entry made in its place), and whether the damage reaches into a span of the whole text.
struct Damage
{
    // Exactly one of bytes and entry is set in each row, and the test chooses by whether bytes is
    // empty. The last member must judge by positions in the undamaged text.
    const char* what;
    std::function<std::string (const std::string&)> bytes;
    std::function<void (const juce::File&)> entry;
    std::function<bool (const std::string&, ManyStars::Span)> spoils;
};

// Goes round the settings writer, which would put a whole file in place.
void writeSettingsBytes (const std::string& bytes)
{
    ASSERT_TRUE (globalSettingsFile().replaceWithData (bytes.data(), bytes.size()));
}

// Keeps the first part of the text. A span survives only if it ends at or before the cut: with
// 1,000 bytes and a part of 0.125 the cut is at 125, so a span ending at 125 is kept and one
// ending at 126 is lost.
Damage cutAt (const char* what, double part)
{
    const auto end = [part] (const std::string& text) { return (size_t) ((double) text.size() * part); };
    return { what, [end] (const std::string& text) { return text.substr (0, end (text)); }, {},
             [end] (const std::string& text, ManyStars::Span span) { return span.second > end (text); } };
}

juce::StringArray linesOf (const juce::String& list)
{
    auto lines = juce::StringArray::fromLines (list);
    // Removes empty lines, so a missing list compares equal to an empty one.
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

// A settings file left damaged (a full disk, a crash outside the program, a broken copy) keeps every
// star whose line is whole and every other value that is whole, and is set aside in the settings
// folder before the file is written anew; the user is told what was kept and where the copy is.
TEST_F (GlobalSettings, aDamagedFileKeepsWhatIsWholeAndIsSetAsideBeforeAnythingIsWritten)
{
    // One byte more than 16 MiB, or 16,777,217. The case pads the text with line breaks up to this
    // size, so no value is damaged and everything must be kept.
    constexpr size_t overTheCap = 16 * 1048576 + 1;
    const auto everything = [] (const std::string&, ManyStars::Span) { return true; };
    const auto nothing = [] (const std::string&, ManyStars::Span) { return false; };

    const Damage damages[] = {
        cutAt ("cut at an eighth", 0.125),
        cutAt ("cut in half", 0.5),
        cutAt ("cut at seven eighths", 0.875),
        { "a NUL inside", [] (std::string text) { text[text.size() / 2] = 0; return text; }, {},
          [] (const std::string& text, ManyStars::Span span) { return span.first <= text.size() / 2 && text.size() / 2 < span.second; } },
        { "zero-filled", [] (const std::string& text) { return std::string (text.size(), '\0'); }, {}, everything },
        { "over the size a settings file may have", [] (const std::string& text) { return text + std::string (overTheCap - text.size(), '\n'); },
          {}, nothing },
        { "a FIFO", {}, [] (const juce::File& file) { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); }, everything },
        { "a link to a device", {}, [] (const juce::File& file) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true)); },
          everything },
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.what);
        // Starts each case with an empty folder, so the damaged copy gets number 1 and a number 2
        // would mean a second setting aside.
        globalSettingsFile().getParentDirectory().deleteRecursively();
        const ManyStars written (2000);
        // The name has to be free before an entry is made there, as mkfifo() fails on one that
        // exists.
        globalSettingsFile().deleteFile();

        if (damage.bytes)
            writeSettingsBytes (damage.bytes (written.text));
        else
            damage.entry (globalSettingsFile());

        // Taken before anything opens the settings, because opening moves this entry away. It
        // describes the FIFO or the link itself, not what a link leads to.
        const auto damagedEntry = q19p::inspectEntryItself (globalSettingsFile());
        juce::MemoryBlock damagedBytes;
        // The outcome goes unchecked, as a FIFO and a link to a device are not files to read
        // whole; the copy is read the same way below and compared with this.
        q19p::readFileStart (globalSettingsFile(), 1 << 30, damagedBytes);

        juce::StringArray expectedStars;
        const auto lines = written.starLines();

        // What should survive is worked out from the whole text and the place of the damage,
        // without using the reader under test.
        for (int i = 0; i < written.stars.size(); ++i)
            if (! damage.spoils (written.text, lines[(size_t) i]))
                expectedStars.add (written.stars[i]);

        const auto ecoKept = ! damage.spoils (written.text, written.elementOf (SettingsKeys::eco));
        const auto wheelKept = ! damage.spoils (written.text, written.elementOf (SettingsKeys::wheel));

        // This one call reads what is whole, sets the damaged entry aside and writes the repaired
        // file; the checks below look at each of these.
        const auto read = openGlobalSettings();
        EXPECT_EQ (linesOf (read->getValue (SettingsKeys::favourites)), expectedStars);
        // A lost value must be absent, which reads as an empty text, and not replaced by a
        // default.
        EXPECT_EQ (read->getValue (SettingsKeys::eco), ecoKept ? "2" : "");
        EXPECT_EQ (read->getValue (SettingsKeys::wheel), wheelKept ? "0" : "");

        // The damaged entry is beside the file as it was: its bytes, or the FIFO or the link itself.
        const auto aside = q19p::inspectEntryItself (damagedCopy());
        EXPECT_TRUE (aside.exists);
        // The same inode shows that the entry was renamed and not copied, which is also what lets
        // a FIFO or a link be kept as it is.
        EXPECT_EQ (aside.inode, damagedEntry.inode);
        EXPECT_EQ (aside.size, damagedEntry.size);
        juce::MemoryBlock asideBytes;
        q19p::readFileStart (damagedCopy(), 1 << 30, asideBytes);
        EXPECT_TRUE (asideBytes == damagedBytes);

        // The file is whole again and holds what was kept; reading it again sets nothing more aside.
        EXPECT_EQ (openGlobalSettings()->getAllProperties(), read->getAllProperties());
        // A second copy would mean that the repaired file was itself taken for damaged.
        EXPECT_FALSE (q19p::somethingExistsAt (damagedCopy (2)));

        // Counts the kept switches. Cut in half, for example, the file still has the one before
        // the list and has lost the one after it.
        const auto others = (ecoKept ? 1 : 0) + (wheelKept ? 1 : 0);
        const auto notice = takeSettingsNotice();
        EXPECT_TRUE (notice.startsWith ("The settings file was damaged.")) << notice;
        EXPECT_TRUE (notice.endsWith ("The damaged file is kept as \"" + damagedCopy().getFullPathName() + "\".")) << notice;

        if (expectedStars.isEmpty() && others == 0)
            EXPECT_TRUE (notice.contains ("Nothing in it could be read")) << notice;
        else if (! expectedStars.isEmpty())
            EXPECT_TRUE (notice.contains ("kept: " + juce::String (expectedStars.size()) + " favorites")) << notice;
        else
            EXPECT_TRUE (notice.contains ("kept: " + juce::String (others) + " setting")) << notice;

        // A star click then saves.
        EXPECT_TRUE (changeGlobalSettings ([] (juce::PropertySet& settings) { settings.setValue (SettingsKeys::favourites, "Pads/Warm.Q19Preset"); }));
    }
}

// JUCE's parser copies a value's whole text again at each line break in it: a damaged file, which
// is no longer in the written form, is still read in one pass, and reading one of eight times the
// stars asks for about eight times the memory, not sixty-four.
TEST_F (GlobalSettings, aDamagedFileIsReadAtACostThatGrowsWithItsLength)
{
    // Writes a list of the given length, damages it and returns the bytes allocated while it is
    // opened, which includes setting it aside and writing it anew.
    const auto bytesToRead = [] (int stars)
    {
        globalSettingsFile().getParentDirectory().deleteRecursively();
        const ManyStars written (stars);
        // A cut at seven eighths makes the file damaged but leaves well over half of the stars, so
        // the reader still has a long list to go through.
        writeSettingsBytes (written.text.substr (0, written.text.size() * 7 / 8));
        std::size_t bytes = 0;

        {
            const AudioThreadGuard counted;
            // The check on the number of lines makes sure that the cost measured is that of real
            // reading, not of giving up early.
            EXPECT_GT (juce::StringArray::fromLines (openGlobalSettings()->getValue (SettingsKeys::favourites)).size(), stars / 2);
            bytes = counted.allocatedBytes();
        }

        takeSettingsNotice();
        return bytes;
    };

    const auto few = bytesToRead (1000);
    const auto many = bytesToRead (8000);
    // Cost in step with the length gives a factor of about 8, and 12 leaves room for fixed costs
    // and growing buffers. A copy per line would come near 64.
    EXPECT_LT (many, 12 * few) << "bytes asked for to read 1,000 stars: " << few << ", 8,000: " << many;
}

TEST_F (GlobalSettings, aSecondDamagedFileIsSetAsideBesideTheFirstNeverOverIt)
{
    // Broken off inside the name of the second value, so only the first is whole.
    writeText (globalSettingsFile(), "<PROPERTIES><VALUE name=\"eco_on\" val=\"1\"/><VALUE name=\"wh");
    const auto first = contentsOf (globalSettingsFile());
    // Opening sets the first damaged file aside as copy 1 and puts a whole one in its place, which
    // the next write then damages again.
    EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::eco), "1");

    writeText (globalSettingsFile(), "<PROPERTIES><VALUE name=\"eco_on\" val=\"2\"/><VALUE name=\"wh");
    const auto second = contentsOf (globalSettingsFile());
    EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::eco), "2");

    EXPECT_EQ (contentsOf (damagedCopy (1)), first);
    EXPECT_EQ (contentsOf (damagedCopy (2)), second);
    // Each damaged file gives one copy, so two files must not use up a third number.
    EXPECT_FALSE (q19p::somethingExistsAt (damagedCopy (3)));
    takeSettingsNotice();
}

// However often a damaged file is read or changed, the user hears of it once; once more only when
// a file that could not be set aside at first is set aside later.
TEST_F (GlobalSettings, theUserIsToldOncePerDamagedFile)
{
    // Drops a notice that an earlier test may have left, since it would spoil the checks below.
    takeSettingsNotice();
    writeText (globalSettingsFile(), "<PROPERTIES><VALUE name=\"eco_on\" val=\"1\"/><VALUE name=\"wh");
    openGlobalSettings();
    EXPECT_TRUE (hasSettingsNotice());
    EXPECT_TRUE (takeSettingsNotice().startsWith ("The settings file was damaged."));

    // The file was repaired by the first opening, so reading and writing it now are ordinary and
    // give no new notice.
    openGlobalSettings();
    EXPECT_TRUE (writeGlobalSetting (SettingsKeys::wheel, 0));
    EXPECT_FALSE (hasSettingsNotice());

    // A damaged file that is read-only is not set aside.
    writeText (globalSettingsFile(), "<PROPERTIES><VALUE name=\"eco_on\" val=\"2\"/><VALUE name=\"wh");
    ASSERT_TRUE (globalSettingsFile().setReadOnly (true));

    // Each opening reads the damaged file afresh, as it stays in place; its whole value must be
    // available all the same.
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::eco), "2");

    // Saving is refused while the damaged file cannot be set aside, since writing over it would
    // destroy what could not be read.
    EXPECT_FALSE (writeGlobalSetting (SettingsKeys::wheel, 1));
    // Three openings and a refused write have left a single notice. The one setting is the mode;
    // the second value is cut off.
    EXPECT_EQ (takeSettingsNotice(), "The settings file is damaged, and nothing can be saved in it until it is set aside, which failed: "
                                     "the settings file is read-only. Read from it for now: 1 setting.");

    // Failing again for the same file is no news to the user.
    EXPECT_FALSE (writeGlobalSetting (SettingsKeys::wheel, 1));
    EXPECT_FALSE (hasSettingsNotice());

    // With the file writable the same write first sets it aside. Copy 1 belongs to the first
    // damaged file of this test, so this becomes copy 2.
    globalSettingsFile().setReadOnly (false);
    EXPECT_TRUE (writeGlobalSetting (SettingsKeys::wheel, 1));
    EXPECT_EQ (takeSettingsNotice(), "The settings file was damaged. What was whole of it is kept: 1 setting. The damaged file is kept as \""
                                         + damagedCopy (2).getFullPathName() + "\".");
    // Writing the wheel must not lose the mode that was read from the damaged file.
    EXPECT_EQ (openGlobalSettings()->getValue (SettingsKeys::eco), "2");
}

TEST_F (GlobalSettings, startupReadsHappenOncePerProcess)
{
    // An earlier test in the same process may already have used up the one reading, so the values
    // found here are recorded and not assumed.
    initialiseGlobalSettingsOnce();
    const auto eco = ProcessSettings::defaultEcoMode.load();
    const auto wheel = (int) GuiSettings::wheelEnabled();

    // Stores values that differ from the live ones, for example 1 where the mode is 2. A second
    // reading would then be sure to show.
    storeRaw (SettingsKeys::eco, eco == 2 ? "1" : "2");
    storeRaw (SettingsKeys::wheel, wheel == 0 ? "1" : "0");
    initialiseGlobalSettingsOnce();

    EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), eco);
    EXPECT_EQ ((int) GuiSettings::wheelEnabled(), wheel);
}

TEST_F (GlobalSettings, editorSwitchesActAtOnceAndAreWrittenBackBesideOtherKeys)
{
    // Stands for the other keys: changing a switch must leave it as it is.
    storeRaw (SettingsKeys::favourites, "Keep/Me.Q19Preset");
    readProcessWideSettings();

    // The two switches are set to opposite values in both passes, so mixing up their keys would
    // show.
    for (const bool on : { true, false })
    {
        EXPECT_TRUE (GuiSettings::setHelpLineEnabled (on));
        EXPECT_TRUE (GuiSettings::setWheelEnabled (! on));
        EXPECT_EQ (GuiSettings::helpLineEnabled(), on);
        EXPECT_EQ (GuiSettings::wheelEnabled(), ! on);

        // Opened anew each time, as an opened set of settings does not follow later writes.
        const auto stored = openGlobalSettings();
        EXPECT_EQ (stored->getValue (SettingsKeys::tooltip), on ? "1" : "0");
        EXPECT_EQ (stored->getValue (SettingsKeys::wheel), on ? "0" : "1");
        EXPECT_EQ (stored->getValue (SettingsKeys::favourites), "Keep/Me.Q19Preset");

        // Reading the file back must give the same switches, so storing and reading agree on what
        // 0 and 1 mean.
        readProcessWideSettings();
        EXPECT_EQ (GuiSettings::helpLineEnabled(), on) << "a later process reads what was written";
        EXPECT_EQ (GuiSettings::wheelEnabled(), ! on);
    }
}

TEST_F (GlobalSettings, aSwitchThatCannotBeStoredStillActs)
{
    storeRaw (SettingsKeys::wheel, "1");
    readProcessWideSettings();
    const auto bytes = contentsOf (globalSettingsFile());
    // Makes the saving fail while the switch in memory can still change.
    ASSERT_TRUE (globalSettingsFile().setReadOnly (true));

    // The result tells only whether the switch was stored; the switch itself has changed either
    // way.
    EXPECT_FALSE (GuiSettings::setWheelEnabled (false));
    EXPECT_FALSE (GuiSettings::wheelEnabled());
    EXPECT_EQ (contentsOf (globalSettingsFile()), bytes);
    globalSettingsFile().setReadOnly (false);
}

// Each change reads a number and writes it back one higher. If two changes could overlap, both
// might read the same number and one step would be lost.
TEST_F (GlobalSettings, changesOfManyThreadsAtOnceAreAllKept)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t, &failures]
        {
            for (int i = 0; i < 10; ++i)
            {
                const auto saved = changeGlobalSettings ([&] (juce::PropertySet& s)
                {
                    s.setValue ("count", s.getIntValue ("count") + 1);
                    // A key per thread, written together with the shared count in one change.
                    s.setValue ("t" + juce::String (t), i);
                });
                // Counted in an atomic and checked after the join, so the threads need no
                // assertions of their own.
                failures += saved ? 0 : 1;
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);
    // Four threads with ten changes each; a smaller number would mean that a change was
    // overwritten by another.
    EXPECT_EQ (openGlobalSettings()->getIntValue ("count"), 40);
}

TEST_F (GlobalSettings, migrationMovesOlderFilesWithoutReplacingAny)
{
    // The folder the files should end up in; the older places are the two folders above it.
    const auto current = globalSettingsFile().getParentDirectory();
    // Two older files share this name. The one in the nearer folder must win, and the other must
    // stay where it is and not replace it.
    writeText (config ("Orvane/Q19 Zarith/Q19 Zarith_Globals.settings"), "first");
    writeText (config ("Orvane/Q19 Zarith_Globals.settings"), "second");
    // This name is already taken in the current folder, so the older file may not move.
    writeText (config ("Orvane/Q19 Zarith_Window.settings"), "window");
    // Neither this name, which lacks the underscore, nor the file in a sub-folder below is to be
    // picked up.
    writeText (config ("Orvane/Q19 Zarith Globals.settings"), "blank instead of underscore");
    writeText (config ("Orvane/Sub/Q19 Zarith_Sub.settings"), "in a sub-folder");
    writeText (current.getChildFile ("Q19 Zarith_Window.settings"), "already here");

    migrateLegacySettingsFiles();

    EXPECT_EQ (current.getChildFile ("Q19 Zarith_Globals.settings").loadFileAsString(), "first");
    // The old name is gone, which shows a move and not a copy.
    EXPECT_FALSE (config ("Orvane/Q19 Zarith/Q19 Zarith_Globals.settings").exists());
    EXPECT_EQ (config ("Orvane/Q19 Zarith_Globals.settings").loadFileAsString(), "second");
    EXPECT_EQ (config ("Orvane/Q19 Zarith_Window.settings").loadFileAsString(), "window");
    EXPECT_EQ (current.getChildFile ("Q19 Zarith_Window.settings").loadFileAsString(), "already here");
    EXPECT_TRUE (config ("Orvane/Q19 Zarith Globals.settings").exists());
    EXPECT_TRUE (config ("Orvane/Sub/Q19 Zarith_Sub.settings").exists());
    EXPECT_FALSE (current.getChildFile ("Q19 Zarith_Sub.settings").exists());
}

TEST_F (GlobalSettings, migrationCreatesTheCurrentFolderOnlyWhenSomethingMoves)
{
    // A file that is no settings file gives the migration nothing to do, so the current folder
    // must not appear either.
    writeText (config ("Orvane/notes.txt"), "not a settings file");
    migrateLegacySettingsFiles();
    EXPECT_FALSE (globalSettingsFile().getParentDirectory().exists());

    // Migration can run again in the same process: now that there is a file to move, the folder is
    // created for it.
    writeText (config ("Orvane/Q19 Zarith_Globals.settings"), "old");
    migrateLegacySettingsFiles();
    EXPECT_EQ (globalSettingsFile().loadFileAsString(), "old");
}
