#include "desktop/options.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace desktop {
namespace {

struct Reader {
    const std::vector<std::string>& args;
    size_t i = 0;

    const std::string& Value(const std::string& flag) {
        if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
        return args[++i];
    }
    long long Integer(const std::string& flag, long long min, long long max) {
        const std::string& text = Value(flag);
        size_t used = 0;
        long long value = 0;
        try {
            value = std::stoll(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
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
        if (used != text.size() || !std::isfinite(value) || value < min || value > max)
            throw std::invalid_argument(flag + ": expected a number from " + PlainNumber(min) + " to " +
                                        PlainNumber(max) + ", got \"" + text + "\"");
        return value;
    }
};

}  // namespace

std::string PlainNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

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
           "  --level N            start on level N (1 to the number of shipped levels)\n"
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
           "  --bench SECONDS      measure frames drawn per second for SECONDS, then exit\n"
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

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    Reader r{args};
    try {
        for (r.i = 0; r.i < args.size(); ++r.i) {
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
                o.screenshotAtGiven = true;
            } else if (flag == "--bench")
                o.benchSeconds = r.Number(flag, 0.1f, 3600.0f);
            else if (flag == "--device-memory")
                o.deviceMemoryMb = static_cast<int>(r.Integer(flag, 0, 1 << 24));
            else if (flag == "--network") {
                o.network = r.Value(flag);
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
            else
                throw std::invalid_argument("unknown option \"" + flag + "\"");
        }
        // Options that would be ignored are refused, so a run never silently does less than asked.
        if (o.headless && o.frames < 0) throw std::invalid_argument("--headless needs --frames N");
        if (o.screenshotAtGiven && o.screenshotFile.empty())
            throw std::invalid_argument("--at needs --screenshot FILE");
        if (o.headless && !o.screenshotFile.empty())
            throw std::invalid_argument("--screenshot draws frames: use --offscreen instead of --headless");
        if (o.headless && o.benchSeconds > 0)
            throw std::invalid_argument("--bench draws frames: use --offscreen instead of --headless");
        if (o.viewer && o.level == 0) o.level = 1;
    } catch (const std::invalid_argument& error) {
        result.error = error.what();
    }
    return result;
}

}  // namespace desktop
