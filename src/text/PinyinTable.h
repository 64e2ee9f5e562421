// The pinyin readings of Han characters, generated at build time.
#pragma once

#include <cstdint>

namespace PinyinTable {

// Syllables without tones, each ending in a NUL, and where each one starts.
extern const char SyllableText[];
extern const std::uint16_t SyllableOffsets[];
extern const int SyllableCount;

// The characters that have readings, in ascending order, and for each the
// set of readings it has: members SetStart[s] to SetStart[s + 1] of SetMembers,
// each the number of a syllable.
extern const char32_t Characters[];
extern const std::uint16_t CharacterSets[];
extern const int CharacterCount;
extern const std::uint32_t SetStart[];
extern const std::uint16_t SetMembers[];

} // namespace PinyinTable
