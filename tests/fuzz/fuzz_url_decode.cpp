// Arbitrary bytes through UrlDecode. It must not crash or grow the text, and
// it must undo url_encode exactly for any bytes (the escaped form of the
// session's query values).
#include "tools/string_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = string_tool::UrlDecode(input);
    if (decoded.size() > input.size()) std::abort();
    if (input.find('%') == std::string::npos && decoded != input) std::abort();
    if (string_tool::UrlDecode(string_tool::url_encode(input)) != input) std::abort();
    return 0;
}
