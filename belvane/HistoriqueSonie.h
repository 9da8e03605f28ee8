#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace belvane
{

// The short-term loudness of a live stream over time, as the window draws it: one value every
// 100 ms, the last ten minutes, in a fixed ring (24 kB whatever the session's length).
//
// Threads: `ajouter` and `vider` by one writer, the meter's reader (the message thread's
// timer, or the audio thread when the host renders offline): they never allocate, lock or wait.
// `copier` and `nombre` on any thread, lock-free: every slot is an atomic, and a copy stops
// short of the slot the writer may be filling.
class HistoriqueSonie
{
public:
    static constexpr int places = 6000;             // ten minutes
    static constexpr double pas = 0.1;              // seconds per value

    // [writer] The short-term loudness of the 100 ms just ended, in LUFS; NaN when there is none.
    void ajouter (float lufs) noexcept;

    // [writer] Forgets everything.
    void vider() noexcept;

    // [any] Values added since the last `vider`; a change means something new to draw.
    uint64_t nombre() const noexcept { return ecrites.load (std::memory_order_acquire); }

    // [any] The last values, oldest first, at most places − 1; allocates `dans` to fit.
    void copier (std::vector<float>& dans) const;

private:
    std::array<std::atomic<float>, places> valeurs {};
    std::atomic<uint64_t> ecrites { 0 };
};

} // namespace belvane
