/*
 * Converts many archives at once over a pool of threads, each owning one ArchiveConverter, and
 * reports completions in index order on the calling thread. Workers take indices from a shared
 * atomic counter, set done[i] under the mutex and notify. The calling thread waits for each i in
 * turn before calling finished. The first exception is kept, stops any further index being taken,
 * and is thrown again once every thread has been joined.
 */
#include "run/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace flowarc {

void ConvertBatch(std::size_t count, unsigned workers,
                  const std::function<void(ArchiveConverter& converter, std::size_t i)>& convert,
                  const std::function<void(std::size_t i)>& finished) {
    if (count == 0) return;
    // At least 1 and at most count: workers 8 with count 3 gives 3.
    const std::size_t wanted = std::min<std::size_t>(std::max(workers, 1u), count);
    // The images first, one a worker, for as many workers as there is memory:
    // a worker that has none would fail every archive it takes, while the
    // others could convert them.
    std::vector<std::unique_ptr<ArchiveConverter>> converters;
    converters.reserve(wanted);
    do {
        converters.push_back(std::make_unique<ArchiveConverter>());
    } while (converters.size() < wanted && converters.back()->HasImage());
    // A last converter without an image is dropped, unless it is the only one.
    if (converters.size() > 1 && !converters.back()->HasImage()) converters.pop_back();

    const auto serial = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            convert(*converters.front(), i);
            finished(i);
        }
    };
    // With one converter, every run happens on the calling thread.
    if (converters.size() == 1) return serial();

    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> done(count, 0);
    std::exception_ptr failure;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> pool;
    // However this ends, no worker outlives the batch.
    struct JoinAll {
        std::vector<std::thread>& pool;
        std::atomic<bool>& stop;
        // Runs on every way out, including a rethrow. It sets stop so workers take no new index,
        // then joins them.
        ~JoinAll() {
            stop = true;
            for (std::thread& thread : pool) thread.join();
        }
    } joinAll{pool, stop};
    pool.reserve(converters.size());
    for (std::size_t t = 0; t < converters.size(); ++t) {
        const auto work = [&, t] {
            ArchiveConverter& converter = *converters[t];
            // stop is checked before taking an index. next can pass count, which only ends the
            // loop.
            for (std::size_t i; !stop && (i = next++) < count;) {
                try {
                    convert(converter, i);
                } catch (...) {
                    std::lock_guard<std::mutex> guard(lock);
                    if (!failure) failure = std::current_exception();
                    stop = true;
                }
                {
                    std::lock_guard<std::mutex> guard(lock);
                    // done is set even when convert threw, so the waiting loop wakes.
                    done[i] = 1;
                }
                changed.notify_all();
            }
        };
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the system starts no more threads: those started will do
        }
    }
    // If no thread started, everything runs serially.
    if (pool.empty()) return serial();
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return done[i] != 0 || failure; });
        if (failure) break;
        guard.unlock();
        // finished runs without the lock held, so workers can keep marking runs done.
        finished(i);
    }
    std::lock_guard<std::mutex> guard(lock);
    // The failure is thrown again here, after which joinAll's destructor joins the threads.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace flowarc
