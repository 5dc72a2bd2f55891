/*
 * Reads typed arguments out of a page call's JSON arguments, turning a missing key or a wrong type
 * into the one message the page receives as the rejection text.
 */
#include "main/args.h"

namespace molvex::app {

namespace {

std::string argument_message(const shell::CommandCall& call, std::string_view key, std::string_view reason) {
    std::string message = "invalid args `";
    message.append(key).append("` for command `").append(call.name).append("`: ").append(reason);
    return message;
}

// Only a leading 'a' or 'o' takes "an", so "object" gives "an object" and "boolean" gives "a
// boolean"; "null" stays bare.
std::string with_article(std::string_view type_name) {
    if (type_name == "null") return "null";
    const bool vowel = type_name.starts_with('a') || type_name.starts_with('o');
    return std::string(vowel ? "an " : "a ").append(type_name);
}

// The argument's value when it is of the wanted JSON type, else the argument message.
std::expected<const shell::Json*, std::string> typed_arg(const shell::CommandCall& call, std::string_view key,
                                                          shell::Json::value_t type, std::string_view type_name) {
    // A wrong type gives, for example, "invalid args `desktop` for command `run_install`: expected
    // a boolean, found " followed by the found value's type name with its article.
    const auto found = call.args.find(std::string(key));
    if (found == call.args.end()) return std::unexpected(argument_message(call, key, "the argument is missing"));
    if (found->type() != type) {
        const std::string reason = "expected " + with_article(type_name) + ", found " + with_article(found->type_name());
        return std::unexpected(argument_message(call, key, reason));
    }
    // The pointer refers into call.args, so it stays valid only while the call is alive and its
    // arguments are unchanged.
    return &*found;
}

}  // namespace

std::expected<std::string, std::string> string_arg(const shell::CommandCall& call, std::string_view key) {
    const auto value = typed_arg(call, key, shell::Json::value_t::string, "string");
    if (!value) return std::unexpected(value.error());
    return (*value)->get<std::string>();
}

std::expected<bool, std::string> bool_arg(const shell::CommandCall& call, std::string_view key) {
    const auto value = typed_arg(call, key, shell::Json::value_t::boolean, "boolean");
    if (!value) return std::unexpected(value.error());
    return (*value)->get<bool>();
}

}  // namespace molvex::app
