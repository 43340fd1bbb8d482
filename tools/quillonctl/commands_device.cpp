// apply, status: the mouse from the command line, through the program's own
// device code and the device library beside the tool.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "data/names.h"
#include "device/apply_worker.h"
#include "device/firmware_check.h"
#include "device/framing.h"
#include "device/traffic_trace.h"
#include "platform/device_library/pelmont.h"
#include "platform/system/clock.h"
#include "platform/system/messages.h"
#include "platform/system/paths.h"
#include "tools/quillonctl/commands.h"

namespace quillon::ctl {
namespace {

// Filled by the parser for `apply`. Both flags stay false unless given.
struct ApplyOptions {
    std::string profile;  // index or name; empty: the current one
    std::string device;   // sim, real, or empty: as PELMONT_DEVICE says
    bool trace = false;
    bool noWait = false;
};

struct StatusOptions {
    std::string device;
};

// The environment variable is overwritten only when a device was named. Both commands call this
// before binding the library.
void ChooseBackend(const std::string& device) {
    if (!device.empty()) {
        ::setenv("PELMONT_DEVICE", device.c_str(), 1);
    }
}

// Masks to the low 16 bits and pads to four lowercase hex digits. For example, 0x46 gives "0046"
// and 0x1a2b3 gives "a2b3". The 8-byte buffer holds the four digits and the terminator.
std::string Hex4(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

// The library's own word on a failure, when it has one.
std::string LastError(const DeviceLibrary& library) {
    // The entry point is optional: Bind yields null when the library lacks it, and an empty
    // message counts the same as none.
    if (auto fn = library.module.Bind<Pelmont_LastError_t>("Pelmont_LastError")) {
        if (const char* text = fn(); text != nullptr && *text != '\0') {
            return text;
        }
    }
    return {};
}

// Loads the device library from the tool's own folder (not --dir: that one
// holds the user's data).
void BindOrFail(DeviceContext& device) {
    if (!BindDeviceLibrary(device.library, sys::ProgramFolder())) {
        throw CtlError("no device library: " + device.library.module.LoadError());
    }
    // Binding can succeed with only some entry points found. Complete() insists on all of them,
    // and the error names the missing ones.
    if (!device.library.Complete()) {
        throw CtlError("the device library lacks " + device.library.MissingEntryPoints());
    }
}

// The ids are set before either device is opened. The feature device's result is ignored, and
// success rests only on the report device giving a nonzero result.
bool OpenMouse(DeviceContext& device, const AppConfig& config) {
    CallEntry(device.library.Set_VIDPID, config.vid, config.pid);
    CallEntry(device.library.Open_FeatureDevice);
    return CallEntry(device.library.Open_ReportDevice) != 0;
}

// Closes both devices without checking either result.
void CloseMouse(DeviceContext& device) {
    CallEntry(device.library.Close_FeatureDevice);
    CallEntry(device.library.Close_ReportDevice);
}

void RunApplyCommand(const CtlContext& ctx, const ApplyOptions& options) {
    ApplyStoredProfile(ctx, options.profile, options.device, options.trace, options.noWait);
}

// Any status code outside the five known ones prints as "unknown".
const char* StatusWord(int status) {
    switch (status) {
        case PELMONT_ABSENT:
            return "absent";
        case PELMONT_PRESENT:
            return "present";
        case PELMONT_OPEN:
            return "open";
        case PELMONT_NO_PERMISSION:
            return "present, not permitted";
        case PELMONT_OPEN_FAILED:
            return "present, cannot be opened";
        default:
            return "unknown";
    }
}

void RunStatusCommand(const CtlContext& ctx, const StatusOptions& options) {
    const AppConfig config = ctx.LoadConfig();
    ChooseBackend(options.device);
    DeviceContext device;
    BindOrFail(device);
    if (auto backend = device.library.module.Bind<Pelmont_Backend_t>("Pelmont_Backend")) {
        std::cout << "backend: " << backend() << '\n';
    }
    std::cout << "ids: " << Hex4(config.vid) << ':' << Hex4(config.pid) << '\n';
    CallEntry(device.library.Set_VIDPID, config.vid, config.pid);
    // Pelmont_Status is optional. When it is missing, -1 stands in for the state before opening.
    const auto status = device.library.module.Bind<Pelmont_Status_t>("Pelmont_Status");
    const int before = status != nullptr ? status() : -1;
    const bool opened = OpenMouse(device, config);
    // A successful open is reported as open without asking the library. After a failed open the
    // status is asked again, so the line shows what the attempt left behind.
    int now = opened ? PELMONT_OPEN : before;
    if (!opened && status != nullptr) {
        now = status();
    }
    // A negative value, from a missing Status entry point or a negative code, prints as "absent".
    std::cout << "mouse: " << (now < 0 ? "absent" : StatusWord(now)) << '\n';
    if (!opened) {
        if (const std::string why = LastError(device.library); !why.empty()) {
            std::cout << "error: " << why << '\n';
        }
    } else {
        // The firmware is asked only while the mouse is open, and the mouse is closed straight
        // after.
        const FirmwareVersion version = ReadFirmwareVersion(device);
        if (version.answered) {
            // int{} makes each part print as a number even when the field is a character-sized
            // type.
            std::cout << "firmware: " << int{version.high} << '.' << int{version.low} << '\n';
        } else {
            std::cout << "firmware: no answer\n";
        }
        CloseMouse(device);
    }
    // A negative Ver_H or Ver_L in the configuration means no expected version was given.
    if (config.m_iVer_H < 0 || config.m_iVer_L < 0) {
        std::cout << "expected firmware: none (no Ver_H/Ver_L in Data.ini)\n";
    } else {
        std::cout << "expected firmware: " << config.m_iVer_H << '.' << config.m_iVer_L << '\n';
    }
}

}  // namespace

// Does the whole apply on this thread. It loads the config and profiles, opens the mouse, runs one
// request through an ApplyWorker, and waits on this thread's message queue for the done message.
// It then turns the outcome bits into an error or a one-line report.
void ApplyStoredProfile(const CtlContext& ctx, const std::string& profile,
                        const std::string& backend, bool trace, bool noWait) {
    const std::filesystem::path folder = ctx.DataRoot();
    const AppConfig config = ctx.LoadConfig();
    const std::unique_ptr<ProfileSet> set = ctx.LoadProfilesReadOnly();
    // An empty profile means the stored current one. Otherwise FindProfile resolves an index or a
    // name.
    const std::size_t index = profile.empty() ? set->currentProfile : FindProfile(*set, profile);

    ChooseBackend(backend);
    DeviceContext device;
    BindOrFail(device);
    if (!OpenMouse(device, config)) {
        // The library's reason, with the ids in front unless it names them.
        const std::string ids = Hex4(config.vid) + ":" + Hex4(config.pid);
        const std::string why = LastError(device.library);
        if (why.empty()) {
            throw CtlError("no mouse " + ids + " is connected");
        }
        // The ids are put in front of the library's message unless the message already contains
        // them. For example, "no mouse 1234:abcd: busy" is built from the message "busy".
        throw CtlError(why.find(ids) != std::string::npos ? why : "no mouse " + ids + ": " + why);
    }
    // These are set only after a successful open and before the worker is built from this context.
    device.deviceState = kDeviceOpen;
    device.deviceReady = 1;

    // The apply as the program runs it: a snapshot handed to the worker. The
    // applied profile becomes the one in force.
    ApplyRequest request;
    request.snapshot = TakeSnapshot(*set);
    // Overriding the snapshot's current index is what makes the applied profile the current one
    // once the worker saves.
    request.snapshot.index.currentProfile = static_cast<std::uint32_t>(index);
    request.config = config;
    request.programFolder = folder;

    const TraceSink print = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    };
    if (trace) {
        // The library is wrapped before the worker is constructed from `device`, so every transfer
        // the worker makes goes through the tracing copy.
        device.library = TraceDeviceLibrary(device.library, print);
    }
    sys::RealClock realClock;
    sys::VirtualClock virtualClock;
    // With --no-wait a virtual clock replaces the real one. The tracing clock wraps whichever base
    // is chosen, so waits are still printed with --trace. The scoped clock stays installed until
    // this function returns.
    sys::Clock& base = noWait ? static_cast<sys::Clock&>(virtualClock) : realClock;
    TracingClock tracingClock(base, print);
    std::optional<sys::ScopedClock> scoped;
    if (trace) {
        scoped.emplace(tracingClock);
    } else {
        scoped.emplace(base);
    }

    sys::MessageQueue& queue = sys::ThisThreadQueue();
    const sys::WindowHandle window = sys::RegisterWindowHandle(queue);
    ApplyWorker worker(device, window);
    worker.SetAppliedProfile(set->appliedProfile);
    worker.Start();
    // Called after Start, once the worker's native thread id exists.
    tracingClock.TraceOnly(worker.NativeThreadId());
    const std::uint64_t number = worker.RequestApply(std::move(request));
    sys::Message message;
    std::intptr_t outcome = 0;
    // Any message other than the done message is dropped. If Get returns false first, the outcome
    // stays 0, which is then reported as an incomplete apply.
    while (queue.Get(message)) {
        if (message.message == kApplyDoneMessage) {
            outcome = message.lParam;
            break;
        }
    }
    // The outcome is taken before Stop. It gives the failed file and reason for the save error
    // below.
    const std::optional<ApplyOutcome> result = worker.TakeOutcome(number);
    worker.Stop();
    sys::UnregisterWindowHandle(window);
    CloseMouse(device);
    std::fflush(stdout);
    // The done message's lParam carries bit flags. A missing complete bit means the transfer
    // failed. A set complete bit with a missing saved bit means the mouse took the profile but the
    // files were not written.
    if ((outcome & kApplyDoneComplete) == 0) {
        throw CtlFailure("profile " + std::to_string(index) + " (" +
                         NameToUtf8(set->profiles[index]->name) +
                         ") was not written to the mouse whole (it was unplugged or a transfer "
                         "failed); apply again");
    }
    if ((outcome & kApplyDoneSaved) == 0) {
        throw CtlFailure(
            "the profile went to the mouse but " +
            (result && result->save.Failed()
                 ? result->save.failedFile.string() +
                       " cannot be written: " + result->save.reason.message()
                 : "the data files cannot be written in " + DataFolder(folder).string()));
    }
    // With --trace the traced lines already show the apply, so the summary line is left out.
    if (!trace) {
        std::cout << "applied profile " << index << " (" << NameToUtf8(set->profiles[index]->name)
                  << ")\n";
    }
}

void RegisterDeviceCommands(CLI::App& app, CtlContext& ctx) {
    auto applyOptions = std::make_shared<ApplyOptions>();
    CLI::App* apply = app.add_subcommand(
        "apply", "Send a stored profile to the mouse and write Data.bin and profile.bin");
    apply->add_option("profile", applyOptions->profile,
                      "Index or name (default: the current profile)");
    // The check limits --device to these two words before the callback runs.
    apply->add_option("--device", applyOptions->device, "sim or real (default: PELMONT_DEVICE)")
        ->check(CLI::IsMember({"sim", "real"}));
    apply->add_flag("--trace", applyOptions->trace,
                    "Print every transfer and wait of the apply, one per line");
    apply->add_flag("--no-wait", applyOptions->noWait,
                    "Skip the waits between transfers (they are still traced)");
    apply->callback([&ctx, applyOptions] { RunApplyCommand(ctx, *applyOptions); });

    auto statusOptions = std::make_shared<StatusOptions>();
    CLI::App* status = app.add_subcommand(
        "status", "Whether the mouse is there, open or not permitted, and its firmware");
    status->add_option("--device", statusOptions->device, "sim or real (default: PELMONT_DEVICE)")
        ->check(CLI::IsMember({"sim", "real"}));
    status->callback([&ctx, statusOptions] { RunStatusCommand(ctx, *statusOptions); });
}

}  // namespace quillon::ctl
