#include "main/json_text.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace molvex::app {

std::string json_string(std::string_view text) {
    return nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string json_number(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    // A whole number in fixed notation reads as an integer in JSON; keep it a double.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace molvex::app
