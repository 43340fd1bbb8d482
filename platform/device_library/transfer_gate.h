#pragma once
// Serialises transfers from several threads and keeps a block header with its
// pieces (and a read request with its reply) together: after such a transfer
// the calling thread holds the gate until the exchange is complete, the same
// thread does something else, or the hold lapses without progress.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/system/clock.h"

namespace quillon::pelmont {

inline constexpr sys::Millis kDefaultHoldTimeout = 1000;

enum class TransferKind { kSet, kGet, kWrite, kRead };

class TransferGate {
  public:
    // `clock` times only the lapse of a hold.
    explicit TransferGate(sys::Clock& clock, sys::Millis holdTimeout = kDefaultHoldTimeout);
    TransferGate(const TransferGate&) = delete;
    TransferGate& operator=(const TransferGate&) = delete;

    // One transfer: waits for its turn on construction; Done() records what
    // the transfer was, so the gate knows whether to keep holding.
    class Pass {
      public:
        explicit Pass(TransferGate& gate);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        // `bytes`: what was passed (SetFeature, WriteUSB) or fetched.
        void Done(TransferKind kind, const std::uint8_t* bytes, int length);

      private:
        TransferGate& gate_;
    };

    // Threads waiting for their turn (tests use it to order threads without sleeping).
    int Waiting() const;
    bool Held() const;

  private:
    enum class Hold { kNone, kPieces, kReply };

    void Enter();
    void Leave();
    void Record(TransferKind kind, const std::uint8_t* bytes, int length);

    sys::Clock& clock_;
    const sys::Millis holdTimeout_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool busy_ = false;
    int waiting_ = 0;
    Hold hold_ = Hold::kNone;
    int piecesLeft_ = 0;
    std::thread::id holder_;
    sys::Millis deadline_ = 0;
};

// A block header announces a payload sent as pieces; a read request is
// answered through GetFeature.
bool IsBlockHeader(const std::uint8_t* bytes, int length);
bool IsReadRequest(const std::uint8_t* bytes, int length);

}  // namespace quillon::pelmont
