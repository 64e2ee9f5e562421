// The check of a recited line: the line (the input's first line) against
// what was typed (the rest).
#include "FuzzInput.h"
#include "Recitation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [line, typed] = FuzzSplit(data, size);
    const Recitation::Check check = Recitation::Compare(line, typed);
    if (check.extraShown > Recitation::MaxExtraShown || check.extra < check.extraShown)
        __builtin_trap();
    if (line == typed && !check.Correct())
        __builtin_trap();
    Recitation::Describe(check);
    Recitation::Html(check);
    Recitation::Mask(line);
    return 0;
}
