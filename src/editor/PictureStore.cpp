#include "editor/PictureStore.h"

#include "editor/DrawnStrip.h"
#include "editor/MappedImageType.h"
#include "editor/PngFrameReader.h"
#include "editor/PngRowReader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace
{
auto asTuple (const juce::Rectangle<float>& r) noexcept
{
    return std::make_tuple (r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

bool sameLayers (const std::vector<Pictures::Blob>& a, const std::vector<Pictures::Blob>& b) noexcept
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const auto& x, const auto& y) { return x.data == y.data; });
}

// The heap keeps what decoding threads freed in their own arenas; hand it back to the system so
// that the process's resident size follows the pictures it holds.
void returnFreedMemory()
{
   #if defined(__GLIBC__)
    ::malloc_trim (0);
   #endif
}

// How much the picture threads give way to the others (a Linux thread's nice value).
[[maybe_unused]] constexpr int backgroundNiceness = 10;

// Every frame gets a slot of whole pixels that holds its area.
juce::Point<int> slotSize (juce::Rectangle<float> area) noexcept
{
    return { (int) std::ceil (area.getRight()), (int) std::ceil (area.getBottom()) };
}

// Draws a frame of one layer, as decoded, resampled into its area of the frame's slot.
void drawLayer (juce::Image& slot, const juce::Image& layerFrame, juce::Rectangle<float> area)
{
    juce::Graphics g (slot);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (layerFrame, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                            .getTransformToFit (layerFrame.getBounds().toFloat(), area));
}

// A frame's slot is written before it is read: its fresh pages then come straight from the system,
// instead of as the shared zero page that a first read maps and a later write has to replace on
// every processor the process runs on.
void clearSlot (juce::Image& slot)
{
    slot.clear (slot.getBounds());
}

// One layer's frame as decoded, in an image each thread keeps from frame to frame: small frames
// only (every film strip's), so that a thread holds no more than a few hundred kilobytes.
juce::Image layerFrameFor (const PngFrameReader& reader, size_t layer)
{
    constexpr size_t largestKept = 1 << 20;
    if ((size_t) reader.getWidth() * (size_t) reader.getFrameHeight() * 4 > largestKept)
        return reader.makeFrameImage();

    thread_local std::vector<juce::Image> kept;
    if (kept.size() <= layer)
        kept.resize (layer + 1);

    auto& image = kept[layer];
    if (image.getWidth() != reader.getWidth() || image.getHeight() != reader.getFrameHeight()
        || image.hasAlphaChannel() != reader.hasAlpha())
        image = reader.makeFrameImage();
    return image;
}

// The test hook of the background thread running this code; none on any other thread.
thread_local const PictureStore::WorkerStepHook* thisThreadsStepHook = nullptr;

void reachWorkerStep (PictureStore::WorkerStep step)
{
    if (thisThreadsStepHook != nullptr && *thisThreadsStepHook)
        (*thisThreadsStepHook) (step);
}

enum class LayerStep { drawn, unreadable, stopped };

// Reads a layer's frame and draws it into a frame's slot: two steps of the frame's making, before
// each of which a background thread looks whether the store is ending.
template <typename ReadInto>
LayerStep readAndDrawLayer (ReadInto&& read, juce::Image& layerFrame, juce::Image& slot, juce::Rectangle<float> area,
                            const std::atomic<bool>& stop)
{
    if (stop.load (std::memory_order_relaxed))
        return LayerStep::stopped;
    if (! read (layerFrame))
        return LayerStep::unreadable;

    reachWorkerStep (PictureStore::WorkerStep::layerRead);
    if (stop.load (std::memory_order_relaxed))
        return LayerStep::stopped;

    drawLayer (slot, layerFrame, area);
    return LayerStep::drawn;
}
} // namespace

//==============================================================================
bool StripRequest::sameSource (const StripRequest& other) const noexcept
{
    return frameCount == other.frameCount && sameLayers (layers, other.layers);
}

bool StripRequest::operator== (const StripRequest& other) const noexcept
{
    return sameSource (other) && area == other.area;
}

bool StripRequest::operator< (const StripRequest& other) const noexcept
{
    const auto byAddress = [] (const auto& x, const auto& y) { return std::less<const void*>() (x.data, y.data); };
    if (std::lexicographical_compare (layers.begin(), layers.end(), other.layers.begin(), other.layers.end(), byAddress))
        return true;
    if (std::lexicographical_compare (other.layers.begin(), other.layers.end(), layers.begin(), layers.end(), byAddress))
        return false;

    return std::make_tuple (frameCount, asTuple (area)) < std::make_tuple (other.frameCount, asTuple (other.area));
}

bool StripFrames::isMade (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) frames.size())
           && (states[(size_t) index].load (std::memory_order_acquire) & stateBits) == made;
}

// The awaited flag rides along every change of state, so a frame marked made and a paint that
// starts waiting for it always see each other: one of the two changes comes first.
bool StripFrames::claim (int index) noexcept
{
    auto& state = states[(size_t) index];
    auto seen = state.load (std::memory_order_relaxed);
    while ((seen & stateBits) == toMake)
        if (state.compare_exchange_weak (seen, seen - toMake + beingMade, std::memory_order_acquire))
            return true;
    return false;
}

bool StripFrames::markMade (int index) noexcept
{
    return (states[(size_t) index].fetch_add (made - beingMade, std::memory_order_acq_rel) & awaited) != 0;
}

void StripFrames::putBack (int index) noexcept
{
    states[(size_t) index].fetch_sub (beingMade - toMake, std::memory_order_release);
}

bool StripFrames::await (int index) noexcept
{
    return (states[(size_t) index].fetch_or (awaited, std::memory_order_acq_rel) & stateBits) == made;
}

bool StripFrames::isComplete() const noexcept
{
    return madeCount.load (std::memory_order_acquire) == (int) frames.size();
}

//==============================================================================
/** The embedded pictures of a request, read for making its frames. Immutable once made: any
    threads may make frames from it at once.
*/
class PictureStore::Source
{
public:
    explicit Source (const StripRequest& request) : frameCount (request.frameCount)
    {
        for (const auto& layer : request.layers)
        {
            PngFrameReader reader (layer);
            oneByOne = oneByOne && reader.isValid() && reader.getFrameCount() == frameCount;
            readers.push_back (std::move (reader));

            const PngRowReader rows (layer);
            readable = readable && rows.isValid() && rows.getHeight() / frameCount >= 1;
            alphas.push_back (rows.hasAlpha());
        }
        readable = readable && ! request.layers.empty();
    }

    bool isReadable() const noexcept { return readable; }
    /** Every frame can be read on its own, in any order. */
    bool framesStandAlone() const noexcept { return oneByOne; }
    bool isFirstLayerOpaque() const noexcept { return ! alphas.empty() && ! alphas.front(); }

    /** Frame `index` of every layer, each drawn over the last into the target's frame. False when
        `stop` was raised before the frame was done: it is then left unfinished.
    */
    bool makeFrame (int index, StripFrames& target, const std::atomic<bool>& stop) const
    {
        auto& slot = target.frames[(size_t) index];
        clearSlot (slot);

        for (size_t layer = 0; layer < readers.size(); ++layer)
        {
            const auto& reader = readers[layer];
            auto layerFrame = layerFrameFor (reader, layer);
            const auto step = readAndDrawLayer ([&reader, index] (juce::Image& into) { return reader.readFrame (index, into); },
                                                layerFrame, slot, target.request.area, stop);
            if (step != LayerStep::drawn)
                return step == LayerStep::unreadable;   // damaged data: the frame stays as far as it got
        }
        return true;
    }

    /** Every frame, read from the top of each layer: for pictures whose frames cannot be read alone.
        False when `stop` was raised before they were done.
    */
    bool makeAllFrames (StripFrames& target, const std::atomic<bool>& stop) const
    {
        for (auto& slot : target.frames)
            clearSlot (slot);

        for (const auto& layer : target.request.layers)
        {
            PngRowReader rows (layer);
            auto layerFrame = rows.makeRowsImage (rows.getHeight() / frameCount);

            for (auto& frame : target.frames)
            {
                const auto step = readAndDrawLayer ([&rows] (juce::Image& into) { return rows.readNext (into); },
                                                    layerFrame, frame, target.request.area, stop);
                if (step != LayerStep::drawn)
                    return step == LayerStep::unreadable;   // damaged data: the frames stay as far as they got
            }
        }
        return true;
    }

private:
    const int frameCount;
    std::vector<PngFrameReader> readers;
    std::vector<bool> alphas;
    bool oneByOne = true, readable = true;
};

//==============================================================================
/** The making of one request's frames, shared by the background threads and anyone who needs a
    frame at once. A thread claims a frame by moving its state from toMake to beingMade.
*/
struct PictureStore::Job
{
    Job (std::shared_ptr<const Source> s, const std::shared_ptr<StripFrames>& t)
        : source (std::move (s)), target (t), frameCount ((int) t->frames.size())
    {
    }

    const std::shared_ptr<const Source> source;
    const std::weak_ptr<StripFrames> target;   // released frames end the job
    const int frameCount;
    std::atomic<int> nextFrame { 0 };          // the first frame no background thread has taken up

    bool hasFramesToTakeUp() const
    {
        const auto frames = target.lock();
        return nextFrame.load() < frameCount && frames != nullptr && ! frames->isComplete();
    }

    /** The next frame on this thread, or every frame when they cannot be read one by one. */
    void takeUpNext (PictureStore& store)
    {
        if (source->framesStandAlone())
        {
            if (const auto frame = nextFrame.fetch_add (1); frame < frameCount)
                store.makeFrameOf (*this, frame);
        }
        else if (nextFrame.exchange (frameCount) == 0)
        {
            store.makeFrameOf (*this, -1);
        }
    }
};

//==============================================================================
class PictureStore::Worker : public juce::Thread
{
public:
    explicit Worker (PictureStore& s) : juce::Thread ("Q19 pictures"), store (s) {}

    void run() override
    {
        // The rest of the film strips are made while the window is already in use: the message
        // thread, the audio and the host come first.
       #if JUCE_LINUX
        ::setpriority (PRIO_PROCESS, (id_t) ::syscall (SYS_gettid), backgroundNiceness);
       #endif
        thisThreadsStepHook = &store.workerStepHook;
        store.workerLoop();
    }

private:
    PictureStore& store;
};

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (PictureStore)

PictureStore::PictureStore() = default;

PictureStore::~PictureStore()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    workAvailable.notify_all();

    // A thread busy with a frame stops at its next drawing step and leaves the frame unmade, so
    // this waits for one step at most. A thread killed instead could die holding one of JUCE's
    // locks, or abort the process.
    for (auto& worker : workers)
        worker->stopThread (-1);

    cancelPendingUpdate();
    clearSingletonInstance();
}

PictureStore::Frames PictureStore::find (const StripRequest& request)
{
    const auto found = held.find (request);
    if (found == held.end())
        return {};

    found->second.unheldSince = 0;
    return found->second.frames;
}

PictureStore::Frames PictureStore::obtain (const StripRequest& request)
{
    if (auto found = find (request))
        return found;

    auto source = std::make_shared<const Source> (request);
    if (! source->isReadable())
        return {};

    // Frames that cover whole pixels of an opaque picture are opaque: they are kept without
    // alpha, which is smaller and copies faster than blending.
    const auto slot = slotSize (request.area);
    const auto opaque = source->isFirstLayerOpaque() && request.area == request.area.toNearestInt().toFloat();
    const juce::Image sheet (opaque ? juce::Image::RGB : juce::Image::ARGB, slot.x, slot.y * request.frameCount, true,
                             MappedImageType());

    auto frames = std::make_shared<StripFrames>();
    frames->request = request;
    for (int frame = 0; frame < request.frameCount; ++frame)
        frames->frames.push_back (sheet.getClippedImage ({ 0, frame * slot.y, slot.x, slot.y }));
    frames->states.reset (new std::atomic<int>[(size_t) request.frameCount]);
    for (int frame = 0; frame < request.frameCount; ++frame)
        frames->states[(size_t) frame].store (StripFrames::toMake);
    {
        const juce::Image::BitmapData pixels (sheet, juce::Image::BitmapData::readOnly);
        frames->bytes = (size_t) pixels.lineStride * (size_t) pixels.height;
    }

    held[request] = { frames, std::make_shared<Job> (std::move (source), frames), {}, {}, 0, false };

    // The background threads take it up from the message loop: a size a window passes through
    // while it lays itself out is let go of before any of it is made.
    triggerAsyncUpdate();

    if (! isTimerRunning())
        startTimer (5000);

    return frames;
}

// A picture of one frame that no strip stands in for (a new window's backdrop, its transformer)
// goes after the film strips: a thread that claimed it first would leave the window's first paint
// without it, while that paint can make it in place. Of a strip, a paint shows one frame.
void PictureStore::queueNewJobs()
{
    std::vector<std::shared_ptr<Job>> jobs, leftToPaints;
    for (auto& [request, entry] : held)
    {
        if (entry.job != nullptr && ! entry.queued)
        {
            entry.queued = true;
            (request.frameCount == 1 && ! isStoodInFor (request) ? leftToPaints : jobs).push_back (entry.job);
        }
    }

    jobs.insert (jobs.end(), leftToPaints.begin(), leftToPaints.end());
    if (jobs.empty())
        return;

    startWorkers();
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.insert (queue.end(), jobs.begin(), jobs.end());
    }
    workAvailable.notify_all();
}

// Whether a strip draws the picture at another size, stretched, until this size is made.
bool PictureStore::isStoodInFor (const StripRequest& request) const
{
    return std::any_of (held.begin(), held.end(), [&request] (const auto& other)
                        { return other.first.sameSource (request) && ! (other.first == request) && other.second.frames.use_count() > 1; });
}

void PictureStore::notifyWhenComplete (const Frames& frames, DrawnStrip& strip)
{
    if (frames == nullptr)
        return;

    const auto found = held.find (frames->request);
    if (frames->isComplete() || found == held.end() || found->second.frames != frames)
    {
        strip.framesComplete (frames);
        return;
    }

    auto& waiters = found->second.waiters;
    if (std::none_of (waiters.begin(), waiters.end(), [&strip] (const auto& w) { return w.get() == &strip; }))
        waiters.emplace_back (&strip);
}

//==============================================================================
bool PictureStore::makeIfUntaken (const StripFrames& frames, int index)
{
    if (frames.isMade (index))
        return true;

    const auto found = held.find (frames.request);
    if (! juce::isPositiveAndBelow (index, (int) frames.frames.size()) || found == held.end()
        || found->second.frames.get() != &frames || found->second.job == nullptr)
        return false;

    if (auto& job = *found->second.job; job.source->framesStandAlone())
        makeFrameOf (job, index);

    return frames.isMade (index);
}

void PictureStore::notifyWhenMade (const Frames& frames, int index, DrawnStrip& strip)
{
    if (frames == nullptr || ! juce::isPositiveAndBelow (index, (int) frames->frames.size()))
        return;

    const auto found = held.find (frames->request);
    if (found == held.end() || found->second.frames != frames)
        return;

    auto& waiters = found->second.frameWaiters;
    if (std::none_of (waiters.begin(), waiters.end(), [&] (const auto& w) { return w.first.get() == &strip && w.second == index; }))
        waiters.emplace_back (&strip, index);

    // The thread that marks it made from now on sees the flag and has the message loop tell the
    // strip; one that marked it made before is caught up with here.
    if (found->second.frames->await (index))
        triggerAsyncUpdate();
}

void PictureStore::makeHere (Job& job, int index)
{
    if (job.source->framesStandAlone())
        makeFrameOf (job, index);
    else if (job.nextFrame.exchange (job.frameCount) == 0)
        makeFrameOf (job, -1);
}

// Makes one frame (or, for pictures read from the top, every frame when index is -1) unless
// another thread has claimed it, and marks it made; a frame whose making the store's end stopped
// is put back unmade. The thread that counts the last frame made, or a frame a paint waits for,
// has the message thread tell the strips waiting.
void PictureStore::makeFrameOf (Job& job, int index)
{
    const auto target = job.target.lock();
    if (target == nullptr)
        return;

    const auto first = index < 0 ? 0 : index, last = index < 0 ? job.frameCount - 1 : index;
    std::vector<int> claimed;
    for (int frame = first; frame <= last; ++frame)
        if (target->claim (frame))
            claimed.push_back (frame);

    if (claimed.empty())
        return;

    reachWorkerStep (WorkerStep::frameClaimed);
    const auto done = index >= 0 ? job.source->makeFrame (index, *target, stopping)
                                 : job.source->makeAllFrames (*target, stopping);

    for (const auto frame : claimed)
    {
        if (! done)
        {
            target->putBack (frame);
            continue;
        }

        const auto awaited = target->markMade (frame);
        reachWorkerStep (WorkerStep::frameMarkedMade);
        if (target->madeCount.fetch_add (1, std::memory_order_acq_rel) + 1 == job.frameCount || awaited)
            triggerAsyncUpdate();
    }

    reachWorkerStep (WorkerStep::frameDone);
}

void PictureStore::setWorkerStepHook (WorkerStepHook hook)
{
    jassert (workers.empty());
    workerStepHook = std::move (hook);
}

//==============================================================================
void PictureStore::startWorkers()
{
    if (! workers.empty())
        return;

    // Half the processors: the rest stay with the host, the audio and the window.
    const auto count = juce::jlimit (1, 4, juce::SystemStats::getNumCpus() / 2);
    for (int i = 0; i < count; ++i)
    {
        workers.push_back (std::make_unique<Worker> (*this));
        workers.back()->startThread();
    }
}

// Takes up the first job in the queue that still has frames to make; jobs taken up whole leave it.
// A thread counts itself busy until it has let go of the job and its frames.
void PictureStore::workerLoop()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        workAvailable.wait (guard, [this] { return stopping || ! queue.empty(); });
        if (stopping)
            return;

        auto job = queue.front();
        if (! job->hasFramesToTakeUp())
        {
            queue.pop_front();
            continue;
        }

        ++busyWorkers;
        guard.unlock();
        job->takeUpNext (*this);
        job = nullptr;
        guard.lock();

        if (--busyWorkers == 0)
            workersIdle.notify_all();
    }
}

void PictureStore::handleAsyncUpdate()
{
    tellFrameWaiters();
    const auto finished = finishCompleteJobs();

    // The frames the strips have just let go of for complete ones, and sizes passed through.
    releaseUnheld (juce::Time::getMillisecondCounter());
    queueNewJobs();

    if (finished)
        returnFreedMemory();
}

// Tells the strips that skipped a frame that is made now.
void PictureStore::tellFrameWaiters()
{
    std::vector<std::pair<Frames, juce::WeakReference<DrawnStrip>>> told;
    for (auto& [request, entry] : held)
    {
        auto& waiters = entry.frameWaiters;
        const auto firstMade = std::stable_partition (waiters.begin(), waiters.end(), [&frames = *entry.frames] (const auto& w)
                                                      { return ! frames.isMade (w.second); });
        for (auto it = firstMade; it != waiters.end(); ++it)
            told.emplace_back (entry.frames, it->first);
        waiters.erase (firstMade, waiters.end());
    }

    for (const auto& [frames, waiter] : told)
        if (auto* strip = waiter.get())
            strip->frameMade (frames);
}

// Ends the jobs whose frames are all made and tells the strips waiting for them; true when any ended.
bool PictureStore::finishCompleteJobs()
{
    std::vector<std::pair<Frames, std::vector<juce::WeakReference<DrawnStrip>>>> complete;
    for (auto& [request, entry] : held)
    {
        if (entry.job != nullptr && entry.frames->isComplete())
        {
            entry.job = nullptr;
            complete.emplace_back (entry.frames, std::exchange (entry.waiters, {}));
        }
    }

    for (const auto& [frames, waiters] : complete)
        for (const auto& waiter : waiters)
            if (auto* strip = waiter.get())
                strip->framesComplete (frames);

    return ! complete.empty();
}

// Once every frame is made: the background threads take up nothing more, and those still busy
// with a frame finish counting it and let go of the frames it was made into.
void PictureStore::waitUntilWorkersLetGo()
{
    std::unique_lock<std::mutex> guard (lock);
    queue.erase (std::remove_if (queue.begin(), queue.end(), [] (const auto& job) { return ! job->hasFramesToTakeUp(); }),
                 queue.end());
    workersIdle.wait (guard, [this] { return busyWorkers == 0; });
}

void PictureStore::finishPending()
{
    releaseUnheld (juce::Time::getMillisecondCounter());
    queueNewJobs();

    std::vector<std::shared_ptr<Job>> pending;
    for (const auto& [request, entry] : held)
        if (entry.job != nullptr)
            pending.push_back (entry.job);

    // The frames the background threads took up are made once they let go.
    for (const auto& job : pending)
        for (int frame = 0; frame < job->frameCount; ++frame)
            makeHere (*job, frame);

    pending.clear();
    waitUntilWorkersLetGo();
    handleAsyncUpdate();
    cancelPendingUpdate();
}

//==============================================================================
void PictureStore::releaseUnheld (juce::uint32 now)
{
    const auto isHeld = [] (const Held& entry) { return entry.frames.use_count() > 1; };

    // Frames of a size a window has left for another are not kept: only a closed window's are.
    std::vector<const StripRequest*> inUse;
    for (const auto& [request, entry] : held)
        if (isHeld (entry))
            inUse.push_back (&request);

    const auto replaced = [&inUse] (const StripRequest& request)
    {
        return std::any_of (inUse.begin(), inUse.end(), [&request] (const auto* r) { return r->sameSource (request); });
    };

    auto released = false;

    for (auto it = held.begin(); it != held.end();)
    {
        auto& entry = it->second;
        if (isHeld (entry))
        {
            entry.unheldSince = 0;
            ++it;
        }
        else if (replaced (it->first) || (entry.unheldSince != 0 && now - entry.unheldSince >= keepMs))
        {
            it = held.erase (it);
            released = true;
        }
        else
        {
            if (entry.unheldSince == 0)
                entry.unheldSince = juce::jmax ((juce::uint32) 1, now);
            ++it;
        }
    }

    if (released)
        returnFreedMemory();

    if (held.empty())
        stopTimer();
}

void PictureStore::timerCallback()
{
    releaseUnheld (juce::Time::getMillisecondCounter());
}

size_t PictureStore::getBytesHeld() const
{
    size_t bytes = 0;
    for (const auto& entry : held)
        bytes += entry.second.frames->bytes;
    return bytes;
}

int PictureStore::getNumPending() const
{
    return (int) std::count_if (held.begin(), held.end(), [] (const auto& entry) { return entry.second.job != nullptr; });
}
