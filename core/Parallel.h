// Long loops over many independent items (a library's tracks, their files' times), split over a
// few threads.
#pragma once

#include <cstddef>
#include <functional>

namespace core {

// Calls work(begin, end) for consecutive ranges that together cover [0, count) once, on up to
// six threads and half the processors (the calling thread among them), and returns when every range is done.
// The ranges never overlap, so work may write what belongs to its own items; whatever else it touches must be
// safe to use from several threads at once. Below minimumPerThread items for each thread more, fewer threads
// are used: a short loop runs on the calling thread alone.
void ForEachRange(size_t count, size_t minimumPerThread, const std::function<void(size_t, size_t)>& work);

}  // namespace core
