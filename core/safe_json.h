// safe_json: static readers of string members one to three levels deep in a
// parsed JSON document. Each level is tested for presence before it is
// indexed, so nothing is ever created in the document. Stateless; any thread.
// A level that is present but neither an object nor null makes the JSON
// library raise its Json::LogicError, which is not caught here.
#pragma once

#include <json/value.h>

#include <string>

class safe_json {
public:
    // doc[k1] when present and a string; otherwise "".
    static std::string get_string_filed(const Json::Value& doc, const std::string& k1);
    // doc[k1][k2] when both levels are present and the last is a string; otherwise "".
    static std::string get_string_filed(const Json::Value& doc, const std::string& k1, const std::string& k2);
    // doc[k1][k2][k3], likewise.
    static std::string get_string_filed(const Json::Value& doc, const std::string& k1, const std::string& k2,
                                        const std::string& k3);
    // The decimal number at the start of the string doc[k1][k2], read the way
    // atoi reads (leading blanks, sign, digits; no digits gives 0; values
    // beyond int are clamped). -1 when a level is missing, the member is not
    // a string, or the string is empty.
    static int get_int_filed(const Json::Value& doc, const std::string& k1, const std::string& k2);
};
