// RIFF/WAVE: the voice and sound tools write plain 16-bit PCM; 8-bit and float files come from
// hand-made test sounds. Anything else is refused with the reason rather than played as noise.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/audio/ClipDecoders.h"

namespace nf::audio_detail {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kSizeUnknown = 0xFFFFFFFF;  // written by tools that stream to a pipe

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    // Each byte is widened before shifting: as a plain int, a top byte of 128 or more shifted by
    // 24 would run into the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Holds the header fields as read; DecodeWav checks them before any sample is converted.
struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    std::uint32_t sampleRate = 0;
    int bits = 0;
    int blockAlign = 0;
};

// Checks only that the chunk is long enough for the fields it reads. The caller must already have
// made sure that `size` bytes are there.
bool ReadFormat(const std::uint8_t* body, std::uint32_t size, Format& format, std::string& what) {
    if (size < 16) {
        what = "truncated WAV header (format chunk of " + std::to_string(size) + " bytes)";
        return false;
    }
    format.tag = Le16(body);
    format.channels = Le16(body + 2);
    format.sampleRate = Le32(body + 4);
    format.blockAlign = Le16(body + 12);
    format.bits = Le16(body + 14);
    // The GUID starts at byte 24 and is 16 bytes long, hence the minimum of 40. Once the tag is
    // replaced, extensible files go through the same encoding checks as plain ones.
    if (format.tag == kFormatExtensible) {
        // The real encoding is the first two bytes of the sub-format GUID.
        if (size < 40) {
            what = "truncated WAV header (extensible format chunk of " + std::to_string(size) + " bytes)";
            return false;
        }
        format.tag = Le16(body + 24);
    }
    return true;
}

}  // namespace

// Walks the chunks to find the format and the data, validates the format, then converts everything
// to 16-bit. `clip` is not touched until every check has passed, so a refused file leaves it as it
// was.
bool DecodeWav(const std::uint8_t* data, std::size_t size, AudioClip& clip, std::string& what) {
    if (size < 12) {
        what = "truncated WAV header (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (std::memcmp(data + 8, "WAVE", 4) != 0) {
        what = "RIFF file that is not WAVE audio";
        return false;
    }
    Format format;
    bool haveFormat = false;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
    std::size_t pos = 12;
    // Stops once both chunks are found, in either order, so whatever follows them is never looked
    // at.
    while (pos < size && !(haveFormat && samples)) {
        // Subtracting is fine because the loop condition guarantees pos < size; it also means the
        // 8 header bytes can be read below.
        if (size - pos < 8) {
            what = "truncated WAV header (chunk header cut off at byte " + std::to_string(pos) + ")";
            return false;
        }
        const std::uint8_t* id = data + pos;
        std::uint32_t chunkSize = Le32(data + pos + 4);
        std::size_t body = pos + 8;
        std::size_t available = size - body;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (chunkSize > available) {
                what = "truncated WAV header (format chunk cut off)";
                return false;
            }
            if (!ReadFormat(data + body, chunkSize, format, what)) return false;
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (chunkSize == kSizeUnknown) {
                // With no declared length, the data is taken to run to the end of the file, capped
                // so that the count fits 32 bits.
                chunkSize = std::uint32_t(std::min<std::size_t>(available, kSizeUnknown - 1));
            } else if (chunkSize > available) {
                what = "truncated WAV data (the data chunk declares " + std::to_string(chunkSize) +
                       " bytes, the file holds " + std::to_string(available) + ")";
                return false;
            }
            // Set even when the chunk is empty, so a file with zero bytes of audio gives a clip
            // without samples instead of the missing data error.
            samples = data + body;
            sampleBytes = chunkSize;
        }
        // Chunks are padded to an even size; other chunks (lists, cue points) are skipped.
        pos = body + std::size_t(chunkSize) + (chunkSize & 1u);
    }
    // Also reached when a skipped chunk claims more bytes than the file has: pos then passes size
    // and the walk ends.
    if (!haveFormat) {
        what = "WAV file without a format chunk";
        return false;
    }
    if (!samples) {
        what = "WAV file without a data chunk";
        return false;
    }
    if (format.channels != 1 && format.channels != 2) {
        what =
            "WAV with " + std::to_string(format.channels) + " channels; only mono and stereo are supported";
        return false;
    }
    // The upper limit also keeps the later conversion to int in range.
    if (format.sampleRate == 0 || format.sampleRate > 384000) {
        what = "WAV with an invalid sample rate of " + std::to_string(format.sampleRate) + " Hz";
        return false;
    }
    bool pcm8 = format.tag == kFormatPcm && format.bits == 8;
    bool pcm16 = format.tag == kFormatPcm && format.bits == 16;
    bool float32 = format.tag == kFormatFloat && format.bits == 32;
    if (!pcm8 && !pcm16 && !float32) {
        what = "unsupported WAV encoding (format " + std::to_string(format.tag) + ", " +
               std::to_string(format.bits) + " bits); expected 8- or 16-bit PCM or 32-bit float";
        return false;
    }
    int bytesPerSample = format.bits / 8;
    // Samples must be tightly packed, as the conversion steps by bytesPerSample alone: 16-bit
    // stereo needs 2 * 2 = 4. Passing this also rules out a zero block size, which is divided by
    // below.
    if (format.blockAlign != bytesPerSample * format.channels) {
        what = "WAV header is inconsistent (block size " + std::to_string(format.blockAlign) + " for " +
               std::to_string(format.channels) + " channels of " + std::to_string(format.bits) + " bits)";
        return false;
    }

    clip.sampleRate = int(format.sampleRate);
    clip.channels = format.channels;
    // A trailing partial frame is dropped.
    std::size_t count = sampleBytes / format.blockAlign * format.channels;
    // Whole frames are counted first, then multiplied by channels: 10 bytes of 16-bit stereo are
    // 10 / 4 = 2 frames, so 4 samples.
    clip.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = samples + i * bytesPerSample;
        if (pcm8) {
            // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            clip.samples[i] = int16_t((int(p[0]) - 128) * 256);
        } else if (pcm16) {
            clip.samples[i] = int16_t(Le16(p));
        } else {
            std::uint32_t bitsValue = Le32(p);
            float v;
            // The bits are assembled from bytes and then copied, so neither the alignment of the
            // data nor the host's byte order matters.
            std::memcpy(&v, &bitsValue, sizeof v);
            // NaN would pass through the clamp and have no meaningful rounded value. Infinities
            // become silence too, not full scale.
            if (!std::isfinite(v)) v = 0;
            clip.samples[i] = int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        }
    }
    return true;
}

}  // namespace nf::audio_detail
