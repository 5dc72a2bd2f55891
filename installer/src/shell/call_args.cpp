/*
 * Reads typed arguments of a page command from its JSON arguments and, on failure, produces a
 * message that names the key and the command. Every reader goes through typed_arg, which tells a
 * missing key apart from one of the wrong type. The CommandCall overloads take the arguments and
 * the command name from the call.
 */
#include "shell/call_args.h"

namespace molvex::shell {
namespace {

// "null" stands without an article. Names starting with a, i or o take "an", so "integer" becomes
// "an integer" and "string" becomes "a string".
std::string with_article(std::string_view type_name) {
    if (type_name == "null") return "null";
    const bool vowel = type_name.starts_with('a') || type_name.starts_with('i') || type_name.starts_with('o');
    return std::string(vowel ? "an " : "a ").append(type_name);
}

// The argument as T when `is_wanted` holds for it, else the argument message.
template <class T>
std::expected<T, std::string> typed_arg(const Json& args, std::string_view key, std::string_view command,
                                        std::string_view type_name, bool (Json::*is_wanted)() const noexcept) {
    const auto found = args.find(std::string(key));
    if (found == args.end()) return std::unexpected(invalid_args_message(command, key, "the argument is missing"));
    // Calls the given type test on the found value, so one template serves strings, booleans and
    // integers.
    if (!((*found).*is_wanted)()) {
        return std::unexpected(invalid_args_message(command, key, mismatch_reason(type_name, *found)));
    }
    return found->template get<T>();
}

}  // namespace

// For key path, command save and reason "the argument is missing", this gives: invalid args `path`
// for command `save`: the argument is missing.
std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view reason) {
    std::string message = "invalid args `";
    message.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return message;
}

std::string mismatch_reason(std::string_view expected, const Json& found) {
    // With "string" expected and a value whose type name is "number", this reads "expected a
    // string, found a number".
    return "expected " + with_article(expected) + ", found " + with_article(found.type_name());
}

std::expected<std::string, std::string> string_arg(const Json& args, std::string_view key, std::string_view command) {
    return typed_arg<std::string>(args, key, command, "string", &Json::is_string);
}

std::expected<bool, std::string> bool_arg(const Json& args, std::string_view key, std::string_view command) {
    return typed_arg<bool>(args, key, command, "boolean", &Json::is_boolean);
}

std::expected<long long, std::string> integer_arg(const Json& args, std::string_view key, std::string_view command) {
    return typed_arg<long long>(args, key, command, "integer", &Json::is_number_integer);
}

std::expected<std::string, std::string> string_arg(const CommandCall& call, std::string_view key) {
    return string_arg(call.args, key, call.name);
}

std::expected<bool, std::string> bool_arg(const CommandCall& call, std::string_view key) {
    return bool_arg(call.args, key, call.name);
}

}  // namespace molvex::shell
