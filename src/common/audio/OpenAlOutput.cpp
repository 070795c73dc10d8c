/*
 * Drives an OpenAL device through a pool of sources that grows on demand up to a fixed limit. A
 * slot number indexes the source, its busy flag and its stream queue alike, and stays valid until
 * the slot is released. Whole clips share one uploaded buffer each, found again through a weak
 * reference. Streamed sound instead cycles its slot's own buffers: the caller reclaims the
 * finished ones, queues new samples and then asks for playback to continue. AL calls act on the
 * context made current at opening, and AL errors are read back from a flag that each check also
 * clears.
 */
#include "common/audio/OpenAlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

namespace nf::audio_detail {

namespace {

ALCdevice* Device(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Context(void* p) { return static_cast<ALCcontext*>(p); }

}  // namespace

// The object is built only once both the device and its context exist, so the destructor never
// meets a half-opened output. Each earlier failure undoes what was acquired before it.
std::unique_ptr<OpenAlOutput> OpenAlOutput::Open(int maxSources, std::string* error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        if (error) *error = "no audio output device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        if (error) *error = "the audio device refused a context";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<OpenAlOutput> out(new OpenAlOutput());
    out->device_ = device;
    out->context_ = context;
    out->maxSources_ = maxSources;
    out->canTellDisconnect_ = alcIsExtensionPresent(device, "ALC_EXT_disconnect") == ALC_TRUE;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    out->deviceName_ = name ? name : "default";
    // Reading the error flag clears it, so a leftover from setup is not blamed on the first sound.
    alGetError();
    return out;
}

// AL refuses to delete a buffer that a source still holds, so the sources go first, then clip and
// stream buffers. These calls need the context current, which is why it is released only
// afterwards, and the device closes last.
OpenAlOutput::~OpenAlOutput() {
    if (!sources_.empty()) {
        for (unsigned source : sources_) alSourceStop(source);
        alDeleteSources(ALsizei(sources_.size()), sources_.data());
    }
    for (const Buffer& b : buffers_) alDeleteBuffers(1, &b.id);
    for (Stream& st : streams_) {
        for (auto& q : st.queued) st.spare.push_back(q.first);
        if (!st.spare.empty()) alDeleteBuffers(ALsizei(st.spare.size()), st.spare.data());
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context_));
    alcCloseDevice(Device(device_));
}

// Returns 0 on failure, which AL never hands out as a buffer name. The clip is held weakly, so a
// cached upload does not keep its samples in memory.
unsigned OpenAlOutput::BufferFor(const std::shared_ptr<AudioClip>& clip, std::string* error) {
    for (Buffer& b : buffers_) {
        // The address alone is not proof of identity; the weak reference must also still lead to
        // this same clip.
        if (b.key == clip.get() && b.clip.lock() == clip) return b.id;
    }
    CollectBuffers();  // a dead clip's address may have been reused by this one
    const std::size_t frames = clip->frameCount();
    const std::size_t bytes = frames * std::size_t(clip->channels) * sizeof(int16_t);
    // AL takes the size as a signed 32-bit number. For 16-bit stereo, at 4 bytes a frame, the
    // limit is 536,870,911 frames, roughly 3.4 hours at 44.1 kHz.
    if (bytes > std::size_t(0x7fffffff)) {
        if (error) *error = "clip \"" + clip->name + "\" is too long to play";
        return 0;
    }
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        if (error) *error = "no AL buffer for clip \"" + clip->name + "\"";
        return 0;
    }
    alBufferData(id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                 ALsizei(bytes), clip->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        if (error) *error = "could not upload clip \"" + clip->name + "\" to the audio device";
        return 0;
    }
    buffers_.push_back({clip.get(), clip, id});
    return id;
}

// Finds a slot but does not reserve it: the caller sets the busy flag once its own setup has
// succeeded, so a failed start leaves the slot free. With a limit of 3 and slots 0 and 1 busy, a
// new source is made as slot 2.
int OpenAlOutput::FreeSlot(std::string* error) {
    for (std::size_t i = 0; i < busy_.size(); ++i) {
        if (!busy_[i]) return int(i);
    }
    if (int(sources_.size()) >= maxSources_) {
        if (error) *error = "every audio source is busy";
        return -1;
    }
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        if (error) *error = "the audio device has no more sources";
        return -1;
    }
    // Sounds are not placed in space: every source sits on the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    // These three vectors grow together and never shrink, which keeps one index good for all of
    // them.
    sources_.push_back(source);
    busy_.push_back(false);
    streams_.emplace_back();
    return int(sources_.size()) - 1;
}

int OpenAlOutput::Start(const std::shared_ptr<AudioClip>& clip, float gain, bool loop, std::string* error) {
    const int slot = FreeSlot(error);
    if (slot < 0) return -1;
    ALuint buffer = BufferFor(clip, error);
    if (buffer == 0) return -1;
    ALuint source = sources_[slot];
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcef(source, AL_GAIN, gain);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        if (error) *error = "the audio device would not play clip \"" + clip->name + "\"";
        return -1;
    }
    busy_[slot] = true;
    return slot;
}

int OpenAlOutput::StartStream(float gain, std::string* error) {
    const int slot = FreeSlot(error);
    if (slot < 0) return -1;
    ALuint source = sources_[slot];
    // With no buffer attached the source accepts queued ones; AL does not allow queuing on a
    // source that holds a single static buffer.
    alSourcei(source, AL_BUFFER, 0);
    alSourcef(source, AL_GAIN, gain);
    alSourcei(source, AL_LOOPING, AL_FALSE);  // the stream loops itself, seamlessly, in what it queues
    busy_[slot] = true;
    streams_[slot].on = true;
    return slot;
}

bool OpenAlOutput::Queue(int slot, std::span<const int16_t> samples, int channels, int rate) {
    if (slot < 0 || slot >= int(sources_.size()) || !streams_[slot].on || samples.empty()) return false;
    Stream& st = streams_[slot];
    if (int(st.queued.size()) >= kStreamBuffers) return false;
    alGetError();
    ALuint buffer = 0;
    // Buffers are reused once reclaimed, so a slot generates new ones only while its spare list is
    // empty.
    if (!st.spare.empty()) {
        buffer = st.spare.back();
        st.spare.pop_back();
    } else {
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) return false;
    }
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 ALsizei(samples.size() * sizeof(int16_t)), rate);
    if (alGetError() == AL_NO_ERROR) alSourceQueueBuffers(sources_[slot], 1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        st.spare.push_back(buffer);
        return false;
    }
    st.queued.emplace_back(buffer, samples.size() / std::size_t(channels));
    return true;
}

// AL gives buffers back in the order they were queued, so the front of the deque matches each one
// taken off. Two finished buffers of 8192 frames return 16384, which a caller can add up to follow
// the playback position.
std::size_t OpenAlOutput::Reclaim(int slot) {
    if (slot < 0 || slot >= int(sources_.size()) || !streams_[slot].on) return 0;
    Stream& st = streams_[slot];
    ALint processed = 0;
    alGetSourcei(sources_[slot], AL_BUFFERS_PROCESSED, &processed);
    std::size_t frames = 0;
    for (; processed > 0 && !st.queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(sources_[slot], 1, &buffer);
        frames += st.queued.front().second;
        st.spare.push_back(st.queued.front().first);
        st.queued.pop_front();
    }
    return frames;
}

// Buffers that have finished still count here until Reclaim takes them off.
int OpenAlOutput::QueuedBuffers(int slot) const {
    if (slot < 0 || slot >= int(sources_.size())) return 0;
    return int(streams_[slot].queued.size());
}

// A stream that ran dry is stopped, and playing it again starts at the head of its queue. Call
// Reclaim first, or finished buffers still queued would be heard again. A paused source is left
// paused.
void OpenAlOutput::KeepPlaying(int slot) {
    if (slot < 0 || slot >= int(sources_.size()) || streams_[slot].queued.empty()) return;
    ALint state = AL_STOPPED;
    alGetSourcei(sources_[slot], AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED || state == AL_INITIAL) alSourcePlay(sources_[slot]);
}

// AL measures from the head of the queue, finished buffers included, so the offset drops back when
// Reclaim removes them. The position in the whole stream is the sum of reclaimed frames plus this
// offset.
std::size_t OpenAlOutput::QueueOffset(int slot) const {
    if (slot < 0 || slot >= int(sources_.size())) return 0;
    ALint offset = 0;
    alGetSourcei(sources_[slot], AL_SAMPLE_OFFSET, &offset);
    return std::size_t(std::max(offset, 0));
}

void OpenAlOutput::Release(int slot) {
    if (slot < 0 || slot >= int(sources_.size())) return;
    alSourceStop(sources_[slot]);
    // Detaching a clip's buffer matters as well: CollectBuffers can delete it only when no source
    // holds it.
    alSourcei(sources_[slot], AL_BUFFER, 0);  // also takes a stream's queue off
    Stream& st = streams_[slot];
    // The buffers stay with the slot for the next stream started on it.
    for (auto& q : st.queued) st.spare.push_back(q.first);
    st.queued.clear();
    st.on = false;
    busy_[slot] = false;
}

void OpenAlOutput::Pause(int slot) {
    if (slot >= 0 && slot < int(sources_.size())) alSourcePause(sources_[slot]);
}

void OpenAlOutput::Resume(int slot) {
    if (slot < 0 || slot >= int(sources_.size())) return;
    ALint state = AL_STOPPED;
    alGetSourcei(sources_[slot], AL_SOURCE_STATE, &state);
    // Playing a stopped source would restart it from the beginning.
    if (state == AL_PAUSED) alSourcePlay(sources_[slot]);
}

void OpenAlOutput::SetGain(int slot, float gain) {
    if (slot >= 0 && slot < int(sources_.size())) alSourcef(sources_[slot], AL_GAIN, gain);
}

// Meant for whole clips. On a stream source AL would repeat the queue and report no buffer as
// processed, so Reclaim would return nothing.
void OpenAlOutput::SetLoop(int slot, bool loop) {
    if (slot >= 0 && slot < int(sources_.size()))
        alSourcei(sources_[slot], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

bool OpenAlOutput::IsPlaying(int slot) const {
    if (slot < 0 || slot >= int(sources_.size())) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(sources_[slot], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// An unknown slot counts as finished. So does a stream not yet started or run dry, so for streams
// this alone does not mean the sound is over.
bool OpenAlOutput::HasFinished(int slot) const {
    if (slot < 0 || slot >= int(sources_.size())) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(sources_[slot], AL_SOURCE_STATE, &state);
    return state != AL_PLAYING && state != AL_PAUSED;
}

// Seconds into the clip, going back to 0 on each pass of a loop. For a stream it counts from the
// head of the queue, as QueueOffset does in frames.
float OpenAlOutput::Offset(int slot) const {
    if (slot < 0 || slot >= int(sources_.size())) return 0;
    ALfloat seconds = 0;
    alGetSourcef(sources_[slot], AL_SEC_OFFSET, &seconds);
    return seconds;
}

void OpenAlOutput::SetListenerGain(float gain) { alListenerf(AL_GAIN, gain); }

bool OpenAlOutput::IsConnected() const {
    // Without the extension a lost device cannot be noticed, so it is reported as connected.
    if (!canTellDisconnect_) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(Device(device_), ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

void OpenAlOutput::CollectBuffers() {
    // A clip that is gone has no voice left, so no source still holds its buffer.
    auto dead = std::remove_if(buffers_.begin(), buffers_.end(), [](const Buffer& b) {
        if (!b.clip.expired()) return false;
        // Deleted inside the predicate, which runs once per entry, because the entries left past
        // the new end by remove_if no longer have dependable values.
        alDeleteBuffers(1, &b.id);
        return true;
    });
    buffers_.erase(dead, buffers_.end());
}

}  // namespace nf::audio_detail
