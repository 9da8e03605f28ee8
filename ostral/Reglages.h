#pragma once

#include "Parametres.h"

#include <cstddef>
#include <iterator>

namespace ostral
{

// The five settings in parameter units, copied from the parameters once per host block.
// The engine clamps every field itself, so any value is safe to pass.
struct Reglages
{
    float entree = parametres::entree.defaut;         // input gain, dB
    float plafond = parametres::plafond.defaut;       // true-peak ceiling, dBTP
    float caractere = parametres::caractere.defaut;   // 0 = all clipper, 100 = all limiter
    float douceur = parametres::douceur.defaut;       // clipper knee width, 0 = hard
    bool delta = parametres::delta.defaut > 0.5f;     // output only what is removed
};

// Each parameter with the settings field that holds its value and the key that names it in the
// renderer's JSON: everything that walks the five settings loops over this table.
struct Champ
{
    const Parametre& parametre;
    float Reglages::*continu;   // the field of a continuous parameter, else nullptr
    bool Reglages::*bascule;    // the field of the switch, else nullptr
    const char* cleJson;        // the id with its unit: "entree_db"

    float lire (const Reglages& r) const noexcept { return continu != nullptr ? r.*continu : (r.*bascule ? 1.0f : 0.0f); }

    void poser (Reglages& r, float v) const noexcept
    {
        if (continu != nullptr)
            r.*continu = v;
        else
            r.*bascule = v > 0.5f;
    }
};

// In the host's index order, as parametres::tous (the compiler checks it below).
inline constexpr Champ champs[] = {
    { parametres::entree, &Reglages::entree, nullptr, "entree_db" },
    { parametres::plafond, &Reglages::plafond, nullptr, "plafond_dbtp" },
    { parametres::caractere, &Reglages::caractere, nullptr, "caractere_pourcent" },
    { parametres::douceur, &Reglages::douceur, nullptr, "douceur_pourcent" },
    { parametres::delta, nullptr, &Reglages::delta, "delta" },
};

namespace detail
{
    constexpr bool memeTexte (const char* a, const char* b) { return *a == *b && (*a == '\0' || memeTexte (a + 1, b + 1)); }

    constexpr bool dansLOrdre()
    {
        if (std::size (champs) != parametres::tous.size())
            return false;
        for (size_t i = 0; i < parametres::tous.size(); ++i)
            if (! memeTexte (champs[i].parametre.id, parametres::tous[i].id)
                || (champs[i].continu != nullptr) != (i < parametres::continus.size()))
                return false;
        return true;
    }
}
static_assert (detail::dansLOrdre(), "the settings' fields in the parameters' order, the continuous ones first");

} // namespace ostral
