// The five coefficient records and the two tables. Everything but the FIR taps
// is common design data written out here; the compiled taps come from the
// filter design tool (hb_fir_taps.cpp), a filter set's from a listener's fit.
// The compiled records are assembled once at load time, before any engine can
// run, and are read-only afterwards.
#include "core/hb/hb_records.h"

#include "core/hb/hb_assert.h"
#include "core/hb/hb_filter_set.h"
#include "core/hb/hb_fir_taps.h"

#include <cmath>
#include <cstring>

namespace {

// What distinguishes one configuration's record from another's.
struct RecordDesign {
    // Whole numbers of samples, kept as float because a record is all floats; hb_read_record casts
    // them back to int.
    float delay[HB_LINES];
    // Just the first hb_taps_per_line(config) gains of a row reach the record: two for
    // configuration 0, three for 2, four for 16 and 17.
    float line_gains[HB_LINES][HB_MAX_TAPS_PER_LINE];
    // b0 b1 b2 a1 a2 at half scale: HighPass doubles its whole sum and adds the a terms, so
    // 0.49066162 acts as 0.98132324.
    float injection_filter[5];
    float output_terms[4][3];  // dC, front, side, rear: current, previous, second previous
};

// One pair per line, in the order Inject applies them: FR and RR, FL and RL, SL and FC, SR and FC.
constexpr float kInjectionGains[8] = {-0.55170316f, 0.6189465f,  0.55170316f, 0.6189465f,
                                      0.5651518f,   0.32964623f, 0.5651518f,  0.32964623f};
constexpr float kDirectGains[11] = {1.0f,        1.0f,        0.8406633f,  1.0f,
                                    0.8406633f,  0.8200073f,  0.8200073f,  0.90997314f,
                                    1.0f,        0.90997314f, 1.0f};
// Each couple forms half the sum or half the difference of a left and right signal. With dFL = 1
// and dFR = 0 both are 0.5; the left ear adds the two filtered halves and the right ear subtracts
// the second.
constexpr float kPairWeights[12] = {0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f,
                                    0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f};
// The difference filters enter the right ear negated.
constexpr float kEarWeights[14] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f,  1.0f, 1.0f,
                                   1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
// A gain of 2 at 0 Hz falling to 0 at half the sample rate.
constexpr float kEarSumSection[3] = {0.5f, 1.0f, 0.5f};
// Row: the line fed; column: the line signal U. The rows are orthonormal to within rounding, so
// the mixing itself neither adds nor removes energy. The decay comes from the line gains, whose
// magnitudes sum to less than 1 on each line (0.76 for the first line of configuration 0). Weights
// that break this balance can make the loop grow.
constexpr float kFeedback[HB_LINES][HB_LINES] = {
    {-0.15246582f, -0.1003418f, 0.2980957f, 0.93688965f},
    {-0.9057617f, 0.21105957f, -0.36743164f, -0.007873535f},
    {0.016296387f, 0.88220215f, 0.4677124f, -0.051696777f},
    {-0.39508057f, -0.40875244f, 0.74658203f, -0.3456421f},
};

// Writes the record of `config` with `taps` (the seven filters concatenated)
// to r, which has room for its size.
void Assemble(float* r, int config, const RecordDesign& d, const float* taps)
{
    // Blocks are appended with no markers between them, so their order and sizes must match the
    // walk in hb_read_record; one float more or less shifts everything after it.
    std::size_t at = 0;
    auto put = [&](float v) { r[at++] = v; };
    const int k = hb_taps_per_line(config);

    for (int i = 0; i < HB_LINES; ++i) {
        put(d.delay[i]);
        for (int t = 0; t < k; ++t)
            put(d.line_gains[i][t]);
    }
    for (float v : kInjectionGains)
        put(v);
    for (float v : d.injection_filter)
        put(v);
    for (float v : kDirectGains)
        put(v);
    for (float v : kPairWeights)
        put(v);
    const int* lengths = hb_fir_lengths_of(config);
    for (int j = 0; j < HB_FIRS; ++j) {
        // The reader steps over the taps by this stored length. taps runs on from filter to
        // filter, so the set must hold the seven filters without gaps.
        put(static_cast<float>(lengths[j]));
        for (int t = 0; t < lengths[j]; ++t)
            put(*taps++);
    }
    for (float v : kEarWeights)
        put(v);
    // Both ears get the same 15 floats. The reader of the second set applies it to the right-hand
    // front, side and rear signals.
    for (int ear = 0; ear < 2; ++ear) {
        for (float v : kEarSumSection)
            put(v);
        for (const auto& term : d.output_terms)
            for (float v : term)
                put(v);
    }
    for (int i = 0; i < HB_LINES; ++i) {
        for (float v : kFeedback[i])
            put(v);
        // For the first line of configuration 0 this is 599 + 2 = 601.
        put(d.delay[i] + static_cast<float>(k));  // the line's span in the buffer
    }
}

// The records' design data, in the order of the filter set's configurations.
const RecordDesign kDesigns[HB_FILTER_SET_CONFIGS] = {
    {{599, 871, 778, 1032},
     {{0.3803711f, 0.3803711f},
      {0.33605957f, 0.33605957f},
      {0.35058594f, 0.35058594f},
      {0.31225586f, 0.31225586f}},
     {0.49066162f, -0.9812622f, 0.49066162f, 0.98101807f, -0.4815979f},
     {{0.27835083f, 0.008270264f, -0.14730835f},
      {0.4124756f, -0.019042969f, -0.12780762f},
      {0.5018921f, -0.005554199f, -0.050231934f},
      {0.42822266f, -0.049926758f, -0.026062012f}}},
    {{550, 800, 715, 948},
     {{0.5072632f, 0.25360107f},
      {0.44805908f, 0.22406006f},
      {0.46740723f, 0.23370361f},
      {0.41638184f, 0.20819092f}},
     {0.48983765f, -0.97961426f, 0.48983765f, 0.97924805f, -0.47998047f},
     {{0.28814697f, -0.018188477f, -0.06954956f},
      {0.43225098f, -0.068847656f, -0.011962891f},
      {0.50738525f, -0.02722168f, -0.047424316f},
      {0.41784668f, -0.042236328f, -0.042785645f}}},
    {{399, 580, 518, 687},
     {{0.62976074f, 0.14483643f, -0.0138549805f},
      {0.5564575f, 0.12799072f, -0.012268066f},
      {0.5805664f, 0.13354492f, -0.012756348f},
      {0.5172119f, 0.11895752f, -0.011352539f}},
     {0.48602295f, -0.9718933f, 0.48602295f, 0.97128296f, -0.47262573f},
     {{0.31939697f, -0.10128784f, 0.2170105f},
      {0.4232788f, -0.09338379f, 0.22216797f},
      {0.50982666f, -0.05126953f, 0.04949951f},
      {0.42364502f, -0.06964111f, -0.0059814453f}}},
    {{1199, 1743, 1557, 2064},
     {{0.22711182f, 0.20440674f, 0.22711182f, 0.10217285f},
      {0.20062256f, 0.18054199f, 0.20062256f, 0.090270996f},
      {0.20928955f, 0.18835449f, 0.20928955f, 0.094177246f},
      {0.1864624f, 0.16784668f, 0.1864624f, 0.08392334f}},
     {0.49531555f, -0.99061584f, 0.49531555f, 0.99053955f, -0.49069214f},
     {{0.20553589f, 0.0769043f, 0.05065918f},
      {0.2958374f, 0.105651855f, 0.06378174f},
      {0.33605957f, 0.13653564f, 0.085510254f},
      {0.36499023f, 0.02947998f, 0.021240234f}}},
    {{1102, 1602, 1430, 1897},
     {{0.23773193f, 0.22583008f, 0.23773193f, 0.059448242f},
      {0.20996094f, 0.19946289f, 0.20996094f, 0.052490234f},
      {0.21911621f, 0.20819092f, 0.21911621f, 0.05480957f},
      {0.19519043f, 0.1854248f, 0.19519043f, 0.04876709f}},
     {0.49490356f, -0.98979187f, 0.49490356f, 0.9897156f, -0.48989868f},
     {{0.20986938f, 0.08111572f, 0.045410156f},
      {0.30187988f, 0.11102295f, 0.054504395f},
      {0.34368896f, 0.14447021f, 0.0814209f},
      {0.36743164f, 0.030883789f, 0.020629883f}}},
};

// Takes the index among the filled configurations, not the configuration number: 16 is entry 3.
constexpr int RecordOffset(int entry)
{
    // The sizes summed here must cover what Assemble writes, or the next record overwrites the end
    // of this one. Configuration 0 takes 12 for the lines, 36 for gains and weights, 131 for the
    // filters and their lengths, and 64 for the rest: 243 floats.
    int at = 0;
    for (int i = 0; i < entry; ++i)
        at += hb_filter_set_record_floats[i];
    return at;
}

void AssembleTable(const hb_filter_set& set, float* records)
{
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i)
        Assemble(records + RecordOffset(i), hb_filter_set_config_numbers[i], kDesigns[i],
                 set.taps[i]);
}

float kCompiledRecords[HB_FILTER_TABLE_FLOATS];

// The flag exists to run the assembly during static initialization. Until then the records are
// zeros, although hb_config_table already points at them.
const bool kCompiledRecordsAssembled = [] {
    hb_filter_set set;
    hb_builtin_filter_set(&set);
    AssembleTable(set, kCompiledRecords);
    return true;
}();

}  // namespace

// Indexed by configuration number; a null slot has no record.
const hb_coefs* const hb_config_table[HB_CONFIG_SLOTS] = {
    kCompiledRecords + RecordOffset(0), kCompiledRecords + RecordOffset(1),
    kCompiledRecords + RecordOffset(2), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    kCompiledRecords + RecordOffset(3), kCompiledRecords + RecordOffset(4),
};

// Each filled entry equals the four line spans, two cells per FIR tap and 52 more: 3288 + 248 + 52
// = 3588 for configuration 0. A changed delay, tap count or filter length therefore changes it.
const int32_t hb_length_table[HB_CONFIG_SLOTS] = {
    3588, 3307, 2408, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7155, 6595,
};

void hb_builtin_filter_set(hb_filter_set* set)
{
    if (!HB_CHECK(set))
        return;
    static const float* const kCompiledTaps[HB_FILTER_SET_CONFIGS] = {
        hb_fir_taps_config0, hb_fir_taps_config1, hb_fir_taps_config2, hb_fir_taps_config16,
        hb_fir_taps_config17};
    // Clears the cells behind the shorter tap sets, which hb_filter_set_valid requires to be zero.
    std::memset(set, 0, sizeof(*set));
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i)
        std::memcpy(set->taps[i], kCompiledTaps[i],
                    sizeof(float) * static_cast<size_t>(hb_filter_set_tap_count(i)));
}

bool hb_filter_set_valid(const hb_filter_set& set)
{
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i) {
        const float* taps = set.taps[i];
        for (int t = hb_filter_set_tap_count(i); t < HB_FILTER_SET_MAX_TAPS; ++t)
            if (taps[t] != 0.0f)
                return false;
        for (int j = 0; j < HB_FIRS; ++j) {
            // The sum of tap magnitudes bounds the filter's output for input within -1 to 1.
            float gain = 0.0f;
            for (int t = 0; t < hb_fir_lengths[i][j]; ++t) {
                if (!std::isfinite(*taps))
                    return false;
                gain += std::fabs(*taps++);
            }
            // A sum exactly at the limit passes; one that overflows to infinity fails.
            if (!(gain <= HB_FILTER_SET_MAX_GAIN))
                return false;
        }
    }
    return true;
}

bool hb_build_table(const hb_filter_set& set, hb_filter_table* table)
{
    // A rejected set leaves the table as it was.
    if (!HB_CHECK(table) || !hb_filter_set_valid(set))
        return false;
    AssembleTable(set, table->records);
    for (int slot = 0; slot < HB_CONFIG_SLOTS; ++slot)
        table->slots[slot] = nullptr;
    // The slots point into this table's own records, which must stay in place while the slots are
    // in use.
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i)
        table->slots[hb_filter_set_config_numbers[i]] = table->records + RecordOffset(i);
    return true;
}
