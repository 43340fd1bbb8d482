/*
 * Runs the built quillonctl binary at QUILLONCTL_PATH as a child process against a fresh per-test
 * program folder. It checks exit codes, stdout, stderr and the files left behind. CtlTest creates
 * and removes the folder and spawns the tool with --dir pointing at it, or as another user through
 * RunAs. Its helpers write profile.bin and Data.bin images built from the data library, so
 * expectations can be compared byte for byte. CtlProgramTest adds a private runtime folder through
 * XDG_RUNTIME_DIR, so no real running program can answer, and variables that select a simulated
 * device. FakeProgram and the last test hold the single-instance socket themselves to see which
 * requests the tool sends and how it reports the answers.
 */
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/app_rules.h"
#include "data/data_files.h"
#include "data/names.h"
#include "data/profile_defaults.h"
#include "data/profile_file.h"
#include "platform/system/messages.h"
#include "platform/system/single_instance.h"
#include "tests/data/other_user.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// exitCode stays -1 when the spawn fails or the child does not exit normally, for example when a
// signal kills it. out and err hold the whole captured streams.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Returns the whole file as bytes. A missing file gives an empty string rather than an error,
// which Run relies on when the child never created its capture files.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A temporary program folder, removed at the end of the test.
class CtlTest : public ::testing::Test {
  protected:
    // Joining the suite name and test name gives each test its own folder. remove_all first clears
    // anything left there by an earlier interrupted run.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               (std::string("quillonctl_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The tool with `args`, after --dir and the folder unless !withDir, run
    // from `from` (default: the test's working folder) with `env` added.
    RunResult Run(const std::vector<std::string>& args, bool withDir = true,
                  const fs::path& from = {}, const std::vector<std::string>& env = {}) const {
        // argv[0] is the tool's path, and --dir with the folder comes before the caller's
        // arguments. For example, {"profiles"} runs QUILLONCTL_PATH --dir <dir_> profiles. The
        // copies in `all` and `added` must outlive posix_spawn because argv and envp point into
        // them.
        std::vector<std::string> all = {QUILLONCTL_PATH};
        if (withDir) {
            all.insert(all.end(), {"--dir", dir_.string()});
        }
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> added = env;
        std::vector<char*> envp;
        // The test's own environment is passed on, with the entries of `env` appended after it.
        for (char** e = environ; *e != nullptr; ++e) {
            envp.push_back(*e);
        }
        for (std::string& e : added) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        // The capture files lie beside the folder, not inside it, so the tests that expect the
        // folder to stay empty or unchanged are not disturbed by them.
        const fs::path outFile = dir_.parent_path() / (dir_.filename().string() + ".out");
        const fs::path errFile = dir_.parent_path() / (dir_.filename().string() + ".err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (!from.empty()) {
            // Changes only the child's working folder, so a relative --dir resolves against
            // `from`.
            posix_spawn_file_actions_addchdir_np(&actions, from.c_str());
        }
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // Any abnormal end maps to -1, the same value as a spawn that failed.
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = ReadText(outFile);
        result.err = ReadText(errFile);
        fs::remove(outFile);
        fs::remove(errFile);
        return result;
    }

    // The tool run by another user (`uid`, `gid`) with `args` and only `env`.
    RunResult RunAs(uid_t uid, gid_t gid, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) const {
        // Unlike Run, no --dir is added and the environment is exactly `env`. The other user's
        // tool therefore sees only the HOME and PATH given.
        std::vector<std::string> all = {QUILLONCTL_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> envCopy = env;
        std::vector<char*> envp;
        for (std::string& e : envCopy) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        const fs::path outFile = dir_.parent_path() / (dir_.filename().string() + ".out");
        const fs::path errFile = dir_.parent_path() / (dir_.filename().string() + ".err");
        // The parent, running as root, opens the capture files before the fork so the child can
        // still write them after dropping privileges. O_CLOEXEC closes these descriptors at
        // execve, while the dup2 copies on 1 and 2 survive.
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        RunResult result;
        const pid_t pid = ::fork();
        if (pid == 0) {
            // setgid must come before setuid, because after the uid is dropped the group can no
            // longer be changed. Exit codes 120 for a failed setup and 121 for a failed execve
            // stay apart from the 0, 1 and 2 that the tests expect from the tool.
            if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::setgid(gid) != 0 ||
                ::setuid(uid) != 0 || ::chdir("/") != 0) {
                ::_exit(120);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(121);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        ::close(err);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadText(outFile);
        result.err = ReadText(errFile);
        fs::remove(outFile);
        fs::remove(errFile);
        return result;
    }

    // Records a failure, without stopping, when the tool exits non-zero or writes anything to
    // stderr. json::parse still throws on output that is not JSON, and gtest reports that as a
    // failure of the test.
    json RunJson(const std::vector<std::string>& args) const {
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return json::parse(r.out);
    }

    // Creates missing parent folders, so "Data/profile.bin" works in an empty folder. The stream
    // is a temporary, so it is flushed and closed at the end of the statement.
    void WriteFile(const fs::path& rel, std::string_view bytes) const {
        fs::create_directories((dir_ / rel).parent_path());
        std::ofstream(dir_ / rel, std::ios::binary) << bytes;
    }

    // Every file below the folder with its bytes and time of last change.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot() const {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            files[entry.path().string()] = {
                entry.is_regular_file() ? ReadText(entry.path()) : "<dir>",
                fs::last_write_time(entry.path())};
        }
        return files;
    }

    // profile.bin with the given names (sensor 3335 defaults) and Data.bin.
    void WriteProfiles(const std::vector<std::string>& names, std::uint32_t current) const {
        std::string bytes;
        for (const std::string& name : names) {
            auto profile = std::make_unique<ProfileData>(MakeDefaultProfile(3335));
            SetName(profile->name, std::string_view(name));
            bytes.append(reinterpret_cast<const char*>(profile.get()), sizeof(ProfileData));
        }
        WriteFile("Data/profile.bin", bytes);
        const IndexRecord index{current, 0};
        WriteFile("Data/Data.bin",
                  std::string_view(reinterpret_cast<const char*>(&index), sizeof index));
    }

    fs::path dir_;
};

// VID, PID, Distance_Min, Distance_Max and the button bytes are read as hex, and Sensor, Ver_L and
// the Distance_Value entries as decimal. Only buttons 1 and 32 are set, and Distance_Value carries
// 300, which the output keeps only as its low byte.
constexpr std::string_view kDataIni =
    "[Default]\r\n"
    "VID=046d\r\n"
    "PID=c077\r\n"
    "Sensor=3212\r\n"
    "Distance=1\r\n"
    "Distance_Min=01\r\n"
    "Distance_Max=1f\r\n"
    "Distance_Value=1,2,300\r\n"
    "Ver_H=2\r\n"
    "Ver_L=17\r\n"
    "Update=0\r\n"
    "[BUTTON]\r\n"
    "1=01,00,f0,00,01\r\n"
    "32=0c,00,00,00,00\r\n";

TEST_F(CtlTest, ConfigJsonHasExactlyTheConfigurationKeys) {
    WriteFile("Data.ini", kDataIni);
    const json config = RunJson({"config", "--json"});
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.items()) {
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    // The exact list catches both missing and extra keys, and sorting makes the comparison
    // independent of key order.
    EXPECT_EQ(keys, (std::vector<std::string>{"buttonTable", "distance", "distanceMax",
                                              "distanceMin", "distanceValues", "pid", "sensor",
                                              "updateCheck", "verH", "verL", "vid"}));
    EXPECT_EQ(config["vid"], 0x046D);
    EXPECT_EQ(config["pid"], 0xC077);
    EXPECT_EQ(config["sensor"], 3212);
    EXPECT_EQ(config["distance"], 1);
    EXPECT_EQ(config["distanceMin"], 1);
    EXPECT_EQ(config["distanceMax"], 0x1F);
    EXPECT_EQ(config["verH"], 2);
    EXPECT_EQ(config["verL"], 17);
    EXPECT_EQ(config["updateCheck"], false);
    // Key N of [BUTTON] lands at index N-1, and a row absent from Data.ini, such as index 1, is
    // all zeros.
    ASSERT_EQ(config["buttonTable"].size(), 32u);
    EXPECT_EQ(config["buttonTable"][0], json({1, 0, 0xF0, 0, 1}));
    EXPECT_EQ(config["buttonTable"][1], json({0, 0, 0, 0, 0}));
    EXPECT_EQ(config["buttonTable"][31], json({0x0C, 0, 0, 0, 0}));
    // Eight distance values: the three given, with 300 reduced to 300 & 0xFF = 44, followed by
    // zeros.
    EXPECT_EQ(config["distanceValues"], json({1, 2, 300 & 0xFF, 0, 0, 0, 0, 0}));

    // Without Data.ini the program's defaults apply.
    fs::remove(dir_ / "Data.ini");
    // Once Data.ini is gone, every value falls back to the program's defaults, for example sensor
    // -1 and updateCheck true.
    const json defaults = RunJson({"config", "--json"});
    EXPECT_EQ(defaults["vid"], 0x04D9);
    EXPECT_EQ(defaults["pid"], 0xA09F);
    EXPECT_EQ(defaults["sensor"], -1);
    EXPECT_EQ(defaults["updateCheck"], true);
}

TEST_F(CtlTest, DefaultProfileWritesOneDefaultRecord) {
    WriteFile("Data.ini", kDataIni);  // sensor 3212
    struct Case {
        std::vector<std::string> args;
        int sensor;
        std::string name;
    };
    // Each case ends in the output path, which the loop turns into a path under dir_. The second
    // case writes into a sub folder that does not exist yet and uses a non-ASCII UTF-8 name, and
    // the third uses the long --output spelling.
    const Case cases[] = {
        {{"default-profile", "-o", "a.pbin"}, 3212, ""},
        {{"default-profile", "--sensor", "3335", "--name", "J\xC3\xA4ger", "-o", "sub/b.pbin"},
         3335,
         "J\xC3\xA4ger"},
        {{"default-profile", "--sensor", "5050", "--output", "c.pbin"}, 5050, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.back() = (dir_ / args.back()).string();
        const RunResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string bytes = ReadText(args.back());
        // Exactly one record is written. It must match MakeDefaultProfile byte for byte, for the
        // same sensor and for the name converted to UTF-16.
        ASSERT_EQ(bytes.size(), sizeof(ProfileData));
        auto expected =
            std::make_unique<ProfileData>(MakeDefaultProfile(c.sensor, Utf8ToUtf16(c.name)));
        EXPECT_EQ(bytes,
                  std::string(reinterpret_cast<const char*>(expected.get()), sizeof(ProfileData)))
            << c.sensor;
        // Spot checks of the image itself.
        auto written = std::make_unique<ProfileData>();
        std::memcpy(written.get(), bytes.data(), sizeof(ProfileData));
        EXPECT_EQ(NameToUtf8(written->name), c.name);
        // stageDpi[5] differs by sensor: 189 for 3212, 60 for 3335 and 0 for 5050. This shows that
        // the sensor option really chose the defaults.
        EXPECT_EQ(written->stageDpi[5], c.sensor == 3212 ? 189 : c.sensor == 3335 ? 60 : 0);
        EXPECT_EQ(written->buttons[16].code, 25);
        EXPECT_EQ(written->liftOffLevel, 16);
    }
}

TEST_F(CtlTest, ProfilesListsStoredProfilesAndTheCurrentOne) {
    // Index 1 makes Beta current. The third name contains a non-ASCII letter that must survive the
    // round trip through the stored name field.
    WriteProfiles({"Alpha", "Beta", "G\xC3\xA4mma"}, 1);
    const json list = RunJson({"profiles", "--json"});
    EXPECT_EQ(list["current"], 1);
    ASSERT_EQ(list["profiles"].size(), 3u);
    EXPECT_EQ(list["profiles"][2],
              json({{"index", 2}, {"name", "G\xC3\xA4mma"}, {"current", false}}));
    EXPECT_EQ(list["profiles"][1]["current"], true);
    const RunResult text = Run({"profiles"});
    EXPECT_EQ(text.exitCode, 0);
    // In the text form, a star marks the current profile, followed by the index and the name two
    // spaces apart.
    EXPECT_EQ(text.out, "  0  Alpha\n* 1  Beta\n  2  G\xC3\xA4mma\n");

    // A stored index beyond the list selects the first profile.
    WriteProfiles({"Alpha", "Beta"}, 9);
    EXPECT_EQ(RunJson({"profiles", "--json"})["current"], 0);
}

TEST_F(CtlTest, DefaultProfileIsNamedFromTheLanguageFile) {
    // Without profile.bin the one default profile takes its name from the
    // program folder's language file, and the key itself without one.
    EXPECT_EQ(Run({"profiles"}).out, "* 0  profile_text1\n");
    // With lan.xml mapping profile_text to "Profil ", the name becomes that text followed by the
    // number 1.
    fs::create_directories(dir_ / "Language");
    WriteFile("Language/lan.xml", "<Language><Text key=\"profile_text\">Profil </Text></Language>");
    EXPECT_EQ(Run({"profiles"}).out, "* 0  Profil 1\n");
}

TEST_F(CtlTest, ARelativeFolderIsTakenFromTheWorkingFolder) {
    // The tool starts in the parent of dir_ with --dir given as only the folder's name, so the
    // path resolves only against the working folder.
    const fs::path parent = dir_.parent_path();
    const std::string relative = dir_.filename().string();
    // Without a language file the key names the profile, and the debug output
    // says which file is missing.
    const RunResult bare = Run({"--dir", relative, "profiles"}, false, parent, {"QUILLON_DEBUG=1"});
    EXPECT_EQ(bare.out, "* 0  profile_text1\n");
    EXPECT_NE(
        bare.err.find("language file " + (dir_ / "Language" / "lan.xml").string() + " is missing"),
        std::string::npos)
        << bare.err;

    WriteFile("Language/lan.xml", "<Language><Text key=\"profile_text\">Profil </Text></Language>");
    EXPECT_EQ(Run({"--dir", relative, "profiles"}, false, parent).out, "* 0  Profil 1\n");
    // Applying to the simulated device saves a profile.bin holding the one default profile, under
    // the name taken from the language file.
    const RunResult applied =
        Run({"--dir", relative, "apply", "--device", "sim", "--no-wait"}, false, parent,
            {"PELMONT_SIM_STATE=" + (dir_ / "sim-mouse.bin").string(), "PELMONT_SIM_PRESENT=1"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_EQ(applied.out, "applied profile 0 (Profil 1)\n");
    const auto stored = ReadWholeFile(dir_ / "Data" / "profile.bin");
    ASSERT_TRUE(stored);
    const std::vector<ProfileData> profiles = ParseProfiles(*stored);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(NameToUtf8(profiles[0].name), "Profil 1");
    // Nothing exists at <relative>/<relative>, so the tool wrote into the folder it resolved and
    // not into a path nested below it.
    EXPECT_FALSE(fs::exists(parent / relative / relative));
}

TEST_F(CtlTest, ReadingCommandsWriteNothing) {
    // An empty folder stays empty: no Data/, no Data.bin, no profile.bin.
    for (const auto& args : {std::vector<std::string>{"profiles"},
                             {"profiles", "--json"},
                             {"show", "--json"},
                             {"config", "--json"}}) {
        // The folder is checked after each command, so a failure names the command that created
        // something through args[0].
        EXPECT_EQ(Run(args).exitCode, 0);
        EXPECT_TRUE(fs::is_empty(dir_)) << args[0];
    }
    // With stored files, nothing changes.
    WriteFile("Data.ini", kDataIni);
    WriteProfiles({"Alpha"}, 0);
    // The snapshot includes modification times, so rewriting identical bytes also counts as a
    // change.
    const auto before = Snapshot();
    for (const auto& args : {std::vector<std::string>{"profiles"}, {"show", "0", "--json"}}) {
        EXPECT_EQ(Run(args).exitCode, 0);
    }
    EXPECT_EQ(Snapshot(), before);
}


// A portable copy whose Data/ the user made read-only: its profiles are the
// ones listed (no fresh folder elsewhere), listing writes nothing anywhere,
// and a change fails with a line.
TEST_F(CtlTest, AReadOnlyDataFolderHoldingTheUsersDataIsStillTheirs) {
    // Root is needed to create the second user and to chown the files to it. Without root the test
    // is skipped rather than failed.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to add a second user";
    }
    testing::OtherUser user("qctl");
    ASSERT_TRUE(user.Made());
    WriteProfiles({"Alpha", "Beta", "Gamma"}, 1);
    // home and shipped lie beside dir_ and are removed by hand at the end, because TearDown
    // removes only dir_.
    const fs::path home = dir_.parent_path() / (dir_.filename().string() + "_home");
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path shipped = dir_.parent_path() / (dir_.filename().string() + "_shipped");
    fs::remove_all(shipped);
    fs::create_directories(shipped / "Data");
    // The first record of profile.bin makes a valid one-profile file for the import attempt later
    // on.
    WriteFile("import.pbin", ReadText(dir_ / "Data" / "profile.bin").substr(0, sizeof(ProfileData)));
    for (const fs::path& p : {dir_, dir_ / "Data", dir_ / "Data" / "profile.bin",
                              dir_ / "Data" / "Data.bin", dir_ / "import.pbin", home}) {
        ASSERT_EQ(::chown(p.c_str(), user.Uid(), user.Gid()), 0) << p;
    }
    // Read and execute only, for owner, group and others. The user owns Data/ but cannot add,
    // remove or rename files in it.
    fs::permissions(dir_ / "Data", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    // A minimal environment whose HOME is an empty folder, so anything the tool creates there
    // shows up.
    const std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin"};

    RunResult r = RunAs(user.Uid(), user.Gid(), {"--dir", dir_.string(), "profiles", "--json"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json listed = json::parse(r.out);
    EXPECT_EQ(listed["profiles"].size(), 3u);
    EXPECT_EQ(listed["current"], 1);
    EXPECT_TRUE(fs::is_empty(home)) << "nothing made in the user's home";

    // A program folder the user cannot write, holding nothing of theirs.
    r = RunAs(user.Uid(), user.Gid(), {"--dir", shipped.string(), "profiles"}, env);
    // shipped belongs to root and holds only an empty Data/, so the user can read it but not write
    // it. Listing must still succeed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(home)) << "reading commands write nothing anywhere";

    const std::string before = ReadText(dir_ / "Data" / "profile.bin");
    r = RunAs(user.Uid(), user.Gid(),
              {"--dir", dir_.string(), "import", (dir_ / "import.pbin").string()}, env);
    EXPECT_EQ(r.exitCode, 1) << r.out;  // a save that failed
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    // profile.bin keeps its bytes: the failed save neither replaced nor truncated the stored file.
    EXPECT_EQ(ReadText(dir_ / "Data" / "profile.bin"), before);
    EXPECT_TRUE(fs::is_empty(home));

    fs::permissions(dir_ / "Data", fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(home);
    fs::remove_all(shipped);
}

// Root runs `--dir FOLDER use` on a user's folder whose Data.bin the user
// made a link to a file only root may write: that file stays as it was.
// (What a start does with such a link is in the data files' tests.)
TEST_F(CtlTest, UseAsRootOnAUsersFolderDoesNotWriteThroughTheirLinks) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to add a second user";
    }
    testing::OtherUser user("qctl");
    ASSERT_TRUE(user.Made());
    WriteProfiles({"Alpha", "Beta"}, 0);
    // A root-owned file with mode 0600, which only root may write, becomes the target of the
    // Data.bin link.
    const fs::path rootOnly = dir_.parent_path() / (dir_.filename().string() + "_root_only");
    std::ofstream(rootOnly) << "root's own file";
    fs::permissions(rootOnly, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(dir_ / "Data" / "Data.bin");
    fs::create_symlink(rootOnly, dir_ / "Data" / "Data.bin");
    for (const fs::path& p : {dir_, dir_ / "Data", dir_ / "Data" / "profile.bin",
                              dir_ / "Data" / "Data.bin"}) {
        // lchown changes the owner of the link itself, not of its target, so rootOnly stays
        // root's.
        ASSERT_EQ(::lchown(p.c_str(), user.Uid(), user.Gid()), 0) << p;
    }
    // A runtime folder of its own, so no running program answers and the tool works on the files
    // directly.
    std::string pattern = "/tmp/quillonctl-run-XXXXXX";
    const fs::path run = ::mkdtemp(pattern.data());
    const RunResult r = Run({"use", "1", "--device", "sim"}, true, {},
                            {"XDG_RUNTIME_DIR=" + run.string(),
                             "PELMONT_SIM_STATE=" + (dir_ / "sim-mouse.bin").string(),
                             "PELMONT_SIM_PRESENT=1"});
    fs::remove_all(run);
    // Refused with a line: the link is no data file of the user's.
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.err.find("cannot read the profiles"), std::string::npos) << r.err;
    // Both the target's content and the link itself are unchanged: the tool neither wrote through
    // the link nor replaced it.
    EXPECT_EQ(ReadText(rootOnly), "root's own file");
    EXPECT_TRUE(fs::is_symlink(dir_ / "Data" / "Data.bin"));
    fs::remove(rootOnly);
}

TEST_F(CtlTest, ShowPrintsEveryFieldOfTheChosenProfile) {
    WriteProfiles({"Alpha", "Beta"}, 1);
    // Give Beta a shortcut and a macro to see the slot fields.
    std::string bytes = ReadText(dir_ / "Data/profile.bin");
    auto beta = std::make_unique<ProfileData>();
    // Beta is the second record, at offset sizeof(ProfileData). It is edited as a struct and
    // copied back to the same place.
    std::memcpy(beta.get(), bytes.data() + sizeof(ProfileData), sizeof(ProfileData));
    beta->lightColor = 0x00332211;
    beta->buttons[3].code = 21;
    beta->buttons[3].modifiers = 3;
    beta->buttons[3].keyCode = 4;
    ButtonFunction& macro = beta->buttons[5];
    macro.code = 22;
    SetName(macro.dirName, std::string_view("Dir"));
    SetName(macro.itemName, std::string_view("Item"));
    macro.stepCount = 2;
    // The two steps must come out in the JSON as keyCode 4, kind 1, delay 50 and keyCode 4, kind
    // 2, delay 30, with x and y both 0.
    macro.actions[0] = MacroAction{0, 4, 1, 0, 50, 0, 0, 0};
    macro.actions[1] = MacroAction{0, 4, 2, 0, 30, 0, 0, 0};
    beta->buttons[7].code = 10;  // a code no menu item selects
    std::memcpy(bytes.data() + sizeof(ProfileData), beta.get(), sizeof(ProfileData));
    WriteFile("Data/profile.bin", bytes);

    // Three ways to pick Beta: no argument takes the stored current index 1, then an explicit
    // index, then a name matched regardless of case.
    const std::map<std::string, std::vector<std::string>> ways = {
        {"current", {"show", "--json"}},
        {"index", {"show", "1", "--json"}},
        {"name ignoring case", {"show", "BETA", "--json"}},
    };
    for (const auto& [way, args] : ways) {
        const json shown = RunJson(args);
        EXPECT_EQ(shown["name"], "Beta") << way;
        EXPECT_EQ(shown["index"], 1) << way;
    }
    const json p = RunJson({"show", "beta", "--json"});
    // Only presence is checked here. Most values come from MakeDefaultProfile(3335) and are
    // spot-checked below.
    for (const char* field :
         {"pointerSpeed", "scrollLines",  "doubleClickSpeed", "enhancePrecision", "onePageScroll",
          "reportRate",   "currentStage", "stageDpi",         "stageDpiY",        "stageEnabled",
          "stageColors",  "lightMode",    "lightBrightness",  "lightSpeed",       "colorMode",
          "lightLength",  "lightColor",   "cycleColors",      "liftOffLevel",     "distanceOption",
          "keyResponse",  "stageCount",   "buttonMode",       "buttons"}) {
        EXPECT_TRUE(p.contains(field)) << field;
    }
    EXPECT_EQ(p["lightColor"], 0x00332211);
    EXPECT_EQ(p["stageColors"][1], 0x0000FF00);
    EXPECT_EQ(p["stageDpi"], json({10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(p["keyResponse"], 4);
    ASSERT_EQ(p["buttons"].size(), 32u);
    EXPECT_EQ(p["buttons"][0]["function"], "click");
    EXPECT_EQ(p["buttons"][16]["function"], "send_gun");
    EXPECT_EQ(p["buttons"][16]["slotIndex"], 16);
    EXPECT_EQ(p["buttons"][8]["function"], "button_off");
    // Code 10 matches no function, so "function" is JSON null rather than an invented name.
    EXPECT_EQ(p["buttons"][7]["function"], nullptr);
    const json& shortcut = p["buttons"][3];
    EXPECT_EQ(shortcut["function"], "shortcut");
    EXPECT_EQ(shortcut["modifiers"], 3);
    EXPECT_EQ(shortcut["keyCode"], 4);
    // Fields that a shortcut does not use still show their stored default values, gunColor 0xFF
    // and macroIndex -1.
    EXPECT_EQ(shortcut["gunColor"], 0xFF);
    EXPECT_EQ(shortcut["macroIndex"], -1);
    const json& m = p["buttons"][5];
    EXPECT_EQ(m["function"], "select_macro");
    EXPECT_EQ(m["dirName"], "Dir");
    EXPECT_EQ(m["itemName"], "Item");
    EXPECT_EQ(m["stepCount"], 2);
    EXPECT_EQ(m["actions"], json::parse(R"([{"keyCode":4,"kind":1,"delay":50,"x":0,"y":0},
                              {"keyCode":4,"kind":2,"delay":30,"x":0,"y":0}])"));
    EXPECT_EQ(m["bullets"].size(), 2u);
}

TEST_F(CtlTest, BadArgumentsAndUnreadableFilesExitTwoWithOneLine) {
    WriteProfiles({"Alpha"}, 0);
    // Folders named profile.bin, both at the top and inside Data/, make reading that path as a
    // file fail.
    fs::create_directories(dir_ / "blocker" / "profile.bin");
    fs::create_directories(dir_ / "blocker" / "Data" / "profile.bin");
    WriteFile("afile", "x");
    const std::string blocker = (dir_ / "blocker").string();
    const std::string missing = (dir_ / "missing").string();
    // A fifo where profile.bin belongs (waited on forever before), and a
    // profile.bin larger than the memory, which no command may write over.
    fs::create_directories(dir_ / "fifo" / "Data");
    ASSERT_EQ(::mkfifo((dir_ / "fifo" / "Data" / "profile.bin").c_str(), 0600), 0);
    const std::string fifo = (dir_ / "fifo").string();
    fs::create_directories(dir_ / "huge" / "Data");
    const fs::path hugeFile = dir_ / "huge" / "Data" / "profile.bin";
    // The file is one byte larger than physical memory, so the tool must refuse it by its size
    // rather than by reading it. resize_file sets that size without the test writing the bytes.
    const auto hugeSize = static_cast<std::uintmax_t>(::sysconf(_SC_PHYS_PAGES)) *
                              static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE)) +
                          1;
    std::ofstream(hugeFile).close();
    fs::resize_file(hugeFile, hugeSize);
    const std::string huge = (dir_ / "huge").string();
    // Every case must exit with 2. The cases cover: no command; an unknown command or option; a
    // missing -o; a non-numeric sensor; an output path below a regular file; a 50-character name;
    // an index or name that does not exist; extra arguments; and folders that are missing, a file,
    // blocked, a fifo or too large.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"config", "--bogus"},
        {"default-profile"},
        {"default-profile", "--sensor", "abc", "-o", "x.pbin"},
        {"default-profile", "-o", (dir_ / "afile" / "x.pbin").string()},
        {"default-profile", "--name", std::string(50, 'n'), "-o", (dir_ / "n.pbin").string()},
        {"show", "7"},
        {"show", "nobody"},
        {"show", "0", "1"},
        {"--dir", missing, "config"},
        {"--dir", (dir_ / "afile").string(), "profiles"},
        {"--dir", blocker, "profiles"},
        {"--dir", blocker, "show"},
        {"--dir", fifo, "profiles"},
        {"--dir", huge, "profiles"},
        {"--dir", huge, "apply", "--device", "sim", "--no-wait"},
    };
    for (const auto& args : cases) {
        const RunResult r = Run(args);
        std::string joined;
        for (const std::string& a : args) {
            joined += a + " ";
        }
        EXPECT_EQ(r.exitCode, 2) << joined;
        EXPECT_EQ(r.out, "") << joined;
        ASSERT_FALSE(r.err.empty()) << joined;
        // Exactly one line is allowed: the only newline is the last character, and the line starts
        // with "quillonctl: ".
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << joined << ": " << r.err;
        EXPECT_EQ(r.err.rfind("quillonctl: ", 0), 0u) << r.err;
    }
    // The refused cases leave nothing behind. No file is written for the long name, the huge
    // profile.bin keeps its size, and no Data.bin appears next to it.
    EXPECT_FALSE(fs::exists(dir_ / "n.pbin"));
    EXPECT_EQ(fs::file_size(hugeFile), hugeSize);
    EXPECT_FALSE(fs::exists(dir_ / "huge" / "Data" / "Data.bin"));
    // --help is not an error.
    const RunResult help = Run({"--help"}, false);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("default-profile"), std::string::npos);
}

// ---- use, rule, import, export with no program running ----------------------------

class CtlProgramTest : public CtlTest {
  protected:
    void SetUp() override {
        CtlTest::SetUp();
        std::string pattern = "/tmp/quillonctl-run-XXXXXX";  // short enough for a socket
        run_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        fs::remove_all(run_);
        CtlTest::TearDown();
    }
    // No running program is reachable from the test: a runtime folder of its own.
    RunResult Ctl(const std::vector<std::string>& args) const {
        // Besides the runtime folder, two variables select a simulated mouse that reports itself
        // present and keeps its state in a file inside dir_.
        return Run(
            args, true, {},
            {"XDG_RUNTIME_DIR=" + run_.string(),
             "PELMONT_SIM_STATE=" + (dir_ / "sim-mouse.bin").string(), "PELMONT_SIM_PRESENT=1"});
    }

    fs::path run_;
};

// A running program as the tool sees it: it holds the single-instance
// socket in `folder`, says its data is in `dataRoot`, and answers "use" and
// "import" as the program would. Notes every request it gets.
class FakeProgram {
  public:
    // Listening is true only when this object is the first instance in `folder`. The serving
    // thread starts last, after every member it reads has been constructed.
    FakeProgram(const fs::path& folder, fs::path dataRoot)
        : instance_(folder), dataRoot_(std::move(dataRoot)) {
        window_ = sys::RegisterWindowHandle(queue_);
        listening_ = instance_.GetRole() == sys::SingleInstance::Role::First &&
                     instance_.Listen(window_, kShowMessage, kCommandMessage);
        thread_ = std::thread([this] { Serve(); });
    }
    // The stop message ends Serve's loop, and the window handle is unregistered only after the
    // thread has been joined.
    ~FakeProgram() {
        sys::PostMessage(window_, kStopMessage, 0, 0);
        thread_.join();
        sys::UnregisterWindowHandle(window_);
    }
    bool Listening() const { return listening_; }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    static constexpr std::uint32_t kShowMessage = 1037;
    static constexpr std::uint32_t kCommandMessage = sys::kUserMessage + 1;
    static constexpr std::uint32_t kStopMessage = sys::kUserMessage + 2;

    // Each wake-up drains all queued commands, answering each one as a success. "where" gets
    // dataRoot_, "use" gets "1 Beta", and any other verb gets "7 Sent". The tool turns these
    // answers into lines such as "imported as profile 7 (Sent)".
    void Serve() {
        sys::Message m;
        while (queue_.Get(m) && m.message != kStopMessage) {
            for (const sys::InstanceCommand& command : instance_.TakeCommands()) {
                {
                    // Requests() reads requests_ from the test thread, hence the lock.
                    std::lock_guard lock(mutex_);
                    requests_.push_back(command.verb);
                }
                if (command.verb == "where") {
                    instance_.Answer(command.id, true, dataRoot_.string());
                } else if (command.verb == "use") {
                    instance_.Answer(command.id, true, "1 Beta");
                } else {
                    instance_.Answer(command.id, true, "7 Sent");
                }
            }
        }
    }

    sys::SingleInstance instance_;
    const fs::path dataRoot_;
    sys::MessageQueue queue_;
    sys::WindowHandle window_ = 0;
    bool listening_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// use and import go to the running program only when it works on the data of
// the folder named; an import into other data is done here, a use (which
// would change the mouse behind the program's back) is refused.
TEST_F(CtlProgramTest, UseAndImportReachTheRunningProgramOnlyForItsOwnData) {
    WriteProfiles({"Alpha", "Beta"}, 0);
    const fs::path file = dir_ / "beta.pbin";
    ASSERT_EQ(Ctl({"export", "Beta", file.string()}).exitCode, 0);
    {
        // The same runtime folder, with the tool's own folder as the data root. The tool asks
        // "where" first and, finding its own folder, hands use and import to the program.
        FakeProgram program(run_, dir_);
        ASSERT_TRUE(program.Listening());
        RunResult r = Ctl({"use", "beta"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "the program uses profile 1 (Beta)\n");
        r = Ctl({"import", file.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "imported as profile 7 (Sent)\n");
        // Each command is preceded by its own "where" request.
        EXPECT_EQ(program.Requests(),
                  (std::vector<std::string>{"where", "use", "where", "import"}));
    }
    // Still two profiles stored: the import went to the program, which stores nothing here.
    EXPECT_EQ(RunJson({"profiles", "--json"})["profiles"].size(), 2u) << "the program imported";

    const fs::path other = dir_.parent_path() / (dir_.filename().string() + "_other");
    // A second fake program reports a different data folder. The first one was stopped at the end
    // of the block, so this one can listen.
    FakeProgram program(run_, other);
    ASSERT_TRUE(program.Listening());
    RunResult r = Ctl({"use", "beta", "--device", "sim"});
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.err.find("the running program uses the data in " + other.string()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(RunJson({"profiles", "--json"})["current"], 0) << "nothing applied here";
    r = Ctl({"import", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The import runs locally. The name Beta already exists, so the profile becomes Beta_1 at the
    // next index, 2.
    EXPECT_EQ(r.out, "imported as profile 2 (Beta_1)\n");
    EXPECT_EQ(RunJson({"profiles", "--json"})["profiles"].size(), 3u);
    // Only the two "where" requests reach this program.
    EXPECT_EQ(program.Requests(), (std::vector<std::string>{"where", "where"}));
}

TEST_F(CtlProgramTest, ImportNamesAsTheWindowDoesAndExportWritesOneRecord) {
    WriteProfiles({"Alpha", "Beta"}, 1);
    const fs::path file = dir_ / "beta.pbin";
    RunResult r = Ctl({"export", "Beta", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "exported profile 1 (Beta) to " + file.string() + "\n");
    EXPECT_EQ(fs::file_size(file), sizeof(ProfileData));
    // An existing file is replaced only when asked to.
    r = Ctl({"export", "0", file.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    ASSERT_EQ(Ctl({"export", "0", file.string(), "--force"}).exitCode, 0);

    // The file holds Alpha now: imported twice, it gets Alpha_1 and Alpha_2.
    EXPECT_EQ(Ctl({"import", file.string()}).out, "imported as profile 2 (Alpha_1)\n");
    EXPECT_EQ(Ctl({"import", file.string()}).out, "imported as profile 3 (Alpha_2)\n");
    const json listed = RunJson({"profiles", "--json"});
    EXPECT_EQ(listed["current"], 1) << "an import changes nothing in force";
    EXPECT_EQ(listed["profiles"].size(), 4u);
    EXPECT_EQ(listed["profiles"][3]["name"], "Alpha_2");

    // A file shorter than one record is refused, and the list stays at four profiles.
    WriteFile("short.pbin", "too short");
    r = Ctl({"import", (dir_ / "short.pbin").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(RunJson({"profiles", "--json"})["profiles"].size(), 4u);
    // Exporting a name that matches no profile exits with 2.
    EXPECT_EQ(Ctl({"export", "Gamma", (dir_ / "g.pbin").string()}).exitCode, 2);
}

TEST_F(CtlProgramTest, AnImportedProfilesButtonsFindTheirItemsHereByName) {
    WriteProfiles({"Alpha"}, 0);
    // This folder's libraries: L is macro 2 and pattern ak is 1; the file's
    // indexes (1, 3 and 2) come from another library.
    MacroList macros;
    // A folder entry F, then N and L inside it. The gun list likewise has folder R, then pattern
    // ak.
    for (const char* name : {"", "N", "L"}) {
        macros.push_back(
            std::make_unique<MacroItem>(*name ? MakeMacro("F", name) : MakeMacroFolder("F")));
    }
    GunList guns;
    guns.push_back(std::make_unique<GunItem>(MakeGunFolder("R")));
    guns.push_back(std::make_unique<GunItem>(MakePattern("R", "ak")));
    ASSERT_TRUE(SaveMacros(macros, dir_));
    ASSERT_TRUE(SaveGuns(guns, dir_));
    auto record = std::make_unique<ProfileData>(MakeDefaultProfile(3335));
    SetName(record->name, std::string_view("Imported"));
    struct Link {
        int slot;
        std::uint8_t code;
        std::int32_t index;
        const char* folder;
        const char* name;
        std::int32_t expected;
    };
    const Link links[] = {
        {3, 22, 1, "F", "L", 2},      // found by name at its place here
        {4, 22, 3, "F", "Gone", -1},  // not here: plays its own copy
        {5, 121, 2, "r", "AK", 1},    // a pattern, letter case aside
    };
    for (const Link& l : links) {
        ButtonFunction& slot = record->buttons[l.slot];
        slot.code = l.code;
        (l.code == 121 ? slot.gunIndex : slot.macroIndex) = l.index;
        SetName(slot.dirName, std::string_view(l.folder));
        SetName(slot.itemName, std::string_view(l.name));
        slot.stepCount = 2;
    }
    WriteFile("in.pbin",
              std::string_view(reinterpret_cast<const char*>(record.get()), sizeof(ProfileData)));
    // The libraries are read before the import so the test can show it only rewrites the record's
    // indexes and changes neither macro.bin nor gun.bin.
    const auto librariesBefore =
        std::make_pair(ReadText(dir_ / "Data/macro.bin"), ReadText(dir_ / "Data/gun.bin"));

    const RunResult r = Ctl({"import", (dir_ / "in.pbin").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string stored = ReadText(dir_ / "Data/profile.bin");
    ASSERT_EQ(stored.size(), 2 * sizeof(ProfileData));
    auto imported = std::make_unique<ProfileData>();
    // The imported record is the second one in profile.bin, after Alpha.
    std::memcpy(imported.get(), stored.data() + sizeof(ProfileData), sizeof(ProfileData));
    for (const Link& l : links) {
        const ButtonFunction& slot = imported->buttons[l.slot];
        EXPECT_EQ(l.code == 121 ? slot.gunIndex : slot.macroIndex, l.expected) << l.slot;
        EXPECT_EQ(slot.code, l.code) << l.slot;
        EXPECT_EQ(slot.stepCount, 2) << l.slot;
    }
    EXPECT_EQ(std::make_pair(ReadText(dir_ / "Data/macro.bin"), ReadText(dir_ / "Data/gun.bin")),
              librariesBefore);
}

TEST_F(CtlProgramTest, RulesNameStoredProfilesAndOneRulePerApplication) {
    WriteProfiles({"Alpha", "Beta"}, 0);
    // The profile given as index 1 is resolved to its name, Beta, which is what the rule stores.
    RunResult r = Ctl({"rule", "add", "xmessage", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "rule: xmessage -> Beta\n");
    EXPECT_EQ(Ctl({"rule", "add", "Steam_App_730", "alpha"}).out, "rule: Steam_App_730 -> Alpha\n");
    // Application names compare regardless of case, so this replaces xmessage's rule. It keeps the
    // first spelling and the rule's position, as the list below shows.
    EXPECT_EQ(Ctl({"rule", "add", "XMESSAGE", "Alpha"}).exitCode, 0);  // the same application
    json rules = json::parse(Ctl({"rule", "list", "--json"}).out);
    EXPECT_EQ(rules, json::parse(R"({"automatic": true, "notify": true, "rules": [
                                      {"app": "xmessage", "profile": "Alpha"},
                                      {"app": "Steam_App_730", "profile": "Alpha"}]})"));
    EXPECT_EQ(Ctl({"rule", "list"}).out,
              "automatic switching: on, notifications: on\nxmessage -> Alpha\n"
              "Steam_App_730 -> Alpha\n");

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // Each bad call exits 2 and its error contains the given phrase. The calls are an unknown
    // profile, a blank application name, removing a rule that does not exist, a missing profile
    // argument, and no subcommand.
    const Bad bad[] = {{{"rule", "add", "cs2", "Gamma"}, "no profile"},
                       {{"rule", "add", " ", "0"}, "not an application name"},
                       {{"rule", "remove", "cs2"}, "no rule"},
                       {{"rule", "add", "cs2"}, "profile"},
                       {{"rule"}, "subcommand"}};
    for (const Bad& b : bad) {
        r = Ctl(b.args);
        EXPECT_EQ(r.exitCode, 2) << b.says;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
    // Removal also ignores case.
    EXPECT_EQ(Ctl({"rule", "remove", "steam_app_730"}).exitCode, 0);
    rules = json::parse(Ctl({"rule", "list", "--json"}).out);
    EXPECT_EQ(rules["rules"].size(), 1u);
    EXPECT_EQ(fs::exists(dir_ / "Data" / "rules.json"), true);
}

TEST_F(CtlProgramTest, FilesBeyondTheirBoundsAreRefusedWithTheBound) {
    WriteProfiles({"Alpha"}, 0);
    // Builds {"rules": [...]} with `count` rules, named app0, app1 and so on, each pointing to
    // Alpha.
    const auto rulesText = [](std::size_t count) {
        std::string text = R"({"rules": [)";
        for (std::size_t i = 0; i < count; ++i)
            text += (i == 0 ? "" : ",") +
                    (R"({"app": "app)" + std::to_string(i) + R"(", "profile": "Alpha"})");
        return text + "]}";
    };
    // With one rule over kMaxRules, both reading and adding refuse the file, and the message names
    // both bounds.
    WriteFile("Data/rules.json", rulesText(kMaxRules + 1));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"rule", "list"}, {"rule", "add", "cs2", "Alpha"}}) {
        const RunResult r = Ctl(args);
        EXPECT_EQ(r.exitCode, 2) << args[1];
        EXPECT_NE(r.err.find("holds more than 1000 rules or more than 1048576 bytes"),
                  std::string::npos)
            << r.err;
    }
    // At the bound the rules are read, and none is added beyond it.
    WriteFile("Data/rules.json", rulesText(kMaxRules));
    EXPECT_EQ(json::parse(Ctl({"rule", "list", "--json"}).out)["rules"].size(), kMaxRules);
    RunResult r = Ctl({"rule", "add", "cs2", "Alpha"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("1000 rules already"), std::string::npos) << r.err;
    // Changing an existing rule is allowed at the bound because the count does not grow. APP3
    // matches app3 regardless of case.
    EXPECT_EQ(Ctl({"rule", "add", "APP3", "Alpha"}).exitCode, 0) << "a rule there changes";

    // A profile file larger than any.
    WriteFile("big.pbin", "");
    // One byte past kMaxProfileFileBytes. The file is an empty one resized, so its contents never
    // matter.
    fs::resize_file(dir_ / "big.pbin", kMaxProfileFileBytes + 1);
    r = Ctl({"import", (dir_ / "big.pbin").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("at most 1048576 bytes"), std::string::npos) << r.err;
    EXPECT_EQ(RunJson({"profiles", "--json"})["profiles"].size(), 1u);
}

TEST_F(CtlProgramTest, UseWithNoProgramRunningAppliesTheProfileAndStoresItAsCurrent) {
    WriteProfiles({"Alpha", "Beta"}, 0);
    // No program answers in the private runtime folder, so use writes to the simulated mouse and
    // saves index 1 as current.
    RunResult r = Ctl({"use", "beta", "--device", "sim"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "applied profile 1 (Beta)\n");
    EXPECT_EQ(RunJson({"profiles", "--json"})["current"], 1);
    r = Ctl({"use", "Gamma", "--device", "sim"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no profile 'Gamma'"), std::string::npos) << r.err;
    // A failed use leaves the stored current index as it was.
    EXPECT_EQ(RunJson({"profiles", "--json"})["current"], 1);
}

// A running program stands in: it answers every request with `answer`.
TEST_F(CtlProgramTest, WhatTheRunningProgramCouldNotDoExitsOneWithItsReason) {
    WriteProfiles({"Alpha", "Beta"}, 0);
    const fs::path file = dir_ / "beta.pbin";
    ASSERT_EQ(Ctl({"export", "Beta", file.string()}).exitCode, 0);

    // The test thread plays the program and answers requests on its own queue, while a client
    // thread runs the tool.
    sys::MessageQueue& queue = sys::ThisThreadQueue();
    const sys::WindowHandle window = sys::RegisterWindowHandle(queue);
    constexpr std::uint32_t kShow = sys::kUserMessage + 1;
    constexpr std::uint32_t kCommand = sys::kUserMessage + 2;
    // The folder built from run_ must be the one the tool reaches through XDG_RUNTIME_DIR, or the
    // tool would find no program.
    sys::SingleInstance program(sys::DefaultInstanceFolder({run_.string(), "", ""}));
    ASSERT_EQ(program.GetRole(), sys::SingleInstance::Role::First);
    ASSERT_TRUE(program.Listen(window, kShow, kCommand));

    // Each case gives the answer's success flag and text, plus the exit code and stderr expected.
    // A failed answer must give exit 1 with its text after "quillonctl: ", and a successful one
    // exit 0 with no error output.
    const struct {
        std::vector<std::string> args;
        bool ok;
        std::string answer;
        int exitCode;
        std::string said;
    } cases[] = {
        {{"use", "Beta"},
         false,
         "profile 1 (Beta) was not written to the mouse whole",
         1,
         "quillonctl: profile 1 (Beta) was not written to the mouse whole\n"},
        {{"import", file.string()},
         false,
         "profile 2 (Beta_1) was added but /x/profile.bin cannot be written: No space left on "
         "device",
         1,
         "quillonctl: profile 2 (Beta_1) was added but /x/profile.bin cannot be written: No "
         "space left on device\n"},
        {{"use", "Beta"}, true, "1 Beta", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.answer);
        RunResult r;
        std::atomic<bool> done{false};
        // Ctl blocks until the tool ends, and the tool waits for answers that only this thread's
        // loop sends, so the tool must run on another thread.
        std::thread client([&] {
            r = Ctl(c.args);
            done = true;
            sys::PostMessage(window, kShow, 0, 0);  // wakes the loop
        });
        int answered = 0;
        sys::Message message;
        // Only kCommand messages bring requests. Any other message just lets the loop look at done
        // again.
        while (!done && queue.Get(message)) {
            if (message.message != kCommand)
                continue;
            for (const sys::InstanceCommand& command : program.TakeCommands()) {
                if (command.verb == "where") {  // it works on the tool's data
                    program.Answer(command.id, true, dir_.string());
                    continue;
                }
                // Every request other than "where" gets the case's answer. answered must end at 1,
                // so the tool sends exactly one such request.
                program.Answer(command.id, c.ok, c.answer);
                ++answered;
            }
        }
        client.join();
        EXPECT_EQ(answered, 1);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.said);
    }
    sys::UnregisterWindowHandle(window);
}

}  // namespace
}  // namespace quillon
