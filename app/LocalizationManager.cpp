/*
 * Loads the text table, settles on one language column and answers text lookups from it. Init
 * reads the desktop tag once, so SetDesktopLanguage must come before it to affect the texts. When
 * the Android bridge is available the device locale decides instead. GetLocalizationContent then
 * uses the column held in systemLanguage.
 */
#include "app/LocalizationManager.h"

#include <algorithm>
#include <string_view>

#include "platform/android.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace Tintora1 {

namespace {

// A function-local static, so the tag can be stored before a manager exists.
std::string& desktopLanguage() {
    static std::string tag;
    return tag;
}

} // namespace

LocalizationManager::LocalizationManager(GlobalControl* globalControl) : BaseManager(globalControl) {}

void LocalizationManager::SetDesktopLanguage(std::string tag) {
    // Sprites load from the first frames on (button records, templates), before the table
    // is read: they learn the language now. A language without its own drawings (the
    // table's default) finds none and shows the plain ones.
    plat::Sprite::setVariant(tag);
    // The move comes last because setVariant above still needs the tag.
    desktopLanguage() = std::move(tag);
}

std::string LocalizationManager::LanguageFromLocale(const char* lcAll, const char* lcMessages,
                                                    const char* lang) {
    // Null and empty values both count as unset. An empty LC_ALL with LANG "zh_CN.UTF-8" gives
    // "zh-CN", but LC_ALL "C" gives an empty tag whatever LANG holds.
    for (const char* v : {lcAll, lcMessages, lang}) {
        if (!v || !*v)
            continue;
        const std::string_view locale(v);
        // The prefix includes the underscore, so "en_GB.UTF-8" matches and a longer code such as
        // "eng" does not.
        if (locale.substr(0, 3) == "en_" || locale == "en")
            return "en-US";
        if (locale.substr(0, 3) == "zh_" || locale == "zh")
            return "zh-CN";
        return {}; // the first one set decides, as for any program
    }
    return {};
}

void LocalizationManager::Init() {
    systemLanguage = "zh-CN";
    std::optional<std::string> text = plat::Resources::loadText(tablePath);
    if (!text)
        plat::logError(std::string("LocalizationManager: the table ") + tablePath +
                       " is missing; every text is empty");
    // A missing table does not stop start-up: an empty one is built and a language is still
    // chosen.
    csvTable = CsvTable::CreateCsvTable("Localization", text ? *text : std::string());

    const auto& keys = csvTable.AllKeys();
    auto hasColumn = [&](const std::string& tag) {
        // The search skips keys[0], the column of text keys, so its heading is never taken for a
        // language. The min keeps the start within range when the table has no columns.
        return std::find(keys.begin() + std::min<size_t>(1, keys.size()), keys.end(), tag) != keys.end();
    };
    if (plat::androidBridge().available()) {
        systemLanguage = DeviceLanguageTag();
        plat::logInfo("systemLanguage: " + systemLanguage);
        if (!hasColumn(systemLanguage))
            systemLanguage = "en-US";
        return;
    }
    const std::string tableDefault = keys.size() > 1 ? keys[1] : std::string("zh-CN");
    const std::string& asked = desktopLanguage();
    if (!asked.empty() && !hasColumn(asked)) {
        plat::logWarning("LocalizationManager: no texts in " + asked + "; showing " + tableDefault);
        // SetDesktopLanguage has already selected sprites for the language asked for; resetting
        // the variant keeps later sprites in step with the default texts.
        plat::Sprite::setVariant({});
    }
    systemLanguage = !asked.empty() && hasColumn(asked) ? asked : tableDefault;
    plat::logInfo("systemLanguage: " + systemLanguage);
}

std::string LocalizationManager::GetLocalizationContent(const std::string& primaryKey) const {
    const CsvRow* row = csvTable.Get(primaryKey);
    std::string text = row ? row->Get(systemLanguage) : std::string();
    // The table writes a line break as a backslash followed by "n", and each such pair becomes one
    // newline character. The search resumes at at + 1, just past the inserted newline.
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

// The try block spans the whole function, so it also covers the bridge calls made inside the
// lambda.
std::string LocalizationManager::DeviceLanguageTag() try {
    plat::AndroidBridge& bridge = plat::androidBridge();
    const std::string localeClass = "java.util.Locale";
    plat::JavaValue locale =
        bridge.callStatic(localeClass, "getDefault", {}, plat::JavaType::object(localeClass));
    auto* ref = std::get_if<plat::JavaRef>(&locale);
    if (!ref || !*ref)
        return {};
    auto text = [&](const char* method) {
        plat::JavaValue v = bridge.call(*ref, method, {}, plat::JavaType::string());
        auto* s = std::get_if<std::string>(&v);
        return s ? *s : std::string();
    };
    // A locale without a country gives a tag such as "en-", for which Init falls back to "en-US"
    // unless the table has that very column.
    return text("getLanguage") + "-" + text("getCountry");
} catch (const plat::JavaException&) {
    return {}; // logged by the bridge; the table's fallback language applies
}

} // namespace Tintora1
