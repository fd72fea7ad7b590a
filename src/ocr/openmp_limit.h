#pragma once

namespace orvane {

// Keeps the recognition engine from starting threads of its own in the calling thread; each
// worker calls it before its engine runs.
void limit_engine_threads();

} // namespace orvane
