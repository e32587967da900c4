#include "l10n/L10n.h"

#include <array>
#include <atomic>
#include <unordered_map>

namespace norvane {

namespace {

    constexpr std::string_view kPlaceholder = "%@";

    using EnglishTable = std::unordered_map<std::string_view, std::string_view>;

    // Built on the first English lookup; a function-local static is initialised exactly once even
    // under concurrent first use, and is only read afterwards.
    const EnglishTable& englishTable()
    {
        static const EnglishTable table = [] {
            EnglishTable built;
            built.reserve(L10n::rows().size());
            for (const L10n::Row& row : L10n::rows())
                built.emplace(row.key, row.english);
            return built;
        }();
        return table;
    }

    // Decimal units, as file sizes are shown: each unit is 1000 of the one before.
    struct ByteUnit {
        std::string_view name;
        uint64_t divisor;
        int decimals;
    };

    constexpr std::array<ByteUnit, 6> kByteUnits { {
        { "KB", 1'000ULL, 0 },
        { "MB", 1'000'000ULL, 1 },
        { "GB", 1'000'000'000ULL, 2 },
        { "TB", 1'000'000'000'000ULL, 2 },
        { "PB", 1'000'000'000'000'000ULL, 2 },
        { "EB", 1'000'000'000'000'000'000ULL, 2 },
    } };

    constexpr uint64_t powerOfTen(int exponent)
    {
        uint64_t value = 1;
        for (int i = 0; i < exponent; ++i)
            value *= 10;
        return value;
    }

    // Read by workers (error texts, the scanner's collation) while the main thread may switch it.
    std::atomic<AppLanguage> currentLanguage { AppLanguage::chinese };

} // namespace

void L10n::setLanguage(AppLanguage language) { currentLanguage.store(language); }

AppLanguage L10n::language() { return currentLanguage.load(); }

std::string L10n::t(std::string_view key)
{
    if (language() == AppLanguage::chinese)
        return std::string(key);
    const EnglishTable& table = englishTable();
    auto found = table.find(key);
    return std::string(found != table.end() ? found->second : key);
}

namespace {

    // Chinese counts have no plural; English ones do. Each rule names an English text of the
    // table, the argument that counts, and the wording that changes when that count is exactly
    // one. A text that counts twice has a rule per count.
    struct EnglishSingular {
        std::string_view english;
        std::size_t argument;
        std::string_view plural;
        std::string_view singular;
    };

    // clang-format off
    constexpr EnglishSingular kEnglishSingulars[] = {
        { "%@ photos", 0, "photos", "photo" },
        { "%@ photos, about %@", 0, "photos", "photo" },
        { "%@ photos could not be deleted. First error: %@: %@", 0, "photos could", "photo could" },
        { "%@ / %@ photos", 1, "photos", "photo" },
        { "%@ folders", 0, "folders", "folder" },
        { "Remaining photos were not exported; %@ completed photos remain in the destination folder.", 0, "completed photos remain", "completed photo remains" },
        { "Will increase exposure for %@ dark photos (+0.6 to +1.0 EV). Photos with exposure set or marked Rejected are unchanged.", 0, "dark photos", "dark photo" },
        { "Will process %@ photos marked Rejected among the selection; others are unchanged.", 0, "photos marked", "photo marked" },
        { "Will process %@ selected photos; others are unchanged.", 0, "selected photos", "selected photo" },
        { "Increased exposure for %@ dark photos (+0.6 to +1.0 EV). You can adjust further; Ctrl+Z undoes the batch.", 0, "dark photos", "dark photo" },
        { "Deleted %@ photos from disk; %@ failed. Failed photos remain in the app.", 0, "photos from", "photo from" },
        { "Deleted %@ photos from disk; %@ failed. Failed photos remain in the app.", 1, "Failed photos remain", "The failed photo remains" },
        { "Applied current settings to %@ photos marked Picked.", 0, "photos marked", "photo marked" },
        { "Cancel this export? The %@ completed photos will remain in “%@”; remaining photos will not be exported.", 0, "completed photos", "completed photo" },
        { "This will delete “%@” and its %@ presets. This cannot be undone.", 1, "presets", "preset" },
        { "Imported %@ presets", 0, "presets", "preset" },
    };
    // clang-format on

    /// `english` with the singular wording of every count among `args` that is exactly one.
    std::string withEnglishSingulars(
        const std::string& english, std::initializer_list<std::string_view> args)
    {
        std::string text = english;
        for (const EnglishSingular& rule : kEnglishSingulars) {
            if (rule.english != english || rule.argument >= args.size()
                || args.begin()[rule.argument] != "1")
                continue;
            if (std::size_t at = text.find(rule.plural); at != std::string::npos)
                text.replace(at, rule.plural.size(), rule.singular);
        }
        return text;
    }

} // namespace

std::string L10n::format(std::string_view key, std::initializer_list<std::string_view> args)
{
    std::string text = t(key);
    if (language() == AppLanguage::english)
        text = withEnglishSingulars(text, args);
    std::string result;
    result.reserve(text.size());
    // Placeholders are found in the text itself, never in what was put in, so a name that
    // contains "%@" is shown as typed.
    std::size_t position = 0;
    for (std::string_view argument : args) {
        std::size_t found = text.find(kPlaceholder, position);
        if (found == std::string::npos)
            break;
        result.append(text, position, found - position);
        result.append(argument);
        position = found + kPlaceholder.size();
    }
    result.append(text, position, std::string::npos);
    return result;
}

std::string L10n::folderCount(int64_t count)
{
    const std::string number = std::to_string(count);
    if (language() == AppLanguage::english)
        return count == 1 ? "1 folder" : number + " folders";
    return number + " 个文件夹";
}

std::string L10n::byteCount(int64_t bytes)
{
    if (bytes == 0)
        return "Zero KB";
    const std::string sign = bytes < 0 ? "-" : "";
    // The magnitude of INT64_MIN only fits unsigned.
    const uint64_t magnitude
        = bytes < 0 ? uint64_t(0) - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    if (magnitude < 1000)
        return sign + std::to_string(magnitude) + (magnitude == 1 ? " byte" : " bytes");

    std::size_t unit = 0;
    while (unit + 1 < kByteUnits.size() && magnitude >= kByteUnits[unit + 1].divisor)
        ++unit;
    // Round half up in whole steps of the last shown decimal, in integers so no binary fraction
    // tips a half the wrong way. A value that rounds up to 1000 of its unit is shown in the next
    // one ("1 MB", not "1000 KB").
    for (;;) {
        const ByteUnit& chosen = kByteUnits[unit];
        const uint64_t scale = powerOfTen(chosen.decimals);
        const uint64_t step = chosen.divisor / scale;
        const uint64_t steps = magnitude / step + (magnitude % step >= (step + 1) / 2 ? 1 : 0);
        if (steps >= 1000 * scale && unit + 1 < kByteUnits.size()) {
            ++unit;
            continue;
        }
        std::string text = sign + std::to_string(steps / scale);
        uint64_t fraction = steps % scale;
        int digits = chosen.decimals;
        while (digits > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        if (digits > 0) {
            std::string decimals = std::to_string(fraction);
            text += '.' + std::string(std::size_t(digits) - decimals.size(), '0') + decimals;
        }
        return text + ' ' + std::string(chosen.name);
    }
}

std::size_t L10n::tableSize() { return englishTable().size(); }

} // namespace norvane
