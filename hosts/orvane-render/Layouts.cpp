/*
 * Translates between speaker layout names and channel masks through one table. ParseLayout reads a
 * name or a hex mask, LayoutName prints a mask for people, and LayoutNames lists the names in
 * table order.
 */
#include "hosts/orvane-render/Layouts.h"

#include "core/mixer/ChannelMask.h"
#include "hosts/shared/StrictNumber.h"

#include <cstdio>

namespace {

struct NamedLayout {
    const char* name;
    uint32_t mask;
};

// A row added here is at once parsed, printed and listed in the help. Its hex form is accepted
// only if IsChannelMaskSupported knows the mask as well.
constexpr NamedLayout kLayouts[] = {
    {"mono", MASK_MONO},         {"stereo", MASK_STEREO},
    {"2.1", MASK_2POINT1},       {"3.0", MASK_3POINT0},
    {"3.1", MASK_3POINT1},       {"quad", MASK_QUAD},
    {"surround", MASK_SURROUND}, {"4.1", MASK_4POINT1},
    {"5.0", MASK_5POINT0},       {"5.1", MASK_5POINT1},
    {"5.1-side", MASK_5POINT1_SIDE}, {"6.0", MASK_6POINT0},
    {"6.1", MASK_6POINT1},       {"7.0", MASK_7POINT0},
    {"7.0-side", MASK_7POINT0_SIDE}, {"7.1", MASK_7POINT1},
    {"7.1-side", MASK_7POINT1_SIDE},
};

}  // namespace

std::optional<uint32_t> ParseLayout(const std::string& text)
{
    for (const NamedLayout& layout : kLayouts)
        if (text == layout.name)
            return layout.mask;
    // Only the 0x form is taken as a number: "63" matches no name and is refused, and "0x" alone
    // is too short.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto mask = ParseDecimalOrHex(text, 0xFFFFFFFFu);
        if (mask && IsChannelMaskSupported(static_cast<uint32_t>(*mask)))
            return static_cast<uint32_t>(*mask);
    }
    return std::nullopt;
}

std::string LayoutName(uint32_t mask)
{
    // Room enough for the longest result, "0x" with eight digits and the terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", mask);
    for (const NamedLayout& layout : kLayouts)
        if (layout.mask == mask)
            return std::string(layout.name) + " (" + hex + ")";
    return hex;
}

std::string LayoutNames()
{
    std::string names;
    for (const NamedLayout& layout : kLayouts)
        names += (names.empty() ? "" : ", ") + std::string(layout.name);
    return names;
}
