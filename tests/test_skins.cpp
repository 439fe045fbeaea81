// Every skin: readable text on the page, the menu and the title; names that
// say dark give a dark page; checked marks and the menu follow the skin.

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

#include "app/nav_menu.h"
#include "app/skins.h"
#include "window_fixture.h"

namespace qvk {
namespace {

// The level every text and background pair below must reach; 4.5 is the WCAG contrast minimum for
// normal body text. It applies to the page, the menu, the title, the applied palette and the menu
// sheets.
constexpr double body_text_contrast = 4.5;
// Focus frames and checked marks are drawn in the accent on the page.
constexpr double mark_contrast = 3.0;

// The count comes from the list of skin names, so every loop below walks the same indices that
// skin_colours_of and apply_skin take.
int skin_count() { return int(skin_names().size()); }

// Checks contrast_ratio itself against known values before the skin tests rely on it.
TEST(skin_contrast, measuring_tool_matches_known_ratios) {
    // Black on white is the largest ratio the formula can give.
    EXPECT_NEAR(contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
    // Grey 0x777777 on white comes to about 4.48, just under the 4.5 threshold. A tool that
    // rounded up here would wrongly pass text that is a shade too light.
    EXPECT_NEAR(contrast_ratio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // Any colour against itself gives the smallest ratio, 1.
    EXPECT_NEAR(contrast_ratio(QColor(0x1464BE), QColor(0x1464BE)), 1.0, 1e-9);
}

TEST(skin_contrast, every_skin_has_readable_page_menu_and_title) {
    // The list is pinned at 40 skins. The fixed indices used in later tests (17, 21, 23, 28, 36)
    // then keep naming the skins their comments give, and any added or removed skin shows up here
    // first.
    ASSERT_EQ(skin_count(), 40);
    for (int i = 0; i < skin_count(); ++i) {
        // Each failure is labelled with the skin's name rather than its index.
        SCOPED_TRACE(skin_names()[i].toStdString());
        const skin_colours c = skin_colours_of(i);
        EXPECT_GE(contrast_ratio(c.page, c.page_text), body_text_contrast);
        EXPECT_GE(contrast_ratio(c.menu, c.menu_text), body_text_contrast);
        EXPECT_GE(contrast_ratio(c.title, c.title_text), body_text_contrast);
        // The accent only needs the lower 3.0 level against the page, because it colours marks and
        // frames rather than running text.
        EXPECT_GE(contrast_ratio(c.page, c.accent), mark_contrast);
        // The title's text is drawn in the busy indicator's colour.
        EXPECT_EQ(c.title_text, busy_indicator_black(i) ? QColor(Qt::black) : QColor(Qt::white));
        // The title colour reported on its own must agree with the one in the skin's colour set.
        EXPECT_EQ(skin_title_colour(i), c.title);
    }
}

// Applies each skin for real and reads back the application palette. This catches a palette that
// drifts from skin_colours_of, or a field, button, highlight or tooltip pair that is too faint.
TEST(skin_contrast, applied_palette_keeps_text_readable_on_fields_and_buttons) {
    for (int i = 0; i < skin_count(); ++i) {
        SCOPED_TRACE(skin_names()[i].toStdString());
        apply_skin(i);
        const QPalette p = QApplication::palette();
        EXPECT_EQ(p.color(QPalette::Window), skin_colours_of(i).page);
        // Each pair is a background role and the text role drawn on it. On failure, the streamed
        // background role identifies the pair.
        for (auto [back, fore] : {std::pair{QPalette::Window, QPalette::WindowText},
                                  std::pair{QPalette::Base, QPalette::Text},
                                  std::pair{QPalette::Button, QPalette::ButtonText},
                                  std::pair{QPalette::Highlight, QPalette::HighlightedText},
                                  std::pair{QPalette::ToolTipBase, QPalette::ToolTipText}})
            EXPECT_GE(contrast_ratio(p.color(back), p.color(fore)), body_text_contrast) << back;
    }
}

// Reads the colours back out of the generated style sheets instead of from skin_colours, so the
// test covers what the menu actually paints.
TEST(skin_contrast, menu_entries_and_headers_are_readable_in_every_skin) {
    // The sheets carry their colours as #rrggbb; the header and the open
    // entry must read as well as the menu's body text.
    auto colour_after = [](const QString& sheet, const QString& key) {
        const int at = sheet.indexOf(key);
        return at < 0 ? QColor() : QColor(sheet.mid(at + key.size(), 7));
    };
    for (int i = 0; i < skin_count(); ++i) {
        SCOPED_TRACE(skin_names()[i].toStdString());
        const skin_colours c = skin_colours_of(i);
        const QString header = menu_header_sheet(c);
        EXPECT_GE(contrast_ratio(colour_after(header, "color:"), colour_after(header, "background:")),
                  body_text_contrast);
        const QString entry = menu_entry_sheet(c);
        // Only the text from ":checked{" onward is searched, so the colours found are those of the
        // open entry rather than the plain entry's.
        const QString checked = entry.mid(entry.indexOf(":checked{"));
        EXPECT_GE(contrast_ratio(colour_after(checked, "color:"), colour_after(checked, "background:")),
                  body_text_contrast);
    }
}

// True when the upper-case skin name holds any of the listed words. Matching is by substring, so
// "WINDOWSDARK" counts as dark.
bool named_dark(const QString& name) {
    for (const char* word : {"DARK", "BLACK", "OBSIDIAN", "NIGHT", "CARBON", "GRAPHITE", "ONYX", "CHARCOAL", "DUSK"})
        if (name.contains(QLatin1String(word))) return true;
    return false;
}

// A name that holds a light word and also a dark one, say both SKY and NIGHT, counts as dark only.
// Each skin is then judged by at most one of the two rules.
bool named_light(const QString& name) {
    for (const char* word : {"LIGHT", "GLOW", "SKY", "SILVER", "ICEBERG", "LAVENDER"})
        if (name.contains(QLatin1String(word)) && !named_dark(name)) return true;
    return false;
}

// Skins whose names fit neither list are not checked. The two counters guard against the word
// lists falling out of step with the skin names.
TEST(skin_names_and_looks, dark_names_have_dark_pages_and_light_names_light_ones) {
    int dark = 0, light = 0;
    for (int i = 0; i < skin_count(); ++i) {
        const QString name = skin_names()[i];
        SCOPED_TRACE(name.toStdString());
        const double l = relative_luminance(skin_colours_of(i).page);
        if (named_dark(name)) {
            ++dark;
            // A relative luminance below 0.05 means a page close to black.
            EXPECT_LT(l, 0.05);
        } else if (named_light(name)) {
            ++light;
            // Above 0.7 means a page close to white.
            EXPECT_GT(l, 0.7);
        }
    }
    // The name lists above still match the skin list.
    EXPECT_GT(dark, 10);
    EXPECT_GT(light, 5);
}

TEST(skin_names_and_looks, no_two_skins_share_page_menu_and_title) {
    // Skins are keyed by the RGB of page, menu and title together. A skin may repeat one or two of
    // these colours, but not all three.
    std::set<std::tuple<QRgb, QRgb, QRgb>> seen;
    for (int i = 0; i < skin_count(); ++i) {
        const skin_colours c = skin_colours_of(i);
        // insert reports false for a repeated triple, and the failure then names the second skin
        // that uses it.
        EXPECT_TRUE(seen.insert({c.page.rgb(), c.menu.rgb(), c.title.rgb()}).second) << skin_names()[i].toStdString();
    }
}

// Share of the picture's pixels within a small distance of the colour.
double share_of(const QImage& img, QColor colour) {
    // Counts the pixels whose red, green and blue differences add up to less than 24. For an
    // accent of (20,100,190), the pixel (30,105,185) differs by 10+5+5 = 20 and counts.
    // Antialiased edges close to the accent therefore still count.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                    std::abs(p.blue() - colour.blue()) < 24)
                ++n;
        }
    // The result is a fraction of all pixels, between 0 and 1.
    return double(n) / (img.width() * img.height());
}

TEST(skin_marks, checked_boxes_and_radio_buttons_show_the_accent) {
    // One dark Metropolis skin, one dark Windows skin and one light skin, per the names in the
    // trailing comment.
    for (int skin : {21, 36, 17}) { // METROPOLISUIDARK, WINDOWSDARK, LIGHT
        SCOPED_TRACE(skin_names()[skin].toStdString());
        apply_skin(skin);
        const QColor accent = skin_colours_of(skin).accent;
        // A parent widget gives the radio button and the check box a host to draw in.
        QWidget host;
        QRadioButton radio(&host);
        QCheckBox box(&host);
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(&radio), static_cast<QAbstractButton*>(&box)}) {
            // Each button is grabbed at its own size hint, so the accent's share is measured
            // against the mark and its text alone.
            b->resize(b->sizeHint());
            b->setChecked(false);
            const double unchecked = share_of(b->grab().toImage(), accent);
            b->setChecked(true);
            const double checked = share_of(b->grab().toImage(), accent);
            // Unchecked, the accent must stay under 2% of the picture. Checked, it must cover more
            // than 15%, so the mark itself takes the skin's accent.
            EXPECT_LT(unchecked, 0.02) << b->metaObject()->className();
            EXPECT_GT(checked, 0.15) << b->metaObject()->className();
        }
    }
}

// Uses the shared window fixture unchanged; the separate name only groups these tests.
class skin_window_test : public testing::window_test {};

TEST_F(skin_window_test, skin_change_recolours_the_menu_and_the_title) {
    Tmain_form& w = open_window();
    auto* menu = w.findChild<nav_menu*>();
    ASSERT_NE(menu, nullptr);
    // value(1) takes the menu's second tool button, or null if there are fewer than two. The
    // assert below stops the test in that case.
    auto* entry = menu->findChildren<QToolButton*>().value(1);
    ASSERT_NE(entry, nullptr);
    for (int skin : {23, 28, 36}) { // OBSIDIAN, SKY, WINDOWSDARK
        SCOPED_TRACE(skin_names()[skin].toStdString());
        // The skin is changed through the window's own combo box, so the window's handling of the
        // change is what recolours the menu and the title.
        w.skin_combo()->setCurrentIndex(skin);
        const skin_colours c = skin_colours_of(skin);
        EXPECT_EQ(menu->palette().color(QPalette::Window), c.menu);
        // An entry's sheet must be rebuilt for the new colours, not kept from the previous skin.
        EXPECT_EQ(entry->styleSheet(), menu_entry_sheet(c));
        EXPECT_EQ(w.title_panel()->palette().color(QPalette::Window), c.title);
        EXPECT_EQ(w.title_panel()->palette().color(QPalette::WindowText), c.title_text);
        // The page colour arrives through the application palette rather than the window's own.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), c.page);
    }
}

} // namespace
} // namespace qvk
