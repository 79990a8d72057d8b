// The command lines of the routing benchmarks: "--help" or "-h" anywhere
// prints the usage and ends the program, and a count that is not a whole
// number within its range is refused with a message, before any work.
#ifndef KORVEL_BENCH_ROUTING_BENCHARGUMENTS_H
#define KORVEL_BENCH_ROUTING_BENCHARGUMENTS_H

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvel::bench {

// Prints `usage` on the standard output and exits with 0 when any argument
// asks for help.
inline void AnswerHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            std::exit(0);
        }
    }
}

// Refuses, as CountArgument does, the argument after the first `count`.
inline void NoMoreArguments(int argc, char** argv, int count, const char* usage) {
    if (argc <= count + 1) return;
    std::fprintf(stderr, "%s: unexpected argument \"%s\"\n%s", argv[0], argv[count + 1], usage);
    std::exit(2);
}

// Argument `index` as a whole number from `least` to `most`, or `fallback`
// when the command line is shorter. Anything else prints what is wrong and
// the usage on the standard error and exits with 2.
inline int CountArgument(int argc, char** argv, int index, const char* name, int fallback, int least, int most,
                         const char* usage) {
    if (index >= argc) return fallback;
    const char* text = argv[index];
    const char* end = text + std::strlen(text);
    int value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || *text == '\0' || value < least || value > most) {
        std::fprintf(stderr, "%s: %s must be a whole number from %d to %d, not \"%s\"\n%s", argv[0], name, least, most,
                     text, usage);
        std::exit(2);
    }
    return value;
}

}  // namespace korvel::bench

#endif
