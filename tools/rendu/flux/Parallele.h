#pragma once

#include <functional>

namespace rendu
{

// Runs `travail (i)` for i = 0 … n − 1 on `travaux` threads, each index once; returns when all
// are done, calling `attente` on the calling thread about ten times a second meanwhile.
void enParallele (int n, int travaux, const std::function<void (int)>& travail, const std::function<void()>& attente = {});

} // namespace rendu
