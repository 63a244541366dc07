#include "core/safe_json.h"

#include <climits>
#include <cstdlib>

namespace {

// The member at the end of `keys`, or nullptr when a level is missing. Each
// level is tested with isMember before it is indexed, so nothing is created;
// a present level that is neither object nor null makes isMember raise.
template <std::size_t N>
const Json::Value* find_member(const Json::Value& doc, const std::string* const (&keys)[N]) {
    const Json::Value* level = &doc;
    for (const std::string* key : keys) {
        if (!level->isMember(*key)) return nullptr;
        level = &(*level)[*key];
    }
    return level;
}

std::string string_or_empty(const Json::Value* member) {
    if (member == nullptr || !member->isString()) return std::string();
    return member->asString();
}

// atoi's reading of a leading decimal number, with the out-of-range case
// (undefined for atoi) clamped to the int range.
int leading_int(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

std::string safe_json::get_string_filed(const Json::Value& doc, const std::string& k1) {
    const std::string* const keys[] = {&k1};
    return string_or_empty(find_member(doc, keys));
}

std::string safe_json::get_string_filed(const Json::Value& doc, const std::string& k1, const std::string& k2) {
    const std::string* const keys[] = {&k1, &k2};
    return string_or_empty(find_member(doc, keys));
}

std::string safe_json::get_string_filed(const Json::Value& doc, const std::string& k1, const std::string& k2,
                                        const std::string& k3) {
    const std::string* const keys[] = {&k1, &k2, &k3};
    return string_or_empty(find_member(doc, keys));
}

int safe_json::get_int_filed(const Json::Value& doc, const std::string& k1, const std::string& k2) {
    const std::string* const keys[] = {&k1, &k2};
    const Json::Value* member = find_member(doc, keys);
    if (member == nullptr || !member->isString()) return -1;
    const std::string text = member->asString();
    if (text.empty()) return -1;
    return leading_int(text);
}
