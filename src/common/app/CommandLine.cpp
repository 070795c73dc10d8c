/*
 * Turns the arguments into a CommandLine, or into nothing and an error text at the first one that
 * is unknown or has a bad value. They are read from left to right, and numbers must pass a strict
 * parser and then a range check before they are used. The fixed step is settled after the last
 * argument, because its default depends on the mode and the script, which may come in either
 * order. Help is only noted here; the caller prints it.
 */
#include "common/app/CommandLine.h"

#include <charconv>

namespace nf {

// The defaults and ranges in this text are written by hand, so a limit changed in ParseCommandLine
// has to be changed here too.
const char* CommandLineHelp() {
    return "usage: netfold [options]\n"
           "  --windowed            open a window (the default)\n"
           "  --offscreen           draw real frames without a window (screenshots on machines with no "
           "display)\n"
           "  --headless            no window and no drawing (tests, tools, automated play)\n"
           "  --scene NAME          the first scene to load\n"
           "  --level N             the level a puzzle scene opens (1-8; with --scene level)\n"
           "  --sublevel N          the puzzle of that level (1-5)\n"
           "  --frames N            exit after N frames\n"
           "  --script FILE         play input events from FILE (lines: FRAME EVENT ARGS...)\n"
           "  --fixed-step SECONDS  every frame lasts exactly this long (default 1/60 when headless or "
           "scripted)\n"
           "  --screenshots DIR     write screenshots requested by the script, and the last frame, to DIR\n"
           "  --size WxH            window or off-screen size in pixels (default 1280x720)\n"
           "  --msaa N              smooth the edges of solids with N samples a pixel (2, 4 or 8), or not\n"
           "                        at all (0); by default one sample and a smoothing pass over the edges,\n"
           "                        which costs a slow device far less\n"
           "  --no-reuse            draw every frame in full: nothing still is kept and copied back (for\n"
           "                        chasing a drawing fault; the pictures are the same, only slower)\n"
           "  --fullscreen          start in full screen (F11 toggles)\n"
           "  --no-audio            play silently\n"
           "  --capture-audio FILE  write everything the game plays to a WAV file\n"
           "  --data-dir DIR        keep progress in DIR instead of the per-user data folder\n"
           "  --log FILE            also write the debug log to FILE\n"
           "  --verbose             log debug lines too\n"
           "  --stats               print frame times (median, 99th percentile, worst, frames over 16.7 "
           "ms),\n"
           "                        the time between frames (frames shown over 20.8 ms apart) and peak "
           "memory\n"
           "                        at exit\n"
           "  --help                this text\n";
}

namespace {
// The whole string must be the number: for "12x" from_chars stops at the x, short of the end, and
// the result is false. Empty text, a leading space or plus sign, and a value too large for a long
// fail as well, and these leave out as it was.
bool ParseLong(const std::string& s, long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// std::stof throws when there is no number or it is out of range, and the catch turns that into
// false. It also stops quietly at trailing text, which the count of used characters reveals:
// "1/60" uses one character of four and is refused.
bool ParseFloat(const std::string& s, float& out) {
    try {
        std::size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}
}  // namespace

// When an option is repeated the last one wins, and the same goes for the three mode options among
// themselves. --help does not end the reading, so a bad option after it is still an error.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value, whatever it looks like, and moves i past it so
        // that the loop does not read it as an option. The reference a stays on the option itself,
        // so messages written afterwards still name it.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--windowed")
            cl.platform.mode = PlatformMode::Windowed;
        else if (a == "--offscreen")
            cl.platform.mode = PlatformMode::Offscreen;
        else if (a == "--headless")
            cl.platform.mode = PlatformMode::Headless;
        else if (a == "--scene") {
            if (!value(cl.scene)) return std::nullopt;
        } else if (a == "--level" || a == "--sublevel") {
            // Checked against the level table by the game, which names a puzzle that does not exist.
            long n = 0;
            if (!value(v)) return std::nullopt;
            // ParseLong comes first, so the range is tested only on a number that was read. In the
            // return, the comma operator stores the message first and then yields the empty
            // result; the other checks below do the same.
            if (!ParseLong(v, n) || n < 1 || n > 1000)
                return error = a + " needs a whole number from 1", std::nullopt;
            (a == "--level" ? cl.level : cl.subLevel) = int(n);
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            // Zero is accepted. Negative numbers are refused here, which leaves them free to mean
            // no limit in RunApp.
            if (!ParseLong(v, cl.frames) || cl.frames < 0)
                return error = "--frames needs a whole number", std::nullopt;
        } else if (a == "--script") {
            if (!value(cl.script)) return std::nullopt;
        } else if (a == "--fixed-step") {
            if (!value(v)) return std::nullopt;
            // Zero and negative steps are refused, so a negative fixedStep after the loop can only
            // mean that the option was not given.
            if (!ParseFloat(v, cl.fixedStep) || cl.fixedStep <= 0 || cl.fixedStep > 1)
                return error = "--fixed-step needs seconds between 0 and 1", std::nullopt;
        } else if (a == "--screenshots") {
            if (!value(cl.screenshotFolder)) return std::nullopt;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            auto x = v.find('x');
            long w = 0, h = 0;
            // The text is split at the first x: "1280x720" gives 1280 and 720, while "1280x720x2"
            // fails because "720x2" is not a number. The missing x has to be tested first, since
            // the substr calls rely on a valid position.
            if (x == std::string::npos || !ParseLong(v.substr(0, x), w) || !ParseLong(v.substr(x + 1), h) ||
                w < 16 || h < 16 || w > 16384 || h > 16384)
                return error = "--size needs WIDTHxHEIGHT, for example 1280x720", std::nullopt;
            cl.platform.width = int(w);
            cl.platform.height = int(h);
        } else if (a == "--msaa") {
            long n = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseLong(v, n) || (n != 0 && n != 2 && n != 4 && n != 8))
                return error = "--msaa needs 0, 2, 4 or 8 samples", std::nullopt;
            // Zero given here is a choice of its own, no smoothing at all; without the option
            // frameSamples keeps its default, which the help describes as a smoothing pass.
            cl.platform.frameSamples = int(n);
        } else if (a == "--fullscreen")
            cl.platform.fullscreen = true;
        else if (a == "--no-audio")
            cl.platform.audio = false;
        else if (a == "--no-reuse")
            cl.platform.reuseStillFrames = false;
        else if (a == "--capture-audio") {
            if (!value(cl.captureAudio)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(cl.dataFolder)) return std::nullopt;
        } else if (a == "--log") {
            if (!value(cl.logFile)) return std::nullopt;
        } else if (a == "--verbose")
            cl.verbose = true;
        else if (a == "--stats")
            cl.stats = true;
        else if (a == "--help" || a == "-h")
            cl.showHelp = true;
        else
            return error = "unknown option " + a, std::nullopt;
    }
    // Headless and scripted runs repeat exactly: a script plays the same way on any machine only when
    // every frame lasts the same.
    if ((cl.platform.mode == PlatformMode::Headless || !cl.script.empty()) && cl.fixedStep < 0)
        cl.fixedStep = 1.0f / 60.0f;
    // A fixedStep still negative here belongs to an unscripted run that draws; RunApp turns it
    // into 0.
    return cl;
}

}  // namespace nf
