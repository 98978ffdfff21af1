/*
 * Turns the words of the command line into an Options value, or into an error message.
 * ParseOptions walks the words once from left to right and shares its index with a Reader, so a
 * flag that takes a value consumes the next word by moving that index on. Bad values, unknown
 * flags and flags that do not go together all throw std::invalid_argument, and one handler at the
 * end puts the message into the result. Callers therefore test the error before they use the
 * options. Usage holds the help text, and PlainNumber writes the bounds in the range messages.
 */
#include "desktop/options.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace desktop {
namespace {

// Holds a reference to the caller's words, so it must not outlive them; the same goes for the
// strings Value returns. The index stands on the last word consumed, which is the flag itself
// until a value is read.
struct Reader {
    const std::vector<std::string>& args;
    size_t i = 0;

    // Steps first and then reads, so the index ends on the value and the loop's own increment
    // lands on the next flag. A word that starts with a dash is taken as a value too: in --frames
    // -1 the -1 gets as far as the range check and is refused there.
    const std::string& Value(const std::string& flag) {
        if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
        return args[++i];
    }
    long long Integer(const std::string& flag, long long min, long long max) {
        const std::string& text = Value(flag);
        size_t used = 0;
        long long value = 0;
        try {
            // Throws when the word does not start with a number or the number does not fit. For
            // abc the handler leaves used at 0, which differs from the length 3, so the user gets
            // the range message below and not the library's text.
            value = std::stoll(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The count of characters read must cover the whole word: 12x gives the value 12 but only
        // 2 of 3 characters, and is refused.
        if (used != text.size() || value < min || value > max)
            throw std::invalid_argument(flag + ": expected a whole number from " + std::to_string(min) +
                                        " to " + std::to_string(max) + ", got \"" + text + "\"");
        return value;
    }
    float Number(const std::string& flag, float min, float max) {
        const std::string& text = Value(flag);
        size_t used = 0;
        float value = 0;
        try {
            value = std::stof(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The finite test is needed beside the range: stof reads nan as a number, and both
        // comparisons with the bounds are false for it, so the range alone would let it through.
        if (used != text.size() || !std::isfinite(value) || value < min || value > max)
            throw std::invalid_argument(flag + ": expected a number from " + PlainNumber(min) + " to " +
                                        PlainNumber(max) + ", got \"" + text + "\"");
        return value;
    }
};

}  // namespace

// Six significant digits without trailing zeros hide the error of a float widened to double:
// 0.0001f arrives a little below 0.0001 and still prints as 0.0001. The longest result, such as
// -1.23457e+308, has 13 characters, well within the buffer.
std::string PlainNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The ranges and defaults in this text are written by hand, not taken from the parser. When a
// bound in ParseOptions changes, such as the 1 to 1000 of --seeds, the line here has to change
// with it.
std::string Usage() {
    return "usage: tram [options]\n"
           "\n"
           "Drive a tram through a small town: hold the mouse button, a finger or the up arrow to\n"
           "accelerate, let go to brake. Dodge the road cars and the trains, reach the finish, earn\n"
           "coins, buy trams in the garage. Esc or closing the window quits; progress is saved as it\n"
           "changes.\n"
           "\n"
           "the game:\n"
           "  --help               show this text\n"
           "  --level N            play level N (1 to the number of shipped levels) on the saved\n"
           "                       progress, saving nothing of the run\n"
           "  --data-dir DIR       where saved progress lives (default $XDG_DATA_HOME/tram)\n"
           "  --size WxH           window size in pixels, 1x1 to 16384x16384 (default 1280x720)\n"
           "  --full-quality       keep MSAA and shadows on a software rasteriser\n"
           "  --debug-build        behave as a debug build: debug log lines, the frame rate and the\n"
           "                       developer's sample panel on screen\n"
           "\n"
           "unattended runs:\n"
           "  --headless           run without a window, at a fixed time step (needs --frames)\n"
           "  --frames N           run N frames, then exit\n"
           "  --fixed-dt S         headless: seconds per frame (default 0.02)\n"
           "  --input FILE         play an input script, one line each: <seconds> hold | release |\n"
           "                       tap X Y | key NAME down|up | press HANDLER | ad close|watch\n"
           "  --seed N             seed of the run's random draws (default 1)\n"
           "  --trace FILE         write one JSON line per event of the run to FILE\n"
           "  --offscreen          draw without a window (SDL's offscreen driver)\n"
           "  --screenshot FILE    write a PNG of the frame at --at SECONDS, then exit\n"
           "  --at SECONDS         when to take the screenshot (default: the first drawn frame)\n"
           "  --bench SECONDS      measure frames drawn per second over SECONDS of driving, then exit\n"
           "\n"
           "the autopilot (a player made of code; it sees and acts only as a player does):\n"
           "  --autopilot          let the autopilot play: it drives clear of cars and trains,\n"
           "                       resumes after the tutorial, goes on after a win, tries again\n"
           "                       after a loss and closes adverts (window, --offscreen or --headless)\n"
           "  --autopilot-plan FILE  what else it does, one setting a line: garage (buy the next\n"
           "                       tram it can afford and select it), second-chance, skip, double,\n"
           "                       free-coins, crash (on purpose), start-delay S, outcome-delay S,\n"
           "                       levels N (stop after N levels); implies --autopilot\n"
           "  --prove-levels [A[-B]]  play levels A to B (default all) headless with the autopilot on\n"
           "                       fresh progress and print a table; exits 0 only when every level\n"
           "                       is won on every seed\n"
           "  --tram K             the tram a proof drives, 0 for the first (default 0)\n"
           "  --seeds N            traffic seeds per level of a proof, 1 to 1000 (default 5)\n"
           "  --jobs N             levels a proof plays at once (default: one per core)\n"
           "  --prove-one N        one level of a proof, as one JSON line (used by --prove-levels)\n"
           "  --hold-only          with --prove-one: played by a player who holds all the way\n"
           "  --soak N             N autopilot levels under random advert faults and network\n"
           "                       changes, checking the wallet, the saved values and the rewards\n"
           "                       after each; --seed chooses the run\n"
           "  --attract            the demo a machine without a display plays: the autopilot through\n"
           "                       the first three levels offscreen, a screenshot of each\n"
           "  --demo-after S       the main menu left untouched this long plays a demo of the first\n"
           "                       levels on progress of its own until a touch (default 30 in a\n"
           "                       window; offscreen only when given)\n"
           "\n"
           "replays:\n"
           "  --record FILE        write the run's input and settings to FILE as a replay\n"
           "  --record-audio FILE  write the run's mixed sound to FILE (16-bit stereo WAV, 48 kHz)\n"
           "                       instead of playing it (--headless or --offscreen)\n"
           "  --replay FILE        play a replay back (in a window, or with --headless); with\n"
           "                       --trace its trace equals the recorded run's; in a window F9\n"
           "                       saves the last two minutes of play as a replay in the data folder\n"
           "\n"
           "the device and the ad network, as a test poses them:\n"
           "  --device-memory MB   pretend the device has MB of memory\n"
           "  --network KIND       pretend the network is none, carrier or local\n"
           "  --ad-fill-rate F     share of ad loads that fill, 0 to 1\n"
           "  --ad-latency S       seconds an ad network operation takes\n"
           "  --ad-seed N          seed of the simulated ad network\n"
           "\n"
           "content:\n"
           "  --check-content      check every content file, one line per file, and exit\n"
           "  --assets DIR         the content folder (default: assets/ of this build)\n"
           "  --viewer             the world viewer of --level N (no game flow)\n"
           "  --follow-speed S     viewer: the tram's speed while held, units per second\n";
}

// One branch per flag, then the checks between flags: long, but flat; a reader finds a flag by its
// name, and splitting it would only spread one table over several functions.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    // After an error the options read up to that point stay in the result, partly filled; only an
    // empty error says that they can be used.
    ParseResult result;
    Options& o = result.options;
    Reader r{args};
    // A developer may keep full quality on for every run from the environment.
    if (const char* full = std::getenv("TRAM_FULL_QUALITY"); full && std::string(full) == "1")
        o.fullQuality = true;
    try {
        // The loop runs on the Reader's own index so that values are not read again as flags. In
        // --frames 100 --headless the flag is word 0, Integer moves the index to 1, and the
        // increment goes on to 2.
        for (r.i = 0; r.i < args.size(); ++r.i) {
            // Refers to the word, not to the index, so it still names the flag in messages after
            // the Reader has moved on.
            const std::string& flag = args[r.i];
            if (flag == "--help" || flag == "-h")
                o.help = true;
            else if (flag == "--headless")
                o.headless = true;
            else if (flag == "--frames")
                o.frames = static_cast<int>(r.Integer(flag, 0, 100'000'000));
            else if (flag == "--fixed-dt")
                o.fixedDt = r.Number(flag, 0.0001f, 1.0f);
            else if (flag == "--data-dir") {
                o.dataDir = r.Value(flag);
                // App::Start reads an empty folder name as a request for the default folder.
                // Refusing it here keeps a run that was meant for a folder of its own away from
                // the player's usual progress.
                if (o.dataDir.empty()) throw std::invalid_argument("--data-dir: the folder name is empty");
            } else if (flag == "--seed")
                o.seed = static_cast<std::uint64_t>(r.Integer(flag, 0, INT64_MAX));
            else if (flag == "--trace")
                o.traceFile = r.Value(flag);
            else if (flag == "--level")
                // The range that exists is checked against the shipped levels when the game starts.
                o.level = static_cast<int>(r.Integer(flag, 1, 100000));
            else if (flag == "--viewer")
                o.viewer = true;
            else if (flag == "--full-quality")
                o.fullQuality = true;
            else if (flag == "--input") {
                o.inputFile = r.Value(flag);
                std::error_code ignored;
                // Only a folder is refused at this point. A missing file makes is_directory return
                // false and passes; the script itself is not read until App::Start loads it.
                if (std::filesystem::is_directory(o.inputFile, ignored))
                    throw std::invalid_argument("--input: " + o.inputFile +
                                                " is a folder, not an input script");
            } else if (flag == "--follow-speed")
                o.followSpeed = r.Number(flag, 0.0f, 1000.0f);
            else if (flag == "--check-content")
                o.checkContent = true;
            else if (flag == "--assets")
                o.assetsDir = r.Value(flag);
            else if (flag == "--offscreen")
                o.offscreen = true;
            else if (flag == "--size") {
                const std::string& text = r.Value(flag);
                int w = 0, h = 0;
                char x = 0, extra = 0;
                // The fourth conversion is there to catch leftovers: 1280x720 fills three,
                // 1280x720p fills four and 1280 only one, so exactly 3 means two numbers with one
                // character between them. That character is compared with x afterwards.
                if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 1 ||
                    h < 1 || w > 16384 || h > 16384)
                    throw std::invalid_argument(flag +
                                                ": expected WIDTHxHEIGHT from 1x1 to 16384x16384 such as "
                                                "1280x720, got \"" +
                                                text + "\"");
                o.width = w;
                o.height = h;
            } else if (flag == "--screenshot")
                o.screenshotFile = r.Value(flag);
            else if (flag == "--at") {
                o.screenshotAt = r.Number(flag, 0.0f, 3600.0f);
                // A time of 0 is a valid request, so the value cannot show whether the flag was
                // given; the check for --at without --screenshot needs this separate mark.
                o.screenshotAtGiven = true;
            } else if (flag == "--bench")
                o.benchSeconds = r.Number(flag, 0.1f, 3600.0f);
            else if (flag == "--device-memory")
                o.deviceMemoryMb = static_cast<int>(r.Integer(flag, 0, 1 << 24));
            else if (flag == "--network") {
                o.network = r.Value(flag);
                // An empty word is refused along with unknown ones. App::Start takes an empty
                // network as not given, so it would otherwise be passed over without a message.
                if (o.network != "none" && o.network != "carrier" && o.network != "local")
                    throw std::invalid_argument(flag + ": expected none, carrier or local, got \"" +
                                                o.network + "\"");
            } else if (flag == "--debug-build")
                o.debugBuild = true;
            else if (flag == "--ad-fill-rate")
                o.adFillRate = r.Number(flag, 0.0f, 1.0f);
            else if (flag == "--ad-latency")
                o.adLatency = r.Number(flag, 0.0f, 60.0f);
            else if (flag == "--ad-seed")
                o.adSeed = r.Integer(flag, 0, INT64_MAX);
            else if (flag == "--autopilot")
                o.autopilot = true;
            else if (flag == "--autopilot-plan") {
                o.autopilotPlan = r.Value(flag);
                // Set here as well, so that the checks between flags see a plan as autopilot play:
                // a plan together with --input is refused just as --autopilot is.
                o.autopilot = true;
            } else if (flag == "--prove-levels") {
                o.proveLevels = true;
                // An optional range: the next word, when it is not an option.
                if (r.i + 1 < args.size() && !args[r.i + 1].empty() && args[r.i + 1][0] != '-') {
                    const std::string text = args[++r.i];
                    int from = 0, to = 0;
                    char dash = 0, extra = 0;
                    // The number of fields read tells the forms apart: 7 reads one and becomes 7
                    // to 7, 3-9 reads three, while 3- reads two and 3-9x four. The last two are
                    // set to -1 and fail the test that follows.
                    const int read = std::sscanf(text.c_str(), "%d%c%d%c", &from, &dash, &to, &extra);
                    if (read == 1)
                        to = from;
                    else if (read != 3 || dash != '-')
                        from = to = -1;
                    // Also catches ranges that are well formed but backwards, such as 9-3, and
                    // those that start at 0. The upper end is not compared with the shipped levels
                    // here.
                    if (from < 1 || to < from)
                        throw std::invalid_argument(flag +
                                                    ": expected a level N or a range A-B of levels from 1 "
                                                    "on, got \"" +
                                                    text + "\"");
                    o.proveFrom = from;
                    o.proveTo = to;
                }
            } else if (flag == "--prove-one")
                o.proveOne = static_cast<int>(r.Integer(flag, 1, 100000));
            else if (flag == "--hold-only")
                o.holdOnly = true;
            else if (flag == "--tram")
                o.tram = static_cast<int>(r.Integer(flag, 0, 1000));
            else if (flag == "--seeds")
                o.seeds = static_cast<int>(r.Integer(flag, 1, 1000));
            else if (flag == "--jobs")
                o.jobs = static_cast<int>(r.Integer(flag, 1, 256));
            else if (flag == "--soak")
                o.soak = static_cast<int>(r.Integer(flag, 1, 10'000'000));
            else if (flag == "--record")
                o.recordFile = r.Value(flag);
            else if (flag == "--record-audio")
                o.recordAudioFile = r.Value(flag);
            else if (flag == "--replay") {
                o.replayFile = r.Value(flag);
                std::error_code ignored;
                // False for a folder and for a missing path alike, so both get the same message.
                if (!std::filesystem::is_regular_file(o.replayFile, ignored))
                    throw std::invalid_argument("--replay: " + o.replayFile + ": no such replay file");
            } else if (flag == "--demo-after")
                o.demoAfter = r.Number(flag, 1.0f, 3600.0f);
            else if (flag == "--attract")
                o.attract = true;
            else
                throw std::invalid_argument("unknown option \"" + flag + "\"");
        }
        // Options that would be ignored are refused, so a run never silently does less than asked.
        const int tools = int(o.proveLevels) + int(o.proveOne > 0) + int(o.soak > 0) +
                          int(!o.replayFile.empty()) + int(o.attract) + int(o.viewer);
        // Counts the modes that were asked for: --soak 5 with --viewer makes 2 and is refused.
        // Without this, Run in main.cpp would take the first that matches and drop the other.
        if (tools > 1)
            throw std::invalid_argument(
                "--prove-levels, --prove-one, --soak, --replay, --attract and --viewer each make a run of "
                "their own: give one");
        // The smallest number --prove-one accepts is 1, so 0 can stand for not given.
        if (o.holdOnly && o.proveOne == 0)
            throw std::invalid_argument("--hold-only plays a run of --prove-one: give --prove-one N");
        if (!o.replayFile.empty() && (o.autopilot || !o.inputFile.empty() || !o.recordFile.empty()))
            throw std::invalid_argument(
                "--replay plays the recorded input: it takes no --autopilot, --input "
                "or --record");
        // Runs after the loop, like the other checks between flags, so the result does not depend
        // on which of the two was written first.
        if (o.autopilot && !o.inputFile.empty())
            throw std::invalid_argument("--autopilot and --input both play: give one");
        // These modes do not need --frames to go with --headless: --headless --soak 10 is accepted
        // as it stands. The viewer and the attract demo are not among them, so --headless --viewer
        // still needs a frame count. A count of 0 is valid, which is why not given is tested as
        // below 0.
        const bool ownLoop = o.proveLevels || o.proveOne > 0 || o.soak > 0 || !o.replayFile.empty();
        if (o.headless && o.frames < 0 && !ownLoop)
            throw std::invalid_argument("--headless needs --frames N");
        if (o.screenshotAtGiven && o.screenshotFile.empty())
            throw std::invalid_argument("--at needs --screenshot FILE");
        // No frames are drawn in a headless run, so a picture could not be taken; the same holds
        // for the measurement refused next.
        if (o.headless && !o.screenshotFile.empty())
            throw std::invalid_argument("--screenshot draws frames: use --offscreen instead of --headless");
        if (o.headless && o.benchSeconds > 0)
            throw std::invalid_argument("--bench draws frames: use --offscreen instead of --headless");
        // The game reads level 0 as none asked for and goes by the saved progress, but App::Start
        // passes the number straight to the viewer scene, so it needs a real level.
        if (o.viewer && o.level == 0) o.level = 1;
    } catch (const std::invalid_argument& error) {
        // The text is copied into the result because the exception ends with this block. The first
        // problem found is the only one reported, since the throw leaves the loop and skips the
        // checks after it.
        result.error = error.what();
    }
    return result;
}

}  // namespace desktop
