// The access rules against the real (Wine) registry, in the 32-bit view that
// both deliverables share.
#include "common/settings/DebugOptionsWin32.h"
#include "common/settings/SettingsKeyWin32.h"
#include "common/settings/VirtualizerSwitchWin32.h"
#include "tests/common/settings/SettingsKeyFixture.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

using SettingsKeyTest = SettingsKeyFixture;

// The test leaves out CreateKey, so the key that SetUp deleted stays absent: getters must fall
// back to off, 0 or an empty path, and setters must drop the write.
TEST_F(SettingsKeyTest, MissingKeyReadsAsDefaultsAndWritesNothing)
{
    const CDebugOptions options;
    const CVirtualizerSwitch virtualizer;
    EXPECT_FALSE(virtualizer.IsEnabled());
    EXPECT_FALSE(options.GetIncomingCapture());
    EXPECT_FALSE(options.GetOutgoingCapture());
    EXPECT_EQ(options.GetDebugMode(), 0u);
    EXPECT_EQ(options.GetUpmixSettings(), 0u);
    wchar_t path[kSettingsPathCapacity];
    // Preset so that the empty result below must come from GetOutputPath.
    path[0] = L'x';
    options.GetOutputPath(path);
    EXPECT_EQ(path[0], L'\0');

    virtualizer.SetEnabled(true);
    options.SetIncomingCapture(true);
    options.SetDebugMode(0x1B);
    // Zero removes the value where other words store one, so both cases have to leave the key
    // uncreated.
    options.SetDebugMode(0);
    options.SetOutputPath(L"C:\\diag");
    options.SetUpmixSettings(3);
    EXPECT_FALSE(KeyExists());  // neither deliverable creates the key
    EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY));

    CSettingsKey key;
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, kEffectSettingsReadAccess), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
}

TEST_F(SettingsKeyTest, EveryCallerReachesTheKeyInThe32BitView)
{
    CreateKey();
    StoreDword(kUpmixSettingsValue, 0x37000003);
    // The value exists in the 32-bit view alone, so in a 64-bit process an access mask lacking
    // KEY_WOW64_32KEY would find nothing and the read would return 0.
    for (REGSAM access : {kTraySettingsAccess, kEffectSettingsReadAccess, kLoggerSettingsAccess}) {
        EXPECT_EQ(ReadSettingsDword(HKEY_LOCAL_MACHINE, access, kUpmixSettingsValue), 0x37000003u) << access;
    }
    CSettingsKey watch;
    EXPECT_EQ(watch.Open(HKEY_LOCAL_MACHINE, kEffectSettingsWatchAccess), ERROR_SUCCESS);
#ifdef _WIN64
    // Without the 32-bit view flag this process would look elsewhere.
    EXPECT_FALSE(KeyExists(0));
#endif
}

// Both type and size decide. A refused value gives 0, the same as an absent one, so the caller
// cannot tell them apart.
TEST_F(SettingsKeyTest, DwordReadsAcceptOnlyDwordOrFourBinaryBytes)
{
    CreateKey();
    const BYTE four[4] = {0x21, 0, 0, 0};
    const BYTE three[3] = {1, 2, 3};
    // Little-endian bytes 21 00 00 00 give 0x21. The refused rows hold nonzero data, so a partial
    // copy would show: three bytes are too short, the QWORD would give 7 if cut to four bytes, and
    // L"1" with its terminator is exactly four bytes, so only its type rules it out.
    const struct {
        DWORD type;
        const void* data;
        DWORD bytes;
        std::uint32_t read;
    } cases[] = {
        {REG_DWORD, "\x05\x00\x00\x00", 4, 5},
        {REG_BINARY, four, 4, 0x21},
        {REG_BINARY, three, 3, 0},
        {REG_SZ, L"1", 4, 0},
        {REG_QWORD, "\x07\x00\x00\x00\x00\x00\x00\x00", 8, 0},
    };
    for (const auto& c : cases) {
        Store(kDebugModeValue, c.type, c.data, c.bytes);
        EXPECT_EQ(ReadSettingsDword(HKEY_LOCAL_MACHINE, kTraySettingsAccess, kDebugModeValue), c.read)
            << "type " << c.type << ", " << c.bytes << " bytes";
    }
    EXPECT_EQ(ReadSettingsDword(HKEY_LOCAL_MACHINE, kTraySettingsAccess, L"PKEY_Missing"), 0u);
}

TEST_F(SettingsKeyTest, PathOf259CharactersReadsWholeAnd260ReadsEmpty)
{
    CreateKey();
    const CDebugOptions options;
    wchar_t path[kSettingsPathCapacity];
    // 3 + 256 = 259 characters, which with the terminator take 260, the longest path that is read.
    const std::wstring fits = L"C:\\" + std::wstring(256, L'p');
    StoreString(kDebugOutputPathValue, fits);
    options.GetOutputPath(path);
    EXPECT_EQ(std::wstring(path), fits);

    // 260 is the first length that no longer fits. Less 3 for the drive prefix, it takes 257
    // letters.
    for (std::size_t length : {260u, 300u}) {
        StoreString(kDebugOutputPathValue, L"C:\\" + std::wstring(length - 3, L'p'));
        path[0] = L'x';
        options.GetOutputPath(path);
        EXPECT_EQ(std::wstring(path), L"") << length;
    }
    StoreDword(kDebugOutputPathValue, 1);  // not a string
    options.GetOutputPath(path);
    EXPECT_EQ(std::wstring(path), L"");
}

// The registry never expands a path for us: a stored form or an expansion
// that does not fit reads as empty and says so, and nothing is written past
// the buffer (the guard after it stays whole).
TEST_F(SettingsKeyTest, ExpandablePathsExpandOnlyWhenBothFormsFit)
{
    CreateKey();
    // 203 characters, so that expansion decides the outcome: with a backslash and 55 letters the
    // path is 203 + 1 + 55 = 259 and fits, with 56 it is 260 and does not, though the stored text
    // is only 70 characters.
    const std::wstring folder = L"C:\\" + std::wstring(200, L'f');
    ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANE_DIAG", L"D:\\diag"));
    ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANE_DEEP", folder.c_str()));
    // REG_SZ keeps its percent signs, as only REG_EXPAND_SZ is expanded, and a name that is not
    // set stays as written. Plain paths of 260 or 603 characters are too long already as stored.
    const struct {
        DWORD type;
        std::wstring stored;
        std::wstring read;
        PathRead result;
    } cases[] = {
        {REG_EXPAND_SZ, L"%ORVANE_DIAG%\\capture", L"D:\\diag\\capture", PathRead::Read},
        {REG_SZ, L"%ORVANE_DIAG%\\capture", L"%ORVANE_DIAG%\\capture", PathRead::Read},
        {REG_EXPAND_SZ, L"C:\\" + std::wstring(256, L'p'), L"C:\\" + std::wstring(256, L'p'), PathRead::Read},
        {REG_EXPAND_SZ, L"%ORVANE_DEEP%\\" + std::wstring(55, L'p'), folder + L"\\" + std::wstring(55, L'p'),
         PathRead::Read},
        {REG_EXPAND_SZ, L"%ORVANE_DEEP%\\" + std::wstring(56, L'p'), L"", PathRead::TooLong},
        {REG_EXPAND_SZ, L"C:\\" + std::wstring(257, L'p'), L"", PathRead::TooLong},
        {REG_EXPAND_SZ, L"C:\\" + std::wstring(600, L'p'), L"", PathRead::TooLong},
        {REG_SZ, L"C:\\" + std::wstring(600, L'p'), L"", PathRead::TooLong},
        {REG_EXPAND_SZ, L"%ORVANE_UNSET%", L"%ORVANE_UNSET%", PathRead::Read},
    };
    for (const auto& c : cases) {
        Store(kDebugOutputPathValue, c.type, c.stored.c_str(),
              static_cast<DWORD>((c.stored.size() + 1) * sizeof(wchar_t)));
        // Sharing one struct puts guard directly behind path, since both have the same element
        // type, so an overrun lands in known characters instead of unrelated stack memory.
        struct {
            wchar_t path[kSettingsPathCapacity];
            wchar_t guard[kSettingsPathCapacity];
        } buffers;
        std::wmemset(buffers.guard, L'g', kSettingsPathCapacity);
        buffers.path[0] = L'x';
        EXPECT_EQ(ReadSettingsPath(HKEY_LOCAL_MACHINE, kTraySettingsAccess, kDebugOutputPathValue, buffers.path),
                  c.result)
            << c.stored.size() << " stored characters, type " << c.type;
        EXPECT_EQ(std::wstring(buffers.path), c.read) << c.stored.size();
        EXPECT_EQ(std::wstring(buffers.guard, kSettingsPathCapacity), std::wstring(kSettingsPathCapacity, L'g'))
            << c.stored.size();
    }
    // Stored without a terminator, filling the buffer to the last character.
    const std::wstring full(kSettingsPathCapacity, L'p');
    // No terminator is counted here: the data fills all of the buffer and leaves no room to add
    // one, so the read must refuse it rather than return an unterminated path.
    Store(kDebugOutputPathValue, REG_SZ, full.c_str(), static_cast<DWORD>(full.size() * sizeof(wchar_t)));
    wchar_t path[kSettingsPathCapacity];
    EXPECT_EQ(ReadSettingsPath(HKEY_LOCAL_MACHINE, kTraySettingsAccess, kDebugOutputPathValue, path),
              PathRead::TooLong);
    EXPECT_EQ(path[0], L'\0');
    EXPECT_EQ(ReadSettingsPath(HKEY_LOCAL_MACHINE, kTraySettingsAccess, L"PKEY_Missing", path), PathRead::Absent);
}

TEST_F(SettingsKeyTest, WritesStoreTheTypesAndSizesOfTheRules)
{
    CreateKey();
    const CDebugOptions options;
    options.SetOutputPath(L"D:\\diag");
    // Load reads the raw value, so a wrong type or size cannot hide behind the getters under test.
    const Stored path = Load(kDebugOutputPathValue);
    EXPECT_EQ(path.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(path.size, 8u * sizeof(wchar_t));  // the terminator included
    // The path has 7 characters; the explicit length 8 keeps the terminator in the comparison.
    EXPECT_EQ(path.bytes, std::wstring(L"D:\\diag", 8));

    options.SetUpmixSettings(0x37000003);
    const Stored upmix = Load(kUpmixSettingsValue);
    EXPECT_EQ(upmix.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(upmix.size, 4u);
    EXPECT_EQ(upmix.dword, 0x37000003u);
}

TEST_F(SettingsKeyTest, DebugOptionsOperations)
{
    CreateKey();
    const CDebugOptions options;
    // Pointers to members let both switches run through one sequence, and each row ties a setter
    // and getter to the value name they must use.
    const struct {
        void (CDebugOptions::*set)(bool) const;
        bool (CDebugOptions::*get)() const;
        const wchar_t* value;
    } switches[] = {
        {&CDebugOptions::SetIncomingCapture, &CDebugOptions::GetIncomingCapture, kIncomingCaptureValue},
        {&CDebugOptions::SetOutgoingCapture, &CDebugOptions::GetOutgoingCapture, kOutgoingCaptureValue},
    };
    for (const auto& s : switches) {
        EXPECT_FALSE((options.*s.get)());
        (options.*s.set)(true);
        EXPECT_TRUE((options.*s.get)());
        EXPECT_EQ(Load(s.value).dword, 1u);
        (options.*s.set)(false);
        EXPECT_FALSE((options.*s.get)());
        // Load also gives dword 0 for a missing value, so only this check proves that switching
        // off stores a 0 instead of removing the value.
        EXPECT_TRUE(Load(s.value).exists);
        EXPECT_EQ(Load(s.value).dword, 0u);
    }
    StoreDword(kIncomingCaptureValue, 7);
    EXPECT_TRUE(options.GetIncomingCapture());
}

// Unlike the capture switches, which store 0 when turned off, mode 0 deletes the value; a reader
// gets 0 either way.
TEST_F(SettingsKeyTest, DebugModeWordZeroRemovesTheValue)
{
    CreateKey();
    const CDebugOptions options;
    options.SetDebugMode(0x21);
    EXPECT_EQ(options.GetDebugMode(), 0x21u);
    options.SetDebugMode(0);
    EXPECT_FALSE(Load(kDebugModeValue).exists);
    options.SetDebugMode(0);  // already gone: still nothing stored
    EXPECT_FALSE(Load(kDebugModeValue).exists);
}

TEST_F(SettingsKeyTest, VirtualizerSwitchFollowsTheStoredValue)
{
    CreateKey();
    const CVirtualizerSwitch virtualizer;
    // 5 reads as on, so the click below writes 0; switching on again writes 1, not the earlier 5.
    StoreDword(kVirtualizerEnabledValue, 5);
    EXPECT_TRUE(virtualizer.IsEnabled());
    virtualizer.SetEnabled(!virtualizer.IsEnabled());  // the click writes the opposite
    EXPECT_EQ(Load(kVirtualizerEnabledValue).dword, 0u);
    virtualizer.SetEnabled(true);
    EXPECT_EQ(Load(kVirtualizerEnabledValue).dword, 1u);
    // Text is refused as in the DWORD reads, so the switch is off even though the string says 1.
    StoreString(kVirtualizerEnabledValue, L"1");
    EXPECT_FALSE(virtualizer.IsEnabled());
}

}  // namespace
