#pragma once
// Runs a piece of work in a child process and tells how it ended and how much memory it took, so a
// test can show that hostile input is refused cheaply, and a crash (a stack overflow, say) fails one
// case instead of ending the test program. Linux only: the peak is read from /proc.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace platform::testing {

// Shadow memory and the freed blocks a sanitizer keeps back cost a few times what the work itself
// does.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr long kSanitizerMemoryFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr long kSanitizerMemoryFactor = 4;
#else
inline constexpr long kSanitizerMemoryFactor = 1;
#endif
#else
inline constexpr long kSanitizerMemoryFactor = 1;
#endif

// The process's resident memory now, or ("VmHWM") at its peak, in KB.
inline long MemoryKb(const char* field) {
    long kb = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::string prefix = std::string(field) + ":";
        while (std::fgets(line, sizeof line, status))
            if (std::string(line).rfind(prefix, 0) == 0) kb = std::atol(line + prefix.size());
        std::fclose(status);
    }
    return kb;
}

// Starts measuring a new peak from the memory resident now; its size, or -1 when the system cannot.
inline long StartMeasuring() {
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear) return -1;
    const bool reset = std::fputs("5", clear) >= 0;
    std::fclose(clear);
    return reset ? MemoryKb("VmRSS") : -1;
}

// How far the peak rose above `start`, or -1 when it could not be measured.
inline long GrownSince(long start) {
    const long peak = MemoryKb("VmHWM");
    return start < 0 || peak < 0 ? -1 : peak - start;
}

struct BoundedRun {
    bool exited = false;  // false: the child died of a signal or `work` threw
    std::string output;   // what `work` returned
    long grownKb = -1;    // the peak resident memory while `work` ran, beyond what it began with
};

inline BoundedRun RunBounded(const std::function<std::string()>& work) {
    BoundedRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Nothing may escape into the test program's own run, which the child shares until it exits.
        std::string output;
        int code = 0;
        const long start = StartMeasuring();
        try {
            output = work();
        } catch (const std::exception& error) {
            output = std::string("threw: ") + error.what(), code = 1;
        } catch (...) {
            output = "threw", code = 1;
        }
        output = std::to_string(GrownSince(start)) + "\n" + output;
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
    if (child > 0 && waitpid(child, &status, 0) == child)
        run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (const size_t lineEnd = run.output.find('\n'); lineEnd != std::string::npos) {
        run.grownKb = std::atol(run.output.c_str());
        run.output.erase(0, lineEnd + 1);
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
// a terminal would act on, and costs the reader memory in proportion to the text at most.
// `refuse` returns the refusal's message, or "(accepted)".
inline void ExpectRefusedCheaply(const std::vector<HostileText>& cases,
                                 const std::function<std::string(const std::string&)>& refuse) {
    constexpr size_t kReadableLine = 400;
    for (const HostileText& c : cases) {
        const BoundedRun run = RunBounded([&] {
            const std::string text = c.make();
            const long start = StartMeasuring();
            const std::string message = refuse(text);
            // The child's measures travel in front of its message.
            return std::to_string(text.size() / 1024) + " " + std::to_string(GrownSince(start)) + "\n" +
                   message;
        });
        ASSERT_TRUE(run.exited) << c.what << ": " << (run.output.empty() ? "crashed" : run.output);
        long textKb = 0, readerKb = -1;
        std::sscanf(run.output.c_str(), "%ld %ld", &textKb, &readerKb);
        const std::string message = run.output.substr(run.output.find('\n') + 1);
        EXPECT_EQ(message.substr(0, c.refusal.size()), c.refusal) << c.what;
        EXPECT_NE(message.find(c.also), std::string::npos) << c.what << ": " << message;
        EXPECT_LE(message.size(), kReadableLine) << c.what;
        for (char ch : message)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
                ADD_FAILURE() << c.what << ": raw control byte";
        // A parse error quotes the token it stopped in, which the parser copies a few times over.
        EXPECT_LE(readerKb, (16 * 1024 + 8 * textKb) * kSanitizerMemoryFactor)
            << c.what << ": took " << readerKb << " KB";
    }
}

}  // namespace platform::testing
