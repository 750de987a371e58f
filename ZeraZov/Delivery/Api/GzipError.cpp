/*
 * Maps zlib status codes to a GzipError kind and back, and stores zlib's message as text. Statuses
 * without a named case go to the unknown kind, which status() answers from its stored code.
 */
#include "ZeraZov/Delivery/Api/GzipError.h"

#include <zlib.h>

#include "Platform/Foundation/UTF8.h"

namespace zerazov {
namespace {

// A null message or one that is not valid UTF-8 becomes the same fixed text, so the stored message
// is always valid UTF-8.
std::string messageText(const char* message) {
    if (message == nullptr) return "Unknown gzip error";
    const std::string text(message);
    if (!platform::isValidUTF8(text)) return "Unknown gzip error";
    return text;
}

}  // namespace

GzipError::Kind GzipError::Kind::of(int status) {
    switch (status) {
    case Z_STREAM_ERROR: return stream;
    case Z_DATA_ERROR: return data;
    case Z_MEM_ERROR: return memory;
    case Z_BUF_ERROR: return buffer;
    case Z_VERSION_ERROR: return version;
    default: return unknown(status);
    }
}

int GzipError::Kind::status() const {
    switch (case_) {
    case Case::stream: return Z_STREAM_ERROR;
    case Case::data: return Z_DATA_ERROR;
    case Case::memory: return Z_MEM_ERROR;
    case Case::buffer: return Z_BUF_ERROR;
    case Case::version: return Z_VERSION_ERROR;
    case Case::unknown: return code_;
    }
    // Reached only when case_ holds a value outside the enumeration; the stored code is answered
    // then.
    return code_;
}

GzipError::GzipError(int status, const char* message) : kind_(Kind::of(status)), message_(messageText(message)) {}

}  // namespace zerazov
