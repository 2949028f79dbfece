#include "editor/PictureStore.h"

#include "editor/DrawnStrip.h"
#include "editor/MappedImageType.h"
#include "editor/PngRowReader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#if defined(__GLIBC__)
 #include <malloc.h>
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

// Every frame gets a slot of whole pixels that holds its area.
juce::Point<int> slotSize (juce::Rectangle<float> area) noexcept
{
    return { (int) std::ceil (area.getRight()), (int) std::ceil (area.getBottom()) };
}

// The frames of requests that share their pictures and frame count, made in one pass over the PNG
// data: each frame is read, drawn into every request's slot for it, and forgotten.
std::vector<std::shared_ptr<StripFrames>> makeFrames (const std::vector<const StripRequest*>& requests)
{
    const auto frameCount = requests.front()->frameCount;
    const auto& layers = requests.front()->layers;

    struct Target
    {
        const StripRequest& request;
        juce::Point<int> slot;
        juce::Image sheet;
    };

    // Frames that cover whole pixels of an opaque picture are opaque: they are kept without
    // alpha, which is smaller and copies faster than blending.
    const auto firstLayerOpaque = ! layers.empty() && ! PngRowReader (layers.front()).hasAlpha();

    std::vector<Target> targets;
    for (const auto* request : requests)
    {
        const auto slot = slotSize (request->area);
        const auto opaque = firstLayerOpaque && request->area == request->area.toNearestInt().toFloat();
        targets.push_back ({ *request, slot, juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, slot.x,
                                                          slot.y * frameCount, true, MappedImageType()) });
    }

    for (const auto& layer : layers)
    {
        PngRowReader reader (layer);
        const auto frameHeight = reader.getHeight() / frameCount;
        if (! reader.isValid() || frameHeight < 1)
            return {};

        auto rows = reader.makeRowsImage (frameHeight);
        const auto frameArea = rows.getBounds().toFloat();

        for (int frame = 0; frame < frameCount; ++frame)
        {
            if (juce::Thread::currentThreadShouldExit() || ! reader.readNext (rows))
                return {};

            for (auto& target : targets)
            {
                juce::Graphics g (target.sheet);
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                const auto top = frame * target.slot.y;
                g.reduceClipRegion (0, top, target.slot.x, target.slot.y);
                g.drawImageTransformed (rows, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                                  .getTransformToFit (frameArea, target.request.area.translated (0.0f, (float) top)));
            }
        }
    }

    std::vector<std::shared_ptr<StripFrames>> made;
    for (auto& target : targets)
    {
        auto frames = std::make_shared<StripFrames>();
        frames->request = target.request;
        const juce::Image::BitmapData pixels (target.sheet, juce::Image::BitmapData::readOnly);
        frames->bytes = (size_t) pixels.lineStride * (size_t) pixels.height;
        for (int frame = 0; frame < frameCount; ++frame)
            frames->frames.push_back (target.sheet.getClippedImage ({ 0, frame * target.slot.y, target.slot.x, target.slot.y }));
        made.push_back (std::move (frames));
    }
    return made;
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

//==============================================================================
/** Requests of one source, made together on one thread. */
struct PictureStore::Job
{
    struct Item
    {
        explicit Item (StripRequest r) : request (std::move (r)) {}

        StripRequest request;
        std::atomic<bool> wanted { true };   // cleared by the message thread when nobody waits any more
        std::shared_ptr<const StripFrames> made;
        bool skipped = false;                // not made because nobody waited when the job ran
    };

    size_t sourceBytes() const
    {
        size_t bytes = 0;
        for (const auto& layer : items.front()->request.layers)
            bytes += layer.size;
        return bytes;
    }

    void run()
    {
        std::vector<const StripRequest*> toMake;
        for (auto& item : items)
        {
            item->skipped = ! item->wanted.load();
            if (! item->skipped)
                toMake.push_back (&item->request);
        }

        if (toMake.empty())
            return;

        auto made = makeFrames (toMake);
        for (size_t i = 0, j = 0; i < items.size() && j < made.size(); ++i)
            if (! items[i]->skipped)
                items[i]->made = std::move (made[j++]);
    }

    std::vector<std::unique_ptr<Item>> items;
};

//==============================================================================
class PictureStore::Worker : public juce::Thread
{
public:
    explicit Worker (PictureStore& s) : juce::Thread ("Q19 pictures"), store (s) {}
    void run() override { store.workerLoop(); }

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

    for (auto& worker : workers)
        worker->stopThread (10000);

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

void PictureStore::request (const StripRequest& request, DrawnStrip& strip)
{
    auto& entry = pending[request];
    const auto waiting = std::any_of (entry.waiters.begin(), entry.waiters.end(),
                                      [&strip] (const auto& w) { return w.get() == &strip; });
    if (! waiting)
        entry.waiters.emplace_back (&strip);

    if (entry.job != nullptr)
        entry.job->items[entry.item]->wanted = true;
    else
        triggerAsyncUpdate();
}

void PictureStore::withdraw (const StripRequest& request, DrawnStrip& strip)
{
    const auto found = pending.find (request);
    if (found == pending.end())
        return;

    auto& entry = found->second;
    entry.waiters.erase (std::remove_if (entry.waiters.begin(), entry.waiters.end(),
                                         [&strip] (const auto& w) { return w.get() == nullptr || w.get() == &strip; }),
                         entry.waiters.end());

    if (! entry.waiters.empty())
        return;

    // A running job keeps its entry until it ends, so that asking again does not start a second one.
    if (entry.job != nullptr)
        entry.job->items[entry.item]->wanted = false;
    else
        pending.erase (found);
}

//==============================================================================
void PictureStore::startJobs()
{
    std::vector<std::shared_ptr<Job>> jobs;

    for (auto it = pending.begin(); it != pending.end();)
    {
        auto& [request, entry] = *it;
        if (entry.job != nullptr)
        {
            ++it;
            continue;
        }
        if (entry.waiters.empty())
        {
            it = pending.erase (it);
            continue;
        }

        // One job for every size asked of the same pictures: their data is read once.
        auto job = std::find_if (jobs.begin(), jobs.end(), [&request = request] (const auto& j)
                                 { return j->items.front()->request.sameSource (request); });
        if (job == jobs.end())
            job = jobs.insert (jobs.end(), std::make_shared<Job>());

        entry.job = *job;
        entry.item = (*job)->items.size();
        (*job)->items.push_back (std::make_unique<Job::Item> (request));
        ++it;
    }

    if (jobs.empty())
        return;

    // The largest first: the time a window waits is at least the time of its largest picture.
    std::sort (jobs.begin(), jobs.end(), [] (const auto& a, const auto& b) { return a->sourceBytes() > b->sourceBytes(); });

    if (workers.empty())
    {
        const auto count = juce::jlimit (1, 7, juce::SystemStats::getNumCpus() - 1);
        for (int i = 0; i < count; ++i)
        {
            workers.push_back (std::make_unique<Worker> (*this));
            workers.back()->startThread();
        }
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        for (auto& job : jobs)
            queue.push_back (std::move (job));
        jobsUnfinished += (int) jobs.size();
    }
    workAvailable.notify_all();
}

void PictureStore::workerLoop()
{
    for (;;)
    {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> guard (lock);
            workAvailable.wait (guard, [this] { return stopping || ! queue.empty(); });
            if (stopping)
                return;

            job = std::move (queue.front());
            queue.pop_front();
        }

        job->run();
        jobDone (std::move (job));
    }
}

bool PictureStore::runQueuedJob()
{
    std::shared_ptr<Job> job;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (queue.empty())
            return false;

        job = std::move (queue.front());
        queue.pop_front();
    }

    job->run();
    jobDone (std::move (job));
    return true;
}

void PictureStore::jobDone (std::shared_ptr<Job> job)
{
    bool lastOne = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        finished.push_back (std::move (job));
        lastOne = --jobsUnfinished == 0;
    }
    jobFinished.notify_all();

    if (lastOne)
        returnFreedMemory();

    triggerAsyncUpdate();
}

void PictureStore::handleAsyncUpdate()
{
    std::vector<std::shared_ptr<Job>> done;
    {
        const std::lock_guard<std::mutex> guard (lock);
        done.swap (finished);
    }

    handOut (std::move (done));
    startJobs();
}

void PictureStore::handOut (std::vector<std::shared_ptr<Job>> done)
{
    for (const auto& job : done)
    {
        for (const auto& item : job->items)
        {
            const auto found = pending.find (item->request);
            if (found == pending.end() || found->second.job != job)
                continue;

            auto& entry = found->second;
            if (item->skipped && ! entry.waiters.empty())
            {
                entry.job = nullptr;   // asked for again after the job passed it by: made by the next one
                continue;
            }

            const auto waiters = std::move (entry.waiters);
            pending.erase (found);

            if (item->made != nullptr && ! waiters.empty())
                held[item->request] = { item->made, 0 };

            for (const auto& waiter : waiters)
                if (auto* strip = waiter.get())
                    strip->receive (item->request, item->made);
        }
    }

    // The frames the strips have just let go of for new ones.
    releaseUnheld (juce::Time::getMillisecondCounter());

    if (! held.empty() && ! isTimerRunning())
        startTimer (5000);
}

void PictureStore::finishPending()
{
    for (;;)
    {
        startJobs();

        while (runQueuedJob())
            ;

        {
            std::unique_lock<std::mutex> guard (lock);
            jobFinished.wait (guard, [this] { return jobsUnfinished == 0; });
        }

        handleAsyncUpdate();
        cancelPendingUpdate();

        const auto waiting = std::any_of (pending.begin(), pending.end(),
                                          [] (const auto& entry) { return ! entry.second.waiters.empty(); });
        if (! waiting)
            return;
    }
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
