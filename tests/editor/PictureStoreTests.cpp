#include "editor/DrawnStrip.h"
#include "editor/PictureStore.h"
#include "editor/PluginEditor.h"
#include "gui-shared/WindowFit.h"
#include "support/DrawnImages.h"
#include "support/ProcessorFactory.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace
{
// Every test starts with an empty store, as the first window of a session does.
class DrawnPictures : public ::testing::Test
{
protected:
    void SetUp() override { PictureStore::deleteInstance(); }
    void TearDown() override { PictureStore::deleteInstance(); }

    PictureStore& store() { return *PictureStore::getInstance(); }

    // Lets the store's keep time run out for everything no strip holds.
    void letKeepTimePass()
    {
        store().releaseUnheld (1000);
        store().releaseUnheld (1000 + PictureStore::keepMs);
    }
};

// Paints a strip's frame over grey, on a canvas whose pixels are `scale` times the component's.
struct Canvas
{
    explicit Canvas (float pixelsPerUnit = 1.0f) : scale (pixelsPerUnit) {}

    std::vector<juce::Image> paint (DrawnStrip& strip, int frame)
    {
        image = juce::Image (juce::Image::ARGB, (int) (120 * scale), (int) (120 * scale), true);
        ImageRecordingContext context (image);
        context.addTransform (juce::AffineTransform::scale (scale));
        juce::Graphics g (context);
        g.fillAll (juce::Colours::grey);
        strip.draw (g, frame);
        return context.drawn;
    }

    float scale;
    juce::Image image;
};

// A strip whose row y is grey level y, written as a PNG: each row can be told apart once drawn.
juce::MemoryBlock rowNumberedPng (int width, int height)
{
    juce::Image strip (juce::Image::RGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            strip.setPixelAt (x, y, juce::Colour::greyLevel ((float) y / 255.0f));

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (strip, png);
    return png.getMemoryBlock();
}

int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                  p.getAlpha() - q.getAlpha() })
                largest = std::max (largest, std::abs (d));
        }
    return largest;
}

const auto knobStrip = [] { return Pictures::sliderStrip (1); };   // 160 frames of 109 x 112

// Deletes a fresh store while one of its threads is inside a step of the window's backdrop that
// takes long, and ends the process with 0 when the deletion waited for that step and left the
// frame unmade.
[[noreturn]] void deleteTheStoreWhileAThreadIsInsideALongStep()
{
    PictureStore::deleteInstance();

    // The thread is held between reading a layer of the backdrop and drawing it, from the moment
    // the deletion starts for longer than the ten seconds a thread was once given to finish: as a
    // drawing step on a machine busy enough would take.
    std::mutex holding;
    std::condition_variable changed;
    auto inside = false, deleting = false, stepEnded = false;
    PictureStore::getInstance()->setWorkerStepHook ([&] (PictureStore::WorkerStep step)
    {
        if (step != PictureStore::WorkerStep::layerRead)
            return;
        std::unique_lock<std::mutex> guard (holding);
        if (std::exchange (inside, true))
            return;
        changed.notify_all();
        changed.wait (guard, [&deleting] { return deleting; });
        guard.unlock();
        std::this_thread::sleep_for (std::chrono::seconds (15));
        guard.lock();
        stepEnded = true;
    });

    DrawnStrip backdrop ({ Pictures::get (Pictures::Id::background), Pictures::get (Pictures::Id::topBadge) }, 1);
    backdrop.setArea ({ 0.0f, 0.0f, 580.0f, 559.0f });
    const auto frames = backdrop.getFrames();
    const auto reachedInside = runMessagesUntil ([&] { const std::lock_guard<std::mutex> guard (holding); return inside; });

    {
        const std::lock_guard<std::mutex> guard (holding);
        deleting = true;
    }
    changed.notify_all();
    PictureStore::deleteInstance();

    const auto waitedForTheStep = [&] { const std::lock_guard<std::mutex> guard (holding); return stepEnded; }();
    const auto leftUnmade = frames != nullptr && ! frames->isMade (0) && ! frames->isComplete();

    // This process's own temporary home, which no destructor removes after _Exit.
    if (const std::string home (std::getenv ("HOME")); home.find ("/q19-home-") != std::string::npos)
        std::filesystem::remove_all (home);

    std::_Exit (reachedInside && waitedForTheStep && leftUnmade ? 0 : 1);
}
} // namespace

TEST_F (DrawnPictures, FramesAreMadeAtTheSizeTheyAreDrawnOnTheDisplaysPixelGrid)
{
    DrawnStrip strip ({ knobStrip() }, 160);
    strip.setArea ({ 10.0f, 20.5f, 55.0f, 56.5f });
    makePicturesNow();

    ASSERT_TRUE (strip.isUpToDate());
    const auto& frames = *strip.getFrames();
    ASSERT_EQ (frames.frames.size(), 160u);
    EXPECT_EQ (frames.frames[0].getBounds(), juce::Rectangle<int> (0, 0, 55, 57)) << "half a pixel down, 56.5 high";
    EXPECT_EQ (frames.request.area, juce::Rectangle<float> (0.0f, 0.5f, 55.0f, 56.5f));
    EXPECT_EQ (frames.bytes, (size_t) 55 * 57 * 4 * 160);

    // On a display of twice the pixels, frames of twice the size are made.
    Canvas doubled (2.0f);
    doubled.paint (strip, 0);
    makePicturesNow();
    EXPECT_EQ (strip.getFrames()->frames[0].getBounds(), juce::Rectangle<int> (0, 0, 110, 113));
    const auto drawn = doubled.paint (strip, 0);
    ASSERT_EQ (drawn.size(), 1u);
    EXPECT_EQ (drawn[0].getPixelData(), strip.getFrames()->frames[0].getPixelData());
}

TEST_F (DrawnPictures, AFrameLooksAsTheFullSizeFrameDrawnStretchedIntoItsArea)
{
    const auto area = juce::Rectangle<float> (10.3f, 5.6f, 55.0f, 56.5f);
    const auto whole = decodePicture (knobStrip());
    const int frame = 37, frameHeight = whole.getHeight() / 160;

    DrawnStrip strip ({ knobStrip() }, 160);
    strip.setArea (area);
    makePicturesNow();
    Canvas made;
    made.paint (strip, frame);

    juce::Image direct (juce::Image::ARGB, 120, 120, true);
    {
        juce::Graphics g (direct);
        g.fillAll (juce::Colours::grey);
        g.drawImage (whole.getClippedImage ({ 0, frame * frameHeight, whole.getWidth(), frameHeight }), area,
                     juce::RectanglePlacement::stretchToFit);
    }

    EXPECT_LE (largestChannelDifference (made.image, direct), 1) << "the same pixels, within rounding";
}

TEST_F (DrawnPictures, FramesAreWholeFrameHeightsFromTheTopAndTheRemainderIsLeftOut)
{
    // 11 rows into 3 frames: frame height 3, frames at rows 0, 3 and 6; rows 9 and 10 unused.
    const auto png = rowNumberedPng (4, 11);
    DrawnStrip strip ({ { png.getData(), png.getSize() } }, 3);
    EXPECT_EQ (strip.getSourceFrameSize(), juce::Point<int> (4, 3));
    strip.setArea ({ 0.0f, 0.0f, 4.0f, 3.0f });
    makePicturesNow();

    ASSERT_NE (strip.getFrames(), nullptr);
    const auto& frames = strip.getFrames()->frames;
    ASSERT_EQ (frames.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (frames[(size_t) i].getBounds(), juce::Rectangle<int> (0, 0, 4, 3));
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ (frames[(size_t) i].getPixelAt (1, row).getRed(), 3 * i + row);
    }
}

TEST_F (DrawnPictures, StripsOfOnePictureAtOneSizeShareTheirFrames)
{
    DrawnStrip first ({ knobStrip() }, 160), second ({ knobStrip() }, 160);
    first.setArea ({ 0.0f, 0.0f, 55.0f, 56.5f });
    second.setArea ({ 300.0f, 40.0f, 55.0f, 56.5f });
    makePicturesNow();

    ASSERT_NE (first.getFrames(), nullptr);
    EXPECT_EQ (first.getFrames(), second.getFrames());
    EXPECT_EQ (store().getBytesHeld(), first.getFrames()->bytes);
}

TEST_F (DrawnPictures, ANewSizeIsMadeInTheBackgroundWhileThePaintStretchesThePreviousFrames)
{
    DrawnStrip strip ({ knobStrip() }, 160);
    strip.setArea ({ 0.0f, 0.0f, 55.0f, 56.5f });
    makePicturesNow();
    const auto previous = strip.getFrames();
    auto arrived = 0;
    strip.onNewFrames = [&] { ++arrived; };

    strip.setArea ({ 0.0f, 0.0f, 66.0f, 67.8f });
    EXPECT_FALSE (strip.isUpToDate());
    EXPECT_EQ (store().getNumPending(), 1);

    Canvas canvas;
    const auto drawn = canvas.paint (strip, 5);
    ASSERT_EQ (drawn.size(), 1u) << "the paint does not wait: it draws what it has";
    EXPECT_EQ (drawn[0].getPixelData(), previous->frames[5].getPixelData());
    EXPECT_EQ (arrived, 0);

    makePicturesNow();
    EXPECT_EQ (arrived, 1);
    EXPECT_TRUE (strip.isUpToDate());
    EXPECT_EQ (strip.getFrames()->frames[5].getBounds(), juce::Rectangle<int> (0, 0, 66, 68));
}

TEST_F (DrawnPictures, FramesNoStripHoldsAreReleasedOnceTheKeepTimeHasPassed)
{
    {
        DrawnStrip strip ({ knobStrip() }, 160);
        strip.setArea ({ 0.0f, 0.0f, 55.0f, 56.5f });
        makePicturesNow();
        store().releaseUnheld (1000);
        store().releaseUnheld (1000 + PictureStore::keepMs);
        EXPECT_GT (store().getBytesHeld(), 0u) << "held while a strip draws them";
    }

    store().releaseUnheld (5000);
    store().releaseUnheld (5000 + PictureStore::keepMs - 1);
    EXPECT_GT (store().getBytesHeld(), 0u) << "kept for a window that opens again soon";

    DrawnStrip again ({ knobStrip() }, 160);
    again.setArea ({ 0.0f, 0.0f, 55.0f, 56.5f });
    EXPECT_TRUE (again.isUpToDate()) << "found at once, without making them again";
    again.release();

    letKeepTimePass();
    EXPECT_EQ (store().getBytesHeld(), 0u);
}

TEST_F (DrawnPictures, FramesOfASizeLeftForAnotherAreReleasedAtOnce)
{
    DrawnStrip strip ({ knobStrip() }, 160);
    strip.setArea ({ 0.0f, 0.0f, 55.0f, 56.5f });
    makePicturesNow();

    for (const auto width : { 66.0f, 80.0f, 110.0f })
    {
        strip.setArea ({ 0.0f, 0.0f, width, width * 112.0f / 109.0f });
        makePicturesNow();
        EXPECT_EQ (store().getBytesHeld(), strip.getFrames()->bytes) << "only the size drawn now, at " << width;
    }
}

// The background threads held up where their timing once mattered: just after marking a frame
// made, and while still holding the frames of a size they finished.
TEST_F (DrawnPictures, FinishingMakesEveryFrameTellsEveryStripAndLetsGoOfSizesLeftWhateverTheThreadsTiming)
{
    for (const auto heldUpAt : { PictureStore::WorkerStep::frameMarkedMade, PictureStore::WorkerStep::frameDone })
    {
        SCOPED_TRACE (heldUpAt == PictureStore::WorkerStep::frameMarkedMade ? "frame marked made" : "frame done");
        PictureStore::deleteInstance();
        store().setWorkerStepHook ([heldUpAt] (PictureStore::WorkerStep step)
        {
            if (step == heldUpAt)
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        });

        DrawnStrip strip ({ knobStrip() }, 160);
        strip.setArea ({ 0.0f, 0.0f, 55.0f, 56.5f });
        makePicturesNow();
        auto told = 0;
        strip.onNewFrames = [&told] { ++told; };

        for (const auto width : { 66.0f, 80.0f, 110.0f })
        {
            strip.setArea ({ 0.0f, 0.0f, width, width * 112.0f / 109.0f });
            const auto toldBefore = told;
            makePicturesNow();
            EXPECT_EQ (store().getNumPending(), 0) << width;
            EXPECT_TRUE (strip.isUpToDate()) << width;
            EXPECT_EQ (told, toldBefore + 1) << "the strip is told before finishing returns, at " << width;
            EXPECT_EQ (store().getBytesHeld(), strip.getFrames()->bytes) << "only the size drawn now, at " << width;
        }
    }
}

TEST_F (DrawnPictures, APaintNeedingAFrameABackgroundThreadIsMakingDrawsNothingForItAndTheStripRepaintsOnceItIsMade)
{
    // One frame each, so the background thread that takes the picture up claims the frame painted:
    // a picture whose frames are read on their own, and one read from the top.
    const auto png = rowNumberedPng (40, 30);
    const Pictures::Blob rowNumbered { png.getData(), png.getSize() };
    for (const auto& picture : { Pictures::get (Pictures::Id::topBadge), rowNumbered })
    {
        SCOPED_TRACE (picture.data == rowNumbered.data ? "read from the top" : "frames read on their own");
        PictureStore::deleteInstance();

        // The background thread is held up between claiming the frame and making it, until the
        // test lets it go: as a thread that gives way to the others is on a busy machine.
        std::mutex holding;
        std::condition_variable changed;
        auto claimed = false, released = false, heldUntilGivenUp = false;
        store().setWorkerStepHook ([&] (PictureStore::WorkerStep step)
        {
            if (step != PictureStore::WorkerStep::frameClaimed)
                return;
            std::unique_lock<std::mutex> guard (holding);
            claimed = true;
            changed.notify_all();
            heldUntilGivenUp = ! changed.wait_for (guard, std::chrono::seconds (20), [&released] { return released; });
        });

        DrawnStrip strip ({ picture }, 1);
        strip.setArea ({ 0.0f, 0.0f, 30.0f, 20.0f });
        auto told = 0;
        strip.onNewFrames = [&told] { ++told; };
        ASSERT_TRUE (runMessagesUntil ([&] { const std::lock_guard<std::mutex> guard (holding); return claimed; }));

        const auto drawn = Canvas().paint (strip, 0);
        EXPECT_TRUE (drawn.empty()) << "nothing made for the paint: neither the frame nor a copy of it";
        EXPECT_FALSE (strip.getFrames()->isMade (0));
        dispatchPendingMessages();
        EXPECT_EQ (told, 0) << "no repaint before the frame is made";
        {
            const std::lock_guard<std::mutex> guard (holding);
            EXPECT_FALSE (heldUntilGivenUp) << "the paint waited for the background thread";
            released = true;
        }
        changed.notify_all();

        ASSERT_TRUE (runMessagesUntil ([&told] { return told > 0; })) << "told once the thread made the frame, without another paint";
        EXPECT_EQ (told, 1);
        EXPECT_TRUE (strip.getFrames()->isMade (0));
        const auto repainted = Canvas().paint (strip, 0);
        ASSERT_EQ (repainted.size(), 1u);
        EXPECT_EQ (repainted[0].getPixelData(), strip.getFrames()->frames[0].getPixelData());
    }
}

TEST_F (DrawnPictures, APaintMakesInPlaceAFrameNoThreadHasTakenUpOnlyWhenItIsReadOnItsOwnAndKeepsIt)
{
    // Painted before the message loop runs, when no background thread has taken the picture up:
    // a frame read on its own is made in place and kept; a picture read from the top would cost
    // the paint its whole strip, so it waits for the background threads.
    const auto png = rowNumberedPng (40, 250);
    const Pictures::Blob rowNumbered { png.getData(), png.getSize() };
    struct Case { const char* name; Pictures::Blob picture; int frameCount; bool madeByThePaint; };
    for (const auto& c : { Case { "frames read on their own", knobStrip(), 160, true },
                           Case { "read from the top", rowNumbered, 10, false } })
    {
        SCOPED_TRACE (c.name);
        PictureStore::deleteInstance();

        DrawnStrip strip ({ c.picture }, c.frameCount);
        strip.setArea ({ 0.0f, 0.0f, 30.0f, 20.0f });
        auto told = 0;
        strip.onNewFrames = [&told] { ++told; };
        const auto& frames = *strip.getFrames();

        const auto drawn = Canvas().paint (strip, 7);
        EXPECT_EQ (frames.isMade (7), c.madeByThePaint);
        EXPECT_EQ (frames.isMade (0), false) << "only the frame painted";
        EXPECT_EQ (drawn.size(), c.madeByThePaint ? 1u : 0u);

        if (c.madeByThePaint)
        {
            EXPECT_EQ (drawn[0].getPixelData(), frames.frames[7].getPixelData()) << "made in place, in the store";
            const auto again = Canvas().paint (strip, 7);
            ASSERT_EQ (again.size(), 1u);
            EXPECT_EQ (again[0].getPixelData(), frames.frames[7].getPixelData());
        }
        else
        {
            ASSERT_TRUE (runMessagesUntil ([&told] { return told > 0; })) << "told once the background threads made it";
            EXPECT_TRUE (frames.isMade (7));
        }
    }
}

TEST_F (DrawnPictures, DeletingTheStoreWhileAThreadIsInsideALongStepOfAFrameWaitsForThatStepAndLeavesTheFrameUnmade)
{
    // A thread killed inside a frame aborts the process ("FATAL: exception not rethrown"), so the
    // deletion runs in a process of its own, which reports what it found by its exit code.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (deleteTheStoreWhileAThreadIsInsideALongStep(), testing::ExitedWithCode (0), "");
}

TEST_F (DrawnPictures, APictureThatCannotBeDecodedDrawsNothing)
{
    static const char damaged[] = "\x89PNG\r\n\x1a\n but nothing a PNG reader can use after its signature";
    DrawnStrip strip ({ { damaged, sizeof (damaged) } }, 2);
    strip.setArea ({ 0.0f, 0.0f, 20.0f, 20.0f });
    makePicturesNow();

    EXPECT_EQ (strip.getFrames(), nullptr);
    EXPECT_TRUE (Canvas().paint (strip, 0).empty());
    EXPECT_EQ (store().getNumPending(), 0);
}

//============================================================================== The window's pictures
TEST_F (DrawnPictures, AWindowsFirstPaintMakesTheFramesItShowsAndLooksAsWithEveryFrameMade)
{
    WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
    const auto processor = makeProcessor();

    PluginEditor window (*processor);
    const auto first = paintOnce (window).canvas;
    EXPECT_GT (store().getNumPending(), 0) << "the rest of the film strips are still being made";

    makePicturesNow();
    EXPECT_EQ (store().getNumPending(), 0);
    EXPECT_TRUE (samePixels (first, paintOnce (window).canvas)) << "the first paint lacked nothing";
    WindowFit::overrideUserArea (std::nullopt);
}

TEST_F (DrawnPictures, AWindowsFirstPaintMakesItsBackdropThoughThePictureThreadsHaveStarted)
{
    WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
    const auto processor = makeProcessor();

    // Every thread is held at the first frame it claims, as threads that give way to the others
    // are on a busy machine: a frame they claimed before the first paint, that paint goes without.
    std::mutex holding;
    std::condition_variable changed;
    auto claims = 0;
    auto released = false;
    store().setWorkerStepHook ([&] (PictureStore::WorkerStep step)
    {
        thread_local auto claimedBefore = false;
        if (step != PictureStore::WorkerStep::frameClaimed || std::exchange (claimedBefore, true))
            return;
        std::unique_lock<std::mutex> guard (holding);
        ++claims;
        changed.wait (guard, [&released] { return released; });
    });

    PluginEditor window (*processor);
    const auto threadsStarted = runMessagesUntil ([&] { const std::lock_guard<std::mutex> guard (holding); return claims > 0; });
    paintOnce (window);
    const auto backdropMade = window.getBackdrop().getFrames()->isMade (0);
    {
        const std::lock_guard<std::mutex> guard (holding);
        released = true;
    }
    changed.notify_all();

    EXPECT_TRUE (threadsStarted);
    EXPECT_TRUE (backdropMade) << "the backdrop, made in place by the first paint, not left to a thread still making it";
    makePicturesNow();
    WindowFit::overrideUserArea (std::nullopt);
}

TEST_F (DrawnPictures, AClosedWindowsPicturesAreKeptForAReopeningThenReleased)
{
    WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
    const auto processor = makeProcessor();

    auto window = std::make_unique<PluginEditor> (*processor);
    paintOnce (*window);
    makePicturesNow();
    EXPECT_EQ (store().getNumPending(), 0);
    EXPECT_TRUE (window->getBackdrop().isUpToDate());
    const auto held = store().getBytesHeld();
    EXPECT_GT (held, 0u);
    EXPECT_LT (held, (size_t) 64 << 20) << "the pictures of a 580-pixel window, not the design size's";

    window.reset();
    window = std::make_unique<PluginEditor> (*processor);
    paintOnce (*window);
    makePicturesNow();
    EXPECT_EQ (store().getBytesHeld(), held) << "a window opened again makes nothing new";

    window.reset();
    letKeepTimePass();
    EXPECT_EQ (store().getBytesHeld(), 0u);
    WindowFit::overrideUserArea (std::nullopt);
}

TEST_F (DrawnPictures, ResizingTheWindowPaintsAtOnceAndItsPicturesFollow)
{
    WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
    const auto processor = makeProcessor();
    PluginEditor window (*processor);
    paintOnce (window);
    const auto before = window.getBackdrop().getFrames();

    window.setWidthKeepingAspect (870);
    EXPECT_FALSE (window.getBackdrop().isUpToDate());
    EXPECT_GT (store().getNumPending(), 0);

    const auto drawn = paintOnce (window).images;
    EXPECT_TRUE (std::any_of (drawn.begin(), drawn.end(), [&] (const auto& image)
                              { return image.getPixelData() == before->frames[0].getPixelData(); }))
        << "the previous backdrop, stretched";

    makePicturesNow();
    EXPECT_TRUE (window.getBackdrop().isUpToDate());
    EXPECT_EQ (window.getBackdrop().getFrames()->frames[0].getBounds(), juce::Rectangle<int> (window.getDesignWidth(), window.getHeight()));
    WindowFit::overrideUserArea (std::nullopt);
}
