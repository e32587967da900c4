/*
 * Maps interface languages to text and back through constant tables: raw values use the header's
 * table, while display titles use the one here, each in its own language.
 */
#include "l10n/AppLanguage.h"

namespace norvane {

namespace {

    constexpr EnumNameTable<AppLanguage, 2> titles { {
        { AppLanguage::chinese, "中文" },
        { AppLanguage::english, "English" },
    } };

} // namespace

std::string_view rawValue(AppLanguage language) { return nameOf(appLanguageRawValues, language); }

std::optional<AppLanguage> appLanguageFromRawValue(std::string_view text)
{
    return valueNamed(appLanguageRawValues, text);
}

std::string_view title(AppLanguage language) { return nameOf(titles, language); }

} // namespace norvane
