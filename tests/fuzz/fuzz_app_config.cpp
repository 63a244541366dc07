// Arbitrary bytes as the configuration file. The loader must not crash; a
// file it rejects must leave every setting as it was; and the track lengths
// it leaves behind must still be a usable pair.
#include "core/app_settings.h"
#include "store/app_config.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

namespace {

// One in-memory file rewritten for every input: no disk traffic, and the
// loader still opens it by path as it opens the real file.
struct memory_file {
    int fd = memfd_create("app_config", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};

auto settings_now() {
    return std::make_tuple(get_app_server(), get_second_server(), get_cgi_dump(), get_track_stats_action(),
                           get_min_track_length(), get_max_track_length(), get_account_user(), get_account_pwd());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const memory_file file;
    if (file.fd < 0) std::abort();
    if (ftruncate(file.fd, 0) != 0) std::abort();
    if (size > 0 && pwrite(file.fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    const auto before = settings_now();
    const int result = load_app_config(file.path);
    if (result == -1) std::abort();  // the file is there: it must have been read
    if (result != 0 && settings_now() != before) std::abort();
    if (get_min_track_length() < 0 || get_max_track_length() <= get_min_track_length()) std::abort();
    return 0;
}
