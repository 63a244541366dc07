#include "ui/dialogs/dlg_about.h"

#include <cwchar>

#include "platform/wx/image.h"
#include "tools/string_tool.h"
#include "ui/dialogs/build_info.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/themed_dialog.h"

namespace pw = platform::wx;

namespace {

using pw::control_kind;
namespace ws = pw::ws;

// Both arguments are wide strings (%ls); version_line sizes its buffer from this format's length.
constexpr const wchar_t* version_format = L"Boothcast v%ls Build %ls";

// Built once on first use and shared by every instance; callers hold a reference to the static.
const pw::dialog_template& about_template() {
    static const pw::dialog_template t{
        CDlgAbout::template_id,
        236,
        113,
        L"About Boothcast",
        ws::ds_modalframe | ws::popup | ws::caption | ws::sysmenu,
        0,
        {
            {CDlgAbout::name_id, control_kind::static_text, L"Boothcast", 0, 90, 46, 62, 12},
            {CDlgAbout::version_id, control_kind::static_text, L"", 0, 56, 64, 153, 8},
            {CDlgAbout::copyright_id, control_kind::static_text, L"Copyright \u00A9 LessonMate developers", 0, 58, 77,
             140, 8},
            {CDlgAbout::rights_id, control_kind::static_text, L"All rights reserved.", 0, 84, 89, 81, 8},
        }};
    return t;
}

}  // namespace

CDlgAbout::CDlgAbout(wxWindow* parent) : dialog_window(about_template()), parent_(parent) {}

std::wstring CDlgAbout::version_line(const std::string& version, const std::wstring& build_date) {
    const std::wstring v = string_tool::s2ws(version);
    // The format's length plus both argument lengths plus one always fits, since each %ls is
    // replaced by its argument: "1.0.0" and "01/23/2017" give 24 + 5 + 10 + 1 = 40 for a
    // 33-character result.
    std::wstring line(std::wcslen(version_format) + v.size() + build_date.size() + 1, L'\0');
    const int n = std::swprintf(line.data(), line.size(), version_format, v.c_str(), build_date.c_str());
    // A negative swprintf result (failure) leaves an empty line; otherwise the unused trailing
    // NULs are dropped.
    line.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return line;
}

void CDlgAbout::do_data_exchange() {
    ddx_control(name_id, name_);
    ddx_control(version_id, version_);
    ddx_control(copyright_id, copyright_);
    ddx_control(rights_id, rights_);
}

bool CDlgAbout::on_init_dialog() {
    name_.set_big_font();
    name_.set_bold();
    version_.set_text(version_line(product_version(), format_build_date()));
    return true;
}

void CDlgAbout::on_paint(pw::canvas& c) {
    paint_themed_dialog(c);
    // Draws only when the cache holds the image, at its natural size from the fixed offset.
    if (const pw::image* logo = image_cache::get_instance().get_image(logo_key))
        c.draw_image(*logo, {logo_left, logo_top, logo_left + logo->width(), logo_top + logo->height()});
}
