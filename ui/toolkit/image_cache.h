// Decoded images by image key (the key of the image table, not the file
// name): each file is decoded once and kept for the rest of the run; a key
// whose file is missing or undecodable yields null and is tried again at the
// next request. Callers borrow the images and never delete them.
// One process-wide instance (get_instance); UI thread only, no lock.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/wx/image.h"

class image_cache {
public:
    static image_cache& get_instance();

    image_cache(const image_cache&) = delete;
    image_cache& operator=(const image_cache&) = delete;

    const platform::wx::image* get_image(const std::string& key);

private:
    image_cache() = default;
    std::map<std::string, std::unique_ptr<platform::wx::image>> images_;
};
