#include "platform/device_library/transfer_gate.h"

#include "platform/device_library/backend.h"
#include "platform/system/debug_output.h"

namespace quillon::pelmont {

bool IsBlockHeader(const std::uint8_t* bytes, int length) {
    return length == kCommandLength && bytes[0] >= 0x10 && bytes[0] <= 0x13 && bytes[2] != 0;
}

bool IsReadRequest(const std::uint8_t* bytes, int length) {
    return length == kCommandLength && (bytes[0] & 0x80) != 0;
}

TransferGate::TransferGate(sys::Clock& clock, sys::Millis holdTimeout)
    : clock_(clock), holdTimeout_(holdTimeout) {}

TransferGate::Pass::Pass(TransferGate& gate) : gate_(gate) {
    gate_.Enter();
}

TransferGate::Pass::~Pass() {
    gate_.Leave();
}

void TransferGate::Pass::Done(TransferKind kind, const std::uint8_t* bytes, int length) {
    gate_.Record(kind, bytes, length);
}

void TransferGate::Enter() {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    ++waiting_;
    const auto heldByOther = [&] { return hold_ != Hold::kNone && holder_ != me; };
    const auto ready = [&] { return !busy_ && !heldByOther(); };
    while (!ready()) {
        if (heldByOther() && clock_.Now() >= deadline_) {
            // The holder stopped half-way (or died): let the others go on.
            sys::DebugTrace("Pelmont: a block hold lapsed after %lld ms\r\n",
                            static_cast<long long>(holdTimeout_));
            hold_ = Hold::kNone;
            continue;
        }
        clock_.WaitUntil(cv_, lock, heldByOther() ? deadline_ : sys::kNoDeadline, ready);
    }
    --waiting_;
    busy_ = true;
}

void TransferGate::Leave() {
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
    cv_.notify_all();
}

void TransferGate::Record(TransferKind kind, const std::uint8_t* bytes, int length) {
    std::lock_guard lock(mutex_);
    const Hold before = hold_;
    hold_ = Hold::kNone;
    if (kind == TransferKind::kSet && IsBlockHeader(bytes, length)) {
        hold_ = Hold::kPieces;
        piecesLeft_ = (bytes[2] + kPieceLength - 1) / kPieceLength;
    } else if (kind == TransferKind::kSet && IsReadRequest(bytes, length)) {
        hold_ = Hold::kReply;
    } else if (kind == TransferKind::kWrite && before == Hold::kPieces && --piecesLeft_ > 0) {
        hold_ = Hold::kPieces;
    }
    if (hold_ != Hold::kNone) {
        holder_ = std::this_thread::get_id();
        deadline_ = clock_.Now() + holdTimeout_;
    }
}

int TransferGate::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool TransferGate::Held() const {
    std::lock_guard lock(mutex_);
    return hold_ != Hold::kNone;
}

}  // namespace quillon::pelmont
