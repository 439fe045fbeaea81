// Every caption fits its control on every page of a connected keyboard, in
// English and in Chinese, the menu included: a button's, radio button's or
// check box's text (with its indicator), a one-line label's text, a group
// box's title and a menu entry are never cut. The program runs at the
// screen scale given in QVK_TEST_SCALE (1 when unset; ctest runs it at 1
// and 2), as a screen of that many times 96 dots per inch.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <set>

#include "app/nav_menu.h"
#include "ui/caption_fit.h"
#include "ui/key_picture.h"
#include "lighting_fixture.h"

namespace qvk::testing {
namespace {

int test_scale() {
    const int s = qEnvironmentVariableIntValue("QVK_TEST_SCALE");
    return s > 0 ? s : 1;
}

QString where(const QObject* o) {
    QStringList path;
    for (; o; o = o->parent())
        if (!o->objectName().isEmpty()) path.prepend(o->objectName());
    return path.join(QLatin1Char('/'));
}

// The widest line of a text as a font draws it (a '&' that marks a
// shortcut takes no room).
int text_width(const QFontMetrics& fm, QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The room a check box or radio button leaves its text beside the indicator.
int text_room(const QAbstractButton& b) {
    QStyleOptionButton o;
    o.initFrom(&b);
    o.text = b.text();
    const bool radio = qobject_cast<const QRadioButton*>(&b) != nullptr;
    const QRect r = b.style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                              &o, &b);
    return r.width();
}

// How much of a widget's width its parents cut off (a panel that scrolls
// sideways cuts nothing: its content can be scrolled into view).
int hidden_width(const QWidget* w) {
    QRect r = w->rect();
    for (const QWidget* p = w; !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        const QWidget* parent = p->parentWidget();
        r.translate(p->pos());
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            area && area->viewport() == parent && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            break;
        r.setLeft(std::max(r.left(), 0));
        r.setRight(std::min(r.right(), parent->width() - 1));
    }
    return w->width() - std::max(0, r.width());
}

// A captioned control and a visible sibling that share pixels.
void check_neighbours(const QWidget* w, std::set<std::string>& overlaps) {
    if (!w->parentWidget()) return;
    for (const QObject* o : w->parentWidget()->children()) {
        auto* n = qobject_cast<const QWidget*>(o);
        if (!n || n == w || !n->isVisible() || n->isWindow() || !n->geometry().intersects(w->geometry())) continue;
        overlaps.insert(QStringLiteral("%1 overlaps %2").arg(where(w), where(n)).toStdString());
    }
}

// What each visible caption needs against what it has.
void check_fits(const QWidget& root, std::set<std::string>& cut) {
    auto note = [&](const QWidget* w, const QString& text, int need, int have) {
        have -= hidden_width(w);
        if (need > have)
            cut.insert(QStringLiteral("%1 \"%2\": needs %3, has %4")
                           .arg(where(w), text)
                           .arg(need)
                           .arg(have)
                           .toStdString());
    };
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) {
            check_neighbours(w, cut);
            const int tw = text_width(b->fontMetrics(), b->text());
            if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
                note(w, b->text(), tw, text_room(*b));
            else if (qobject_cast<const QToolButton*>(w))
                note(w, b->text(), b->sizeHint().width(), b->width());
            else {
                const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
                note(w, b->text(), tw + icon, b->contentsRect().width());
            }
        }
        if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty() && !l->wordWrap()) {
            int tw;
            if (l->textFormat() == Qt::RichText ||
                (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
                QTextDocument d;
                d.setDefaultFont(l->font());
                d.setDocumentMargin(0);
                d.setHtml(l->text());
                tw = int(std::ceil(d.idealWidth()));
            } else {
                tw = text_width(l->fontMetrics(), l->text());
            }
            note(w, l->text(), tw + 2 * l->margin() + l->indent() * 0, l->contentsRect().width());
        }
        if (auto* g = qobject_cast<const QGroupBox*>(w); g && !g->title().isEmpty()) {
            QStyleOptionGroupBox o;
            o.initFrom(g);
            o.text = g->title();
            o.subControls = QStyle::SC_GroupBoxLabel;
            o.lineWidth = 1;
            o.textAlignment = g->alignment();
            if (g->isCheckable()) o.subControls |= QStyle::SC_GroupBoxCheckBox;
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
            note(w, g->title(), label.right() + 1 + std::max(0, text_width(g->fontMetrics(), g->title()) - label.width()),
                 g->width());
        }
    }
}

// A page's controls stay within the width of the page area: none reaches
// past its right edge, where only scrolling sideways would show it. A
// keyboard drawing, and the panel that holds it, are as large as the
// keyboard the user has and are left out.
void check_within_page(const QWidget& panel, std::set<std::string>& cut) {
    const QAbstractScrollArea* scroll = nullptr;
    for (const QWidget* p = panel.parentWidget(); p && !scroll; p = p->parentWidget())
        scroll = qobject_cast<const QAbstractScrollArea*>(p);
    if (!scroll) return;
    const QWidget* area = scroll->viewport();
    for (const QWidget* w : panel.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        if (dynamic_cast<const key_picture*>(w) || !w->findChildren<key_picture*>().isEmpty()) continue;
        // Where its right edge lies with the page scrolled to its left end.
        const int right = w->mapTo(area, QPoint(w->width(), 0)).x() + scroll->horizontalScrollBar()->value();
        if (right > area->width())
            cut.insert(QStringLiteral("%1 reaches %2 past the page's right edge")
                           .arg(where(w))
                           .arg(right - area->width())
                           .toStdString());
    }
}

// The rule on a panel of its own: a row of a button, a radio button and a
// box, and a second row whose radio button shares the first one's column.
TEST(FitCaptions, WidensMovesTheRowAndGoesBackWhenTheTextShortens) {
    QWidget window;
    QWidget panel(&window);
    panel.setGeometry(0, 0, 400, 100);
    auto* button = new QPushButton(QStringLiteral("S"), &panel);
    button->setGeometry(10, 10, 80, 24);
    auto* radio = new QRadioButton(QStringLiteral("On"), &panel);
    radio->setGeometry(100, 10, 100, 24);
    auto* box = new QWidget(&panel);
    box->setGeometry(210, 10, 50, 24);
    auto* below = new QRadioButton(QStringLiteral("Off"), &panel);
    below->setGeometry(100, 40, 100, 24);
    auto* alone = new QLabel(QStringLiteral("x"), &panel); // in no row of the others
    alone->setGeometry(10, 70, 30, 20);

    fit_captions(&panel);
    EXPECT_EQ(button->geometry(), QRect(10, 10, 80, 24)) << "short captions keep the design";
    EXPECT_EQ(box->geometry(), QRect(210, 10, 50, 24));

    button->setText(QStringLiteral("Save this group to the keyboard now"));
    radio->setText(QStringLiteral("Random-colour breathing"));
    const int grown = fit_captions(&panel);
    EXPECT_GE(button->width(), caption_width(*button));
    EXPECT_GE(radio->width(), caption_width(*radio));
    EXPECT_EQ(radio->x(), button->geometry().right() + 1 + 10) << "the design gap is kept";
    EXPECT_EQ(box->x(), radio->geometry().right() + 1 + 10);
    EXPECT_EQ(below->geometry(), QRect(radio->x(), 40, radio->width(), 24)) << "the column moves as one";
    EXPECT_EQ(alone->geometry(), QRect(10, 70, 30, 20));
    EXPECT_EQ(grown, box->geometry().right() + 1 - 260);
    EXPECT_EQ(panel.width(), 400 + grown) << "the panel holds its content";

    // Back to short texts (another language): everything is where the page
    // put it, not where the longer texts left it.
    button->setText(QStringLiteral("S"));
    radio->setText(QStringLiteral("On"));
    EXPECT_EQ(fit_captions(&panel), 0);
    EXPECT_EQ(button->geometry(), QRect(10, 10, 80, 24));
    EXPECT_EQ(radio->geometry(), QRect(100, 10, 100, 24));
    EXPECT_EQ(box->geometry(), QRect(210, 10, 50, 24));
    EXPECT_EQ(panel.width(), 400);

    // A page that places a control again sets its new design.
    button->setGeometry(20, 10, 70, 24);
    fit_captions(&panel);
    EXPECT_EQ(button->geometry(), QRect(20, 10, 70, 24));
}

class CaptionsFit : public lighting_window {
protected:
    void SetUp() override {
        lighting_window::SetUp();
        copy_language_files(folder_, QStringLiteral(QVK_RESOURCES "/Language/"));
    }
    void choose_language(Tmain_form& w, const QString& name) {
        QComboBox* c = w.language_combo();
        c->setCurrentIndex(c->findText(name));
        ASSERT_EQ(c->currentText(), name);
    }
    // Every page of the keyboard, each checked as it shows.
    std::set<std::string> cut_on_every_page(Tmain_form& w) {
        std::set<std::string> cut;
        for (int i = 0; i < nav_action_count; ++i) {
            w.action(QString::fromLatin1(nav_actions[i].name))->trigger();
            wait_until([&] { return !w.is_busy(); });
            settle(30);
            check_fits(w, cut);
            if (const QWidget* panel = w.page_panel(w.current_card())) check_within_page(*panel, cut);
        }
        return cut;
    }
};

TEST_F(CaptionsFit, TheScreenScaleIsTheOneAsked) {
    Tmain_form& w = open_window();
    w.show();
    EXPECT_FLOAT_EQ(w.scale(), float(test_scale()));
}

TEST_F(CaptionsFit, EveryCaptionFitsOnEveryPageInEveryLanguage) {
    Tmain_form& w = open_board();
    for (const char* language : {"English", "Chinese"}) {
        SCOPED_TRACE(language);
        choose_language(w, QString::fromLatin1(language));
        for (int c = 0; c < w.findChild<nav_menu*>()->category_count(); ++c)
            w.findChild<nav_menu*>()->set_category_expanded(c, true);
        for (const std::string& s : cut_on_every_page(w)) ADD_FAILURE() << language << ": " << s;
    }
}

// The menu never scrolls sideways: it is as wide as its longest entry, and
// moving the focus through it with Tab leaves every entry's first letters
// in view.
TEST_F(CaptionsFit, TabNeverScrollsTheMenuSideways) {
    Tmain_form& w = open_board();
    choose_language(w, QStringLiteral("English"));
    auto* menu = w.findChild<nav_menu*>();
    ASSERT_NE(menu, nullptr);
    for (int c = 0; c < menu->category_count(); ++c) menu->set_category_expanded(c, true);
    settle(30);
    auto* scroll = qobject_cast<QScrollArea*>(menu->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(menu->width(), scroll->viewport()->width());
    w.activateWindow();
    menu->findChild<QToolButton*>()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 40; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (!f) break;
        QTest::keyClick(f, Qt::Key_Tab);
        EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0) << "after Tab " << i + 1;
        EXPECT_EQ(menu->x(), 0) << "after Tab " << i + 1;
    }
}

} // namespace
} // namespace qvk::testing

// The screen the window opens on has QVK_TEST_SCALE times 96 dots per inch.
int main(int argc, char** argv) {
    const int scale = qvk::testing::test_scale();
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral(R"({"screens":[{"name":"scaled","x":0,"y":0,"width":%1,"height":%2,)"
                               R"("logicalDpi":%3,"logicalBaseDpi":96,"dpr":1}]})")
                    .arg(1920 * scale)
                    .arg(1080 * scale)
                    .arg(96 * scale)
                    .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    // The window scales itself by the screen's dots per inch; Qt's own
    // scaling would hide them from it.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
