/*
 * Chooses the translation by the display language Windows reports.
 */
#include "Tonvik/Translation.h"

#include <windows.h>

std::shared_ptr<ITranslation> CreateTranslation()
{
    return CreateTranslationFor(GetUserDefaultUILanguage());
}
