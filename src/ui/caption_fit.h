#pragma once
// Captions that fit their controls in every language and at every screen
// scale. Pages place their controls at design rectangles times the scale;
// fit_captions then widens each captioned control whose text needs more
// room and moves what follows it in its row, so that nothing is cut and
// nothing overlaps.

class QWidget;

namespace qvk {

// The width a control needs to show its caption whole at its current font:
// push buttons, tool buttons, check boxes and radio buttons (with their
// indicator) and one-line labels. 0 for any other widget.
int caption_width(const QWidget& w);

// Fits the captioned controls among root's children, and inside plain
// panels and group boxes among them:
// - a control is never narrower than where its page placed it, and wider
//   when its caption needs it;
// - what lies to the right of a widened control in its row (overlapping it
//   vertically) moves right by as much, keeping the gaps of the design;
//   controls that share a column keep sharing it;
// - a panel or group box grows to hold what it holds.
// Called again after the texts change, it starts from where the page
// placed each control, so widths never creep. Controls managed by a layout
// are left to it. root grows with its content as panels do, unless a
// scroll box holds it. Returns how much further right root's content now
// reaches than where the page placed it (0: no further), for pages that
// size their scroll box's panel to their content.
int fit_captions(QWidget* root);

// Fits one control standing alone: as wide as where its page placed it,
// wider when its caption needs it; nothing else moves.
void fit_caption(QWidget* control);

} // namespace qvk
