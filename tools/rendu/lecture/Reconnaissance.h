#pragma once

#include "LectureAudio.h"

#include <memory>

namespace rendu
{

// The reader of an audio file recognised by its content, whatever its name says: WAV (RIFF or
// RF64; PCM of 8, 16, 24 or 32 bits, or 32-bit float), AIFF and AIFF-C (the same, big- or
// little-endian), FLAC (after an ID3v2 tag too). Reads the header and the tags; throws Illisible
// for a file that is none of those formats, or one this reader cannot decode (saying which when
// it knows).
std::unique_ptr<LectureAudio> ouvrirLecture (std::unique_ptr<juce::InputStream> flux);

} // namespace rendu
