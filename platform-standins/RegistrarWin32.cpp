#include "platform-standins/RegistrarWin32.h"

#include <cwchar>
#include <cwctype>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr HRESULT kBadScript = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

struct ScriptValue {
    std::wstring name;  // empty: the key's default value
    DWORD type = REG_SZ;
    std::wstring text;
    DWORD number = 0;
};

struct ScriptKey {
    enum Flag { kPlain, kNoRemove, kForceRemove } flag = kPlain;
    std::wstring name;
    std::vector<ScriptValue> values;
    std::vector<ScriptKey> subkeys;
};

struct ScriptRoot {
    HKEY root;
    std::vector<ScriptKey> keys;
};

struct Token {
    std::wstring text;
    bool quoted = false;

    bool Is(const wchar_t* syntax) const { return !quoted && text == syntax; }
    bool IsWord(const wchar_t* word) const { return !quoted && _wcsicmp(text.c_str(), word) == 0; }
};

class CScriptParser {
public:
    CScriptParser(const wchar_t* script, const RegistrarReplacement* replacements, std::size_t count)
        : at_(script), replacements_(replacements), count_(count)
    {
    }

    bool Parse(std::vector<ScriptRoot>& roots)
    {
        Token token;
        while (Next(token)) {
            ScriptRoot root{RootKey(token), {}};
            if (root.root == nullptr || !Expect(L"{") || !ParseBody(root.keys, nullptr))
                return false;
            roots.push_back(std::move(root));
        }
        return ok_;
    }

private:
    static HKEY RootKey(const Token& t)
    {
        if (t.IsWord(L"HKCR") || t.IsWord(L"HKEY_CLASSES_ROOT"))
            return HKEY_CLASSES_ROOT;
        if (t.IsWord(L"HKCU") || t.IsWord(L"HKEY_CURRENT_USER"))
            return HKEY_CURRENT_USER;
        if (t.IsWord(L"HKLM") || t.IsWord(L"HKEY_LOCAL_MACHINE"))
            return HKEY_LOCAL_MACHINE;
        if (t.IsWord(L"HKU") || t.IsWord(L"HKEY_USERS"))
            return HKEY_USERS;
        return nullptr;
    }

    // The keys and (below a key, `values` not null) the named values up to
    // the closing brace.
    bool ParseBody(std::vector<ScriptKey>& keys, std::vector<ScriptValue>* values)
    {
        Token token;
        while (Next(token)) {
            if (token.Is(L"}"))
                return true;
            if (values != nullptr && token.IsWord(L"val")) {
                ScriptValue value;
                if (!Next(token) || !IsName(token) || !Expect(L"=") || !ParseValue(value))
                    return false;
                value.name = token.text;
                values->push_back(std::move(value));
                continue;
            }
            ScriptKey key;
            if (!ParseKey(token, key))
                return false;
            keys.push_back(std::move(key));
        }
        return false;  // no closing brace
    }

    bool ParseKey(Token token, ScriptKey& key)
    {
        if (token.IsWord(L"NoRemove"))
            key.flag = ScriptKey::kNoRemove;
        else if (token.IsWord(L"ForceRemove"))
            key.flag = ScriptKey::kForceRemove;
        if (key.flag != ScriptKey::kPlain && !Next(token))
            return false;
        if (!IsName(token))
            return false;
        key.name = token.text;
        const wchar_t* mark = at_;
        if (Next(token) && token.Is(L"=")) {
            ScriptValue value;
            if (!ParseValue(value))
                return false;
            key.values.push_back(std::move(value));
            mark = at_;
            if (!Next(token))
                return ok_;
        }
        if (ok_ && token.Is(L"{"))
            return ParseBody(key.subkeys, &key.values);
        at_ = mark;  // not this key's: the next key or the closing brace
        return ok_;
    }

    bool ParseValue(ScriptValue& value)
    {
        Token type;
        Token data;
        if (!Next(type) || !Next(data) || !IsName(data))
            return false;
        if (type.IsWord(L"s")) {
            value.type = REG_SZ;
            value.text = data.text;
            return true;
        }
        if (type.IsWord(L"d")) {
            wchar_t* end = nullptr;
            const unsigned long long number = std::wcstoull(data.text.c_str(), &end, 0);
            value.type = REG_DWORD;
            value.number = static_cast<DWORD>(number);
            return !data.text.empty() && *end == L'\0' && number <= 0xFFFFFFFFull;
        }
        return false;
    }

    static bool IsName(const Token& t) { return t.quoted || !(t.Is(L"{") || t.Is(L"}") || t.Is(L"=")); }

    bool Expect(const wchar_t* syntax)
    {
        Token token;
        return Next(token) && token.Is(syntax);
    }

    // False at the end of the script or on a malformed token (ok_ then false).
    bool Next(Token& token)
    {
        while (*at_ != L'\0' && std::iswspace(*at_))
            ++at_;
        if (*at_ == L'\0')
            return false;
        std::wstring raw;
        token.quoted = *at_ == L'\'';
        if (token.quoted) {
            for (++at_;; ++at_) {
                if (*at_ == L'\0')
                    return Fail();
                if (*at_ == L'\'') {
                    if (at_[1] != L'\'')
                        break;
                    ++at_;  // '' stands for one quote
                }
                raw += *at_;
            }
            ++at_;
        } else {
            while (*at_ != L'\0' && !std::iswspace(*at_))
                raw += *at_++;
        }
        return Replace(raw, token.text) || Fail();
    }

    bool Replace(const std::wstring& raw, std::wstring& out) const
    {
        out.clear();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != L'%') {
                out += raw[i];
                continue;
            }
            const std::size_t close = raw.find(L'%', i + 1);
            if (close == std::wstring::npos)
                return false;
            const std::wstring name = raw.substr(i + 1, close - i - 1);
            i = close;
            if (name.empty()) {
                out += L'%';
                continue;
            }
            const RegistrarReplacement* found = nullptr;
            for (std::size_t r = 0; r < count_; ++r) {
                if (_wcsicmp(replacements_[r].name, name.c_str()) == 0)
                    found = &replacements_[r];
            }
            if (found == nullptr)
                return false;
            out += found->value;
        }
        return true;
    }

    bool Fail()
    {
        ok_ = false;
        return false;
    }

    const wchar_t* at_;
    const RegistrarReplacement* replacements_;
    std::size_t count_;
    bool ok_ = true;
};

LONG SetValue(HKEY key, const ScriptValue& v)
{
    const wchar_t* name = v.name.empty() ? nullptr : v.name.c_str();
    if (v.type == REG_DWORD)
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.number), sizeof v.number);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.c_str()),
                          static_cast<DWORD>((v.text.size() + 1) * sizeof(wchar_t)));
}

LONG DeleteTree(HKEY parent, const std::wstring& name)
{
    const LONG status = RegDeleteTreeW(parent, name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LONG RegisterKey(HKEY parent, const ScriptKey& k)
{
    LONG status = k.flag == ScriptKey::kForceRemove ? DeleteTree(parent, k.name) : ERROR_SUCCESS;
    HKEY key = nullptr;
    if (status == ERROR_SUCCESS)
        status = RegCreateKeyExW(parent, k.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                 nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    for (const ScriptValue& v : k.values) {
        if (status == ERROR_SUCCESS)
            status = SetValue(key, v);
    }
    for (const ScriptKey& sub : k.subkeys) {
        if (status == ERROR_SUCCESS)
            status = RegisterKey(key, sub);
    }
    RegCloseKey(key);
    return status;
}

LONG UnregisterKey(HKEY parent, const ScriptKey& k)
{
    if (k.flag == ScriptKey::kForceRemove)
        return DeleteTree(parent, k.name);
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(parent, k.name.c_str(), 0, KEY_READ | KEY_WRITE, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS)
        return status;
    for (const ScriptKey& sub : k.subkeys) {
        if (status == ERROR_SUCCESS)
            status = UnregisterKey(key, sub);
    }
    DWORD subkeys = 0;
    if (status == ERROR_SUCCESS && k.flag == ScriptKey::kNoRemove) {
        for (const ScriptValue& v : k.values) {
            if (!v.name.empty())
                RegDeleteValueW(key, v.name.c_str());
        }
    } else if (status == ERROR_SUCCESS) {
        status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
    }
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && k.flag == ScriptKey::kPlain && subkeys == 0)
        status = RegDeleteKeyW(parent, k.name.c_str());
    return status;
}

}  // namespace

HRESULT ApplyRegistrarScript(const wchar_t* script, const RegistrarReplacement* replacements, std::size_t count,
                             bool registering) noexcept
{
    if (script == nullptr || (count > 0 && replacements == nullptr))
        return E_POINTER;
    try {
        std::vector<ScriptRoot> roots;
        if (!CScriptParser(script, replacements, count).Parse(roots))
            return kBadScript;
        LONG status = ERROR_SUCCESS;
        for (const ScriptRoot& root : roots) {
            for (const ScriptKey& key : root.keys) {
                if (status == ERROR_SUCCESS)
                    status = registering ? RegisterKey(root.root, key) : UnregisterKey(root.root, key);
            }
        }
        return HRESULT_FROM_WIN32(status);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
