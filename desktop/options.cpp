#include "desktop/options.h"

#include <cmath>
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
            throw std::invalid_argument(flag + ": expected a number from " + std::to_string(min) + " to " +
                                        std::to_string(max) + ", got \"" + text + "\"");
        return value;
    }
};

}  // namespace

std::string Usage() {
    return "usage: tram [options]\n"
           "\n"
           "Drive a tram through a small town: hold the mouse button, a finger or the up arrow to\n"
           "accelerate, let go to brake.\n"
           "\n"
           "options:\n"
           "  --help               show this text\n"
           "  --headless           run without a window, at a fixed time step\n"
           "  --frames N           headless: run N frames, then exit\n"
           "  --fixed-dt S         headless: seconds per frame (default 0.02)\n"
           "  --data-dir DIR       where saved progress lives (default $XDG_DATA_HOME/tram)\n"
           "  --seed N             seed of the run's random draws (default 1)\n"
           "  --trace FILE         write one JSON line per event of the run to FILE\n";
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
            else if (flag == "--data-dir")
                o.dataDir = r.Value(flag);
            else if (flag == "--seed")
                o.seed = static_cast<std::uint64_t>(r.Integer(flag, 0, INT64_MAX));
            else if (flag == "--trace")
                o.traceFile = r.Value(flag);
            else
                throw std::invalid_argument("unknown option \"" + flag + "\"");
        }
        if (o.headless && o.frames < 0) throw std::invalid_argument("--headless needs --frames N");
    } catch (const std::invalid_argument& error) {
        result.error = error.what();
    }
    return result;
}

}  // namespace desktop
