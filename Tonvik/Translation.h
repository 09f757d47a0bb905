// The four user-visible texts of the tray program, in the user's display
// language. Portable: the choice by language identifier is plain logic;
// CreateTranslation (TranslationWin32.cpp) asks Windows for the language.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

enum TextId : std::uint32_t {
    kTextWindowTitle = 0,     // the configuration window's title
    kTextCloseMenuItem = 1,   // the tray menu's item that ends the program
    kTextWarningCaption = 2,  // caption of the "headset absent" warning
    kTextWarningMessage = 3,  // its text
};

class ITranslation {
public:
    virtual ~ITranslation() = default;
    // Null for a key without a text. The pointer lives as long as the object.
    virtual const wchar_t* GetText(std::uint32_t key) const = 0;
};

class Translation : public ITranslation {
public:
    const wchar_t* GetText(std::uint32_t key) const override;

protected:
    Translation(const wchar_t* title, const wchar_t* close, const wchar_t* caption, const wchar_t* message);

private:
    std::map<std::uint32_t, std::wstring> texts_;
};

class EnglishTranslation : public Translation {
public:
    EnglishTranslation();
};

class FrenchTranslation : public Translation {
public:
    FrenchTranslation();
};

class GermanTranslation : public Translation {
public:
    GermanTranslation();
};

class ItalianTranslation : public Translation {
public:
    ItalianTranslation();
};

class SpanishTranslation : public Translation {
public:
    SpanishTranslation();
};

class DutchTranslation : public Translation {
public:
    DutchTranslation();
};

// By the primary language (low 10 bits) of a Windows language identifier; 0
// and every language without texts of its own get English.
std::shared_ptr<ITranslation> CreateTranslationFor(std::uint16_t languageId);

// For the user's display language.
std::shared_ptr<ITranslation> CreateTranslation();
