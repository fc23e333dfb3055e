#include "core/Parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace core {

void ForEachRange(size_t count, size_t minimumPerThread, const std::function<void(size_t, size_t)>& work) {
    if (count == 0) return;
    // A few threads, and at most half the processors: more only queue up for the same disk or
    // the same kernel locks, and the rest of the machine keeps working.
    constexpr size_t kMaxThreads = 6;
    const size_t cores = std::max<size_t>(2, std::thread::hardware_concurrency());
    size_t threads = std::min({kMaxThreads, cores / 2, count / std::max<size_t>(1, minimumPerThread)});
    if (threads <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    const size_t step = (count + threads - 1) / threads;
    for (size_t begin = step; begin < count; begin += step) {
        const size_t end = std::min(count, begin + step);
        try {
            helpers.emplace_back([&work, begin, end] { work(begin, end); });
        } catch (...) {
            work(begin, end);  // no thread to be had: this range here, after the first
        }
    }
    work(0, std::min(count, step));
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace core
