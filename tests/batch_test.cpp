/*
 * Tests ConvertBatch, which runs Count indexed conversions over a number of workers, each handed
 * an ArchiveConverter, and reports indices through a second callback. The tests check that reports
 * come in index order, each only after its run and every earlier run returned; that a throwing run
 * stops the batch and its exception comes out of ConvertBatch; and that a zero count calls neither
 * callback.
 */
#include "run/batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace flowarc {
namespace {

TEST(ConvertBatch, OutcomesAreToldInOrderWhateverOrderTheRunsEndIn) {
    // 16 is more workers than archives, so the converter bound below is capped by Count, not
    // workers.
    for (unsigned workers : {1u, 2u, 3u, 16u}) {
        SCOPED_TRACE(workers);
        constexpr std::size_t Count = 12;
        std::mutex lock;
        std::vector<char> returned(Count, 0);
        std::set<const ArchiveConverter*> converters;
        std::vector<std::size_t> told;
        ConvertBatch(
            Count, workers,
            [&](ArchiveConverter& converter, std::size_t i) {
                // The earlier archives take the longest.
                std::this_thread::sleep_for(std::chrono::milliseconds(2 * (Count - i)));
                // Runs may finish on several threads at once, so the shared records take the lock.
                std::lock_guard<std::mutex> guard(lock);
                converters.insert(&converter);
                returned[i] = 1;
            },
            [&](std::size_t i) {
                std::lock_guard<std::mutex> guard(lock);
                // With sleeps of 2 × (12 − i) ms, run 0 takes 24 ms and run 11 only 2 ms; a report
                // of i before run 0 returns fails here.
                for (std::size_t j = 0; j <= i; ++j) EXPECT_TRUE(returned[j]) << "told " << i << " before " << j;
                told.push_back(i);
            });
        std::vector<std::size_t> inOrder(Count);
        for (std::size_t i = 0; i < Count; ++i) inOrder[i] = i;
        EXPECT_EQ(told, inOrder);
        // One converter a worker, reused for the archives it takes.
        EXPECT_LE(converters.size(), std::min<std::size_t>(std::max(workers, 1u), Count));
    }
}

TEST(ConvertBatch, ExceptionOfARunEndsTheBatchAndIsThrownAgain) {
    for (unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(workers);
        // Atomic because runs start on several worker threads without the lock.
        std::atomic<int> started{0};
        std::vector<std::size_t> told;
        EXPECT_THROW(ConvertBatch(
                         100, workers,
                         [&](ArchiveConverter&, std::size_t i) {
                             ++started;
                             if (i == 3) throw std::runtime_error("run 3");
                             // A run takes a while, as a conversion does: without it the
                             // other worker could finish every run before the failure is seen.
                             std::this_thread::sleep_for(std::chrono::milliseconds(2));
                         },
                         [&](std::size_t i) { told.push_back(i); }),
                     std::runtime_error);
        // Fewer than 100 starts shows the batch stopped after the failure rather than running
        // every index.
        EXPECT_LT(started.load(), 100);
        // Run 3 never returns, so no index from 3 on may be reported.
        for (std::size_t i : told) EXPECT_LT(i, 3u);
    }
}

TEST(ConvertBatch, NothingToDoCallsNothing) {
    int calls = 0;
    ConvertBatch(0, 4, [&](ArchiveConverter&, std::size_t) { ++calls; }, [&](std::size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace flowarc
