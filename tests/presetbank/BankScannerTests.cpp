/*
 * Runs the bank scanner's background passes against a real folder and checks what is reported when
 * their results are adopted. A pass reads the bank on its own thread, and its adoption arrives
 * through the message loop, so the tests have to run messages to receive it. Whether the bank
 * counts as changed is measured against the last noted re-read or own write, which is why most
 * tests begin with reRead.
 */
#include "presetbank/BankIndexSupport.h"

#include "presetbank/BankScanner.h"
#include "presetbank/PresetFile.h"
#include "support/WaitUntil.h"

#include <optional>

using namespace banktest;

namespace
{
class BankScannerPasses : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        writePreset (inBank ("Start.Q19Preset"), "start");
        scanner = std::make_unique<q19p::BankScanner> (root);
        scanner->onPassAdopted = [this] (const q19p::BankScanner::Adoption& adoption) { adopted = adoption; };
    }

    void TearDown() override
    {
        // The scanner goes before the base fixture is torn down, so no pass is left running and
        // its callback cannot reach a fixture that is gone.
        scanner.reset();
        BankFixture::TearDown();
    }

    // Runs one pass to its end and returns what its adoption said. The thread of the last pass may
    // still be on its way out after its result arrived: no pass starts until it has ended.
    q19p::BankScanner::Adoption pass()
    {
        // An adoption left from the pass before would end the wait at once and be returned as the
        // new one.
        adopted.reset();
        EXPECT_TRUE (waitUntil ([this] { return ! scanner->isPassRunning(); }));
        EXPECT_TRUE (scanner->startPass());
        return awaitAdoption();
    }

    q19p::BankScanner::Adoption awaitAdoption()
    {
        EXPECT_TRUE (runMessagesUntil ([this] { return adopted.has_value(); })) << "the pass never arrived";
        // A failed expectation does not end the function, so after a timeout an empty adoption is
        // returned instead of reading an optional without a value.
        return adopted.value_or (q19p::BankScanner::Adoption {});
    }

    // What a browser does after re-reading its lists.
    void reRead() { scanner->noteBankReRead(); }

    std::unique_ptr<q19p::BankScanner> scanner;
    std::optional<q19p::BankScanner::Adoption> adopted;
};

TEST_F (BankScannerPasses, OutsideChangesAreReportedButThePluginsOwnWritesAreNot)
{
    reRead();
    auto adoption = pass();
    EXPECT_TRUE (adoption.installed);
    EXPECT_FALSE (adoption.bankChanged);
    ASSERT_NE (scanner->getBankIndex(), nullptr);
    EXPECT_EQ (scanner->getBankIndex()->entries.size(), 1u);

    PresetData own;
    own.name = "Own";
    ASSERT_TRUE (q19p::writePresetFile (inBank ("Mine/Own.Q19Preset"), own, nullptr, {}, true));
    // The note follows the write and takes the new file into what the scanner regards as known.
    // The copy made further down gets no such note and is reported.
    scanner->noteOwnWrite();
    adoption = pass();
    EXPECT_FALSE (adoption.bankChanged) << "our own save is no change on disk";
    EXPECT_EQ (scanner->getBankIndex()->entries.size(), 2u);

    writePreset (inBank ("Theirs.Q19Preset"), "copied in by the file manager");
    adoption = pass();
    EXPECT_TRUE (adoption.bankChanged);
    EXPECT_EQ (adoption.fingerprint, q19p::bankFingerprint (root));
    EXPECT_NE (scanner->getBankIndex()->find (inBank ("Theirs.Q19Preset").getFullPathName()), nullptr);

    // Reporting a change does not settle it. The flag stays set from pass to pass until a re-read
    // is noted.
    adoption = pass();
    EXPECT_TRUE (adoption.bankChanged) << "still reported while the browser could not re-read";

    reRead();
    EXPECT_FALSE (pass().bankChanged);
}

TEST_F (BankScannerPasses, APassThatWasRunningDuringAReReadOrAnExclusionUndoesNeitherOfThem)
{
    reRead();
    writePreset (inBank ("Changed meanwhile.Q19Preset"));

    adopted.reset();
    // The pass is started directly and not through pass(), because the exclusion and the re-read
    // must fall between its start and its adoption. No messages run in between, so the adoption
    // cannot come first.
    ASSERT_TRUE (scanner->startPass());
    scanner->excludePath (inBank ("Start.Q19Preset").getFullPathName());
    reRead();
    auto adoption = awaitAdoption();
    EXPECT_TRUE (adoption.installed);
    EXPECT_FALSE (adoption.bankChanged) << "the lists were re-read after the pass began";
    EXPECT_FALSE (adoption.exclusionsCleared);
    EXPECT_TRUE (scanner->isExcluded (inBank ("Start.Q19Preset").getFullPathName()));

    // This pass began after the exclusion, so its snapshot already reflects the excluded path's
    // state and the exclusion can go.
    adoption = pass();
    EXPECT_TRUE (adoption.exclusionsCleared);
    EXPECT_FALSE (scanner->isExcluded (inBank ("Start.Q19Preset").getFullPathName()));
}

TEST_F (BankScannerPasses, ABankRootDeletedFromOutsideIsReportedAndTheLastSnapshotStays)
{
    reRead();
    pass();
    const auto before = scanner->getBankIndex();
    root.deleteRecursively();

    const auto adoption = pass();
    EXPECT_FALSE (adoption.installed);
    EXPECT_EQ (adoption.fingerprint, 0);
    EXPECT_TRUE (adoption.bankChanged);
    // The same snapshot object stays in place, so a search still has something to work on. A
    // fingerprint of 0 stands for a bank that cannot be found.
    EXPECT_EQ (scanner->getBankIndex(), before);
    EXPECT_FALSE (root.exists()) << "a pass never creates the bank";
}

TEST_F (BankScannerPasses, ANoBankScannerFindsNothingAndCreatesNothing)
{
    q19p::BankScanner noBank ({});
    std::optional<q19p::BankScanner::Adoption> result;
    noBank.onPassAdopted = [&result] (const auto& adoption) { result = adoption; };
    ASSERT_TRUE (noBank.startPass());

    ASSERT_TRUE (runMessagesUntil ([&result] { return result.has_value(); }));

    EXPECT_FALSE (result->installed);
    EXPECT_EQ (result->fingerprint, 0);
    EXPECT_EQ (q19p::bankFingerprint ({}), 0);
}

TEST_F (BankScannerPasses, DestroyingTheScannerStopsItsPassAndNothingArrivesAfterwards)
{
    // Three thousand presets give a pass enough work to be still under way when its scanner is
    // destroyed.
    for (int i = 0; i < 3000; ++i)
        writePreset (inBank ("Many/P" + juce::String (i) + ".Q19Preset"), "many", "t");

    bool delivered = false;

    for (int round = 0; round < 5; ++round)
    {
        {
            q19p::BankScanner shortLived (root);
            shortLived.onPassAdopted = [&delivered] (const auto&) { delivered = true; };
            ASSERT_TRUE (shortLived.startPass());
            // Waits of 0 to 4 milliseconds let the destruction meet the pass at different points.
            juce::Thread::sleep (round);
        }

        // No messages ran while the scanner lived, so a result it had already posted would be
        // delivered here, after its end.
        dispatchPendingMessages();
    }

    EXPECT_FALSE (delivered);
}
} // namespace
