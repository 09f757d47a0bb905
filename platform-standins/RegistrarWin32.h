// Windows only. Applies a registry script in ATL's registrar syntax:
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {...} = s 'Name'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Both'
//               }
//           }
//       }
//   }
//
// Keys below a root (HKCR, HKCU, HKLM, HKU or their long names), each with an
// optional default value and named values (`val`), of type s (string) or d
// (32-bit number). Registering creates keys and sets values; ForceRemove
// deletes a key's whole subtree first. Unregistering deletes every key
// except NoRemove ones (a plain key only once nothing is left below it),
// ForceRemove keys with their whole subtree. %NAME% in any name or value is
// replaced by the caller's value of NAME, %% by %.
#pragma once

#include <windows.h>

#include <cstddef>

struct RegistrarReplacement {
    const wchar_t* name;
    const wchar_t* value;
};

// The whole script is read before the registry is touched: a script that
// does not parse, or names an unknown replacement, changes nothing and gives
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA). A registry failure stops at that
// key and gives its HRESULT.
HRESULT ApplyRegistrarScript(const wchar_t* script, const RegistrarReplacement* replacements, std::size_t count,
                             bool registering) noexcept;
