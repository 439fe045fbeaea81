#pragma once
// Push buttons drawn by a control of their own (a grid of choices) rather
// than by button widgets: each looks as the style draws a push button and
// is copied from a picture kept for its look (size, state, colours, font
// and caption), so a control showing a hundred of them paints in a
// fraction of the time whenever the pictures are there already.

#include <QStyleOptionButton>

class QFont;
class QPainter;
class QWidget;

namespace qvk {

// Draws the button `o` describes (its rect in w's coordinates) with font f.
void paint_button(QPainter& p, const QWidget& w, const QStyleOptionButton& o, const QFont& f);

} // namespace qvk
