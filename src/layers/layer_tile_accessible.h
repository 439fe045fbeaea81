#pragma once
// The screen readers' view of a layer tile: a check box named after its
// layer that says whether the layer is on, the default or off, and whether
// it holds unsaved edits.

class QAccessibleInterface;
class QObject;

namespace qvk {

// The interface of a layer tile; null for any other object.
QAccessibleInterface* layer_tile_accessible(QObject* o);

} // namespace qvk
