// parcelo-cli and FTP over TLS: pyftpdlib requiring TLS, with a test CA.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/fault_relay.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace velmora::test {
namespace {

class CliTlsTest : public TestCertificatesSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestCertificatesSuite::SetUp());
        FtpServerOptions options;
        options.tlsCertFile = certificates->ServerCertFile();
        options.tlsKeyFile = certificates->ServerKeyFile();
        server = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(server->Start()) << server->GetError();
    }

    std::string Url(const std::string& scheme, const std::string& path) const {
        return scheme + "://alice:secret@127.0.0.1:" + std::to_string(server->GetPort()) + path;
    }

    std::unique_ptr<FtpServer> server;
    TempDir local;
};

TEST_F(CliTlsTest, TreeRoundTripOverExplicitTls) {
    const std::string tree = local / "tree";
    for (int i = 0; i < 6; ++i) WriteFile(tree + "/d" + std::to_string(i % 2) + "/f" + std::to_string(i), RandomBytes(30000 + i, i));
    const CliResult up = RunCli({"--ca-file", certificates->CaFile(), "upload", tree, Url("ftpes", "/in/")});
    ASSERT_EQ(up.status, 0) << up.err;
    std::string difference;
    EXPECT_TRUE(SameTree(tree, server->Path("in/tree"), difference)) << difference;
    // ftp:// in the default auto mode takes the TLS the server offers, silently.
    const CliResult down = RunCli({"--ca-file", certificates->CaFile(), "download", Url("ftp", "/in/tree/"), local / "back"});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(down.err.find("warning"), std::string::npos) << down.err;
    EXPECT_TRUE(SameTree(tree, local / "back/tree", difference)) << difference;
}

TEST_F(CliTlsTest, UntrustedCertificateFailsWithItsDetailsAndTheOptionThatTrustsIt) {
    WriteFile(local / "a.txt", "data");
    const CliResult refused = RunCli({"upload", local / "a.txt", Url("ftpes", "/")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not trusted"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Parcelo Test CA"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--fingerprint " + certificates->Fingerprint()), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(server->Path("a.txt")));

    const std::string wrong = "SHA256:" + std::string(64, '0');
    EXPECT_EQ(RunCli({"--fingerprint", wrong, "upload", local / "a.txt", Url("ftpes", "/")}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(server->Path("a.txt")));
    EXPECT_EQ(RunCli({"--fingerprint", "SHA256:12", "upload", local / "a.txt", Url("ftpes", "/")}).status, 2);

    const CliResult pinned = RunCli({"--fingerprint", certificates->Fingerprint(), "upload", local / "a.txt", Url("ftpes", "/")});
    EXPECT_EQ(pinned.status, 0) << pinned.err;
    EXPECT_EQ(ReadFile(server->Path("a.txt")), "data");

    const CliResult insecure = RunCli({"--insecure", "ls", Url("ftpes", "/")});
    EXPECT_EQ(insecure.status, 0) << insecure.err;
    EXPECT_NE(insecure.err.find("WARNING: --insecure"), std::string::npos) << insecure.err;
}

TEST_F(CliTlsTest, TlsOffAgainstATlsServerFailsWithTheServersReason) {
    const CliResult off = RunCli({"--tls", "off", "ls", Url("ftp", "/")});
    EXPECT_EQ(off.status, 1);
    EXPECT_NE(off.err.find("SSL/TLS required"), std::string::npos) << off.err;
}

TEST_F(CliTlsTest, SavedConnectionKeepsItsModeAndPin) {
    const std::string file = local / "FtpPropList.xml";
    ASSERT_EQ(RunCli({"--connections", file, "connections", "add", "secure", Url("ftp", "/"), "--tls", "require",
                      "--fingerprint", certificates->Fingerprint()})
                  .status,
              0);
    const CliResult show = RunCli({"--connections", file, "connections", "show", "secure"});
    EXPECT_NE(show.out.find("TLS:.........'require'"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find(certificates->Fingerprint()), std::string::npos) << show.out;
    WriteFile(server->Path("hello.txt"), "hi");
    const CliResult ls = RunCli({"--connections", file, "ls", "secure:/"});
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find("hello.txt"), std::string::npos);
}

TEST_F(CliTlsTest, SavedConnectionKeepsItsCaFileAndInsecureSwitch) {
    const std::string file = local / "FtpPropList.xml";
    std::filesystem::copy_file(certificates->CaFile(), local / "ca.pem");
    // Named relative to where it is added, stored by its absolute path.
    ASSERT_EQ(RunCli({"--connections", file, "connections", "add", "by-ca", Url("ftpes", "/"), "--ca-file", "ca.pem"},
                     {}, local.path())
                  .status,
              0);
    EXPECT_NE(RunCli({"--connections", file, "connections", "show", "by-ca"}).out.find(local / "ca.pem"),
              std::string::npos);
    const CliResult added = RunCli({"--connections", file, "connections", "add", "any", Url("ftpes", "/"), "--insecure"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.err.find("this connection accepts ANY certificate"), std::string::npos) << added.err;
    EXPECT_NE(RunCli({"--connections", file, "connections", "show", "any"}).out.find("UNSAFE"), std::string::npos);

    for (const char* name : {"by-ca", "any"}) {
        const CliResult ls = RunCli({"--connections", file, "ls", std::string(name) + ":/"});
        EXPECT_EQ(ls.status, 0) << name << ": " << ls.err;
    }
}

TEST(CliPlainServerTest, AutoModeWarnsOnceAndGoesOnInPlainFtp) {
    FtpServer plain;
    ASSERT_TRUE(plain.Start()) << plain.GetError();
    TempDir local;
    WriteFile(local / "t/a.txt", "a");
    WriteFile(local / "t/b.txt", "b");
    const std::string url = "ftp://alice:secret@127.0.0.1:" + std::to_string(plain.GetPort()) + "/in/";
    const CliResult up = RunCli({"upload", local / "t", url});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(ReadFile(plain.Path("in/t/b.txt")), "b");
    // One line, once, although the job logs in more than once.
    const size_t warning = up.err.find("parcelo-cli: warning: 127.0.0.1 offers no TLS");
    ASSERT_NE(warning, std::string::npos) << up.err;
    EXPECT_EQ(up.err.find("offers no TLS", up.err.find('\n', warning)), std::string::npos) << up.err;
    EXPECT_NE(up.err.find("unencrypted\n", warning), std::string::npos) << up.err;
    // Asked to be quiet, it says nothing at all.
    const CliResult quiet = RunCli({"-q", "upload", "--overwrite", local / "t", url});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");

    const CliResult required = RunCli({"ls", "ftpes://alice:secret@127.0.0.1:" + std::to_string(plain.GetPort()) + "/"});
    EXPECT_EQ(required.status, 1);
    EXPECT_NE(required.err.find("does not offer TLS"), std::string::npos) << required.err;
}

// A server that offers TLS and lets plain sessions in too, reached through
// relays that take TLS out, as someone on the way would.
class CliTlsDowngradeTest : public TestCertificatesSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestCertificatesSuite::SetUp());
        ASSERT_TRUE(server.Start()) << server.GetError();
    }

    std::unique_ptr<FaultRelay> Relay(int tlsSessions) {
        auto relay = std::make_unique<FaultRelay>("127.0.0.1", server.GetPort(),
                                                  FaultPlan{.stripTlsAfterSessions = tlsSessions});
        EXPECT_TRUE(relay->Start());
        return relay;
    }

    static std::string Url(const FaultRelay& relay) {
        return "ftp://alice:secret@127.0.0.1:" + std::to_string(relay.GetPort()) + "/";
    }

    CliResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--connections", local / "FtpPropList.xml"});
        return RunCli(arguments, {{"XDG_DATA_HOME", local / "data"}});
    }

    TempDir local;
    FtpServer server{{.tlsCertFile = certificates->ServerCertFile(),
                      .tlsKeyFile = certificates->ServerKeyFile(),
                      .tlsOptional = true}};
};

TEST_F(CliTlsDowngradeTest, AServerSeenWithTlsIsRefusedPlainFtpUntilTlsIsTurnedOff) {
    const auto relay = Relay(1);
    const CliResult first = Run({"--insecure", "ls", Url(*relay)});
    ASSERT_EQ(first.status, 0) << first.err;

    const CliResult downgraded = Run({"--insecure", "ls", Url(*relay)});
    EXPECT_EQ(downgraded.status, 1);
    EXPECT_NE(downgraded.err.find("did TLS before"), std::string::npos) << downgraded.err;
    EXPECT_NE(downgraded.err.find("--tls off"), std::string::npos) << downgraded.err;
    EXPECT_TRUE(relay->GetCommands("PASS").empty());

    // A connection saved now requires TLS, whatever it was asked for.
    ASSERT_EQ(Run({"connections", "add", "seen", Url(*relay)}).status, 0);
    EXPECT_NE(Run({"connections", "show", "seen"}).out.find("TLS:.........'require'"), std::string::npos);

    const CliResult off = Run({"--tls", "off", "ls", Url(*relay)});
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(relay->GetCommands("PASS").size(), 1u);
}

TEST_F(CliTlsDowngradeTest, ANewServerWithoutTlsIsWarnedOfBeforeThePassword) {
    const auto relay = Relay(0);
    CliProcess ls({"ls", Url(*relay)}, {{"XDG_DATA_HOME", local / "data"}});
    ASSERT_TRUE(ls.WaitForError("offers no TLS"));
    const CliResult done = ls.Finish();
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(relay->GetCommands("PASS").size(), 1u);
}

TEST_F(CliTlsDowngradeTest, APinOrACaFileSavedOrGivenRequiresTls) {
    const auto relay = Relay(0);
    ASSERT_EQ(Run({"connections", "add", "pinned", Url(*relay), "--fingerprint", certificates->Fingerprint()}).status,
              0);
    EXPECT_NE(Run({"connections", "show", "pinned"}).out.find("TLS:.........'require'"), std::string::npos);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ls", "pinned:/"},
          {"--ca-file", certificates->CaFile(), "ls", Url(*relay)},
          {"--fingerprint", certificates->Fingerprint(), "ls", Url(*relay)}}) {
        const CliResult ls = Run(command);
        EXPECT_EQ(ls.status, 1) << command[1];
        EXPECT_NE(ls.err.find("does not offer TLS"), std::string::npos) << ls.err;
    }
    EXPECT_TRUE(relay->GetCommands("PASS").empty());
}

}  // namespace
}  // namespace velmora::test
