#pragma once

#include "ostral/Moteur.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// The engine's chunk processing transcribed sample by sample, to be read rather than to be
// fast: histories shifted one sample at a time, rings indexed modulo their size, every dot
// product a plain loop, no shortcut for steady settings or for rest. The tests run it beside the
// engine and ask for the same floats. It oversamples with the framework's own oversampler, which
// the engine's must match, and takes the engine's interpolation table, which its own tests check.
class ModeleMoteur
{
public:
    void preparer (double frequence, int tailleMax, int canaux, const ostral::Moteur& table);
    void traiterMorceau (float* const* audio, int canaux, int n, const ostral::Reglages& reglages);

    // What the chunk just processed published: its largest input peak, output peak, clipper and
    // limiter reductions in dB (the engine's meters, read and cleared after every chunk).
    float picEntree = 0.0f, picSortie = 0.0f, clipDb = 0.0f, limitDb = 0.0f;
    // Event counters since preparation.
    int depassements = 0, picsFantomes = 0;
    int latence = 0;

private:
    static constexpr int taps = 129;

    double frequence = 48000.0;
    int exposant = 3;
    std::unique_ptr<juce::dsp::Oversampling<float>> surech;
    juce::AudioBuffer<float> traite, sec;
    std::vector<float> picsSurech;

    float noyau[16][taps] {};
    float normeNoyau = 1.0f;
    int latenceSurech = 0, phaseSurech = 0;
    int L = 0, W = 0, D = 0, tailleSec = 0;

    std::vector<float> historique[2];           // 130 clipped samples, newest first
    std::vector<float> historiqueSortie[2];     // 129 gain-applied samples, newest first
    std::vector<float> anneauAnticipation[2];   // D + 1
    std::vector<float> anneauSec[2];            // latence + 1
    std::vector<float> anneauPics;              // L + 2
    std::vector<int64_t> dequeIndices;          // W + 2
    std::vector<float> dequeValeurs;
    int64_t dequeDebut = 0, dequeFin = 0;
    std::vector<float> moyenneAnneau;           // L
    double moyenneSomme = 0.0;
    int moyennePos = 0;

    int64_t compteur = 0;
    int veille = 0;
    float gain = 1.0f, reductionLissee = 0.0f;
    float gainEntreePrec = -1.0f, plafondPrec = -1.0f, seuilPrec = -1.0f, genouPrec = -1.0f;

    bool evenementActif = false, evenementVisible = false;
    int maintien = 0, dureeMaintien = 1;

    float produit (int ligne, const std::vector<float>& h, int decalage) const;
    float rechercherPic (const std::vector<float>& h) const;
    void compterDepassement (float p, float s, float seuil);
};
