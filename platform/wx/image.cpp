#include "platform/wx/image.h"

#include <mutex>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace platform::wx {

// Decoding needs no display, only the decoders.
void image::register_decoders() {
    static std::once_flag once;
    std::call_once(once, [] { wxInitAllImageHandlers(); });
}

std::unique_ptr<image> image::load(const std::string& utf8_path) {
    if (utf8_path.empty()) return nullptr;
    const wxString path = wxString::FromUTF8(utf8_path.c_str());
    if (!wxFileName::FileExists(path)) return nullptr;
    register_decoders();
    // A failed decode logs through wx, which a GUI program turns into a modal
    // box; a missing image is an ordinary case here, so keep it silent.
    wxLogNull quiet;
    wxImage pixels;
    if (!pixels.LoadFile(path, wxBITMAP_TYPE_ANY) || !pixels.IsOk()) return nullptr;
    return std::make_unique<image>(std::move(pixels));
}

}  // namespace platform::wx

namespace platform::wx {

std::unique_ptr<image> image::load_bytes(const void* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    register_decoders();
    wxLogNull quiet;
    wxMemoryInputStream in(data, size);
    wxImage pixels;
    if (!pixels.LoadFile(in, wxBITMAP_TYPE_ANY) || !pixels.IsOk()) return nullptr;
    return std::make_unique<image>(std::move(pixels));
}

}  // namespace platform::wx
