/*
 * Implements the record on top of the JSON library's value. Reads first check that the member
 * exists, so an absent member returns false and leaves the output alone; they then convert with
 * the library's as-accessors, whose errors pass straight through. Writes assign through the
 * library's operator[], which creates the member and turns a null holder into an object. The list
 * variants share two helpers: one clears the output container and converts element by element, the
 * other empties the member and appends.
 */
#include "core/base_value.h"

#include <json/writer.h>

#include <utility>

namespace {

// Appends every element of `member`, converted by `convert`, to `out`. A
// scalar or null member has no elements; an object with members makes the
// library's positional access raise its error, after the elements converted
// so far have been appended.
template <typename Container, typename Convert>
void read_elements(const Json::Value& member, Container& out, Convert convert) {
    // Clearing first makes a list read replace the container's contents rather than add to them.
    // If a conversion raises, the container holds only the prefix: [7, "x"] read as ints leaves
    // {7}.
    out.clear();
    const Json::Value copy = member;
    const Json::ArrayIndex count = copy.size();
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        out.push_back(convert(copy[i]));
    }
}

// Replaces member `key` by the array of `values` (a new member stays null
// when `values` is empty).
template <typename Container>
void write_elements(Json::Value& holder, const std::string& key, const Container& values) {
    // operator[] creates the member as null, clear() empties an existing array, and append turns a
    // null member into an array, which is why an empty `values` leaves a new member null. An
    // existing scalar member makes clear() raise the library's error.
    Json::Value& member = holder[key];
    member.clear();
    for (const auto& v : values) {
        member.append(Json::Value(v));
    }
}

}  // namespace

base_value::base_value(Json::Value v) : value_(std::move(v)) {}

void base_value::copy_value(const Json::Value& v) {
    value_ = v;
}

void base_value::clear() {
    value_.clear();
}

Json::Value base_value::remove_value(std::string key) {
    Json::Value removed;
    // removeMember fails both for an absent key and for a holder that is not an object, so a null
    // or scalar record also yields null.
    if (!value_.removeMember(key, &removed)) {
        return Json::Value();
    }
    return removed;
}

std::string base_value::styled_string() const {
    // The library's styled writer ends its text with a newline, even for a null value ("null").
    Json::StyledWriter writer;
    return writer.write(value_);
}

bool base_value::read_bool_value(std::string key, bool& out) const {
    if (!value_.isMember(key)) return false;
    out = value_[key].asBool();
    return true;
}

bool base_value::read_int_value(std::string key, int& out) const {
    if (!value_.isMember(key)) return false;
    // asInt truncates a real toward zero, so 2.9 reads as 2; a value outside int's range raises
    // instead of wrapping.
    out = value_[key].asInt();
    return true;
}

bool base_value::read_uint_value(std::string key, unsigned int& out) const {
    if (!value_.isMember(key)) return false;
    // A negative integer read as unsigned raises; -1 does not become a large value.
    out = value_[key].asUInt();
    return true;
}

bool base_value::read_double_value(std::string key, double& out) const {
    if (!value_.isMember(key)) return false;
    out = value_[key].asDouble();
    return true;
}

bool base_value::read_string_value(std::string key, std::string& out) const {
    if (!value_.isMember(key)) return false;
    // Numbers and bools are turned into their text, and a null member reads as the empty string.
    out = value_[key].asString();
    return true;
}

bool base_value::read_string_list_value(std::string key, std::list<std::string>& out) const {
    if (!value_.isMember(key)) return false;
    read_elements(value_[key], out, [](const Json::Value& e) { return e.asString(); });
    return true;
}

bool base_value::read_string_array_value(std::string key, std::vector<std::string>& out) const {
    if (!value_.isMember(key)) return false;
    read_elements(value_[key], out, [](const Json::Value& e) { return e.asString(); });
    return true;
}

bool base_value::read_int_list_value(std::string key, std::list<int>& out) const {
    if (!value_.isMember(key)) return false;
    read_elements(value_[key], out, [](const Json::Value& e) { return e.asInt(); });
    return true;
}

bool base_value::read_uint_array_value(std::string key, std::vector<unsigned int>& out) const {
    if (!value_.isMember(key)) return false;
    read_elements(value_[key], out, [](const Json::Value& e) { return e.asUInt(); });
    return true;
}

bool base_value::read_object_value(std::string key, base_value& out) const {
    if (!value_.isMember(key)) return false;
    out.value_ = value_[key];
    return true;
}

bool base_value::read_json_value(std::string key, Json::Value& out) const {
    if (!value_.isMember(key)) return false;
    out = value_[key];
    return true;
}

void base_value::write_bool_value(std::string key, bool value) {
    value_[key] = Json::Value(value);
}

void base_value::write_int_value(std::string key, int value) {
    value_[key] = Json::Value(value);
}

void base_value::write_uint_value(std::string key, unsigned int value) {
    value_[key] = Json::Value(value);
}

void base_value::write_double_value(std::string key, double value) {
    value_[key] = Json::Value(value);
}

void base_value::write_string_value(std::string key, std::string value) {
    value_[key] = Json::Value(std::move(value));
}

void base_value::write_string_list_value(std::string key, std::list<std::string> value) {
    write_elements(value_, key, value);
}

void base_value::write_string_array_value(std::string key, std::vector<std::string> value) {
    write_elements(value_, key, value);
}

void base_value::write_int_list_value(std::string key, std::list<int> value) {
    write_elements(value_, key, value);
}

void base_value::write_uint_array_value(std::string key, std::vector<unsigned int> value) {
    write_elements(value_, key, value);
}

void base_value::write_object_value(std::string key, base_value value) {
    value_[key] = std::move(value.value_);
}

void base_value::write_json_value(std::string key, Json::Value value) {
    value_[key] = std::move(value);
}
