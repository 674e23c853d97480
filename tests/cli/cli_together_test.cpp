// A mirror with the features that meet in one job: four sessions over TLS, a
// data connection cut mid-file, a job database, and a run the server cuts
// short by refusing files. The tree must end byte-identical, and every file
// must have gone over the wire once, apart from the part sent again after
// the cut.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace velmora::test {
namespace {

constexpr uint64_t kCutAfter = 1000000;

class CliTogetherTest : public TestCertificatesSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestCertificatesSuite::SetUp());
        FtpServerOptions options;
        options.tlsCertFile = certificates->ServerCertFile();
        options.tlsKeyFile = certificates->ServerKeyFile();
        options.commandLog = logs / "commands";
        options.refuseList = logs / "refused";
        options.cutUploadAfter = kCutAfter;
        server = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(server->Start()) << server->GetError();
        ASSERT_EQ(RunCli({"db", "init", "--db", db}).status, 0);
    }

    CliResult Mirror() const {
        const std::string url = "ftpes://alice:secret@127.0.0.1:" + std::to_string(server->GetPort()) + "/site/";
        return RunCli({"--ca-file", certificates->CaFile(), "--parallel", "4", "mirror", "--db", db, tree, url});
    }

    // How often each file's upload began (a refused one counts too).
    std::map<std::string, int> Uploads(const std::string& command) const {
        std::ifstream log(logs / "commands");
        std::map<std::string, int> counts;
        const std::string word = "<- " + command + " ";
        for (std::string line; std::getline(log, line);) {
            const size_t at = line.find(word);
            if (at != std::string::npos) ++counts[std::filesystem::path(line.substr(at + word.size())).filename()];
        }
        return counts;
    }

    void AddFiles(int from, int to) const {
        for (int i = from; i < to; ++i)
            WriteFile(tree + "/d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt",
                      RandomBytes(200 + 37 * i, i));
    }

    TempDir local;
    TempDir logs;
    std::unique_ptr<FtpServer> server;
    const std::string tree = local / "site";
    const std::string db = local / "jobs.db";
};

TEST_F(CliTogetherTest, ACutARefusingRunAndACleanRunLeaveTheTreeWholeWithEachFileSentOnce) {
    AddFiles(0, 200);
    WriteFile(tree + "/big.bin", RandomBytes(3 * kCutAfter, 99));
    const CliResult first = Mirror();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(server->Received("REST") + server->Received("APPE"), 1) << "the cut file was continued once";

    // 40 new files, 30 of which the server refuses: the job stops early.
    AddFiles(200, 240);
    {
        std::ofstream refused(logs / "refused");
        for (int i = 200; i < 230; ++i) refused << "f" << i << ".txt\n";
    }
    const CliResult refusing = Mirror();
    EXPECT_EQ(refusing.status, 1) << refusing.err;

    std::filesystem::remove(logs / "refused");
    const CliResult clean = Mirror();
    ASSERT_EQ(clean.status, 0) << clean.err;
    std::string difference;
    EXPECT_TRUE(SameTree(tree, server->Path("site"), difference)) << difference;

    std::map<std::string, int> stored = Uploads("STOR");
    for (int i = 0; i < 240; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        if (i >= 200 && i < 230) {
            // A refused start carries no data.
            EXPECT_GE(stored[name], 1) << name;
            EXPECT_LE(stored[name], 2) << name;
        } else {
            EXPECT_EQ(stored[name], 1) << name;
        }
    }
    // The cut file: its first part, then only the rest (REST + STOR, or APPE).
    EXPECT_EQ(stored["big.bin"] + Uploads("APPE")["big.bin"], 2);
}

}  // namespace
}  // namespace velmora::test
