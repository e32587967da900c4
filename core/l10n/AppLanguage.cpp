#include "l10n/AppLanguage.h"

namespace norvane {

std::string_view rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::chinese:
        return "zh-Hans";
    case AppLanguage::english:
        return "en";
    }
    return "zh-Hans";
}

std::optional<AppLanguage> appLanguageFromRawValue(std::string_view text)
{
    for (AppLanguage language : allAppLanguages) {
        if (rawValue(language) == text)
            return language;
    }
    return std::nullopt;
}

std::string_view title(AppLanguage language)
{
    switch (language) {
    case AppLanguage::chinese:
        return "中文";
    case AppLanguage::english:
        return "English";
    }
    return "中文";
}

} // namespace norvane
