/*
 * Tests how the client keeps a person's identity: identify, reset, super properties, groups,
 * aliases, person properties and the person-profile flag. Most steps are checked twice, once in
 * the launch that made them and again after a restart over the same harness, so the test shows
 * what was written to disk. IdentityTest's restart() closes the old client and makes a new one
 * with a fresh event capture and cleared logs. After each restart, names(), last() and the log
 * counts therefore cover only the current launch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ClientHarness.h"

namespace zerazov::testing {
namespace {

using nlohmann::json;

// Each step runs on a client made afresh over the same folder, as after a restart.
class IdentityTest : public ::testing::Test {
protected:
    // The old client is closed before a new one is made over the same folder. Logs are cleared and
    // debug logging is switched on each time, so that logged() and countLogged() see only this
    // launch's messages.
    std::shared_ptr<ZeraZovSDK> restart() {
        if (client) client->close();
        ZeraZovDebugLog::setEnabled(true);
        h.logs.clear();
        client = h.client();
        events = std::make_unique<CapturedEvents>(*client);
        return client;
    }
    // The destructor closes client without checking it, so every test must call restart() at least
    // once.
    ~IdentityTest() override { client->close(); }

    ClientHarness h;
    std::shared_ptr<ZeraZovSDK> client;
    std::unique_ptr<CapturedEvents> events;
};

TEST_F(IdentityTest, IdentifyMovesTheInstallationToItsIdAndKeepsItAcrossLaunches) {
    restart();
    const auto anonymous = client->getDistinctId();
    client->identify("instance_tv_0123", json{{"app_version", "1.0.0"}}, json{{"first_app_version", "1.0.0"}});
    // The first identify gives exactly one $identify event. It links the new id to the anonymous
    // one through $anon_distinct_id.
    ASSERT_EQ(events->names(), (std::vector<std::string>{"$identify"}));
    const auto identify = events->last();
    EXPECT_EQ(identify.distinctId, "instance_tv_0123");
    EXPECT_EQ(identify.properties["distinct_id"], "instance_tv_0123");
    EXPECT_EQ(identify.properties["$anon_distinct_id"], anonymous);
    EXPECT_EQ(identify.properties["$set"], (json{{"app_version", "1.0.0"}}));
    EXPECT_EQ(identify.properties["$is_identified"], true);

    restart();
    EXPECT_EQ(client->getDistinctId(), "instance_tv_0123");
    EXPECT_EQ(client->getAnonymousId(), anonymous);
    EXPECT_TRUE(client->hasPersonProcessing());
    // The next launch identifies with the same id and properties: person properties only.
    client->identify("instance_tv_0123", json{{"app_version", "1.0.0"}}, json{{"first_app_version", "1.0.0"}});
    client->identify("instance_tv_0123", json{{"app_version", "1.0.0"}}, json{{"first_app_version", "1.0.0"}});
    client->identify("instance_tv_0123");
    client->identify("someone-else");
    client->identify("");
    EXPECT_EQ(events->names(), (std::vector<std::string>{"$set"}));
    EXPECT_EQ(events->last().properties["$set_once"], (json{{"first_app_version", "1.0.0"}}));
    EXPECT_TRUE(
        h.logged("A duplicate identify call was made with the same properties. The $set event has been ignored."));
    EXPECT_EQ(h.countLogged("already identified with id: instance_tv_0123"), 2);
    EXPECT_TRUE(h.logged("identify call not allowed, distinctId is invalid: "));

    // reset gives a fresh distinct id, so identifying with a different id is allowed again and
    // emits $identify.
    client->reset();
    EXPECT_NE(client->getDistinctId(), "instance_tv_0123");
    client->identify("someone-else");
    EXPECT_EQ(events->last().event, "$identify");
    EXPECT_EQ(events->last().distinctId, "someone-else");
}

TEST_F(IdentityTest, SuperPropertiesAndGroupsTravelWithEveryEventAcrossLaunches) {
    restart();
    // Registering a key again overwrites it, so "source" ends up as "release". Unregistering a key
    // that was never registered emits nothing.
    client->registerProperties({{"product", "Tessivar"}, {"source", "early_access"}});
    client->registerProperties({{"source", "release"}});
    client->unregisterProperties("missing");
    client->group("company", "acme", json{{"size", 10}});
    // Repeating the group without properties still sends $groupidentify, but without $group_set.
    client->group("company", "acme");
    EXPECT_EQ(events->names(), (std::vector<std::string>{"$groupidentify", "$groupidentify"}));
    EXPECT_EQ(events->all()[0].properties["$group_set"], (json{{"size", 10}}));
    EXPECT_FALSE(events->all()[1].properties.contains("$group_set"));
    client->alias("also-me");
    EXPECT_EQ(events->last().event, "$create_alias");
    EXPECT_EQ(events->last().properties["alias"], "also-me");

    restart();
    client->capture("jump_triggered", json{{"trigger", "hotkey"}});
    const auto jump = events->last();
    EXPECT_EQ(jump.properties["product"], "Tessivar");
    EXPECT_EQ(jump.properties["source"], "release");
    EXPECT_EQ(jump.properties["$groups"], (json{{"company", "acme"}}));
    client->unregisterProperties("source");
    client->group("company", "other");
    client->capture("jump_triggered");
    EXPECT_FALSE(events->last().properties.contains("source"));
    EXPECT_EQ(events->last().properties["$groups"], (json{{"company", "other"}}));
    // A new membership reloads the flags (one request for the first group call, one
    // for the change); the same membership again does not.
    EXPECT_EQ(h.requestsFor("/flags", 2), 2u);
}

// The next user starts with none of the previous user's super properties or groups:
// neither in this run's events nor written back by a later register, nor at the next launch.
TEST_F(IdentityTest, ResetForgetsSuperPropertiesAndGroupsHeldInMemory) {
    restart();
    client->registerProperties({{"product", "Tessivar"}, {"source", "early_access"}});
    client->group("company", "acme");
    client->capture("jump_triggered");
    ASSERT_EQ(events->last().properties["product"], "Tessivar");

    // reset clears the stored super properties as well as those in memory. The relaunch below
    // keeps "theme", which was registered after the reset, and nothing from before it.
    client->reset();
    client->capture("jump_triggered");
    EXPECT_FALSE(events->last().properties.contains("product"));
    EXPECT_FALSE(events->last().properties.contains("source"));
    EXPECT_FALSE(events->last().properties.contains("$groups"));
    client->registerProperties({{"theme", "dark"}});
    client->capture("jump_triggered");
    EXPECT_EQ(events->last().properties["theme"], "dark");
    EXPECT_FALSE(events->last().properties.contains("product"));

    restart();
    client->capture("jump_triggered");
    const auto relaunched = events->last().properties;
    EXPECT_EQ(relaunched["theme"], "dark");
    EXPECT_FALSE(relaunched.contains("product"));
    EXPECT_FALSE(relaunched.contains("source"));
    EXPECT_FALSE(relaunched.contains("$groups"));
}

TEST_F(IdentityTest, RepeatedPersonPropertiesAreSentOnce) {
    restart();
    client->setPersonProperties(json{{"plan", "pro"}});
    client->setPersonProperties(json{{"plan", "pro"}});
    client->setPersonProperties(json{{"plan", "max"}});
    client->setPersonProperties(json{{"plan", "pro"}});
    client->setPersonProperties(json::object());
    // Only a repeat of the last properties is dropped. "pro" after "max" is sent again, making
    // three $set events. The empty object emits nothing and is not counted as a duplicate, which
    // leaves the duplicate log count at 1.
    EXPECT_EQ(events->names(), (std::vector<std::string>{"$set", "$set", "$set"}));
    EXPECT_EQ(h.countLogged("A duplicate setPersonProperties call was made with the same properties. It has been "
                            "ignored."),
              1);
    // The fingerprint sorts the object's keys, so {y:1, x:2} becomes {"x":2,"y":1}, and a nullopt
    // set-once part is left out entirely.
    EXPECT_EQ(ZeraZovSDK::personPropertiesFingerprint("a", json{{"y", 1}, {"x", 2}}, std::nullopt),
              R"({"distinct_id":"a","userPropertiesToSet":{"x":2,"y":1}})");
}

// An anonymous installation sends no person profile until one of these asks for it;
// from then on every event does, in this run and the next.
TEST(PersonProcessing, IsSwitchedOnByEachPersonOperationAndRemembered) {
    struct Case {
        const char* what;
        std::function<void(ZeraZovSDK&)> operation;
    };
    const std::vector<Case> cases{
        {"person properties",
         [](ZeraZovSDK& c) {
             c.setPersonProperties(json{{"plan", "pro"}});
         }},
        {"a capture with person properties",
         [](ZeraZovSDK& c) {
             c.capture("settings_changed", std::nullopt, json{{"plan", "pro"}});
         }},
        {"a group", [](ZeraZovSDK& c) { c.group("company", "acme"); }},
        {"an alias", [](ZeraZovSDK& c) { c.alias("also-me"); }},
        {"identify", [](ZeraZovSDK& c) { c.identify("instance_tv_0123"); }},
    };
    // Captures a plain event and reads its flag. If the key is missing the value is json null,
    // which matches neither false nor true, so a missing key fails both checks.
    const auto personProfileOfNextEvent = [](ZeraZovSDK& client, const CapturedEvents& events) {
        client.capture("jump_triggered");
        return events.last().properties.value("$process_person_profile", json());
    };
    for (const auto& c : cases) {
        ClientHarness h;
        auto client = h.client();
        auto events = std::make_unique<CapturedEvents>(*client);
        EXPECT_EQ(personProfileOfNextEvent(*client, *events), false) << c.what << ", before";
        c.operation(*client);
        // The operation's own event must already carry the flag as true.
        EXPECT_EQ(events->last().properties.value("$process_person_profile", json()), true) << c.what << ", its own";
        EXPECT_EQ(personProfileOfNextEvent(*client, *events), true) << c.what << ", after";
        client->close();

        // A new client over the same harness h stands for the next launch, so the flag must have
        // been stored.
        client = h.client();
        events = std::make_unique<CapturedEvents>(*client);
        EXPECT_EQ(personProfileOfNextEvent(*client, *events), true) << c.what << ", after a relaunch";
        client->close();
    }
}

}  // namespace
}  // namespace zerazov::testing
