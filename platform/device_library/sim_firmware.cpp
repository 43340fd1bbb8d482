/*
 * Models the mouse firmware behind the simulated backend. It checks and carries out feature
 * commands on a PelmontSimState, collects block writes that arrive in pieces, answers the two read
 * requests, advances settings on button presses and stores the settings as a versioned byte image.
 * A header command opens a block that Piece fills and then commits whole; any other valid command
 * abandons the block. Reply answers only after a command has armed it. Plug state, open channels
 * and counters are not settings: a factory reset keeps them, and the image leaves out all of them
 * except the plug flag.
 */
#include "platform/device_library/sim_firmware.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/device_library/backend.h"

namespace quillon::pelmont {
namespace {

// Every image starts with these four bytes, and LoadSettings refuses an image that does not.
constexpr std::uint8_t kMagic[4] = {'Q', 'S', 'I', 'M'};
// Version 2 adds whether the mouse is plugged in, after the settings.
constexpr std::uint8_t kImageVersion = 2;
// Images of the first version carry no plug byte and are still read.
constexpr std::uint8_t kFirstImageVersion = 1;

// The settings part of the state, in file order.
struct Field {
    std::size_t offset;
    std::size_t size;
};

#define QUILLON_SIM_FIELD(name)                                        \
    Field {                                                            \
        offsetof(PelmontSimState, name), sizeof(PelmontSimState::name) \
    }
// The order here is the file layout. Moving, adding or removing a field shifts every offset after
// it, so images written before would be misread or refused by size.
constexpr Field kSettings[] = {
    QUILLON_SIM_FIELD(reportRate),   QUILLON_SIM_FIELD(buttonSet),
    QUILLON_SIM_FIELD(register3),    QUILLON_SIM_FIELD(liftOff),
    QUILLON_SIM_FIELD(keyResponse),  QUILLON_SIM_FIELD(rangeFlags),
    QUILLON_SIM_FIELD(currentStage), QUILLON_SIM_FIELD(color),
    QUILLON_SIM_FIELD(lighting),     QUILLON_SIM_FIELD(cycleColors),
    QUILLON_SIM_FIELD(stageColors),  QUILLON_SIM_FIELD(recoilColors),
    QUILLON_SIM_FIELD(stageCount),   QUILLON_SIM_FIELD(dpiCodes),
    QUILLON_SIM_FIELD(keyMap),       QUILLON_SIM_FIELD(pages),
    QUILLON_SIM_FIELD(versionHigh),  QUILLON_SIM_FIELD(versionLow),
};
#undef QUILLON_SIM_FIELD

constexpr std::size_t SettingsSize() {
    std::size_t n = 0;
    for (const Field& f : kSettings) {
        n += f.size;
    }
    return n;
}

// Four magic bytes, one version byte, then the settings: this is the whole first-version image.
constexpr std::size_t kFirstImageSize = sizeof kMagic + 1 + SettingsSize();

}  // namespace

const std::size_t SimFirmware::kImageSize = kFirstImageSize + 1;

// Saves the runtime fields, clears everything, puts those fields back, then sets the factory
// defaults, so any setting not named below ends up zero. A half-received block and an armed reply
// are dropped too.
void SimFirmware::FactoryReset() {
    PelmontSimState& s = state_;
    const PelmontSimState runtime = s;
    s = PelmontSimState{};
    s.plugged = runtime.plugged;
    s.featureOpen = runtime.featureOpen;
    s.reportOpen = runtime.reportOpen;
    s.monitorOpen = runtime.monitorOpen;
    s.transfers = runtime.transfers;
    s.rejected = runtime.rejected;

    s.reportRate = 2;  // 500 reports per second
    s.buttonSet = 1;
    const std::uint8_t reg3[6] = {0x02, 0x10, 0x00, 0x40, 0x01, 0x00};
    std::memcpy(s.register3, reg3, sizeof reg3);
    s.currentStage = 1;
    s.stageCount = 4;
    const std::uint8_t codes[8] = {0x09, 0x13, 0x27, 0x31, 0x00, 0x00, 0x00, 0x00};
    std::memcpy(s.dpiCodes, codes, sizeof codes);
    s.color[0] = 0xFF;
    s.lighting[0] = 1;
    s.versionHigh = kSimVersionHigh;
    s.versionLow = kSimVersionLow;
    block_.reset();
    pendingReply_ = 0;
}

bool SimFirmware::Command(const std::uint8_t* b, int length) {
    // A wrong length or checksum byte is refused before any state changes.
    if (length != kCommandLength || Checksum(b) != b[7]) {
        return false;
    }
    PelmontSimState& s = state_;
    // Block headers return before the block reset below, because they start a block rather than
    // abandon one.
    if (b[0] >= 0x10 && b[0] <= 0x13) {
        return Header(b);
    }
    switch (b[0]) {
        case 0x01:
            s.reportRate = b[1];
            break;
        case 0x02:
            s.buttonSet = b[1];
            break;
        case 0x03:
            std::memcpy(s.register3, b + 1, 6);
            break;
        case 0x04:
            s.liftOff = b[1];
            s.keyResponse = b[2];
            break;
        case 0x07:
            s.rangeFlags = b[2];
            break;
        case 0x0B:
            s.currentStage = b[1];
            break;
        case 0x0C:
            std::memcpy(s.color, b + 1, 3);
            break;
        case 0x0D:
            std::memcpy(s.lighting, b + 1, 3);
            break;
        // The two read requests only arm a reply: 0x80 later answers with the version bytes, and
        // 0x83 answers with register3 under code 0x8B.
        case 0x80:
            pendingReply_ = 0x80;
            break;
        case 0x83:
            pendingReply_ = 0x8B;
            break;
        // An unknown command leaves the state and any block under way alone.
        default:
            return false;
    }
    // A command in the middle of a block abandons it.
    block_.reset();
    return true;
}

// Only the listed code and selector pairs with the exact length are taken. For example, 0x13 with
// selector 5 and length 128 opens a block for pages[4], while 0x10 with selector 2 is refused and
// any block under way stays.
bool SimFirmware::Header(const std::uint8_t* b) {
    PelmontSimState& s = state_;
    const std::uint8_t code = b[0];
    const std::uint8_t which = b[1];
    const int length = b[2];
    std::uint8_t* target = nullptr;
    int expected = 0;
    switch (code) {
        case 0x10:
            if (which == 0 || which == 1) {
                target = which == 0 ? s.cycleColors : s.stageColors;
                expected = 24;
            } else if (which == 3) {
                target = s.recoilColors;
                expected = 12;
            }
            break;
        case 0x11:
            target = s.dpiCodes;
            expected = 8;
            break;
        case 0x12:
            if (which >= 1 && which <= 2) {
                target = s.keyMap[which - 1];
                expected = 64;
            }
            break;
        case 0x13:
            if (which >= 1 && which <= 16) {
                target = s.pages[which - 1];
                expected = 128;
            }
            break;
        default:
            break;
    }
    if (target == nullptr || length != expected) {
        return false;
    }
    Block block;
    block.target = target;
    block.length = length;
    block.code = code;
    block.parameter = which;
    block_ = block;
    return true;
}

// Pieces gather in block.data and reach the target only when the block is complete, so an
// abandoned block changes nothing. In the last piece, only the bytes still missing are used.
bool SimFirmware::Piece(const std::uint8_t* bytes, int length) {
    if (length != kPieceLength || !block_) {
        return false;
    }
    Block& block = *block_;
    const int n = std::min(kPieceLength, block.length - block.received);
    std::memcpy(block.data + block.received, bytes, n);
    block.received += n;
    if (block.received == block.length) {
        std::memcpy(block.target, block.data, block.length);
        // A DPI block's selector byte becomes the stage count; it is not checked here, and
        // PressDpi clamps it.
        if (block.code == 0x11) {
            state_.stageCount = block.parameter;
        }
        block_.reset();
    }
    return true;
}

bool SimFirmware::Reply(std::uint8_t* buffer, int length) {
    // The caller names the reply it expects in buffer[0]. The armed reply stays armed, so reading
    // again gives the same answer built from the current values.
    if (length != kCommandLength || pendingReply_ == 0 || buffer[0] != pendingReply_) {
        return false;
    }
    std::uint8_t reply[8] = {pendingReply_};
    if (pendingReply_ == 0x8B) {
        std::memcpy(reply + 1, state_.register3, 6);
    } else {
        reply[1] = state_.versionHigh;
        reply[2] = state_.versionLow;
    }
    reply[7] = Checksum(reply);
    std::memcpy(buffer, reply, sizeof reply);
    return true;
}

// Moves to the next stage and wraps to 1 after the last, with the count clamped to 1..8. With 4
// stages, stage 2 goes to 3 and stage 4 goes to 1; a stage of 0, or one beyond the count, also
// goes to 1.
MouseEvent SimFirmware::PressDpi() {
    const int count = std::clamp<int>(state_.stageCount, 1, 8);
    const int stage =
        state_.currentStage >= 1 && state_.currentStage < count ? state_.currentStage + 1 : 1;
    state_.currentStage = static_cast<std::uint8_t>(stage);
    return {kEventDpiStage, state_.currentStage};
}

MouseEvent SimFirmware::PressRate() {
    // Cycles 8, 4, 2, 1 and back to 8; any other value jumps to 8.
    switch (state_.reportRate) {
        case 8:
            state_.reportRate = 4;
            break;
        case 4:
            state_.reportRate = 2;
            break;
        case 2:
            state_.reportRate = 1;
            break;
        default:
            state_.reportRate = 8;
            break;
    }
    return {kEventReportRate, state_.reportRate};
}

MouseEvent SimFirmware::PressMode() {
    // Any value other than 1 becomes 1.
    state_.buttonSet = state_.buttonSet == 1 ? 2 : 1;
    return {kEventButtonSet, state_.buttonSet};
}

// Builds the magic, version 2, the settings in kSettings order and then one plug byte, kImageSize
// bytes in all.
std::vector<std::uint8_t> SimFirmware::SaveSettings() const {
    std::vector<std::uint8_t> image(std::begin(kMagic), std::end(kMagic));
    image.push_back(kImageVersion);
    const auto* base = reinterpret_cast<const std::uint8_t*>(&state_);
    for (const Field& f : kSettings) {
        image.insert(image.end(), base + f.offset, base + f.offset + f.size);
    }
    image.push_back(state_.plugged != 0 ? 1 : 0);
    return image;
}

bool SimFirmware::LoadSettings(const std::vector<std::uint8_t>& image) {
    if (image.size() < kFirstImageSize ||
        !std::equal(std::begin(kMagic), std::end(kMagic), image.begin())) {
        return false;
    }
    const std::uint8_t version = image[sizeof kMagic];
    // Only exact sizes for a known version pass: a version-2 image must be kImageSize bytes, and a
    // version-1 image must be kFirstImageSize bytes.
    const bool withPlug = version == kImageVersion && image.size() == kImageSize;
    if (!withPlug && !(version == kFirstImageVersion && image.size() == kFirstImageSize)) {
        return false;
    }
    // Fields are copied raw, so stored values come back unchecked. Runtime fields keep their
    // values, and so does the plug state when the image is version 1.
    auto* base = reinterpret_cast<std::uint8_t*>(&state_);
    std::size_t at = sizeof kMagic + 1;
    for (const Field& f : kSettings) {
        std::memcpy(base + f.offset, image.data() + at, f.size);
        at += f.size;
    }
    if (withPlug) {
        state_.plugged = image[at] != 0 ? 1 : 0;
    }
    block_.reset();
    pendingReply_ = 0;
    return true;
}

}  // namespace quillon::pelmont
