#include "remote/pairing_code.h"

#include "platform/sys/lan_address.h"
#include "platform/sys/user_dirs.h"

#include <qrencode.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Texts of the encoder's failures on standard output.
constexpr const char* log_encoder_error = "error\n";
constexpr const char* log_finalize_error = "finalize error\n";
constexpr const char* log_render_error = "error %s";
// The code is still shown (from memory); only the file is missing.
constexpr const char* log_write_error = "pairing_code: %s could not be written: %s\n";

struct qrinput_deleter {
    void operator()(QRinput* p) const { QRinput_free(p); }
};
struct qrcode_deleter {
    void operator()(QRcode* p) const { QRcode_free(p); }
};

constexpr std::uint32_t header_size = 62;  // file header 14 + info header 40 + palette 8
constexpr std::int32_t pixels_per_metre = 3780;

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool is_loopback(const std::string& dotted) {
    return dotted.rfind("127.", 0) == 0;
}

}  // namespace

std::string pairing_code::choose_address(const std::string& host_lookup_answer,
                                         const std::vector<std::string>& lan_addresses) {
    if (!host_lookup_answer.empty() && !is_loopback(host_lookup_answer)) return host_lookup_answer;
    return lan_addresses.empty() ? std::string() : lan_addresses.front();
}

std::string pairing_code::find_local_address() {
    return choose_address(platform::host_name_ipv4_address(), platform::lan_ipv4_addresses());
}

std::string pairing_code::bitmap_path() {
    return platform::data_folder() + bitmap_file_name;
}

std::string pairing_code::link_bitmap_path() {
    return platform::data_folder() + link_bitmap_file_name;
}

std::vector<std::uint8_t> pairing_code::make_link_bitmap_bytes(const std::string& url) {
    if (url.empty()) return {};
    std::unique_ptr<QRcode, qrcode_deleter> code(QRcode_encodeData(
        static_cast<int>(url.size()), reinterpret_cast<const unsigned char*>(url.data()), 0, QR_ECLEVEL_M));
    if (!code) return {};
    return render_bitmap(code->data, code->width, link_magnification, link_quiet_zone);
}

std::vector<std::uint8_t> pairing_code::render_bitmap(const unsigned char* modules, int width, int magnification,
                                                      int quiet_zone) {
    if (!modules || width <= 0 || magnification <= 0 || quiet_zone < 0) return {};
    const std::uint32_t margin = static_cast<std::uint32_t>(quiet_zone * magnification);
    const std::uint32_t side = static_cast<std::uint32_t>(width * magnification) + 2 * margin;
    const std::uint32_t stride = ((side + 7) / 8 + 3) / 4 * 4;
    const std::uint32_t data_size = side * stride;

    std::vector<std::uint8_t> out(header_size + data_size, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, header_size + data_size);
    put32(out, 10, header_size);
    put32(out, 14, 40);
    put32(out, 18, side);
    put32(out, 22, side);  // positive height: rows are stored bottom-up
    put16(out, 26, 1);
    put16(out, 28, 1);
    put32(out, 34, data_size);
    put32(out, 38, pixels_per_metre);
    put32(out, 42, pixels_per_metre);
    put32(out, 46, 2);
    put32(out, 50, 2);
    put32(out, 54, 0x00FFFFFF);  // colour 0: white (light modules, quiet zone)
    put32(out, 58, 0);           // colour 1: black (dark modules)

    // The first stored row is the bottom of the picture: after the bottom
    // quiet zone come the module rows from the last to the first.
    std::size_t row_at = header_size + static_cast<std::size_t>(margin) * stride;
    for (int r = width - 1; r >= 0; --r) {
        for (int rep = 0; rep < magnification; ++rep, row_at += stride) {
            std::uint8_t* row = &out[row_at];
            for (int c = 0; c < width; ++c) {
                if (!(modules[static_cast<std::size_t>(r) * width + c] & 1)) continue;
                const std::uint32_t x0 = margin + static_cast<std::uint32_t>(c * magnification);
                for (std::uint32_t x = x0; x < x0 + static_cast<std::uint32_t>(magnification); ++x)
                    row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> pairing_code::make_bitmap_bytes(const std::string& text) {
    std::unique_ptr<QRinput, qrinput_deleter> input(QRinput_new2(symbol_version, QR_ECLEVEL_Q));
    if (!input) {
        std::printf("%s", log_encoder_error);
        return {};
    }
    // An empty text is refused here (EINVAL); the symbol is then made without
    // data, which still tells the user that no address was found.
    QRinput_append(input.get(), QR_MODE_8, static_cast<int>(text.size()),
                   reinterpret_cast<const unsigned char*>(text.data()));

    std::unique_ptr<QRcode, qrcode_deleter> code(QRcode_encodeInput(input.get()));
    // The encoder would move to a larger version for a text that does not fit
    // in version 10 (over 151 bytes); the symbol's size is fixed, so that
    // counts as a failed finalisation.
    if (!code || code->version != symbol_version) {
        std::printf("%s", log_finalize_error);
        return {};
    }

    std::vector<std::uint8_t> bitmap = render_bitmap(code->data, code->width, magnification, quiet_zone);
    if (bitmap.empty()) std::printf(log_render_error, std::strerror(EINVAL));
    return bitmap;
}

int pairing_code::write_bitmap(const std::vector<std::uint8_t>& bitmap, const std::string& path) {
    // The data folder may not exist yet on a first start; without it the
    // file could not be written.
    std::error_code ec;
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

    // Written beside the file and renamed over it only when complete, so a
    // full disk or a refused write never leaves an empty or cut bitmap.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        std::printf(log_write_error, path.c_str(), std::strerror(errno));
        return -1;
    }
    ::fchmod(fd, 0644);
    std::size_t written = 0;
    int error = 0;
    while (written < bitmap.size()) {
        const ssize_t n = ::write(fd, bitmap.data() + written, bitmap.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        std::printf(log_write_error, path.c_str(), std::strerror(error));
        return -1;
    }
    return 0;
}

int pairing_code::make_bitmap(const std::string& text, const std::string& path) {
    const std::vector<std::uint8_t> bitmap = make_bitmap_bytes(text);
    if (bitmap.empty()) return -1;
    return write_bitmap(bitmap, path);
}
