// What parcelo-cli leaves of the passwords it holds when it crashes.

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/fake_ftp_server.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Raises the core file limit while it exists; the programs started meanwhile inherit it.
class CoreFilesAllowed {
public:
    CoreFilesAllowed() {
        getrlimit(RLIMIT_CORE, &m_old);
        const rlimit all{RLIM_INFINITY, RLIM_INFINITY};
        m_set = setrlimit(RLIMIT_CORE, &all) == 0;
    }
    ~CoreFilesAllowed() { setrlimit(RLIMIT_CORE, &m_old); }
    bool IsSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

// Waits, within 20 s, until the server has received `command`.
bool WaitForCommand(const FakeFtpServer& server, const std::string& command) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        for (const std::string& line : server.GetCommands()) {
            if (line.rfind(command, 0) == 0) return true;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The environment that lets the crash below reach the kernel: a sanitizer in
// the build would otherwise catch the signal and exit with its own status.
std::map<std::string, std::string> SignalsLeftToTheKernel() {
    std::map<std::string, std::string> env;
    for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        env[name] = std::string(options ? options : "") + " handle_segv=0";
    }
    return env;
}

TEST(CliSecretsTest, ACrashAfterTheLoginLeavesNoCoreFile) {
    const std::string pattern = ReadFile("/proc/sys/kernel/core_pattern");
    if (!pattern.starts_with("core")) GTEST_SKIP() << "core files go elsewhere here: " << pattern;
    CoreFilesAllowed allowed;
    if (!allowed.IsSet()) GTEST_SKIP() << "core files cannot be allowed here";
    // Logged in, the program waits for its folder, holding the password.
    FakeFtpServer fake([](FakeFtpSession& s) {
        s.Login();
        s.ReadCommand();
        s.WaitForClientToLeave();
    });
    TempDir dir;
    CliProcess cli(
        {"--tls", "off", "ls", "ftp://alice:Tr0ub4dor-and-3@127.0.0.1:" + std::to_string(fake.GetPort()) + "/"},
        SignalsLeftToTheKernel(), dir.path());
    ASSERT_TRUE(WaitForCommand(fake, "PWD"));
    cli.Signal(SIGSEGV);
    EXPECT_EQ(cli.Finish().status, -1);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << entry.path();
}

}  // namespace
}  // namespace velmora::test
