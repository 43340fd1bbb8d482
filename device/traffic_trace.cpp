/*
 * Wraps the three transfer entry points and the clock so that each call also writes one text line
 * to a sink, while its result is passed back unchanged.
 */
#include "device/traffic_trace.h"

namespace quillon {
namespace {

DeviceLibrary::Transfer Traced(const DeviceLibrary::Transfer& inner, const char* verb,
                               bool bytesAfterCall, const TraceSink& sink) {
    // An empty entry point stays empty, so callers still see it as missing.
    if (!inner) {
        return nullptr;
    }
    return [inner, verb, bytesAfterCall, sink](unsigned char* buffer, int length) {
        // A negative length records no bytes but is still passed to the inner call unchanged.
        const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
        std::string bytes;
        // Set and write buffers are recorded before the call; get buffers are recorded after it,
        // once the call has filled them.
        if (!bytesAfterCall) {
            bytes = HexBytes({buffer, n});
        }
        const int result = inner(buffer, length);
        if (bytesAfterCall) {
            bytes = HexBytes({buffer, n});
        }
        sink(std::string(verb) + " " + bytes + " " + std::to_string(result));
        return result;
    };
}

}  // namespace

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High nibble first, so 0x8B becomes "8b".
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

DeviceLibrary TraceDeviceLibrary(const DeviceLibrary& inner, TraceSink sink) {
    DeviceLibrary traced = inner;
    traced.SetFeature = Traced(inner.SetFeature, "set", false, sink);
    traced.GetFeature = Traced(inner.GetFeature, "get", true, sink);
    traced.WriteUSB = Traced(inner.WriteUSB, "write", false, sink);
    return traced;
}

void TracingClock::Sleep(sys::Millis ms) {
    const std::thread::id only = only_.load();
    // A default thread id means no single thread has been chosen, so every thread's waits are
    // traced.
    if (only == std::thread::id{} || only == std::this_thread::get_id()) {
        sink_("wait " + std::to_string(ms));
    }
    // The wait itself always happens, whether it was traced or not.
    inner_.Sleep(ms);
}

}  // namespace quillon
