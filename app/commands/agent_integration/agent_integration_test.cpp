/*
 * Tests the agent-integration commands end to end: calls go through call_command to a controller
 * whose settings file lies in a temporary directory, and checks look at both the answer and the
 * bytes on disk. Tests that start from a file write it first and then call load(), since the
 * controller reads it once when it is made. Pairing needs a running endpoint, so that test builds
 * its controller by hand.
 */
#include "commands/agent_integration/agent_integration.h"

#include "command_interface/app.h"
#include "core/base64.h"
#include "core/files.h"
#include "test_support/call_command.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

namespace lumvexa {
namespace {

namespace fs = std::filesystem;
using testing::call_command;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// Points XDG_DATA_HOME at a fresh directory so that settings are read and written there. The
// controller is not loaded by the constructor; a test calls load() when its file is ready.
class AgentIntegration : public ::testing::Test {
protected:
    AgentIntegration()
        : m_data_env("XDG_DATA_HOME", m_data.path().string())
    {
    }

    fs::path settings_file() const { return m_data / "lumvexa" / std::string(AGENT_SETTINGS_FILE); }

    // Loads the controller from the file as start-up does.
    void load() { app.agent_integration = load_agent_settings(); }

    Result<Json> call(std::string_view name, Json args = Json::object()) { return call_command(app, name, std::move(args)); }

    // Declared before m_data_env, whose initialiser uses its path; members are built in the order
    // of declaration.
    TempDir m_data;
    ScopedEnv m_data_env;
    // Holds the directories to authorize, apart from the data directory.
    TempDir m_files;
    App app;
};

TEST_F(AgentIntegration, WithoutAFileTheStatusShowsTheDefaults)
{
    load();
    EXPECT_EQ(*call("get_agent_integration_status"), Json::parse(R"({"supported":false,"channel":"linux-dev","enabled":false,
        "running":false,"endpoint":null,"paired_agents":[],"authorized_directories":[],"last_error":null})"));
    // Loading the defaults does not create the file.
    EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(AgentIntegration, ReadsTheFileAndWritesItBackWithNulls)
{
    // Has unknown keys at both levels ("extra" and "x") and leaves out last_used_at and bookmark,
    // which may be missing.
    write_text(settings_file(), R"({"enabled":true,"extra":[1],"paired_agents":[{"id":"agent-1","name":"A","token_hash":"h","created_at":5,"x":0}],
        "authorized_directories":[{"path":"/gone"}]})");
    load();
    auto const status = *call("get_agent_integration_status");
    EXPECT_EQ(status["enabled"], true);
    EXPECT_EQ(status["paired_agents"], Json::parse(R"([{"id":"agent-1","name":"A","created_at":5,"last_used_at":null}])"));
    EXPECT_EQ(status["authorized_directories"], Json::parse(R"(["/gone"])"));

    // Matches no entry, but removal saves regardless, which makes it a way to have the loaded
    // settings written back unchanged.
    ASSERT_TRUE(call("remove_agent_authorized_directory", { { "path", "/elsewhere" } }));
    // The exact text pins the key order, the indent, the nulls for missing values, the loss of
    // unknown keys and the lack of a final line break.
    EXPECT_EQ(read_text(settings_file()),
        "{\n"
        "  \"enabled\": true,\n"
        "  \"paired_agents\": [\n"
        "    {\n"
        "      \"id\": \"agent-1\",\n"
        "      \"name\": \"A\",\n"
        "      \"token_hash\": \"h\",\n"
        "      \"created_at\": 5,\n"
        "      \"last_used_at\": null\n"
        "    }\n"
        "  ],\n"
        "  \"authorized_directories\": [\n"
        "    {\n"
        "      \"path\": \"/gone\",\n"
        "      \"bookmark\": null\n"
        "    }\n"
        "  ]\n"
        "}");
}

TEST_F(AgentIntegration, AnUnusableFileGivesTheDefaultsAndStaysUntouched)
{
    std::string const agent = R"({"id":"a","name":"A","token_hash":"h","created_at":1})";
    // Each text has one defect: a trailing comma, a repeated key, a missing token_hash, text after
    // the object, a string for a boolean, a fraction, a negative time, a repeated key inside an
    // agent, a number as bookmark, an array at the top, and a byte order mark. `enabled` is
    // otherwise true, so a status of false shows that the defaults were used and nothing was read
    // in part.
    std::string const files[] = {
        R"({"enabled":true,})",
        R"({"enabled":true,"enabled":true})",
        R"({"enabled":true,"paired_agents":[{"id":"a","name":"A","created_at":1}]})",
        R"({"enabled":true} x)",
        R"({"enabled":"true"})",
        R"({"enabled":true,"paired_agents":[{"id":"a","name":"A","token_hash":"h","created_at":1.5}]})",
        R"({"enabled":true,"paired_agents":[{"id":"a","name":"A","token_hash":"h","created_at":-1}]})",
        R"({"enabled":true,"paired_agents":[{"id":"a","id":"b","name":"A","token_hash":"h","created_at":1}]})",
        R"({"enabled":true,"authorized_directories":[{"path":"/x","bookmark":3}]})",
        R"([{"enabled":true}])",
        "\xEF\xBB\xBF{\"enabled\":true}",
    };
    for (auto const& content : files) {
        SCOPED_TRACE(content);
        write_text(settings_file(), content);
        load();
        EXPECT_EQ((*call("get_agent_integration_status"))["enabled"], false);
        EXPECT_EQ(read_text(settings_file()), content);
    }
    // The counterpart: an agent of the same shape without a defect is accepted, even with
    // `enabled` absent.
    ASSERT_TRUE(read_agent_settings(R"({"paired_agents":[)" + agent + "]}"));
}

TEST_F(AgentIntegration, AFileThatIsNoRegularFileGivesTheDefaultsWithoutBlocking)
{
    fs::create_directories(settings_file().parent_path());
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(settings_file().c_str(), 0600), 0);
    load();
    EXPECT_EQ((*call("get_agent_integration_status"))["enabled"], false);
    // A save keeps the FIFO aside instead of silently replacing it.
    auto const dir = fs::canonical(m_files.path());
    ASSERT_TRUE(call("authorize_agent_directory", { { "path", dir.string() } }));
    EXPECT_TRUE(fs::is_fifo(fs::path(settings_file()).concat(".bad")));
    EXPECT_TRUE(fs::is_regular_file(settings_file()));
}

TEST_F(AgentIntegration, EnablingAndPairingAreRefusedWithoutAnEndpoint)
{
    load();
    EXPECT_EQ(call("set_agent_integration_enabled", { { "enabled", true } }).error(),
        "This build uses lumvexa-cli mcp --stdio instead of an in-app MCP server.");
    // A wrong type is reported ahead of the refusal, so the argument is checked even though the
    // command cannot succeed.
    EXPECT_EQ(call("set_agent_integration_enabled", { { "enabled", 1 } }).error(),
        "invalid args `enabled` for command `set_agent_integration_enabled`: invalid type: integer `1`, expected a boolean");

    // 80 characters but 240 bytes: passing the name check shows that the limit counts characters.
    std::string eighty_wide;
    for (int i = 0; i < 80; ++i)
        eighty_wide += "\xE5\xAD\x97"; // 字, three bytes
    struct Case {
        std::string name;
        std::string error;
    };
    // The error tells how far a name got: the first text means the name was refused, the second
    // that it passed and the stopped endpoint was the obstacle. The padded name of 80 letters
    // passes because trimming comes before counting.
    Case const cases[] = {
        { "   ", "Agent name must contain 1 to 80 characters." },
        { "\xE3\x80\x80", "Agent name must contain 1 to 80 characters." }, // ideographic space
        { std::string(81, 'a'), "Agent name must contain 1 to 80 characters." },
        { " " + std::string(80, 'a') + " ", "Enable local Agent access before pairing an Agent." },
        { eighty_wide, "Enable local Agent access before pairing an Agent." },
    };
    for (auto const& c : cases)
        EXPECT_EQ(call("create_agent_pairing", { { "name", c.name } }).error(), c.error);
    EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(AgentIntegration, PairingWithARunningEndpointStoresOnlyTheHash)
{
    // load_agent_settings gives an endpoint that is not running, so the running state is passed in
    // directly.
    app.agent_integration = std::make_shared<AgentIntegrationController>(PersistedAgentSettings {}, AgentEndpointState { true, std::nullopt });
    auto const pairing = call("create_agent_pairing", { { "name", "  Claude  " } });
    ASSERT_TRUE(pairing) << pairing.error();
    std::string const token = (*pairing)["token"];
    // 32 random bytes, written as two digits each.
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ((*pairing)["agent_id"], "agent-" + token.substr(0, 12));
    EXPECT_EQ((*pairing)["agent_name"], "Claude");
    EXPECT_EQ((*pairing)["endpoint"], "http://127.0.0.1:47831/mcp");

    // Recomputes the hash over the token's 64 characters, as a holder of the token would present
    // it, independently of the code under test.
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr);
    std::string expected_hash;
    for (auto const byte : digest) {
        // Room for two digits and the terminating NUL that snprintf adds.
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        expected_hash += two;
    }
    auto const saved = Json::parse(read_text(settings_file()));
    EXPECT_EQ(saved["paired_agents"][0]["token_hash"], expected_hash);
    EXPECT_EQ(saved["paired_agents"][0]["name"], "Claude");
    auto const status = *call("get_agent_integration_status");
    EXPECT_EQ(status["endpoint"], "http://127.0.0.1:47831/mcp");
    EXPECT_FALSE(status["paired_agents"][0].contains("token_hash"));
}

TEST_F(AgentIntegration, RevokingRemovesEveryAgentWithTheId)
{
    std::string const content = R"({"paired_agents":[{"id":"a","name":"1","token_hash":"h","created_at":1},
        {"id":"b","name":"2","token_hash":"h","created_at":1},{"id":"a","name":"3","token_hash":"h","created_at":1}]})";
    write_text(settings_file(), content);
    load();
    // Ids are compared with case, so "A" does not match "a".
    EXPECT_EQ(call("revoke_paired_agent", { { "id", "A" } }).error(), "Paired Agent was not found.");
    // Identical bytes prove that no save took place: a save would have laid the text out anew.
    EXPECT_EQ(read_text(settings_file()), content);
    auto const status = call("revoke_paired_agent", { { "id", "a" } });
    ASSERT_TRUE(status);
    // Three agents less the two that share the id "a" leave "b", whose name is "2".
    EXPECT_EQ((*status)["paired_agents"].size(), 1u);
    EXPECT_EQ(Json::parse(read_text(settings_file()))["paired_agents"][0]["name"], "2");
}

TEST_F(AgentIntegration, AuthorizingStoresTheCanonicalDirectoryOnceAtTheEnd)
{
    load();
    fs::create_directories(m_files / "one");
    fs::create_directories(m_files / "two");
    // The link gives a second spelling of "one", which must be stored under its real path.
    fs::create_directory_symlink(m_files / "one", m_files / "link");
    write_text(m_files / "file.txt", "x");
    auto const one = fs::canonical(m_files / "one").string();
    // Expected paths are made canonical too, because the temporary directory may itself lie behind
    // a link.
    auto const two = fs::canonical(m_files / "two").string();

    EXPECT_EQ(call("authorize_agent_directory", { { "path", (m_files / "file.txt").string() } }).error(), "Authorized path must be a directory.");
    EXPECT_EQ(call("authorize_agent_directory", { { "path", (m_files / "missing").string() } }).error(), "No such file or directory (os error 2)");
    ASSERT_TRUE(call("authorize_agent_directory", { { "path", (m_files / "link").string() } }));
    ASSERT_TRUE(call("authorize_agent_directory", { { "path", two } }));
    // A third spelling of "one". The list was [one, two]; the old entry goes and the new one is
    // added at the end, giving [two, one] with no duplicate.
    auto const status = call("authorize_agent_directory", { { "path", (m_files / "two/../one/.").string() } });
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["authorized_directories"], Json({ two, one }));
    auto const saved = Json::parse(read_text(settings_file()));
    EXPECT_EQ(saved["authorized_directories"][1]["bookmark"], base64_encode(one));

    // Removing takes the listed text only; another spelling removes nothing but still saves.
    fs::remove(settings_file());
    // The trailing slash makes the text differ from the stored path. The file was deleted just
    // above, so its return shows that the save happened.
    auto const unchanged = call("remove_agent_authorized_directory", { { "path", one + "/" } });
    EXPECT_EQ((*unchanged)["authorized_directories"], Json({ two, one }));
    EXPECT_TRUE(fs::exists(settings_file()));
    auto const removed = call("remove_agent_authorized_directory", { { "path", one } });
    EXPECT_EQ((*removed)["authorized_directories"], Json({ two }));
}

TEST_F(AgentIntegration, AFailedSaveKeepsTheChangeInMemory)
{
    load();
    // A regular file in place of the "lumvexa" folder makes the save fail while the path itself
    // can still be resolved.
    write_text(m_data / "lumvexa", "a file where the folder should be");
    auto const failed = call("authorize_agent_directory", { { "path", m_files.path().string() } });
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("os error"), std::string::npos);
    // The entry was added before the save was tried and is not rolled back, so the status lists it
    // although the command answered with an error.
    EXPECT_EQ((*call("get_agent_integration_status"))["authorized_directories"].size(), 1u);

    ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv no_home("HOME", "");
    if (!app_data_dir()) { // the user database may still name a home folder
        EXPECT_EQ(save_agent_settings({}).error(), "Unable to resolve Lumvexa application data directory.");
    }
}

} // namespace
} // namespace lumvexa
