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
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "maint/device_settings_page.h"
#include "common/ini_file.h"
#include "functions/key_code_convert.h"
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

class EnglishEverywhere : public lighting_window {
protected:
    // The window in English, connected to the virtual keyboard.
    Tmain_form& open_in_english() {
        QFile f(QStringLiteral(QVK_RESOURCES "/Language/English.ini"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray english = f.readAll();
        folder_.write("Language/English.ini", std::string(english.constData(), size_t(english.size())));
        Tmain_form& w = open_board();
        w.language_combo()->setCurrentIndex(w.language_combo()->findText(QStringLiteral("English")));
        EXPECT_EQ(w.language_combo()->currentText(), QStringLiteral("English"));
        return w;
    }
    // Opens every page and the dialogs of the tool's own (the MAC dialog,
    // the bead picker, the function picker), handing each to `look` as it
    // shows. Returns the number of dialogs seen.
    int visit_everything(Tmain_form& w, const std::function<void(const QObject&)>& look) {
        for (int i = 0; i < nav_action_count; ++i) {
            w.action(QString::fromLatin1(nav_actions[i].name))->trigger();
            wait_until([&] { return !w.is_busy(); });
            settle(30);
            look(w);
        }
        int dialogs_seen = 0;
        dialogs_.answer_modal = [&](QDialog& d) {
            ++dialogs_seen;
            d.show();
            look(d);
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
        dialogs_.answer_modal = {};
        return dialogs_seen;
    }
};

TEST_F(EnglishEverywhere, NoPageOfAConnectedKeyboardShowsChinese) {
    Tmain_form& w = open_in_english();
    std::set<std::string> found;
    const int dialogs_seen = visit_everything(w, [&](const QObject& o) { scan(&o, found); });
    EXPECT_EQ(dialogs_seen, 3); // the MAC dialog, the bead picker, the function picker
    for (const std::string& s : found) ADD_FAILURE() << s;
}

// ---------------------------------------------------------------- the IDs

// The placeholders of a text, in order: printf's (%s, %u, %d, %02X, ...)
// and Qt's (%1, %2, ...); "%%" is a percent sign.
std::vector<std::string> placeholders(const std::string& text) {
    static const std::regex one(R"(%%|%[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:l|ll|h|hh|z)?[diouxXcsfFeEgGp]|%[0-9]+)");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), one); it != std::sregex_iterator(); ++it)
        if (it->str() != "%%") out.push_back(it->str());
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& p : v) s += (s.empty() ? "" : " ") + p;
    return s.empty() ? "none" : s;
}

// The English texts by ID, as the tool reads them.
std::map<uint32_t, std::string> english_texts() {
    std::map<uint32_t, std::string> out;
    ini_file ini(QVK_RESOURCES "/Language/English.ini");
    for (const std::string& key : ini.keys("Language")) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(key.c_str(), &end, 10);
        if (end && *end == '\0' && !key.empty()) out[uint32_t(id)] = ini.read_string("Language", key, "");
    }
    return out;
}

bool has_cjk_utf8(const std::string& s) { return has_cjk(QString::fromStdString(s)); }

// Text IDs with their built-in Chinese defaults as the sources write them:
// a number followed by a Chinese string ({1019, "..."}, or an ID and its
// default inside a larger table row).
std::map<uint32_t, std::string> ids_in_sources() {
    static const std::regex pair(R"re(\b([0-9]{1,5})u?\s*,\s*"((?:[^"\\]|\\.)*)")re");
    std::map<uint32_t, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QVK_SOURCES)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it) {
            const std::string def = (*it)[2];
            if (has_cjk_utf8(def)) out.emplace(uint32_t(std::stoul((*it)[1])), def);
        }
    }
    return out;
}

// Every text ID the tool asks for while every page and dialog is shown,
// and every ID with a Chinese default in the sources, has its English text
// with the same placeholders as the default.
TEST_F(EnglishEverywhere, EveryTextIdTheToolAsksForHasItsEnglishWithTheSamePlaceholders) {
    std::map<uint32_t, std::string> asked = ids_in_sources();
    ASSERT_GT(asked.size(), 100u) << "the sources were not found";
    Tmain_form& w = open_in_english();
    size_t seen_while_shown = 0;
    w.texts().watch_lookups([&](uint32_t id, std::string_view def) {
        ++seen_while_shown;
        asked.emplace(id, std::string(def));
    });
    // Once in each language, so that texts chosen by language are asked.
    visit_everything(w, [](const QObject&) {});
    w.language_combo()->setCurrentIndex(-1);
    visit_everything(w, [](const QObject&) {});
    w.texts().watch_lookups({});
    EXPECT_GT(seen_while_shown, 0u);

    const std::map<uint32_t, std::string> english = english_texts();
    for (const auto& [id, def] : asked) {
        // Texts without Chinese (a digit, a key name) read the same in
        // every language.
        if (!has_cjk_utf8(def)) continue;
        const auto it = english.find(id);
        // (An empty English text is a choice: English word order may need
        // no words where Chinese has some.)
        if (it == english.end()) {
            ADD_FAILURE() << id << " has no English text (" << def << ")";
            continue;
        }
        EXPECT_EQ(joined(placeholders(it->second)), joined(placeholders(def)))
            << id << ": \"" << it->second << "\" against \"" << def << "\"";
    }
}

} // namespace
} // namespace qvk::testing
