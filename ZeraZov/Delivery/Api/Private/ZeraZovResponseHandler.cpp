/*
 * Turns HTTP results from the service into completion calls and debug log lines. Upload results
 * report the status code, or the transport error, whether or not the status is a 2xx. JSON results
 * yield a parsed object on success; otherwise they yield the transport error, an internal error
 * carrying status, body and source location, or a parse error. The JSONTexts sets fix the log
 * wording for the flags and remote config endpoints, so one handler serves both.
 */
#include "ZeraZov/Delivery/Api/Private/ZeraZovResponseHandler.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/BoundedJSON.h"
#include "ZeraZov/Core/Utilities/JSONHelpers.h"
#include "ZeraZov/Core/Utilities/ZeraZovDebugLog.h"

namespace zerazov {
namespace {

// Any 2xx counts, e.g. 204 with an empty body.
bool isSuccess(int status) { return status >= 200 && status <= 299; }

// Error bodies are logged as the service's JSON object when they hold one.
std::string bodyDescription(const std::string& body) {
    // An empty body is not parsed at all; a body that is not a JSON object is logged as "nil", and
    // an object is logged re-dumped in compact form.
    const auto parsed = body.empty() ? std::nullopt : jsonObject(body);
    return parsed ? parsed->dump() : "nil";
}

// Where a client-made error came from, as its text ends: " (ZeraZovResponseHandler.cpp:42)".
// The builtins rather than std::source_location: Clang 14, which builds the fuzz
// targets, cannot compile the latter over GCC's standard library.
std::string locationSuffix(std::string_view file = __builtin_FILE(), int line = __builtin_LINE()) {
    // Only the last path component is kept; a name with no slash stays whole.
    if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    return " (" + std::string(file) + ":" + std::to_string(line) + ")";
}

}  // namespace

const ZeraZovResponseHandler::JSONTexts ZeraZovResponseHandler::flagsTexts{
    "Error calling the flags API: ", "Flags called successfully.",
    "Error parsing the flags response: ", "Error calling flags API: status: "};

const ZeraZovResponseHandler::JSONTexts ZeraZovResponseHandler::remoteConfigTexts{
    "Error calling the remote config API: ", "Remote config called successfully.",
    "Error parsing the remote config response: ", "Error calling the remote config API: status: "};

void ZeraZovResponseHandler::handleUploadResponse(std::string_view name, ZeraZovHttpResult result,
                                                  const UploadCompletion& completion) {
    if (auto* error = std::get_if<ZeraZovTransportError>(&result)) {
        ZeraZovDebugLog::write("Error calling the " + std::string(name) + " API: " + error->description + ".");
        // When the transport failed there is no status, only the moved error.
        return completion(ZeraZovUploadInfo{std::nullopt, std::move(*error)});
    }
    const auto& response = std::get<ZeraZovHttpResponse>(result);
    if (isSuccess(response.statusCode)) {
        ZeraZovDebugLog::write(std::string(name) + " sent successfully.");
        return completion(ZeraZovUploadInfo{response.statusCode, std::nullopt});
    }
    ZeraZovDebugLog::write("Error sending to " + std::string(name) + " API: status: " +
                           std::to_string(response.statusCode) + ", body: " + bodyDescription(response.body) + ".");
    // A non-2xx upload is reported by its status code alone with no error, so the caller must
    // judge the code itself.
    completion(ZeraZovUploadInfo{response.statusCode, std::nullopt});
}

void ZeraZovResponseHandler::handleJSONResponse(const JSONTexts& texts, ZeraZovHttpResult result,
                                                const JSONCompletion& completion) {
    if (auto* error = std::get_if<ZeraZovTransportError>(&result)) {
        ZeraZovDebugLog::write(std::string(texts.transportError) + error->description);
        return completion(std::nullopt, std::move(*error));
    }
    const auto& response = std::get<ZeraZovHttpResponse>(result);
    if (isSuccess(response.statusCode)) return handleJSONBody(texts, response.body, completion);

    const auto message = std::string(texts.statusError) + std::to_string(response.statusCode) +
                         ", body: " + bodyDescription(response.body) + ".";
    ZeraZovDebugLog::write(message);
    // Called with no arguments, locationSuffix takes the file and line of this call, since its
    // builtin default arguments are evaluated where it is called.
    completion(std::nullopt, InternalZeraZovError{message + locationSuffix()});
}

void ZeraZovResponseHandler::handleJSONBody(const JSONTexts& texts, const std::string& body,
                                            const JSONCompletion& completion) {
    // Logged before the body is parsed, so this line appears even when parsing then fails.
    ZeraZovDebugLog::write(texts.success);
    // An answer nested too deep fails here, as one that is no JSON does: whoever
    // asked keeps what it had.
    auto parsed = platform::BoundedJSON::parse(body);
    if (parsed.failed()) {
        ZeraZovDebugLog::write(std::string(texts.parseError) + *parsed.failure());
        return completion(std::nullopt, ZeraZovParseError{*parsed.failure()});
    }
    // A body that parses but is not an object, such as an array or a number, completes with
    // neither a value nor an error.
    if (!parsed->is_object()) return completion(std::nullopt, std::nullopt);
    completion(std::move(*parsed), std::nullopt);
}

}  // namespace zerazov
