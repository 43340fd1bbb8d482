#pragma once
// The device access library's C interface: eleven exports with fixed names,
// loaded at run time from the program folder, plus control exports of the
// simulated mouse for tests and demos. All buffers belong to the caller and
// live only for the call. Results: non-zero means success.
//
// Backend: chosen when the library is loaded. PELMONT_DEVICE=sim selects the
// simulated mouse; anything else (or unset) the real mouse over hidraw.
//
// Calls may come from any thread. Transfers (SetFeature, GetFeature, WriteUSB,
// ReadUSB) are serialised inside the library, and two exchanges are kept whole:
//   - a block header (8 bytes, code 0x10, 0x11, 0x12 or 0x13 with a non-zero
//     payload length in byte 2) and its ceil(length / 32) pieces: once the
//     header has been passed to SetFeature, the calling thread keeps the
//     transfer lock until it has passed that many pieces to WriteUSB;
//   - a read request (8 bytes, bit 7 of byte 0 set) and the GetFeature that
//     fetches its reply.
// Any other transfer by the holding thread ends the hold. A hold lapses after
// 1 s without progress, so a caller that dies mid-block cannot wedge the
// library. Other threads' transfers wait meanwhile.
//
// Device ids: 04D9:A09F until Set_VIDPID says otherwise. Channels:
// SetFeature and GetFeature need Open_FeatureDevice, WriteUSB needs
// Open_ReportDevice (each opens the mouse if it is not open yet).
//
// Real mouse: among the interfaces with the ids, the one with a vendor usage
// page (0xFF00 and above) takes the commands; when no interface reports a
// vendor usage page, the one with the highest interface number. Its reports
// are unnumbered: the library puts report ID 0 in front of every 8-byte
// command and 32-byte piece it sends and strips it from replies, so the
// caller's buffers hold the protocol bytes only. A GetFeature prototype is not
// sent to the mouse; a reply shorter than the buffer fails and leaves the
// buffer as it was.
//
// Device events (eventMessage): the mouse's own vendor input reports on that
// interface, at least 2 bytes:
//   byte 0 = the event kind's high byte: 0x07 DPI stage, 0x05 report rate,
//            0x08 button set;
//   byte 1 = the value (stage 1-8, report interval in ms, button set 1-2).
// Each is posted as eventMessage with wParam = kind (0x0700, 0x0500, 0x0800)
// and lParam = value, unchanged; other reports are ignored. Presence
// (presenceMessage): wParam 1 when the mouse arrives, 0 when it goes away,
// for changes after Open_DevMonitor (the state at that moment is learnt from
// Open_ReportDevice, not posted). On removal the library closes both channels.
//
// Simulated mouse: a model of the firmware that checks every transfer
// (8-byte commands whose eight bytes add up to 0xFF, 32-byte pieces, a known
// code, a header's table/page and length) and fails a bad one with 0 without
// applying it. It answers GetFeature only after the matching read request
// (0x83 -> prototype 0x8B, register 3; 0x80 -> prototype 0x80, version). A
// block is applied when its last piece arrives; a command in between drops a
// half-received block. It matches whatever ids Set_VIDPID gives. Its
// settings persist in a state file (its flash memory): PELMONT_SIM_STATE,
// else $XDG_STATE_HOME/quillon/sim-mouse.bin, else
// ~/.local/state/quillon/sim-mouse.bin; written atomically shortly after a
// change, and at once on Sim_Flush, on closing a channel and on unload.
// The file also remembers whether the mouse was left plugged in; it starts so
// unless PELMONT_SIM_PRESENT says otherwise (0 unplugged, anything else
// plugged in). PELMONT_SIM_VERSION=H.L (decimal) makes it answer that
// firmware version (and keeps it, like Sim_SetVersion).
//
// While Open_DevMonitor is in force the simulated mouse also takes requests
// from other processes on the same state file (quillonctl sim ...), run as
// the Sim_* calls below and posting their events to the monitor's window;
// see sim_control.h.

#include <cstdint>

#pragma GCC visibility push(default)
extern "C" {

// --- the eleven exports the program binds by name ---
typedef int (*Set_VIDPID_t)(std::uint32_t vid, std::uint32_t pid);
// window: a quillon::sys::WindowHandle; the library posts eventMessage (the
// mouse changed something itself) and presenceMessage (wParam 1 arrived, 0 removed).
typedef int (*Open_DevMonitor_t)(std::uintptr_t window, std::uint32_t eventMessage,
                                 std::uint32_t presenceMessage);
typedef int (*Close_DevMonitor_t)();
typedef int (*Open_FeatureDevice_t)();
typedef int (*Close_FeatureDevice_t)();
typedef int (*SetFeature_t)(unsigned char* buffer, int length);  // 8-byte command
typedef int (*GetFeature_t)(unsigned char* buffer, int length);  // 8-byte reply in place
typedef int (*Open_ReportDevice_t)();                            // non-zero: present and open
typedef int (*Close_ReportDevice_t)();
typedef int (*WriteUSB_t)(unsigned char* buffer, int length);  // 32-byte data piece
typedef int (*ReadUSB_t)(unsigned char* buffer, int length);

int Set_VIDPID(std::uint32_t vid, std::uint32_t pid);
int Open_DevMonitor(std::uintptr_t window, std::uint32_t eventMessage,
                    std::uint32_t presenceMessage);
int Close_DevMonitor();
int Open_FeatureDevice();
int Close_FeatureDevice();
int SetFeature(unsigned char* buffer, int length);
int GetFeature(unsigned char* buffer, int length);
int Open_ReportDevice();
int Close_ReportDevice();
int WriteUSB(unsigned char* buffer, int length);
// Takes one pending input report of the mouse (up to `length` bytes, without
// a report ID) without waiting; the result is its length, 0 when none.
int ReadUSB(unsigned char* buffer, int length);

// --- status, for tools ---
enum PelmontStatus {
    PELMONT_ABSENT = 0,         // no mouse with the ids
    PELMONT_PRESENT = 1,        // there and openable, not open now
    PELMONT_OPEN = 2,           // a channel is open
    PELMONT_NO_PERMISSION = 3,  // there, but its hidraw node may not be opened (udev rules)
    PELMONT_OPEN_FAILED = 4,    // there, but opening failed for another reason
};
typedef int (*Pelmont_Status_t)();
typedef const char* (*Pelmont_LastError_t)();
typedef const char* (*Pelmont_Backend_t)();
// Looks at the mouse now (the real backend may briefly open it to tell
// PELMONT_PRESENT from PELMONT_NO_PERMISSION).
int Pelmont_Status();
// The last failure the library noticed, in words ("" when none). The text
// stays valid on the calling thread until its next call of this function.
const char* Pelmont_LastError();
// "sim" or "real".
const char* Pelmont_Backend();

// --- call log: the most recent transfers, oldest first (both backends) ---
enum PelmontCallKind { PELMONT_CALL_SET = 1, PELMONT_CALL_GET = 2, PELMONT_CALL_WRITE = 3 };
struct PelmontCall {
    std::uint8_t kind;       // PelmontCallKind
    std::uint8_t length;     // bytes kept in `bytes` (at most 32)
    std::uint8_t bytes[32];  // SetFeature/WriteUSB: as passed; GetFeature: as returned
    std::int32_t result;     // the export's result
};
enum { PELMONT_CALL_LOG_SIZE = 256 };
typedef int (*Pelmont_CallLog_t)(PelmontCall* out, int max);
typedef void (*Pelmont_ClearCallLog_t)();
// Copies up to `max` of the most recent calls; returns how many.
int Pelmont_CallLog(PelmontCall* out, int max);
void Pelmont_ClearCallLog();

// --- the simulated mouse (each returns 0 when the real backend is loaded) ---
struct PelmontSimState {
    // Settings, kept in the state file.
    std::uint8_t reportRate;        // 0x01 byte 1: report interval in ms (8, 4, 2, 1)
    std::uint8_t buttonSet;         // 0x02 byte 1: 1 or 2
    std::uint8_t register3[6];      // register 3, bytes 1-6 (0x03 writes them, 0x83 reads)
    std::uint8_t liftOff;           // 0x04 byte 1
    std::uint8_t keyResponse;       // 0x04 byte 2
    std::uint8_t rangeFlags;        // 0x07 byte 2
    std::uint8_t currentStage;      // 0x0B byte 1: 1-8
    std::uint8_t color[3];          // 0x0C bytes 1-3: red, green, blue
    std::uint8_t lighting[3];       // 0x0D bytes 1-3: mode and its two bytes
    std::uint8_t cycleColors[24];   // colour table 0
    std::uint8_t stageColors[24];   // colour table 1
    std::uint8_t recoilColors[12];  // colour table 3
    std::uint8_t stageCount;        // 0x11 byte 1
    std::uint8_t dpiCodes[8];       // the DPI piece, bytes 0-7
    std::uint8_t keyMap[2][64];     // key map pages 1 and 2
    std::uint8_t pages[16][128];    // macro and recoil pages 1-16 (index = page - 1)
    std::uint8_t versionHigh;       // firmware version answered to 0x80
    std::uint8_t versionLow;
    // The simulation's run-time state.
    std::uint8_t plugged;
    std::uint8_t featureOpen;
    std::uint8_t reportOpen;
    std::uint8_t monitorOpen;
    std::uint32_t transfers;  // SetFeature/GetFeature/WriteUSB calls since load or Sim_Reset
    std::uint32_t rejected;   // of those, the ones that failed
};

typedef int (*Sim_GetState_t)(PelmontSimState* out);
typedef int (*Sim_Press_t)();
typedef int (*Sim_FailTransfer_t)(int n);
typedef int (*Sim_SetVersion_t)(unsigned high, unsigned low);
typedef int (*Sim_Control_t)();

int Sim_GetState(PelmontSimState* out);
// The mouse's own buttons: each changes its state and posts eventMessage as
// the real mouse's input report would. DPI: next stage, 1..stageCount then 1
// again (0x0700). Report rate: interval 8 -> 4 -> 2 -> 1 -> 8 ms (0x0500).
// Mode: button set 1 <-> 2 (0x0800). 0 while unplugged.
int Sim_PressDpiButton();
int Sim_PressRateButton();
int Sim_PressModeButton();
// Unplug closes both channels, makes every transfer and Open_ReportDevice
// fail and posts presenceMessage 0; plug posts 1. 0 when already so.
int Sim_Unplug();
int Sim_Plug();
// Makes the n-th next transfer (1 = the next one) fail without effect; 0 cancels.
int Sim_FailTransfer(int n);
// The firmware version the mouse answers from now on (kept in the state file).
int Sim_SetVersion(unsigned high, unsigned low);
// Factory settings, plugged in, counters and call log cleared; written to the state file.
int Sim_Reset();
// Drops the settings in memory, unwritten changes included, and reads the
// state file as it is now (another process may have written it).
int Sim_Reload();
// Writes the state file now.
int Sim_Flush();

}  // extern "C"
#pragma GCC visibility pop
