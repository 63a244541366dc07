// The pairing code that tells a phone where to connect: the PC's IPv4 address
// as text, and that text as a QR Code symbol written to a 1-bit bitmap file.
// A class of static functions without state; the main window calls them once
// at its initialisation, on the window thread, but any thread may.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class pairing_code {
public:
    pairing_code() = delete;

    // Fixed symbol and bitmap parameters. A version-10 symbol is 57 x 57
    // modules; at magnification 5 with a 5-module quiet zone the bitmap is
    // 5 * 57 + 2 * 25 = 335 pixels square.
    static constexpr int symbol_version = 10;
    static constexpr int magnification = 5;
    static constexpr int quiet_zone = 5;
    static constexpr const char* bitmap_file_name = "qrcode.bmp";
    // The web remote's link: the smallest symbol that holds it at level M,
    // 3 pixels a module and the standard 4-module quiet zone (a 53-byte link
    // makes a version-4 symbol, 3 * (33 + 8) = 123 pixels square).
    static constexpr int link_magnification = 3;
    static constexpr int link_quiet_zone = 4;
    static constexpr const char* link_bitmap_file_name = "weblink.bmp";

    // The PC's IPv4 address as dotted text, empty when none is known.
    // Asks the host-name lookup first and falls back to the network
    // interfaces (see choose_address).
    static std::string find_local_address();

    // The choice rule behind find_local_address: the host-name lookup's
    // answer, unless it is empty or a loopback address (Linux maps the host
    // name to 127.0.1.1), in which case the first address of an interface
    // that is up and not loopback; empty when there is none.
    static std::string choose_address(const std::string& host_lookup_answer,
                                      const std::vector<std::string>& lan_addresses);

    // Where the pairing bitmap lives: the data folder + "qrcode.bmp".
    static std::string bitmap_path();
    // Where the web link's bitmap lives: the data folder + "weblink.bmp".
    static std::string link_bitmap_path();

    // Encodes text as a version-10, level-Q, 8-bit-mode QR Code symbol with
    // automatic mask and returns the bitmap file's bytes (see render_bitmap).
    // An empty text gives a valid symbol without data. Empty when the symbol
    // could not be made (the reason goes to standard output).
    static std::vector<std::uint8_t> make_bitmap_bytes(const std::string& text);

    // Writes a bitmap file to path, creating the file's folder when it does
    // not exist yet. The file appears complete or not at all: it is written
    // beside and renamed over, so a full disk or a read-only folder leaves
    // no empty bitmap behind. Returns 0, or -1 when it could not be written
    // (one line on standard output names the file and the reason).
    static int write_bitmap(const std::vector<std::uint8_t>& bitmap, const std::string& path);

    // make_bitmap_bytes, then write_bitmap. Returns 0 when the file was
    // written, -1 when the symbol could not be made or the file could not be
    // written (the window then shows the code from memory).
    static int make_bitmap(const std::string& text, const std::string& path);

    // The web remote's link as the bitmap file's bytes (see the link_
    // constants); empty when the link could not be encoded. The window writes
    // them with write_bitmap and shows them from memory if that fails.
    static std::vector<std::uint8_t> make_link_bitmap_bytes(const std::string& url);

    // The bitmap file for a square symbol of width x width modules, one byte
    // per module with bit 0 set for a dark module (the encoder's layout):
    // 62 header bytes (file header, information header, white and black
    // palette), then rows bottom-up, 1 bit per pixel, dark = 1, each row
    // padded to a multiple of 4 bytes. Empty when width is not positive.
    static std::vector<std::uint8_t> render_bitmap(const unsigned char* modules, int width, int magnification,
                                                   int quiet_zone);
};
