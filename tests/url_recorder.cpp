// Stands in for the browser in the Windows tests: url_recorder FILE URL adds
// URL, as the shell passed it, as a line to FILE.
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    std::FILE *file = std::fopen(argv[1], "ab");
    if (!file)
        return 1;
    const bool written = std::fputs(argv[2], file) >= 0 && std::fputc('\n', file) != EOF;
    return std::fclose(file) == 0 && written ? 0 : 1;
}
