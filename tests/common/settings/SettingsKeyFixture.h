// Windows only. Creates the settings key in the 32-bit view for one test and
// deletes it afterwards, so that each test starts from a known registry.
#pragma once

#include "common/settings/SettingsKeyWin32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

// Holds no state of its own. What the helpers share is the registry key itself, so tests based on
// it must not run at the same time. CreateKey must come before Store, which opens the key but does
// not create it.
class SettingsKeyFixture : public testing::Test {
protected:
    // Deleting here as well clears a key that an aborted run left behind. The result is ignored,
    // because an absent key is just as good.
    void SetUp() override { DeleteKey(); }
    void TearDown() override { DeleteKey(); }

    static void CreateKey()
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, nullptr, 0,
                                  KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void DeleteKey() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, KEY_WOW64_32KEY, 0); }
    // With view 0 the lookup uses the process's own default view, which in a 64-bit process is not
    // the 32-bit one.
    static bool KeyExists(REGSAM view = KEY_WOW64_32KEY)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

    static void Store(const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key),
                  ERROR_SUCCESS);
        // EXPECT rather than ASSERT, which would return here and leave the key open.
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void StoreDword(const wchar_t* name, DWORD value) { Store(name, REG_DWORD, &value, sizeof(value)); }
    static void StoreString(const wchar_t* name, const std::wstring& text)
    {
        Store(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    struct Stored {
        bool exists = false;
        DWORD type = REG_NONE;
        std::wstring bytes;  // raw data, two bytes per element
        DWORD size = 0;
        DWORD dword = 0;
    };
    static Stored Load(const wchar_t* name)
    {
        Stored stored;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) !=
            ERROR_SUCCESS) {
            return stored;
        }
        // Zeroed so that dword is well defined for a value shorter than four bytes: a single
        // stored byte 5 gives 5. A value over 2048 bytes fails the query and counts as not
        // existing.
        BYTE data[2048] = {};
        DWORD size = sizeof(data);
        if (RegQueryValueExW(key, name, nullptr, &stored.type, data, &size) == ERROR_SUCCESS) {
            stored.exists = true;
            stored.size = size;
            stored.bytes.assign(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
            std::memcpy(&stored.dword, data, sizeof(stored.dword));
        }
        RegCloseKey(key);
        return stored;
    }
};
