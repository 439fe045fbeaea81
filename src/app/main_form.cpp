/*
 * Builds and runs the tool's main window: a title bar (menu image, busy indicator, page label,
 * battery picture, skin box), a category menu of actions, a stack of page cards, a settings card
 * and a tray icon. The constructor creates the timers, dialog services and link sink, builds every
 * widget, then calls FormCreate, which measures the screen, loads skin, language and close
 * settings and starts device detection. Menu actions pass through guard_passes before run_action
 * shows a card and opens its page. Link threads post messages that event() hands to the on_*
 * handlers. The busy state (task busy, indicator animating, save check) gates pages and skin
 * changes. Closing goes closeEvent, then FormClose, then the destructor's destroy_pages.
 */
#include "app/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "app/busy_indicator.h"
#include "app/device_list.h"
#include "app/ui_batt_disp.h"
#include "app/link_event.h"
#include "app/nav_menu.h"
#include "ui/caption_fit.h"
#include "ui/control_names.h"
#include "ui/drawn_cursor.h"
#include "app/skins.h"
#include "common/text_format.h"
#include "functions/key_code_convert.h"
#include "link/link_kind.h"

namespace qvk {

namespace {

// The size the layout is drawn for at 96 dots per inch; fit_window_to_screen scales it by the
// screen's factor, never below 1, and caps it at the screen's free area.
constexpr int design_width = 1241;
constexpr int design_height = 867;
// Least window size, itself capped at the screen's free area in fit_window_to_screen, so a screen
// smaller than this can still hold the window.
constexpr int min_width = 1024;
constexpr int min_height = 560;
// Fixed height of the title bar; FormResize centres the skin box and the battery picture
// vertically in it, and the page label fills it.
constexpr int title_height = 49;
// Narrowest width of the open menu; any width beyond it is what widen_for_menu adds to the window.
constexpr int menu_open_width = 150;
// Width of the closed (compact) menu, which shows no scroll bar.
constexpr int menu_compact_width = 40;
// Wait between dropping the link for a skin change and connecting again.
constexpr int skin_reconnect_ms = 500;
// Width of the battery picture, placed 8 pixels left of the skin box.
constexpr int battery_width = 64;
// Body colour of the drawn keyboard icon.
constexpr QRgb title_colour = 0x1464BE;

// A page's scroll box: the wheel moves it by one line per notch.
class page_scroll_box final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // Every nonzero vertical delta, however small, moves exactly one single step, so a
    // high-resolution wheel sending many small events moves a step for each of them.
    void wheelEvent(QWheelEvent* e) override {
        const int delta = e->angleDelta().y();
        // A purely horizontal wheel turn has no vertical delta and gets the usual handling.
        if (delta == 0) return QScrollArea::wheelEvent(e);
        // A negative delta is a turn towards the user, so it steps down (Add); a positive one
        // steps up.
        verticalScrollBar()->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                     : QAbstractSlider::SliderSingleStepSub);
        // Accepted so the turn does not also reach an enclosing scroll area.
        e->accept();
    }
};

// A label that reports clicks (the menu image of the title bar); Space
// and Enter click it from the keyboard.
class clickable_label final : public QLabel {
public:
    // Left empty, presses on the label do nothing.
    std::function<void()> on_click;
    explicit clickable_label(QWidget* parent) : QLabel(parent), cursor_(new drawn_cursor(this)) {}

protected:
    // Fires on the press of the left button, not on its release; other buttons are ignored.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && on_click) on_click();
    }
    void paintEvent(QPaintEvent* e) override {
        // The label paints first so the drawn cursor lands on top of its picture.
        QLabel::paintEvent(e);
        QPainter p(this);
        cursor_->paint(p);
    }

private:
    drawn_cursor* cursor_;
};

QPixmap menu_picture(int size, QColor colour) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, size / 10.0, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = size * i / 4.0;
        p.drawLine(QPointF(size * 0.18, y), QPointF(size * 0.82, y));
    }
    return pm;
}

// A 64-pixel icon: a rounded body from x 2 to 62 and y 14 to 50 holding three rows of six white
// 6-pixel keys on a 9-pixel pitch; the last key column ends at x 58, inside the body.
QIcon keyboard_icon() {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(title_colour));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 14, 60, 36), 6, 6);
    p.setBrush(Qt::white);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) p.drawRect(QRectF(7 + c * 9, 19 + r * 9, 6, 6));
    return QIcon(pm);
}

} // namespace

// Every member the widgets use is made here before FormCreate, which needs them all.
Tmain_form::Tmain_form(options opts, QWidget* parent)
    : QMainWindow(parent), opts_(std::move(opts)), settings_(settings_dir()) {
    // Without a given bus the window works on an empty one, so later code never has to test for
    // null.
    if (!opts_.bus) opts_.bus = std::make_shared<device_bus>();
    sink_ = std::make_unique<qt_link_sink>(this);
    own_dialogs_ = std::make_unique<qt_dialog_service>(this);
    // The counting wrapper sits in front of either the given dialog service or the window's own;
    // dialogs_ always points at the wrapper, so set_dialog_service only swaps its target and the
    // count of open dialogs survives the swap.
    counted_dialogs_ =
        std::make_unique<counted_dialog_service>(opts_.dialogs ? opts_.dialogs : own_dialogs_.get());
    dialogs_ = counted_dialogs_.get();
    // Pages torn down under a dialog go once it has returned and the code
    // that opened it has finished: from the main event loop.
    dialogs_->on_all_closed = [this] {
        // Starting a zero timer puts the teardown on the event loop, after the code that opened
        // the last dialog has returned.
        if (teardown_pending_) timer_teardown_->start(0);
    };

    QApplication::setApplicationName(QString::fromUtf8(app_title));
    // The title starts marked as disconnected; the tray tooltip copies the title when the window
    // hides.
    setWindowTitle(QString::fromUtf8(app_title) + QStringLiteral("--->([!Disconnected])"));
    setWindowIcon(keyboard_icon());
    // Only a first size; fit_window_to_screen in FormCreate replaces it with one fitted to the
    // screen.
    resize(design_width, design_height);
    setMinimumSize(min_width, min_height);

    // Its interval is set and the timer started in FormCreate.
    timer_detect_hid_device_ = new QTimer(this);
    timer_detect_hid_device_->setObjectName(QStringLiteral("timer_detect_hid_device"));
    connect(timer_detect_hid_device_, &QTimer::timeout, this, &Tmain_form::timer_detect_hid_deviceTimer);
    timer_skin_change_re_conn_device_ = new QTimer(this);
    // The interval is also passed to start() in cb_skin_selectChange; the handler stops the timer,
    // so it fires once per skin change.
    timer_skin_change_re_conn_device_->setInterval(skin_reconnect_ms);
    connect(timer_skin_change_re_conn_device_, &QTimer::timeout, this,
            &Tmain_form::timer_skin_change_re_conn_deviceTimer);
    timer_teardown_ = new QTimer(this);
    // Single shot, so repeated starts while dialogs close still run the teardown once.
    timer_teardown_->setSingleShot(true);
    connect(timer_teardown_, &QTimer::timeout, this, &Tmain_form::teardown_when_dialogs_closed);
    timer_probe_timeout_ = new QTimer(this);
    timer_probe_timeout_->setSingleShot(true);
    connect(timer_probe_timeout_, &QTimer::timeout, this, &Tmain_form::on_probe_timeout);
    records_ = std::make_unique<keyboard_records>();

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    setCentralWidget(central);
    // The title bar must exist before the menu and FormResize, since FormResize positions its
    // children.
    build_title_bar();
    outer->addWidget(title_panel_);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);
    build_menu();
    body->addWidget(menu_panel_);
    build_cards();
    body->addWidget(card_panel_, 1);
    build_tray();
    build_history_shortcuts();
    build_save_parts();
    build_page_note();
    // The demo keyboard is added before FormCreate loads texts and starts detection.
    if (opts_.demo) add_demo_keyboard();

    FormCreate();
}

Tmain_form::~Tmain_form() {
    // Application events stop reaching eventFilter before the members it touches are destroyed.
    qApp->removeEventFilter(this);
    // Does nothing when closeEvent has already run it, because FormClose sets closed_ on its first
    // run.
    FormClose();
    // Nothing of a page runs any more: pages still waiting for a dialog go
    // now, before the window's members they use.
    destroy_pages();
}

// ---------------------------------------------------------------- building

void Tmain_form::build_title_bar() {
    title_panel_ = new QWidget(this);
    title_panel_->setObjectName(QStringLiteral("Panel_Title"));
    title_panel_->setFixedHeight(title_height);
    title_panel_->setAutoFillBackground(true);
    // The window watches the title bar's own resizes (see eventFilter) so its children are placed
    // again.
    title_panel_->installEventFilter(this);

    auto* img = new clickable_label(title_panel_);
    img->setObjectName(QStringLiteral("imgMenu"));
    // Fixed place; FormResize takes its width when sizing the page label.
    img->setGeometry(18, 11, 32, 32);
    img->setCursor(Qt::PointingHandCursor);
    img->on_click = [this] { toggle_menu(); };
    menu_image_ = img;

    activity_indicator_ = new busy_indicator(title_panel_);
    activity_indicator_->setObjectName(QStringLiteral("ai_busy"));
    activity_indicator_->setGeometry(56, 11, 28, 28);

    // Spans most of the title bar and is lowered in FormResize, so it never covers the menu image
    // or indicator.
    page_label_ = new QLabel(title_panel_);
    page_label_->setObjectName(QStringLiteral("Label_currect_page_lable"));
    page_label_->setAlignment(Qt::AlignCenter);
    QFont f = page_label_->font();
    f.setPixelSize(19);
    f.setBold(true);
    page_label_->setFont(f);
    page_label_->setToolTip(QString::fromUtf8(text_page_current_hint));

    skin_combo_ = new QComboBox(title_panel_);
    skin_combo_->setObjectName(QStringLiteral("cb_skin_select"));
    skin_combo_->setMaxVisibleItems(16);
    skin_combo_->setMinimumWidth(170);
    skin_combo_->adjustSize();
    // load_skin_settings blocks this signal while filling the box, so loading never counts as a
    // user's choice.
    connect(skin_combo_, &QComboBox::currentIndexChanged, this, [this] { cb_skin_selectChange(); });

}

void Tmain_form::build_menu() {
    menu_panel_ = new QWidget(this);
    menu_panel_->setObjectName(QStringLiteral("sv1"));
    // Starting width only; fit_menu_width sets the real one from the captions.
    menu_panel_->setFixedWidth(menu_open_width);
    auto* lay = new QVBoxLayout(menu_panel_);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(menu_panel_);
    scroll->setObjectName(QStringLiteral("menu_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // A menu taller than the window scrolls up and down: with the wheel, as
    // Tab moves through it and, while it is open, with a scroll bar (one
    // would eat the compact menu, which only the wheel and Tab scroll).
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    menu_scroll_ = scroll;
    // No parent here; setWidget makes the scroll area its owner.
    nav_menu_ = new nav_menu;
    nav_menu_->setObjectName(QStringLiteral("cat_main_menu"));
    scroll->setWidget(nav_menu_);
    lay->addWidget(scroll);
    // The open menu is as wide as its longest caption (and the scroll bar
    // when it shows), so it never needs to scroll sideways (Tab would
    // otherwise scroll it to the focused entry).
    connect(nav_menu_, &nav_menu::open_width_changed, this, [this] { fit_menu_width(); });
    // The scroll bar appearing or vanishing changes the range, and with it the width the open menu
    // needs.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fit_menu_width(); });

    QList<QAction*> all;
    for (int i = 0; i < nav_action_count; ++i) {
        const nav_action_def& d = nav_actions[i];
        auto* a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setData(d.tag);
        if (d.hint_id >= 0) a->setToolTip(QString::fromUtf8(d.hint));
        // Each action is found again by name in actions_ and by pointer in action_defs_, which
        // run_action uses to reach its guard, card and tag.
        connect(a, &QAction::triggered, this, [this, a] { run_action(a); });
        actions_[a->objectName()] = a;
        action_defs_[a] = &d;
        all << a;
    }
    for (int c = 0; c < nav_category_count; ++c) {
        const nav_category_def& d = nav_categories[c];
        // A category takes a contiguous slice of the actions; mid returns fewer entries when the
        // slice runs past the end of the list.
        const QList<QAction*> members = all.mid(d.first_action, d.action_count);
        for (QAction* a : members)
            a->setIcon(letter_icon(QString::fromUtf8(action_defs_.at(a)->glyph), QColor(d.colour)));
        nav_menu_->add_category(QString::fromUtf8(d.caption), QColor(d.colour), d.expanded, members);
    }
}

void Tmain_form::build_cards() {
    card_panel_ = new QStackedWidget(this);
    card_panel_->setObjectName(QStringLiteral("cp_1"));
    // The order matches the card index constants (c_device_list first, c_driver_cfg last), which
    // index cards_, card_panels_ and the stack alike.
    static const char* const card_names[card_count] = {
        "c_device_list", "c_device_config", "c_flayer_edit", "c_tlayer_edit", "c_bkl_lig_edit",
        "c_bkl_custom_edit", "c_bkl_ws_edit", "c_bkl_indicator_edit", "c_bkl_user_led_edit",
        "c_indicator_edit", "c_music_spectrum", "c_macro_edit", "c_kb_mgr", "c_driver_cfg"};
    // Cards marked true get a scroll box holding an inner panel; the others hold their controls
    // directly.
    static const bool scrolls[card_count] = {false, true, true, true, true, true, true,
                                             true, false, false, true, true, false, false};
    for (int i = 0; i < card_count; ++i) {
        auto* c = new QWidget;
        c->setObjectName(QString::fromLatin1(card_names[i]));
        auto* lay = new QVBoxLayout(c);
        lay->setContentsMargins(0, 0, 0, 0);
        if (scrolls[i]) {
            // The keyboard drawing scrolls at the usual wheel speed; the
            // other pages step by 16 pixels.
            QScrollArea* box = i == c_flayer_edit ? new QScrollArea(c) : new page_scroll_box(c);
            box->setFrameShape(QFrame::NoFrame);
            box->setWidgetResizable(true);
            auto* panel = new QWidget;
            panel->setObjectName(QString::fromLatin1(card_names[i]) + QStringLiteral("_panel"));
            box->setWidget(panel);
            // With the page_scroll_box above, each wheel event moves these pages 16 pixels.
            if (i != c_flayer_edit) box->verticalScrollBar()->setSingleStep(16);
            lay->addWidget(box);
            // Pages put their controls on card_panels_ (the inner panel or the card itself), while
            // cards_ holds the stacked card.
            card_panels_[size_t(i)] = panel;
        } else {
            card_panels_[size_t(i)] = c;
        }
        cards_[size_t(i)] = c;
        card_panel_->addWidget(c);
    }
    build_device_list_card();
    build_driver_cfg_card();
}

void Tmain_form::build_device_list_card() {
    // Its captions and hints are set later, by apply_ui_texts.
    QWidget* c = cards_[c_device_list];
    refresh_button_ = new QPushButton(c);
    refresh_button_->setObjectName(QStringLiteral("BitBtn1"));
    refresh_button_->setGeometry(12, 12, 120, 32);
    connect(refresh_button_, &QPushButton::clicked, this, &Tmain_form::BitBtn1Click);
    read_progress_bar_ = new QProgressBar(c);
    read_progress_bar_->setObjectName(QStringLiteral("dev_cfg_progress_bar"));
    read_progress_bar_->setTextVisible(false);
    // Hidden until a read of the keyboard runs; cb_skin_selectChange treats it being visible as a
    // read in progress.
    read_progress_bar_->hide();
    // The list view calls back on a double click of a keyboard's picture and on a request for the
    // demo keyboard.
    device_list_ = std::make_unique<device_list_view>(
        c, [this](uint32_t i) { device_picture_double_click(i); }, [this] { connect_demo_keyboard(); });
}

void Tmain_form::build_driver_cfg_card() {
    QWidget* c = cards_[c_driver_cfg];
    // build_cards gave every card a QVBoxLayout, so this cast does not return null.
    auto* outer = qobject_cast<QVBoxLayout*>(c->layout());
    outer->setContentsMargins(24, 24, 24, 24);
    // One column of explanations and their controls, not wider than a
    // comfortable line of text.
    auto* column = new QWidget(c);
    column->setMaximumWidth(760);
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    outer->addWidget(column);
    // The stretch keeps the column at the top of the card.
    outer->addStretch(1);
    // Labels wrap their text; apply_ui_texts fills them in the chosen language.
    auto explanation = [column](const char* name) {
        auto* l = new QLabel(column);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        return l;
    };
    language_label_ = explanation("Label38");
    language_combo_ = new QComboBox(column);
    language_combo_->setObjectName(QStringLiteral("cb_lng_select"));
    language_combo_->setMinimumWidth(240);
    auto_connect_label_ = explanation("Label32");
    auto_connect_box_ = new QCheckBox(column);
    auto_connect_box_->setObjectName(QStringLiteral("CheckBox1"));
    close_label_ = explanation("Label39");
    close_to_tray_box_ = new QCheckBox(column);
    close_to_tray_box_->setObjectName(QStringLiteral("CheckBox2"));
    lay->addWidget(language_label_);
    lay->addWidget(language_combo_, 0, Qt::AlignLeft);
    lay->addSpacing(16);
    lay->addWidget(auto_connect_label_);
    lay->addWidget(auto_connect_box_, 0, Qt::AlignLeft);
    lay->addSpacing(16);
    lay->addWidget(close_label_);
    lay->addWidget(close_to_tray_box_, 0, Qt::AlignLeft);

    connect(language_combo_, &QComboBox::currentIndexChanged, this, [this] { cb_lng_selectChange(); });
    // clicked fires only on a user's click, not on setChecked, so loading the setting in
    // load_auto_connect never writes it back.
    connect(auto_connect_box_, &QCheckBox::clicked, this, [this](bool on) {
        if (!settings_.set_auto_connect(on)) settings_not_saved(settings_.path());
    });
    connect(close_to_tray_box_, &QCheckBox::clicked, this, [this](bool on) {
        // The window follows the box at once, even when the setting could not be saved.
        minimise_on_close_ = on;
        if (!settings_.set_minimise_on_close(on)) settings_not_saved(settings_.path());
    });
}

void Tmain_form::build_tray() {
    // The icon stays hidden until hide_to_tray shows it.
    tray_icon_ = new QSystemTrayIcon(windowIcon(), this);
    tray_menu_ = new QMenu(this);
    tray_restore_action_ = tray_menu_->addAction(QString::fromUtf8(text_tray_restore));
    tray_restore_action_->setObjectName(QStringLiteral("N1"));
    tray_exit_action_ = tray_menu_->addAction(QString::fromUtf8(text_tray_exit));
    tray_exit_action_->setObjectName(QStringLiteral("N2"));
    connect(tray_restore_action_, &QAction::triggered, this, &Tmain_form::restore_from_tray);
    connect(tray_exit_action_, &QAction::triggered, this, &Tmain_form::quit_from_tray);
    tray_icon_->setContextMenu(tray_menu_);
    connect(tray_icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A single click on the icon brings the window back; the context menu offers restore and
        // exit.
        if (r == QSystemTrayIcon::Trigger) restore_from_tray();
    });
}

// ---------------------------------------------------------------- start and stop

void Tmain_form::measure_dpi() {
    // Falls back to the primary screen before the window has one; with no screen at all the old
    // values stay.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    dpi_.dpi_x = int(s->logicalDotsPerInchX());
    dpi_.dpi_y = int(s->logicalDotsPerInchY());
    if (dpi_.dpi_x <= 0) dpi_.dpi_x = 96;
    if (dpi_.dpi_y <= 0) dpi_.dpi_y = 96;
    // The scale is relative to 96 dots per inch: 144 gives 1.5, 120 gives 1.25; a screen reporting
    // zero or less counts as 96.
    dpi_.scale = float(dpi_.dpi_x) / 96.0f;
}

void Tmain_form::fit_window_to_screen() {
    // The window keeps its size on a denser screen, but never outgrows the
    // part of the screen it opens on that windows may use (a small laptop
    // screen included); it opens in the middle of that part.
    QSize size = QSize(design_width, design_height) * std::max(1.0f, dpi_.scale) + QSize(menu_widening_, 0);
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) {
        resize(size);
        return;
    }
    // The frame round the window is known once it has been shown.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect room = s->availableGeometry().marginsRemoved(frame);
    // A screen smaller than the minimum lowers the minimum, otherwise the window could not fit.
    setMinimumSize(QSize(min_width, min_height).boundedTo(room.size()));
    size = size.boundedTo(room.size());
    // Centres the rectangle inside the free area.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
}

void Tmain_form::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Only the first show refits; later shows keep whatever size the user chose.
    if (shown_once_) return;
    shown_once_ = true;
    // Now that the frame is known: a window whose frame would stick out of
    // the screen is fitted again.
    const QScreen* s = screen();
    if (s && !s->availableGeometry().contains(frameGeometry())) fit_window_to_screen();
}

void Tmain_form::FormCreate() {
    measure_dpi();
    fit_window_to_screen();
    // The converter is given the program name inside the data folder: "/usr/share/qvk" becomes
    // "/usr/share/qvk/qvk-tools", and a trailing slash is not doubled.
    std::string exe_path = opts_.exe_dir;
    if (!exe_path.empty() && exe_path.back() != '/') exe_path += '/';
    exe_path += "qvk-tools";
    key_code_convert_ = std::make_unique<key_code_convert>(exe_path);
    // Skins first (which also loads auto-connect), then languages, which need key_code_convert_
    // and call apply_ui_texts, then the close setting.
    load_skin_settings();
    load_languages();
    load_close_setting();
    // Set after load_languages, so the device list caption is already in the chosen language.
    page_label_->setText(actions_.at(QStringLiteral("device_list"))->text());
    card_panel_->setCurrentIndex(c_device_list);
    timer_detect_hid_device_->setInterval(timing::detect_interval_ms);
    timer_detect_hid_device_->start();
    // Made after the languages are loaded so its texts come through lng; its refresh request goes
    // to request_battery_update.
    batt_ = std::make_unique<ui_batt_disp>(
        title_panel_, [this](uint32_t id, const char* def) { return lng(id, def); },
        [this] { request_battery_update(); });
    // A first place beside the skin box; FormResize right after puts it 8 pixels to the box's
    // left.
    batt_->picture()->setGeometry(0, skin_combo_->y(), battery_width, skin_combo_->sizeHint().height());
    FormResize();
    batt_->clear();
    if (opts_.start_hidden) {
        if (!hide_to_tray()) {
            // No notification area: a hidden window could never be reached
            // again, so start minimised instead.
            showMinimized();
        }
    }
}

// Reached from closeEvent and from the destructor; closed_ makes the second call return at once.
void Tmain_form::FormClose() {
    if (closed_) return;
    closed_ = true;
    // From here on event() drops link messages and note_busy_changed no longer tells pages of idle
    // links.
    closing_ = true;
    // A dialog a page left open holds the texts; it goes before anything else.
    for (auto& p : pages_)
        if (p) p->close_dialogs();
    // The timers stop before the link, detector and pages below go, so none fires after they are
    // gone.
    timer_detect_hid_device_->stop();
    timer_skin_change_re_conn_device_->stop();
    timer_probe_timeout_->stop();
    disconnect_device();
    probe_link_.reset();
    detector_.reset();
    teardown_pages();
    batt_.reset();
    if (tray_icon_) tray_icon_->hide();
}

void Tmain_form::closeEvent(QCloseEvent* e) {
    // Close-to-tray hides instead of closing unless the tray's exit set quitting_; with no
    // notification area the window is minimised.
    if (!quitting_ && minimise_on_close_) {
        e->ignore();
        if (!hide_to_tray()) showMinimized();
        return;
    }
    // Unsaved edits may veto the close; quitting_ is cleared so a later close from the window
    // again goes to the tray when that setting is on.
    if (!closing_ && !edits_may_go()) {
        quitting_ = false;
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

void Tmain_form::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Minimising hides to the tray only when close-to-tray is off and the window is not already
    // there.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && !minimise_on_close_ && !in_tray_) {
        // Minimising also hides the window behind its tray icon, when there
        // is a notification area to hold it.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop and checks again, so a minimise undone in the meantime does
            // not hide the window.
            if (isMinimized()) hide_to_tray();
        });
    }
}

bool Tmain_form::hide_to_tray() {
    // tray_available below zero asks Qt whether a notification area exists; 1 forces yes and any
    // other value forces no.
    const bool available = opts_.tray_available < 0 ? QSystemTrayIcon::isSystemTrayAvailable()
                                                    : opts_.tray_available == 1;
    if (!available) return false;
    hide();
    // The tooltip copies the title, which carries the connection state.
    tray_icon_->setToolTip(windowTitle());
    tray_icon_->show();
    in_tray_ = true;
    return true;
}

void Tmain_form::restore_from_tray() {
    show();
    tray_icon_->hide();
    in_tray_ = false;
    // show() alone would bring back a window that was hidden while minimised still minimised;
    // showNormal undoes that.
    showNormal();
    raise();
    activateWindow();
}

void Tmain_form::quit_from_tray() {
    // quitting_ makes closeEvent close for real instead of hiding to the tray.
    quitting_ = true;
    close();
}

void Tmain_form::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    FormResize();
}

bool Tmain_form::eventFilter(QObject* watched, QEvent* e) {
    // Every application event passes here; the title bar's resizes also place its children again,
    // and all of them are noted as possible user input.
    taken_over(e); // the application's events pass here first, link messages included
    if (watched == title_panel_ && e->type() == QEvent::Resize) FormResize();
    note_user_input(e);
    // The base class decides, so no event is swallowed here.
    return QMainWindow::eventFilter(watched, e);
}

void Tmain_form::FormResize() {
    // Guards calls that come before build_title_bar has made the panel.
    if (!title_panel_) return;
    QWidget* P = title_panel_;
    QComboBox* C = skin_combo_;
    const int pw = P->width();
    const int ph = title_height;
    const int cw = C->width();
    const int ch = C->sizeHint().height();
    // With a 1241-wide bar, a 170-wide box and a 25-high hint: x = 1241 − 170 − 12 = 1059, y = 24
    // − 12 = 12.
    C->setGeometry(pw - cw - (ph - ch) / 2, ph / 2 - ch / 2, cw, ch);
    // Same numbers with the 32-wide menu image: lw = 1241 − 32 − 170 − 64 = 975 and the label
    // starts at 620 − 487 = 133; too narrow a bar gives width zero.
    const int lw = qMax(0, pw - menu_image_->width() - cw - 64);
    page_label_->setGeometry(pw / 2 - lw / 2, 0, lw, ph);
    // The battery sits at 1059 − 64 − 8 = 987 in that example; before FormCreate makes it there is
    // none to place.
    if (batt_) batt_->picture()->setGeometry(C->x() - battery_width - 8, C->y(), battery_width, ch);
    // The page label sits under the indicator and the menu image.
    page_label_->lower();
}

void Tmain_form::toggle_menu() {
    menu_open_ = !menu_open_;
    nav_menu_->set_compact(!menu_open_);
    fit_menu_width();
}

void Tmain_form::fit_menu_width() {
    // The compact menu never shows a scroll bar; only the wheel and Tab scroll it.
    if (!menu_open_) {
        menu_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        menu_panel_->setFixedWidth(menu_compact_width);
        return;
    }
    menu_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QScrollBar* bar = menu_scroll_->verticalScrollBar();
    // A maximum above zero means the entries are taller than the view, so the bar shows and takes
    // room.
    const int bar_width = bar->maximum() > 0 ? bar->sizeHint().width() : 0;
    // With captions needing 180 pixels and a 15-pixel bar, the menu is 195 wide and the window
    // grows by 45.
    const int width = std::max(menu_open_width, nav_menu_->open_width() + bar_width);
    menu_panel_->setFixedWidth(width);
    widen_for_menu(width - menu_open_width);
}

// A menu wider than its design place (longer entries in another language)
// would take that room from the pages: the window grows by it instead, as
// far as the screen allows, and gives it back when the menu narrows.
void Tmain_form::widen_for_menu(int extra) {
    // Only the difference from the widening already applied is added: going from 45 back to 0
    // shrinks the window by 45.
    const int change = extra - menu_widening_;
    if (change == 0) return;
    // Stored even when the screen caps the growth, so fit_window_to_screen adds the full widening
    // later.
    menu_widening_ = extra;
    int w = width() + change;
    if (const QScreen* s = screen()) {
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        w = std::min(w, s->availableGeometry().width() - frame.left() - frame.right());
    }
    // Never below the window's minimum width.
    resize(std::max(w, minimumWidth()), height());
}

QWidget* Tmain_form::card(int index) const {
    // An index outside the cards gives null rather than reading past the array.
    return index >= 0 && index < card_count ? cards_[size_t(index)] : nullptr;
}

QWidget* Tmain_form::page_panel(int index) const {
    return index >= 0 && index < card_count ? card_panels_[size_t(index)] : nullptr;
}

// ---------------------------------------------------------------- busy state

void Tmain_form::set_task_busy(bool on) {
    update_busy_colour();
    // A task takes over from any reply being awaited: its timer stops and awaiting_reply_ is
    // cleared.
    if (reply_timer_) reply_timer_->stop();
    task_busy_ = on;
    awaiting_reply_ = 0;
    if (on)
        activity_indicator_->start();
    else
        activity_indicator_->stop();
    note_busy_changed();
}

void Tmain_form::note_busy_changed() {
    // Several changes in one pass of the event loop post a single call; busy states post none.
    if (is_busy() || idle_note_pending_) return;
    idle_note_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        idle_note_pending_ = false;
        // Checked again when the call runs, as the state may have changed since it was posted.
        if (is_busy() || !active_link_ || !initial_read_.finished || closing_) return;
        for (auto& page : pages_)
            if (page && !is_busy()) page->link_idle();
    });
}

void Tmain_form::set_busy(int mode, uint8_t awaiting) {
    update_busy_colour();
    // While a task runs, only the colour follows; the indicator and awaited reply belong to the
    // task.
    if (task_busy_) return;
    switch (mode) {
    // Mode 2 starts waiting for a reply of kind awaiting; mode 1 stops everything at once; mode 0
    // stops the indicator only when no reply is awaited; other modes just renotify.
    case 2:
        activity_indicator_->start();
        awaiting_reply_ = awaiting;
        break;
    case 1:
        awaiting_reply_ = 0;
        activity_indicator_->stop();
        if (reply_timer_) reply_timer_->stop();
        break;
    case 0:
        if (awaiting_reply_ == 0) activity_indicator_->stop();
        break;
    default: break;
    }
    note_busy_changed();
}

// Busy if a task runs, the indicator turns (a reply is awaited) or a save check is under way.
bool Tmain_form::is_busy() const { return task_busy_ || activity_indicator_->animating() || save_check_; }

void Tmain_form::update_busy_colour() {
    // Each skin picks black or white for the indicator so it shows on its title bar.
    activity_indicator_->set_colour(busy_indicator_black(skin_combo_->currentIndex()) ? Qt::black : Qt::white);
}

// ---------------------------------------------------------------- navigation

QAction* Tmain_form::action(const QString& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QString Tmain_form::current_page_label() const { return page_title(); }

int Tmain_form::current_card() const { return card_panel_->currentIndex(); }

bool Tmain_form::guard_passes(page_guard g) const {
    // A null link fails every guard but always.
    const hidconnect* link = active_link_.get();
    switch (g) {
    case page_guard::always: return true;
    // Any link that is not the kind_rf_boot kind, while nothing is busy.
    case page_guard::device_config: return link && !is_busy() && link->get_kind() != kind_rf_boot;
    case page_guard::keyboard_page:
        return link && link->is_running() && is_keyboard_kind(link->get_kind()) && !is_task_busy() && !is_busy();
    case page_guard::lighting_page:
        // A lighting page also needs the lighting record to have been received.
        return guard_passes(page_guard::keyboard_page) &&
               records_->sources.received(record_ref::of(record_kind::lighting));
    case page_guard::device_manager:
        // Any running link of a kind other than kind_none, with no task or other work under way.
        return link && link->is_running() && link->get_kind() != kind_none && !is_task_busy() && !is_busy();
    }
    return false;
}

void Tmain_form::run_action(QAction* a) {
    auto it = action_defs_.find(a);
    // Actions that are not menu entries are ignored.
    if (it == action_defs_.end()) return;
    const nav_action_def& d = *it->second;
    if (!guard_passes(d.guard)) {
        // A lighting page stays locked while the lighting record is unread;
        // the user may read it again from here.
        if (d.guard == page_guard::lighting_page && guard_passes(page_guard::keyboard_page))
            ask_lighting_read_again();
        else
            explain_refused_page(d.guard);
        return;
    }
    // Choosing the settings page while it is shown does nothing, not even renaming controls.
    if (d.card == c_driver_cfg && card_panel_->currentIndex() == c_driver_cfg) return;
    show_page(a, d.card);
    // Cards with a page object open it with the entry's tag; others only show.
    if (keyboard_page* p = ensure_page(d.card)) p->open(d.tag);
    // What the page built as it opened gets its names.
    name_controls(card_panel_->currentWidget());
}

void Tmain_form::show_page(QAction* a, int card) {
    page_label_->setText(a->text());
    card_panel_->setCurrentIndex(card);
    refresh_marks_soon();
}

// ---------------------------------------------------------------- texts and settings

QString Tmain_form::lng(uint32_t id, const char* default_text) const {
    // Before FormCreate makes the converter, the built-in text is used.
    if (!key_code_convert_) return QString::fromUtf8(default_text);
    return QString::fromStdString(key_code_convert_->get_lng_text(id, default_text));
}

void Tmain_form::apply_ui_texts() {
    for (int i = 0; i < nav_action_count; ++i) {
        const nav_action_def& d = nav_actions[i];
        QAction* a = actions_.at(QString::fromLatin1(d.name));
        // Judged before the caption changes, while the page label still holds the old text.
        const bool showing = page_title() == a->text() && card_panel_->currentIndex() == d.card;
        a->setText(lng(d.caption_id, d.caption));
        if (d.hint_id >= 0) a->setToolTip(lng(uint32_t(d.hint_id), d.hint));
        if (showing) page_label_->setText(a->text());
    }
    for (int c = 0; c < nav_category_count; ++c)
        nav_menu_->set_category_caption(c, lng(nav_categories[c].caption_id, nav_categories[c].caption));
    // The menu icons carry a sign of their entry in the language shown.
    for (int c = 0; c < nav_category_count; ++c) {
        const nav_category_def& d = nav_categories[c];
        for (int i = d.first_action; i < d.first_action + d.action_count; ++i) {
            const nav_action_def& a = nav_actions[i];
            // Entries with glyph_id 0 keep the icon made in build_menu.
            if (a.glyph_id != 0)
                actions_.at(QString::fromLatin1(a.name))->setIcon(letter_icon(lng(a.glyph_id, a.glyph), QColor(d.colour)));
        }
    }
    page_label_->setToolTip(lng(txt::page_label_hint, text_page_current_hint));

    menu_image_->setToolTip(lng(txt::menu_image_hint, text_menu_image_hint));
    // A picture Tab reaches: screen readers say what it does.
    menu_image_->setAccessibleName(menu_image_->toolTip());
    skin_combo_->setToolTip(lng(txt::skin_box_hint, text_skin_box_hint));
    refresh_button_->setText(lng(txt::refresh_caption, text_refresh_caption));
    refresh_button_->setToolTip(lng(txt::refresh_hint, text_refresh_hint));
    fit_caption(refresh_button_);
    apply_device_list_texts();

    // Long explanations also carry their text as hint, so that a cut-off
    // line can still be read.
    auto explain = [this](QLabel* l, uint32_t id, const char* def) {
        l->setText(lng(id, def));
        l->setToolTip(l->text());
    };
    explain(language_label_, txt::language_label, text_language_label);
    explain(auto_connect_label_, txt::auto_connect_label, text_auto_connect_label);
    auto_connect_box_->setText(lng(txt::auto_connect_box, text_auto_connect_box));
    explain(close_label_, txt::close_label, text_close_label);
    close_to_tray_box_->setText(lng(txt::close_box, text_close_box));
    tray_restore_action_->setText(lng(txt::tray_restore, text_tray_restore));
    tray_exit_action_->setText(lng(txt::tray_exit, text_tray_exit));
    if (batt_) batt_->redraw();
    for (auto& p : pages_)
        if (p) p->apply_texts();
    for (uint32_t i = 0; i < device_list_view::max_entries; ++i)
        if (device_list_->shown_kind(i) != 0) draw_entry(i, device_list_->shown_connected(i));
    name_controls(this);
}

void Tmain_form::load_skin_settings() {
    {
        // Filling and setting the box must not reach cb_skin_selectChange, which would store the
        // choice and reconnect.
        const QSignalBlocker block(skin_combo_);
        skin_combo_->clear();
        skin_combo_->addItems(skin_names());
        int id = settings_.skin_id();
        // A stored index outside the list falls back to the first skin.
        if (id < 0 || id >= skin_combo_->count()) id = 0;
        skin_combo_->setCurrentIndex(id);
    }
    // Called directly because the blocked box sent no change signal.
    restyle(skin_combo_->currentIndex());
    load_auto_connect();
}

void Tmain_form::restyle(int skin) {
    // Remembered so cb_skin_selectChange can put the box back when the change is refused.
    shown_skin_ = skin;
    apply_skin(skin);
    const skin_colours colours = skin_colours_of(skin);
    nav_menu_->set_colours(colours);
    QPalette pal = title_panel_->palette();
    pal.setColor(QPalette::Window, colours.title);
    // The title's text colour is the busy indicator's, so the page label,
    // the menu image and the indicator all show on the skin's title bar.
    const QColor ink = colours.title_text;
    pal.setColor(QPalette::WindowText, ink);
    title_panel_->setPalette(pal);
    menu_image_->setPixmap(menu_picture(32, ink));
    page_label_->setPalette(pal);
    update_busy_colour();
}

void Tmain_form::load_auto_connect() { auto_connect_box_->setChecked(settings_.auto_connect()); }

void Tmain_form::load_close_setting() {
    minimise_on_close_ = settings_.minimise_on_close();
    close_to_tray_box_->setChecked(minimise_on_close_);
}

void Tmain_form::load_languages() {
    key_code_convert& k = *key_code_convert_;
    std::vector<std::string> names;
    for (int i = 0; i < k.language_count(); ++i) names.push_back(k.language_name(i));
    // Until the user picks a language, the tool speaks the system's.
    k.select_language(settings_.language_chosen()
                          ? settings_.language()
                          : first_start_language(QLocale::system().name().toStdString(), names));
    {
        const QSignalBlocker block(language_combo_);
        language_combo_->clear();
        for (int i = 0; i < k.language_count(); ++i)
            language_combo_->addItem(QString::fromStdString(k.language_name(i)));
        language_combo_->setCurrentIndex(
            language_combo_->findText(QString::fromStdString(k.language_name(k.selected_language()))));
        // A negative selection leaves the box without a current entry.
        if (k.selected_language() < 0) language_combo_->setCurrentIndex(-1);
    }
    k.load_language(k.selected_language());
    apply_ui_texts();
}

void Tmain_form::cb_lng_selectChange() {
    key_code_convert& k = *key_code_convert_;
    const int index = language_combo_->currentIndex();
    // Choosing the language already selected neither saves nor reloads.
    if (index == k.selected_language()) return;
    k.select_language(index);
    const bool saved = settings_.set_language(index);
    k.load_language(k.selected_language());
    apply_ui_texts();
    // The failure is reported after the texts change, so it reads in the new language.
    if (!saved) settings_not_saved(settings_.path());
}

void Tmain_form::settings_not_saved(const std::string& path) {
    // Once per file: every later change to it would fail the same way.
    if (!unsaved_settings_told_.insert(path).second) return;
    dialogs_->show_message(QString::fromStdString(
        format_template(lng(txt::settings_not_saved, text_settings_not_saved).toStdString(), {path})));
}

void Tmain_form::cb_skin_selectChange() {
    const int index = skin_combo_->currentIndex();
    const bool reading = read_progress_bar_->isVisible();
    // The reconnection reads the keyboard again over the tool's copy.
    if (active_link_ && !is_busy() && !reading && !edits_may_go()) {
        const QSignalBlocker block(skin_combo_);
        skin_combo_->setCurrentIndex(shown_skin_);
        return;
    }
    // Stored before the branches below, whichever of them runs.
    if (!settings_.set_skin_id(index)) settings_not_saved(settings_.path());
    if (!active_link_ && !is_busy() && !reading) {
        restyle(index);
        return;
    }
    if (is_busy() || reading) {
        dialogs_->show_message(lng(txt::skin_busy, text_skin_busy));
        return;
    }
    // Reconnects to the same keyboard after the wait, with the new look already applied.
    reconnect_pending_ = true;
    reconnect_index_ = current_index_;
    disconnect_device();
    restyle(index);
    timer_skin_change_re_conn_device_->start(skin_reconnect_ms);
}

void Tmain_form::timer_skin_change_re_conn_deviceTimer() {
    timer_skin_change_re_conn_device_->stop();
    // A true result from connect_device counts as a failed reconnection and is reported.
    if (reconnect_pending_ && connect_device(reconnect_index_))
        dialogs_->show_message(lng(txt::reconnect_failed, text_reconnect_failed));
    reconnect_pending_ = false;
}

// A null service returns the wrapper to the window's own dialogs.
void Tmain_form::set_dialog_service(dialog_service* d) { dialogs_->set_target(d ? d : own_dialogs_.get()); }

QLabel* Tmain_form::battery_image() const { return batt_ ? batt_->picture() : nullptr; }

bool Tmain_form::event(QEvent* e) {
    taken_over(e); // link messages come from the link threads
    const int type = int(e->type());
    // Types from report_queued to device_info are the link messages, posted by qt_link_sink as
    // link_event; other events go to the base class.
    if (type >= int(msg::report_queued) && type <= int(msg::device_info)) {
        auto* m = static_cast<link_event*>(e);
        // Consumed but not handled once FormClose has started, since the link and pages may be
        // gone.
        if (closing_) return true; // the window is going away: link news is ignored
        switch (uint32_t(type)) {
        case msg::report_queued: on_report_queued(); break;
        case msg::send_done: on_send_done(m->wparam); break;
        case msg::send_progress: on_send_progress(m->lparam); break;
        case msg::link_lost: on_link_lost(uint32_t(m->wparam)); break;
        case msg::device_info: on_device_info(uint32_t(m->wparam)); break;
        default: break;
        }
        return true;
    }
    return QMainWindow::event(e);
}

} // namespace qvk
