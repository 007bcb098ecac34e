// json.h — strict JSON reading and the compact JSON writer (part of the codec kind).
//
// Reading: documents are parsed with nlohmann-json, then members are read by exact,
// case-sensitive key into typed fields. A missing key leaves the field as it was; a key
// whose value has the wrong type rejects the document: a fraction, a boolean or an
// out-of-range number is not an int32, null is not a string unless the field is a
// std::optional. Keys that name no field are ignored. JsonObjectReader collects the
// first failure so a record can read its members in a row and check once.
//
// Writing: JsonWriter appends compact JSON (no spaces, no line breaks) in the order the
// caller writes it, and escapes every character outside printable ASCII as \uXXXX with
// upper-case hex digits (two escapes, a surrogate pair, above U+FFFF).
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace plat {

// Parses a whole document; false with nlohmann's message (it names the byte offset).
bool parseJson(std::string_view text, nlohmann::json& out, std::string& error);

// How a value is named in error texts: "2.5", "true", "null", "a string", "an object".
std::string describeJsonValue(const nlohmann::json& value);

// Strict conversions of one value; false with an error naming what was found.
bool readJsonValue(const nlohmann::json& value, bool& out, std::string& error);
bool readJsonValue(const nlohmann::json& value, int32_t& out, std::string& error);
bool readJsonValue(const nlohmann::json& value, int64_t& out, std::string& error);
bool readJsonValue(const nlohmann::json& value, double& out, std::string& error);
bool readJsonValue(const nlohmann::json& value, float& out, std::string& error);
bool readJsonValue(const nlohmann::json& value, std::string& out, std::string& error);

// Declared ahead so that optional and vector readers nest either way round.
template <class T> bool readJsonValue(const nlohmann::json& value, std::optional<T>& out, std::string& error);
template <class T> bool readJsonValue(const nlohmann::json& value, std::vector<T>& out, std::string& error);

// Null becomes none; anything else must convert to T.
template <class T>
bool readJsonValue(const nlohmann::json& value, std::optional<T>& out, std::string& error) {
    if (value.is_null()) {
        out.reset();
        return true;
    }
    T inner{};
    if (!readJsonValue(value, inner, error)) {
        return false;
    }
    out = std::move(inner);
    return true;
}

// An array whose every element converts to T.
template <class T> bool readJsonValue(const nlohmann::json& value, std::vector<T>& out, std::string& error) {
    if (!value.is_array()) {
        error = "expected an array, found " + describeJsonValue(value);
        return false;
    }
    std::vector<T> items;
    items.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        T item{};
        if (!readJsonValue(value[i], item, error)) {
            error = "element " + std::to_string(i) + ": " + error;
            return false;
        }
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

// Reads the members of one JSON object by key; the first failure sticks.
class JsonObjectReader {
public:
    // `what` names the object in error texts ("TextureInfo", "element 3").
    explicit JsonObjectReader(const nlohmann::json& object, std::string what = "document");

    // Reads the key into out if present; a wrong type is a failure, out unchanged.
    template <class T> JsonObjectReader& read(std::string_view key, T& out) {
        if (const nlohmann::json* value = find(key)) {
            T converted{};
            std::string error;
            if (readJsonValue(*value, converted, error)) {
                out = std::move(converted);
            } else {
                fail(key, error);
            }
        }
        return *this;
    }

    // An integer member that must lie in [min, max] (a colour channel: 0..255).
    JsonObjectReader& readInRange(std::string_view key, int32_t& out, int32_t min, int32_t max);

    // The raw member for nested reading, or null when missing (or after a failure).
    const nlohmann::json* find(std::string_view key) const;

    // Records a failure found by the caller (a nested object that did not read).
    void fail(std::string_view key, std::string_view error);

    bool ok() const { return error_.empty(); }
    // "TextureInfo.Parts: expected an array, found string"; empty while ok.
    const std::string& error() const { return error_; }

private:
    const nlohmann::json& object_;
    std::string what_;
    std::string error_;
};

// Appends compact JSON; commas and the quoting of keys are its business.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The next member's key (inside an object); a value call must follow.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(bool flag);
    JsonWriter& value(double number); // shortest text that reads back the same; NaN/inf as null
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonWriter& value(T number) {
        separate();
        text_ += std::to_string(number);
        return *this;
    }
    JsonWriter& nullValue();
    template <class T> JsonWriter& value(const std::optional<T>& maybe) {
        return maybe ? value(*maybe) : nullValue();
    }
    template <class T> JsonWriter& value(const std::vector<T>& items) {
        beginArray();
        for (const auto& item : items) {
            value(item);
        }
        return endArray();
    }

    // key(name) then value(v): one member of an object.
    template <class T> JsonWriter& member(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    const std::string& text() const { return text_; }

private:
    void separate();

    std::string text_;
    std::vector<bool> firstInScope_;
    bool afterKey_ = false;
};

// The JSON string literal of UTF-8 text, quotes included, escaped as JsonWriter does.
// Invalid UTF-8 bytes become \uFFFD.
std::string quoteJsonString(std::string_view utf8);

} // namespace plat
