/*
 * Plays movies through FFmpeg, whose libraries are opened with dlopen and called through the table
 * `ff`, so no holder, codec or scaler may exist before LoadFfmpeg has succeeded. A decoder reads
 * its file twice: Impl holds the reading for pictures and Sound one for the samples, each with its
 * own position. Both pull data the same way: ask the codec for a frame, feed it another packet
 * when it wants one, and drain it once the file ends. Pictures then pass through the scaler into
 * RGBA, samples through the resampler into 16-bit PCM. The library state and the held log lines
 * are shared by all decoders, each behind its own mutex.
 */
#include "common/video/MovieDecoder.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "common/core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace nf {

namespace {

// FFmpeg is opened only when the first movie plays: its libraries (and the hundred-odd libraries they pull
// in) would otherwise load with the game and slow every start. The names carry the major versions of the
// headers the game was built against, so a library of another version is never mixed in.
#define NF_SONAME(name, major) "lib" name ".so." NF_STRINGIFY(major)
// Two steps, because # does not expand its argument: the first macro turns a version constant into
// its number, the second puts that in quotes. With a major version of 59, the name for avutil
// becomes "libavutil.so.59".
#define NF_STRINGIFY(x) NF_STRINGIFY2(x)
#define NF_STRINGIFY2(x) #x
// Indexes both kLibraryNames and the handles in LoadFfmpeg, so the two orders must match;
// kLibraryCount has to stay last.
enum LibraryIndex { kAvUtil, kSwResample, kSwScale, kAvCodec, kAvFormat, kLibraryCount };
// In the order they depend on each other.
const char* const kLibraryNames[kLibraryCount] = {
    NF_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),     NF_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    NF_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),   NF_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    NF_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

// One list expanded twice: to declare the pointers in FfmpegApi and to look them up in LoadFfmpeg.
// A function called through `ff` needs its line here, with the library that exports it.
#define NF_FFMPEG_FUNCTIONS(X)                 \
    X(kAvUtil, av_channel_layout_copy)         \
    X(kAvUtil, av_channel_layout_default)      \
    X(kAvUtil, av_channel_layout_uninit)       \
    X(kAvFormat, av_find_best_stream)          \
    X(kAvUtil, av_frame_alloc)                 \
    X(kAvUtil, av_frame_free)                  \
    X(kAvUtil, av_frame_unref)                 \
    X(kAvUtil, av_get_pix_fmt_name)            \
    X(kAvFormat, av_guess_frame_rate)          \
    X(kAvFormat, av_guess_sample_aspect_ratio) \
    X(kAvUtil, av_log_format_line2)            \
    X(kAvUtil, av_log_set_callback)            \
    X(kAvCodec, av_packet_alloc)               \
    X(kAvCodec, av_packet_free)                \
    X(kAvCodec, av_packet_unref)               \
    X(kAvFormat, av_read_frame)                \
    X(kAvUtil, av_strerror)                    \
    X(kAvCodec, avcodec_alloc_context3)        \
    X(kAvCodec, avcodec_find_decoder)          \
    X(kAvCodec, avcodec_free_context)          \
    X(kAvCodec, avcodec_get_name)              \
    X(kAvCodec, avcodec_open2)                 \
    X(kAvCodec, avcodec_parameters_to_context) \
    X(kAvCodec, avcodec_receive_frame)         \
    X(kAvCodec, avcodec_send_packet)           \
    X(kAvFormat, avformat_close_input)         \
    X(kAvFormat, avformat_find_stream_info)    \
    X(kAvFormat, avformat_open_input)          \
    X(kSwResample, swr_alloc_set_opts2)        \
    X(kSwResample, swr_convert)                \
    X(kSwResample, swr_free)                   \
    X(kSwResample, swr_get_out_samples)        \
    X(kSwResample, swr_init)                   \
    X(kSwScale, sws_freeContext)               \
    X(kSwScale, sws_getCachedContext)          \
    X(kSwScale, sws_getCoefficients)           \
    X(kSwScale, sws_scale)                     \
    X(kSwScale, sws_setColorspaceDetails)

struct FfmpegApi {
// The type comes from FFmpeg's own header, so a call through the pointer is checked like a direct
// one. decltype does not evaluate its operand, so naming the function here does not make the game
// link to it.
#define NF_DECLARE(library, function) decltype(&::function) function = nullptr;
    NF_FFMPEG_FUNCTIONS(NF_DECLARE)
#undef NF_DECLARE
};

// The functions of the libraries loaded last; tables are never freed, so a decoder that is still running
// keeps working whatever happens to the loading afterwards.
const FfmpegApi* ff = nullptr;

// What is known about loading, guarded by the mutex. `tried` and `error` are read together: not
// tried, tried and loaded (error empty), or tried and failed (error says why).
struct Loading {
    std::mutex mutex;
    std::string folder;  // where to look; empty: the program's run path and the system's
    bool tried = false;
    std::string error;  // why the last attempt failed; empty once loaded
};

// Built at the first call, which C++ makes thread-safe, so it is there for whichever thread asks
// first.
Loading& LoadingState() {
    static Loading loading;
    return loading;
}

// Opens the libraries once (and again after the folder changes). False with the reason when one of them
// or one of their functions is missing.
bool LoadFfmpeg(std::string& why) {
    Loading& l = LoadingState();
    // Held through the whole load: a second thread opening a movie meanwhile waits here and then
    // gets the same answer.
    std::lock_guard lock(l.mutex);
    // A failure is remembered as well, so later movies fail at once with the same reason instead
    // of searching the disk again.
    if (l.tried) {
        why = l.error;
        return l.error.empty();
    }
    // Set before the work starts, so that each early return below counts as an attempt.
    l.tried = true;
    void* handles[kLibraryCount] = {};
    // Dependencies go first: when a later library asks for one of these by name, the dynamic
    // loader finds the copy already loaded, also when it came from a folder that is not on the
    // search path.
    for (int i = 0; i < kLibraryCount; ++i) {
        const std::string file = l.folder.empty()
                                     ? kLibraryNames[i]
                                     : (std::filesystem::path(l.folder) / kLibraryNames[i]).string();
        // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, rather than at
        // a call in the middle of a movie. RTLD_LOCAL keeps FFmpeg's symbols from serving
        // libraries loaded later.
        handles[i] = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            // Reading the message also clears it, so it is fetched once and kept.
            const char* detail = dlerror();
            l.error = std::string("FFmpeg's ") + kLibraryNames[i] + " cannot be loaded (" +
                      (detail ? detail : "not found") + ")";
            why = l.error;
            return false;
        }
    }
    // Filled in privately and published only when complete. If a function is missing, the
    // unfinished table is freed and `ff` stays as it was.
    auto api = std::make_unique<FfmpegApi>();
// The return statements in this macro leave LoadFfmpeg itself at the first function that cannot be
// found.
#define NF_RESOLVE(library, function)                                                              \
    api->function = reinterpret_cast<decltype(api->function)>(dlsym(handles[library], #function)); \
    if (!api->function) {                                                                          \
        l.error = std::string("FFmpeg's ") + kLibraryNames[library] + " has no " #function;        \
        why = l.error;                                                                             \
        return false;                                                                              \
    }
    NF_FFMPEG_FUNCTIONS(NF_RESOLVE)
#undef NF_RESOLVE
    // The libraries stay loaded for the rest of the process (decoders may outlive any one movie).
    ff = api.release();
    // An empty error is what marks success for later calls; the reason of a failed attempt with an
    // earlier folder could still be here.
    l.error.clear();
    return true;
}

// Turns a negative FFmpeg code into text. It calls through `ff`, so it can only be used after
// loading.
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (ff->av_strerror(code, text, sizeof text) < 0) std::snprintf(text, sizeof text, "error %d", code);
    return text;
}

// FFmpeg talks on stderr by default; its lines go to the debug log instead, so a broken file shows up
// once, in our own words, and the details are there for whoever turns the log up. Movies decode on a
// thread of their own, so the lines wait here until the main thread passes them on (FlushLog).
struct HeldLines {
    // Decoding threads add lines while the main thread takes them away.
    std::mutex mutex;
    std::vector<std::string> lines;
};
HeldLines& Held() {
    static HeldLines held;
    return held;
}

// Installs the callback once, however many decoders open and on whatever threads. The lambdas
// capture nothing, which is what lets the inner one convert to the plain C function pointer FFmpeg
// takes.
void QuietFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] {
        ff->av_log_set_callback([](void* avcl, int level, const char* format, va_list args) {
            // FFmpeg's levels grow with verbosity, so this drops everything chattier than a
            // warning.
            if (level > AV_LOG_WARNING) return;
            // A longer message is cut to 511 characters and the closing zero.
            char line[512];
            int prefix = 1;
            ff->av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            // A message of nothing but line ends has become empty and is not worth an entry.
            if (text.empty()) return;
            HeldLines& held = Held();
            std::lock_guard lock(held.mutex);
            // At 100 held lines further ones are dropped until FlushLog empties the list, so the
            // memory stays bounded if nobody flushes.
            if (held.lines.size() < 100) held.lines.push_back("FFmpeg: " + text);  // a broken file repeats
        });
    });
}

// Owns an opened file. When avformat_open_input fails it frees the context and leaves the pointer
// null, so there is then nothing to close.
struct FormatHolder {
    AVFormatContext* format = nullptr;
    ~FormatHolder() {
        if (format) ff->avformat_close_input(&format);
    }
};

struct CodecHolder {
    AVCodecContext* codec = nullptr;
    ~CodecHolder() {
        if (codec) ff->avcodec_free_context(&codec);
    }
};

// The allocation runs as the holder is built, so `ff` must be set by then. It can give null, which
// Open and OpenSound test before the first read.
struct PacketHolder {
    AVPacket* packet = ff->av_packet_alloc();
    ~PacketHolder() { ff->av_packet_free(&packet); }
};

struct FrameHolder {
    AVFrame* frame = ff->av_frame_alloc();
    ~FrameHolder() { ff->av_frame_free(&frame); }
};

// `format` refers to the caller's holder, so a file that opens but whose streams cannot be read is
// still closed when that holder goes.
bool OpenFormat(const std::string& path, AVFormatContext*& format, std::string& why) {
    // Before the file is touched, so that complaints made while opening it are already caught.
    QuietFfmpeg();
    int r = ff->avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (r < 0) {
        why = "cannot open (" + AvError(r) + ")";
        return false;
    }
    // Reads ahead to fill in what the header leaves out, such as sizes or rates. The packets read
    // are kept and handed out later by av_read_frame, so nothing is lost from the start.
    r = ff->avformat_find_stream_info(format, nullptr);
    if (r < 0) {
        why = "cannot read its streams (" + AvError(r) + ")";
        return false;
    }
    return true;
}

// Makes and starts a decoder for one stream, for pictures and sound alike. As in OpenFormat, the
// context lands in the caller's holder at once, so the failures after it need no cleanup here.
bool OpenCodec(const AVStream* stream, AVCodecContext*& codec, std::string& why) {
    const AVCodec* decoder = ff->avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        why = std::string("no decoder for ") + ff->avcodec_get_name(stream->codecpar->codec_id);
        return false;
    }
    codec = ff->avcodec_alloc_context3(decoder);
    if (!codec) {
        why = "out of memory";
        return false;
    }
    int r = ff->avcodec_parameters_to_context(codec, stream->codecpar);
    if (r >= 0) {
        // Tells the decoder the unit of the packets' timestamps; it has to be set before the
        // decoder is opened.
        codec->pkt_timebase = stream->time_base;
        // Decoding several pictures at once on many threads holds each one back until the others are
        // done: the first picture would come late. One movie needs one thread, its own.
        codec->thread_count = 1;
        r = ff->avcodec_open2(codec, decoder, nullptr);
    }
    if (r < 0) {
        why = std::string("cannot start the ") + decoder->name + " decoder (" + AvError(r) + ")";
        return false;
    }
    return true;
}

}  // namespace

// All that belongs to one opened movie; Open makes a new one each time. Members are destroyed in
// reverse order, so the codec goes before the file it was set up from.
struct MovieDecoder::Impl {
    FormatHolder input;
    CodecHolder video;
    PacketHolder packet;
    FrameHolder frame;
    SwsContext* scaler = nullptr;
    int stream = -1;
    bool hasAudio = false;
    bool flushing = false;  // the file is read to the end; the decoder gives back what it still holds
    // Set at the end and on an error; from then on NextFrame returns false without touching
    // FFmpeg.
    bool finished = false;
    // Seconds per timestamp tick of the video stream.
    double timeBase = 0;
    double startTime = 0;
    double frameDuration = 0;
    // Negative until the first picture has been given a time.
    double lastTime = -1;
    float aspect = 1;
    int soundRate = 0;
    int soundChannels = 0;
    int pictureWidth = 0, pictureHeight = 0;  // 0: the movie's own

    ~Impl() {
        if (scaler) ff->sws_freeContext(scaler);
    }

    // Gives a picture its time in seconds from the stream's start and remembers it, so it must be
    // called once per picture, in order. With a time base of 1/1000 and a start of 0.5 s,
    // timestamp 1540 gives 1.04. At 0.04 s a frame, a following picture without a timestamp gets
    // 1.08, and one that then claims 1.00 is held at 1.08.
    double FrameTime(const AVFrame& f) {
        std::int64_t ts = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
        double t = ts != AV_NOPTS_VALUE ? double(ts) * timeBase - startTime
                                        : (lastTime < 0 ? 0.0 : lastTime + frameDuration);
        // Presentation order never goes back, whatever a damaged file says.
        t = std::max(t, std::max(lastTime, 0.0));
        lastTime = t;
        return t;
    }

    // Writes the picture into `out` as RGBA at the wanted size. `f` may differ in size or format
    // from the picture before it.
    bool Convert(const AVFrame& f, MovieFrame& out, std::string& why) {
        // A size counts only when both sides are positive; with 640 by 0 the picture keeps its own
        // size.
        const bool ownSize = pictureWidth <= 0 || pictureHeight <= 0;
        const int w = ownSize ? f.width : pictureWidth, h = ownSize ? f.height : pictureHeight;
        // Returns the same scaler while sizes and format stay as they were; otherwise it frees the
        // old one and makes another. That is how a new setPictureSize, or a change in the middle
        // of the stream, takes effect.
        scaler = ff->sws_getCachedContext(scaler, f.width, f.height, AVPixelFormat(f.format), w, h,
                                          AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) {
            const char* name = ff->av_get_pix_fmt_name(AVPixelFormat(f.format));
            why = std::string("cannot convert ") + (name ? name : "unknown") + " pictures";
            return false;
        }
        // BT.709 pictures need their own YUV coefficients, or their colours come out shifted;
        // everything else gets the library's default set.
        const int* from =
            ff->sws_getCoefficients(f.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
        // Repeated for each picture, since the scaler may have just been replaced. The source
        // range follows the frame (1 is full range) and the output is full range. Brightness 0 and
        // 1 << 16, which is 1.0 in 16.16 fixed point, for contrast and saturation leave the
        // picture unchanged.
        ff->sws_setColorspaceDetails(scaler, from, f.color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                     ff->sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        // Straight into the picture, upside down (textures keep the bottom row first): the last row first,
        // going backwards.
        out.width = w;
        out.height = h;
        // A caller that passes the same MovieFrame again reuses its memory while the size stays
        // the same.
        out.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
        // For a 4 by 3 picture a row is 16 bytes: the first row written starts at byte 32, and the
        // stride of -16 puts the next ones at 16 and 0. RGBA is packed, so only the first plane is
        // used.
        std::uint8_t* dst[4] = {out.rgba.data() + std::size_t(h - 1) * std::size_t(w) * 4, nullptr, nullptr,
                                nullptr};
        int dstStride[4] = {-w * 4, 0, 0, 0};
        ff->sws_scale(scaler, f.data, f.linesize, 0, f.height, dst, dstStride);
        return true;
    }
};

// On success the reason is empty, so `error` is cleared.
bool MovieDecoder::LoadLibraries(std::string* error) {
    std::string why;
    const bool ok = LoadFfmpeg(why);
    if (error) *error = why;
    return ok;
}

// Only notes the folder and forgets the last outcome; the loading happens at the next
// LoadLibraries or Open.
void MovieDecoder::UseLibraryFolder(const std::string& folder) {
    Loading& l = LoadingState();
    std::lock_guard lock(l.mutex);
    l.folder = folder;
    l.tried = false;
}

// Everything is set up in a local Impl that becomes impl_ only at the very end, so a failure at
// any step leaves the decoder closed. `error` is written only on failure.
bool MovieDecoder::Open(const std::string& path, std::string* error) {
    impl_.reset();
    path_ = path;
    error_.clear();
    auto fail = [&](const std::string& why) {
        impl_.reset();
        error_ = "Movie " + path + ": " + why;
        if (error) *error = error_;
        return false;
    };
    // Passing an error code makes the check return false, rather than throw, when the path cannot
    // be examined.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail("no such file");
    std::string why;
    // Must come before the Impl is made: its packet and frame are allocated through `ff`.
    if (!LoadFfmpeg(why)) return fail("cannot play movies: " + why);

    auto impl = std::make_unique<Impl>();
    if (!OpenFormat(path, impl->input.format, why)) return fail(why);
    AVFormatContext* format = impl->input.format;
    int stream = ff->av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return fail("no video in it");
    AVStream* s = format->streams[stream];
    if (!OpenCodec(s, impl->video.codec, why)) return fail(why);
    if (impl->video.codec->width <= 0 || impl->video.codec->height <= 0) return fail("the video has no size");
    if (!impl->packet.packet || !impl->frame.frame) return fail("out of memory");
    // Only the video is read here; the sound is read separately, all at once.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;

    impl->stream = stream;
    // The sound stream is skipped while reading, but its parameters can still be looked up.
    const int sound = ff->av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    impl->hasAudio = sound >= 0;
    if (sound >= 0) {
        const AVCodecParameters* par = format->streams[sound]->codecpar;
        impl->soundRate = par->sample_rate;
        // What OpenSound will most likely deliver: 6 channels become 2, and an unstated 0 becomes
        // 1. OpenSound replaces both values with the decoder's own.
        impl->soundChannels = std::clamp(par->ch_layout.nb_channels, 1, 2);
    }
    impl->timeBase = av_q2d(s->time_base);
    // Streams need not start at zero; FrameTime subtracts this so that the movie does.
    impl->startTime = s->start_time != AV_NOPTS_VALUE ? double(s->start_time) * impl->timeBase : 0.0;
    AVRational rate = ff->av_guess_frame_rate(format, s, nullptr);
    // A rate of 25/1 gives 0.04 s; an unknown rate gives 0.
    impl->frameDuration = rate.num > 0 && rate.den > 0 ? 1.0 / av_q2d(rate) : 0.0;
    AVRational sar = ff->av_guess_sample_aspect_ratio(format, s, nullptr);
    // An unknown pixel shape is reported as 0/1, and is taken as square.
    const double pixelAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    // A 720 by 576 movie with 16:15 pixels is meant to be seen as 768 by 576, so this gives 1.333
    // and not 1.25.
    impl->aspect = float(double(impl->video.codec->width) * pixelAspect / double(impl->video.codec->height));
    impl_ = std::move(impl);
    return true;
}

bool MovieDecoder::isOpen() const { return impl_ != nullptr; }
// Does nothing before Open, and a later Open forgets it, because the size lives in the Impl.
// Negative values count as 0.
void MovieDecoder::setPictureSize(int width, int height) {
    if (!impl_) return;
    impl_->pictureWidth = std::max(width, 0);
    impl_->pictureHeight = std::max(height, 0);
}

// The movie's own size, whatever setPictureSize asked for.
int MovieDecoder::width() const { return impl_ ? impl_->video.codec->width : 0; }
int MovieDecoder::height() const { return impl_ ? impl_->video.codec->height : 0; }
float MovieDecoder::displayAspect() const { return impl_ ? impl_->aspect : 1.0f; }
double MovieDecoder::frameDuration() const { return impl_ ? impl_->frameDuration : 0.0; }
bool MovieDecoder::hasAudio() const { return impl_ && impl_->hasAudio; }

double MovieDecoder::duration() const {
    if (!impl_ || impl_->input.format->duration == AV_NOPTS_VALUE) return 0;
    // The container counts in units of AV_TIME_BASE, a million to the second: 90500000 is 90.5 s.
    return double(impl_->input.format->duration) / AV_TIME_BASE;
}

// Each turn first asks the decoder for a picture and reads a packet only if it has none ready. One
// packet need not give one picture: decoders hold some back to put them in presentation order.
bool MovieDecoder::NextFrame(MovieFrame& out) {
    if (!impl_ || impl_->finished) return false;
    Impl& m = *impl_;
    auto fail = [&](const std::string& why) {
        m.finished = true;
        error_ = "Movie " + path_ + ": " + why;
        return false;
    };
    for (;;) {
        int r = ff->avcodec_receive_frame(m.video.codec, m.frame.frame);
        if (r == 0) {
            out.time = m.FrameTime(*m.frame.frame);
            std::string why;
            bool ok = m.Convert(*m.frame.frame, out, why);
            // Only after Convert, which reads the pixels the frame refers to.
            ff->av_frame_unref(m.frame.frame);
            return ok ? true : fail(why);
        }
        if (r == AVERROR_EOF) {
            m.finished = true;
            return false;
        }
        // EAGAIN is no error: the decoder wants another packet before it can give a picture.
        if (r != AVERROR(EAGAIN)) return fail("cannot decode the video (" + AvError(r) + ")");
        if (m.flushing) {
            m.finished = true;
            return false;
        }
        r = ff->av_read_frame(m.input.format, m.packet.packet);
        if (r == AVERROR_EOF) {
            m.flushing = true;
            // An empty packet tells the decoder that no more will come. It then hands out the
            // pictures it still holds, and after them AVERROR_EOF.
            ff->avcodec_send_packet(m.video.codec, nullptr);
            continue;
        }
        if (r < 0) return fail("cannot read the file (" + AvError(r) + ")");
        if (m.packet.packet->stream_index == m.stream) {
            r = ff->avcodec_send_packet(m.video.codec, m.packet.packet);
            // A damaged packet costs a picture or two, not the movie.
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) {
                ff->av_packet_unref(m.packet.packet);
                return fail("cannot decode the video (" + AvError(r) + ")");
            }
        }
        // Also reached by packets of other streams; each packet's data must be released before the
        // next read fills the same packet.
        ff->av_packet_unref(m.packet.packet);
    }
}

// The second reading of the file, with its own position and decoder, so fetching sound never moves
// the pictures on.
struct MovieDecoder::Sound {
    FormatHolder input;
    CodecHolder codec;
    PacketHolder packet;
    FrameHolder frame;
    SwrContext* swr = nullptr;
    int stream = -1;
    // Channels after mixing down, 1 or 2; Convert sizes its output by it.
    int channels = 0;
    bool flushing = false;
    bool finished = false;
    ~Sound() {
        if (swr) ff->swr_free(&swr);
    }

    // Appends one frame's samples (or, with none, what the converter still holds); false on an error.
    bool Convert(const AVFrame* f, std::vector<int16_t>& out) {
        const int inCount = f ? f->nb_samples : 0;
        // An upper bound that includes samples the converter kept from earlier frames.
        const int room = ff->swr_get_out_samples(swr, inCount);
        if (room <= 0) return true;
        const std::size_t at = out.size();
        // Grown to the bound first and cut to the real count after converting: with room for 1024
        // stereo samples 2048 values are added, and if 1000 come back 2000 of them stay.
        out.resize(at + std::size_t(room) * std::size_t(channels));
        // Interleaved output has a single plane, whatever the number of channels.
        std::uint8_t* to[1] = {reinterpret_cast<std::uint8_t*>(out.data() + at)};
        const int got = ff->swr_convert(
            swr, to, room, f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr, inCount);
        if (got < 0) return false;
        out.resize(at + std::size_t(got) * std::size_t(channels));
        return true;
    }
};

// Needs a successful Open, whose path and hasAudio it uses. Like Open, it builds everything aside
// and sets sound_ last. Calling it again starts the sound from the beginning.
bool MovieDecoder::OpenSound(std::string* error) {
    sound_.reset();
    soundError_.clear();
    auto fail = [&](const std::string& why) {
        sound_.reset();
        soundError_ = "Movie " + path_ + ": " + why;
        if (error) *error = soundError_;
        return false;
    };
    if (!impl_) return fail("not open");
    if (!impl_->hasAudio) return fail("no sound in it");
    auto s = std::make_unique<Sound>();
    std::string why;
    if (!OpenFormat(path_, s->input.format, why)) return fail(why);
    s->stream = ff->av_find_best_stream(s->input.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->stream < 0) return fail("no sound in it");
    // Only the sound is read here; the pictures have their own reading of the file.
    for (unsigned i = 0; i < s->input.format->nb_streams; ++i)
        if (int(i) != s->stream) s->input.format->streams[i]->discard = AVDISCARD_ALL;
    if (!OpenCodec(s->input.format->streams[s->stream], s->codec.codec, why)) return fail("sound: " + why);
    AVCodecContext* codec = s->codec.codec;
    const int rate = codec->sample_rate;
    if (rate <= 0) return fail("the sound has no sample rate");
    if (!s->packet.packet || !s->frame.frame) return fail("out of memory");

    // Zeroed: copying into a layout first frees what the destination holds, so it must hold nothing.
    AVChannelLayout inLayout{};
    // Some files give only a channel count, or not even that. The converter needs to know which
    // channel is which to mix them, so the usual layout for that count is assumed.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0) {
        ff->av_channel_layout_default(&inLayout, std::max(codec->ch_layout.nb_channels, 1));
    } else {
        ff->av_channel_layout_copy(&inLayout, &codec->ch_layout);
    }
    // Mono stays mono, and 6 channels become 2.
    s->channels = std::min(inLayout.nb_channels, 2);
    AVChannelLayout outLayout{};
    ff->av_channel_layout_default(&outLayout, s->channels);
    // The rate is the same on both sides, so the converter only changes the sample format and
    // mixes channels.
    int r = ff->swr_alloc_set_opts2(&s->swr, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout,
                                    codec->sample_fmt, rate, 0, nullptr);
    // The converter has copied both layouts, so these are released before the result is tested and
    // no failure below can leak them.
    ff->av_channel_layout_uninit(&inLayout);
    ff->av_channel_layout_uninit(&outLayout);
    // `r` is assigned again inside the condition, so the message carries the code of whichever
    // call failed.
    if (r < 0 || !s->swr || (r = ff->swr_init(s->swr)) < 0)
        return fail("cannot convert the sound (" + AvError(r) + ")");
    impl_->soundRate = rate;
    impl_->soundChannels = s->channels;
    sound_ = std::move(s);
    return true;
}

// The same loop as NextFrame, giving one decoded frame's samples per call. It appends, so the
// caller decides whether to collect the whole track or clear `out` between calls.
bool MovieDecoder::NextSound(std::vector<int16_t>& out) {
    if (!sound_ || sound_->finished) return false;
    Sound& s = *sound_;
    auto fail = [&](const std::string& why) {
        s.finished = true;
        soundError_ = "Movie " + path_ + ": " + why;
        return false;
    };
    for (;;) {
        int r = ff->avcodec_receive_frame(s.codec.codec, s.frame.frame);
        if (r == 0) {
            const bool ok = s.Convert(s.frame.frame, out);
            ff->av_frame_unref(s.frame.frame);
            if (!ok) return fail("cannot convert the sound");
            // True even if the converter kept all the samples for later; callers must not take an
            // unchanged `out` for the end.
            return true;
        }
        // The decoder is empty, but the converter may still hold a few samples. They are returned
        // as a last piece with true, and the next call returns false; with none left this call
        // already does.
        if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && s.flushing)) {
            s.finished = true;
            const std::size_t before = out.size();
            if (!s.Convert(nullptr, out)) return fail("cannot convert the sound");
            return out.size() > before;
        }
        if (r != AVERROR(EAGAIN)) return fail("cannot decode the sound (" + AvError(r) + ")");
        r = ff->av_read_frame(s.input.format, s.packet.packet);
        if (r == AVERROR_EOF) {
            s.flushing = true;
            ff->avcodec_send_packet(s.codec.codec, nullptr);
            continue;
        }
        if (r < 0) return fail("cannot read the sound (" + AvError(r) + ")");
        if (s.packet.packet->stream_index == s.stream) {
            r = ff->avcodec_send_packet(s.codec.codec, s.packet.packet);
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) {
                ff->av_packet_unref(s.packet.packet);
                return fail("cannot decode the sound (" + AvError(r) + ")");
            }
        }
        ff->av_packet_unref(s.packet.packet);
    }
}

int MovieDecoder::soundRate() const { return impl_ ? impl_->soundRate : 0; }
int MovieDecoder::soundChannels() const { return impl_ ? impl_->soundChannels : 0; }

// A movie without sound gives null with `error` empty, which is how callers tell it from a
// failure.
std::shared_ptr<AudioClip> MovieDecoder::DecodeAudio(std::string* error) {
    if (error) error->clear();
    if (!impl_) {
        if (error) *error = "Movie " + path_ + ": not open";
        return nullptr;
    }
    if (!impl_->hasAudio) return nullptr;
    // A decoder of its own, so the pictures and any sound being read from this one stay where they
    // are.
    MovieDecoder whole;
    if (!whole.Open(path_, error) || !whole.OpenSound(error)) return nullptr;
    std::vector<int16_t> samples;
    while (whole.NextSound(samples)) {
    }
    // NextSound returns false both at the end and on an error; only the error text tells them
    // apart, and a track that broke off is not returned in part.
    if (!whole.soundError().empty()) {
        if (error) *error = whole.soundError();
        return nullptr;
    }
    // Rate and channels come from `whole`, where OpenSound has set them to what the samples really
    // have. The clip is named after the file without its extension.
    auto clip = AudioClip::FromSamples(std::filesystem::path(path_).stem().string(), whole.soundRate(),
                                       whole.soundChannels(), std::move(samples));
    if (!clip && error) *error = "Movie " + path_ + ": the sound track is empty";
    return clip;
}

// Defined here because the header only declares Impl and Sound, and destroying their unique_ptrs
// needs the full types.
MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

void MovieDecoder::FlushLog() {
    std::vector<std::string> lines;
    {
        HeldLines& held = Held();
        std::lock_guard lock(held.mutex);
        // The lines are taken under the lock and logged after it, so a decoding thread never waits
        // for the log.
        lines.swap(held.lines);
    }
    for (const std::string& line : lines) log::Debug(line);
}

}  // namespace nf
