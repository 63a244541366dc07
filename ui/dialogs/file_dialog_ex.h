// The save-file dialog of the CSV export: always a save dialog, default
// extension "csv", over the desktop's file chooser. After an OK run the
// chosen path or paths are walked with GetStartPosition / GetNextPathName.
// Created on the caller's stack for one DoModal; UI thread only.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class wxWindow;

class CFileDialogEx {
public:
    static constexpr const wchar_t* default_extension = L"csv";
    static constexpr const wchar_t* caption = L"Save As";

    // A walk position: 0 is none (the end), otherwise one past the index of
    // the next path.
    using position = std::size_t;

    // `file_name` is the initial name, optionally with its folder; `flags` are
    // the file dialog's style bits (wxFD_*), to which save is always added and
    // from which open and multiple selection are taken out; `filter` is a list
    // of "description|pattern" pairs separated by '|' (a trailing "||" is
    // allowed); `parent` may be null.
    CFileDialogEx(std::wstring file_name, long flags, std::wstring filter, wxWindow* parent);
    CFileDialogEx(const CFileDialogEx&) = delete;
    CFileDialogEx& operator=(const CFileDialogEx&) = delete;

    // Runs the dialog: id_ok with the chosen path, else id_cancel.
    int DoModal();

    position GetStartPosition() const { return paths_.empty() ? 0 : 1; }
    // The path at `pos`, which moves on to the next path or becomes 0 after
    // the last. An invalid position gives an empty path and becomes 0.
    std::wstring GetNextPathName(position& pos) const;

    // A chosen name without an extension gets the default one (".csv").
    static std::wstring with_default_extension(const std::wstring& path);
    // The filter as the file chooser takes it: no empty pairs at the end.
    static std::wstring chooser_wildcard(const std::wstring& filter);

private:
    std::wstring file_name_;
    long flags_;
    std::wstring filter_;
    wxWindow* parent_;
    std::vector<std::wstring> paths_;
};
