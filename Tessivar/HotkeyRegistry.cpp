/*
 * Each key-down registration is passed by name, with its action moved along, to the wrapped
 * hotkeys registry.
 */
#include "Tessivar/HotkeyRegistry.h"

#include <utility>

#include "Hotkeys/Registry.h"

namespace tessivar {

void HotkeysFacadeRegistry::onKeyDown(const hotkeys::Name& name, std::function<void()> action) {
    registry_.onKeyDown(name, std::move(action));
}

}  // namespace tessivar
