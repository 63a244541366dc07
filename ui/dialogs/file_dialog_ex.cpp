/*
 * Wraps the toolkit file chooser as a save dialog. The constructor fixes the style bits, and
 * DoModal splits the initial name into folder and file name, runs the chooser and stores each
 * chosen path with the default extension added where it has none. GetStartPosition and
 * GetNextPathName then walk those paths by a one-based position.
 */
#include "ui/dialogs/file_dialog_ex.h"

#include <filesystem>

#include <wx/filedlg.h>

#include "platform/wx/win_types.h"

CFileDialogEx::CFileDialogEx(std::wstring file_name, long flags, std::wstring filter, wxWindow* parent)
    : file_name_(std::move(file_name)),
      flags_((flags & ~(wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST)) | wxFD_SAVE),
      filter_(std::move(filter)),
      parent_(parent) {}

// "CSV files|*.csv||" becomes "CSV files|*.csv", and a filter made only of bars becomes empty.
std::wstring CFileDialogEx::chooser_wildcard(const std::wstring& filter) {
    std::wstring w = filter;
    while (!w.empty() && w.back() == L'|') w.pop_back();
    return w;
}

std::wstring CFileDialogEx::with_default_extension(const std::wstring& path) {
    const std::filesystem::path p(path);
    // "report" becomes "report.csv"; "report.txt", an empty path and a folder path ending in a
    // separator pass unchanged.
    if (path.empty() || p.has_extension() || !p.has_filename()) return path;
    return path + L"." + default_extension;
}

int CFileDialogEx::DoModal() {
    // Cleared first, so a cancelled run leaves no paths to walk.
    paths_.clear();
    const std::filesystem::path initial(file_name_);
    const std::wstring folder = initial.has_parent_path() ? initial.parent_path().wstring() : std::wstring();
    const std::wstring name = initial.filename().wstring();
    const std::wstring wildcard = chooser_wildcard(filter_);

    // An empty filter falls back to the toolkit's default wildcard.
    wxFileDialog chooser(parent_, caption, folder, name,
                         wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString(wildcard), flags_);
    if (chooser.ShowModal() != wxID_OK) return platform::wx::id_cancel;

    wxArrayString chosen;
    chooser.GetPaths(chosen);
    for (const wxString& p : chosen) paths_.push_back(with_default_extension(p.ToStdWstring()));
    return paths_.empty() ? platform::wx::id_cancel : platform::wx::id_ok;
}

std::wstring CFileDialogEx::GetNextPathName(position& pos) const {
    if (pos == 0 || pos > paths_.size()) {
        pos = 0;
        return {};
    }
    const std::wstring path = paths_[pos - 1];
    // With a single path, position 1 returns it and becomes 0.
    pos = pos < paths_.size() ? pos + 1 : 0;
    return path;
}
