// Opt-out and opt-in, and the integration driver.
#include <utility>

#include "ZeraZov/Client/Integrations/Private/ZeraZovBuiltInIntegrations.h"
#include "ZeraZov/Client/Private/NoThrow.h"
#include "ZeraZov/Client/Private/ZeraZovSDKParts.h"
#include "ZeraZov/Client/ZeraZovSDK.h"
#include "ZeraZov/Core/Publishing/AppLifecyclePublishing.h"
#include "ZeraZov/Core/Utilities/ZeraZovDebugLog.h"

namespace zerazov {
namespace {

// The outcome text is appended straight after the type name, so every caller starts it with a
// space or other separator.
void logIntegration(const ZeraZovIntegration& integration, std::string_view outcome) {
    ZeraZovDebugLog::write("Integration " + std::string(integration.typeName()) + std::string(outcome));
}

// One integration's `step`: what it throws ends only that step, logged as
// "Integration T <step> failed: ...". True when it ran through.
template <typename Step>
bool ranContained(const ZeraZovIntegration& integration, std::string_view step, Step&& body) noexcept {
    try {
        std::forward<Step>(body)();
        return true;
    } catch (...) {
        logFailure("Integration " + std::string(integration.typeName()) + " " + std::string(step));
        return false;
    }
}

}  // namespace

// ---- Opt-out ----

void ZeraZovSDK::optOut() noexcept {
    // Does nothing when there are no usable parts or the client is already opted out, so a second
    // call never uninstalls twice. The flag is stored before the integrations are removed.
    runNoThrow("optOut", [&] {
        const auto use = guard();
        if (!use || (*use)->config->optOut) return;
        setOptOut(**use, true);
        uninstallIntegrations();
    });
}

// Mirrors optOut: it only acts on a client that is currently opted out, clearing the flag before
// installing the configured integrations again.
void ZeraZovSDK::optIn() noexcept {
    runNoThrow("optIn", [&] {
        const auto use = guard();
        if (!use || !(*use)->config->optOut) return;
        setOptOut(**use, false);
        installIntegrations();
    });
}

// The lock keeps the in-memory flag and the value written under StorageKey::optOut changing
// together when optOut and optIn race.
void ZeraZovSDK::setOptOut(const Parts& parts, bool optedOut) {
    std::lock_guard guard(optOutLock_);
    parts.config->optOut = optedOut;
    parts.storage->setJSON(ZeraZovStorage::StorageKey::optOut, optedOut);
}

// A client without usable parts counts as opted out.
bool ZeraZovSDK::isOptOut() const noexcept {
    const auto use = guard();
    return !use || (*use)->config->optOut;
}

// ---- Integrations ----

// Each integration on its own: one that throws is logged and left out, and
// the others are still installed, uninstalled or told the context.
void ZeraZovSDK::installIntegrations() noexcept {
    runNoThrow("Installing integrations", [&] {
        std::lock_guard guard(setupLock_);
        // A second install is refused rather than adding duplicates. Only uninstallIntegrations
        // empties the list.
        if (!installedIntegrations_.empty()) {
            return ZeraZovDebugLog::write("Integrations already installed. Call uninstallIntegrations() first.");
        }
        const auto kinds = config_->getIntegrations();
        std::vector<std::shared_ptr<ZeraZovIntegration>> installed;
        // Reserved, so that keeping an installed integration cannot fail.
        installed.reserve(kinds.size());
        // The configured order is kept. Kinds that fail or are skipped simply leave no entry.
        for (const auto kind : kinds) {
            if (auto integration = installedIntegration(kind)) installed.push_back(std::move(integration));
        }
        // The member is replaced only after every kind has been tried, still under setupLock_.
        installedIntegrations_ = std::move(installed);
    });
}

// The environment's factory is tried first, and the built-in maker is used when the factory is
// absent or returns null. A throw while making, the swizzling rule, a throw from install or a
// refusal each yields null after logging.
std::shared_ptr<ZeraZovIntegration> ZeraZovSDK::installedIntegration(ZeraZovIntegrationKind kind) {
    std::shared_ptr<ZeraZovIntegration> integration;
    try {
        if (environment_.makeIntegration) integration = environment_.makeIntegration(kind);
        if (!integration)
            integration = makeBuiltInIntegration(kind, lifecycle(), environment_.userDefaults, environment_.bundle);
    } catch (...) {
        logFailure("Making an integration");
        return nullptr;
    }
    if (!integration) return nullptr;
    // Checked before install, so an integration that needs swizzling never runs install when
    // swizzling is disabled.
    if (integration->requiresSwizzling() && !config_->enableSwizzling) {
        logIntegration(*integration,
                       " skipped. Integration requires swizzling but enableSwizzling is disabled in config");
        return nullptr;
    }
    std::optional<ZeraZovIntegrationInstallError> refusal;
    if (!ranContained(*integration, "install", [&] { refusal = integration->install(*this); })) return nullptr;
    if (refusal) {
        logIntegration(*integration, " skipped: " + std::string(describe(*refusal)));
        return nullptr;
    }
    logIntegration(*integration, " installed");
    return integration;
}

void ZeraZovSDK::uninstallIntegrations() noexcept {
    std::lock_guard guard(setupLock_);
    // The member is emptied first, so it stays empty even when individual uninstalls throw. Each
    // uninstall is contained, and "uninstalled" is logged only for those that returned.
    const auto installed = std::exchange(installedIntegrations_, {});
    for (const auto& integration : installed) {
        if (ranContained(*integration, "uninstall", [&] { integration->uninstall(*this); })) {
            logIntegration(*integration, " uninstalled");
        }
    }
}

// These accessors return null until parts_ exists.
std::shared_ptr<ZeraZovRemoteConfig> ZeraZovSDK::remoteConfig() const {
    std::lock_guard guard(setupLock_);
    return parts_ ? parts_->remoteConfig : nullptr;
}

std::shared_ptr<ZeraZovQueue<ZeraZovEvent>> ZeraZovSDK::queue() const {
    std::lock_guard guard(setupLock_);
    return parts_ ? parts_->queue : nullptr;
}

std::shared_ptr<ZeraZovReplayQueue> ZeraZovSDK::replayQueue() const {
    std::lock_guard guard(setupLock_);
    return parts_ ? parts_->replayQueue : nullptr;
}

// Called from installedIntegration while setupLock_ is held. An injected publisher always wins.
// Otherwise the owned one is built from environment_.notifications and reused.
AppLifecyclePublishing& ZeraZovSDK::lifecycle() {
    if (environment_.lifecycle) return *environment_.lifecycle;
    // Made again for another environment's center only while no integration holds
    // the one made before, as none does once the client is closed.
    if (!ownLifecycle_ || (ownLifecycleCenter_ != environment_.notifications && installedIntegrations_.empty())) {
        ownLifecycle_ = makeApplicationLifecyclePublisher(*environment_.notifications);
        ownLifecycleCenter_ = environment_.notifications;
    }
    return *ownLifecycle_;
}

// Returns a copy, so callers such as updateIntegrationsContext can call into integrations without
// holding setupLock_.
std::vector<std::shared_ptr<ZeraZovIntegration>> ZeraZovSDK::installedIntegrations() const {
    std::lock_guard guard(setupLock_);
    return installedIntegrations_;
}

void ZeraZovSDK::updateIntegrationsContext() noexcept {
    runNoThrow("Updating the integrations' context", [&] {
        const auto use = guard();
        if (!use) return;
        const auto& parts = **use;
        const auto distinctId = parts.storageManager->getDistinctId();
        // Every integration receives the same object: the distinct id plus the properties built
        // for it.
        const nlohmann::json context{
            {"distinct_id", distinctId},
            {"event_properties", buildPropertiesWith(parts, distinctId, std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, true, std::nullopt)}};
        for (const auto& integration : installedIntegrations()) {
            ranContained(*integration, "context update", [&] { integration->updateContext(context); });
        }
    });
}

}  // namespace zerazov
