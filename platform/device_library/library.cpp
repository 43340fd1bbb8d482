/*
 * Passes each export on to the backend and turns its bool result into 1 or 0. A transfer is first
 * checked by ValidBuffer, then runs inside a TransferGate pass. Afterwards the gate is told the
 * bytes and the call is written to the CallLog. ReadUsb is the exception: it is gated but never
 * logged. CallLog is a fixed ring that keeps the newest PELMONT_CALL_LOG_SIZE entries.
 */
#include "platform/device_library/library.h"

#include <algorithm>
#include <cstring>

namespace quillon::pelmont {
namespace {

// Transfers bigger than this are refused: nothing in the protocol comes close.
constexpr int kMaxTransfer = 64;

// A null buffer, or a length of zero, below zero or above 64, fails with 0 before the gate or the
// log see the call.
bool ValidBuffer(const unsigned char* buffer, int length) {
    return buffer != nullptr && length > 0 && length <= kMaxTransfer;
}

}  // namespace

void CallLog::Add(PelmontCallKind kind, const std::uint8_t* bytes, int length, int result) {
    PelmontCall call{};
    call.kind = static_cast<std::uint8_t>(kind);
    // Only up to 32 bytes are stored, so a 64-byte transfer logs its first 32. The entry is built
    // outside the lock, and only the ring write is locked.
    call.length = static_cast<std::uint8_t>(std::clamp(length, 0, 32));
    if (bytes != nullptr) {
        std::memcpy(call.bytes, bytes, call.length);
    }
    call.result = result;
    std::lock_guard lock(mutex_);
    ring_[next_] = call;
    // next_ wraps and count_ stops at the ring size, so after 300 adds count_ is 256 and the 44
    // oldest entries are overwritten.
    next_ = (next_ + 1) % ring_.size();
    count_ = std::min(count_ + 1, ring_.size());
}

int CallLog::Copy(PelmontCall* out, int max) const {
    if (out == nullptr || max <= 0) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(count_, static_cast<std::size_t>(max));
    // The newest n calls, oldest first.
    const std::size_t first = (next_ + ring_.size() - n) % ring_.size();
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = ring_[(first + i) % ring_.size()];
    }
    return static_cast<int>(n);
}

// Only the indices are reset: old entries stay in the ring but can no longer be reached.
void CallLog::Clear() {
    std::lock_guard lock(mutex_);
    next_ = 0;
    count_ = 0;
}

Library::Library(std::unique_ptr<Backend> backend, sys::Clock& gateClock, sys::Millis holdTimeout)
    : backend_(std::move(backend)), gate_(gateClock, holdTimeout) {}

int Library::SetVidPid(std::uint32_t vendorId, std::uint32_t productId) {
    // An id that does not fit in 16 bits fails with 0 and leaves the backend's ids as they were.
    if (vendorId > 0xFFFF || productId > 0xFFFF) {
        return 0;
    }
    backend_->SetIds(static_cast<std::uint16_t>(vendorId), static_cast<std::uint16_t>(productId));
    return 1;
}

int Library::OpenDevMonitor(std::uintptr_t window, std::uint32_t eventMessage,
                            std::uint32_t presenceMessage) {
    return backend_->OpenMonitor({window, eventMessage, presenceMessage}) ? 1 : 0;
}

int Library::CloseDevMonitor() {
    return backend_->CloseMonitor() ? 1 : 0;
}

int Library::OpenFeatureDevice() {
    return backend_->OpenChannel(Channel::kFeature) ? 1 : 0;
}

int Library::CloseFeatureDevice() {
    return backend_->CloseChannel(Channel::kFeature) ? 1 : 0;
}

int Library::OpenReportDevice() {
    return backend_->OpenChannel(Channel::kReport) ? 1 : 0;
}

int Library::CloseReportDevice() {
    return backend_->CloseChannel(Channel::kReport) ? 1 : 0;
}

int Library::SetFeature(unsigned char* buffer, int length) {
    if (!ValidBuffer(buffer, length)) {
        return 0;
    }
    // The pass is held for the whole backend call. Done runs after it so the gate sees the bytes
    // as they are after the transfer.
    TransferGate::Pass pass(gate_);
    const int result = backend_->SetFeature(buffer, length) ? 1 : 0;
    pass.Done(TransferKind::kSet, buffer, length);
    log_.Add(PELMONT_CALL_SET, buffer, length, result);
    return result;
}

int Library::GetFeature(unsigned char* buffer, int length) {
    if (!ValidBuffer(buffer, length)) {
        return 0;
    }
    TransferGate::Pass pass(gate_);
    const int result = backend_->GetFeature(buffer, length) ? 1 : 0;
    // After GetFeature the buffer holds the reply, so the log and the gate see what came back, not
    // the prototype.
    pass.Done(TransferKind::kGet, buffer, length);
    log_.Add(PELMONT_CALL_GET, buffer, length, result);
    return result;
}

int Library::WriteUsb(unsigned char* buffer, int length) {
    if (!ValidBuffer(buffer, length)) {
        return 0;
    }
    TransferGate::Pass pass(gate_);
    const int result = backend_->Write(buffer, length) ? 1 : 0;
    pass.Done(TransferKind::kWrite, buffer, length);
    log_.Add(PELMONT_CALL_WRITE, buffer, length, result);
    return result;
}

int Library::ReadUsb(unsigned char* buffer, int length) {
    if (!ValidBuffer(buffer, length)) {
        return 0;
    }
    TransferGate::Pass pass(gate_);
    // Returns the backend's report length rather than 1 or 0, and leaves no log entry.
    const int result = backend_->Read(buffer, length);
    pass.Done(TransferKind::kRead, buffer, length);
    return result;
}

// Status and LastError bypass the gate; the backend guards these calls itself.
int Library::Status() {
    return backend_->Status();
}

std::string Library::LastError() const {
    return backend_->LastError();
}

}  // namespace quillon::pelmont
