// Google Benchmark figures of the parts the end-to-end figures are made of:
// the picture converter (one swscale pass into the shown 32-bit rows, at the
// picture's own size and scaled to the window's video area), a conversion
// context alone, the video surface's cairo paint of one picture onto the
// window's video area,
// and one command word's way through the listener's batch handling, the
// adapter's queue and the hub's dispatch (what one pump tick does per word).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>
#include <memory>

#include "core/message_adapter.h"
#include "core/message_handler.h"
#include "core/message_hub.h"
#include "remote/command_server.h"
#include "ui/main/video_surface.h"
#include "video/picture_converter.h"
#include "video/video_frame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

struct frame_free {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using frame_ptr = std::unique_ptr<AVFrame, frame_free>;

// A yuv420p picture with a smooth pattern (the converter's cost does not
// depend on the content).
frame_ptr make_yuv_picture(int width, int height) {
    frame_ptr f(av_frame_alloc());
    f->width = width;
    f->height = height;
    f->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(f.get(), 32) < 0) return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(16 + (x + y) % 220);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < height / 2; ++y)
            std::memset(f->data[p] + y * f->linesize[p], 100 + 30 * p, static_cast<std::size_t>(width / 2));
    return f;
}

void picture_sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

// Arguments: picture width, height, and the size it is painted at (0: unknown);
// the converter halves the picture while it stays at least that large.
void BM_picture_converter_convert(benchmark::State& state) {
    const frame_ptr picture = make_yuv_picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    picture_converter converter;
    for (auto _ : state) {
        // The shown picture is let go of at once, as the surface does with all
        // but the newest: the converter reuses it.
        std::shared_ptr<const video_frame> shown;
        if (converter.convert(*picture, shown, static_cast<int>(state.range(2)), static_cast<int>(state.range(3))) !=
            picture_converter::outcome::converted)
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(shown);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_picture_converter_convert)
    ->Args({1280, 720, 0, 0})
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 811, 437})
    ->Args({1920, 1080, 1730, 830})
    ->Unit(benchmark::kMillisecond);

void BM_conversion_context_make_and_free(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    for (auto _ : state) {
        SwsContext* s =
            sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(s);
        sws_freeContext(s);
    }
}
BENCHMARK(BM_conversion_context_make_and_free)->Apply(picture_sizes);

// The video area of the main window at its smallest size is about 740 x 350;
// at a full-HD screen's maximised window about 1730 x 830.
void BM_paint_video_picture(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int area_w = static_cast<int>(state.range(2)), area_h = static_cast<int>(state.range(3));
    video_frame picture;
    picture.width = w;
    picture.height = h;
    picture.stride = w;
    picture.pixels.assign(static_cast<std::size_t>(w) * h, 0x336699);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, area_w, area_h);
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        paint_video_picture(cr, picture, area_w, area_h);
        cairo_surface_flush(target);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_paint_video_picture)
    ->Args({811, 437, 811, 437})
    ->Args({1730, 830, 1730, 830})
    ->Args({1280, 720, 740, 350})
    ->Args({1920, 1080, 740, 350})
    ->Args({1920, 1080, 1730, 830})
    ->Unit(benchmark::kMillisecond);

class counting_handler final : public MessageHandler {
public:
    counting_handler() { subscribe(adapter_msg::next_page); }
    int handle(const handler_message&) override { return ++count; }
    long count = 0;
};

void BM_command_word_to_handler(benchmark::State& state) {
    message_adapter& adapter = *message_adapter::get_instance();
    counting_handler handler;
    static constexpr char word[] = "nextpage";
    int id = 0;
    base_value record;
    for (auto _ : state) {
        handle_command_batch(word, sizeof word - 1, adapter);
        while (adapter.get_message(id, record)) message_hub::get_instance().dispatch({id, record});
    }
    if (handler.count != static_cast<long>(state.iterations())) state.SkipWithError("a word was lost");
}
BENCHMARK(BM_command_word_to_handler);

}  // namespace

BENCHMARK_MAIN();
