// Where the office drops a step: the real LibreOffice Impress through this
// program's presentation layer (platform/uno), a deck of plain slides, and
// runs of steps forward in which each step is asked for a set time after the
// previous one changed the slide (impress_options::slide_entry_time, the
// spacing the layer keeps). A run of N steps that ends fewer than N slides
// on lost the difference. Each spacing gets an office of its own.
// Usage: bench_slide_steps REPORT.md [--steps N] [--runs N] [--spacings 0,10,20,...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/uno/impress_program.h"
#include "tests/present/office_test_support.h"

namespace {

struct figures {
    int spacing_ms = 0;
    int asked = 0;
    int lost = 0;
    int runs_with_loss = 0;
    std::vector<double> step_ms;  // the layer's next() call, index change and spacing included
    int unmoved = 0;              // steps after which the slide index had not changed
    std::string failure;
};

std::vector<int> parse_list(const std::string& text) {
    std::vector<int> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::atoi(item.c_str()));
    return values;
}

figures measure(const std::string& deck, const std::string& profile, int spacing_ms, int steps, int runs) {
    figures f;
    f.spacing_ms = spacing_ms;
    platform::impress_options options;
    options.profile_folder = profile;
    options.slide_entry_time = std::chrono::milliseconds(spacing_ms);
    auto program = platform::make_impress_program(options);
    try {
        program->create();
        auto shown = program->open(deck, present::open_options{});
        shown->run_show(true);
        auto view = shown->show_view();
        for (int r = 0; r < runs; ++r) {
            const int from = view->current_slide();
            for (int i = 0; i < steps; ++i) {
                const int before = view->current_slide();
                const double t0 = bench::now_ms();
                view->next();
                f.step_ms.push_back(bench::now_ms() - t0);
                if (view->current_slide() == before) {
                    ++f.unmoved;
                    bench::note("spacing %d ms, run %d: step %d did not change the slide within the layer's wait",
                                spacing_ms, r + 1, i + 1);
                }
            }
            // Whatever the show still carries out has long been done by then.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            const int moved = view->current_slide() - from;
            f.asked += steps;
            f.lost += steps - moved;
            if (moved != steps) ++f.runs_with_loss;
            bench::note("spacing %d ms, run %d: %d of %d steps taken", spacing_ms, r + 1, moved, steps);
        }
    } catch (const present::automation_error& e) {
        f.failure = e.text() + " (" + e.description() + ")";
        bench::note("spacing %d ms: %s", spacing_ms, f.failure.c_str());
    }
    program->quit();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s REPORT.md [--steps N] [--runs N] [--spacings 0,10,20,...]\n", argv[0]);
        return 2;
    }
    const std::string report = argv[1];
    int steps = 8;
    int runs = 3;
    std::vector<int> spacings = {0, 10, 20, 30, 50, 75, 100, 200};
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--steps") {
            steps = std::atoi(argv[i + 1]);
        } else if (a == "--runs") {
            runs = std::atoi(argv[i + 1]);
        } else if (a == "--spacings") {
            spacings = parse_list(argv[i + 1]);
        }
    }
    if (!platform::impress_supported()) {
        std::fprintf(stderr, "built without LibreOffice support\n");
        return 1;
    }

    office_test::temp_folder home;
    const std::string deck =
        home.write("deck.fodp", office_test::slide_deck(static_cast<std::size_t>(steps * runs + 2)));
    std::vector<figures> all;
    bool ok = true;
    for (int spacing : spacings) {
        all.push_back(measure(deck, home.file("profile-" + std::to_string(spacing)) + "/", spacing, steps, runs));
        ok = ok && all.back().failure.empty();
    }

    std::string s;
    s += "## Where the office drops a step\n\n";
    s += "LibreOffice Impress through the program's own presentation layer (the office started with a private "
         "profile, a deck of " +
         std::to_string(steps * runs + 2) +
         " plain slides of alternating colours, its show full screen under Xvfb). Each run asks for " +
         std::to_string(steps) +
         " steps forward in a row; each step goes to the office at once after the previous "
         "one, which returned once the show's slide index had changed and then waited the spacing. A run that "
         "ends fewer slides on lost the difference. *Step ms*: one call of the layer's step, spacing included.\n\n";
    s += "| spacing after a slide change ms | steps asked | steps lost | runs with a loss | step ms p50 | step ms max "
         "|\n";
    s += "|---|---|---|---|---|---|\n";
    for (const figures& f : all) {
        s += "| " + std::to_string(f.spacing_ms) + " | " + std::to_string(f.asked) + " | " +
             (f.failure.empty() ? std::to_string(f.lost) : "failed: " + f.failure) + " | " +
             std::to_string(f.runs_with_loss) + " | " + bench::fixed(bench::median(f.step_ms)) + " | " +
             bench::fixed(bench::percentile(f.step_ms, 1.0)) + " |\n";
    }
    s += "\n";
    bench::append_report(report, s);
    std::fputs(s.c_str(), stderr);
    return ok ? 0 : 1;
}
