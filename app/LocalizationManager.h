// LocalizationManager.h — the localised texts of the app.
//
// One built-in table, "Localization/Localization": a row per text key, a column per
// language tag ("zh-CN", "en-US"). The column is chosen once, at start-up: on Android
// from the phone's default locale (language + "-" + country), and a tag the table has no
// column for falls back to "en-US"; elsewhere the language the program was given
// (SetDesktopLanguage: the command line or the locale variables), else the table's first
// language column. A changed phone language takes effect at the next start. Off Android,
// sprites load their drawing for the chosen language where one exists
// (plat::Sprite::setVariant; "NAME.en-US" beside "NAME").
//
// A text may hold "\n" for a line break.
#pragma once

#include <string>

#include "app/CsvTable.h"
#include "model/BaseManager.h"

namespace Tintora1 {

class LocalizationManager : public BaseManager {
public:
    // Where the table lives among the built-in resources.
    static constexpr const char* tablePath = "Localization/Localization";

    explicit LocalizationManager(GlobalControl* globalControl);

    // Loads the table and picks the language.
    void Init() override;

    // The text of a key in the chosen language; empty (logged) when the key or its text is missing.
    std::string GetLocalizationContent(const std::string& primaryKey) const;

    const std::string& SystemLanguage() const { return systemLanguage; }

    // Off Android: the language tag to use from the next Init ("" = the table's default),
    // and the sprite variant from now on.
    static void SetDesktopLanguage(std::string tag);
    // The tag the locale variables ask for: the first set of LC_ALL, LC_MESSAGES and LANG;
    // "en_*" gives "en-US", "zh_*" "zh-CN", anything else "" (the table's default).
    static std::string LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
    const CsvTable& Table() const { return csvTable; }

private:
    std::string systemLanguage = "zh-CN";
    CsvTable csvTable{"Localization", {}};

    // The phone's locale tag through java.util.Locale; empty when the bridge answers nothing.
    static std::string DeviceLanguageTag();
};

} // namespace Tintora1
