#pragma once

#include "Source.h"

namespace rendu
{

// The source at another rate, converted as it is read by libsoxr at its very high quality
// (linear phase, flat to 91 % of the lower Nyquist frequency): output sample k stands at time
// k / frequence, and the output lasts as long as the input. Before the engine, so that the
// limiter and its true-peak guarantee run at the rate that is written.
//
// Reads are expected in order, as a render makes them. A read elsewhere (a new pass from the
// start, Auto listening from part-way) starts the converter again a little before it, where the
// two rates' sample grids meet, so that it gives the samples a read from the start would.
//
// The copies of the returned source share one converter: one reader at a time.
Source convertir (const Source& entree, double frequence);

} // namespace rendu
