#pragma once

namespace platform {

// Lets accessibility tools see a ColumnMenu as a popup menu whose children are its items, each of role
// MenuItem, named by its caption without '&' markers, with its access letter as its key binding and with the
// action "press" that chooses it.
// (QMenu's own interface would show the single embedded panel instead of the items.) Installing twice is
// harmless.
void installColumnMenuAccessibility();

} // namespace platform
