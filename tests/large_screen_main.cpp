// Entry of the test programs whose dialogs are checked at their full size,
// twice the usual scale included: widgets offscreen, on one screen large
// enough to hold them.

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "offscreen_screen.h"

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!qvk::testing::use_offscreen_screen(QSize(2560, 1440), dir.path())) return 1;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
