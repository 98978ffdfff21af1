#pragma once
// Runs a piece of work in a child process and tells how it ended and how much memory it took, so a
// test can show that hostile input is refused cheaply, and a crash (a stack overflow, say) fails one
// case instead of ending the test program.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace platform::testing {

struct BoundedRun {
    bool exited = false;  // false: the child died of a signal or `work` threw
    std::string output;   // what `work` returned
    long grownKb = 0;     // the child's peak resident memory beyond the parent's when it forked
};

inline long ResidentKb() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

inline BoundedRun RunBounded(const std::function<std::string()>& work) {
    BoundedRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    const long before = ResidentKb();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Nothing may escape into the test program's own run, which the child shares until it exits.
        std::string output;
        int code = 0;
        try {
            output = work();
        } catch (const std::exception& error) {
            output = std::string("threw: ") + error.what(), code = 1;
        } catch (...) {
            output = "threw", code = 1;
        }
        for (size_t written = 0; written < output.size();) {
            const ssize_t n = write(pipeEnds[1], output.data() + written, output.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        _exit(code);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.grownKb = usage.ru_maxrss - before;
    }
    return run;
}

// A file's text made to break a reader: built in the child, so a big one costs the child only.
struct HostileText {
    const char* what;  // names the case in a failure
    std::function<std::string()> make;
    std::string refusal;  // the message starts with this
    std::string also{};   // and holds this further on
};

// Each case is refused with a message that starts as expected, fits a readable line, holds no byte
// a terminal would act on, and costs little memory beyond the text itself. `refuse` returns the
// refusal's message, or "(accepted)".
inline void ExpectRefusedCheaply(const std::vector<HostileText>& cases,
                                 const std::function<std::string(const std::string&)>& refuse) {
    constexpr size_t kReadableLine = 400;
    for (const HostileText& c : cases) {
        const BoundedRun run = RunBounded([&] {
            const std::string text = c.make();
            return std::to_string(text.size()) + "\n" + refuse(text);
        });
        ASSERT_TRUE(run.exited) << c.what << ": " << (run.output.empty() ? "crashed" : run.output);
        const size_t lineEnd = run.output.find('\n');
        const long textKb = std::stol(run.output.substr(0, lineEnd)) / 1024;
        const std::string message = run.output.substr(lineEnd + 1);
        EXPECT_EQ(message.substr(0, c.refusal.size()), c.refusal) << c.what;
        EXPECT_NE(message.find(c.also), std::string::npos) << c.what << ": " << message;
        EXPECT_LE(message.size(), kReadableLine) << c.what;
        for (char ch : message)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
                ADD_FAILURE() << c.what << ": raw control byte";
        EXPECT_LE(run.grownKb, 32 * 1024 + 3 * textKb) << c.what << ": took " << run.grownKb << " KB";
    }
}

}  // namespace platform::testing
