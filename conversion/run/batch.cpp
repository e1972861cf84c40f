#include "run/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace flowarc {

void ConvertBatch(std::size_t count, unsigned workers,
                  const std::function<void(ArchiveConverter& converter, std::size_t i)>& convert,
                  const std::function<void(std::size_t i)>& finished) {
    const std::size_t threads = std::min<std::size_t>(std::max(workers, 1u), count);
    if (threads <= 1) {
        ArchiveConverter converter;
        for (std::size_t i = 0; i < count; ++i) {
            convert(converter, i);
            finished(i);
        }
        return;
    }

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
        ~JoinAll() {
            stop = true;
            for (std::thread& thread : pool) thread.join();
        }
    } joinAll{pool, stop};
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            ArchiveConverter converter;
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
                    done[i] = 1;
                }
                changed.notify_all();
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return done[i] != 0 || failure; });
        if (failure) break;
        guard.unlock();
        finished(i);
    }
    std::lock_guard<std::mutex> guard(lock);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace flowarc
