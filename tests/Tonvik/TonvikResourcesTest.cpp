// Windows only. The resources of the built Tonvik.exe, read back from the
// file as the system's loader reads them: strings, artwork, icon sizes, the
// configuration window's template, the manifest and the version record.
#include "Tonvik/TonvikResourceIds.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class TonvikResourcesTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Mapped as data, the program's code does not run and its imports are not loaded. The
        // image flag keeps the layout the resource functions need.
        module_ = LoadLibraryExW(TONVIK_EXE_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot load " << testing::PrintToString(std::wstring(TONVIK_EXE_PATH));
    }
    static void TearDownTestSuite() { FreeLibrary(module_); }

    // Returns a copy of the resource's bytes, or an empty vector if there is none, so tests check
    // the size before they read from it.
    static std::vector<unsigned char> Resource(const wchar_t* type, int id)
    {
        const HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) {
            return {};
        }
        // LockResource only yields a pointer into the mapped module; there is nothing to unlock or
        // free.
        const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module_, found)));
        return std::vector<unsigned char>(data, data + SizeofResource(module_, found));
    }

    // A missing id leaves the zeroed buffer as it is and reads as an empty string. Texts longer
    // than 127 characters would be cut.
    static std::wstring String(int id)
    {
        wchar_t text[128] = {};
        LoadStringW(module_, static_cast<UINT>(id), text, 128);
        return text;
    }

    // Loaded once for the whole suite and shared by its tests; the static helpers read from it.
    static HMODULE module_;
};

HMODULE TonvikResourcesTest::module_ = nullptr;

// Reads a dialog template field by field.
struct TemplateReader {
    // Not owned: the vector behind it must outlive the reader.
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;

    template <class T>
    T Read()
    {
        T value{};
        // A read past the end gives zero, yet the position still advances. Callers therefore need
        // no check per field: one look at the position after the last read shows whether the
        // template was too short. The copy also copes with fields that are not aligned for T.
        if (at + sizeof(T) <= size) {
            std::memcpy(&value, data + at, sizeof(T));
        }
        at += sizeof(T);
        return value;
    }
    // A name or an ordinal: "#<ordinal>" for the latter.
    std::wstring NameOrOrdinal()
    {
        // The word 0xFFFF announces an ordinal in the next word: 0xFFFF 0x0080 becomes "#128".
        // Otherwise the text runs to a zero word, and a zero first word gives an empty string.
        if (Peek() == 0xFFFF) {
            Read<WORD>();
            return L"#" + std::to_wstring(Read<WORD>());
        }
        std::wstring text;
        for (WORD c = Read<WORD>(); c != 0 && at <= size; c = Read<WORD>()) {
            text += static_cast<wchar_t>(c);
        }
        return text;
    }
    // Looks at the next word without moving on; 0 at the end of the data.
    WORD Peek() const
    {
        WORD value = 0;
        if (at + 2 <= size) {
            std::memcpy(&value, data + at, 2);
        }
        return value;
    }
    // Rounds the offset from the template's start up to a multiple of 4: 65 becomes 68, while 68
    // stays.
    void AlignToDword() { at = (at + 3) & ~std::size_t{3}; }
};

TEST_F(TonvikResourcesTest, TitleStrings)
{
    EXPECT_EQ(String(IDS_APP_TITLE), L"Tonvik");
    EXPECT_EQ(String(IDS_TONVIK), L"TONVIK");
}

TEST_F(TonvikResourcesTest, ArtworkSizes)
{
    struct Case {
        int id;
        LONG width, height;
    };
    // The strips are given as frames times frame width: 4 * 90 = 360 and 3 * 20 = 60.
    for (const Case& c : {Case{IDB_BACKGROUND, 326, 224}, Case{IDB_ROUND_BUTTON, 4 * 90, 90},
                          Case{IDB_CLOSE_BUTTON, 3 * 20, 18}}) {
        // A bitmap resource has no BITMAPFILEHEADER; it begins with the info header.
        const auto bitmap = Resource(RT_BITMAP, c.id);
        ASSERT_GE(bitmap.size(), sizeof(BITMAPINFOHEADER)) << c.id;
        BITMAPINFOHEADER header;
        std::memcpy(&header, bitmap.data(), sizeof(header));
        EXPECT_EQ(header.biWidth, c.width) << c.id;
        EXPECT_EQ(header.biHeight, c.height) << c.id;
    }
}

TEST_F(TonvikResourcesTest, IconGroupHoldsThreeSizes)
{
    const auto group = Resource(RT_GROUP_ICON, IDI_TONVIK);
    ASSERT_GE(group.size(), 6u);
    // The group starts with three words, the last of them the count at offset 4. Entries of 14
    // bytes follow, so three icons make 6 + 3 * 14 = 48 bytes.
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, 2);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        // An entry's first byte is the width; as 256 does not fit in a byte, it is stored as 0.
        sizes.push_back(group[6 + 14 * i] == 0 ? 256 : group[6 + 14 * i]);
    }
    // The order in the group is compared too.
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
}

TEST_F(TonvikResourcesTest, ConfigurationWindowTemplate)
{
    const auto dialog = Resource(RT_DIALOG, IDD_CONFIGURATION);
    ASSERT_FALSE(dialog.empty());
    TemplateReader in{dialog.data(), dialog.size()};
    // The extended template opens with version 1 and the signature 0xFFFF. Asserted, because all
    // later offsets depend on this layout; from here on the reads must follow the order of the
    // fields.
    ASSERT_EQ(in.Read<WORD>(), 1);       // DLGTEMPLATEEX
    ASSERT_EQ(in.Read<WORD>(), 0xFFFF);
    in.Read<DWORD>();                     // help id
    EXPECT_EQ(in.Read<DWORD>(), 0u);      // extended style
    const DWORD style = in.Read<DWORD>();
    // The whole style is compared, so an extra bit fails as well as a missing one.
    EXPECT_EQ(style, static_cast<DWORD>(DS_SETFONT | DS_CENTER | WS_POPUP | WS_SYSMENU)) << std::hex << style;
    EXPECT_EQ(style & WS_CAPTION, 0u);
    EXPECT_EQ(in.Read<WORD>(), 1);  // one control
    // Position and size follow, in dialog units, not pixels.
    EXPECT_EQ(in.Read<short>(), 0);
    EXPECT_EQ(in.Read<short>(), 0);
    EXPECT_EQ(in.Read<short>(), 217);
    EXPECT_EQ(in.Read<short>(), 137);
    EXPECT_EQ(in.NameOrOrdinal(), L"");  // no menu
    EXPECT_EQ(in.NameOrOrdinal(), L"");  // the standard dialog class
    EXPECT_EQ(in.NameOrOrdinal(), L"");  // no title in the template
    // The font fields are present only because the style has DS_SETFONT.
    EXPECT_EQ(in.Read<WORD>(), 8);       // points
    in.Read<WORD>();                      // weight
    in.Read<BYTE>();                      // italic
    in.Read<BYTE>();                      // character set
    EXPECT_EQ(in.NameOrOrdinal(), L"MS Shell Dlg");

    // Each control starts on a DWORD boundary, while the font name before it can end between two.
    in.AlignToDword();
    in.Read<DWORD>();  // help id
    EXPECT_EQ(in.Read<DWORD>(), 0u);
    const DWORD control = in.Read<DWORD>();
    EXPECT_EQ(control, static_cast<DWORD>(WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON)) << std::hex << control;
    EXPECT_EQ(control & WS_VISIBLE, 0u);
    EXPECT_EQ(in.Read<short>(), 7);
    EXPECT_EQ(in.Read<short>(), 7);
    EXPECT_EQ(in.Read<short>(), 17);
    EXPECT_EQ(in.Read<short>(), 14);
    EXPECT_EQ(in.Read<DWORD>(), static_cast<DWORD>(IDC_DEBUG_OPTIONS));
    // 0x0080 is the predefined ordinal of the button class.
    EXPECT_EQ(in.NameOrOrdinal(), L"#128");  // button
    EXPECT_EQ(in.NameOrOrdinal(), L"...");
    // Two bytes must remain for the control's count of creation data. As the position advances
    // even past the end, this also proves that no read above ran out of data.
    EXPECT_LE(in.at + 2, dialog.size());
}

TEST_F(TonvikResourcesTest, ManifestAsksForTheInvokersLevelAndCommonControls6)
{
    // 1 is the id under which the system looks for a program's own manifest.
    const auto manifest = Resource(RT_MANIFEST, 1);
    const std::string text(manifest.begin(), manifest.end());
    // Plain text searches: quotes, spacing and the order of attributes must match too.
    EXPECT_NE(text.find(R"(level="asInvoker")"), std::string::npos);
    EXPECT_NE(text.find(R"(uiAccess="false")"), std::string::npos);
    EXPECT_NE(text.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
}

TEST_F(TonvikResourcesTest, VersionRecord)
{
    DWORD ignored = 0;
    // Works on the file by its path, not on module_.
    const DWORD size = GetFileVersionInfoSizeW(TONVIK_EXE_PATH, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(TONVIK_EXE_PATH, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each half packs two numbers, the higher in the upper word: 0x00010000 is 1.0 and 0x00060000
    // is 6.0, together 1.0.6.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00060000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00060000u);

    // Looks up one string of the US English (0409), Unicode (04b0) table. A missing entry reads as
    // "(none)", so it fails the comparison with a readable message.
    const auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT chars = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        return VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &chars) ? std::wstring(text)
                                                                                                    : L"(none)";
    };
    EXPECT_EQ(value(L"CompanyName"), L"Orvane");
    for (const wchar_t* name : {L"FileDescription", L"InternalName", L"OriginalFilename", L"ProductName"}) {
        EXPECT_EQ(value(name), L"Orvane Halvik Surround Headset") << testing::PrintToString(std::wstring(name));
    }
    EXPECT_NE(value(L"LegalCopyright").find(L"Orvane"), std::wstring::npos);
}

}  // namespace
