// capture_event <server url> <storage folder>: sets the analytics client up to
// send to the server, captures one event and exits 0 once it went out; 2 for a
// wrong call, 3 when the event is still queued at the end.
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "LooplessMainQueue.h"
#include "ZeraZov/Client/ZeraZovSDK.h"
#include "ZeraZov/Core/Config/ZeraZovConfig.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    LooplessMainQueue mainQueue;
    zerazov::ZeraZovSDK::Environment environment;
    environment.mainQueue = &mainQueue;
    environment.storageBaseFolder = argv[2];
    auto config = std::make_shared<zerazov::ZeraZovConfig>("zzk_installed_package", argv[1]);
    config->captureApplicationLifecycleEvents = false;
    config->captureScreenViews = false;
    const auto client = zerazov::ZeraZovSDK::with(config, environment);
    client->capture("installed_package_event", nlohmann::json{{"built", "out of tree"}});
    return client->flushAndWait(std::chrono::seconds(20)) ? 0 : 3;
}
