#include "app/LocalizationManager.h"

#include <algorithm>

#include "platform/android.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace Tintora1 {

LocalizationManager::LocalizationManager(GlobalControl* globalControl) : BaseManager(globalControl) {}

void LocalizationManager::Init() {
    systemLanguage = "zh-CN";
    std::optional<std::string> text = plat::Resources::loadText(tablePath);
    if (!text)
        plat::logError(std::string("LocalizationManager: the table ") + tablePath +
                       " is missing; every text is empty");
    csvTable = CsvTable::CreateCsvTable("Localization", text ? *text : std::string());

    if (plat::androidBridge().available()) {
        systemLanguage = DeviceLanguageTag();
        plat::logInfo("systemLanguage: " + systemLanguage);
    }
    const auto& keys = csvTable.AllKeys();
    if (std::find(keys.begin(), keys.end(), systemLanguage) == keys.end())
        systemLanguage = "en-US";
}

std::string LocalizationManager::GetLocalizationContent(const std::string& primaryKey) const {
    const CsvRow* row = csvTable.Get(primaryKey);
    return row ? row->Get(systemLanguage) : std::string();
}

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
    return text("getLanguage") + "-" + text("getCountry");
} catch (const plat::JavaException&) {
    return {}; // logged by the bridge; the table's fallback language applies
}

} // namespace Tintora1
