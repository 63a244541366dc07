// What the slide-show tests share: a private temporary folder with HOME and
// the XDG folders pointed into it, a three-slide deck written as flat ODF and
// converted by the office itself, and a look at which office processes run.
// Test thread only.
#pragma once
#include "tests/support/temp_folder.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace office_test {

using temp_folder = test_support::temp_home;

// The background colour of each slide of the test deck, as "#rrggbb": a
// screenshot tells the slides apart by it.
inline const std::vector<std::string>& slide_colours() {
    static const std::vector<std::string> colours{"#c00000", "#00a000", "#0000c0"};
    return colours;
}

// A presentation of `count` slides as flat ODF: each slide a solid
// background, the colours of slide_colours() in turn (so two slides in a row
// always differ), and one big word ("ONE", "TWO", "THREE", then the slide's
// number). With `click_effect`, the first slide's word appears only at the
// first step (an on-click entrance effect), as teachers' decks often do.
inline std::string slide_deck(std::size_t count, bool click_effect = false) {
    static const char* const words[] = {"ONE", "TWO", "THREE"};
    std::ostringstream x;
    x << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0"
 xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"
 xmlns:xml="http://www.w3.org/XML/1998/namespace"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1">
   <style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm"
    fo:margin-right="0cm" fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/>
  </style:page-layout>
)";
    for (std::size_t i = 0; i < 3; ++i) {
        x << "  <style:style style:name=\"dp" << i << "\" style:family=\"drawing-page\">"
          << "<style:drawing-page-properties draw:fill=\"solid\" draw:fill-color=\"" << slide_colours()[i]
          << "\" presentation:background-visible=\"true\"/></style:style>\n";
    }
    x << R"(  <style:style style:name="gr1" style:family="graphic">
   <style:graphic-properties draw:stroke="none" draw:fill="none"/>
  </style:style>
  <style:style style:name="P1" style:family="paragraph">
   <style:paragraph-properties fo:text-align="center"/>
   <style:text-properties fo:font-size="120pt" fo:font-weight="bold" fo:color="#ffffff"/>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body>
  <office:presentation>
)";
    for (std::size_t i = 0; i < count; ++i) {
        x << "   <draw:page draw:name=\"slide" << i + 1 << "\" draw:style-name=\"dp" << i % 3
          << "\" draw:master-page-name=\"Default\">\n"
          << "    <draw:frame draw:style-name=\"gr1\" svg:x=\"1cm\" svg:y=\"3cm\" svg:width=\"26cm\" "
             "svg:height=\"9cm\" xml:id=\"word"
          << i + 1 << "\" draw:id=\"word" << i + 1 << "\"><draw:text-box><text:p text:style-name=\"P1\">"
          << (i < 3 ? std::string(words[i]) : std::to_string(i + 1)) << "</text:p></draw:text-box></draw:frame>\n";
        if (click_effect && i == 0) {
            x << R"(    <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">
     <anim:par smil:begin="indefinite"><anim:par smil:begin="0s">
      <anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="on-click"
       presentation:preset-class="entrance" presentation:preset-id="ooo-entrance-appear">
       <anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="word1"
        smil:attributeName="visibility" smil:to="visible"/>
      </anim:par>
     </anim:par></anim:par>
    </anim:seq></anim:par>
)";
        }
        x << "   </draw:page>\n";
    }
    x << "  </office:presentation>\n </office:body>\n</office:document>\n";
    return x.str();
}

// The three-slide deck of the slide-show tests.
inline std::string three_slide_deck() {
    return slide_deck(3);
}

// Runs a command line through the shell; its exit status.
inline int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Converts `source` into `format` ("pptx", "ppt", "odp") beside it with the
// office on the command line, using a profile of its own in `profile`.
// Returns the converted file's path, "" on failure.
inline std::string convert(const std::string& office, const std::string& source, const std::string& format,
                           const std::string& profile) {
    const std::filesystem::path in(source);
    const std::string out_dir = in.parent_path().string();
    const std::string command = "'" + office + "' -env:UserInstallation=file://" + profile +
                                " --headless --norestore --convert-to " + format + " --outdir '" + out_dir + "' '" +
                                source + "' >/dev/null 2>&1";
    const std::string result = out_dir + "/" + in.stem().string() + "." + format;
    return run(command) == 0 && std::filesystem::exists(result) ? result : "";
}

// Saves `source` as an .odp protected by `password` at `target` with the
// office on the command line, using a profile of its own in `profile`: a
// Basic routine put into that profile's own macros does the saving, as the
// command line has no option for it. True on success.
inline bool password_protected_copy(const std::string& office, const std::string& source, const std::string& target,
                                    const std::string& password, const std::string& profile) {
    const std::string env = "'" + office + "' -env:UserInstallation=file://" + profile + " --headless --norestore ";
    // The first start sets the profile up, with its empty macro module.
    const std::filesystem::path module = std::filesystem::path(profile) / "user/basic/Standard/Module1.xba";
    if (!std::filesystem::exists(module) && run(env + "--terminate_after_init >/dev/null 2>&1") != 0) return false;
    if (!std::filesystem::exists(module)) return false;
    std::ofstream(module) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Protect(source As String, target As String, password As String)
  Dim load(0) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot;
  load(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(source), &quot;_blank&quot;, 0, load())
  Dim save(1) As New com.sun.star.beans.PropertyValue
  save(0).Name = &quot;FilterName&quot;
  save(0).Value = &quot;impress8&quot;
  save(1).Name = &quot;Password&quot;
  save(1).Value = password
  doc.storeToURL(ConvertToURL(target), save())
  doc.close(True)
End Sub
</script:module>
)";
    run(env + "'macro:///Standard.Module1.Protect(\"" + source + "\",\"" + target + "\",\"" + password +
        "\")' >/dev/null 2>&1");
    return std::filesystem::exists(target);
}

// Process ids whose command line mentions `text` (the private profile folder
// marks the offices a test started).
inline std::vector<pid_t> processes_mentioning(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline;
        try {
            std::ifstream in(entry.path() / "cmdline", std::ios::binary);
            cmdline.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            continue;  // the process ended while its line was read
        }
        if (cmdline.find(text) != std::string::npos) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

}  // namespace office_test
