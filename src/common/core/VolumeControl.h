// Something on a scene object whose loudness can be read and set: the audio source derives from it, and
// volume tweens look for the first component of their object that is one.
#pragma once

namespace nf {

class VolumeControl {
  public:
    virtual ~VolumeControl() = default;
    virtual float volume() const = 0;
    virtual void setVolume(float) = 0;
};

}  // namespace nf
