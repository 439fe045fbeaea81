#pragma once
// Screen readers and the tool's windows: the interfaces of every drawn
// control, installed once as the program starts.

namespace qvk {

// Makes Qt ask the tool for the interfaces of its drawn controls. Calling
// it again does nothing.
void install_accessibility();

} // namespace qvk
