#include "video/stream_decoder.h"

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

// FFmpeg calls this while it waits inside a blocking call (connect, read,
// poll); non-zero makes that call give up, so a stop never waits for the
// network.
int stop_requested(void* flag) {
  return static_cast<const std::atomic<std::uint8_t>*>(flag)->load(std::memory_order_acquire) != 0;
}

// Opens `url` with only the stream protocols allowed; null on failure.
std::unique_ptr<AVFormatContext, input_close> open_input(const std::string& url,
                                                         const std::atomic<std::uint8_t>& stop) {
  AVFormatContext* ctx = avformat_alloc_context();
  if (!ctx) return nullptr;
  ctx->interrupt_callback.callback = &stop_requested;
  ctx->interrupt_callback.opaque = const_cast<std::atomic<std::uint8_t>*>(&stop);
  AVDictionary* raw_options = nullptr;
  av_dict_set(&raw_options, "protocol_whitelist", stream_protocols, 0);
  // avformat_open_input frees the context itself when it fails, and hands
  // back in the dictionary the options it did not use.
  const int rc = avformat_open_input(&ctx, url.c_str(), nullptr, &raw_options);
  const std::unique_ptr<AVDictionary, dictionary_free> options(raw_options);
  if (rc < 0) return nullptr;
  return std::unique_ptr<AVFormatContext, input_close>(ctx);
}

}  // namespace

int decode_stream(const std::string& url, const std::atomic<std::uint8_t>& stop, frame_sink& sink,
                  const failure_report& report) {
  static std::once_flag network_ready;
  std::call_once(network_ready, [] { avformat_network_init(); });
  const auto stopped = [&stop] { return stop.load(std::memory_order_acquire) != 0; };
  // A step that fails because a stop interrupted it is no failure: the
  // stream ended as asked, and nothing is shown.
  const auto fail = [&](const char* message) {
    if (stopped()) return 0;
    if (message) report(message);
    return -1;
  };

  const auto input = open_input(url, stop);
  if (!input) return fail(stream_message::open_failed);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return fail(nullptr);

  int video = -1;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      video = static_cast<int>(i);
      break;
    }
  }
  if (video < 0) return fail(stream_message::no_video_stream);

  const AVCodecParameters* parameters = input->streams[video]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) return fail(stream_message::no_decoder);
  const std::unique_ptr<AVCodecContext, decoder_free> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return fail(stream_message::decoder_not_opened);

  av_dump_format(input.get(), 0, url.c_str(), 0);

  const std::unique_ptr<AVFrame, frame_free> picture(av_frame_alloc());
  const std::unique_ptr<AVPacket, packet_free> packet(av_packet_alloc());
  picture_converter converter;
  if (!picture || !packet || !converter.reserve(decoder->width, decoder->height))
    return fail(stream_message::no_picture_memory);

  while (!stopped()) {
    if (av_read_frame(input.get(), packet.get()) < 0) break;  // end of stream or read error
    if (packet->stream_index != video) {
      av_packet_unref(packet.get());
      continue;
    }
    const int sent = avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    if (sent < 0) continue;  // a damaged packet gives no picture; the next one may
    while (!stopped() && avcodec_receive_frame(decoder.get(), picture.get()) == 0) {
      std::shared_ptr<const video_frame> shown;
      const auto outcome = converter.convert(*picture, shown);
      av_frame_unref(picture.get());
      if (outcome == picture_converter::outcome::no_conversion) return fail(stream_message::no_conversion);
      if (outcome == picture_converter::outcome::no_memory) return fail(stream_message::no_picture_memory);
      sink.present(std::move(shown));
    }
  }
  return 0;
}
