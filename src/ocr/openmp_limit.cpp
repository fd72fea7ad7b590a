#include "ocr/openmp_limit.h"

#include "ocr/engine_library.h"

namespace orvane {

void limit_engine_threads()
{
    // The engine starts OpenMP teams of its own inside every worker; the workers already use
    // every CPU, so more threads only compete (on two CPUs they made it four times slower).
    // OMP_THREAD_LIMIT would be read once, when the runtime is loaded, before our code runs;
    // allowing no active parallel level is its equivalent at run time. The runtime comes with
    // the engine's library, so it is looked up there (loading the library) rather than linked.
    // The setting belongs to the calling thread.
    using SetLevels = void (*)(int);
    static const auto set =
      reinterpret_cast<SetLevels>(ocr_library_symbol("omp_set_max_active_levels"));
    if (set)
        set(0);
}

} // namespace orvane
