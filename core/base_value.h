// base_value: the record every message of the program is made of. It holds
// one JSON value, used as an object, with typed reads and writes by member
// name. Value type: copies are deep, two records never share members.
// A record belongs to one thread at a time; it has no lock of its own.
#pragma once

#include <json/value.h>

#include <list>
#include <string>
#include <vector>

// Member that holds a message's id (signed integer); every other member of a
// message is payload.
inline constexpr char message_id_key[] = "id";

class base_value {
public:
    base_value() = default;              // holds null
    explicit base_value(Json::Value v);  // holds a copy of v
    base_value(const base_value&) = default;
    base_value& operator=(const base_value&) = default;
    base_value(base_value&&) noexcept = default;
    base_value& operator=(base_value&&) noexcept = default;
    ~base_value() = default;

    // The held value itself, no copy.
    const Json::Value& json_value() const { return value_; }
    // Replaces the held value by a copy of v.
    void copy_value(const Json::Value& v);
    // Removes every member (element); an object stays an object, null stays
    // null. On a scalar the JSON library raises Json::LogicError.
    void clear();
    // Removes the member and returns it; null (and no change) when absent.
    Json::Value remove_value(std::string key);
    // Indented multi-line JSON text of the held value.
    std::string styled_string() const;

    // Typed reads: false and no change of `out` when the member is absent.
    // A member the JSON library cannot convert raises its Json::LogicError;
    // nothing here catches it, and `out` keeps its old value (a list read
    // keeps the elements converted before the failing one).
    bool read_bool_value(std::string key, bool& out) const;
    bool read_int_value(std::string key, int& out) const;
    bool read_uint_value(std::string key, unsigned int& out) const;
    bool read_double_value(std::string key, double& out) const;
    bool read_string_value(std::string key, std::string& out) const;
    bool read_string_list_value(std::string key, std::list<std::string>& out) const;
    bool read_string_array_value(std::string key, std::vector<std::string>& out) const;
    bool read_int_list_value(std::string key, std::list<int>& out) const;
    bool read_uint_array_value(std::string key, std::vector<unsigned int>& out) const;
    bool read_object_value(std::string key, base_value& out) const;
    bool read_json_value(std::string key, Json::Value& out) const;

    // Typed writes: create or replace the member. The first write turns a
    // null record into an object. List writes on an empty container leave a
    // new member null and an existing array empty.
    void write_bool_value(std::string key, bool value);
    void write_int_value(std::string key, int value);
    void write_uint_value(std::string key, unsigned int value);
    void write_double_value(std::string key, double value);
    void write_string_value(std::string key, std::string value);
    void write_string_list_value(std::string key, std::list<std::string> value);
    void write_string_array_value(std::string key, std::vector<std::string> value);
    void write_int_list_value(std::string key, std::list<int> value);
    void write_uint_array_value(std::string key, std::vector<unsigned int> value);
    void write_object_value(std::string key, base_value value);
    void write_json_value(std::string key, Json::Value value);

private:
    Json::Value value_;
};
