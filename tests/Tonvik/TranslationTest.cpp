#include "Tonvik/Translation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Text(std::uint16_t language, std::uint32_t key)
{
    const auto translation = CreateTranslationFor(language);  // the text lives as long as it
    const wchar_t* text = translation->GetText(key);
    // A std::wstring must not be built from null, so a missing text becomes a visible marker that
    // fails the comparison.
    return text != nullptr ? text : L"(null)";
}

TEST(TranslationTest, EachLanguageShowsItsOwnTexts)
{
    struct Case {
        std::uint16_t language;
        const wchar_t* title;
        const wchar_t* close;
        const wchar_t* caption;
        const wchar_t* message;
    };
    const Case cases[] = {
        {0x0409, L"Orvane Configuration", L"Close", L"Error", L"Please connect Orvane USB Headset"},
        {0x040C, L"Orvane Configuration", L"Fermer", L"Erreur", L"Connectez casque USB de Orvane s'il vous pla\u00EEt"},
        {0x0410, L"Orvane Configurazione", L"Concludere", L"Errore", L"Collegare Orvane USB Headset per favore"},
        {0x040A, L"Orvane Configuraci\u00F3n", L"Cerrar", L"Error", L"Por favor, conecte auriculares USB Orvane"},
        {0x0407, L"Orvane Konfiguration", L"Schlie\u00DFen", L"Fehler",
         L"Bitte schlie\u00DFen Sie das Orvane USB-Headset an"},
        {0x0413, L"Orvane Configuratie", L"Sluiten", L"Fout", L"Sluit de Orvane USB-headset aan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(Text(c.language, kTextWindowTitle), c.title);
        EXPECT_EQ(Text(c.language, kTextCloseMenuItem), c.close);
        EXPECT_EQ(Text(c.language, kTextWarningCaption), c.caption);
        EXPECT_EQ(Text(c.language, kTextWarningMessage), c.message);
    }
}

// The low ten bits of a language id are the primary language: 0x0C0C & 0x3FF is 0x0C, the same as
// for 0x040C, so Canadian French reads as French.
TEST(TranslationTest, OnlyThePrimaryLanguageCounts)
{
    struct Case {
        std::uint16_t language;
        const wchar_t* close;
    };
    const Case cases[] = {
        {0x0C0C, L"Fermer"},   // French, Canada
        {0x080A, L"Cerrar"},   // Spanish, Mexico
        {0x0807, L"Schlie\u00DFen"},  // German, Switzerland
        {0x0813, L"Sluiten"},  // Dutch, Belgium
        {0x0809, L"Close"},    // English, United Kingdom
        {0x0411, L"Close"},    // Japanese: no texts of its own
        {0x0000, L"Close"},    // no language known
        {0x0416, L"Close"},    // Portuguese
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.language, kTextCloseMenuItem), c.close) << std::hex << c.language;
    }
}

TEST(TranslationTest, KeysWithoutTextReadAsNull)
{
    // Asks the translation directly, because Text would turn the null into its marker.
    const auto translation = CreateTranslationFor(0x0409);
    EXPECT_EQ(translation->GetText(4), nullptr);
    EXPECT_EQ(translation->GetText(9), nullptr);
    EXPECT_EQ(translation->GetText(0xFFFFFFFF), nullptr);
}

}  // namespace
