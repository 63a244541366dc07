/*
 * Checks the pairing-code bitmap writer end to end: the file is a one-bit BMP whose pixels, read
 * back into a module grid, match the QR symbol libqrencode makes for the same text at version 10,
 * level Q, byte mode, and zbarimg reads the address back from it. Further tests cover inputs and
 * folders that make writing fail with -1 while leaving the folder as it was, the file's place
 * under XDG_DATA_HOME, and how the shown address is chosen from a lookup answer and the interface
 * list.
 */
#include "remote/pairing_code.h"
#include "tests/support/temp_folder.h"

#include "platform/sys/lan_address.h"
#include "tests/support/file_size_limit.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <qrencode.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int modules = 57;  // version 10
constexpr int side = 335;    // 5 * 57 + 2 * 25
constexpr int margin = 25;   // quiet zone in pixels
// Bytes per stored row: 335 one-bit pixels need 42 bytes, padded up to a multiple of four, giving
// 44.
constexpr int stride = 44;

using test_support::temp_folder;

std::vector<unsigned char> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    // Little-endian: the last byte is shifted in first, so bytes 0x4F, 0x01 read as 0x014F = 335.
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

// The picture as shown: displayed row y is stored row side - 1 - y.
bool dark_pixel(const std::vector<unsigned char>& b, int x, int y) {
    // Pixels start at byte 62 (14-byte file header, 40-byte info header, two 4-byte palette
    // entries); within a byte the leftmost pixel is the top bit.
    const std::size_t row = 62 + static_cast<std::size_t>(side - 1 - y) * stride;
    return (b[row + x / 8] >> (7 - x % 8)) & 1;
}

struct decoded {
    bool clean = true;  // quiet zone light, every module a uniform 5 x 5 block, row padding zero
    std::vector<std::vector<bool>> grid;
};

decoded modules_of(const std::vector<unsigned char>& b) {
    decoded d;
    d.grid.assign(modules, std::vector<bool>(modules, false));
    for (int y = 0; y < side; ++y) {
        // x runs over all 352 stored bits of a row, so the padding bits past pixel 334 are checked
        // like the quiet zone.
        for (int x = 0; x < stride * 8; ++x) {
            const std::size_t row = 62 + static_cast<std::size_t>(side - 1 - y) * stride;
            const bool bit = (b[row + x / 8] >> (7 - x % 8)) & 1;
            const bool inside = x >= margin && x < side - margin && y >= margin && y < side - margin;
            if (!inside) {
                if (bit) d.clean = false;
                continue;
            }
            const int r = (y - margin) / 5, c = (x - margin) / 5;
            // The top-left pixel of each 5 x 5 block gives the module; every other pixel must
            // equal it, e.g. (x 30, y 27) lies in block row 0, column 1 and is compared with pixel
            // (30, 25).
            if ((x - margin) % 5 == 0 && (y - margin) % 5 == 0)
                d.grid[r][c] = bit;
            else if (bit != dark_pixel(b, margin + c * 5, margin + r * 5))
                d.clean = false;
        }
    }
    return d;
}

// A 7 x 7 finder pattern with its top-left module at (r0, c0): dark ring,
// light ring, dark 3 x 3 centre.
bool finder_at(const std::vector<std::vector<bool>>& g, int r0, int c0) {
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            const bool ring = i == 0 || i == 6 || j == 0 || j == 6;
            const bool centre = i >= 2 && i <= 4 && j >= 2 && j <= 4;
            if (g[r0 + i][c0 + j] != (ring || centre)) return false;
        }
    return true;
}

// The encoder's own module grid for text, to compare the bitmap against.
std::vector<std::vector<bool>> encoder_grid(const std::string& text) {
    std::unique_ptr<QRinput, void (*)(QRinput*)> in(QRinput_new2(10, QR_ECLEVEL_Q), QRinput_free);
    QRinput_append(in.get(), QR_MODE_8, static_cast<int>(text.size()),
                   reinterpret_cast<const unsigned char*>(text.data()));
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeInput(in.get()), QRcode_free);
    std::vector<std::vector<bool>> g(modules, std::vector<bool>(modules, false));
    for (int r = 0; r < modules; ++r)
        for (int c = 0; c < modules; ++c) g[r][c] = code->data[r * modules + c] & 1;
    return g;
}

// zbarimg's payload and exit status (4: no symbol found).
std::pair<std::string, int> zbar_decode(const fs::path& file) {
    const std::string cmd = "zbarimg -q --raw '" + file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), p.get())) out += buf.data();
    const int status = pclose(p.release());
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // The status is -1 when zbarimg did not exit normally; one trailing newline of the payload is
    // dropped.
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool is_dotted_ipv4(const std::string& s) {
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

}  // namespace

TEST(pairing_code, bitmap_file_holds_the_symbol_of_the_address) {
    // The empty address must still give a well-formed symbol.
    for (const std::string address : {"192.168.100.200", "10.0.0.1", ""}) {
        SCOPED_TRACE("address '" + address + "'");
        temp_folder tmp;
        // A first start: the data folder does not exist yet.
        const fs::path file = tmp.path() / "data" / "LessonMate" / "qrcode.bmp";
        ASSERT_EQ(pairing_code::make_bitmap(address, file.string()), 0);

        const std::vector<unsigned char> b = read_all(file);
        // 62 header bytes plus 335 rows of 44 bytes: 62 + 14740 = 14802.
        ASSERT_EQ(b.size(), 14802u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        const struct {
            std::size_t at;
            int size;
            std::uint32_t value;
            const char* field;
        } header[] = {
            {2, 4, 14802, "file size"},
            {6, 4, 0, "reserved"},
            {10, 4, 62, "pixel offset"},
            {14, 4, 40, "header size"},
            {18, 4, 335, "width"},
            {22, 4, 335, "height (bottom-up)"},
            {26, 2, 1, "planes"},
            {28, 2, 1, "bits per pixel"},
            {30, 4, 0, "compression"},
            {34, 4, 14740, "pixel data size"},
            {38, 4, 3780, "x resolution"},
            {42, 4, 3780, "y resolution"},
            {46, 4, 2, "colours used"},
            {50, 4, 2, "important colours"},
            {54, 4, 0x00FFFFFF, "colour 0 white"},
            {58, 4, 0, "colour 1 black"},
        };
        for (const auto& h : header) EXPECT_EQ(le(b, h.at, h.size), h.value) << h.field;

        const decoded d = modules_of(b);
        EXPECT_TRUE(d.clean) << "quiet zone, module blocks or row padding";
        EXPECT_TRUE(finder_at(d.grid, 0, 0)) << "top-left";
        EXPECT_TRUE(finder_at(d.grid, 0, modules - 7)) << "top-right";
        EXPECT_TRUE(finder_at(d.grid, modules - 7, 0)) << "bottom-left";
        // A QR symbol has finder patterns in three corners only, so the bottom-right corner must
        // not look like one.
        EXPECT_FALSE(finder_at(d.grid, modules - 7, modules - 7)) << "bottom-right";
        EXPECT_TRUE(d.grid == encoder_grid(address)) << "modules placed as the encoder made them";

        // A data-less symbol carries no payload for a reader to report.
        if (!address.empty()) {
            EXPECT_EQ(zbar_decode(file), std::make_pair(address, 0));
        }

        // The next start with the same address rewrites the very same bytes.
        ASSERT_EQ(pairing_code::make_bitmap(address, file.string()), 0);
        // The rewrite must be byte-identical, so nothing in the file may vary between runs.
        EXPECT_EQ(read_all(file), b);
    }
}

TEST(pairing_code, failures_return_minus_one) {
    temp_folder tmp;
    // A regular file used as a parent folder, so creating anything beneath it fails.
    const fs::path blocker = tmp.path() / "a-file";
    std::ofstream(blocker) << "x";
    const struct {
        std::string text;
        fs::path path;
        const char* why;
    } cases[] = {
        {std::string(152, 'a'), tmp.path() / "long.bmp", "text too long for version 10"},
        {"10.0.0.1", blocker / "qrcode.bmp", "folder cannot be made"},
        {"10.0.0.1", tmp.path(), "path is a folder"},
    };
    // 152 bytes is one more than the text shown fitting below; that failure must also leave no
    // long.bmp behind.
    for (const auto& c : cases) EXPECT_EQ(pairing_code::make_bitmap(c.text, c.path.string()), -1) << c.why;
    EXPECT_FALSE(fs::exists(tmp.path() / "long.bmp"));
    // The largest text version 10 holds at level Q still fits.
    EXPECT_EQ(pairing_code::make_bitmap(std::string(151, 'a'), (tmp.path() / "full.bmp").string()), 0);
}

using test_support::file_size_limit;

std::vector<std::string> folder_listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Sorted so two listings compare equal whatever order the directory returns.
    std::sort(names.begin(), names.end());
    return names;
}

// A data folder that cannot take the bitmap (full, read-only) leaves no
// empty or cut file behind, and a bitmap written before stays whole. The
// symbol's bytes are still made, for the window to show from memory.
TEST(pairing_code, a_write_that_fails_leaves_no_bitmap_behind) {
    const std::vector<std::uint8_t> bitmap = pairing_code::make_bitmap_bytes("192.168.1.20");
    // The same size the file test checks: 62 + 335 * 44 = 14802 bytes.
    ASSERT_EQ(bitmap.size(), 62u + side * stride);
    struct write_case {
        const char* name;
        bool earlier_file;             // a good bitmap of an earlier start is there
        std::function<void()> before;  // makes the folder fail
        std::function<void()> after;
    };
    temp_folder tmp;
    const fs::path folder = tmp.path() / "LessonMate";
    const fs::path file = folder / "qrcode.bmp";
    // Held only while the failing write runs: before() emplaces a 100-byte limit and after()
    // resets it, so setting up and checking the folder are not affected.
    std::optional<file_size_limit> full;
    std::vector<write_case> cases = {
        {"full disk", false, [&] { full.emplace(100); }, [&] { full.reset(); }},
        {"full disk over an earlier bitmap", true, [&] { full.emplace(100); }, [&] { full.reset(); }},
    };
    if (::geteuid() != 0) {
        // Permission bits do not stop the superuser.
        cases.push_back({"read-only folder", true,
                         [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
                         [&] { fs::permissions(folder, fs::perms::owner_all); }});
    }
    const std::vector<std::uint8_t> earlier = pairing_code::make_bitmap_bytes("10.0.0.1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh folder, holding only the earlier bitmap when the case asks
        // for one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.earlier_file) {
            ASSERT_EQ(pairing_code::write_bitmap(earlier, file.string()), 0);
        }
        // This listing must match the one after the write: no temporary, empty or cut file may
        // remain.
        const auto listing = folder_listing(folder);
        c.before();
        const int written = pairing_code::write_bitmap(bitmap, file.string());
        // after() undoes the setup before any check, so the folder can be listed, read and removed
        // again.
        c.after();
        EXPECT_EQ(written, -1);
        EXPECT_EQ(folder_listing(folder), listing);
        if (c.earlier_file) {
            EXPECT_EQ(read_all(file), earlier);
        }
    }
}

TEST(pairing_code, bitmap_lives_in_the_data_folder) {
    temp_folder tmp;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, since setenv may invalidate the pointer getenv returned; the old value, or
    // its absence, is restored at the end so other tests see the same environment.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
    EXPECT_EQ(pairing_code::bitmap_path(), tmp.path().string() + "/LessonMate/qrcode.bmp");
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(pairing_code, address_choice) {
    const struct {
        std::string lookup;
        std::vector<std::string> lan;
        std::string expected;
        const char* why;
    } cases[] = {
        {"192.168.1.5", {"10.0.0.2"}, "192.168.1.5", "lookup answer used as is"},
        {"127.0.1.1", {"10.0.0.2", "192.168.1.9"}, "10.0.0.2", "loopback answer: first interface"},
        {"127.0.0.1", {}, "", "loopback answer and no interface"},
        {"", {"172.16.0.3"}, "172.16.0.3", "failed lookup: first interface"},
        {"", {}, "", "nothing known"},
    };
    // A lookup answer is used unless it is empty or starts with 127., in which case the first
    // interface wins; with no interface the result is empty.
    for (const auto& c : cases) EXPECT_EQ(pairing_code::choose_address(c.lookup, c.lan), c.expected) << c.why;
}

TEST(pairing_code, local_address_of_this_machine) {
    const std::vector<std::string> lan = platform::lan_ipv4_addresses();
    for (const std::string& a : lan) {
        EXPECT_TRUE(is_dotted_ipv4(a)) << a;
        // rfind(x, 0) tests for a prefix: no listed address may start with 127.
        EXPECT_NE(a.rfind("127.", 0), 0u) << a;
    }
    const std::string found = pairing_code::find_local_address();
    if (found.empty()) {
        EXPECT_TRUE(lan.empty());
    } else {
        EXPECT_TRUE(is_dotted_ipv4(found)) << found;
        EXPECT_NE(found.rfind("127.", 0), 0u) << found;
        // 15 is the length of the longest dotted form, 255.255.255.255.
        EXPECT_LE(found.size(), 15u);
    }
}
