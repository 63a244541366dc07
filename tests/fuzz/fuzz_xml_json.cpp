// Arbitrary bytes as a web API reply in XML. The conversion must not crash,
// and every XML text it accepts must come out as JSON that jsoncpp reads back
// into an object (the request layer relies on that).
#include "service/xml_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::string json;
    std::string error;
    const bool converted = xml_to_json_text(xml, json, error);
    if (!converted && error.empty()) std::abort();

    Json::Value result(Json::objectValue);
    result["kept"] = "on failure";
    std::string read_error;
    const bool read = xml_to_json(xml, result, read_error);
    if (read != converted) std::abort();
    if (read && !result.isObject()) std::abort();
    if (!read && result["kept"].asString() != "on failure") std::abort();
    return 0;
}
