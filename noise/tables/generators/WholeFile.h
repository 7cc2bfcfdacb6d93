// How the generators write a checked-in file: whole or not at all, through a
// file beside it renamed into place. Returns 0, or 2 after saying on stderr
// (as program) what failed.
#ifndef KRAKLE_NOISE_TABLES_GENERATORS_WHOLEFILE_H
#define KRAKLE_NOISE_TABLES_GENERATORS_WHOLEFILE_H

#include <cstdio>
#include <fstream>
#include <string>

inline int WriteWholeFile(const char* program, const char* path, const std::string& text) {
    const std::string scratch = std::string(path) + ".new";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::remove(scratch.c_str());
            std::fprintf(stderr, "%s: cannot write %s\n", program, scratch.c_str());
            return 2;
        }
    }
    if (std::rename(scratch.c_str(), path) != 0) {
        std::remove(scratch.c_str());
        std::fprintf(stderr, "%s: cannot replace %s\n", program, path);
        return 2;
    }
    return 0;
}

#endif
