#include "video/stream_decoder.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "video/picture_converter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

namespace {

struct input_close {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct decoder_free {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct frame_free {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_free {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct dictionary_free {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using clock = std::chrono::steady_clock;

// What FFmpeg's interrupt callback looks at: the stop flag, and the time by
// which the next packet must have come.
struct interrupt_state {
    const std::atomic<std::uint8_t>* stop;
    clock::time_point deadline;
    bool timed_out = false;

    void packet_arrived() { deadline = clock::now() + kStreamSilenceLimit; }
};

// FFmpeg calls this while it waits inside a blocking call (connect, read,
// poll); non-zero makes that call give up, so a stop never waits for the
// network and a silent stream ends. Called on the decoding thread only.
int interrupt_requested(void* opaque) {
    auto* state = static_cast<interrupt_state*>(opaque);
    if (state->stop->load(std::memory_order_acquire) != 0) return 1;
    if (clock::now() > state->deadline) state->timed_out = true;
    return state->timed_out ? 1 : 0;
}

// Opens `url` as RTSP (no probing for the format) with only the stream
// protocols allowed; null on failure. When the stream information must be
// read after all, it reads little: a live source keeps sending.
std::unique_ptr<AVFormatContext, input_close> open_input(const std::string& url, interrupt_state& interrupt) {
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return nullptr;
    ctx->interrupt_callback.callback = &interrupt_requested;
    ctx->interrupt_callback.opaque = &interrupt;
    AVDictionary* raw_options = nullptr;
    av_dict_set(&raw_options, "protocol_whitelist", stream_protocols, 0);
    av_dict_set(&raw_options, "format_whitelist", "rtsp", 0);
    av_dict_set(&raw_options, "probesize", "32768", 0);
    av_dict_set(&raw_options, "analyzeduration", "200000", 0);  // microseconds
    // avformat_open_input frees the context itself when it fails, and hands
    // back in the dictionary the options it did not use.
    const int rc = avformat_open_input(&ctx, url.c_str(), av_find_input_format("rtsp"), &raw_options);
    const std::unique_ptr<AVDictionary, dictionary_free> options(raw_options);
    if (rc < 0) return nullptr;
    return std::unique_ptr<AVFormatContext, input_close>(ctx);
}

bool starts_with_scheme(std::string_view text, std::string_view scheme) {
    if (text.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
    return true;
}

}  // namespace

std::string stream_address(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    for (std::string_view scheme : {std::string_view("rtsp://"), std::string_view("rtsps://")}) {
        if (!starts_with_scheme(text, scheme)) continue;
        // FFmpeg compares the scheme case-sensitively when it picks plain TCP or
        // TLS underneath: "RTSPS://" must not go out unencrypted.
        std::string address(text);
        std::transform(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(scheme.size()), address.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return address;
    }
    return {};
}

int decode_stream(const std::string& url, const std::atomic<std::uint8_t>& stop, frame_sink& sink,
                  const failure_report& report) {
    static std::once_flag network_ready;
    std::call_once(network_ready, [] { avformat_network_init(); });
    interrupt_state interrupt{&stop, clock::now() + kStreamSilenceLimit};
    const auto stopped = [&stop] { return stop.load(std::memory_order_acquire) != 0; };
    // A step that fails because a stop interrupted it is no failure: the
    // stream ended as asked, and nothing is shown. One that failed because the
    // stream stayed silent says so instead of its own text.
    const auto fail = [&](const char* message) {
        if (stopped()) return 0;
        if (interrupt.timed_out) message = stream_message::silent;
        if (message) report(message);
        return -1;
    };

    const std::string address = stream_address(url);
    if (address.empty()) return fail(stream_message::open_failed);
    const auto input = open_input(address, interrupt);
    if (!input) return fail(stream_message::open_failed);
    // The SDP names each stream's codec and, for H.264 and H.265, its
    // parameter sets; the decoder learns the picture size and format from the
    // first pictures. Only a stream whose codec the SDP leaves open needs
    // FFmpeg's stream analysis, which would otherwise hold the first picture
    // back by its default five seconds of probing (about a second here).
    bool described = true;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_id == AV_CODEC_ID_NONE) described = false;
    if (!described && avformat_find_stream_info(input.get(), nullptr) < 0) return fail(nullptr);

    int video = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            video = static_cast<int>(i);
            break;
        }
    }
    if (video < 0) return fail(stream_message::no_video_stream);
    // Packets of the other streams are not even handed over.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != video) input->streams[i]->discard = AVDISCARD_ALL;

    const AVCodecParameters* parameters = input->streams[video]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return fail(stream_message::no_decoder);
    const std::unique_ptr<AVCodecContext, decoder_free> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0)
        return fail(stream_message::decoder_not_opened);
    // One decoding thread per stream (FFmpeg's own default for a library
    // user): frame threads would each hold back a picture.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return fail(stream_message::decoder_not_opened);

    av_dump_format(input.get(), 0, address.c_str(), 0);

    const std::unique_ptr<AVFrame, frame_free> picture(av_frame_alloc());
    const std::unique_ptr<AVPacket, packet_free> packet(av_packet_alloc());
    // The picture size may be unknown until the first picture is decoded; the
    // converter sizes everything from each picture itself.
    picture_converter converter;
    if (!picture || !packet) return fail(stream_message::no_picture_memory);

    while (!stopped()) {
        if (av_read_frame(input.get(), packet.get()) < 0) {
            // End of stream or read error; a silent stream is reported.
            return interrupt.timed_out ? fail(stream_message::silent) : 0;
        }
        interrupt.packet_arrived();
        if (packet->stream_index != video) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0) continue;  // a damaged packet gives no picture; the next one may
        while (!stopped() && avcodec_receive_frame(decoder.get(), picture.get()) == 0) {
            std::shared_ptr<const video_frame> shown;
            // No larger than needed for the size it is shown at (halved while it
            // stays at least as large); the paint stretches it the rest of the way.
            const frame_sink::size size = sink.shown_size();
            const auto outcome = converter.convert(*picture, shown, size.width, size.height);
            av_frame_unref(picture.get());
            if (outcome == picture_converter::outcome::no_conversion) return fail(stream_message::no_conversion);
            if (outcome == picture_converter::outcome::no_memory) return fail(stream_message::no_picture_memory);
            sink.present(std::move(shown));
        }
    }
    return 0;
}
