#include "OstrelKit/Base/ParallelChunks.h"

#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace ostrel {

namespace {

// Several chunks per thread, so a thread that starts late or runs slow leaves its share to others.
constexpr std::size_t kChunksPerThread = 4;

// Shared with the helpers. A helper that starts after every chunk was claimed touches only the
// counters, which is why they live here and not on the caller's stack.
struct ChunkRun {
    std::size_t count = 0;
    std::size_t chunkSize = 0;
    std::size_t chunks = 0;
    const std::function<void(std::size_t, std::size_t)> *fn = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex failureLock;
    std::size_t failedChunk = 0;
    std::exception_ptr failure;

    void work()
    {
        for (;;) {
            const std::size_t chunk = next.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks)
                return;
            const std::size_t begin = chunk * chunkSize;
            try {
                (*fn)(begin, std::min(count, begin + chunkSize));
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure || chunk < failedChunk) {
                    failure = std::current_exception();
                    failedChunk = chunk;
                }
            }
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks)
                finished.notify_all();
        }
    }
};

struct ChunkPlan {
    std::size_t threads;
    std::size_t chunkSize;
    std::size_t chunks;
    bool parallel() const { return threads >= 2 && chunks >= 2; }
};

ChunkPlan planChunks(std::size_t count, std::size_t minimumChunk)
{
    const std::size_t threads = std::size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
    const std::size_t evenShare = (count + threads * kChunksPerThread - 1) / (threads * kChunksPerThread);
    const std::size_t chunkSize = std::max({std::size_t(1), minimumChunk, evenShare});
    return {threads, chunkSize, (count + chunkSize - 1) / chunkSize};
}

} // namespace

bool chunksRunInParallel(std::size_t count, std::size_t minimumChunk)
{
    return planChunks(count, minimumChunk).parallel();
}

void forEachChunk(std::size_t count, std::size_t minimumChunk,
                  const std::function<void(std::size_t, std::size_t)> &fn)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const ChunkPlan plan = planChunks(count, minimumChunk);
    const std::size_t threads = plan.threads, chunkSize = plan.chunkSize, chunks = plan.chunks;
    if (!plan.parallel()) {
        if (count > 0)
            fn(0, count);
        return;
    }

    auto run = std::make_shared<ChunkRun>();
    run->count = count;
    run->chunkSize = chunkSize;
    run->chunks = chunks;
    run->fn = &fn;
    const std::size_t helpers = std::min(chunks - 1, threads - 1);
    for (std::size_t i = 0; i < helpers; ++i)
        pool->start([run] { run->work(); });
    run->work();
    for (std::size_t done = run->finished.load(std::memory_order_acquire); done < chunks;
         done = run->finished.load(std::memory_order_acquire))
        run->finished.wait(done, std::memory_order_acquire);
    if (run->failure)
        std::rethrow_exception(run->failure);
}

} // namespace ostrel
