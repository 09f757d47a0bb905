/*
 * Checks how a device instance id is compared with a hardware id prefix: ignoring case, over at
 * most 260 prefix characters, and with a null id counting as no match. The last test turns to the
 * prefix built into the program and checks its shape, then matches an id made from it.
 */
#include "Tonvik/HeadsetIdentity.h"
#include "Tonvik/InstanceIdMatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const wchar_t* kPrefix = L"USB\\VID_1D6B&PID_0A4E&MI_00";

TEST(InstanceIdMatchTest, PrefixComparedIgnoringCase)
{
    struct Case {
        const wchar_t* instanceId;
        bool match;
    };
    const Case cases[] = {
        {L"USB\\VID_1D6B&PID_0A4E&MI_00\\7&2A3B4C5D&0&0000", true},
        {L"usb\\vid_1d6b&pid_0a4e&mi_00\\7&2a3b4c5d&0&0000", true},  // lower case
        {L"USB\\VID_1D6B&PID_0A4E&MI_00", true},                     // the prefix alone
        {L"USB\\VID_1D6B&PID_0A4F&MI_00\\7&2A3B4C5D&0&0000", false}, // same vendor, another product
        {L"USB\\VID_1D6B&PID_0A4E&MI_01\\7&2A3B4C5D&0&0000", false}, // another interface
        {L"USB\\VID_1D6B&PID_0A4E&MI_0", false},                     // shorter than the prefix
        {L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesHardwareIdPrefix(c.instanceId, kPrefix), c.match)
            << testing::PrintToString(std::wstring(c.instanceId));
    }
    EXPECT_FALSE(MatchesHardwareIdPrefix(nullptr, kPrefix));
}

TEST(InstanceIdMatchTest, OnlyTheFirst260PrefixCharactersCount)
{
    const std::wstring prefix(300, L'A');
    // Equal to the prefix, but for case, up to index 259 and different from 260 on, so a match
    // shows that the rest of the prefix is ignored.
    std::wstring id(260, L'a');
    id += L"different from here on";
    EXPECT_TRUE(MatchesHardwareIdPrefix(id.c_str(), prefix.c_str()));
    // Index 259 is the last character that counts.
    id[259] = L'B';
    EXPECT_FALSE(MatchesHardwareIdPrefix(id.c_str(), prefix.c_str()));
}

TEST(InstanceIdMatchTest, TheBuildsPrefixNamesTheFirstInterfaceOfAUsbDevice)
{
    const std::wstring prefix = HeadsetHardwareIdPrefix;
    // 8 + 4 + 5 + 4 + 6 = 27 characters. Asserted first, as the offsets 12 and 21 below rely on
    // it.
    ASSERT_EQ(prefix.size(), std::wstring(L"USB\\VID_vvvv&PID_pppp&MI_00").size());
    EXPECT_EQ(prefix.substr(0, 8), L"USB\\VID_");
    EXPECT_EQ(prefix.substr(12, 5), L"&PID_");
    EXPECT_EQ(prefix.substr(21), L"&MI_00");
    EXPECT_TRUE(MatchesHardwareIdPrefix((prefix + L"\\6&1234ABCD&0&0000").c_str(), HeadsetHardwareIdPrefix));
}

}  // namespace
