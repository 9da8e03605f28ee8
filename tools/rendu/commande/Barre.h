#pragma once

#include <iostream>
#include <string>

namespace commande
{

// A render's progress on a terminal: a bar of 25 marks and the percentage, drawn again only
// when the figure changes; nothing when it is not active (no terminal, a short file, --json).
struct Barre
{
    bool active;
    int dernier = -1;

    void operator() (double fraction)
    {
        const int pourcent = (int) (fraction * 100.0);

        if (! active || pourcent == dernier)
            return;

        dernier = pourcent;
        const int pleins = pourcent / 4;
        std::cerr << "\r[" << std::string ((size_t) pleins, '#') << std::string ((size_t) (25 - pleins), ' ')
                  << "] " << pourcent << " %" << std::flush;

        if (pourcent >= 100)
            std::cerr << "\n";
    }
};

} // namespace commande
