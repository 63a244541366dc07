// Static path and file helpers: folder checks and creation, file readability,
// the per-user data folder under Documents, file-name parts and filters.
// Stateless; any thread may call.
//
// Members that only cut text (getFilename, getDirectory, createFullMP3Filename,
// get_file_ext, ...) work on backslash paths exactly as written; members that
// touch the file system work on the local (slash) paths.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class filesystem_tool {
public:
    filesystem_tool() = default;
    ~filesystem_tool() = default;

    // Shell folder ids understood by get_path_by_shlobj.
    static constexpr int csidl_desktop = 0x0000;
    static constexpr int csidl_personal = 0x0005;  // Documents
    static constexpr int csidl_mymusic = 0x000d;
    static constexpr int csidl_myvideo = 0x000e;
    static constexpr int csidl_appdata = 0x001a;        // XDG config home
    static constexpr int csidl_local_appdata = 0x001c;  // XDG data home
    static constexpr int csidl_mypictures = 0x0027;
    static constexpr int csidl_profile = 0x0028;  // home folder
    static constexpr int csidl_flag_create = 0x8000;

    // Name of the data folder inside Documents.
    static constexpr const char* data_folder_name = "Boothcast";
    // Buffer sizes of the fixed-size members below.
    static constexpr std::size_t mp3_path_size = 512;  // createFullMP3Filename's destination
    static constexpr std::size_t ftp_name_size = 257;  // form_ftp_filename's destination
    static constexpr std::size_t shlobj_path_size = 512;

    // Creates `path` (one level, no parents) when it does not exist. Returns
    // whether it exists now, or with `want_access` whether it is readable and
    // writable.
    static bool check_dir_and_create(const std::string& path, bool want_access = false);
    // True when the file (or folder) can be read.
    static bool check_file_readable(const std::string& path);
    // "<Documents>/Boothcast/<name>", creating Documents, Boothcast and the name's
    // folder (one level each). An empty name gives the data folder ending in '/'.
    // When Documents cannot be made, the name itself is returned.
    static std::wstring get_airvane_datapath(const std::string& name);
    // The XDG folder for a shell folder id (0 Desktop, 5 Documents, 13 Music,
    // 14 Videos, 26 config home, 28 data home, 39 Pictures, 40 home), created
    // when csidl_flag_create is set; unknown ids, paths too long for 512
    // characters or a failed creation give "".
    static std::wstring get_path_by_shlobj(int csidl);
    // Text after the last "." of the whole path ("" without a dot).
    static std::string get_file_ext(const std::string& path);
    // Base name without folder ('\\' or '/') and extension: "C:\a\b.c" -> "b".
    static std::string get_filename_from_path(const std::string& path);
    // New copy (std::free to release) of the part after the last backslash.
    static wchar_t* getFilename(const wchar_t* path);
    // Copies at most `limit` characters of the part after the last backslash into
    // `dst` and terminates it there (dst holds limit + 1). Null dst copies nothing.
    static bool getFilename(wchar_t* dst, const wchar_t* path, std::size_t limit);
    // Folder part: null without a backslash; a copy of the whole text when there
    // is no dot; else the text before the last backslash. std::free releases it.
    static char* getDirectory(const char* path);
    // Resolves a play-list entry against the list's folder into `dst` (512 bytes):
    // absolute/network entries as they are, "\x" entries on the list's drive,
    // bare names in the list's folder. Always true.
    static bool createFullMP3Filename(const char* list_path, const char* entry, char* dst);
    // Name longer than four characters ending in .mp3/.m4a/.aac/.wav/.wma (any case).
    static bool isMP3Name(const char* name);
    // Acts on characters that are not ASCII letters/digits and occur in `set`:
    // reports the first (replace false) or replaces each by '_' (replace true).
    static bool filter_chars_1(wchar_t* text, bool replace, const wchar_t* set);
    // Acts on every character that is not an ASCII letter/digit, '.', '_' or '-'.
    static bool filter_chars_2(char* text, bool replace);
    // Copies a file name into `dst` (257 bytes) fit for an FTP server. A name
    // under 256 characters is filtered with filter_chars_2 (replace mode) and the
    // result tells whether anything was replaced. A longer one (only its first
    // 259 characters are read) loses everything from its first '.', is cut to
    // 256 characters, is not filtered, and the result is true.
    static bool form_ftp_filename(char* dst, const char* name);
    // Writes the UTF-8 form of `text` with one fwrite of one element; returns the
    // elements written (1, or 0 on failure or for an empty text). `count` unused.
    static int write_to_file(std::FILE* file, const std::wstring& text, int count);
};
