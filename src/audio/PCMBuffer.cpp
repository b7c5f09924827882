#include "audio/PCMBuffer.h"

#include <algorithm>
#include <limits>
#include <new>

namespace lumivane {

PCMBuffer::PCMBuffer(const AudioFormat& format, std::int64_t capacity) : format_(format), frameCapacity_(capacity) {}

std::optional<PCMBuffer> PCMBuffer::make(const AudioFormat& format, std::int64_t frameCapacity) {
    if (frameCapacity <= 0 || frameCapacity > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    PCMBuffer buffer(format, frameCapacity);
    try {
        const auto bytes = static_cast<std::size_t>(frameCapacity) * static_cast<std::size_t>(format.bytesPerFrame());
        buffer.planes_.assign(static_cast<std::size_t>(format.planeCount()), std::vector<std::uint8_t>(bytes, 0));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return buffer;
}

void PCMBuffer::setFrameLength(std::int64_t frames) {
    frameLength_ = std::clamp<std::int64_t>(frames, 0, frameCapacity_);
}

std::int16_t* PCMBuffer::int16Data() {
    return format_.sampleType() == AudioSampleType::int16 ? reinterpret_cast<std::int16_t*>(planes_[0].data()) : nullptr;
}
const std::int16_t* PCMBuffer::int16Data() const {
    return format_.sampleType() == AudioSampleType::int16 ? reinterpret_cast<const std::int16_t*>(planes_[0].data())
                                                          : nullptr;
}
float* PCMBuffer::floatData() {
    return format_.sampleType() == AudioSampleType::float32 ? reinterpret_cast<float*>(planes_[0].data()) : nullptr;
}
const float* PCMBuffer::floatData() const {
    return format_.sampleType() == AudioSampleType::float32 ? reinterpret_cast<const float*>(planes_[0].data())
                                                            : nullptr;
}

} // namespace lumivane
