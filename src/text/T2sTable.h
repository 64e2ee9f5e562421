// OpenCC's traditional-to-simplified dictionaries, generated at build time.
#pragma once

#include <cstdint>

namespace T2sTable {

// One entry: its key, then its value, in Units from `start`.
struct Entry
{
    std::uint32_t start;
    std::uint16_t keyLength;
    std::uint16_t valueLength;
};

// Entries sorted by key (UTF-16 units), and the longest key's length.
struct Dictionary
{
    const Entry *entries;
    int count;
    int longestKey;
};

extern const char16_t Units[];
extern const Dictionary Phrases;
extern const Dictionary Characters;

} // namespace T2sTable
