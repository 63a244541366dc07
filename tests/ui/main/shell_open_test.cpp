// Opening a web page through the desktop's opener: the address reaches
// "xdg-open" as one untouched argument, failures are quiet, and nothing is
// left running or unreaped.
#include "platform/sys/shell_open.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/ui/toolkit/toolkit_test_support.h"

namespace {

// PATH with a stand-in "xdg-open" first, which writes its arguments, one a
// line, to a file; restores PATH when it goes.
class fake_opener {
public:
    // An unset PATH is saved as an empty string, and that is what the destructor puts back.
    explicit fake_opener(bool present = true) : old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        if (present) {
            const auto script = folder_.path() / "xdg-open";
            // The script writes to a .tmp file and then renames it. So args.txt appears only once
            // it is complete, and arguments() never reads half a list.
            std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log().string()
                                  << ".tmp'\nmv '" << log().string() << ".tmp' '" << log().string() << "'\n";
            chmod(script.c_str(), 0755);
        }
        // Without the script, PATH holds only the empty temporary folder, so no xdg-open can be
        // found.
        setenv("PATH", (folder_.path().string() + (present ? ":" + old_path_ : "")).c_str(), 1);
    }
    ~fake_opener() { setenv("PATH", old_path_.c_str(), 1); }
    fake_opener(const fake_opener&) = delete;
    fake_opener& operator=(const fake_opener&) = delete;

    std::filesystem::path log() const { return folder_.path() / "args.txt"; }
    // The arguments the opener got, once it has written them.
    std::string arguments() const {
        // The loop waits at most 250 × 20 ms, five seconds, for the log. If the log never appears,
        // the read gives an empty string.
        for (int i = 0; i < 250 && !std::filesystem::exists(log()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(log());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    toolkit_test::temp_folder folder_;
    std::string old_path_;
};

bool no_child_left() {
    int status = 0;
    // waitpid(-1) fails with ECHILD only when this process has no children at all, whether running
    // or ended but unreaped.
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(shell_open, hands_the_address_to_the_opener_as_one_argument) {
    // The second address is full of shell syntax. If anything passed it through a shell, the touch
    // commands would create the files checked below in the current folder.
    const std::string cases[] = {
        "https://help.example.org/pmwiki.php?n=Broadcasting.BoothcastWin",
        "http://example.org/a b;touch pwned;$(touch pwned2)`touch pwned3`|cat&",
    };
    for (const auto& url : cases) {
        SCOPED_TRACE(url);
        fake_opener opener;
        EXPECT_TRUE(platform::shell_open(url));
        EXPECT_EQ(opener.arguments(), url + "\n");
        for (const char* f : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(std::filesystem::exists(f));
        EXPECT_TRUE(no_child_left());
    }
}

TEST(shell_open, refuses_quietly_what_it_cannot_or_must_not_open) {
    {
        fake_opener opener;
        // The length 10 keeps the embedded NUL, where a C string would be cut short.
        for (const std::string& bad :
             {std::string(), std::string("--help"), std::string("-x"), std::string("http://a\0b", 10)}) {
            SCOPED_TRACE(bad);
            EXPECT_FALSE(platform::shell_open(bad));
        }
        // This gives a wrongly started opener time to write its log before the log's absence is
        // checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(std::filesystem::exists(opener.log()));
    }
    fake_opener none(false);
    EXPECT_TRUE(platform::find_opener().empty());
    EXPECT_FALSE(platform::shell_open("https://example.org/"));
    EXPECT_TRUE(no_child_left());
}

}  // namespace
