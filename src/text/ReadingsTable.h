// The readings of Han characters and the lexicon of words read in context,
// generated at build time. Offsets and integers only, no pointers: nothing
// in it is relocated when the program loads, so its pages stay on disk until
// a reading is asked for.
#pragma once

#include <cstdint>

namespace ReadingsTable {

// Syllables with tone marks, in UTF-8, each ending in a NUL, and where each
// one starts.
extern const char SyllableText[];
extern const std::uint16_t SyllableOffsets[];
extern const int SyllableCount;

// The characters that have readings, in ascending order; the readings of
// character i are CharacterReadings[CharacterStart[i]] up to
// CharacterReadings[CharacterStart[i + 1]], its usual reading first.
extern const char32_t Characters[];
extern const std::uint32_t CharacterStart[];
extern const std::uint16_t CharacterReadings[];
// 1 where that reading is in use today (in the 2013 standard table).
extern const std::uint8_t CharacterModern[];
extern const int CharacterCount;

// The words, in the order of their UTF-16 units: word i is
// WordText[WordStart[i]] up to WordText[WordStart[i + 1]], and its
// characters' syllables are WordSyllables at the same places. WordField[i]
// is 1 for a word of the field's own lexicon.
extern const char16_t WordText[];
extern const std::uint32_t WordStart[];
extern const std::uint16_t WordSyllables[];
extern const std::uint8_t WordField[];
extern const int WordCount;
// The words of the field read in another way as well: AlsoWord, ascending,
// holds their indexes; the other reading of AlsoWord[a] is AlsoSyllables
// from AlsoStart[a] up to AlsoStart[a + 1].
extern const std::uint32_t AlsoWord[];
extern const std::uint32_t AlsoStart[];
extern const std::uint16_t AlsoSyllables[];
extern const int AlsoCount;

// The first units of the words, ascending: the words beginning with
// FirstUnits[f] are FirstStart[f] up to FirstStart[f + 1], the longest of
// them FirstLongest[f] units long.
extern const char16_t FirstUnits[];
extern const std::uint32_t FirstStart[];
extern const std::uint8_t FirstLongest[];
extern const int FirstCount;

} // namespace ReadingsTable
