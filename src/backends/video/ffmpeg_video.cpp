// SPDX-License-Identifier: MIT
// Videos through FFmpeg's libraries: H.264 and AAC in MP4, VP9 and Opus in
// WebM, and GIF in the game's own colours, without sound.
//
// MP4 and WebM pictures are enlarged as the window shows them (the sharp
// scaler), then turned into YUV by libswscale, only where rows changed; the
// encoders work on several threads. A GIF keeps the colour
// indices: whole pixels repeated, the palette as the game sets it (a frame
// whose palette differs carries its own), and only the frames where the
// picture changed, each shown until the next.
#include "backends/video/ffmpeg_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "backends/video/yuv_converter.h"
#include "platform/crt_look.h"
#include "platform/png_image.h"
#include "platform/sharp_scaler.h"
#include "platform/translate.h"
#include "platform/voice.h"

namespace tumbrill {
namespace {

constexpr int LOGICAL_HEIGHT = 240;  // the picture's 200 rows at 4:3
constexpr int GIF_TICKS_PER_SECOND = 100;
// Browsers show a GIF frame shorter than this as a long one.
constexpr int64_t GIF_SHORTEST_FRAME = 2;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FreeFormat {
    void operator()(AVFormatContext* format) const {
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
struct FreeCodec {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, FreeCodec>;

// VP9's threads: a fixed number, as its output depends on it, so that the
// same run writes the same file on every machine. x264 takes as many as the
// machine has cores (its file is the same for the same run on one machine).
constexpr const char* VP9_THREADS = "8";

// What each format is made of: its muxer, its encoders and their settings.
struct Encoding {
    const char* muxer;
    const char* videoEncoder;
    const char* audioEncoder;  // nullptr: no sound
    std::vector<std::pair<const char*, const char*>> videoSettings;
    int64_t audioBitRate;
};

const Encoding& encodingOf(VideoFormat format) {
    static const Encoding mp4{"mp4", "libx264", "aac", {{"preset", "veryfast"}, {"crf", "18"}}, 128000};
    static const Encoding webm{"webm",
                               "libvpx-vp9",
                               "libopus",
                               {{"deadline", "realtime"},
                                {"cpu-used", "8"},
                                {"crf", "30"},
                                {"b", "0"},
                                {"row-mt", "1"},
                                {"threads", VP9_THREADS}},
                               96000};
    static const Encoding gif{"gif", "gif", nullptr, {}, 0};
    switch (format) {
        case VideoFormat::Mp4: return mp4;
        case VideoFormat::Webm: return webm;
        case VideoFormat::Gif: break;
    }
    return gif;
}

// The palette as 32-bit colours with full alpha, as both the sharp scaler
// and FFmpeg's PAL8 frames take them.
std::array<uint32_t, PALETTE_SIZE> coloursOf(const VideoMemory& video) {
    std::array<uint32_t, PALETTE_SIZE> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        const Rgb6& c = video.palette[i];
        colours[i] = 0xFF000000u | uint32_t{expandColour(c.red)} << 16 | uint32_t{expandColour(c.green)} << 8 |
                     expandColour(c.blue);
    }
    return colours;
}

bool samePicture(const VideoMemory& a, const VideoMemory& b) {
    return a.pixels == b.pixels &&
           std::memcmp(a.palette.data(), b.palette.data(), sizeof(Rgb6) * a.palette.size()) == 0;
}

class FfmpegVideo : public VideoEncoder {
public:
    FfmpegVideo(const std::string& path, VideoFormat format, int scale, bool crt, OutputReport& report);
    ~FfmpegVideo() override = default;

    void picture(const VideoMemory& video) override;
    void sound(std::span<const int16_t> samples) override;
    void finish() override;

private:
    struct Stream {
        CodecPtr codec;
        AVStream* stream = nullptr;
    };
    [[noreturn]] void refuse(const std::string& reason) const;
    Stream addStream(const char* encoderName, const std::vector<std::pair<const char*, const char*>>& settings,
                     const std::function<void(AVCodecContext&, const AVCodec&)>& setUp);
    FramePtr newFrame(const std::function<void(AVFrame&)>& setUp);
    void encode(Stream& stream, AVFrame* frame, int64_t duration = 0);
    void check(int code);
    void encodeRgb(const VideoMemory& video);
    void encodeGifFrame(int64_t end);
    void encodeSound(size_t first, size_t count);

    std::string path_;
    OutputReport& report_;
    bool gif_;
    bool failed_ = false;
    bool finished_ = false;
    int width_, height_;
    std::unique_ptr<AVFormatContext, FreeFormat> format_;
    Stream video_, audio_;
    std::unique_ptr<AVPacket, FreePacket> packet_;
    FramePtr frame_;
    int64_t frames_ = 0;  // pictures given, 60 a second

    // MP4 and WebM: the picture enlarged, and what it was made from.
    std::unique_ptr<SharpScaler> scaler_;
    std::optional<CrtLook> look_;  // the CRT look over the enlarged picture
    std::unique_ptr<YuvConverter> toYuv_;
    VideoMemory shown_;
    bool shownAny_ = false;

    // GIF: the changed picture not yet written, from when it shows.
    std::vector<int> sourceRow_;  // of each output row
    VideoMemory pending_;
    int64_t pendingFrom_ = -1;  // in hundredths; -1: none
    // FFmpeg's GIF encoder writes a frame in the first frame's colours as
    // the part that changed since the frame before; after a frame with
    // colours of its own, the rest would keep those. Such a frame goes whole.
    std::array<uint32_t, PALETTE_SIZE> firstColours_{};
    bool gifStarted_ = false;
    bool lastInFirstColours_ = true;
    int64_t gifFlags_ = 0;  // the encoder's own choice of what it leaves out

    // Sound not yet encoded, and how much went out.
    std::vector<int16_t> samples_;
    int64_t samplesSent_ = 0;
    AVSampleFormat sampleFormat_ = AV_SAMPLE_FMT_S16;
    int soundFrameSize_ = 0;
};

FfmpegVideo::FfmpegVideo(const std::string& path, VideoFormat format, int scale, bool crt, OutputReport& report)
    : path_(path),
      report_(report),
      gif_(format == VideoFormat::Gif),
      width_(SCREEN_WIDTH * scale),
      height_(LOGICAL_HEIGHT * scale),
      packet_(av_packet_alloc()) {
    av_log_set_level(AV_LOG_ERROR);  // the encoders' own reports are no player's business
    const Encoding& encoding = encodingOf(format);
    AVFormatContext* context = nullptr;
    if (int code = avformat_alloc_output_context2(&context, nullptr, encoding.muxer, path.c_str()); code < 0)
        refuse(errorText(code));
    format_.reset(context);
    // The same run makes the same file: no random identifiers in WebM's
    // header, no library version in the file.
    format_->flags |= AVFMT_FLAG_BITEXACT;
    video_ = addStream(encoding.videoEncoder, encoding.videoSettings, [&](AVCodecContext& c, const AVCodec&) {
        c.width = width_;
        c.height = height_;
        c.sample_aspect_ratio = AVRational{1, 1};
        c.framerate = AVRational{FRAMES_PER_SECOND, 1};
        c.time_base = gif_ ? AVRational{1, GIF_TICKS_PER_SECOND} : AVRational{1, FRAMES_PER_SECOND};
        c.pix_fmt = gif_ ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
        if (!gif_) {
            c.colorspace = AVCOL_SPC_SMPTE170M;  // the matrix libswscale converts with
            c.color_range = AVCOL_RANGE_MPEG;
            c.gop_size = 2 * FRAMES_PER_SECOND;
        }
    });
    if (encoding.audioEncoder) {
        audio_ = addStream(encoding.audioEncoder, {}, [&](AVCodecContext& c, const AVCodec& codec) {
            c.sample_rate = Voice::SAMPLE_RATE;
            c.time_base = AVRational{1, Voice::SAMPLE_RATE};
            c.bit_rate = encoding.audioBitRate;
            av_channel_layout_default(&c.ch_layout, 1);
            c.sample_fmt = AV_SAMPLE_FMT_FLTP;
            for (const AVSampleFormat* f = codec.sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == AV_SAMPLE_FMT_S16) c.sample_fmt = AV_SAMPLE_FMT_S16;
        });
        sampleFormat_ = audio_.codec->sample_fmt;
        soundFrameSize_ = audio_.codec->frame_size > 0 ? audio_.codec->frame_size : 1024;
    }
    if (!packet_) refuse(_("out of memory"));
    if (int code = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE); code < 0) refuse(errorText(code));
    // An MP4's index is written last, at the file's start.
    if (format == VideoFormat::Mp4 && !(format_->pb->seekable & AVIO_SEEKABLE_NORMAL))
        refuse(_("an MP4 is finished back at its start, which a pipe cannot do (.webm and .gif can go to a pipe)"));
    if (int code = avformat_write_header(format_.get(), nullptr); code < 0) refuse(errorText(code));

    frame_ = newFrame([&](AVFrame& f) {
        f.format = gif_ ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
        f.width = width_;
        f.height = height_;
    });
    if (gif_) {
        for (int y = 0; y < height_; ++y) sourceRow_.push_back(y * SCREEN_HEIGHT / height_);
    } else {
        scaler_ = std::make_unique<SharpScaler>(width_, height_, LOGICAL_HEIGHT);
        if (crt) look_.emplace(scaler_->area().width, scaler_->area().height);
        toYuv_ = YuvConverter::open(width_, height_);
        if (!toYuv_) refuse(_("libswscale cannot convert the picture"));
    }
}

void FfmpegVideo::refuse(const std::string& reason) const {
    throw OutputError(fill("{1}: cannot create the video: {2}", {path_, reason}));
}

FfmpegVideo::Stream FfmpegVideo::addStream(const char* encoderName,
                                           const std::vector<std::pair<const char*, const char*>>& settings,
                                           const std::function<void(AVCodecContext&, const AVCodec&)>& setUp) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec) refuse(fill("this FFmpeg has no {1} encoder", {encoderName}));
    Stream s;
    s.codec.reset(avcodec_alloc_context3(codec));
    if (!s.codec) refuse(_("out of memory"));
    setUp(*s.codec, *codec);
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (auto [name, value] : settings) av_dict_set(&options, name, value, 0);
    int code = avcodec_open2(s.codec.get(), codec, &options);
    av_dict_free(&options);
    if (code < 0) refuse(std::string(encoderName) + ": " + errorText(code));
    s.stream = avformat_new_stream(format_.get(), nullptr);
    if (!s.stream) refuse(_("out of memory"));
    s.stream->time_base = s.codec->time_base;
    if (int c = avcodec_parameters_from_context(s.stream->codecpar, s.codec.get()); c < 0) refuse(errorText(c));
    return s;
}

FramePtr FfmpegVideo::newFrame(const std::function<void(AVFrame&)>& setUp) {
    FramePtr frame(av_frame_alloc());
    if (!frame) refuse(_("out of memory"));
    setUp(*frame);
    if (int code = av_frame_get_buffer(frame.get(), 0); code < 0) refuse(errorText(code));
    return frame;
}

// A failed write ends the video; the report tells of it (and ends a
// headless run).
void FfmpegVideo::check(int code) {
    if (code >= 0 || failed_) return;
    failed_ = true;
    report_.failed(fill("{1}: the video cannot be written: {2}", {path_, errorText(code)}));
}

// Gives the encoder a frame (nullptr: the end) and writes what comes out.
void FfmpegVideo::encode(Stream& s, AVFrame* frame, int64_t duration) {
    check(avcodec_send_frame(s.codec.get(), frame));
    while (!failed_) {
        int code = avcodec_receive_packet(s.codec.get(), packet_.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
        check(code);
        if (failed_) return;
        if (duration) packet_->duration = duration;
        av_packet_rescale_ts(packet_.get(), s.codec->time_base, s.stream->time_base);
        packet_->stream_index = s.stream->index;
        check(av_interleaved_write_frame(format_.get(), packet_.get()));
    }
}

void FfmpegVideo::picture(const VideoMemory& video) {
    if (failed_) return;
    int64_t frame = frames_++;
    if (!gif_) return encodeRgb(video);
    if (pendingFrom_ >= 0 && samePicture(video, pending_)) return;
    int64_t at = (frame * GIF_TICKS_PER_SECOND + FRAMES_PER_SECOND / 2) / FRAMES_PER_SECOND;
    // A change sooner than a GIF can show it replaces the picture waiting.
    if (pendingFrom_ >= 0 && at - pendingFrom_ >= GIF_SHORTEST_FRAME) encodeGifFrame(at);
    if (pendingFrom_ < 0) pendingFrom_ = at;
    pending_.pixels = video.pixels;
    pending_.palette = video.palette;
}

void FfmpegVideo::encodeRgb(const VideoMemory& video) {
    std::array<bool, SCREEN_HEIGHT> changedRows{};
    bool paletteChanged =
        !shownAny_ || std::memcmp(video.palette.data(), shown_.palette.data(), sizeof(Rgb6) * PALETTE_SIZE) != 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        size_t row = static_cast<size_t>(y) * SCREEN_WIDTH;
        changedRows[static_cast<size_t>(y)] =
            paletteChanged || std::memcmp(&video.pixels[row], &shown_.pixels[row], SCREEN_WIDTH) != 0;
    }
    const std::vector<RowSpan>& painted = scaler_->paint(video.pixels, coloursOf(video), changedRows, toYuv_->rgb(),
                                                         toYuv_->pitch(), look_ ? &*look_ : nullptr);
    shown_.pixels = video.pixels;
    shown_.palette = video.palette;
    shownAny_ = true;

    // A picture that did not change is the frame before once more.
    if (!painted.empty()) {
        check(av_frame_make_writable(frame_.get()));
        if (!failed_) check(toYuv_->convert(painted, *frame_));
        if (failed_) return;
    }
    frame_->pts = frames_ - 1;
    encode(video_, frame_.get());
}

// Writes the picture waiting, shown until `end` (in hundredths).
void FfmpegVideo::encodeGifFrame(int64_t end) {
    check(av_frame_make_writable(frame_.get()));
    if (failed_) return;
    std::array<uint32_t, PALETTE_SIZE> colours = coloursOf(pending_);
    std::memcpy(frame_->data[1], colours.data(), sizeof colours);
    if (!gifStarted_) {
        firstColours_ = colours;
        gifStarted_ = true;
        av_opt_get_int(video_.codec->priv_data, "gifflags", 0, &gifFlags_);
    }
    const bool inFirstColours = colours == firstColours_;
    const bool whole = inFirstColours && !lastInFirstColours_;
    if (whole) av_opt_set_int(video_.codec->priv_data, "gifflags", 0, 0);
    int scale = width_ / SCREEN_WIDTH;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* in = &pending_.pixels[static_cast<size_t>(sourceRow_[static_cast<size_t>(y)]) * SCREEN_WIDTH];
        uint8_t* out = frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0];
        for (int x = 0; x < SCREEN_WIDTH; ++x) std::memset(out + x * scale, in[x], static_cast<size_t>(scale));
    }
    frame_->pts = pendingFrom_;
    encode(video_, frame_.get(), std::max(end - pendingFrom_, GIF_SHORTEST_FRAME));
    if (whole) av_opt_set_int(video_.codec->priv_data, "gifflags", gifFlags_, 0);
    lastInFirstColours_ = inFirstColours;
    pendingFrom_ = -1;
}

void FfmpegVideo::sound(std::span<const int16_t> samples) {
    if (!audio_.codec || failed_) return;
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    const size_t size = static_cast<size_t>(soundFrameSize_);
    size_t done = 0;
    for (; done + size <= samples_.size() && !failed_; done += size) encodeSound(done, size);
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<ptrdiff_t>(done));
}

// Encodes `count` of the samples waiting, from `first` on.
void FfmpegVideo::encodeSound(size_t first, size_t count) {
    FramePtr frame;
    try {
        frame = newFrame([&](AVFrame& f) {
            f.format = sampleFormat_;
            f.nb_samples = static_cast<int>(count);
            f.sample_rate = Voice::SAMPLE_RATE;
            av_channel_layout_default(&f.ch_layout, 1);
        });
    } catch (const OutputError&) {
        return check(AVERROR(ENOMEM));
    }
    if (sampleFormat_ == AV_SAMPLE_FMT_S16) {
        std::memcpy(frame->data[0], &samples_[first], count * sizeof(int16_t));
    } else {  // one channel: planar and packed floats are laid out alike
        auto* out = reinterpret_cast<float*>(frame->data[0]);
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(samples_[first + i]) / 32768.0f;
    }
    frame->pts = samplesSent_;
    samplesSent_ += static_cast<int64_t>(count);
    encode(audio_, frame.get());
}

void FfmpegVideo::finish() {
    if (finished_) return;
    finished_ = true;
    // A run that ends before the recording's games begin (--max-seconds)
    // gave no picture, and a video of none is no video.
    if (!failed_ && frames_ == 0) {
        failed_ = true;
        report_.failed(fill("{1}: the video holds no picture: the run ended before its first", {path_}));
    }
    if (!failed_ && gif_ && pendingFrom_ >= 0) {
        // The muxer times each frame by the next; the last by this.
        int64_t end = (frames_ * GIF_TICKS_PER_SECOND + FRAMES_PER_SECOND / 2) / FRAMES_PER_SECOND;
        av_opt_set_int(format_->priv_data, "final_delay", std::max(end - pendingFrom_, GIF_SHORTEST_FRAME), 0);
        encodeGifFrame(end);
    }
    if (!failed_ && audio_.codec && !samples_.empty()) {
        // The last frame may be short where the encoder allows it, else
        // it is filled up with silence.
        size_t count = samples_.size();
        if (!(audio_.codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            samples_.resize(static_cast<size_t>(soundFrameSize_), 0);
        encodeSound(0, std::max(count, samples_.size()));
    }
    if (!failed_) encode(video_, nullptr);
    if (!failed_ && audio_.codec) encode(audio_, nullptr);
    if (!failed_) check(av_write_trailer(format_.get()));
    if (!failed_) {
        avio_flush(format_->pb);
        check(format_->pb->error);
    }
    if (!failed_) check(avio_closep(&format_->pb));
}

}  // namespace

std::unique_ptr<VideoEncoder> openFfmpegVideo(const std::string& path, VideoFormat format, int scale, bool crt,
                                              OutputReport& report) {
    return std::make_unique<FfmpegVideo>(path, format, scale, crt, report);
}

}  // namespace tumbrill
