// Writes the seed corpus of every fuzz target, made at build time from the
// shipped files and from records built with the program's own types:
//
//   quillon_fuzz_seeds OUTPUT_FOLDER PROGRAM_SOURCE_FOLDER
//
// OUTPUT_FOLDER/<target>/ gets that target's seeds (the folder is emptied
// first). Seeds are grouped by the kind of file they are, and each target
// names the kinds it reads in kTargets below: a new reader of an existing kind
// (the macro and recoil imports read .mbin/.mbins and .gbin/.gbins) needs only
// its line there.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/app_config.h"
#include "data/app_rules.h"
#include "data/data_files.h"
#include "data/function_codes.h"
#include "data/profile_defaults.h"
#include "data/sensors.h"
#include "fuzz/device_replies.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;
// A file to write: name is its file name inside the target's folder, and bytes are written
// unchanged.
struct Seed {
    std::string name;
    Bytes bytes;
};
using Seeds = std::vector<Seed>;

// Copies the object representation of one record, sizeof(Record) bytes with any padding, which is
// the form the file readers take a record in.
template <typename Record>
Bytes RecordBytes(const Record& record) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    return Bytes(p, p + sizeof(Record));
}

// Records are laid back to back, so N records make N * sizeof(Record) bytes, the length the list
// loaders divide by the record size.
template <typename Record>
Bytes ListBytes(const std::vector<Record>& records) {
    Bytes out;
    for (const Record& r : records) {
        const Bytes b = RecordBytes(r);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A missing or unreadable file gives an empty Bytes, which is then written as an empty seed rather
// than failing.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- records ------------------------------------------------------------------

MacroItem SampleMacro(const char* folder, const char* name, int actions) {
    // actionCount keeps the requested number even past kMaxMacroActions, while the loop fills only
    // the slots that exist. For example, i = 0 gives a press of key 4 after 10, and i = 2 gives a
    // move with key 0xF6, x -3, y 5 after 90.
    MacroItem macro = MakeMacro(folder, name);
    macro.loopCount = 3;
    macro.actionCount = static_cast<std::uint16_t>(actions);
    for (int i = 0; i < actions && i < static_cast<int>(kMaxMacroActions); ++i) {
        MacroAction& a = macro.actions[i];
        const int kind = i % 3;
        a.kind = kind == 0 ? kActionPress : kind == 1 ? kActionRelease : kActionMove;
        a.keyCode = kind == 2 ? 0xF6 : static_cast<std::uint8_t>(4 + i);
        a.delay = static_cast<std::uint16_t>(10 + 40 * i);
        a.x = kind == 2 ? -5 + i : 0;
        a.y = kind == 2 ? 7 - i : 0;
    }
    return macro;
}

GunItem SamplePattern(const char* folder, const char* name, int bullets) {
    GunItem pattern = MakePattern(folder, name);
    pattern.bulletCount = static_cast<std::uint8_t>(bullets);
    pattern.gunParam = 2;
    // The bullet count is stored as asked, but only kMaxBullets steps are filled. For example, i =
    // 7 gives {0, 6, 0, 67}.
    for (int i = 0; i < bullets && i < static_cast<int>(kMaxBullets); ++i) {
        pattern.bullets[i] =
            BulletStep{i % 5 - 2, 3 + i % 4, 0, static_cast<std::uint16_t>(60 + i)};
    }
    return pattern;
}

// A profile whose button slots hold a macro, a recoil pattern and a key
// combination, as the button page assigns them.
ProfileData ProfileWithAssignments(int sensor) {
    // Three slots are filled (3, 17 and 5), each with the fields the loaders and the apply read
    // back for its function code.
    ProfileData p = MakeDefaultProfile(sensor, u"Assigned");
    ButtonFunction& macro = p.buttons[3];
    CopyMacroToSlot(macro, SampleMacro("Games", "Burst", 12));
    macro.code = kFunctionSelectMacro;
    macro.macroIndex = 1;
    macro.repeatMode = 2;
    ButtonFunction& recoil = p.buttons[17];
    CopyPatternToSlot(recoil, SamplePattern("Rifles", "AK", 30));
    recoil.code = kFunctionSelectGun;
    recoil.gunIndex = 1;
    recoil.gunColor = 0x00336699;
    ButtonFunction& shortcut = p.buttons[5];
    shortcut.code = kFunctionShortcut;
    shortcut.modifiers = 0x05;
    shortcut.keyCode = 0x06;
    return p;
}

ProfileData ProfileWithOtherSettings() {
    // Every setting changed here differs from the defaults, and the long name exercises the name
    // length limits.
    ProfileData p = MakeDefaultProfile(3212, u"Other settings, and a name of 49 units long!!");
    p.reportRate = 3;
    p.currentStage = 5;
    p.stageCount = 6;
    p.lightMode = 9;
    p.lightSpeed = 1;
    p.colorMode = 1;
    p.liftOffLevel = 2;
    p.distanceOption = 1;
    p.buttonMode = 1;
    p.pointerSpeed = 11;
    p.onePageScroll = 1;
    return p;
}

// The list always starts with the shipped default, the assigned profile and the other-settings
// profile, then one default per sensor. Because of this, callers can take the first three without
// checking the size.
std::vector<ProfileData> SampleProfiles(const ProfileData& shipped) {
    std::vector<ProfileData> profiles = {shipped, ProfileWithAssignments(3335),
                                         ProfileWithOtherSettings()};
    for (const SensorInfo& sensor : Sensors()) {
        profiles.push_back(MakeDefaultProfile(sensor.id, u"Sensor"));
    }
    return profiles;
}

// ---- kinds of file --------------------------------------------------------------

struct Sources {
    // program is the source folder holding Data.ini, Language and res. shippedDefault is filled by
    // main before any kind of file is made.
    fs::path program;  // the program folder of the sources
    ProfileData shippedDefault;
};

// One profile record: .pbin, Default.pbin.
Seeds ProfileRecordFiles(const Sources& s) {
    // Seeds are numbered in SampleProfiles order, so profile-0.pbin is the shipped default and
    // profile-1.pbin holds the assignments.
    Seeds seeds;
    int n = 0;
    for (const ProfileData& p : SampleProfiles(s.shippedDefault)) {
        seeds.push_back({"profile-" + std::to_string(n++) + ".pbin", RecordBytes(p)});
    }
    return seeds;
}

// profile.bin: a few profiles in a row, and one with a trailing partial record.
Seeds ProfileListFiles(const Sources& s) {
    const std::vector<ProfileData> all = SampleProfiles(s.shippedDefault);
    // Two whole profiles followed by 300 bytes of 0x5A give the loader a tail that is not a whole
    // record.
    Bytes torn = ListBytes(std::vector<ProfileData>(all.begin(), all.begin() + 2));
    torn.resize(torn.size() + 300, 0x5A);
    return {{"one.bin", ListBytes(std::vector<ProfileData>(all.begin(), all.begin() + 1))},
            {"three.bin", ListBytes(std::vector<ProfileData>(all.begin(), all.begin() + 3))},
            {"torn.bin", torn}};
}

// Data.bin.
Seeds IndexFiles(const Sources&) {
    // short.bin has 3 bytes, too few for the 4 that index_file_fuzz needs before it compares
    // currentProfile.
    return {{"first.bin", RecordBytes(IndexRecord{0, 0})},
            {"second.bin", RecordBytes(IndexRecord{1, 0x1234})},
            {"beyond.bin", RecordBytes(IndexRecord{0xFFFFFFFF, 7})},
            {"short.bin", {1, 0, 0}}};
}

// A folder header comes first, then items with 12 actions, the maximum and none, to cover both
// count limits.
std::vector<MacroItem> SampleMacroFolder(const char* folder) {
    return {MakeMacroFolder(folder), SampleMacro(folder, "Burst", 12),
            SampleMacro(folder, "Full", static_cast<int>(kMaxMacroActions)),
            SampleMacro(folder, "Empty", 0)};
}

std::vector<GunItem> SamplePatternFolder(const char* folder) {
    return {MakeGunFolder(folder), SamplePattern(folder, "AK", 30), SamplePattern(folder, "SMG", 8),
            SamplePattern(folder, "None", 0)};
}

// One macro record: .mbin (a locked one too).
Seeds MacroRecordFiles(const Sources&) {
    // Only the locked flag differs from an ordinary record, so this seed isolates how locked is
    // read.
    MacroItem locked = SampleMacro("Games", "Locked", 6);
    locked.locked = 1;
    return {{"macro.mbin", RecordBytes(SampleMacro("Games", "Burst", 12))},
            {"locked.mbin", RecordBytes(locked)}};
}

// A macro folder: .mbins.
Seeds MacroFolderFiles(const Sources&) {
    return {{"folder.mbins", ListBytes(SampleMacroFolder("Games"))}};
}

// macro.bin: two folders.
Seeds MacroLibraryFiles(const Sources&) {
    // The Games folder followed by the Work folder gives 8 records, two headers each with three
    // items.
    std::vector<MacroItem> library = SampleMacroFolder("Games");
    for (const MacroItem& m : SampleMacroFolder("Work")) {
        library.push_back(m);
    }
    return {{"macro.bin", ListBytes(library)}};
}

Seeds GunRecordFiles(const Sources&) {
    GunItem locked = SamplePattern("Rifles", "Locked", 10);
    locked.locked = 1;
    return {{"pattern.gbin", RecordBytes(SamplePattern("Rifles", "AK", 30))},
            {"locked.gbin", RecordBytes(locked)}};
}

Seeds GunFolderFiles(const Sources&) {
    return {{"folder.gbins", ListBytes(SamplePatternFolder("Rifles"))}};
}

Seeds GunLibraryFiles(const Sources&) {
    // The same layout as the macro library: Rifles then Pistols, 8 records in all.
    std::vector<GunItem> library = SamplePatternFolder("Rifles");
    for (const GunItem& g : SamplePatternFolder("Pistols")) {
        library.push_back(g);
    }
    return {{"gun.bin", ListBytes(library)}};
}

// Data.ini: the shipped one and the same for each other sensor.
Seeds ConfigFiles(const Sources& s) {
    const Bytes shipped = ReadFile(s.program / "Data.ini");
    Seeds seeds = {{"Data.ini", shipped}};
    const std::string text(shipped.begin(), shipped.end());
    // Only the first "Sensor=" is found. If it is absent, the loop breaks at once and only the
    // shipped file is seeded.
    const std::size_t at = text.find("Sensor=");
    for (const SensorInfo& sensor : Sensors()) {
        if (at == std::string::npos) {
            break;
        }
        std::string other = text;
        // This replaces the text from "Sensor=" up to the newline. With no newline after it, npos
        // - at makes replace run to the end of the text.
        other.replace(at, other.find('\n', at) - at, "Sensor=" + std::to_string(sensor.id));
        seeds.push_back(
            {"sensor-" + std::to_string(sensor.id) + ".ini", Bytes(other.begin(), other.end())});
    }
    return seeds;
}

Seeds LanguageFiles(const Sources& s) {
    return {{"lan.xml", ReadFile(s.program / "Language" / "lan.xml")}};
}

Seeds LayoutFiles(const Sources& s) {
    Seeds seeds;
    // directory_iterator without an error_code throws if the res folder is missing, ending the
    // program before any later target is written.
    for (const auto& entry : fs::directory_iterator(s.program / "res")) {
        if (entry.path().extension() == ".xml") {
            seeds.push_back({entry.path().filename().string(), ReadFile(entry.path())});
        }
    }
    return seeds;
}

// Data/rules.json: rules with both switches, and one cut short.
Seeds RulesFiles(const Sources&) {
    AppRules rules;
    rules.automatic = false;
    SetRule(rules, "cs2", "Game");
    SetRule(rules, "org.blender.Blender", "Work");
    SetRule(rules, "Firefox", "Profile1");
    const std::string text = RulesToJson(rules);
    const std::string empty = RulesToJson(AppRules{});
    // cut.json keeps the first half of the text, e.g. 50 bytes of a 101-byte file, so the reader
    // meets JSON that stops mid-way.
    return {{"rules.json", Bytes(text.begin(), text.end())},
            {"empty.json", Bytes(empty.begin(), empty.end())},
            {"cut.json", Bytes(text.begin(), text.begin() + static_cast<long>(text.size() / 2))}};
}

// What the mouse answers and reports (device_replies.h).
Seeds DeviceReplyFiles(const Sources&) {
    fuzz::DeviceScript answering;
    // Both 8-byte replies are set, so the two GetFeature reads succeed. The event list totals 16 +
    // 9 * 3 = 43 bytes.
    answering.register3 = {0x8B, 0x11, 0x22, 0x0F, 0x33, 0x44, 0x55, 0x00};
    answering.version = {0x80, 0x01, 0x00, 0, 0, 0, 0, 0};
    answering.events = {{fuzz::kEventInputReport, 0x07, 3}, {fuzz::kEventInputReport, 0x05, 1},
                        {fuzz::kEventInputReport, 0x08, 2}, {fuzz::kEventPresence, 0, 0},
                        {fuzz::kEventPresence, 1, 0},       {fuzz::kEventMessage, 0x07, 8},
                        {fuzz::kEventMessage, 0x05, 4},     {fuzz::kEventMessage, 0x08, 1},
                        {fuzz::kEventMessage, 0x7F, 2}};
    fuzz::DeviceScript otherVersion = answering;
    // register3 is kept from answering, so only the version reply and the events differ.
    otherVersion.version = {0x80, 0x02, 0x07, 0, 0, 0, 0, 0};
    otherVersion.events = {{fuzz::kEventMessage, 0x07, 0}, {fuzz::kEventMessage, 0x05, 3}};
    // silent is empty, so both reply reads fail and no event is run.
    return {
        {"answering", answering.Bytes()}, {"other-version", otherVersion.Bytes()}, {"silent", {}}};
}

// ---- targets ----------------------------------------------------------------------

using Kind = Seeds (*)(const Sources&);
// name must match the fuzz target whose corpus folder this is. kinds are called in order, and each
// of their seeds is written.
struct Target {
    const char* name;
    std::vector<Kind> kinds;
    // For targets whose input starts with a byte choosing what is done with
    // the file: each seed once behind each of these bytes.
    std::vector<std::uint8_t> ways = {};
};

// A target's seeds from several kinds share one folder, so file names must differ across those
// kinds: for example, .mbin and .mbins seeds use different names.
const Target kTargets[] = {
    {"fuzz_profile_file", {ProfileListFiles, ProfileRecordFiles}},
    {"fuzz_profile_import", {ProfileRecordFiles}},
    {"fuzz_default_profile", {ProfileRecordFiles}},
    {"fuzz_index_file", {IndexFiles}},
    {"fuzz_macro_file", {MacroLibraryFiles, MacroFolderFiles, MacroRecordFiles}},
    {"fuzz_gun_file", {GunLibraryFiles, GunFolderFiles, GunRecordFiles}},
    // The import targets of the macro and recoil pages: a byte for the way
    // the file enters the library, then the file.
    {"fuzz_macro_import", {MacroRecordFiles, MacroFolderFiles}, {0, 1, 2}},
    {"fuzz_gun_import", {GunRecordFiles, GunFolderFiles}, {0, 1, 2}},
    {"fuzz_rules_file", {RulesFiles}},
    {"fuzz_app_config", {ConfigFiles}},
    {"fuzz_language_file", {LanguageFiles}},
    {"fuzz_skin_layout", {LayoutFiles}},
    {"fuzz_device_replies", {DeviceReplyFiles}},
};

// Returns the stream state after the write, which is false if the file could not be opened or the
// write failed.
bool WriteSeed(const fs::path& folder, const Seed& seed) {
    std::ofstream out(folder / seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()),
              static_cast<std::streamsize>(seed.bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// Exit codes: 2 for wrong arguments, 1 for a seed that cannot be written, 0 once every target's
// seeds are written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillon_fuzz_seeds OUTPUT_FOLDER PROGRAM_SOURCE_FOLDER\n");
        return 2;
    }
    const fs::path output = argv[1];
    Sources sources;
    sources.program = argv[2];
    // Default.pbin as the build makes it: the configured sensor's defaults.
    const AppConfig config = ReadAppConfig(sources.program);
    sources.shippedDefault = MakeDefaultProfile(config.sensor);

    std::error_code ec;
    // Errors are ignored here and in create_directories. A folder that could not be made shows up
    // later as a failed WriteSeed.
    fs::remove_all(output, ec);
    for (const Target& target : kTargets) {
        const fs::path folder = output / target.name;
        fs::create_directories(folder, ec);
        for (Kind kind : target.kinds) {
            for (const Seed& seed : kind(sources)) {
                std::vector<Seed> written;
                // Without ways, each seed is written once under its own name.
                if (target.ways.empty()) {
                    written.push_back(seed);
                }
                for (const std::uint8_t way : target.ways) {
                    // Each way gives a copy named after it with the way byte in front. For
                    // example, way 1 and macro.mbin give way1-macro.mbin starting with byte 1, and
                    // the import targets take that byte modulo 3.
                    Seed behind{"way" + std::to_string(way) + "-" + seed.name, {way}};
                    behind.bytes.insert(behind.bytes.end(), seed.bytes.begin(), seed.bytes.end());
                    written.push_back(std::move(behind));
                }
                for (const Seed& w : written) {
                    if (!WriteSeed(folder, w)) {
                        std::fprintf(stderr, "cannot write %s\n", (folder / w.name).c_str());
                        // Stops at the first failure, and seeds already written stay in place.
                        return 1;
                    }
                }
            }
        }
    }
    return 0;
}
