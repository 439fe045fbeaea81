#pragma once
// Names for controls that a screen reader would otherwise read without
// one: an entry field, list, spin box or drawn control whose caption is a
// label beside it. Pages place labels and controls without telling which
// label captions which, so this finds out once their texts are set:
// - a label in the same layout, just before the control, becomes its buddy
//   (the screen reader reads the label as the control's name);
// - otherwise the control takes the text of the nearest label to its left
//   in its row, else of the label just above it, else its hint, as its
//   accessible name.
// A name the page set itself stays. Run again after the texts change, it
// takes the new captions.

class QWidget;

namespace qvk {

void name_controls(QWidget* root);

} // namespace qvk
