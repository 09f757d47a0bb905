// How orvane-render writes OUT: the file format its name asks for, and the
// sample format that --bits (or the file format's custom) gives it.
#pragma once

#include "hosts/orvane-render/RenderOptions.h"

#include <cstdint>
#include <string>

enum class SampleCoding {
    kFloat32,  // written as it is rendered
    kInt16,    // dithered, then clipped to full scale
    kInt24,    // clipped to full scale
    kCodec,    // a lossy encoder, which takes floats
};

struct OutputEncoding {
    bool standardOutput = false;  // OUT is "-": a WAV stream
    int sndfileFormat = 0;        // libsndfile major | subtype, for files
    SampleCoding coding = SampleCoding::kFloat32;
    std::string formatName;       // for messages, such as "FLAC"
};

// OUT's extension, as libsndfile knows it, picks the file format; no
// extension is a WAV file. False with a message for an unknown extension or
// a sample format the file format cannot hold.
bool ChooseOutputEncoding(const std::string& path, OutputBits bits, uint32_t channels,
                          uint32_t rate, OutputEncoding& encoding, std::string& error);
