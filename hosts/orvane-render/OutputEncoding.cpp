/*
 * Decides how rendered audio is stored, from the output path, the requested sample bits, the
 * channel count and the rate. ChooseOutputEncoding derives the container from the file extension,
 * first by a short alias table and then by asking libsndfile for its list. It then picks a codec
 * for lossy containers or a sample type for the others, and has libsndfile check the combination
 * before accepting it. Standard output skips all this and is described as WAV.
 */
#include "hosts/orvane-render/OutputEncoding.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string Lower(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The spellings users give that libsndfile lists under another extension.
struct ExtensionAlias {
    const char* extension;
    int major;
    const char* name;
};
constexpr ExtensionAlias kAliases[] = {
    {"aif", SF_FORMAT_AIFF, "AIFF"}, {"aifc", SF_FORMAT_AIFF, "AIFF"},
    {"ogg", SF_FORMAT_OGG, "OGG"},   {"opus", SF_FORMAT_OGG, "OGG Opus"},
    {"mp3", SF_FORMAT_MPEG, "MP3"},
};

// The major format libsndfile lists under `extension`, 0 when it lists none,
// with its name up to the parenthesis ("FLAC", "WAV").
int MajorFormatOf(const std::string& extension, std::string& name)
{
    for (const ExtensionAlias& alias : kAliases)
        if (extension == alias.extension) {
            name = alias.name;
            return alias.major;
        }
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The format field works both ways: it carries the list index into the call and the format
        // code out of it.
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
        if (info.extension && extension == info.extension) {
            name = info.name;
            // A name without a parenthesis stays whole, since find then returns npos and substr
            // takes everything.
            name = name.substr(0, name.find(" ("));
            return info.format & SF_FORMAT_TYPEMASK;
        }
    }
    return 0;
}

bool IsLossy(int major) { return major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG; }

// Meant for majors that IsLossy accepts: whatever is not MPEG is treated as Ogg. The extension is
// needed because .ogg and .opus share one container and differ only in codec.
int LossySubtype(int major, const std::string& extension)
{
    if (major == SF_FORMAT_MPEG)
        return SF_FORMAT_MPEG_LAYER_III;
    return extension == "opus" ? SF_FORMAT_OPUS : SF_FORMAT_VORBIS;
}

struct Coding {
    SampleCoding coding;
    int subtype;
    const char* name;
};

// The default choice and any value other than the two integer ones give 32-bit float.
Coding CodingOf(OutputBits bits)
{
    switch (bits) {
    case OutputBits::kInt16: return {SampleCoding::kInt16, SF_FORMAT_PCM_16, "16-bit"};
    case OutputBits::kInt24: return {SampleCoding::kInt24, SF_FORMAT_PCM_24, "24-bit"};
    default: return {SampleCoding::kFloat32, SF_FORMAT_FLOAT, "32-bit float"};
    }
}

}  // namespace

bool ChooseOutputEncoding(const std::string& path, OutputBits bits, uint32_t channels,
                          uint32_t rate, OutputEncoding& encoding, std::string& error)
{
    // Clears whatever the caller's object held. On a false return it may be partly filled, so it
    // is to be used only after true.
    encoding = OutputEncoding{};
    if (path == "-") {
        encoding.standardOutput = true;
        encoding.coding = CodingOf(bits).coding;
        encoding.formatName = "WAV";
        return true;
    }

    // The extension comes with its dot, which is removed after lowercasing: "Mix.FLAC" gives
    // "flac". Both "mix" and "mix." end up empty and stay WAV.
    std::string extension = Lower(std::filesystem::path(path).extension().string());
    if (!extension.empty())
        extension.erase(0, 1);
    int major = SF_FORMAT_WAV;
    encoding.formatName = "WAV";
    if (!extension.empty()) {
        major = MajorFormatOf(extension, encoding.formatName);
        if (major == 0) {
            error = "cannot tell a sound file format from the name " + path +
                    " (use an extension such as .wav, .flac or .ogg)";
            return false;
        }
    }

    // Prepared in the branch that knows the likely reason, channels and rate for a codec or sample
    // type otherwise, and used only if the check at the end fails.
    std::string refusal;
    if (IsLossy(major)) {
        if (bits != OutputBits::kDefault) {
            error = "--bits does not apply to " + encoding.formatName +
                    ", which is compressed with loss";
            return false;
        }
        encoding.coding = SampleCoding::kCodec;
        encoding.sndfileFormat = major | LossySubtype(major, extension);
        refusal = encoding.formatName + " cannot hold " + std::to_string(channels) +
                  " channels at " + std::to_string(rate) + " Hz";
    } else {
        // FLAC holds integers only; 24 bits keep everything the effect renders
        // above the noise of any listening room.
        if (major == SF_FORMAT_FLAC && bits == OutputBits::kDefault)
            bits = OutputBits::kInt24;
        const Coding coding = CodingOf(bits);
        encoding.coding = coding.coding;
        encoding.sndfileFormat = major | coding.subtype;
        refusal = encoding.formatName + " cannot hold " + coding.name + " samples" +
                  (major == SF_FORMAT_FLAC ? " (use --bits 16 or 24)" : "");
    }

    SF_INFO info{};
    info.channels = static_cast<int>(channels);
    info.samplerate = static_cast<int>(rate);
    info.format = encoding.sndfileFormat;
    // Catches pairs such as FLAC with 32-bit float, which can come only from an explicit request,
    // since the FLAC default was turned into 24 bits above.
    if (!sf_format_check(&info)) {
        error = refusal;
        return false;
    }
    return true;
}
