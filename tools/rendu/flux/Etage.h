#pragma once

#include "Forme.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace rendu
{

// One stage of a render: prepared once with the shape of the stream it receives (it says the
// shape it passes on), it then receives the stream in order, block by block, and passes what it
// makes to the next stage, at once or later; `finir` lets through what it still holds, then ends
// the next stage. A stage keeps its own state; which thread runs it is the chain's business.
class Etage
{
public:
    virtual ~Etage() = default;

    virtual Forme preparer (const Forme& forme) { return forme; }

    // Samples premier … premier + n − 1 of each channel of `bloc`.
    virtual void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) = 0;

    virtual void finir() { finirLaSuite(); }

    void brancher (Etage* suivant) noexcept { suite = suivant; }

protected:
    void passer (const juce::AudioBuffer<float>& bloc, int premier, int n)
    {
        if (suite != nullptr && n > 0)
            suite->recevoir (bloc, premier, n);
    }

    void finirLaSuite()
    {
        if (suite != nullptr)
            suite->finir();
    }

private:
    Etage* suite = nullptr;
};

// Receives the output in order, block by block: samples premier … premier + n − 1 of each
// channel of `bloc`.
using Ecriture = std::function<void (const juce::AudioBuffer<float>& bloc, int premier, int n)>;

// The end of a chain that hands the stream to a function.
class VersFonction final : public Etage
{
public:
    explicit VersFonction (Ecriture e) : ecrire (std::move (e)) {}

    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override
    {
        if (ecrire)
            ecrire (bloc, premier, n);
        passer (bloc, premier, n);
    }

private:
    Ecriture ecrire;
};

// Stages in their order, each branched to the next, prepared from the first shape to the last:
// what sox calls an effects chain. The chain owns the stages it makes; a stage it is lent (the
// output a caller keeps to read afterwards) stays its owner's.
class Chaine
{
public:
    template <typename E, typename... Arguments>
    E& ajouter (Arguments&&... arguments)
    {
        auto etage = std::make_unique<E> (std::forward<Arguments> (arguments)...);
        auto& e = *etage;
        possedes.push_back (std::move (etage));
        preter (e);
        return e;
    }

    void preter (Etage& etage)
    {
        if (! etages.empty())
            etages.back()->brancher (&etage);
        etages.push_back (&etage);
    }

    // Each stage in turn with the shape the one before passes on; the last shape.
    Forme preparer (Forme forme)
    {
        for (auto* e : etages)
            forme = e->preparer (forme);
        return forme;
    }

    Etage& tete() const { return *etages.front(); }

private:
    std::vector<std::unique_ptr<Etage>> possedes;
    std::vector<Etage*> etages;
};

} // namespace rendu
