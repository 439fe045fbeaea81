#pragma once
// The window's visual styles. A skin is known to the rest of the tool only by
// its index in the list; the list starts with the platform's own style.

#include <QColor>
#include <QString>
#include <QStringList>

namespace qvk {

// The colours a skin paints the window in: the page (the body of the
// window), the navigation menu, the title bar, and the accent used for
// selections, focus frames and checked marks.
struct skin_colours {
    QColor page, page_text;
    QColor menu, menu_text;
    QColor title, title_text;
    QColor accent;
};

const QStringList& skin_names();
// The skin's colours; an index outside the list gives the first skin's.
skin_colours skin_colours_of(int index);
// Makes the skin the application's style and palette; an index outside the
// list gives the first skin.
void apply_skin(int index);
// Colour of the title bar under the skin.
QColor skin_title_colour(int index);
// The busy indicator is drawn black on the skins whose title bar is light,
// white on all others (and when no skin is selected).
bool busy_indicator_black(int index);

// Style sheets of the navigation menu's category headers and entries under
// the given colours.
QString menu_header_sheet(const skin_colours& c);
QString menu_entry_sheet(const skin_colours& c);

// Relative luminance of a colour (0 black .. 1 white) and the contrast ratio
// of two colours (1 .. 21), as readability guidelines measure them.
double relative_luminance(const QColor& c);
double contrast_ratio(const QColor& a, const QColor& b);

} // namespace qvk
