/*
 * Converts modifier flags to and from Carbon masks and names them by walking one five-row table,
 * kModifiers, whose order also fixes the order of the names. Any bit without a row is dropped both
 * ways, so reducedCarbonModifiers, a round trip through fromCarbon and carbon(), keeps only these
 * five. Also encodes a Unicode scalar as UTF-8.
 */
#include "Hotkeys/ModifierFlags.h"

#include <array>
#include <utility>

namespace hotkeys {

namespace {
using Masks = platform::ModifierMasks;

// One row pairs a flag bit with its Carbon bit and its shown name.
struct Modifier {
    std::uint64_t flag;
    std::int64_t carbon;
    const char* name;
};
// The keys by a PC keyboard's names (option is Alt, and command the key with
// the window logo, Super, where the hot keys put them), in the order Linux
// menus show them in.
constexpr std::array<Modifier, 5> kModifiers{{
    {ModifierFlags::command, Masks::carbonCommand, "Super"},
    {ModifierFlags::control, Masks::carbonControl, "Ctrl"},
    {ModifierFlags::option, Masks::carbonOption, "Alt"},
    {ModifierFlags::shift, Masks::carbonShift, "Shift"},
    {ModifierFlags::function, Masks::carbonFunction, "Fn"},
}};
}  // namespace

ModifierFlags ModifierFlags::fromCarbon(std::int64_t carbonMask) {
    ModifierFlags flags;
    for (const auto& m : kModifiers) {
        // A row counts only when every bit of its Carbon mask is set, not just some of them.
        if ((carbonMask & m.carbon) == m.carbon) flags.rawValue |= m.flag;
    }
    return flags;
}

std::int64_t ModifierFlags::carbon() const {
    std::int64_t mask = 0;
    for (const auto& m : kModifiers) {
        if (contains(m.flag)) mask |= m.carbon;
    }
    return mask;
}

std::string ModifierFlags::presentableDescription() const {
    std::string text;
    for (const auto& m : kModifiers) {
        if (!contains(m.flag)) continue;
        // The separator goes before every name but the first, so command and shift give
        // "Super+Shift".
        if (!text.empty()) text += kKeySeparator;
        text += m.name;
    }
    return text;
}

std::string ModifierFlags::describe(std::string_view keyName) const {
    std::string text = presentableDescription();
    // With no modifiers the key name stands alone, with no leading separator.
    if (!text.empty()) text += kKeySeparator;
    return text.append(keyName);
}

std::int64_t reducedCarbonModifiers(std::int64_t carbonMask) { return ModifierFlags::fromCarbon(carbonMask).carbon(); }

std::optional<std::string> stringFromUnicodeScalar(std::uint32_t value) {
    // Surrogates and values past 0x10FFFF have no UTF-8 form.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    std::string text;
    // The lead byte marks the length, from one to four bytes, and each following byte carries six
    // bits; e.g. 0xE9 is under 0x800, so it gives 0xC3 then 0xA9.
    if (value < 0x80) {
        text += static_cast<char>(value);
    } else if (value < 0x800) {
        text += static_cast<char>(0xC0 | (value >> 6));
        text += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        text += static_cast<char>(0xE0 | (value >> 12));
        text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (value >> 18));
        text += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (value & 0x3F));
    }
    return text;
}

}  // namespace hotkeys
