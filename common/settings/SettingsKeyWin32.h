// Windows only. The settings key and the one set of rules by which every
// reader and writer of both deliverables touches it: open for one access,
// act, close. Callers name their access rights; the 64-bit build always adds
// KEY_WOW64_32KEY so that it reaches the 32-bit view that the tray program sees.
#pragma once

#include <windows.h>

#include <cstdint>

inline constexpr const wchar_t* kSettingsSubkey = L"SOFTWARE\\Orvane\\Halvik Surround Headset\\Virtualizer";

inline constexpr const wchar_t* kVirtualizerEnabledValue = L"PKEY_Virtualizer_Enabled";
inline constexpr const wchar_t* kUpmixSettingsValue = L"PKEY_Upmix_Settings";
inline constexpr const wchar_t* kIncomingCaptureValue = L"PKEY_LFX_Enable_Incoming_Capture";
inline constexpr const wchar_t* kOutgoingCaptureValue = L"PKEY_LFX_Enable_Outgoing_Capture";
inline constexpr const wchar_t* kDebugOutputPathValue = L"PKEY_APO_DebugOutputPath";
inline constexpr const wchar_t* kDebugModeValue = L"PKEY_DebugMode_Settings";
// REG_SZ: the full path of the listener's filter file; empty or absent, the
// built-in filters.
inline constexpr const wchar_t* kFilterFileValue = L"PKEY_Virtualizer_FilterFile";

// The access rights of each caller.
inline constexpr REGSAM kTraySettingsAccess = KEY_READ | KEY_WRITE;
inline constexpr REGSAM kEffectSettingsReadAccess = KEY_READ | KEY_WOW64_32KEY;
// The watch's handle is also asked whether its key was deleted.
inline constexpr REGSAM kEffectSettingsWatchAccess = KEY_NOTIFY | KEY_QUERY_VALUE | KEY_WOW64_32KEY;
inline constexpr REGSAM kLoggerSettingsAccess = KEY_READ | KEY_WRITE | KEY_WOW64_32KEY;

// Wide characters of the path buffer, terminator included: a stored path of
// 260 characters or more reads as empty, and so does an expandable one whose
// stored or expanded form does not fit.
inline constexpr DWORD kSettingsPathCapacity = 260;

// How a path read ended; only TooLong is worth telling anyone about.
enum class PathRead { Read, Absent, TooLong };

// One open of the settings key; closed by the destructor. Never creates it.
class CSettingsKey {
public:
    CSettingsKey() = default;
    ~CSettingsKey() { Close(); }
    CSettingsKey(const CSettingsKey&) = delete;
    CSettingsKey& operator=(const CSettingsKey&) = delete;

    // Returns the registry's result; ERROR_SUCCESS when open.
    LONG Open(HKEY root, REGSAM access) noexcept;
    void Close() noexcept;
    bool IsOpen() const noexcept { return key_ != nullptr; }
    HKEY Handle() const noexcept { return key_; }

    // 0 on any failure: key not open, value missing, not a REG_DWORD nor a
    // REG_BINARY of 4 bytes.
    std::uint32_t ReadDword(const wchar_t* name) const noexcept;
    // Empty on any failure, including a value too long for the buffer. A
    // REG_EXPAND_SZ value is expanded here, never by the registry, so that
    // no stored value can make a read write past `path`.
    PathRead ReadPath(const wchar_t* name, wchar_t (&path)[kSettingsPathCapacity]) const noexcept;
    bool WriteDword(const wchar_t* name, std::uint32_t value) const noexcept;
    // REG_SZ with its terminator.
    bool WritePath(const wchar_t* name, const wchar_t* path) const noexcept;
    bool DeleteValue(const wchar_t* name) const noexcept;

private:
    HKEY key_ = nullptr;
};

// One-access helpers: open `root`'s settings key with `access`, act, close.
// Failures read as 0 / empty and drop writes, silently.
std::uint32_t ReadSettingsDword(HKEY root, REGSAM access, const wchar_t* name) noexcept;
PathRead ReadSettingsPath(HKEY root, REGSAM access, const wchar_t* name,
                          wchar_t (&path)[kSettingsPathCapacity]) noexcept;
void WriteSettingsDword(HKEY root, REGSAM access, const wchar_t* name, std::uint32_t value) noexcept;
void WriteSettingsPath(HKEY root, REGSAM access, const wchar_t* name, const wchar_t* path) noexcept;
void DeleteSettingsValue(HKEY root, REGSAM access, const wchar_t* name) noexcept;
