// With English chosen, no text the tool shows on any page of a connected
// keyboard is left in Chinese: every caption, hint, list entry, header and
// action is scanned.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <set>

#include "app/device_settings_page.h"
#include "layers/fl_edit_class.h"
#include "lighting/indicator_page.h"
#include "lighting_fixture.h"
#include "ui/key_picture.h"

namespace qvk::testing {
namespace {

bool has_cjk(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF) return true;
    return false;
}

QString where(const QObject* o) {
    QStringList path;
    for (; o; o = o->parent())
        if (!o->objectName().isEmpty()) path.prepend(o->objectName());
    return path.join(QLatin1Char('/'));
}

void scan(const QObject* root, std::set<std::string>& found) {
    auto note = [&](const QObject* o, const QString& text) {
        if (has_cjk(text)) found.insert((where(o) + QStringLiteral(": ") + text).toStdString());
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        note(w, w->toolTip());
        if (w->isWindow()) note(w, w->windowTitle());
        if (auto* l = qobject_cast<const QLabel*>(w)) note(w, l->text());
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) note(w, b->text());
        if (auto* g = qobject_cast<const QGroupBox*>(w)) note(w, g->title());
        if (auto* e = qobject_cast<const QLineEdit*>(w)) note(w, e->placeholderText());
        if (auto* c = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) note(w, c->itemText(i));
        if (auto* t = qobject_cast<const QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) note(w, t->tabText(i));
        if (auto* v = qobject_cast<const QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            for (int c = 0; c < m->columnCount(); ++c) note(w, m->headerData(c, Qt::Horizontal).toString());
            for (int r = 0; r < std::min(m->rowCount(), 50); ++r)
                for (int c = 0; c < m->columnCount(); ++c) note(w, m->index(r, c).data().toString());
        }
        for (const QAction* a : w->actions()) {
            note(a, a->text());
            note(a, a->toolTip());
        }
    }
}

using EnglishEverywhere = lighting_window;

TEST_F(EnglishEverywhere, NoPageOfAConnectedKeyboardShowsChinese) {
    QFile f(QStringLiteral(QVK_RESOURCES "/Language/English.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray english = f.readAll();
    folder_.write("Language/English.ini", std::string(english.constData(), size_t(english.size())));
    Tmain_form& w = open_board();
    w.language_combo()->setCurrentIndex(w.language_combo()->findText(QStringLiteral("English")));
    ASSERT_EQ(w.language_combo()->currentText(), QStringLiteral("English"));
    std::set<std::string> found;
    for (int i = 0; i < nav_action_count; ++i) {
        w.action(QString::fromLatin1(nav_actions[i].name))->trigger();
        wait_until([&] { return !w.is_busy(); });
        settle(30);
        scan(&w, found);
    }
    // The dialogs of the tool's own, scanned as they open.
    int dialogs_seen = 0;
    dialogs_.answer_modal = [&](QDialog& d) {
        ++dialogs_seen;
        d.show();
        scan(&d, found);
        return int(QDialog::Rejected);
    };
    w.action(QStringLiteral("device_config"))->trigger();
    if (auto* p = dynamic_cast<device_settings_page*>(w.page(c_device_config))) p->mac_double_click(0);
    w.action(QStringLiteral("led_indicator_edit"))->trigger();
    if (auto* p = dynamic_cast<Tbkl_indicator_edit_frame*>(w.page(c_bkl_indicator_edit)))
        p->ambient_button()->click();
    w.action(QStringLiteral("fl_0"))->trigger();
    if (fl_edit_class* e = flayer_editor(w))
        if (key_picture* k = e->picture_at(1, 3)) QTest::mouseClick(k, Qt::LeftButton);
    settle(50);
    EXPECT_EQ(dialogs_seen, 3); // the MAC dialog, the bead picker, the function picker
    for (const std::string& s : found) ADD_FAILURE() << s;
}

} // namespace
} // namespace qvk::testing
