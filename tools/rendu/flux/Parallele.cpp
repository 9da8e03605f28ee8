/*
 * Spreads numbered jobs over threads that draw their next index from a shared counter, while the
 * calling thread waits.
 */
#include "Parallele.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace rendu
{

void enParallele (int n, int travaux, const std::function<void (int)>& travail, const std::function<void()>& attente)
{
    std::atomic<int> suivant { 0 }, finis { 0 };
    const auto ouvrier = [&]
    {
        // finis rises only after travail returns, so the wait below cannot end while a job is
        // still running.
        for (int i; (i = suivant++) < n; ++finis)
            travail (i);
    };

    std::vector<std::thread> fils;
    for (int t = 0; t < std::clamp (travaux, 1, std::max (n, 1)); ++t)
        fils.emplace_back (ouvrier);

    while (finis.load() < n)
    {
        if (attente)
            attente();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    for (auto& f : fils)
        f.join();
}

} // namespace rendu
