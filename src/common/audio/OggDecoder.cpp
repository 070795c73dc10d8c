// Ogg Vorbis through stb_vorbis: voice lines and effects decoded whole at load (they are short and start
// at once), the music kept compressed and decoded as it plays. The decoder believes the sizes in a clip's
// setup header, so everything it allocates is held to a budget: a damaged header is refused, not obeyed.
#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "common/audio/ClipDecoders.h"

namespace nf::audio_detail {
namespace {

// Every block the decoder takes, so a clip's decoder can be held to a budget and whatever it loses
// track of (it drops some blocks when a damaged header stops it halfway) is given back with it.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
    struct DecoderMemory* owner;
    BlockHeader* prev;
    BlockHeader* next;
};

struct DecoderMemory {
    std::size_t limit = 0;
    std::size_t used = 0;
    bool refused = false;  // a block was refused for the budget
    BlockHeader* blocks = nullptr;

    DecoderMemory(const DecoderMemory&) = delete;
    DecoderMemory& operator=(const DecoderMemory&) = delete;
    explicit DecoderMemory(std::size_t limitBytes) : limit(limitBytes) {}
    ~DecoderMemory() {
        while (blocks) {
            BlockHeader* b = blocks;
            blocks = b->next;
            std::free(b);
        }
    }
};

// The memory of the decoder being opened or run on this thread; null outside those calls.
thread_local DecoderMemory* currentMemory = nullptr;

void* DecoderAlloc(std::size_t size) {
    DecoderMemory* memory = currentMemory;
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(BlockHeader)) return nullptr;
    const std::size_t total = size + sizeof(BlockHeader);
    if (memory && total > memory->limit - memory->used) {
        memory->refused = true;  // the decoder stops and reports it is out of memory
        return nullptr;
    }
    // Zeroed: when the decoder gives up halfway through filling a list of blocks, it frees the whole
    // list, so the entries it never reached must read as null.
    auto* b = static_cast<BlockHeader*>(std::calloc(1, total));
    if (!b) return nullptr;
    b->size = total;
    b->owner = memory;
    b->prev = nullptr;
    b->next = nullptr;
    if (memory) {
        b->next = memory->blocks;
        if (b->next) b->next->prev = b;
        memory->blocks = b;
        memory->used += total;
    }
    return b + 1;
}

void DecoderFree(void* p) {
    if (!p) return;
    BlockHeader* b = static_cast<BlockHeader*>(p) - 1;
    if (DecoderMemory* memory = b->owner) {
        (b->prev ? b->prev->next : memory->blocks) = b->next;
        if (b->next) b->next->prev = b->prev;
        memory->used -= b->size;
    }
    std::free(b);
}

void* DecoderRealloc(void* p, std::size_t size) {
    if (!p) return DecoderAlloc(size);
    const std::size_t old = (static_cast<BlockHeader*>(p) - 1)->size - sizeof(BlockHeader);
    void* q = DecoderAlloc(size);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(old, size));
    DecoderFree(p);
    return q;
}

// Sets the memory the decoder draws on for the calls made in this scope.
class UsingMemory {
  public:
    explicit UsingMemory(DecoderMemory& memory) : previous_(currentMemory) { currentMemory = &memory; }
    ~UsingMemory() { currentMemory = previous_; }
    UsingMemory(const UsingMemory&) = delete;
    UsingMemory& operator=(const UsingMemory&) = delete;

  private:
    DecoderMemory* previous_;
};

}  // namespace
}  // namespace nf::audio_detail

// The decoder's implementation lives in this one file; only memory input is used. Its headers are all
// included above, so only its own calls to malloc, realloc and free go through the budget.
#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#define malloc(size) nf::audio_detail::DecoderAlloc(size)
#define realloc(p, size) nf::audio_detail::DecoderRealloc(p, size)
#define free(p) nf::audio_detail::DecoderFree(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_vorbis.h>
#pragma GCC diagnostic pop
#undef malloc
#undef realloc
#undef free
// The decoder leaves short macro names behind.
#undef L
#undef C
#undef R

namespace nf::audio_detail {

namespace {

const char* DescribeError(int code) {
    switch (code) {
        case VORBIS_outofmem:
            return "out of memory while decoding Ogg Vorbis";
        case VORBIS_feature_not_supported:
            return "Ogg Vorbis feature not supported (floor type 0)";
        case VORBIS_too_many_channels:
            return "Ogg Vorbis with too many channels";
        case VORBIS_unexpected_eof:
            return "truncated Ogg Vorbis data";
        case VORBIS_invalid_setup:
            return "corrupt Ogg Vorbis (invalid setup header)";
        case VORBIS_invalid_stream:
            return "corrupt Ogg Vorbis stream";
        case VORBIS_missing_capture_pattern:
            return "corrupt Ogg page (missing capture pattern)";
        case VORBIS_invalid_stream_structure_version:
            return "corrupt Ogg page (unknown structure version)";
        case VORBIS_continued_packet_flag_invalid:
            return "corrupt Ogg page (invalid continued-packet flag)";
        case VORBIS_incorrect_stream_serial_number:
            return "Ogg file with more than one stream";
        case VORBIS_invalid_first_page:
            return "Ogg file that is not Vorbis audio (invalid first page)";
        case VORBIS_bad_packet_type:
            return "corrupt Ogg Vorbis (bad packet type)";
        case VORBIS_ogg_skeleton_not_supported:
            return "Ogg file with a skeleton stream (not supported)";
        default:
            return "corrupt or unsupported Ogg Vorbis data";
    }
}

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The decoder memory a block of `bytes` costs: the decoder rounds every size up to 8, the budget adds
// its own header.
std::uint64_t BlockCost(std::uint64_t bytes) {
    return ((bytes + 7) & ~std::uint64_t(7)) + sizeof(BlockHeader);
}

// What is wrong with a Vorbis comment packet, or null: every length must fit inside the packet, and the
// texts and their list must fit in the decoder's memory (the decoder cannot give back a list it failed
// to make).
const char* CommentPacketFault(const std::vector<std::uint8_t>& p, std::size_t memoryLimit) {
    static const std::uint8_t kTag[7] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    if (p.size() < 7 || !std::equal(kTag, kTag + 7, p.begin())) return nullptr;  // not a comment packet
    static const char* kTooLong = "corrupt Ogg Vorbis (a comment header longer than its packet)";
    std::size_t at = 7;
    auto field = [&](std::uint32_t& out) {
        if (p.size() - at < 4) return false;
        out = Le32(p.data() + at);
        at += 4;
        return true;
    };
    std::uint32_t vendor = 0, count = 0;
    if (!field(vendor) || vendor > p.size() - at) return kTooLong;
    at += vendor;
    if (!field(count) || count > (p.size() - at) / 4) return kTooLong;
    std::uint64_t memory = BlockCost(std::uint64_t(vendor) + 1) + (count > 0 ? BlockCost(8ull * count) : 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!field(length) || length > p.size() - at) return kTooLong;
        at += length;
        memory += BlockCost(std::uint64_t(length) + 1);
    }
    if (memory > memoryLimit)
        return "corrupt Ogg Vorbis (its comment header needs more decoder memory than allowed)";
    return nullptr;
}

// stb_vorbis trusts the lengths in the comment header (the second packet): a damaged one makes it
// allocate and fill gigabytes, or fail to make its list of comments and then read that list as it
// gives up. Checked first, from the Ogg pages, against the bytes the packet really has (all of it, or
// what a cut-off file still holds). A header page without segments is refused too: the decoder would
// read it with the previous page's segment sizes, so it would see other bytes than this check.
// Anything else wrong with the pages is left for the decoder to report.
const char* HeaderPagesFault(const std::uint8_t* data, std::size_t size, std::size_t memoryLimit) {
    std::vector<std::uint8_t> packet;
    int packetIndex = 0;
    std::size_t page = 0;
    while (size - page >= 27 && std::equal(data + page, data + page + 4, "OggS")) {
        const std::size_t segments = data[page + 26];
        if (segments == 0) return "corrupt Ogg page (a header page without segments)";
        if (size - page - 27 < segments) break;
        std::size_t body = page + 27 + segments;
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t length = std::min<std::size_t>(data[page + 27 + s], size - body);
            if (packetIndex == 1) packet.insert(packet.end(), data + body, data + body + length);
            body += length;
            if (data[page + 27 + s] < 255 && packetIndex++ == 1)
                return CommentPacketFault(packet, memoryLimit);
            if (body == size) break;
        }
        page = body;
    }
    return packetIndex == 1 ? CommentPacketFault(packet, memoryLimit) : nullptr;
}

using VorbisPtr = std::unique_ptr<stb_vorbis, decltype(&stb_vorbis_close)>;

// The decoder keeps one checksum table for all streams and fills it again at every opening; measuring a
// stream's length reads it. Sounds are opened and measured on the main thread and by the loader ahead at
// once, so both hold this lock.
std::mutex& ChecksumTableLock() {
    static std::mutex m;
    return m;
}

unsigned int StreamLength(stb_vorbis* vorbis) {
    std::lock_guard<std::mutex> lock(ChecksumTableLock());
    return stb_vorbis_stream_length_in_samples(vorbis);
}

// The checks every Ogg file passes before the decoder sees it, then the decoder, drawing on `memory`
// (which must outlive it); null with `what` set.
VorbisPtr OpenVorbis(const std::uint8_t* data, std::size_t size, DecoderMemory& memory, std::string& what) {
    VorbisPtr none(nullptr, &stb_vorbis_close);
    if (size > std::size_t(0x7fffffff)) {
        what = "Ogg file too large";
        return none;
    }
    if (const char* fault = HeaderPagesFault(data, size, memory.limit)) {
        what = fault;
        return none;
    }
    UsingMemory scope(memory);
    int errorCode = 0;
    std::unique_lock<std::mutex> one(ChecksumTableLock());
    VorbisPtr vorbis(stb_vorbis_open_memory(data, int(size), &errorCode, nullptr), &stb_vorbis_close);
    one.unlock();
    if (!vorbis) {
        if (memory.refused)
            what = "corrupt Ogg Vorbis (its setup header asks for more than " +
                   std::to_string(memory.limit / 1024) + " KB of decoder memory)";
        else
            what = DescribeError(errorCode);
        return none;
    }
    stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    if (info.channels != 1 && info.channels != 2) {
        what = "Ogg Vorbis with " + std::to_string(info.channels) +
               " channels; only mono and stereo are supported";
        return none;
    }
    if (info.sample_rate == 0 || info.sample_rate > 384000) {
        what = "Ogg Vorbis with an invalid sample rate of " + std::to_string(info.sample_rate) + " Hz";
        return none;
    }
    return vorbis;
}

// One voice's reader of a streamed clip: its own decoder over the clip's bytes, on its own budget.
class OggStream : public AudioStream {
  public:
    OggStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::unique_ptr<DecoderMemory> memory,
              VorbisPtr vorbis)
        : bytes_(std::move(bytes)),
          memory_(std::move(memory)),
          vorbis_(std::move(vorbis)),
          channels_(stb_vorbis_get_info(vorbis_.get()).channels) {}
    ~OggStream() override {
        UsingMemory scope(*memory_);
        vorbis_.reset();
    }

    std::size_t Read(int16_t* out, std::size_t frames) override {
        UsingMemory scope(*memory_);
        std::size_t got = 0;
        while (got < frames && !ended_) {
            const int want = int(std::min<std::size_t>(frames - got, 1 << 16)) * channels_;
            const int n = stb_vorbis_get_samples_short_interleaved(vorbis_.get(), channels_,
                                                                   out + got * std::size_t(channels_), want);
            if (n <= 0) ended_ = true;  // the end, or where a damaged file stops making sense
            got += std::size_t(std::max(n, 0));
        }
        return got;
    }
    bool ended() const override { return ended_; }
    bool Rewind() override {
        UsingMemory scope(*memory_);
        ended_ = stb_vorbis_seek_start(vorbis_.get()) == 0;
        return !ended_;
    }

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;  // the decoder reads them in place
    std::unique_ptr<DecoderMemory> memory_;                   // outlives the decoder
    VorbisPtr vorbis_;
    int channels_;
    bool ended_ = false;
};

class OggSource : public AudioStreamSource {
  public:
    explicit OggSource(std::vector<std::uint8_t> bytes)
        : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
    std::unique_ptr<AudioStream> Open(std::string* error) const override {
        std::string what;
        auto memory = std::make_unique<DecoderMemory>(kOggDecoderMemoryLimit);
        VorbisPtr vorbis = OpenVorbis(bytes_->data(), bytes_->size(), *memory, what);
        if (!vorbis) {
            if (error) *error = what;
            return nullptr;
        }
        return std::make_unique<OggStream>(bytes_, std::move(memory), std::move(vorbis));
    }
    const std::vector<std::uint8_t>& bytes() const { return *bytes_; }

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

}  // namespace

bool DecodeOgg(const std::uint8_t* data, std::size_t size, AudioClip& clip, std::string& what,
               std::size_t memoryLimit) {
    // Declared first, so it outlives the decoder and gives back what the decoder lost track of.
    DecoderMemory memory(memoryLimit);
    VorbisPtr vorbis = OpenVorbis(data, size, memory, what);
    if (!vorbis) return false;
    UsingMemory scope(memory);
    stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    clip.sampleRate = int(info.sample_rate);
    clip.channels = info.channels;
    // The stated length is a hint only: a cut-off file decodes as far as its data goes.
    unsigned int expected = StreamLength(vorbis.get());
    if (expected > 0 && expected < 48000u * 60 * 30)
        clip.samples.reserve(std::size_t(expected) * info.channels);
    std::vector<short> buffer(4096 * std::size_t(info.channels));
    for (;;) {
        int frames = stb_vorbis_get_samples_short_interleaved(vorbis.get(), info.channels, buffer.data(),
                                                              int(buffer.size()));
        if (frames <= 0) break;
        clip.samples.insert(clip.samples.end(), buffer.begin(),
                            buffer.begin() + std::size_t(frames) * info.channels);
    }
    return true;
}

std::shared_ptr<const AudioStreamSource> OggStreamSource(std::vector<std::uint8_t> bytes, int& rate,
                                                         int& channels, std::size_t& frames,
                                                         std::string& what) {
    auto source = std::make_shared<OggSource>(std::move(bytes));
    DecoderMemory memory(kOggDecoderMemoryLimit);
    VorbisPtr vorbis = OpenVorbis(source->bytes().data(), source->bytes().size(), memory, what);
    if (!vorbis) return nullptr;
    UsingMemory scope(memory);
    stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    rate = int(info.sample_rate);
    channels = info.channels;
    // The length the last page states; a cut-off file ends sooner (its voice then ends with it).
    frames = StreamLength(vorbis.get());
    vorbis.reset();
    return source;
}

}  // namespace nf::audio_detail
