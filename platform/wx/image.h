// A decoded raster image (PNG, JPEG, BMP, GIF, ...) read from a file, drawn
// by canvas::draw_image. Holds only pixel data, so it may outlive the GUI
// session (the image cache keeps its images until the process ends).
// Owned by whoever loads it; UI thread.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include <wx/image.h>

namespace platform::wx {

class image {
public:
    // Decodes the file at `utf8_path`; null when the path is empty, the file is
    // missing or cannot be decoded. Never shows or logs anything.
    static std::unique_ptr<image> load(const std::string& utf8_path);
    // Decodes an image file's bytes held in memory; null when they cannot be.
    static std::unique_ptr<image> load_bytes(const void* data, std::size_t size);

    // Makes every decoder wx has available (done by load() too); once per process.
    static void register_decoders();

    explicit image(wxImage pixels) : pixels_(std::move(pixels)) {}
    image(const image&) = delete;
    image& operator=(const image&) = delete;

    int width() const { return pixels_.GetWidth(); }
    int height() const { return pixels_.GetHeight(); }
    const wxImage& pixels() const { return pixels_; }

private:
    wxImage pixels_;
};

}  // namespace platform::wx
