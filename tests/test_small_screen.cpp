// The window on a small laptop screen (1280 x 720): it fits what the screen
// offers and its menu scrolls up and down, never sideways.

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/nav_menu.h"
#include "functions/func_sel.h"
#include "offscreen_screen.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

constexpr QSize small_screen{1280, 720};

using SmallScreen = window_test;

TEST_F(SmallScreen, WindowFitsTheScreenItOpensOn) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableSize(), small_screen);
    Tmain_form& w = open_window();
    w.show();
    QCoreApplication::processEvents();
    const QRect room = w.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(w.frameGeometry())) << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    EXPECT_LE(w.minimumWidth(), room.width());
    EXPECT_LE(w.minimumHeight(), room.height());
}

TEST_F(SmallScreen, LastMenuEntryScrollsIntoViewWithoutScrollingSideways) {
    Tmain_form& w = open_window();
    w.show();
    auto* menu = w.findChild<nav_menu*>();
    for (int c = 0; c < menu->category_count(); ++c) menu->set_category_expanded(c, true);
    QCoreApplication::processEvents();
    // The menu sits in a scroll area's viewport.
    auto* scroll = qobject_cast<QScrollArea*>(menu->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    QWidget* viewport = scroll->viewport();
    // The whole menu area lies inside the window.
    EXPECT_TRUE(w.rect().contains(QRect(scroll->mapTo(&w, QPoint(0, 0)), scroll->size())));

    QToolButton* last = nullptr;
    for (QToolButton* b : menu->findChildren<QToolButton*>())
        if (b->isVisible() && (!last || b->y() > last->y())) last = b;
    ASSERT_NE(last, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the open menu is taller than the window";
    EXPECT_TRUE(bar->isVisible()) << "a mouse user sees that the menu scrolls";
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);

    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QRect shown(last->mapTo(viewport, QPoint(0, 0)), last->size());
    EXPECT_TRUE(viewport->rect().contains(shown));
    EXPECT_GE(viewport->width(), menu->open_width()) << "every entry shows whole";
}

// The function picker on the same screen: at the usual scale it keeps its
// size; at a scale that would make it taller and wider than the screen it
// takes the room there is, and its pages, still at their own size, scroll
// inside it so that every part can be reached.
TEST(SmallScreenPicker, PickerFitsTheScreenAndScrollsItsPages) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        uint8_t code[4] = {};
        Tfunc_sel::params p;
        p.code = code;
        p.scale = scale;
        Tfunc_sel picker(p);
        picker.show();
        QCoreApplication::processEvents();
        const QSize design(int(Tfunc_sel::design_width * scale), int(Tfunc_sel::design_height * scale));
        EXPECT_TRUE(room.contains(picker.frameGeometry()))
            << picker.frameGeometry().width() << "x" << picker.frameGeometry().height();
        auto* scroll = picker.findChild<QScrollArea*>(QStringLiteral("picker_scroll"));
        if (scale == 1.0f) {
            EXPECT_EQ(picker.size(), design) << "the usual layout";
            EXPECT_EQ(scroll, nullptr);
            continue;
        }
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->widget(), picker.pages());
        EXPECT_GE(picker.pages()->width(), design.width());
        EXPECT_GE(picker.pages()->height(), design.height());
        // The far corner of the pages comes into view.
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QPoint corner = picker.pages()->mapTo(scroll->viewport(), QPoint(picker.pages()->width() - 1,
                                                                               picker.pages()->height() - 1));
        EXPECT_TRUE(scroll->viewport()->rect().contains(corner));
    }
}

} // namespace
} // namespace qvk::testing

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!qvk::testing::use_offscreen_screen(qvk::testing::small_screen, dir.path())) return 1;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
