#include "editor/ParallelDecode.h"

#include <algorithm>
#include <atomic>
#include <thread>

void decodeInParallel (const std::vector<Pictures::Blob>& blobs)
{
    // Each picture once: two workers must not both decode a strip that several controls share.
    std::vector<Pictures::Blob> pictures;
    for (const auto& blob : blobs)
        if (blob.data != nullptr
            && std::none_of (pictures.begin(), pictures.end(), [&blob] (auto& p) { return p.data == blob.data; }))
            pictures.push_back (blob);

    // The largest first: the time to wait is at least the time of the largest picture.
    std::sort (pictures.begin(), pictures.end(), [] (auto& a, auto& b) { return a.size > b.size; });

    // The cache's decoded images must outlive the workers until the caller takes them up.
    std::vector<juce::Image> decoded (pictures.size());
    std::atomic<size_t> next { 0 };

    const auto work = [&]
    {
        for (auto i = next++; i < pictures.size(); i = next++)
            decoded[i] = Pictures::load (pictures[i]);
    };

    const auto threads = std::min<size_t> (pictures.size(), std::max (1u, std::min (8u, std::thread::hardware_concurrency())));
    std::vector<std::thread> workers;
    for (size_t i = 1; i < threads; ++i)
        workers.emplace_back (work);

    work();

    for (auto& worker : workers)
        worker.join();
}
