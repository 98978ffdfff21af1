#pragma once
// A content or settings file that cannot be used. The message names the file and the field, so the
// program can print it as it is and stop.

#include <stdexcept>
#include <string>

namespace platform {

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
