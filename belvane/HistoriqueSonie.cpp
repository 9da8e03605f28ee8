/*
 * A ring of loudness values indexed by a running count, which the writer raises only after storing
 * the value.
 */
#include "HistoriqueSonie.h"

#include <algorithm>

namespace belvane
{

void HistoriqueSonie::ajouter (float lufs) noexcept
{
    const uint64_t n = ecrites.load (std::memory_order_relaxed);
    valeurs[(size_t) (n % places)].store (lufs, std::memory_order_relaxed);
    ecrites.store (n + 1, std::memory_order_release);
}

void HistoriqueSonie::vider() noexcept
{
    ecrites.store (0, std::memory_order_release);
}

void HistoriqueSonie::copier (std::vector<float>& dans) const
{
    const uint64_t n = nombre();
    // With 7000 written, 5999 are copied starting at slot 1001; slot 1000, the next to be
    // overwritten, is left out.
    const auto k = (uint64_t) std::min<uint64_t> (n, places - 1);
    dans.resize ((size_t) k);

    for (uint64_t i = 0; i < k; ++i)
        dans[(size_t) i] = valeurs[(size_t) ((n - k + i) % places)].load (std::memory_order_relaxed);
}

} // namespace belvane
