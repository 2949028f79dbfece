#pragma once

#include "editor/EmbeddedPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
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
    corner, so it is drawn without resampling. The frames share one image's pixels.
*/
struct StripFrames
{
    StripRequest request;
    std::vector<juce::Image> frames;
    size_t bytes = 0;
};

/** Every picture the process's windows draw, decoded and resampled at the size they are drawn and
    shared by all windows that draw the same picture at the same size.

    Pictures are made on background threads, straight from the embedded PNG data, frame by frame,
    so a full-size strip is never held. A window's DrawnStrip asks for the size it needs and gets
    the frames through a message once they are made; finishPending() makes everything asked for at
    once (a window opening waits for its pictures so that its first paint shows them all). Frames
    no window holds are released after keepMs, so a window opened again soon after finds them;
    frames a window stopped drawing for another size are released at once.
    The interface is for the message thread only.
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

    /** The frames made for the request, or null when they are not held. */
    Frames find (const StripRequest&);

    /** Asks for frames for the strip; it gets them by DrawnStrip::receive unless it withdraws first. */
    void request (const StripRequest&, DrawnStrip&);
    void withdraw (const StripRequest&, DrawnStrip&);

    /** Makes every picture asked for so far, on this thread and the background threads together,
        and hands the frames out before it returns.
    */
    void finishPending();

    /** Releases the frames that no window has held since keepMs before `now` (milliseconds of
        juce::Time::getMillisecondCounter), and at once those of a picture that a window now draws
        at another size; the store's timer calls it every few seconds.
    */
    void releaseUnheld (juce::uint32 now);

    /** Bytes of the frames held: in use by windows or kept for a window that opens again soon. */
    size_t getBytesHeld() const;
    /** Requests asked for and not handed out yet. */
    int getNumPending() const noexcept { return (int) pending.size(); }

    static constexpr juce::uint32 keepMs = 30 * 1000;

private:
    struct Job;
    class Worker;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void startJobs();
    void handOut (std::vector<std::shared_ptr<Job>> finished);
    bool runQueuedJob();
    void workerLoop();
    void jobDone (std::shared_ptr<Job>);

    struct Pending
    {
        std::vector<juce::WeakReference<DrawnStrip>> waiters;
        std::shared_ptr<Job> job;   // null until a job is started for it
        size_t item = 0;            // its place in the job
    };

    struct Held
    {
        Frames frames;
        juce::uint32 unheldSince = 0;
    };

    std::map<StripRequest, Pending> pending;
    std::map<StripRequest, Held> held;

    // Shared with the background threads, behind `lock`.
    mutable std::mutex lock;
    std::condition_variable workAvailable, jobFinished;
    std::deque<std::shared_ptr<Job>> queue;
    std::vector<std::shared_ptr<Job>> finished;
    int jobsUnfinished = 0;
    bool stopping = false;

    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (PictureStore)
};
