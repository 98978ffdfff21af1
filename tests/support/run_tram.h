/*
 * Starts the program through the shell, collects what it prints and how it ended, and gives tests
 * a file reader and a scratch folder to go with it.
 */
#pragma once
// Runs the `tram` program as a player or a script would, for the program's tests.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace play::testing {

struct ProgramExit {
    int exitCode;
    std::string output;  // stdout and stderr together
};

// The environment is shell text put before the program, such as NAME=value, and the arguments are
// shell text too, so the caller quotes whatever needs it.
inline ProgramExit RunTram(const std::string& arguments, const std::string& environment = "") {
    const std::string command = environment + " " + std::string(TRAM_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    // A status that is not a normal exit has no exit code and is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder per test, removed after it.
class TempFolder {
public:
    TempFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("tram-test-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // Keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace play::testing
