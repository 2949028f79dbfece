#pragma once

#include "editor/EmbeddedPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class DrawnStrip;

/** A picture as one window draws it: the embedded pictures (layers, drawn in order) cut into
    frameCount frames, every frame resampled into `area`, which is given in the display's pixels
    relative to a whole-pixel corner (so 0 <= x, y < 1).
*/
struct StripRequest
{
    std::vector<Pictures::Blob> layers;
    int frameCount = 1;
    juce::Rectangle<float> area;

    bool operator== (const StripRequest&) const noexcept;
    bool operator< (const StripRequest&) const noexcept;
    bool sameSource (const StripRequest&) const noexcept;
};

/** The frames made for a request: each is an image whose pixel (0, 0) is the request's whole-pixel
    corner, so it is drawn without resampling. The frames share one image's pixels, and are made one
    by one, by the background threads or by a paint that needs one no thread has taken up yet
    (PictureStore::makeIfUntaken); a frame not made yet is clear or partly drawn.
*/
struct StripFrames
{
    StripRequest request;
    std::vector<juce::Image> frames;
    size_t bytes = 0;

    /** Any thread: whether a frame is made (its pixels are then visible to the caller). */
    bool isMade (int index) const noexcept;
    /** Any thread: whether every frame is made. */
    bool isComplete() const noexcept;

private:
    friend class PictureStore;

    // A frame's state, and a flag a paint raises when it skipped the frame and waits for it.
    enum FrameState { toMake = 0, beingMade = 1, made = 2, stateBits = 3, awaited = 4 };

    /** toMake to beingMade; false when another thread has it or it is made. */
    bool claim (int index) noexcept;
    /** beingMade to made; true when a paint waits for it. */
    bool markMade (int index) noexcept;
    /** beingMade back to toMake, for a frame whose making was stopped. */
    void putBack (int index) noexcept;
    /** Raises the awaited flag; true when the frame is made already. */
    bool await (int index) noexcept;

    // One per frame: changed by whichever thread makes the frame (a background thread or the
    // message thread) and by the message thread's await; read by any thread.
    std::unique_ptr<std::atomic<int>[]> states;
    // Raised by whichever thread marks a frame made; read by any thread.
    std::atomic<int> madeCount { 0 };
};

/** Every picture the process's windows draw, decoded and resampled at the size they are drawn and
    shared by all windows that draw the same picture at the same size.

    Asking for a picture at a size (obtain) gives its frames at once, none of them made yet. The
    background threads make them, frame by frame straight from the embedded PNG data (any frame on
    its own where the picture is stored for that, PngFrameReader). A paint never waits for them and
    never makes a frame twice: a frame no thread has taken up yet it may make in place, once, so that
    a window's first paint costs the frames it shows, not whole film strips (the threads take up a
    new window's pictures of one frame after its strips, and so leave them to that paint); a frame
    a background thread is making it skips, and its strip is told by DrawnStrip::frameMade once it
    is made. A strip that waits for all its frames is told by DrawnStrip::framesComplete.
    The background threads look for the store's end between drawing steps: deleting the store
    waits for the step in progress, never longer, and leaves the frame it stopped unmade.
    Frames no window holds are released after keepMs, so a window opened again soon after finds
    them; frames a window stopped drawing for another size are released at once.
    The interface is for the message thread only, except StripFrames' own queries.
*/
class PictureStore : private juce::AsyncUpdater,
                     private juce::Timer,
                     public juce::DeletedAtShutdown
{
public:
    using Frames = std::shared_ptr<const StripFrames>;

    PictureStore();
    ~PictureStore() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PictureStore)

    /** The frames held for the request (complete or still being made), or null when none are held. */
    Frames find (const StripRequest&);

    /** The frames for the request: those held, else new ones that the background threads start to
        make. Null when the pictures cannot be read.
    */
    Frames obtain (const StripRequest&);

    /** Whether frame `index` is made, after making it here when no thread has taken it up yet.
        Only a frame that can be read on its own is made here: a picture read from the top would
        cost its whole strip. Never waits for another thread.
    */
    bool makeIfUntaken (const StripFrames&, int index);

    /** Tells the strip by DrawnStrip::frameMade, from the message loop, once frame `index` is made
        (soon when it is made already).
    */
    void notifyWhenMade (const Frames&, int index, DrawnStrip&);

    /** Tells the strip by DrawnStrip::framesComplete once every frame is made (at once when they are). */
    void notifyWhenComplete (const Frames&, DrawnStrip&);

    /** Makes every frame of every picture asked for so far, on this thread and the background
        threads together, and tells the strips waiting for them before it returns.
    */
    void finishPending();

    /** Releases the frames that no window has held since keepMs before `now` (milliseconds of
        juce::Time::getMillisecondCounter), and at once those of a picture that a window now draws
        at another size; the store's timer calls it every few seconds.
    */
    void releaseUnheld (juce::uint32 now);

    /** Bytes of the frames held: in use by windows or kept for a window that opens again soon. */
    size_t getBytesHeld() const;
    /** Pictures held whose frames are not all made yet. */
    int getNumPending() const;

    static constexpr juce::uint32 keepMs = 30 * 1000;

    /** The moments of a background thread's work where a test may hold it up, to show that what
        the store promises holds whatever the threads' timing: when a thread has claimed a frame
        and not yet made it, when it has read a layer of the frame and not yet drawn it, just after
        a frame is marked made, and when a thread is done with a frame but still holds the frames
        it made it into.
    */
    enum class WorkerStep { frameClaimed, layerRead, frameMarkedMade, frameDone };
    using WorkerStepHook = std::function<void (WorkerStep)>;

    /** Called on the background threads at each step; set before the first picture is asked for. */
    void setWorkerStepHook (WorkerStepHook);

private:
    class Source;
    struct Job;
    class Worker;

    struct Held
    {
        std::shared_ptr<StripFrames> frames;
        std::shared_ptr<Job> job;   // null once every frame is made
        std::vector<juce::WeakReference<DrawnStrip>> waiters;
        std::vector<std::pair<juce::WeakReference<DrawnStrip>, int>> frameWaiters;   // strip, frame
        juce::uint32 unheldSince = 0;
        bool queued = false;        // handed to the background threads
    };

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void startWorkers();
    void queueNewJobs();
    bool isStoodInFor (const StripRequest&) const;
    void workerLoop();
    void makeHere (Job&, int index);
    void makeFrameOf (Job&, int index);
    void tellFrameWaiters();
    bool finishCompleteJobs();
    void waitUntilWorkersLetGo();

    std::map<StripRequest, Held> held;

    // Shared between the message thread and the background threads, behind `lock`.
    mutable std::mutex lock;
    std::condition_variable workAvailable, workersIdle;
    std::deque<std::shared_ptr<Job>> queue;
    int busyWorkers = 0;   // background threads between taking up a job and letting go of it

    // Raised by the message thread as the store ends (under `lock`, for the threads waiting for
    // work); read by the background threads between drawing steps.
    std::atomic<bool> stopping { false };

    std::vector<std::unique_ptr<Worker>> workers;
    WorkerStepHook workerStepHook;   // read by the background threads, which start after it is set

    JUCE_DECLARE_NON_COPYABLE (PictureStore)
};
