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

} // namespace
} // namespace qvk::testing

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!qvk::testing::use_offscreen_screen(qvk::testing::small_screen, dir.path())) return 1;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
