#pragma once
// The `tram` command line.

#include <string>
#include <vector>

#include "play/options.h"

namespace desktop {

using play::Options;

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

// A number as a person writes it: 3600, 0.02, 1e-05.
std::string PlainNumber(double value);

}  // namespace desktop
