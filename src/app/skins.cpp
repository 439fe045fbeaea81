/*
 * Holds the fixed list of window skins, each row naming a skin and giving its seven colours, and
 * turns a skin's index into colours, a palette, a widget style and menu style sheets. Every lookup
 * goes through row_of, so an index outside the list falls back to the first row instead of
 * failing. apply_skin installs a Fusion-based proxy style and a palette built from the page, text
 * and accent colours; it works only when the running application object is a QApplication.
 * relative_luminance and contrast_ratio decide whether a colour counts as dark and whether black
 * or white ink reads better on it.
 */
#include "app/skins.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <array>
#include <cmath>

namespace qvk {

namespace {

// One row per skin, in list order: the platform's own style first, then the
// styles the tool carries. Dark skins have a dark page; the title bar is
// light exactly where the busy indicator is drawn black, so that the
// indicator and the page label (drawn in the title's text colour) show.
struct skin_row {
    // The names are returned by skin_names in table order, so a name's position in that list is
    // the skin's index.
    const char* name;
    // Colours are given as 0xRRGGBB; QColor(QRgb) ignores the empty alpha byte, so each colour is
    // opaque.
    QRgb page, page_text, menu, menu_text, title, title_text, accent;
};

// The order of these rows defines every skin index; row 0 is also the fallback for any index
// outside the list.
constexpr std::array<skin_row, 40> rows{{
    {"Windows", 0xF3F3F3, 0x1A1A1A, 0x1464BE, 0xFFFFFF, 0x1464BE, 0xFFFFFF, 0x1464BE},
    {"AMAKRITS", 0x2E3440, 0xECEFF4, 0x3B4252, 0xECEFF4, 0x4C566A, 0xFFFFFF, 0x88C0D0},
    {"AMETHYSTKAMRI", 0xF4F0FA, 0x2A1F3D, 0x5B3F8C, 0xFFFFFF, 0xC8B4E6, 0x000000, 0x7A52B3},
    {"AQUAGRAPHITE", 0x26292C, 0xE4ECEE, 0x1F5F68, 0xFFFFFF, 0x2A6F78, 0xFFFFFF, 0x3FB5C4},
    {"AQUALIGHTSLATE", 0xEEF5F7, 0x1E2B30, 0x2F6F80, 0xFFFFFF, 0x8FD0DC, 0x000000, 0x2E8FA3},
    {"AURIC", 0x2A2618, 0xF2E9CC, 0x6B5410, 0xFFFFFF, 0x7A5E12, 0xFFFFFF, 0xD4A82A},
    {"CARBON", 0x1E1E1E, 0xE0E0E0, 0x2A2A2A, 0xE6E6E6, 0x333333, 0xFFFFFF, 0x5A9BD5},
    {"CHARCOALDARKSLATE", 0x2A3038, 0xE2E8EE, 0x36404C, 0xE2E8EE, 0x8A9BAD, 0x000000, 0x8FA3B8},
    {"COBALTXEMEDIA", 0x14213D, 0xE6EEFA, 0x0047AB, 0xFFFFFF, 0x0B3A82, 0xFFFFFF, 0x4F8FEA},
    {"CYANDUSK", 0x1C2A2E, 0xDDF2F5, 0x1F5A63, 0xFFFFFF, 0x1A4F57, 0xFFFFFF, 0x3CC4D6},
    {"CYANNIGHT", 0x0F1A1E, 0xCFEFF3, 0x0E4A55, 0xFFFFFF, 0x0A3640, 0xFFFFFF, 0x22B8CC},
    {"EMERALDLIGHTSLATE", 0xEEF6F1, 0x17301F, 0x1E7A4C, 0xFFFFFF, 0x186A40, 0xFFFFFF, 0x1E8A55},
    {"GLOSSY", 0x232629, 0xEEEEEE, 0x0A0A0A, 0xF0F0F0, 0x1A1A1A, 0xFFFFFF, 0x4FA3E0},
    {"GLOW", 0xF6FBFE, 0x16323F, 0x25729A, 0xFFFFFF, 0xC8E6F5, 0x000000, 0x2A8CC0},
    {"GOLDENGRAPHITE", 0x2B2A27, 0xEDE3C8, 0x3A352A, 0xF0D78C, 0x6E5A1E, 0xFFFFFF, 0xC9A23A},
    {"ICEBERGCLASSICO", 0xEEF4F8, 0x1A2B38, 0x3D6E8F, 0xFFFFFF, 0x2E5A78, 0xFFFFFF, 0x3D7BA6},
    {"LAVENDERCLASSICO", 0xF5F2FA, 0x2B2340, 0x6A5A9A, 0xFFFFFF, 0x5A4A8A, 0xFFFFFF, 0x7B68B5},
    {"LIGHT", 0xFAFAFA, 0x202020, 0xE6E6E6, 0x1A1A1A, 0xDCDCDC, 0x000000, 0x2F6FC0},
    {"LUNA", 0xECE9D8, 0x000000, 0x245EDC, 0xFFFFFF, 0x0A46C8, 0xFFFFFF, 0x316AC5},
    {"METROPOLISUIBLACK", 0x111111, 0xEEEEEE, 0x2A2A2A, 0xFFFFFF, 0x9E9E9E, 0x000000, 0x1BA1E2},
    {"METROPOLISUIBLUE", 0xF2F7FC, 0x10263F, 0x0E6FB0, 0xFFFFFF, 0x8CC8F0, 0x000000, 0x1B80C8},
    {"METROPOLISUIDARK", 0x2D2D30, 0xF1F1F1, 0x1E1E1E, 0xF1F1F1, 0x3F3F46, 0xFFFFFF, 0x1C97EA},
    {"METROPOLISUIGREEN", 0xF1F8F2, 0x12301A, 0x2E7D32, 0xFFFFFF, 0x1F6B2A, 0xFFFFFF, 0x339933},
    {"OBSIDIAN", 0x16181D, 0xE2E4EA, 0x2A2E38, 0xE2E4EA, 0x22252C, 0xFFFFFF, 0x8A7FD0},
    {"ONYXBLUE", 0x141820, 0xE0E8F5, 0x26314A, 0xE0E8F5, 0x7FA7D9, 0x000000, 0x5B8ED6},
    {"RUBYGRAPHITE", 0x2A2728, 0xF0E2E4, 0x4A2E33, 0xF5DDE0, 0xE07A86, 0x000000, 0xD64555},
    {"SAPPHIREKAMRI", 0xF2F5FC, 0x14224A, 0x1F3F9A, 0xFFFFFF, 0xA8C0E8, 0x000000, 0x2A52BE},
    {"SILVER", 0xF0F0F2, 0x202024, 0x8A8A90, 0x000000, 0xC0C0C4, 0x000000, 0x5A6E8C},
    {"SKY", 0xF0F7FD, 0x12324F, 0x236BA8, 0xFFFFFF, 0x1D5F99, 0xFFFFFF, 0x2F86D0},
    {"SLATECLASSICO", 0xF0F2F4, 0x1E2830, 0x4A5866, 0xFFFFFF, 0xA9B4C0, 0x000000, 0x4F6275},
    {"SMOKEYQUARTZKAMRI", 0xF5F1EC, 0x2E241C, 0x6E5A48, 0xFFFFFF, 0xCDBFB0, 0x000000, 0x8A6A4E},
    {"TABLETDARK", 0x202020, 0xF0F0F0, 0x2B2B2B, 0xF0F0F0, 0x0F0F0F, 0xFFFFFF, 0x3A96DD},
    {"TABLETLIGHT", 0xFFFFFF, 0x1A1A1A, 0xE0E0E0, 0x1A1A1A, 0xE8E8E8, 0x000000, 0x0063B1},
    {"TURQUOISEGRAY", 0xEEF3F3, 0x1E2E2E, 0x2F7F7F, 0xFFFFFF, 0x246B6B, 0xFFFFFF, 0x238585},
    {"WINDOWS", 0xF0F0F0, 0x000000, 0x0A5FB4, 0xFFFFFF, 0xD8D8D8, 0x000000, 0x0A64C8},
    {"WINDOWSBLUE", 0xEEF3FA, 0x0F2440, 0x1E5AA0, 0xFFFFFF, 0x1A4F8C, 0xFFFFFF, 0x1E78C8},
    {"WINDOWSDARK", 0x202020, 0xF2F2F2, 0x2B2B2B, 0xF2F2F2, 0x8C8C8C, 0x000000, 0x4CA6E8},
    {"WINDOWSGREEN", 0xEFF6F1, 0x10291A, 0x2E6B47, 0xFFFFFF, 0x8CCBA3, 0x000000, 0x2E8B57},
    {"WINDOWSPURPLE", 0xF4F0F9, 0x251838, 0x5B3F8F, 0xFFFFFF, 0x4E357D, 0xFFFFFF, 0x6A4C9C},
    {"WINDOWSSLATEGRAY", 0xEFF1F3, 0x1C242C, 0x556677, 0xFFFFFF, 0x44505C, 0xFFFFFF, 0x5A6A7A},
}};

// Indices into rows that busy_indicator_black reports as true; adding, removing or reordering rows
// means this list must change with them.
constexpr std::array<int, 17> black_indicator_skins{2, 4, 7, 13, 17, 19, 20, 24, 25, 26, 27, 29, 30, 32, 34, 36, 37};

// For example, index -1 or index 40 returns the first row.
const skin_row& row_of(int index) {
    if (index < 0 || index >= int(rows.size())) return rows[0];
    return rows[size_t(index)];
}

// A per-channel linear blend with alpha 1: share 0 gives a and share 1 gives b; for example,
// channel 0xF3 (0.953) mixed 0.7 toward white gives 0.953*0.3+0.7 = 0.986, about 251.
QColor mix(const QColor& a, const QColor& b, double share_of_b) {
    return QColor::fromRgbF(float(a.redF() * (1 - share_of_b) + b.redF() * share_of_b),
                            float(a.greenF() * (1 - share_of_b) + b.greenF() * share_of_b),
                            float(a.blueF() * (1 - share_of_b) + b.blueF() * share_of_b));
}

// Black or white, whichever reads better on the background.
QColor ink_on(const QColor& background) {
    // A tie goes to black; for example, grey 0x808080 (luminance about 0.216) gets a ratio of 5.3
    // against black and 3.9 against white, so it gets black.
    return contrast_ratio(background, Qt::black) >= contrast_ratio(background, Qt::white) ? QColor(Qt::black)
                                                                                          : QColor(Qt::white);
}

// Gives "#rrggbb" without alpha, the form the style sheets below expect.
QString css(const QColor& c) { return c.name(QColor::HexRgb); }

QPalette palette_for(const skin_colours& c) {
    // With a 0.2 threshold, the grey 0x808080 (0.216) still counts as a light page.
    const bool dark = relative_luminance(c.page) < 0.2;
    // Fields sit a little deeper than the page, buttons a little raised.
    const QColor base = dark ? mix(c.page, Qt::black, 0.3) : mix(c.page, Qt::white, 0.7);
    const QColor button = dark ? mix(c.page, Qt::white, 0.08) : mix(c.page, Qt::black, 0.04);
    // Text pulled 45% toward the page, used for placeholders and for disabled text.
    const QColor muted = mix(c.page_text, c.page, 0.45);
    QPalette pal;
    pal.setColor(QPalette::Window, c.page);
    pal.setColor(QPalette::WindowText, c.page_text);
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::AlternateBase, c.page);
    pal.setColor(QPalette::Text, c.page_text);
    pal.setColor(QPalette::Button, button);
    pal.setColor(QPalette::ButtonText, c.page_text);
    pal.setColor(QPalette::ToolTipBase, base);
    pal.setColor(QPalette::ToolTipText, c.page_text);
    pal.setColor(QPalette::PlaceholderText, muted);
    // Both selection text roles use the ink that reads on the accent, so selected items stay
    // legible.
    pal.setColor(QPalette::BrightText, ink_on(c.accent));
    pal.setColor(QPalette::Highlight, c.accent);
    pal.setColor(QPalette::HighlightedText, ink_on(c.accent));
    // Links are lightened on dark pages and darkened on light ones, 30% in each case.
    pal.setColor(QPalette::Link, dark ? mix(c.accent, Qt::white, 0.3) : mix(c.accent, Qt::black, 0.3));
    // The bevel shades are derived from the button colour, so raised and sunken edges follow the
    // page.
    pal.setColor(QPalette::Light, mix(button, Qt::white, 0.3));
    pal.setColor(QPalette::Midlight, mix(button, Qt::white, 0.15));
    pal.setColor(QPalette::Mid, mix(button, c.page_text, 0.3));
    pal.setColor(QPalette::Dark, mix(button, Qt::black, 0.35));
    pal.setColor(QPalette::Shadow, Qt::black);
    // A setColor call without a group sets all groups, so this loop must come after them and
    // overrides only the disabled text roles.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, muted);
    return pal;
}

// Fusion with checked marks in the accent colour and a focus frame that
// shows on every page colour.
class skin_style final : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it is given.
    skin_style() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        switch (pe) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton: {
            // Any indicator without State_On, unchecked or partly checked, is drawn by Fusion
            // instead.
            if (!(opt->state & State_On)) break;
            // A disabled checked mark is filled with the disabled text colour, not the accent.
            const QColor accent = (opt->state & State_Enabled)
                                      ? opt->palette.color(QPalette::Highlight)
                                      : opt->palette.color(QPalette::Disabled, QPalette::WindowText);
            const QColor mark = ink_on(accent);
            // A checked mark: the indicator filled with the accent, a tick or
            // a dot in the colour that reads on it.
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            // The half-pixel inset puts the 1-pixel outline on pixel centres inside the option
            // rectangle.
            const QRectF r = QRectF(opt->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            // The outline is the fill darkened, with darker(130) dividing its brightness by 1.3.
            p->setPen(QPen(accent.darker(130), 1));
            p->setBrush(accent);
            if (pe == PE_IndicatorCheckBox) {
                p->drawRoundedRect(r, 2, 2);
                QPainterPath tick;
                // The tick is drawn at fractions of the box; for a 13-pixel indicator, r is 12
                // wide from 0.5, so the points fall at about (3.1, 6.7), (5.5, 9.1) and (9.9,
                // 3.9).
                tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
                tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
                tick.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.28);
                // The pen is never thinner than 1.5; a 12-wide box gets 12/7, about 1.71.
                p->setPen(QPen(mark, std::max(1.5, r.width() / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p->setBrush(Qt::NoBrush);
                p->drawPath(tick);
            } else {
                p->drawEllipse(r);
                // The dot's diameter is 40% of the indicator's width, centred on it.
                const double d = r.width() * 0.4;
                p->setPen(Qt::NoPen);
                p->setBrush(mark);
                p->drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
            }
            p->restore();
            // Returning here keeps Fusion from painting its own mark over this one.
            return;
        }
        case PE_FrameFocusRect: {
            p->save();
            // A 2-pixel frame in the highlight colour, inset by 1 so the whole pen stays inside
            // the rectangle.
            p->setPen(QPen(opt->palette.color(QPalette::Highlight), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(opt->rect).adjusted(1, 1, -1, -1));
            p->restore();
            return;
        }
        default:
            break;
        }
        // Every other element, and each case that broke out of the switch, is drawn by Fusion.
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }
};

} // namespace

const QStringList& skin_names() {
    // Built once on the first call; the returned reference stays valid for the rest of the run.
    static const QStringList names = [] {
        QStringList n;
        for (const skin_row& r : rows) n << QString::fromLatin1(r.name);
        return n;
    }();
    return names;
}

skin_colours skin_colours_of(int index) {
    // An out-of-range index gives the first skin's colours, through row_of.
    const skin_row& r = row_of(index);
    return {QColor(r.page), QColor(r.page_text), QColor(r.menu),  QColor(r.menu_text),
            QColor(r.title), QColor(r.title_text), QColor(r.accent)};
}

void apply_skin(int index) {
    // The cast is null when there is no application object or it is not a QApplication; the skin
    // is then not applied.
    auto* app = qobject_cast<QApplication*>(QApplication::instance());
    if (!app) return;
    // Each call makes a new style object, and the application takes ownership of it.
    app->setStyle(new skin_style);
    app->setPalette(palette_for(skin_colours_of(index)));
}

// Out-of-range indices give the first skin's title colour.
QColor skin_title_colour(int index) { return QColor(row_of(index).title); }

bool busy_indicator_black(int index) {
    // Any index not listed, including negative or past-the-end ones, gives false, meaning a white
    // indicator.
    return std::find(black_indicator_skins.begin(), black_indicator_skins.end(), index) != black_indicator_skins.end();
}

QString menu_header_sheet(const skin_colours& c) {
    // Headers sit a shade apart from the entries: darker on a light menu,
    // lighter on a dark one.
    const bool dark = relative_luminance(c.menu) < 0.2;
    // Both branches blend toward black: 20% for a menu with luminance under 0.2, and 8% otherwise.
    const QColor header = dark ? mix(c.menu, Qt::black, 0.2) : mix(c.menu, Qt::black, 0.08);
    // The menu text is kept when it reaches a contrast of 4.5 against the header; otherwise black
    // or white is used, whichever reads better.
    const QColor text = contrast_ratio(header, c.menu_text) >= 4.5 ? c.menu_text : ink_on(header);
    // In the focus rule the padding drops by 2 to make room for the 2-pixel border, so the label
    // does not shift; %1 is the text colour and %2 the header background.
    return QStringLiteral("QToolButton{color:%1;font:bold 12px 'Segoe UI';text-align:left;"
                          "padding-left:4px;border:none;background:%2;}"
                          "QToolButton:focus{border:2px solid %1;padding-left:2px;}")
        .arg(css(text), css(header));
}

QString menu_entry_sheet(const skin_colours& c) {
    // The open page's entry is drawn inverted, so it stands out as much as
    // the text does from the menu.
    const QColor hover = mix(c.menu, c.menu_text, 0.18);
    // %1 is the text colour, %2 the menu colour and %3 the hover colour; a checked entry swaps %1
    // and %2, and its focus border switches to %2 so it shows on the inverted background.
    return QStringLiteral("QToolButton{color:%1;font:12px 'Segoe UI';text-align:left;border:none;"
                          "padding-left:8px;background:transparent;}"
                          "QToolButton:hover{background:%3;}"
                          "QToolButton:checked{background:%1;color:%2;}"
                          "QToolButton:focus{border:2px solid %1;padding-left:6px;}"
                          "QToolButton:checked:focus{border:2px solid %2;}")
        .arg(css(c.menu_text), css(c.menu), css(hover));
}

double relative_luminance(const QColor& c) {
    // Converts an sRGB channel to linear light: values up to 0.04045 are scaled linearly, and
    // larger ones follow the 2.4 power curve.
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights sum to 1, so white gives 1 and black gives 0.
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    // The order of the arguments does not matter: black against white gives 1.05/0.05 = 21, and
    // any colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace qvk
