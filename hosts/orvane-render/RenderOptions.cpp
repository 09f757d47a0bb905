/*
 * Turns the command line into a RenderOptions, and builds the help text from the same option
 * table. Each row carries a handler that checks one value and stores it in the options, or in a
 * ParseState when it can be settled only after the whole line is read. ParseRenderOptions runs the
 * table, then refuses combinations that contradict each other, merges the named upmix settings
 * into one word and gives the positional arguments their meaning. Unless an option is given, the
 * default in RenderOptions stands.
 */
#include "hosts/orvane-render/RenderOptions.h"

#include "common/settings/SettingsWords.h"
#include "hosts/orvane-render/Layouts.h"
#include "hosts/shared/StrictNumber.h"
#include "hosts/shared/OptionTable.h"

#include <algorithm>

namespace {

// The decoder's built-in settings (movie, dimension neutral, center width 3),
// marked present so that named options can change them.
constexpr uint32_t kNamedUpmixBase = 0x37390041;
// These limits are repeated as plain text in the error messages of --gain and --tail, so a change
// here needs one there too. As amplitude factors, -60 dB is 0.001 and +12 dB about 3.98.
constexpr double kMinGainDb = -60.0;
constexpr double kMaxGainDb = 12.0;
constexpr double kMaxTailSeconds = 60.0;
// Columns left to a description in --help.
constexpr size_t kHelpWidth = 80 - 26;

// Leaves `value` untouched when the text is not a number or lies outside min to max, both ends
// included.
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

// Takes a name or its number: the position in kNames is the level, so "warn" and "2" both give 2.
// The loop bound and the range 0 to 5 below must follow the length of that list.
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

// What the named upmix options and the positional arguments build up while
// the table is read, settled once every option is known.
struct ParseState {
    std::vector<std::string> positional;
    // Starts from the built-in settings, so that one named option changes its own field and the
    // others keep their defaults.
    UpmixSettingsWord named{kNamedUpmixBase};
    // Tells a word built from named options apart from the untouched base, which must not replace
    // options.upmixWord.
    bool anyNamed = false;
    // Set by --upmix-word, whose value goes straight to the options; kept only to detect a clash
    // with the named options.
    bool rawWord = false;
    bool demo = false;
};

// A flag that sets a switch of the named upmix settings.
OptionHandler NamedSwitch(ParseState& state, void (UpmixSettingsWord::*set)(bool))
{
    // `set` is copied, because the parameter is gone when the handler runs; `state` is held by
    // reference and must outlive the handler.
    return [&state, set](const std::string&, std::string&) {
        state.anyNamed = true;
        (state.named.*set)(true);
        return true;
    };
}

// The handlers write through references to `options` and `state`, so both must live as long as the
// returned table. A handler that refuses its value puts a description of what it accepts into
// `expected` and gives false; the returns of the form `expected = ..., false` do both in one
// statement.
std::vector<OptionRow> RenderOptionTable(RenderOptions& options, ParseState& state)
{
    return {
        {"--demo", "", std::nullopt, SetFlag(state.demo)},
        {"--switch", "on|off",
         "virtualizer switch at the start (default on; off plays\n"
         "the plain stereo downmix)",
         OnOffInto(options.switchOn)},
        {"--toggle-at", "S[,S...]",
         "flip the switch at these times in seconds; each flip\n"
         "is a one-second crossfade",
         SecondsInto(options.toggleAt)},
        {"--layout", "NAME|0xMASK",
         "speaker layout of IN, one of\n" + WrapWords(LayoutNames(), kHelpWidth),
         [&](const std::string& v, std::string& expected) {
             // An unknown layout leaves the optional empty, which is the test for failure; any
             // mask from an earlier --layout is overwritten as well.
             options.layout = ParseLayout(v);
             if (!options.layout)
                 return expected = "one of " + LayoutNames() + ", or the hex mask of one", false;
             return true;
         }},
        {"--upmix", "off|movie|music|custom",
         "upmix decoder for stereo, quad and 5.1 input\n"
         "(default: its built-in movie settings)",
         [&](const std::string& v, std::string& expected) {
             // "off" counts as a named option too, so it clashes with --upmix-word like the other
             // modes.
             state.anyNamed = true;
             if (v == "off")
                 state.named.SetUpmixDisabled(true);
             else if (v == "movie")
                 state.named.SetDecodingMode(UpmixSettingsWord::kMovie);
             else if (v == "music")
                 state.named.SetDecodingMode(UpmixSettingsWord::kMusic);
             else if (v == "custom")
                 state.named.SetDecodingMode(UpmixSettingsWord::kCustom);
             else
                 return expected = "off, movie, music or custom", false;
             return true;
         }},
        {"--dimension", "-7..+7", "front/back balance of the decoder (0 neutral)",
         [&](const std::string& v, std::string& expected) {
             long number = 0;
             if (!ParseInteger(v, -7, 7, number))
                 return expected = "-7 to +7", false;
             state.anyNamed = true;
             // The setter takes an unsigned value, so the range is moved up by 7: -7 becomes 0,
             // neutral 0 becomes 7 and +7 becomes 14.
             state.named.SetDimension(static_cast<uint32_t>(number + 7));
             return true;
         }},
        {"--center-width", "0..7", "how far the centre spreads to the sides (default 3)",
         [&](const std::string& v, std::string& expected) {
             long number = 0;
             if (!ParseInteger(v, 0, 7, number))
                 return expected = "0 to 7", false;
             state.anyNamed = true;
             state.named.SetCenterWidth(static_cast<uint32_t>(number));
             return true;
         }},
        {"--panorama", "", "", NamedSwitch(state, &UpmixSettingsWord::SetPanorama)},
        {"--inverted-matrix", "", "", NamedSwitch(state, &UpmixSettingsWord::SetInvertedMatrix)},
        {"--shelf", "", "", NamedSwitch(state, &UpmixSettingsWord::SetSurroundShelf)},
        {"--no-autobalance", "", "", NamedSwitch(state, &UpmixSettingsWord::SetAutobalanceDisabled)},
        {"--polarity", "", "decoder switches (which act depends on the mode)",
         NamedSwitch(state, &UpmixSettingsWord::SetRightSurroundPolarityInverted)},
        {"--upmix-word", "0xWORD", "the raw upmix settings word instead of the above",
         [&](const std::string& v, std::string& expected) {
             // The whole 32-bit range is accepted and the word is stored as given, without the
             // base settings mixed in.
             const auto word = ParseDecimalOrHex(v, 0xFFFFFFFFu);
             if (!word)
                 return expected = "a 32-bit number, decimal or 0x-hex, such as 0x37390041", false;
             state.rawWord = true;
             options.upmixWord = static_cast<uint32_t>(*word);
             return true;
         }},
        {"--bits", "16|24|32f",
         "sample format of OUT (default: 32-bit float, 24 bits\n"
         "for FLAC); integers are clipped at full scale, and 16\n"
         "bits dithered",
         [&](const std::string& v, std::string& expected) {
             const auto bits = ParseBits(v);
             if (!bits)
                 return expected = "16, 24 or 32f", false;
             // Without this option the field stays kDefault, which leaves the choice to OUT's file
             // format.
             options.bits = *bits;
             return true;
         }},
        {"--gain", "DB",
         "level of OUT in dB after the effect (default 0); loud\n"
         "masters can render above full scale, and -3 keeps\n"
         "music mastered to -0.3 dBFS below it",
         [&](const std::string& v, std::string& expected) {
             const auto decibels = ParseDecimalNumber(v, kMinGainDb, kMaxGainDb);
             if (!decibels)
                 return expected = "-60 to +12 dB", false;
             options.gainDb = static_cast<float>(*decibels);
             return true;
         }},
        {"--tail", "SECONDS",
         "render this much more after IN, for the decay of the\n"
         "effect's reverberation (default 0)",
         [&](const std::string& v, std::string& expected) {
             const auto seconds = ParseDecimalNumber(v, 0.0, kMaxTailSeconds);
             if (!seconds)
                 return expected = "0 to 60 seconds", false;
             options.tailSeconds = *seconds;
             return true;
         }},
        {"--live-timing", "",
         "play the processed path late by its delay (5 ms with\n"
         "the upmix decoder) within IN's length, as a live host\n"
         "does, instead of in time with IN",
         SetFlag(options.liveTiming)},
        {"--upmix-only", "",
         "write the decoder's eight channels (7.1, FL FR FC LFE\n"
         "BL BR SL SR) instead of headphone audio",
         SetFlag(options.upmixOnly)},
        {"--period", "FRAMES", "frames per engine period (default 10 ms of IN)", PeriodInto(options.period)},
        {"--capture-dir", "DIR",
         "also append input and output to DIR/sound_in.wav and\n"
         "DIR/sound_out.wav, as the effect's capture does",
         TextInto(options.captureDir, "a folder")},
        {"--hrtf", "FILE",
         "play through the listener's own head-related filters:\n"
         "a filter file (.orvf), or a measured set (.sofa) fitted\n"
         "at load",
         TextInto(options.hrtf, "a filter file or a SOFA file")},
        {"--log-level", "LEVEL", "0-5 or fatal|error|warn|info|debug|trace (default error)",
         [&](const std::string& v, std::string& expected) {
             if (!ParseLogLevel(v, options.logLevel))
                 return expected = "0-5 or fatal, error, warn, info, debug, trace", false;
             return true;
         }},
        {"--log-file", "FILE", "write the log there instead of standard error",
         [&](const std::string& v, std::string&) {
             options.logFile = v;
             return true;
         }},
        {"--help", "", "this text", SetFlag(options.help)},
    };
}

}  // namespace

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error)
{
    // Declared before the table is built and alive until the function returns, since the handlers
    // refer to it.
    ParseState state;
    if (!ParseOptionTable(RenderOptionTable(options, state), args, state.positional, error))
        return false;
    // The renderer walks this list with a single index and stops at the first time still ahead.
    // Unsorted, "12,5" would hold the flip at 5 s back until 12 s, where the two would cancel out.
    std::sort(options.toggleAt.begin(), options.toggleAt.end());
    const std::vector<std::string>& positional = state.positional;

    // Checked after the whole line is read, so the order in which the options were typed does not
    // matter.
    if (state.rawWord && state.anyNamed) {
        error = "--upmix-word cannot be combined with the named upmix options";
        return false;
    }
    // With no named option the word keeps its value: 0 for the decoder's built-in settings, or
    // what --upmix-word gave.
    if (state.anyNamed)
        options.upmixWord = state.named.value;
    // Must follow the merge above, so that it catches both --upmix off and a raw word that
    // disables the upmix.
    if (options.upmixOnly && UpmixSettingsWord{options.upmixWord}.UpmixDisabled()) {
        error = "--upmix-only writes what the upmix decoder decodes; it cannot be switched off";
        return false;
    }
    // With --demo the one positional argument is OUT, not IN. The input stays empty, which selects
    // the demo, and without OUT the default file name stands.
    if (state.demo) {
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
    // A lone name is refused even though it could be meant as the demo's OUT; that reading needs
    // --demo.
    if (positional.size() == 1) {
        error = "missing OUT (expected IN OUT; for the demo: --demo [OUT])";
        return false;
    }
    // With no positional arguments at all this is skipped: the input stays empty and the demo goes
    // to the default output.
    if (positional.size() == 2) {
        options.input = positional[0];
        options.output = positional[1];
    }
    return true;
}

std::string RenderUsage()
{
    // The table needs objects for its handlers to refer to, although no argument is parsed here.
    RenderOptions unused;
    ParseState state;
    return "Usage: orvane-render [OPTIONS] IN OUT\n"
           "       orvane-render [OPTIONS] [--demo [OUT]]\n"
           "\n"
           "Renders IN to headphone audio the way the Halvik headset's effect does, one\n"
           "engine period at a time, and writes OUT in time with IN and with exactly as\n"
           "many frames (more with --tail).\n"
           "With no files (or --demo) it renders a built-in demo to OUT, by default\n"
           "orvane-demo.wav: a signal that visits every loudspeaker of 7.1 in turn, then a\n"
           "stereo passage widened by the upmix decoder.\n"
           "\n"
           "IN is any file libsndfile reads (WAV, WAVE_FORMAT_EXTENSIBLE, FLAC, ...), or -\n"
           "for standard input. Its speaker layout comes from the file's channel mask;\n"
           "without one, 1 channel is mono, 2 stereo, 3 2.1, 4 quad, 5 4.1, 6 5.1, 7 6.1,\n"
           "8 7.1 (--layout chooses another).\n"
           "OUT's extension picks its format (.wav, .flac, .ogg, .opus, .mp3, .aiff, .caf,\n"
           ".w64, ...; none: WAV); - writes a WAV stream to standard output, so that\n"
           "  ffmpeg -i film.mkv -f wav - | orvane-render - film-headphones.flac\n"
           "works as a pipeline.\n"
           "\n"
           "Options:\n" +
           OptionTableHelp(RenderOptionTable(unused, state)) +
           "\n"
           "Examples:\n"
           "  orvane-render movie-5.1.wav movie-headphones.wav\n"
           "  orvane-render --switch off --toggle-at 5,12 music.flac compare.wav\n"
           "  orvane-render --upmix-only --upmix music song.wav song-7.1.wav\n";
}
