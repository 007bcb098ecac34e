/*
 * Turns JSON text into a parsed tree and pulls typed values out of it, reporting trouble as a
 * message instead of an exception. The readJsonValue overloads check the JSON type first and write
 * their out parameter only on success, so a caller's default survives a failed read. A
 * JsonObjectReader keeps the first error it meets; from then on find returns null and later reads
 * through it do nothing.
 */
#include "platform/json.h"

#include <cmath>
#include <limits>

namespace plat {

namespace {} // namespace

// Numbers, booleans and null are shown by value, the rest by type name only, so a message never
// quotes a long text: 1.5 gives "the fraction 1.5", a list gives "an array".
std::string describeJsonValue(const nlohmann::json& value) {
    if (value.is_number_float()) {
        return "the fraction " + value.dump();
    }
    if (value.is_number_integer() || value.is_boolean() || value.is_null()) {
        return value.dump();
    }
    if (value.is_object() || value.is_array()) {
        return std::string("an ") + value.type_name();
    }
    return std::string("a ") + value.type_name();
}

namespace {

bool readInteger(const nlohmann::json& value, int64_t min, int64_t max, int64_t& out, std::string& error) {
    // The parser stores an integer without a minus sign as unsigned. Comparing it as uint64_t
    // matters because 9223372036854775808 would turn negative if cast to int64_t first.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(max)) {
            error = "integer " + value.dump() + " out of range";
            return false;
        }
        out = static_cast<int64_t>(number);
        return true;
    }
    // Floats are refused even when they are whole, so 3.0 and 1e3 both fail here.
    if (!value.is_number_integer()) {
        error = "expected an integer, found " + describeJsonValue(value);
        return false;
    }
    const int64_t number = value.get<int64_t>();
    if (number < min || number > max) {
        error = "integer " + value.dump() + " out of range";
        return false;
    }
    out = number;
    return true;
}

} // namespace

bool parseJson(std::string_view text, nlohmann::json& out, std::string& error) {
    try {
        // parse throws on malformed or empty text before the assignment happens, so out keeps its
        // old content on failure.
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
}

bool readJsonValue(const nlohmann::json& value, bool& out, std::string& error) {
    if (!value.is_boolean()) {
        error = "expected a boolean, found " + describeJsonValue(value);
        return false;
    }
    out = value.get<bool>();
    return true;
}

bool readJsonValue(const nlohmann::json& value, int32_t& out, std::string& error) {
    int64_t number = 0;
    // Reading through 64 bits lets 3000000000 be refused; a direct cast would wrap it to
    // -1294967296.
    if (!readInteger(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), number,
                     error)) {
        return false;
    }
    out = static_cast<int32_t>(number);
    return true;
}

bool readJsonValue(const nlohmann::json& value, int64_t& out, std::string& error) {
    return readInteger(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), out,
                       error);
}

bool readJsonValue(const nlohmann::json& value, double& out, std::string& error) {
    if (!value.is_number()) {
        error = "expected a number, found " + describeJsonValue(value);
        return false;
    }
    out = value.get<double>();
    return true;
}

bool readJsonValue(const nlohmann::json& value, float& out, std::string& error) {
    double number = 0;
    if (!readJsonValue(value, number, error)) {
        return false;
    }
    // Converting a finite double beyond the float range is undefined behaviour, so 1e39 has to be
    // refused before the cast.
    if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max()) {
        error = "number " + value.dump() + " out of range";
        return false;
    }
    out = static_cast<float>(number);
    return true;
}

bool readJsonValue(const nlohmann::json& value, std::string& out, std::string& error) {
    if (!value.is_string()) {
        error = "expected a string, found " + describeJsonValue(value);
        return false;
    }
    out = value.get<std::string>();
    return true;
}

JsonObjectReader::JsonObjectReader(const nlohmann::json& object, std::string what)
    : object_(object), what_(std::move(what)) {
    if (!object_.is_object()) {
        error_ = what_ + ": expected an object, found " + describeJsonValue(object_);
    }
}

JsonObjectReader& JsonObjectReader::readInRange(std::string_view key, int32_t& out, int32_t min,
                                                int32_t max) {
    // A missing key is no error: out keeps the value the caller gave it.
    if (const nlohmann::json* value = find(key)) {
        int64_t number = 0;
        std::string error;
        if (readInteger(*value, min, max, number, error)) {
            out = static_cast<int32_t>(number);
        } else {
            fail(key, error);
        }
    }
    return *this;
}

const nlohmann::json* JsonObjectReader::find(std::string_view key) const {
    if (!ok()) {
        return nullptr;
    }
    const auto it = object_.find(key);
    // A key that is present with a JSON null still yields a pointer, so readInRange reports it as
    // a wrong type and not as missing.
    return it == object_.end() ? nullptr : &*it;
}

void JsonObjectReader::fail(std::string_view key, std::string_view error) {
    // Only the first failure is kept. With what_ "item" and key "count" it reads "item.count:
    // expected an integer, found null".
    if (ok()) {
        error_ = what_ + "." + std::string(key) + ": " + std::string(error);
    }
}

} // namespace plat
