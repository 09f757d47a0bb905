#include "hosts/orvane-render/RenderOptions.h"

#include "common/settings/SettingsWords.h"
#include "hosts/orvane-render/Layouts.h"
#include "hosts/orvane-render/StrictNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// The decoder's built-in settings (movie, dimension neutral, center width 3),
// marked present so that named options can change them.
constexpr uint32_t kNamedUpmixBase = 0x37390041;

bool ParseInteger(const std::string& text, long min, long max, long& value)
{
    const auto parsed = ParseSignedDecimal(text, min, max);
    if (parsed)
        value = static_cast<long>(*parsed);
    return parsed.has_value();
}

std::optional<OutputBits> ParseBits(const std::string& text)
{
    if (text == "16")
        return OutputBits::kInt16;
    if (text == "24")
        return OutputBits::kInt24;
    if (text == "32f")
        return OutputBits::kFloat32;
    return std::nullopt;
}

bool ParseSeconds(const std::string& list, std::vector<double>& seconds)
{
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        char* end = nullptr;
        const double value = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != '\0' || !std::isfinite(value) || value < 0.0)
            return false;
        seconds.push_back(value);
    }
    std::sort(seconds.begin(), seconds.end());
    return !seconds.empty();
}

bool ParseLogLevel(const std::string& text, int& level)
{
    static const char* const kNames[] = {"fatal", "error", "warn", "info", "debug", "trace"};
    for (int i = 0; i < 6; ++i)
        if (text == kNames[i])
            return level = i, true;
    long number = 0;
    if (!ParseInteger(text, 0, 5, number))
        return false;
    level = static_cast<int>(number);
    return true;
}

}  // namespace

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error)
{
    std::vector<std::string> positional;
    UpmixSettingsWord named{kNamedUpmixBase};
    bool anyNamed = false;
    bool rawWord = false;
    bool demo = false;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        const auto bad = [&](const std::string& v, const char* expected) {
            error = "bad value '" + v + "' for " + arg + " (expected " + expected + ")";
            return false;
        };
        std::string v;
        long number = 0;

        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--switch") {
            if (!value(v))
                return false;
            if (v != "on" && v != "off")
                return bad(v, "on or off");
            options.switchOn = v == "on";
        } else if (arg == "--toggle-at") {
            if (!value(v))
                return false;
            if (!ParseSeconds(v, options.toggleAt))
                return bad(v, "seconds, comma-separated, not negative");
        } else if (arg == "--layout") {
            if (!value(v))
                return false;
            options.layout = ParseLayout(v);
            if (!options.layout)
                return bad(v, ("one of " + LayoutNames() + ", or the hex mask of one").c_str());
        } else if (arg == "--upmix") {
            if (!value(v))
                return false;
            anyNamed = true;
            if (v == "off")
                named.SetUpmixDisabled(true);
            else if (v == "movie")
                named.SetDecodingMode(UpmixSettingsWord::kMovie);
            else if (v == "music")
                named.SetDecodingMode(UpmixSettingsWord::kMusic);
            else if (v == "custom")
                named.SetDecodingMode(UpmixSettingsWord::kCustom);
            else
                return bad(v, "off, movie, music or custom");
        } else if (arg == "--dimension") {
            if (!value(v))
                return false;
            if (!ParseInteger(v, -7, 7, number))
                return bad(v, "-7 to +7");
            anyNamed = true;
            named.SetDimension(static_cast<uint32_t>(number + 7));
        } else if (arg == "--center-width") {
            if (!value(v))
                return false;
            if (!ParseInteger(v, 0, 7, number))
                return bad(v, "0 to 7");
            anyNamed = true;
            named.SetCenterWidth(static_cast<uint32_t>(number));
        } else if (arg == "--panorama") {
            anyNamed = true;
            named.SetPanorama(true);
        } else if (arg == "--inverted-matrix") {
            anyNamed = true;
            named.SetInvertedMatrix(true);
        } else if (arg == "--shelf") {
            anyNamed = true;
            named.SetSurroundShelf(true);
        } else if (arg == "--no-autobalance") {
            anyNamed = true;
            named.SetAutobalanceDisabled(true);
        } else if (arg == "--polarity") {
            anyNamed = true;
            named.SetRightSurroundPolarityInverted(true);
        } else if (arg == "--upmix-word") {
            if (!value(v))
                return false;
            const auto word = ParseDecimalOrHex(v, 0xFFFFFFFFu);
            if (!word)
                return bad(v, "a 32-bit number, decimal or 0x-hex, such as 0x37390041");
            rawWord = true;
            options.upmixWord = static_cast<uint32_t>(*word);
        } else if (arg == "--bits") {
            if (!value(v))
                return false;
            const auto bits = ParseBits(v);
            if (!bits)
                return bad(v, "16, 24 or 32f");
            options.bits = *bits;
        } else if (arg == "--upmix-only") {
            options.upmixOnly = true;
        } else if (arg == "--period") {
            if (!value(v))
                return false;
            if (!ParseInteger(v, 1, 384000, number))
                return bad(v, "1 to 384000 frames");
            options.period = static_cast<uint32_t>(number);
        } else if (arg == "--capture-dir") {
            if (!value(options.captureDir))
                return false;
            if (options.captureDir.empty())
                return bad(options.captureDir, "a folder");
        } else if (arg == "--log-level") {
            if (!value(v))
                return false;
            if (!ParseLogLevel(v, options.logLevel))
                return bad(v, "0-5 or fatal, error, warn, info, debug, trace");
        } else if (arg == "--log-file") {
            if (!value(options.logFile))
                return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            positional.push_back(arg);
        }
    }

    if (rawWord && anyNamed) {
        error = "--upmix-word cannot be combined with the named upmix options";
        return false;
    }
    if (anyNamed)
        options.upmixWord = named.value;
    if (options.upmixOnly && UpmixSettingsWord{options.upmixWord}.UpmixDisabled()) {
        error = "--upmix-only writes what the upmix decoder decodes; it cannot be switched off";
        return false;
    }
    if (demo) {
        if (positional.size() > 1) {
            error = "--demo takes only OUT";
            return false;
        }
        if (!positional.empty())
            options.output = positional[0];
        return true;
    }
    if (positional.size() > 2) {
        error = "too many arguments (expected IN OUT)";
        return false;
    }
    if (positional.size() == 1) {
        error = "missing OUT (expected IN OUT; for the demo: --demo [OUT])";
        return false;
    }
    if (positional.size() == 2) {
        options.input = positional[0];
        options.output = positional[1];
    }
    return true;
}

namespace {

// `text` broken at spaces into lines of at most `width` columns, each indented.
std::string IndentedLines(const std::string& text, size_t indent, size_t width)
{
    std::string lines, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            lines += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty())
        lines += std::string(indent, ' ') + line + "\n";
    return lines;
}

}  // namespace

std::string RenderUsage()
{
    return "Usage: orvane-render [OPTIONS] IN OUT\n"
           "       orvane-render [OPTIONS] [--demo [OUT]]\n"
           "\n"
           "Renders IN to headphone audio the way the Halvik headset's effect does, one\n"
           "engine period at a time, and writes OUT with exactly as many frames as IN.\n"
           "With no files (or --demo) it renders a built-in demo to OUT, by default\n"
           "orvane-demo.wav: a signal that visits every loudspeaker of 7.1 in turn, then a\n"
           "stereo passage widened by the upmix decoder.\n"
           "\n"
           "IN is any file libsndfile reads (WAV, WAVE_FORMAT_EXTENSIBLE, FLAC, ...), or -\n"
           "for standard input. Its speaker layout comes from the file's channel mask;\n"
           "without one, 1 channel is mono, 2 stereo, 6 5.1, 8 7.1 (see --layout).\n"
           "OUT's extension picks its format (.wav, .flac, .ogg, .opus, .mp3, .aiff, .caf,\n"
           ".w64, ...; none: WAV); - writes a WAV stream to standard output, so that\n"
           "  ffmpeg -i film.mkv -f wav - | orvane-render - film-headphones.flac\n"
           "works as a pipeline.\n"
           "\n"
           "Options:\n"
           "  --switch on|off         virtualizer switch at the start (default on; off plays\n"
           "                          the plain stereo downmix)\n"
           "  --toggle-at S[,S...]    flip the switch at these times in seconds; each flip\n"
           "                          is a one-second crossfade\n"
           "  --layout NAME|0xMASK    speaker layout of IN, one of\n" +
           IndentedLines(LayoutNames(), 26, 80) +
           "  --upmix off|movie|music|custom\n"
           "                          upmix decoder for stereo, quad and 5.1 input\n"
           "                          (default: its built-in movie settings)\n"
           "  --dimension -7..+7      front/back balance of the decoder (0 neutral)\n"
           "  --center-width 0..7     how far the centre spreads to the sides (default 3)\n"
           "  --panorama, --inverted-matrix, --shelf, --no-autobalance, --polarity\n"
           "                          decoder switches (which act depends on the mode)\n"
           "  --upmix-word 0xWORD     the raw upmix settings word instead of the above\n"
           "  --bits 16|24|32f        sample format of OUT (default: 32-bit float, 24 bits\n"
           "                          for FLAC); integers are clipped at full scale, and 16\n"
           "                          bits dithered\n"
           "  --upmix-only            write the decoder's eight channels (7.1, FL FR FC LFE\n"
           "                          BL BR SL SR) instead of headphone audio\n"
           "  --period FRAMES         frames per engine period (default 10 ms of IN)\n"
           "  --capture-dir DIR       also append input and output to DIR/sound_in.wav and\n"
           "                          DIR/sound_out.wav, as the effect's capture does\n"
           "  --log-level LEVEL       0-5 or fatal|error|warn|info|debug|trace (default error)\n"
           "  --log-file FILE         write the log there instead of standard error\n"
           "  --help                  this text\n"
           "\n"
           "Examples:\n"
           "  orvane-render movie-5.1.wav movie-headphones.wav\n"
           "  orvane-render --switch off --toggle-at 5,12 music.flac compare.wav\n"
           "  orvane-render --upmix-only --upmix music song.wav song-7.1.wav\n";
}
