// Our stand-ins of the platform's COM parts that the DLL tests do not reach
// through the effect: the registrar's script language and the media type.
#include "platform-standins/AudioMediaTypeWin32.h"
#include "platform-standins/RegistrarWin32.h"
#include "tests/APO/ApoTestSupport.h"
#include "tests/APO/RegistryReadsWin32.h"

#include <mmreg.h>

#include <limits>
#include <string>

namespace {

// Scratch key in the current user's hive. Every script below that is meant to succeed writes only
// under it.
const std::wstring kTestRoot = L"Software\\OrvaneRegistrarTest";

// Clears the scratch key both before and after each test, so leftovers of an aborted run cannot
// affect the next one. The delete's result is ignored because the key is often absent.
class RegistrarTest : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str()); }

    static HRESULT Apply(const wchar_t* script, bool registering)
    {
        const RegistrarReplacement replacements[] = {{L"MODULE", L"C:\\dir\\x.dll"}, {L"APPID", L""}};
        return ApplyRegistrarScript(script, replacements, 2, registering);
    }
};

// Mixes the constructs of the script language: NoRemove, ForceRemove and plain keys, default
// values after a key name, named values after val, decimal and hexadecimal numbers, a quoted key
// name, and the doubled quote and percent escapes.
const wchar_t* const kScript = LR"(
HKCU
{
    NoRemove Software
    {
        NoRemove OrvaneRegistrarTest
        {
            ForceRemove Class = s 'It''s %MODULE%'
            {
                Server = s '%MODULE%'
                {
                    val ThreadingModel = s 'Both'
                    val Count = d '42'
                    val Hex = d 0x10
                }
                'Name With Spaces'
            }
            Shared
            {
                Leaf = s 'x'
            }
            val Percent = s '100%%'
        }
    }
}
)";

// A null value name reads a key's default value. The escapes collapse on the way: 'It''s %MODULE%'
// becomes It's C:\dir\x.dll, 100%% becomes 100%, and 0x10 is stored as 16.
TEST_F(RegistrarTest, RegisteringWritesKeysAndValuesWithReplacements)
{
    ASSERT_EQ(Apply(kScript, true), S_OK);
    const std::wstring cls = kTestRoot + L"\\Class";
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, cls, nullptr), L"It's C:\\dir\\x.dll");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, cls + L"\\Server", nullptr), L"C:\\dir\\x.dll");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, cls + L"\\Server", L"ThreadingModel"), L"Both");
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, cls + L"\\Server", L"Count"), 42u);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, cls + L"\\Server", L"Hex"), 16u);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, cls + L"\\Name With Spaces"));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kTestRoot + L"\\Shared\\Leaf", nullptr), L"x");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kTestRoot, L"Percent"), L"100%");
}

// Adds a foreign subkey under the ForceRemove key and another under the plain key, then registers
// again and unregisters, to tell the three kinds of key apart.
TEST_F(RegistrarTest, ForceRemoveStartsTheKeyAfreshAndUnregisteringKeepsForeignKeys)
{
    ASSERT_EQ(Apply(kScript, true), S_OK);
    // Creates the subkey along with its default value. The 4 bytes are one wide character and its
    // terminator.
    RegSetKeyValueW(HKEY_CURRENT_USER, (kTestRoot + L"\\Class\\Extra").c_str(), nullptr, REG_SZ, L"y", 4);
    RegSetKeyValueW(HKEY_CURRENT_USER, (kTestRoot + L"\\Shared\\Foreign").c_str(), nullptr, REG_SZ, L"z", 4);
    ASSERT_EQ(Apply(kScript, true), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTestRoot + L"\\Class\\Extra"));

    // Unregistering takes Class away whole and Leaf from Shared. The NoRemove key itself stays,
    // yet the Percent value the script gave it goes.
    ASSERT_EQ(Apply(kScript, false), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTestRoot + L"\\Class"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTestRoot + L"\\Shared\\Leaf"));
    // A plain key still holding what another party put there stays.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kTestRoot + L"\\Shared\\Foreign"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kTestRoot)) << "NoRemove";
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kTestRoot, L"Percent"), L"(missing)");
    // Again, with nothing left to remove.
    EXPECT_EQ(Apply(kScript, false), S_OK);
}

// A module path is the installer's to choose: quotes, braces or percent
// signs in it end up in the value and change nothing else of the script.
TEST_F(RegistrarTest, ReplacementTextCannotChangeTheScript)
{
    // Holds each character that means something to the parser, and even %MODULE% itself, so text
    // scanned again after replacement would end the string early, close a block or be replaced
    // twice.
    const wchar_t* path = L"C:\\O'Brien } { %MODULE% = s 'x'\\a.dll";
    const RegistrarReplacement replacements[] = {{L"MODULE", path}};
    const wchar_t* script = L"HKCU { NoRemove Software { ForceRemove OrvaneRegistrarTest = s '%MODULE%' } }";
    ASSERT_EQ(ApplyRegistrarScript(script, replacements, 1, true), S_OK);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kTestRoot, nullptr), path);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestRoot.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    // Both counts start at values the checks below reject, so a query that fails cannot pass for a
    // correct result.
    DWORD subkeys = 1;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    EXPECT_EQ(subkeys, 0u);
    // The one value is the key's default value, which the count includes.
    EXPECT_EQ(values, 1u);
}

// A script must be found valid as a whole before the first write. In the number cases the bad
// value comes after the test key has been opened, so writing while parsing would leave that key
// behind. 4294967296 is one more than a DWORD holds.
TEST_F(RegistrarTest, ScriptThatDoesNotParseChangesNothing)
{
    const struct {
        const char* name;
        const wchar_t* script;
    } cases[] = {
        {"unclosed block", L"HKCU { NoRemove Software { OrvaneRegistrarTest { A "},
        {"unknown root", L"HKXX { Software }"},
        {"no block after the root", L"HKCU Software"},
        {"unknown replacement", L"HKCU { NoRemove Software { OrvaneRegistrarTest = s '%NOPE%' } }"},
        {"unterminated quote", L"HKCU { NoRemove Software { OrvaneRegistrarTest = s 'abc } }"},
        {"unknown value type", L"HKCU { NoRemove Software { OrvaneRegistrarTest = q 'abc' } }"},
        {"number that is none", L"HKCU { NoRemove Software { OrvaneRegistrarTest { val N = d 'x1' } } }"},
        {"number too large", L"HKCU { NoRemove Software { OrvaneRegistrarTest { val N = d 4294967296 } } }"},
        {"value without a name", L"HKCU { NoRemove Software { OrvaneRegistrarTest { val = s 'a' } } }"},
        {"stray closing brace", L"HKCU { } }"},
    };
    for (const auto& c : cases) {
        // Each names the test key first, so a partial write would show.
        EXPECT_EQ(Apply(c.script, true), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << c.name;
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTestRoot)) << c.name;
    }
    // A null script is reported as a bad pointer, not as invalid data.
    EXPECT_EQ(ApplyRegistrarScript(nullptr, nullptr, 0, true), E_POINTER);
}

TEST(AudioMediaTypeTest, DescribesItsFormatBothWays)
{
    const UNCOMPRESSEDAUDIOFORMAT format = FloatFormat(6, 0x3F, 44100.0f);
    ComPtr<IAudioMediaType> type = MediaType(format);
    const WAVEFORMATEX* wave = type->GetAudioFormat();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(wave->nChannels, 6);
    EXPECT_EQ(wave->nSamplesPerSec, 44100u);
    EXPECT_EQ(wave->wBitsPerSample, 32);
    // Six channels of 4-byte floats make 24 bytes per frame, and 44100 such frames make 1058400
    // bytes per second.
    EXPECT_EQ(wave->nBlockAlign, 24);
    EXPECT_EQ(wave->nAvgBytesPerSec, 44100u * 24);
    // The extensible tag checked above is what allows reading the record as the longer structure.
    const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wave);
    EXPECT_EQ(extensible->dwChannelMask, 0x3Fu);
    EXPECT_EQ(extensible->Samples.wValidBitsPerSample, 32);
    EXPECT_TRUE(IsEqualGUID(extensible->SubFormat, kIeeeFloatFormatType));

    // Starts as TRUE so that the call has to write the answer.
    BOOL compressed = TRUE;
    EXPECT_EQ(type->IsCompressedFormat(&compressed), S_OK);
    EXPECT_FALSE(compressed);

    DWORD flags = 0;
    // Compares with a second object built from the same format, so equality rests on content and
    // not on identity.
    EXPECT_EQ(type->IsEqual(MediaType(format).Get(), &flags), S_OK);
    EXPECT_EQ(flags, AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES | AUDIOMEDIATYPE_EQUAL_FORMAT_DATA |
                         AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA);
    // 0x60F also names six channels, so only the speaker mask differs. That is enough for S_FALSE,
    // and the flags are written afresh, leaving just the matching type.
    EXPECT_EQ(type->IsEqual(MediaType(FloatFormat(6, 0x60F, 44100.0f)).Get(), &flags), S_FALSE);
    EXPECT_EQ(flags, AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES);

    EXPECT_EQ(type->IsEqual(nullptr, &flags), E_POINTER);
    EXPECT_EQ(type->IsCompressedFormat(nullptr), E_POINTER);
    EXPECT_EQ(type->GetUncompressedAudioFormat(nullptr), E_POINTER);
    // Starts non-null to show that a failing call still clears the output pointer.
    IAudioMediaType* none = reinterpret_cast<IAudioMediaType*>(1);
    EXPECT_EQ(CreateAudioMediaTypeFromUncompressedAudioFormat(nullptr, &none), E_POINTER);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CreateAudioMediaTypeFromUncompressedAudioFormat(&format, nullptr), E_POINTER);
}

// Channel count and block size are 16-bit fields in the wave record. 70000 channels would wrap to
// 4464 there, so both fields stop at 65535 instead.
TEST(AudioMediaTypeTest, FormatsTooWideForAWaveRecordSaturateIt)
{
    ComPtr<IAudioMediaType> type = MediaType(FloatFormat(70000, 0, 48000.0f));
    EXPECT_EQ(type->GetAudioFormat()->nChannels, 0xFFFF);
    EXPECT_EQ(type->GetAudioFormat()->nBlockAlign, 0xFFFF);
    EXPECT_EQ(FormatOf(type.Get()).dwSamplesPerFrame, 70000u) << "the uncompressed record keeps the truth";
    // A NaN rate has no integer value, and converting it directly is undefined in C++, so the
    // record must hold 0.
    ComPtr<IAudioMediaType> nan = MediaType(FloatFormat(2, 3, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(nan->GetAudioFormat()->nSamplesPerSec, 0u);
}

// The engine's formats go up to 4096 channels at 384000 frames per second,
// whose bytes per second do not fit the record's 32 bits either.
TEST(AudioMediaTypeTest, BytesPerSecondThatDoNotFitSaturate)
{
    // 4096 channels at 192000 give 3145728000, which still fits 32 bits; at 384000 they give
    // 6291456000, which does not. The 70000-channel row shows that the true channel count is used:
    // the saturated block size of 65535 times 48000 would be 3145680000 and would fit.
    const struct {
        UINT32 channels;
        float rate;
        DWORD bytesPerSecond;
    } cases[] = {
        {8, 384000.0f, 8u * 4u * 384000u},
        {4096, 192000.0f, 4096u * 4u * 192000u},
        {4096, 384000.0f, 0xFFFFFFFFu},
        {70000, 48000.0f, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        ComPtr<IAudioMediaType> type = MediaType(FloatFormat(c.channels, 0, c.rate));
        EXPECT_EQ(type->GetAudioFormat()->nAvgBytesPerSec, c.bytesPerSecond) << c.channels << " at " << c.rate;
    }
}

}  // namespace
