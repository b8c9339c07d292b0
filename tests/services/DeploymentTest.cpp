// The deployment settings file: every key required, nothing unknown, errors naming the file and the key.
#include "services/Deployment.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using services::DeploymentSettings;
using ::testing::HasSubstr;

namespace {

// Gives each test a folder named by process id and test name, so that tests run in parallel do not
// overwrite each other's deployment.json.
class DeploymentFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("horde-deploy-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        file = dir / "deployment.json";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the test reads it.
    void write(const std::string& text) { std::ofstream(file) << text; }
    fs::path dir, file;
};

// Four different values, so that a value landing in the wrong field shows.
const char* kGood = R"({"merchUrl": "https://m.test/", "storeUrl": "https://s.test/",
    "accountServiceUrl": "http://127.0.0.1:9", "databaseIdPass": "dev"})";

TEST_F(DeploymentFile, ReadsEveryKey) {
    write(kGood);
    DeploymentSettings s;
    std::string error;
    ASSERT_TRUE(DeploymentSettings::read(file, s, error)) << error;
    EXPECT_EQ(s.merchUrl, "https://m.test/");
    EXPECT_EQ(s.storeUrl, "https://s.test/");
    EXPECT_EQ(s.accountServiceUrl, "http://127.0.0.1:9");
    EXPECT_EQ(s.databaseIdPass, "dev");
}

TEST_F(DeploymentFile, FaultsNameTheFileAndTheKey) {
    struct Case { const char* text; const char* message; };
    // From the third case on, each text is a good file with one thing wrong: a key missing, of the
    // wrong type, empty or unknown. "merchURL" differs from "merchUrl" only in case and is still
    // refused, although all four required keys are present.
    const Case cases[] = {
        {"{", "not JSON"},
        {"[1, 2]", "expected an object"},
        {R"({"storeUrl": "https://s.test/", "accountServiceUrl": "http://127.0.0.1:9", "databaseIdPass": "dev"})",
         "key \"merchUrl\" is missing"},
        {R"({"merchUrl": 3, "storeUrl": "https://s.test/", "accountServiceUrl": "http://127.0.0.1:9", "databaseIdPass": "dev"})",
         "key \"merchUrl\": expected a non-empty text"},
        {R"({"merchUrl": "https://m.test/", "storeUrl": "", "accountServiceUrl": "http://127.0.0.1:9", "databaseIdPass": "dev"})",
         "key \"storeUrl\": expected a non-empty text"},
        {R"({"merchUrl": "https://m.test/", "storeUrl": "https://s.test/", "accountServiceUrl": "http://127.0.0.1:9",
             "databaseIdPass": "dev", "merchURL": "x"})",
         "unknown key \"merchURL\""},
    };
    for (const Case& c : cases) {
        write(c.text);
        DeploymentSettings s;
        // A marker to show that read() fills the settings only on success. In the empty "storeUrl"
        // case the file's "merchUrl" is valid, so storing keys as they are met would overwrite
        // "kept".
        s.merchUrl = "kept";
        std::string error;
        EXPECT_FALSE(DeploymentSettings::read(file, s, error)) << c.text;
        EXPECT_THAT(error, HasSubstr(file.string() + ": ")) << c.text;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.text;
        EXPECT_EQ(s.merchUrl, "kept") << "a refused file changes nothing";
    }
}

TEST_F(DeploymentFile, AMissingFileIsNamed) {
    DeploymentSettings s;
    std::string error;
    // The folder exists but this file was never written, so the failure is in opening it, not in
    // its text.
    EXPECT_FALSE(DeploymentSettings::read(dir / "nowhere.json", s, error));
    EXPECT_THAT(error, HasSubstr("nowhere.json: cannot read the deployment settings"));
}

// Reads the real file under HORDE_CONTENT_DIR, so a key dropped from it or added to it without
// changing the reader fails here.
TEST(ShippedDeployment, TheRepositoryFileReads) {
    DeploymentSettings s;
    std::string error;
    ASSERT_TRUE(DeploymentSettings::read(fs::path(HORDE_CONTENT_DIR) / "deployment.json", s, error)) << error;
    EXPECT_THAT(s.accountServiceUrl, HasSubstr("127.0.0.1")) << "the development default talks to a local server";
}

}  // namespace
