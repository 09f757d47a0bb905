/*
 * Chooses one of six sets of texts by the primary language of a Windows language identifier. Each
 * language class only hands four literals to the base constructor, which copies them into a map
 * keyed by TextId. GetText returns pointers into those stored strings, so a caller must hold the
 * shared_ptr for as long as it uses one.
 */
#include "Tonvik/Translation.h"

namespace {

// The values are Windows' own primary language identifiers and must stay equal to them.
enum PrimaryLanguage : std::uint16_t {
    kGerman = 0x07,
    kEnglish = 0x09,
    kSpanish = 0x0A,
    kFrench = 0x0C,
    kItalian = 0x10,
    kDutch = 0x13,
};

}  // namespace

Translation::Translation(const wchar_t* title, const wchar_t* close, const wchar_t* caption, const wchar_t* message)
    : texts_{{kTextWindowTitle, title},
             {kTextCloseMenuItem, close},
             {kTextWarningCaption, caption},
             {kTextWarningMessage, message}}
{
}

const wchar_t* Translation::GetText(std::uint32_t key) const
{
    // Looking up with find leaves the map unchanged, so an unknown key yields null instead of
    // adding an empty text.
    const auto found = texts_.find(key);
    return found == texts_.end() ? nullptr : found->second.c_str();
}

EnglishTranslation::EnglishTranslation()
    : Translation(L"Orvane Configuration", L"Close", L"Error", L"Please connect Orvane USB Headset")
{
}

FrenchTranslation::FrenchTranslation()
    : Translation(L"Orvane Configuration", L"Fermer", L"Erreur", L"Connectez casque USB de Orvane s'il vous pla\u00EEt")
{
}

GermanTranslation::GermanTranslation()
    : Translation(L"Orvane Konfiguration", L"Schlie\u00DFen", L"Fehler",
                  L"Bitte schlie\u00DFen Sie das Orvane USB-Headset an")
{
}

ItalianTranslation::ItalianTranslation()
    : Translation(L"Orvane Configurazione", L"Concludere", L"Errore", L"Collegare Orvane USB Headset per favore")
{
}

SpanishTranslation::SpanishTranslation()
    : Translation(L"Orvane Configuraci\u00F3n", L"Cerrar", L"Error", L"Por favor, conecte auriculares USB Orvane")
{
}

DutchTranslation::DutchTranslation()
    : Translation(L"Orvane Configuratie", L"Sluiten", L"Fout", L"Sluit de Orvane USB-headset aan")
{
}

std::shared_ptr<ITranslation> CreateTranslationFor(std::uint16_t languageId)
{
    // The upper six bits hold the sublanguage and are dropped: Austrian German, 0x0C07, becomes
    // 0x007 and matches kGerman.
    switch (languageId & 0x3FF) {
    case kFrench:
        return std::make_shared<FrenchTranslation>();
    case kItalian:
        return std::make_shared<ItalianTranslation>();
    case kGerman:
        return std::make_shared<GermanTranslation>();
    case kSpanish:
        return std::make_shared<SpanishTranslation>();
    case kDutch:
        return std::make_shared<DutchTranslation>();
    case kEnglish:
    default:
        return std::make_shared<EnglishTranslation>();
    }
}
