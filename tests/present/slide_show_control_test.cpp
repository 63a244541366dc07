#include "present/slide_show_control.h"

#include "platform/sys/process_priority.h"
#include "platform/uno/impress_program.h"
#include "tests/present/office_test_support.h"
#include "tests/support/stdout_capture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using present::slide_show_control;

namespace {

// Starting the office and opening a deck take seconds; these only bound a
// hang.
constexpr auto answer_timeout = 60s;
constexpr auto eventually = 30s;

std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

bool office_usable() {
    return std::getenv("DISPLAY") != nullptr && platform::impress_supported() &&
           access(platform::default_office_program().c_str(), X_OK) == 0;
}

// The show takes a step a moment after it was asked: the slide it shows once
// it reached `want`, or what it showed last when it never did.
std::optional<int> settled_slide(slide_show_control& control, int want) {
    std::optional<int> got;
    const auto until = std::chrono::steady_clock::now() + eventually;
    do {
        got = control.current_slide(answer_timeout);
        if (got == want) break;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return got;
}

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A control driving a real office with a private profile inside the test's
// temporary folder.
class office_show : public ::testing::Test {
protected:
    void SetUp() override {
        if (!office_usable()) GTEST_SKIP() << "needs DISPLAY and LibreOffice Impress";
        profile_ = folder_.file("profile");
        deck_ = folder_.write("deck.fodp", office_test::three_slide_deck());
    }

    std::unique_ptr<slide_show_control> make_control() {
        platform::impress_options options;
        options.profile_folder = profile_;
        return std::make_unique<slide_show_control>(platform::make_impress_program(options));
    }

    // The office processes this test started and that still run.
    std::vector<pid_t> offices() const { return office_test::processes_mentioning(profile_); }

    office_test::temp_folder folder_;
    std::string profile_;
    std::string deck_;
};

TEST_F(office_show, every_format_opens_and_turns_forward_and_back) {
    // The launcher script, which restarts the office after it set up the
    // fresh profile.
    const std::string office =
        (std::filesystem::path(platform::default_office_program()).parent_path() / "soffice").string();
    const std::string convert_profile = folder_.file("convert-profile");
    std::vector<std::string> decks;
    for (const char* format : {"pptx", "ppt", "odp"}) {
        const std::string converted = office_test::convert(office, deck_, format, convert_profile);
        ASSERT_FALSE(converted.empty()) << "the office could not make the ." << format << " deck";
        decks.push_back(converted);
    }

    auto control = make_control();
    // Asked before the office is up: waits for it, then does nothing.
    control->next_slide();
    control->start();
    std::vector<std::vector<std::optional<int>>> seen(decks.size());
    std::optional<int> after_same_file_again;
    test_support::capture_stdout();
    for (std::size_t i = 0; i < decks.size(); ++i) {
        control->open_and_show(wide(decks[i]));
        seen[i].push_back(settled_slide(*control, 0));
        control->next_slide();
        seen[i].push_back(settled_slide(*control, 1));
        control->next_slide();
        seen[i].push_back(settled_slide(*control, 2));
        control->previous_slide();
        seen[i].push_back(settled_slide(*control, 1));
    }
    // The same file again is not opened again: its show stays on slide 1.
    control->open_and_show(wide(decks.back()));
    after_same_file_again = control->current_slide(answer_timeout);
    const std::string out = test_support::captured_stdout();

    const std::vector<std::optional<int>> forward_and_back{0, 1, 2, 1};
    for (std::size_t i = 0; i < decks.size(); ++i) EXPECT_EQ(seen[i], forward_and_back) << decks[i];
    EXPECT_EQ(after_same_file_again, std::optional<int>(1));
    EXPECT_EQ(out, "");
    EXPECT_EQ(control->current_state(), slide_show_control::state::ready);

    EXPECT_FALSE(offices().empty());
    control->quit();
    EXPECT_TRUE(wait_until([&] { return offices().empty(); }, eventually))
        << offices().size() << " office processes left running";
}

TEST_F(office_show, a_damaged_file_prints_the_error_and_can_be_chosen_again) {
    // Half of a zip archive, as a broken download leaves it.
    const std::string damaged =
        folder_.write("damaged.pptx", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(300, '\x5a'));
    auto control = make_control();
    control->start();
    std::vector<std::optional<int>> seen;
    test_support::capture_stdout();
    control->next_slide();  // nothing was opened: nothing happens, nothing is said
    seen.push_back(control->current_slide(answer_timeout));
    for (int attempt = 0; attempt < 2; ++attempt) {
        control->open_and_show(wide(damaged));
        seen.push_back(control->current_slide(answer_timeout));
    }
    const std::string out = test_support::captured_stdout();
    EXPECT_EQ(seen, std::vector<std::optional<int>>(3, std::nullopt));

    // Each attempt wrote the two lines, the second one included.
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 4u) << out;
    for (int i = 0; i < 4; i += 2) {
        EXPECT_EQ(got[i].rfind("PowerPoint throws the error: ", 0), 0u) << got[i];
        EXPECT_GT(got[i].size(), std::string("PowerPoint throws the error: ").size()) << "no error text";
        EXPECT_EQ(got[i + 1].rfind("Description: ", 0), 0u) << got[i + 1];
    }

    // The control still works.
    control->open_and_show(wide(deck_));
    EXPECT_EQ(control->current_slide(answer_timeout), std::optional<int>(0));
    control->quit();
}

TEST_F(office_show, a_click_effect_takes_a_step_of_its_own) {
    // A step that changes no slide is asked for again only on a slide
    // without effects; here the first step shows the word and stays.
    const std::string deck = folder_.write("effect.fodp", office_test::slide_deck(3, true));
    auto control = make_control();
    control->start();
    control->open_and_show(wide(deck));
    ASSERT_EQ(settled_slide(*control, 0), std::optional<int>(0));
    control->next_slide();
    // The control's worker takes the asks in turn: the answer comes after
    // the step is done.
    EXPECT_EQ(control->current_slide(answer_timeout), std::optional<int>(0)) << "the effect was skipped";
    control->next_slide();
    EXPECT_EQ(settled_slide(*control, 1), std::optional<int>(1));
    control->quit();
}

// Collects the control's reports (they come on its own thread): the
// problems, and the progress (ready, opening, opened) as kind and path.
class report_log {
public:
    using step = std::pair<present::slide_report::kind, std::wstring>;
    present::slide_show::reporter sink() {
        return [this](const present::slide_report& r) {
            std::lock_guard lock(mutex_);
            reports_.push_back(r);
        };
    }
    std::vector<present::slide_report> reports() {
        std::lock_guard lock(mutex_);
        std::vector<present::slide_report> problems;
        for (const auto& r : reports_)
            if (r.problem()) problems.push_back(r);
        return problems;
    }
    std::vector<step> progress() {
        std::lock_guard lock(mutex_);
        std::vector<step> steps;
        for (const auto& r : reports_)
            if (!r.problem()) steps.emplace_back(r.what, r.path);
        return steps;
    }

private:
    std::mutex mutex_;
    std::vector<present::slide_report> reports_;
};

TEST_F(office_show, the_status_follows_turns_a_click_on_the_show_and_its_end) {
    auto control = make_control();
    EXPECT_EQ(control->status(), present::show_status{});
    control->start();
    control->open_and_show(wide(deck_));
    ASSERT_EQ(control->current_slide(answer_timeout), std::optional<int>(0));
    // The status tells what the show itself tells (the show may drop a step
    // asked for while it still enters a slide, so the show is the measure).
    const auto follows_the_show = [&] {
        const auto slide = control->current_slide(answer_timeout);
        return slide && control->status() == present::show_status{true, *slide + 1, 3};
    };
    EXPECT_TRUE(wait_until(follows_the_show, eventually));
    control->next_slide();
    EXPECT_TRUE(wait_until(follows_the_show, eventually));
    const int before = control->status().slide;
    // A click on the show itself, not through the control, turns it too;
    // the control sees it (it looks about twice a second), and the show's
    // end by its own Esc key.
    if (before < 3 && std::system("command -v xdotool >/dev/null 2>&1") == 0) {
        ASSERT_EQ(std::system("xdotool mousemove --sync 300 300 click 1"), 0);
        EXPECT_TRUE(wait_until([&] { return control->status().slide == before + 1; }, eventually));
        EXPECT_TRUE(wait_until(follows_the_show, eventually));
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        EXPECT_TRUE(wait_until([&] { return control->status() == present::show_status{}; }, eventually))
            << "the show ended";
    }
    control->quit();
}

TEST_F(office_show, an_office_that_dies_is_restarted_once_and_a_second_death_within_a_minute_ends_slide_control) {
    report_log log;
    auto control = make_control();
    control->set_reporter(log.sink());
    control->start();
    control->open_and_show(wide(deck_));
    ASSERT_EQ(control->current_slide(answer_timeout), std::optional<int>(0));

    // First death: a new office comes up by itself, and the same deck opens
    // and turns again.
    test_support::capture_stdout();
    const auto first = offices();
    for (pid_t pid : first) ::kill(pid, SIGKILL);
    EXPECT_TRUE(wait_until(
        [&] {
            const auto now = offices();
            return !now.empty() && now != first && control->current_state() == slide_show_control::state::ready;
        },
        answer_timeout));
    control->next_slide();  // nothing is open in the new office: nothing happens
    control->open_and_show(wide(deck_));
    EXPECT_EQ(settled_slide(*control, 0), std::optional<int>(0));
    // A step asked for the moment a show starts is now and then lost on a
    // busy machine (1 run in 10 here, in a new office as in the first one);
    // this test is about the restart, so the show gets a moment first.
    std::this_thread::sleep_for(1s);
    control->next_slide();
    EXPECT_EQ(settled_slide(*control, 1), std::optional<int>(1));
    EXPECT_FALSE(control->unavailable());
    EXPECT_TRUE(log.reports().empty()) << "the restart was not quiet";

    // Second death within the minute: slide control ends and says so.
    for (pid_t pid : offices()) ::kill(pid, SIGKILL);
    EXPECT_TRUE(wait_until([&] { return control->unavailable(); }, eventually));
    control->next_slide();
    control->open_and_show(wide(folder_.file("other.odp")));
    const auto slide = control->current_slide(answer_timeout);
    const std::string out = test_support::captured_stdout();
    EXPECT_EQ(out,
              "slide show: the presentation program ended, starting it again\n"
              "slide show: the presentation program ended, slide control is unavailable\n");
    EXPECT_EQ(slide, std::nullopt);
    const auto reports = log.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, present::slide_report::kind::unavailable);
    EXPECT_EQ(reports[0].reason, "the presentation program stopped twice within a minute");
    // The window's status line follows these: the quiet restart made the
    // office ready again, and the deck was opened in each office.
    using kind = present::slide_report::kind;
    const std::vector<report_log::step> progress{{kind::ready, L""},           {kind::opening, wide(deck_)},
                                                 {kind::opened, wide(deck_)},  {kind::ready, L""},
                                                 {kind::opening, wide(deck_)}, {kind::opened, wide(deck_)}};
    EXPECT_EQ(log.progress(), progress);
    control->quit();
    EXPECT_TRUE(offices().empty());
}

TEST_F(office_show, a_file_that_cannot_be_opened_is_reported_with_a_reason_a_teacher_understands) {
    const std::string office =
        (std::filesystem::path(platform::default_office_program()).parent_path() / "soffice").string();
    const std::string locked = folder_.file("locked.odp");
    ASSERT_TRUE(office_test::password_protected_copy(office, deck_, locked, "secret", folder_.file("convert-profile")))
        << "the office could not make the protected deck";
    const std::string unreadable = folder_.write("unreadable.odp", office_test::three_slide_deck());
    ::chmod(unreadable.c_str(), 0);
    const bool can_read_anyway = ::access(unreadable.c_str(), R_OK) == 0;  // root reads everything
    struct file_case {
        std::string path;
        std::string reason;
    };
    std::vector<file_case> cases{
        {locked, "the file is protected by a password"},
        {folder_.write("damaged.pptx", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(300, '\x5a')),
         "the file is damaged or in a format that cannot be read"},
        {folder_.write("noise.odp", std::string(4000, '\x01')),
         "the file is damaged or in a format that cannot be read"},
        {folder_.file("gone.pptx"), "the file is not there (moved, renamed or deleted?)"},
    };
    if (!can_read_anyway) cases.push_back({unreadable, "you are not allowed to read the file"});

    report_log log;
    auto control = make_control();
    control->set_reporter(log.sink());
    control->start();
    test_support::capture_stdout();
    for (const auto& c : cases) {
        control->open_and_show(wide(c.path));
        EXPECT_EQ(control->current_slide(answer_timeout), std::nullopt) << c.path;
    }
    const std::string out = test_support::captured_stdout();
    const auto reports = log.reports();
    ASSERT_EQ(reports.size(), cases.size()) << out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(reports[i].what, present::slide_report::kind::open_failed);
        EXPECT_EQ(reports[i].path, wide(cases[i].path));
        EXPECT_EQ(reports[i].reason, cases[i].reason);
    }
    // Each was being opened, and none was shown.
    const auto progress = log.progress();
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                            [](const auto& p) { return p.first == present::slide_report::kind::opening; }),
              static_cast<long>(cases.size()));
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                            [](const auto& p) { return p.first == present::slide_report::kind::opened; }),
              0);
    // Every failure kept its two log lines.
    EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), 2 * cases.size()) << out;

    // The control still works.
    control->open_and_show(wide(deck_));
    EXPECT_EQ(control->current_slide(answer_timeout), std::optional<int>(0));
    EXPECT_EQ(log.reports().size(), cases.size());
    control->quit();
}

TEST_F(office_show, closing_while_the_office_starts_leaves_nothing_running) {
    auto control = make_control();
    test_support::capture_stdout();
    control->start();
    control->open_and_show(wide(deck_));
    // The office process exists by now, far from answering.
    wait_until([&] { return !offices().empty(); }, eventually);
    control->quit();
    const std::string out = test_support::captured_stdout();
    EXPECT_TRUE(wait_until([&] { return offices().empty(); }, eventually))
        << offices().size() << " office processes left running";
    EXPECT_EQ(out, "");
}

// Reads field `n` (1-based, after the command's name) of /proc/<pid>/stat.
long proc_stat_field(pid_t pid, int n) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= n && rest >> field; ++i) {
    }
    return std::atol(field.c_str());
}

// The environment variable `name` of process `pid` ("" when unset).
std::string proc_environment(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream vars(env);
    for (std::string v; std::getline(vars, v, '\0');)
        if (v.rfind(name + "=", 0) == 0) return v.substr(name.size() + 1);
    return "";
}

// Under the C locale (plain ASCII) a deck whose name holds letters outside
// ASCII still opens: file names are UTF-8 whatever the locale. And the
// office does not inherit the program's raised priority.
TEST_F(office_show, a_non_ascii_name_opens_under_the_c_locale_and_the_office_runs_at_normal_priority) {
    struct saved_variable {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<saved_variable> saved;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    ::setenv("LC_ALL", "C", 1);
    ::setenv("LANG", "C", 1);
    ::unsetenv("LC_CTYPE");
    // As the window does at start; the control's thread, made afterwards,
    // inherits it (refused without the right to, then both are the same).
    const int normal = platform::normal_priority();
    const bool raised = platform::raise_priority(normal - 5);

    const std::string deck =
        folder_.write("Le\xc3\xa7on d'\xc3\xa9t\xc3\xa9 \xe2\x80\x93 \xd0\xa3\xd1\x80\xd0\xbe\xd0\xba.fodp",
                      office_test::three_slide_deck());
    const std::wstring wide_deck =
        wide(folder_.folder()) + L"Le\u00e7on d'\u00e9t\u00e9 \u2013 \u0423\u0440\u043e\u043a.fodp";
    auto control = make_control();
    control->start();
    test_support::capture_stdout();
    control->open_and_show(wide_deck);
    const auto slide = control->current_slide(answer_timeout);
    const std::string out = test_support::captured_stdout();
    const auto office = offices();

    ::setpriority(PRIO_PROCESS, 0, normal);
    for (const auto& v : saved) {
        if (v.value) {
            ::setenv(v.name, v.value->c_str(), 1);
        } else {
            ::unsetenv(v.name);
        }
    }
    EXPECT_EQ(slide, std::optional<int>(0)) << out;
    EXPECT_EQ(out, "");
    ASSERT_FALSE(office.empty());
    for (pid_t pid : office) {
        EXPECT_EQ(proc_stat_field(pid, 19), normal) << "the office's nice value";
        EXPECT_EQ(proc_environment(pid, "LC_CTYPE"), "C.UTF-8");
    }
    if (!raised) std::printf("(the priority could not be raised here: the priority check proves nothing)\n");
    control->quit();
}

// Without a usable office the control only reports itself unavailable.
TEST(slide_show_without_office, reports_unavailable_and_ignores_every_call) {
    struct no_office_case {
        const char* name;
        std::string program;
    };
    const std::vector<no_office_case> cases{
        {"office program missing", "/nonexistent/lessonmate/soffice"},
        {"office program ends at once", "/bin/false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        office_test::temp_folder folder;
        const std::string deck = folder.write("deck.fodp", office_test::three_slide_deck());
        platform::impress_options options;
        options.office_program = c.program;
        options.profile_folder = folder.file("profile");
        slide_show_control control(platform::make_impress_program(options));
        EXPECT_FALSE(control.unavailable());
        control.start();
        ASSERT_TRUE(wait_until([&] { return control.unavailable(); }, eventually));

        test_support::capture_stdout();
        control.open_and_show(wide(deck));
        control.next_slide();
        control.previous_slide();
        const auto slide = control.current_slide(answer_timeout);
        EXPECT_EQ(test_support::captured_stdout(), "");
        EXPECT_EQ(slide, std::nullopt);
        control.quit();
    }
}

}  // namespace
