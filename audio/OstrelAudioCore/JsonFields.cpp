#include "audio/OstrelAudioCore/JsonFields.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ostrel::audio::json_fields {

namespace {
[[noreturn]] void failField(std::string_view key, std::string_view why)
{
    throw JsonFieldError(std::string(key) + ": " + std::string(why));
}
} // namespace

const nlohmann::json &object(const nlohmann::json &json, std::string_view what)
{
    if (!json.is_object())
        failField(what, "not an object");
    return json;
}

const nlohmann::json *member(const nlohmann::json &json, std::string_view key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

const nlohmann::json &required(const nlohmann::json &json, std::string_view key)
{
    const auto *value = member(json, key);
    if (!value)
        failField(key, "missing");
    return *value;
}

std::int64_t integer(const nlohmann::json &value, std::string_view key)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(INT64_MAX))
            failField(key, "integer out of range");
        return std::int64_t(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Whole-valued numbers written with a fraction part still count as integers.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return std::int64_t(d);
    }
    failField(key, "not an integer");
}

double number(const nlohmann::json &value, std::string_view key)
{
    if (!value.is_number())
        failField(key, "not a number");
    return value.get<double>();
}

float floatNumber(const nlohmann::json &value, std::string_view key)
{
    return float(number(value, key));
}

bool boolean(const nlohmann::json &value, std::string_view key)
{
    if (!value.is_boolean())
        failField(key, "not a boolean");
    return value.get<bool>();
}

std::string string(const nlohmann::json &value, std::string_view key)
{
    if (!value.is_string())
        failField(key, "not a string");
    return value.get<std::string>();
}

std::int64_t requiredInteger(const nlohmann::json &json, std::string_view key) { return integer(required(json, key), key); }
double requiredNumber(const nlohmann::json &json, std::string_view key) { return number(required(json, key), key); }
float requiredFloat(const nlohmann::json &json, std::string_view key) { return floatNumber(required(json, key), key); }
bool requiredBoolean(const nlohmann::json &json, std::string_view key) { return boolean(required(json, key), key); }
std::string requiredString(const nlohmann::json &json, std::string_view key) { return string(required(json, key), key); }

std::optional<double> optionalNumber(const nlohmann::json &json, std::string_view key)
{
    const auto *value = member(json, key);
    if (!value)
        return std::nullopt;
    return number(*value, key);
}

std::optional<std::string> optionalString(const nlohmann::json &json, std::string_view key)
{
    const auto *value = member(json, key);
    if (!value)
        return std::nullopt;
    return string(*value, key);
}

nlohmann::ordered_json floatValue(float value)
{
    if (!std::isfinite(value))
        throw JsonFieldError("a level or peak is not a finite number");
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

nlohmann::ordered_json doubleValue(double value)
{
    if (!std::isfinite(value))
        throw JsonFieldError("a number is not finite");
    return value;
}

} // namespace ostrel::audio::json_fields
