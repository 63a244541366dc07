// Turns an XML reply of the web API into JSON. The intermediate document
// keeps members in the order the conversion rules give them; that order is
// visible in the compact text and lost once jsoncpp reads it back (jsoncpp
// lists members by name). Stateless: any thread may call.
#pragma once
#include <json/value.h>

#include <string>

// Converts `xml` into compact JSON text. On a parse failure returns false,
// leaves `json` unchanged and puts the XML parser's message into `error`.
bool xml_to_json_text(const std::string& xml, std::string& json, std::string& error);

// As above, then parses the text into `result`, which it replaces only on
// success.
bool xml_to_json(const std::string& xml, Json::Value& result, std::string& error);
