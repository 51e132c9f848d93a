#pragma once

#include <cstddef>
#include <functional>

namespace ostrel {

// Runs fn(begin, end) over [0, count) in chunks of at least `minimumChunk`, on the calling thread
// and on idle threads of the global QThreadPool, and returns once every chunk is done. The caller
// works through the chunks itself, so a busy pool only makes it slower, never stuck. When chunks
// throw, the exception of the lowest chunk is rethrown: with fn stopping at its first failure,
// that is the failure a sequential pass would have met first.
void forEachChunk(std::size_t count, std::size_t minimumChunk,
                  const std::function<void(std::size_t begin, std::size_t end)> &fn);

// Whether forEachChunk, called now with these figures, would split the work; when not, it runs
// fn(0, count) once on the calling thread, in order.
bool chunksRunInParallel(std::size_t count, std::size_t minimumChunk);

} // namespace ostrel
