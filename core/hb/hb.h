// The headphone virtualizer engine: up to seven loudspeaker channels in, two
// ear signals out, through head-related sum and difference filters and a small
// four-line reverberation network.
//
// Plain functions over a state record and one state buffer, both owned by the
// caller. The engine allocates nothing, takes no lock and never throws; calls
// on one state must be serialised by the caller. The coefficient records and
// the two tables are read-only and may be shared by any number of states.
#pragma once

#include <cstdint>

// A coefficient record is a flat array of floats; counts and delays are stored
// as floats and truncated when used. Block order: reverberation lines, injection
// gains, injection filter, direct gains, pair weights, the seven FIR filters,
// ear weights, output sections, feedback matrix.
typedef float hb_coefs;

// Active and requested configuration of one engine instance. The caller writes
// the requests through hb_set only; everything else belongs to the engine.
struct hb_state {
    int32_t config;        // active configuration number (slot of hb_config_table)
    int32_t channels;      // active channels per input frame, 0 to 7
    int32_t req_config;    // requested configuration number (HB_PARAM_CONFIG)
    int32_t req_channels;  // requested channels per input frame (HB_PARAM_CHANNELS)
    int32_t length;        // active buffer length in floats
    float* buf;            // start of the caller's state buffer
    float* cursor;         // current position, from buf to buf + length - 1
    const hb_coefs* const* table;  // the records played: hb_config_table or a filter set's
};

// The settable parameters of hb_set / hb_get.
enum {
    HB_PARAM_CONFIG = 0,
    HB_PARAM_CHANNELS = 1,
    N_SETTABLE = 2,
};

constexpr int HB_CONFIG_SLOTS = 18;
constexpr int HB_MAX_CHANNELS = 7;

// Input samples beyond +-2^63 are taken as +-2^63, so that no finite input can
// overflow inside the engine: no signal in it has a gain (the sum of the
// magnitudes of its impulse responses from all seven roles) above 50, which
// leaves a margin of 2^58. A mixer limiting its samples to the same range can
// multiply two of them without overflow. No audio comes near the limit; a NaN
// is not limited.
constexpr float HB_INPUT_LIMIT = 0x1p63f;

// Slots 0, 1, 2, 16 and 17 are filled (48, 44.1, 32, 96 and 88.2 kHz); the
// others are null. hb_length_table holds each slot's buffer length in floats,
// 0 for an empty slot.
extern const hb_coefs* const hb_config_table[HB_CONFIG_SLOTS];
extern const int32_t hb_length_table[HB_CONFIG_SLOTS];

// Bytes to allocate for the state record and for the state buffer (28620).
int hb_state_size();
int hb_buffer_size();

// Configuration 0 with no channels and a cleared buffer, playing the compiled
// records of hb_config_table: renders silence.
void hb_init(hb_state* hb, float* buf);

// Real-time. Plays the records of `table` (null: hb_config_table) from the next
// hb_process on, without touching the buffer: a table of the same filled slots
// as hb_config_table (a filter set's, hb_filter_set.h) shares the buffer
// layout of every configuration, so the engine's memory stays valid. The table
// must outlive its use; a table with other filled slots is refused.
void hb_use_table(hb_state* hb, const hb_coefs* const* table);

// Records a request that the next hb_process (or hb_apply_request) accepts or
// withdraws; the value is not examined here.
void hb_set(hb_state* hb, int arg, int value);

// The requested value, which equals the active one once the request step ran.
int hb_get(const hb_state* hb, int arg);

// True when the requested configuration slot (of the state's table) is filled and the requested
// channel count lies between 0 and 7.
bool hb_request_valid(const hb_state* hb);

// The request step on its own: a valid changed request becomes active and
// clears all memory of the past; an invalid one is withdrawn silently.
void hb_apply_request(hb_state* hb);

// Real-time. Runs the request step, then reads frames * channels interleaved
// floats from `in` and writes frames * 2 interleaved floats (left, right) to
// `out`. frames <= 0 renders nothing.
void hb_process(hb_state* v_hb, const float* in, float* out, int frames);
