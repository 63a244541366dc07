#include "ui/toolkit/image_cache.h"

#include "tools/string_tool.h"
#include "ui/toolkit/resource_table.h"

image_cache& image_cache::get_instance() {
    static image_cache instance;
    return instance;
}

const platform::wx::image* image_cache::get_image(const std::string& key) {
    if (auto it = images_.find(key); it != images_.end()) return it->second.get();
    // The image table holds UTF-8 names; the file is opened by that path.
    const std::string path = resource_table::get_instance().get_image_path(key);
    auto img = platform::wx::image::load(path);
    if (!img) return nullptr;
    return (images_[key] = std::move(img)).get();
}
