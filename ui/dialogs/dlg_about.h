// The About box: product name, the version line "Boothcast v<version> Build
// <date>", a copyright notice and the logo.
// Modal; created on the caller's stack for one DoModal. UI thread only.
#pragma once
#include <string>

#include "platform/wx/dialog_window.h"
#include "ui/toolkit/db_static.h"

class CDlgAbout : public platform::wx::dialog_window {
public:
    static constexpr int template_id = 140;
    static constexpr int name_id = 1662;
    static constexpr int version_id = 1663;
    static constexpr int copyright_id = 1664;
    static constexpr int rights_id = 1665;
    static constexpr const char* logo_key = "logo_boothcast";
    static constexpr int logo_left = 140;  // pixels in the client area
    static constexpr int logo_top = 5;

    explicit CDlgAbout(wxWindow* parent);

    int DoModal() { return do_modal(parent_); }

    // "Boothcast v%s Build %s" with the version and the formatted build date.
    static std::wstring version_line(const std::string& version, const std::wstring& build_date);

protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_paint(platform::wx::canvas& c) override;

private:
    wxWindow* parent_;
    CDBStatic name_;
    CDBStatic version_;
    CDBStatic copyright_;
    CDBStatic rights_;
};
