// The engine's entry points and the request step; the rendering itself is
// built once per instruction set (hb_render_impl.h).
#include "core/hb/hb.h"

#include "core/hb/hb_assert.h"
#include "core/hb/hb_render.h"

#include <cstring>

namespace {

constexpr int kBufferFloats = 7155;  // the longest configuration
constexpr int kInitialLength = 3588;

// The slot's range is tested before it indexes the table, and zero channels count as valid.
bool RequestValid(const hb_state& hb)
{
    return hb.req_config >= 0 && hb.req_config < HB_CONFIG_SLOTS &&
           hb.table[hb.req_config] != nullptr && hb.req_channels >= 0 &&
           hb.req_channels <= HB_MAX_CHANNELS;
}

void RequestStep(hb_state& hb)
{
    // An unchanged request keeps the past; changing only the channel count, say from 2 to 6, still
    // clears the buffer.
    if (hb.req_config == hb.config && hb.req_channels == hb.channels)
        return;
    if (RequestValid(hb)) {
        hb.channels = hb.req_channels;
        hb.config = hb.req_config;
        // The cursor wraps at the active length, so a new length restarts it at the buffer's
        // beginning; only that length is cleared, not the whole allocation.
        hb.cursor = hb.buf;
        hb.length = hb_length_table[hb.req_config];
        std::memset(hb.buf, 0, sizeof(float) * static_cast<size_t>(hb.length));
    } else {
        // Putting the active values back makes hb_get report what is playing and lets the next
        // step return early.
        hb.req_config = hb.config;
        hb.req_channels = hb.channels;
    }
}

}  // namespace

int hb_state_size()
{
    return static_cast<int>(sizeof(hb_state));
}

int hb_buffer_size()
{
    return static_cast<int>(sizeof(float)) * kBufferFloats;
}

void hb_init(hb_state* hb, float* buf)
{
    if (!HB_CHECK(hb) || !HB_CHECK(buf))
        return;
    hb->config = 0;
    hb->channels = 0;
    hb->req_config = 0;
    hb->req_channels = 0;
    // Requests and active values agree here, so the request step leaves this length in force until
    // a different request is accepted.
    hb->length = kInitialLength;
    hb->buf = buf;
    hb->cursor = buf;
    hb->table = hb_config_table;
    std::memset(buf, 0, sizeof(float) * kInitialLength);
}

void hb_use_table(hb_state* hb, const hb_coefs* const* table)
{
    if (!HB_CHECK(hb))
        return;
    if (table == nullptr)
        table = hb_config_table;
    // Lengths come from hb_length_table whatever the table, so a slot filled only in the caller's
    // table would pass RequestValid with length 0.
    bool sameSlots = true;
    for (int i = 0; i < HB_CONFIG_SLOTS; ++i)
        sameSlots = sameSlots && (table[i] != nullptr) == (hb_config_table[i] != nullptr);
    if (!HB_CHECK(sameSlots))
        return;
    hb->table = table;
}

void hb_set(hb_state* hb, int arg, int value)
{
    if (!HB_CHECK(hb) || !HB_CHECK(0 <= arg && arg < N_SETTABLE))
        return;
    if (arg == HB_PARAM_CONFIG)
        hb->req_config = value;
    else
        hb->req_channels = value;
}

int hb_get(const hb_state* hb, int arg)
{
    if (!HB_CHECK(hb) || !HB_CHECK(0 <= arg && arg < N_SETTABLE))
        return 0;
    return arg == HB_PARAM_CONFIG ? hb->req_config : hb->req_channels;
}

bool hb_request_valid(const hb_state* hb)
{
    if (!HB_CHECK(hb))
        return false;
    return RequestValid(*hb);
}

void hb_apply_request(hb_state* hb)
{
    if (!HB_CHECK(hb))
        return;
    RequestStep(*hb);
}

void hb_process(hb_state* v_hb, const float* in, float* out, int frames)
{
    if (!HB_CHECK(v_hb) || !HB_CHECK(in) || !HB_CHECK(out))
        return;
    // Runs before the frame test, so a call with zero frames still applies a pending request.
    RequestStep(*v_hb);
    if (frames <= 0)
        return;
#if HB_HAVE_AVX
    if (hb_avx_usable())
        return hb_render_avx(*v_hb, in, out, frames);
#endif
    hb_render_sse2(*v_hb, in, out, frames);
}

bool hb_avx_usable()
{
#if HB_HAVE_AVX
    // Needed before the query below in case this runs ahead of static constructors.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}
