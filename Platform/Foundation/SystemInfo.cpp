/*
 * Gathers machine and user facts: uname fields, DMI and time-zone files, and locale and zone
 * variables. Files are read below root_ and variables through the injected environment_, so both
 * can be substituted; uname always asks the live kernel. No fact is cached: each call reads again.
 * timeZoneSource stats the same files that timeZoneIdentifier reads, so comparing two sources
 * tells whether the zone could have changed.
 */
#include "Platform/Foundation/SystemInfo.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Every fact is either absent or non-empty, never an empty text.
std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// A line of only blanks becomes empty, which nonEmpty then turns into nothing; "  LENOVO\r" gives
// "LENOVO".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<utsname> kernelNames() {
    utsname names{};
    if (uname(&names) != 0) return std::nullopt;
    return names;
}

std::optional<std::string> realVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

// "/usr/share/zoneinfo/Europe/Berlin" -> "Europe/Berlin"; nothing without a zoneinfo folder.
std::optional<std::string> zoneAfterZoneinfo(const std::string& path) {
    // The last marker counts: "/usr/share/zoneinfo/posix/Europe/Berlin" gives
    // "posix/Europe/Berlin". A path ending in "zoneinfo/" gives nothing.
    static constexpr std::string_view kMarker = "zoneinfo/";
    const auto at = path.rfind(kMarker);
    if (at == std::string::npos) return std::nullopt;
    return nonEmpty(path.substr(at + kMarker.size()));
}

// TZ is ":Europe/Berlin", "Europe/Berlin", a zoneinfo file path or a POSIX rule
// such as "CET-1CEST"; only the first three name a zone.
std::optional<std::string> zoneFromVariable(std::string value) {
    // A lone ":" becomes empty and answers nothing.
    if (!value.empty() && value.front() == ':') value.erase(0, 1);
    if (value.empty()) return std::nullopt;
    if (value.front() == '/') return zoneAfterZoneinfo(value);
    // "CET-1CEST" has no slash and is neither UTC nor GMT, so it answers nothing; so does "EST".
    if (value.find('/') != std::string::npos || value == "UTC" || value == "GMT") return value;
    return std::nullopt;
}

// Nanoseconds count too, so two writes within one second still differ where the file system keeps
// finer times.
bool sameTime(const timespec& left, const timespec& right) {
    return left.tv_sec == right.tv_sec && left.tv_nsec == right.tv_nsec;
}

std::optional<SystemInfo::FileIdentity> identity(const fs::path& path, bool ofTheLinkItself) {
    struct stat status {};
    // lstat describes a link itself, stat what it leads to. A missing file gives nothing, so
    // removing it also changes the identity.
    const int result = ofTheLinkItself ? ::lstat(path.c_str(), &status) : ::stat(path.c_str(), &status);
    if (result != 0) return std::nullopt;
    return SystemInfo::FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

}  // namespace

bool operator==(const SystemInfo::FileIdentity& left, const SystemInfo::FileIdentity& right) {
    return left.device == right.device && left.inode == right.inode && left.size == right.size &&
           sameTime(left.modified, right.modified) && sameTime(left.changed, right.changed);
}

SystemInfo::SystemInfo() : SystemInfo("/", realVariable) {}

SystemInfo::SystemInfo(fs::path root, Environment environment)
    : root_(std::move(root)), environment_(std::move(environment)) {}

// Built once on first use; its facts are still read afresh on every call.
const SystemInfo& SystemInfo::current() {
    static const SystemInfo info;
    return info;
}

std::optional<std::string> SystemInfo::kernelName() const {
    const auto names = kernelNames();
    return names ? nonEmpty(names->sysname) : std::nullopt;
}

std::optional<std::string> SystemInfo::kernelRelease() const {
    const auto names = kernelNames();
    return names ? nonEmpty(names->release) : std::nullopt;
}

std::optional<std::string> SystemInfo::machine() const {
    const auto names = kernelNames();
    return names ? nonEmpty(names->machine) : std::nullopt;
}

SystemInfo::OperatingSystemVersion SystemInfo::operatingSystemVersion() const {
    return parseKernelRelease(kernelRelease().value_or(""));
}

// "6.1.0-18-amd64": 6, dot, 1, dot, 0, then '-' ends it, giving 6.1.0. "6.8" runs out after 8,
// giving 6.8.0. An empty or non-numeric text gives 0.0.0.
SystemInfo::OperatingSystemVersion SystemInfo::parseKernelRelease(std::string_view release) {
    int parts[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int& part : parts) {
        const std::size_t start = at;
        // Kernel version numbers stay far below overflow; the cap only keeps a
        // corrupt text from overflowing.
        while (at < release.size() && release[at] >= '0' && release[at] <= '9' && at - start < 9) {
            part = part * 10 + (release[at] - '0');
            ++at;
        }
        // Parsing ends at a part without digits, at the end of the text, or where no dot follows;
        // the remaining parts stay 0.
        if (at == start || at >= release.size() || release[at] != '.') break;
        ++at;
    }
    return {parts[0], parts[1], parts[2]};
}

std::optional<std::string> SystemInfo::systemVendor() const { return readFirstLine("/sys/class/dmi/id/sys_vendor"); }

std::optional<std::string> SystemInfo::boardVendor() const { return readFirstLine("/sys/class/dmi/id/board_vendor"); }

std::optional<std::string> SystemInfo::productName() const { return readFirstLine("/sys/class/dmi/id/product_name"); }

std::optional<std::string> SystemInfo::localeIdentifier() const {
    // A variable that is set but empty is skipped: with LC_ALL="" and LANG="de_DE", LANG decides.
    auto value = firstSetVariable({"LC_ALL", "LC_MESSAGES", "LANG"});
    if (!value) return std::nullopt;
    return nonEmpty(value->substr(0, value->find_first_of(".@")));
}

std::optional<std::string> SystemInfo::languageCode() const {
    const auto locale = localeIdentifier();
    // Codeset and modifier are already gone, so "C.UTF-8" is caught here as "C".
    if (!locale || *locale == "C" || *locale == "POSIX") return std::nullopt;
    // A hyphen splits too: "en-US" gives "en".
    return nonEmpty(locale->substr(0, locale->find_first_of("_-")));
}

std::optional<std::string> SystemInfo::timeZoneIdentifier() const {
    // A set TZ decides alone: a rule that names no zone answers nothing, and the files are not
    // consulted.
    if (const auto variable = timeZoneVariable()) return zoneFromVariable(*variable);
    if (auto fromFile = readFirstLine("/etc/timezone")) return fromFile;
    std::error_code error;
    // A regular file at /etc/localtime is no link, so read_symlink fails and nothing is answered.
    // A relative target still works, because only the text after "zoneinfo/" is used.
    const fs::path target = fs::read_symlink(root_ / "etc/localtime", error);
    if (error) return std::nullopt;
    return zoneAfterZoneinfo(target.string());
}

// /etc/timezone is read through whatever link it may be, so its own identity is
// the one that counts; /etc/localtime answers by its link's target, so the link's.
SystemInfo::TimeZoneSource SystemInfo::timeZoneSource() const {
    // The file identities stay empty here, since with TZ set timeZoneIdentifier reads no file.
    if (auto variable = timeZoneVariable()) return {std::move(variable), std::nullopt, std::nullopt};
    return {std::nullopt, identity(root_ / "etc/timezone", false), identity(root_ / "etc/localtime", true)};
}

std::optional<std::string> SystemInfo::timeZoneVariable() const { return environment_("TZ"); }

std::optional<std::string> SystemInfo::readFirstLine(const fs::path& absolute) const {
    // relative_path() drops the leading "/" so that joining nests the path under root_ instead of
    // replacing it: with root "/tmp/r", "/etc/timezone" becomes "/tmp/r/etc/timezone".
    std::ifstream file(root_ / absolute.relative_path());
    std::string line;
    // Only the first line counts; a missing, unreadable or empty file answers nothing.
    if (!file || !std::getline(file, line)) return std::nullopt;
    return nonEmpty(trimmed(line));
}

// The order of `names` is their priority.
std::optional<std::string> SystemInfo::firstSetVariable(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
        auto value = environment_(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

}  // namespace platform
