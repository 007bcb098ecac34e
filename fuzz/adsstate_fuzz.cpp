// The advert configuration document: read for the build's member, for the other store
// flavours' members and for a flavour that has none. An answer is a state exactly when the
// body is a JSON object whose "isHasAd" object holds the asked members as booleans, and
// the state carries their values.
#include "fuzz/fuzz_support.h"
#include "gallery/SelectionPanel.h"
#include "platform/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

using Tintora1::SelectionPanel;

// The boolean member `key` of `object`, none when it is missing or not a boolean.
std::optional<bool> flag(const nlohmann::json& object, const std::string& key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

void check(std::string_view body, const std::optional<std::string>& key) {
    std::string why;
    const std::optional<SelectionPanel::AdsState> state = SelectionPanel::ReadAdsState(body, key, why);

    nlohmann::json document;
    std::string parseError;
    const bool parsed = plat::parseJson(body, document, parseError);
    const nlohmann::json* hasAd = nullptr;
    if (parsed && document.is_object()) {
        auto it = document.find("isHasAd");
        if (it != document.end() && it->is_object())
            hasAd = &*it;
    }
    const std::optional<bool> isAds = hasAd && key ? flag(*hasAd, *key) : std::nullopt;
    const std::optional<bool> isFirstDay = hasAd ? flag(*hasAd, "isFirstDay") : std::nullopt;
    const bool usable = hasAd && isFirstDay && (!key || isAds);

    if (!state) {
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(!usable);
        return;
    }
    FUZZ_CHECK(usable);
    FUZZ_CHECK(state->isFirstDay == *isFirstDay);
    FUZZ_CHECK(state->isAds.has_value() == key.has_value());
    if (key)
        FUZZ_CHECK(*state->isAds == *isAds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    static const std::optional<std::string> keys[] = {
        SelectionPanel::AdsStateKey(SelectionPanel::BuildAdsFlavour(), SelectionPanel::BuildAdsVariant()),
        SelectionPanel::AdsStateKey("huawei", 0),
        SelectionPanel::AdsStateKey("vivo", 7),
        SelectionPanel::AdsStateKey("oppo", 0),
        SelectionPanel::AdsStateKey("xiaomi", 1), // no member: the adverts flag is not read
    };
    for (const std::optional<std::string>& key : keys)
        check(body, key);
    return 0;
}
