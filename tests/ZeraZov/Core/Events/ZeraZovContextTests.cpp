/*
 * Tests of ZeraZovContext, which builds property dictionaries from a system description, a bundle,
 * an optional reachability monitor and an optional screen watch. The fixture fakes the machine.
 * Firmware and host name files are written below a temporary root that the context reads as its
 * system root. The environment comes from a map, and screen measurements run only when
 * notifications are posted to the fixture's center or its manual main queue is drained. The
 * static, person-property and SDK dictionaries are checked for their keys, fallbacks and caching.
 * The dynamic one is checked for locale, time zone, screen and network keys, including under
 * concurrent reads.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/Foundation/ApplicationNotifications.h"
#include "Platform/Testing/ManualMainQueue.h"
#include "Platform/Testing/TemporaryDirectory.h"
#include "ZeraZov/Core/Events/ZeraZovContext.h"
#include "ZeraZov/Core/Events/ZeraZovLibraryInfo.h"
#include "ZeraZov/Core/Utilities/Utils.h"

namespace zerazov {
namespace {

namespace fs = std::filesystem;

// Hands back the flags it was built with and counts each read, so a test can check how often the
// context asked its monitor.
class FakeReachability : public ZeraZovReachabilitySource {
public:
    explicit FakeReachability(std::optional<std::uint32_t> flags) : flags_(flags) {}
    std::optional<std::uint32_t> reachabilityFlags() override {
        ++reads;
        return flags_;
    }
    std::atomic<int> reads{0};

private:
    std::optional<std::uint32_t> flags_;
};

// Throws on every read, to show that a monitor failing this way is taken as no network rather than
// ending the call.
class FailingReachability : public ZeraZovReachabilitySource {
public:
    std::optional<std::uint32_t> reachabilityFlags() override { throw std::runtime_error("no flags"); }
};

// A machine of files below a temporary root and an environment of our choosing.
class ZeraZovContextTest : public ::testing::Test {
protected:
    // Creates the parent directories first, because the stream cannot open a file in a folder that
    // does not exist. The path is relative to the fake root, so "sys/class/dmi/id/sys_vendor"
    // lands where the context looks for that system file.
    void writeFile(const std::string& relative, const std::string& text) {
        const fs::path path = root.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // The lookup answers only from the fixture's `environment` map, and gives nullopt for any
    // other name, so the test process's own variables never reach the context.
    platform::SystemInfo system() const {
        return platform::SystemInfo(root.path(), [this](const std::string& name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            if (found == environment.end()) return std::nullopt;
            return found->second;
        });
    }

    // Passing no monitor leaves the network keys out of the dynamic context, as
    // DynamicContextWithoutScreenLocaleOrMonitor expects.
    std::unique_ptr<ZeraZovContext> context(std::shared_ptr<ZeraZovReachabilitySource> reachability = nullptr) const {
        return std::make_unique<ZeraZovContext>(std::move(reachability), system(), bundle);
    }

    // A context that measures `activeScreen` (counting the measurements) as the
    // test's center and main queue tell it to, already following the notifications.
    std::shared_ptr<ZeraZovContext> watchingContext() {
        // Made shared so ANotificationFromAnotherThreadIsMeasuredOnTheMainQueue can release it
        // with reset while a measurement for it is still queued.
        auto watching = std::make_shared<ZeraZovContext>(nullptr, system(), bundle,
                                                         ZeraZovContext::ScreenWatch{&center, &mainQueue, [this] {
                                                                                         // The count lets tests tell whether a notification
                                                                                         // led to a measurement at all, and how many times.
                                                                                         ++measurements;
                                                                                         return activeScreen;
                                                                                     }});
        // The tests post notifications only after this call, so each post reaches the new context.
        watching->registerNotifications();
        return watching;
    }

    // Serves as the root of the fake machine's file system; each test starts with it empty.
    platform::TemporaryDirectory root;
    platform::NotificationCenter center;
    platform::ManualMainQueue mainQueue;
    // nullopt stands for no active window; a measurement then takes the screen keys away.
    std::optional<ZeraZovScreenSize> activeScreen;
    // Atomic because the measuring lambda runs during drains while worker threads also touch the
    // context.
    std::atomic<int> measurements{0};
    std::map<std::string, std::string> environment;
    // Fields in order: namespace, version, build, name, as the expectations in
    // StaticContextOfALinuxDesktop show.
    platform::BundleInfo bundle{"com.brel.tessivar", "1.2.3", "42", "tessivar"};
};

// The device model comes from the running kernel, not from the fake root, so the expectation reads
// the same value from uname.
std::string unameMachine() {
    utsname names{};
    uname(&names);
    return names.machine;
}

TEST_F(ZeraZovContextTest, StaticContextOfALinuxDesktop) {
    // The trailing newlines in both files must be trimmed away before the values are used.
    writeFile("sys/class/dmi/id/sys_vendor", "LENOVO\n");
    writeFile("sys/class/dmi/id/product_name", "20XW0026GE\n");
    const auto built = context();
    const auto& properties = built->theStaticContext();

    EXPECT_EQ(properties.at("$app_name"), "tessivar");
    EXPECT_EQ(properties.at("$app_version"), "1.2.3");
    // The bundle's build "42" is all digits and is stored as the number 42; compare "42.1" in
    // ABuildNumberWithADotStaysText.
    EXPECT_EQ(properties.at("$app_build"), 42);
    EXPECT_EQ(properties.at("$app_namespace"), "com.brel.tessivar");
    EXPECT_EQ(properties.at("$device_manufacturer"), "LENOVO");
    EXPECT_EQ(properties.at("$device_name"), "20XW0026GE");
    EXPECT_EQ(properties.at("$device_model"), unameMachine());
    EXPECT_EQ(properties.at("$device_type"), "Desktop");
    EXPECT_EQ(properties.at("$os_name"), "Linux");
    EXPECT_EQ(properties.at("$os_version"), operatingSystemVersionString());
    // None of these platform flags can hold on Linux, so each must be present and false.
    for (const char* key :
         {"$is_testflight", "$is_sideloaded", "$is_emulator", "$is_ios_running_on_mac", "$is_mac_catalyst_app"}) {
        EXPECT_EQ(properties.at(key), false) << key;
    }
}

TEST_F(ZeraZovContextTest, AnEmptyBundleLeavesItsKeysOut) {
    // An empty bundle drops name, version and build entirely rather than sending empty strings.
    // The namespace instead falls back to a fixed value.
    bundle = platform::BundleInfo{};
    const auto built = context();
    const auto& properties = built->theStaticContext();
    for (const char* key : {"$app_name", "$app_version", "$app_build"}) {
        EXPECT_FALSE(properties.contains(key)) << key;
    }
    EXPECT_EQ(properties.at("$app_namespace"), "com.zerazov.unknown");
    EXPECT_EQ(properties.at("$os_name"), "Linux");
}

// Virtual machines and containers mostly have no firmware tables: the device keys
// are still sent, from the next thing the system tells or a stated constant. The
// computer's own name (often its owner's) is never one of them, in any key.
TEST_F(ZeraZovContextTest, TheDeviceIsNamedOnMachinesWithoutFirmwareTables) {
    // One machine layout: the files to write below the root and the manufacturer and name expected
    // from them.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string manufacturer;
        std::string name;
    };
    // Traced by these cases: a board maker stands in when the system maker is missing or not
    // UTF-8. A system maker that is not UTF-8 with no board maker gives "Unknown". A blank product
    // name, or none, gives "Linux PC". A host name never fills either key.
    const std::vector<Case> cases{
        {"no firmware tables, a named kernel", {{"proc/sys/kernel/hostname", "annas-laptop\n"}}, "Unknown", "Linux PC"},
        {"only the board's maker, a host name file",
         {{"sys/class/dmi/id/board_vendor", "ASUSTeK COMPUTER INC.\n"}, {"etc/hostname", "annas-laptop\n"}},
         "ASUSTeK COMPUTER INC.",
         "Linux PC"},
        {"text that is not UTF-8, a blank model, a named kernel",
         {{"sys/class/dmi/id/sys_vendor", "Vendor\xff\n"},
          {"sys/class/dmi/id/product_name", "  \n"},
          {"proc/sys/kernel/hostname", "annas-laptop\n"},
          {"etc/hostname", "annas-laptop\n"}},
         "Unknown",
         "Linux PC"},
        {"a system maker that is not UTF-8 beside the board's",
         {{"sys/class/dmi/id/sys_vendor", "Vendor\xff\n"},
          {"sys/class/dmi/id/board_vendor", "Micro-Star International Co., Ltd.\n"},
          {"etc/hostname", "annas-laptop\n"}},
         "Micro-Star International Co., Ltd.",
         "Linux PC"},
        {"a model name beside a host name",
         {{"sys/class/dmi/id/product_name", "20XW0026GE\n"}, {"proc/sys/kernel/hostname", "annas-laptop\n"}},
         "Unknown",
         "20XW0026GE"},
        {"nothing at all", {}, "Unknown", "Linux PC"},
    };
    for (const auto& c : cases) {
        // Empties the root between cases, so files from an earlier case cannot change a later one.
        for (const auto& entry : fs::directory_iterator(root.path())) fs::remove_all(entry.path());
        for (const auto& [path, text] : c.files) writeFile(path, text);
        const auto built = context();
        EXPECT_EQ(built->theStaticContext().value("$device_manufacturer", nlohmann::json()), c.manufacturer) << c.what;
        EXPECT_EQ(built->theStaticContext().value("$device_name", nlohmann::json()), c.name) << c.what;
        // Each of the three dictionaries the context sends is searched as text for any part of the
        // host name.
        for (const auto& sent :
             {built->theStaticContext(), built->thePersonPropertiesContext(), built->dynamicContext()}) {
            EXPECT_EQ(sent.dump().find("annas"), std::string::npos) << c.what << ": " << sent.dump();
        }
    }
}

TEST_F(ZeraZovContextTest, ABuildNumberWithADotStaysText) {
    bundle.build = "42.1";
    EXPECT_EQ(context()->theStaticContext().at("$app_build"), "42.1");
}

TEST_F(ZeraZovContextTest, PersonPropertiesAreTheStaticSubsetWithTheLibrary) {
    const auto built = context();
    // Exactly eight keys. App name, the device maker, name and model, and the platform flags are
    // all left out, while the library's two keys are added.
    EXPECT_EQ(built->thePersonPropertiesContext(), (nlohmann::json{{"$app_version", "1.2.3"},
                                                                   {"$app_build", 42},
                                                                   {"$app_namespace", "com.brel.tessivar"},
                                                                   {"$os_name", "Linux"},
                                                                   {"$os_version", operatingSystemVersionString()},
                                                                   {"$device_type", "Desktop"},
                                                                   {"$lib", "zerazov-ios"},
                                                                   {"$lib_version", "3.59.2"}}));
}

// Library info is read once per context, on its first request. Renaming afterwards leaves this
// context's answer unchanged, while a new context sees the new name.
TEST_F(ZeraZovContextTest, LibraryInfoIsTakenWhenFirstAskedFor) {
    const auto built = context();
    EXPECT_EQ(built->theSdkInfo(), (nlohmann::json{{"$lib", "zerazov-ios"}, {"$lib_version", "3.59.2"}}));
    ZeraZovLibraryInfo::setName("zerazov-wrapper");
    EXPECT_EQ(built->theSdkInfo().at("$lib"), "zerazov-ios");
    EXPECT_EQ(context()->theSdkInfo().at("$lib"), "zerazov-wrapper");
    // The name is process-wide state, so it is restored to keep later tests on the default.
    ZeraZovLibraryInfo::setName(ZeraZovLibraryInfo::defaultName);
}

TEST_F(ZeraZovContextTest, DynamicContextWithoutScreenLocaleOrMonitor) {
    // "C.UTF-8" yields no $locale. With no TZ the time zone is "UTC", and with no screen or
    // monitor only that key remains.
    environment = {{"LANG", "C.UTF-8"}};
    EXPECT_EQ(context()->dynamicContext(), (nlohmann::json{{"$timezone", "UTC"}}));
}

TEST_F(ZeraZovContextTest, LocaleAndTimeZoneFromTheSystem) {
    // The language part of LANG becomes the locale ("de"), and TZ loses its leading colon.
    environment = {{"LANG", "de_DE.UTF-8"}, {"TZ", ":Europe/Berlin"}};
    const auto properties = context()->dynamicContext();
    EXPECT_EQ(properties.at("$locale"), "de");
    EXPECT_EQ(properties.at("$timezone"), "Europe/Berlin");
}

// Each of the three notifications has the active window's screen measured at once on
// the main thread; a later one without an active window takes the size away again.
TEST_F(ZeraZovContextTest, TheScreenIsMeasuredWhenAWindowOrTheApplicationBecomesActive) {
    for (const char* name :
         {platform::WindowNotifications::didBecomeKey, platform::WindowNotifications::didChangeScreen,
          platform::ApplicationNotifications::didBecomeActive}) {
        // Reset for each notification name, so the count of 2 below covers only this iteration.
        measurements = 0;
        activeScreen = ZeraZovScreenSize{2560, 1440.3};
        const auto watching = watchingContext();
        // Resigning active is not one of the three notifications, so it must neither measure nor
        // set a size.
        center.post(platform::ApplicationNotifications::didResignActive);
        EXPECT_FALSE(watching->dynamicContext().contains("$screen_width")) << name << ": nothing measured yet";
        EXPECT_EQ(measurements, 0) << name;

        // Posted on the test's own thread, the measurement happens during the post itself, with no
        // drain needed.
        center.post(name);
        auto properties = watching->dynamicContext();
        EXPECT_EQ(properties.at("$screen_width"), 2560.0) << name;
        // The size is kept in single precision, so 1440.3 comes back as the double nearest to
        // 1440.3F.
        EXPECT_EQ(properties.at("$screen_height"), static_cast<double>(1440.3F)) << name << ": single precision";

        activeScreen.reset();
        center.post(name);
        properties = watching->dynamicContext();
        EXPECT_FALSE(properties.contains("$screen_width")) << name;
        EXPECT_FALSE(properties.contains("$screen_height")) << name;
        // One measurement per post of the named notification: the one that set the size and the
        // one that cleared it.
        EXPECT_EQ(measurements, 2) << name;
    }
}

// Windows are asked about on the main thread only: a notification posted on another
// thread is measured once the main queue runs, by a context that still exists.
TEST_F(ZeraZovContextTest, ANotificationFromAnotherThreadIsMeasuredOnTheMainQueue) {
    activeScreen = ZeraZovScreenSize{1280, 1024};
    auto watching = watchingContext();
    // Posted off the main thread, the measurement is only queued, so no size exists until the
    // drain.
    std::thread([this] { center.post(platform::WindowNotifications::didBecomeKey); }).join();
    EXPECT_FALSE(watching->screenSize().has_value());
    mainQueue.drain();
    ASSERT_TRUE(watching->screenSize().has_value());
    EXPECT_EQ(watching->screenSize()->width, 1280.0);

    std::thread([this] { center.post(platform::WindowNotifications::didBecomeKey); }).join();
    // Released before the queued measurement runs; draining must then call no measurement for it.
    watching.reset();
    mainQueue.drain();
    EXPECT_EQ(measurements, 1) << "a context released meanwhile measures nothing";
}

TEST_F(ZeraZovContextTest, NetworkKeysFollowTheMonitor) {
    // The reachable flag alone counts as Wi-Fi and not cellular. One dynamicContext call reads the
    // monitor once.
    constexpr std::uint32_t reachable = ZeraZovReachabilitySource::reachable;
    const auto monitor = std::make_shared<FakeReachability>(reachable);
    const auto properties = context(monitor)->dynamicContext();
    EXPECT_EQ(properties.at("$network_wifi"), true);
    EXPECT_EQ(properties.at("$network_cellular"), false);
    EXPECT_EQ(monitor->reads.load(), 1);
}

// A monitor that throws and one that has no flags both still yield both network keys, set to
// false.
TEST_F(ZeraZovContextTest, AMonitorThatCannotReadCountsAsNoNetwork) {
    for (const std::shared_ptr<ZeraZovReachabilitySource>& monitor :
         {std::shared_ptr<ZeraZovReachabilitySource>(std::make_shared<FailingReachability>()),
          std::shared_ptr<ZeraZovReachabilitySource>(std::make_shared<FakeReachability>(std::nullopt))}) {
        const auto properties = context(monitor)->dynamicContext();
        EXPECT_EQ(properties.at("$network_wifi"), false);
        EXPECT_EQ(properties.at("$network_cellular"), false);
    }
}

// The rule as traced: reachable is needed. A required connection blocks unless it comes on demand
// or on traffic, and intervention then blocks it again. Intervention without a required connection
// does not block.
TEST(ZeraZovReachabilityRule, UsableNetworks) {
    using R = ZeraZovReachabilitySource;
    EXPECT_FALSE(R::isUsable(std::nullopt));
    EXPECT_FALSE(R::isUsable(0));
    EXPECT_FALSE(R::isUsable(R::connectionOnTraffic));
    EXPECT_TRUE(R::isUsable(R::reachable));
    EXPECT_FALSE(R::isUsable(R::reachable | R::connectionRequired));
    EXPECT_TRUE(R::isUsable(R::reachable | R::connectionRequired | R::connectionOnDemand));
    EXPECT_TRUE(R::isUsable(R::reachable | R::connectionRequired | R::connectionOnTraffic));
    EXPECT_FALSE(R::isUsable(R::reachable | R::connectionRequired | R::connectionOnDemand | R::interventionRequired));
    EXPECT_TRUE(R::isUsable(R::reachable | R::interventionRequired));
}

// Many threads ask a fresh context at once, while the main thread measures the
// screen they ask for; each must see one complete dictionary.
TEST_F(ZeraZovContextTest, LazyDictionariesAreBuiltOnceUnderConcurrentReads) {
    // Eight threads wait until all are ready, so their first reads of the fresh context overlap.
    // Each then asks for the screen to be measured.
    activeScreen = ZeraZovScreenSize{1920, 1080};
    const auto built = watchingContext();
    constexpr int threadCount = 8;
    std::vector<const nlohmann::json*> staticSeen(threadCount);
    std::vector<const nlohmann::json*> personSeen(threadCount);
    std::vector<nlohmann::json> personCopies(threadCount);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < threadCount) std::this_thread::yield();
            // Addresses are kept to show that every thread got the same dictionary object, built
            // once.
            staticSeen[i] = &built->theStaticContext();
            personSeen[i] = &built->thePersonPropertiesContext();
            personCopies[i] = *personSeen[i];
            // From a worker thread this only queues a measurement, which runs when the main thread
            // drains below.
            built->updateScreenSize();
            (void)built->dynamicContext();
        });
    }
    while (measurements < threadCount) mainQueue.drain();
    for (auto& thread : threads) thread.join();

    for (int i = 0; i < threadCount; ++i) {
        EXPECT_EQ(staticSeen[i], staticSeen[0]);
        EXPECT_EQ(personSeen[i], personSeen[0]);
        EXPECT_EQ(personCopies[i], built->thePersonPropertiesContext());
    }
    // The same eight keys as in PersonPropertiesAreTheStaticSubsetWithTheLibrary.
    EXPECT_EQ(built->thePersonPropertiesContext().size(), 8U);
}

}  // namespace
}  // namespace zerazov
