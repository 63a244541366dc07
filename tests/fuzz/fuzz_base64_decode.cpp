// Arbitrary bytes through the Base64 decoder and the stored-text helpers
// built on it. Nothing may crash or write past a caller's buffer; decoding
// gives at most three bytes per four characters and never a zero byte; and
// decoding undoes encoding up to the first zero byte of the original.
#include "tools/string_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string decoded = "stale";
    const int n = string_tool::decode_base64_string(input, decoded);
    if (n < 0 || static_cast<std::size_t>(n) != decoded.size()) std::abort();
    if (decoded.size() > input.size() * 3 / 4) std::abort();
    if (decoded.find('\0') != std::string::npos) std::abort();

    std::string encoded;
    string_tool::encode_base64_string(input, encoded);
    std::string round_trip;
    string_tool::decode_base64_string(encoded, round_trip);
    if (round_trip != input.substr(0, input.find('\0'))) std::abort();

    // Exactly sized heap buffers, so that AddressSanitizer sees any overrun.
    const std::size_t buffer_size = size % 64 + 1;
    auto buffer = std::make_unique<char[]>(buffer_size);
    if (string_tool::db_string_decode(input, buffer.get(), buffer_size) != decoded) std::abort();
    string_tool::db_string_encode(decoded, buffer.get(), buffer_size);
    return 0;
}
