/*
 * Builds the device settings page from the `setting_rows` table, fills its controls from the
 * keyboard's records in `host().records()`, and turns user actions back into record edits and
 * commands. Key-scan values are edited into their record as boxes change, or taken by an apply
 * button, and then sent whole. The trigger mode is also edited into its record as the box changes
 * and is sent by its apply button. Each Bluetooth value is sent as its own command. The MAC table
 * is edited entry by entry through a modal dialog on double click and written on Submit. `build`
 * must run before `apply_texts` and the fill methods, because they reach the widgets through the
 * member pointers it sets. `fill_bluetooth_settings` does nothing until a Bluetooth record has
 * arrived (`ble_read_`).
 */
#include "maint/device_settings_page.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "common/text_codec.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "link/link_kind.h"
#include "maint/dev_cfg_modify_ble_mac_addr.h"
#include "maint/device_settings.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"

namespace qvk {

namespace {

namespace scan = settings::scan;
namespace ble = settings::ble;

// A text with its ID and built-in default.
struct text_def {
    // Passed with `default_text` to `host().lng` wherever the text is shown.
    uint32_t id;
    const char* default_text;
};

// A label and its text; the long explanations also carry their text as hint.
struct label_def {
    // Used both to create the label and later to find it again with `findChild` in `apply_texts`,
    // so each name must be unique under the page's root widget.
    const char* object_name;
    text_def text;
};

// The MAC table's texts (the rows of the page are in setting_rows below).
const label_def mac_labels[] = {
    {"Label14", {75, "蓝牙MAC地址管理（注意：仅USB模式下可配置，蓝牙模式下只能查看）"}},
    {"Label15",
     {76, "注意：除非碰到MAC地址冲突，否则请不要修改MAC地址！已配对的蓝牙MAC地址如果被修改，则必须复位键盘的配对信息，否则无法正常工作；"
          "同时配对的主机也需要取消配对，并重新配对。"}},
};
// Caption of the MAC table's Submit button.
constexpr text_def text_mac_submit{79, "保存到键盘"};

// The same two hints are set on every own-address box and every host-address box of the MAC table.
constexpr uint32_t txt_mac_hint = 77;
const char* const text_mac_hint = "当前链接使用的MAC地址，双击修改地址";
constexpr uint32_t txt_host_mac_hint = 78;
const char* const text_host_mac_hint = "如果已经绑定主机，这里显示已绑定的主机的MAC地址，否则为全0";
// The trigger modes, in the order of their values.
const text_def trigger_mode_items[] = {{5001, "先消抖，再触发"}, {5002, "先触发，再消抖"}};
// The payload length from `make_name_payload` is appended to this message.
constexpr uint32_t txt_name_too_long = 336;
const char* const text_name_too_long = "设备名字过长！请缩减在24个字符内，当前长度：";
constexpr uint32_t txt_name_too_short = 337;
const char* const text_name_too_short = "设备名字过短！请设置字符数量在1-24个字符之间！";
constexpr uint32_t txt_sleep_wrong = 338;
const char* const text_sleep_wrong = "主控休眠时间设置错误！设置范围在1-60秒之间。";
constexpr uint32_t txt_warning = 318;
const char* const text_warning = "警告";
// Asked only when the current link is Bluetooth, before the connection slot is switched.
constexpr uint32_t txt_slot_switch = 150;
const char* const text_slot_switch =
    "如果切换连接通道，则蓝牙连接会断开，并启用新的连接通道，仍然要继续吗？";

// Key-scan apply buttons by Tag: debounce, hold-key, multi-tap, sleep.
constexpr int tag_debounce = 0;
// Stored as the "Tag" property of the apply buttons and passed to `scan_apply`. Only `tag_sleep`
// selects the typed-sleep path there; the other tags all take the boxes as they are.
constexpr int tag_hold = 1;
constexpr int tag_multi_tap = 2;
constexpr int tag_sleep = 3;
// Widths of the text boxes at scale 1.
constexpr int name_box_min_width = 240;
// Both widths are multiplied by `host().scale()`. The name box gets a minimum width and the sleep
// box a maximum.
constexpr int sleep_box_max_width = 80;
// The transmit power sent for items without a value of their own.
constexpr int8_t tx_power_fallback = 2;
// Index selected in the transmit power box when `settings::tx_power_index` finds no item for the
// keyboard's value.
constexpr size_t tx_power_fallback_index = 3;
// Each MAC box is at least 20 average character widths wide, from the box's own font metrics.
constexpr int mac_box_chars = 20;

// Selects the item whose text is `text` without counting as a user change;
// false when there is none.
bool select_text(QComboBox* box, const QString& text) {
    // `findText` matches the whole text and returns -1 when no item has it.
    const int i = box->findText(text);
    if (i < 0) return false;
    // Blocks signals until the function returns, so the `currentIndexChanged` handlers that edit
    // records do not run for a selection made by code.
    const QSignalBlocker block(box);
    box->setCurrentIndex(i);
    return true;
}

// Like `select_text`, but by index and without any check of the index.
void select_index(QComboBox* box, int i) {
    const QSignalBlocker block(box);
    box->setCurrentIndex(i);
}

// Inclusive range. For example, numbers(0, 3) gives "0", "1", "2", "3"; first > last gives an
// empty list.
QStringList numbers(int first, int last) {
    QStringList out;
    for (int i = first; i <= last; ++i) out << QString::number(i);
    return out;
}

// Items keep the order of `settings::time_list()`, so an item's text, not its index, carries the
// value.
QStringList time_items() {
    QStringList out;
    for (uint16_t ms : settings::time_list()) out << QString::number(ms);
    return out;
}

// The number an item shows (fallback when it does not parse).
int item_number(const QComboBox* box, int index, int fallback) {
    // For example, an item "200" gives 200. Index -1 yields an empty text, which does not parse,
    // so the fallback is returned.
    bool ok = false;
    const int v = box->itemText(index).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

// Order matters: `build` creates the widgets, `apply_texts` looks them up, and the fills then show
// the records.
device_settings_page::device_settings_page(page_host& host, QWidget* panel) : keyboard_page(host), panel_(panel) {
    build();
    apply_texts();
    // The name comes from the host's connected device, not from a record, so there is nothing for
    // it in the fill methods.
    edit_dev_cfg_set_name_->setText(host.connected_device_name());
    fill_scan_settings();
    fill_trigger_mode();
    // A bootloader has no settings to read: its controls are off at once.
    // A keyboard's are set when the read after connecting has ended.
    if (is_bootloader_kind(host.link_kind()) || host.initial_read_finished()) apply_kind_rules(false);
}

// Deleting the root widget also deletes all its child controls, which were all created with it as
// parent.
device_settings_page::~device_settings_page() {
    delete root_.data();
}

// ---------------------------------------------------------------- building

// One row of the page: its labels, the control under them with its apply
// button, and the record field the control shows.
struct device_settings_page::row_def {
    // `combo` makes a `QComboBox`. `text` and `digits` make a `QLineEdit`, and `digits` adds a
    // validator and a maximum width.
    enum class control { combo, text, digits };
    // Chooses which enable list the row's widgets join; `apply_kind_rules` switches those lists on
    // or off together.
    enum class group { name_and_scan, ble };
    group in;
    // Labels above the control (object_name nullptr: no more).
    std::array<label_def, 3> labels;
    control kind;
    const char* control_name;
    // Only the member matching `kind` is used: `combo` for combo rows, `line` for the others. The
    // other is nullptr in the table.
    QComboBox* device_settings_page::*combo;
    QLineEdit* device_settings_page::*line;
    // A text box's hint (id 0: none) and its width at scale 1: the least
    // for a text, the most for digits.
    text_def hint;
    // Unused (0) for combo rows.
    int width;
    // A combo's items: numbers, or texts in the order of their values.
    QStringList (*numbers)();
    // Used only when `numbers` is nullptr. `build` adds one empty item per entry, and
    // `apply_texts` fills in their texts, so the item index equals the value.
    std::span<const text_def> item_texts;
    // What the control shows until the keyboard's value arrives (nullptr:
    // its first item).
    const char* shown_first;
    // The record field the control shows (none for the keyboard's name),
    // and what a combo shows for a value it does not offer.
    std::optional<record_kind> record;
    // Offset into the record. Scan rows read and write it as a 16-bit value via
    // `get_u16`/`set_u16`, while the trigger row writes the chosen index as one byte.
    size_t field;
    // Also the value `take_scan_boxes` uses when a time box has no parsable selection.
    uint16_t fallback;
    // A user's choice edits the record at once, one action to undo;
    // otherwise the apply button takes it.
    bool edits_on_change;
    const char* apply_name;
    text_def apply_text;
    QPushButton* device_settings_page::*apply_button;
    // Only key-scan rows have one; it tells `scan_apply` which button was pressed.
    int tag; // the apply button's Tag (-1: none)
    // Non-capturing lambdas in the table convert to this function pointer, and each forwards to
    // one member of the page.
    void (*apply)(device_settings_page& page, int tag);
};

// The array is static, so the span, and the `&r` references captured by the signal handlers in
// `build`, stay valid for as long as the program runs.
std::span<const device_settings_page::row_def> device_settings_page::setting_rows() {
    using row = row_def;
    using c = row::control;
    using g = row::group;
    // Ends a row's label list: `build` and `apply_texts` stop at the first label whose
    // `object_name` is nullptr.
    constexpr label_def none{nullptr, {0, nullptr}};
    constexpr text_def no_hint{0, nullptr};
    // Rows appear on the page in this order. Only the debounce, trigger mode, hold and multi-tap
    // rows edit their record as their box changes; the rest wait for their button.
    static const row rows[] = {
        {g::name_and_scan,
         {{{"Label1", {51, "设置键盘的名字（注意：名字长度不能为0个字符，不能超过24个字符）"}}, none, none}},
         c::text, "edit_dev_cfg_set_name", nullptr, &device_settings_page::edit_dev_cfg_set_name_,
         {53, "输入设备的名字，字符数量最多24个(英文字符计算，其他语言一个字是2个字符)"}, name_box_min_width, nullptr, {},
         nullptr, std::nullopt, 0, 0, false,
         "dev_cfg_set_dev_name_apply_button", {52, "应用"}, &device_settings_page::dev_cfg_set_dev_name_apply_button_,
         -1, [](device_settings_page& p, int) { p.name_apply(); }},
        {g::name_and_scan,
         {{{"Label8", {54, "键盘扫描参数配置（注意：[应用]后会立即生效）"}},
           {"Label2", {55, "按键消抖的时间：毫秒；建议在5-20之间合适，越小响应越快，但是越容易连击，默认值是16毫秒"}},
           none}},
         c::combo, "cb_dev_cfg_debounce_time", &device_settings_page::cb_dev_cfg_debounce_time_, nullptr, no_hint, 0,
         [] { return numbers(1, int(scan::debounce_max)); }, {}, "1",
         record_kind::scan_params, scan::off_debounce, scan::debounce_fallback, true,
         "dev_cfg_set_keyscan_matrix_cfg", {56, "应用"}, &device_settings_page::dev_cfg_set_keyscan_matrix_cfg_,
         tag_debounce, [](device_settings_page& p, int tag) { p.scan_apply(tag); }},
        {g::name_and_scan,
         {{{"Label40", {5000, "触发模式：设置键盘的触发模式，可选择是先消抖再触发，或者先触发后消抖"}}, none, none}},
         c::combo, "cb_kb_matrix_scan_trig_mode_select", &device_settings_page::cb_kb_matrix_scan_trig_mode_select_,
         nullptr, no_hint, 0, nullptr, trigger_mode_items, nullptr,
         record_kind::trigger_mode, settings::trigger::off_mode, 0, true,
         "cb_kb_matrix_scan_trig_mode_select_append", {5003, "应用"},
         &device_settings_page::cb_kb_matrix_scan_trig_mode_select_append_, -1,
         [](device_settings_page& p, int) { p.trigger_mode_apply(); }},
        {g::name_and_scan,
         {{{"Label3",
            {57, "按下保持键的触发时间：毫秒；在这个时间内释放按键，则不触发，超过这个时间则触发按下事件，释放后触发释放事件，默认值是200毫秒"}},
           none, none}},
         c::combo, "cb_dev_cfg_hd_key_trig_time", &device_settings_page::cb_dev_cfg_hd_key_trig_time_, nullptr,
         no_hint, 0, time_items, {}, "200",
         record_kind::scan_params, scan::off_hold_trigger, scan::time_fallback, true,
         "Button3", {58, "应用"}, &device_settings_page::hold_time_apply_button_, tag_hold,
         [](device_settings_page& p, int tag) { p.scan_apply(tag); }},
        {g::name_and_scan,
         {{{"Label6", {59, "连续按键检测超时时间：毫秒；当释放一个按键的时候，经过这个时间，则统计的按键次数归零，重新统计击键次数"}},
           {"Label7", {60, "注意：触发层的连击键使用本设置，在规定的时间内连续按键将统计按键次数，并触发对应的功能，默认值是200毫秒"}},
           none}},
         c::combo, "cb_dev_cfg_nhit_time", &device_settings_page::cb_dev_cfg_nhit_time_, nullptr, no_hint, 0,
         time_items, {}, "200",
         record_kind::scan_params, scan::off_multi_tap, scan::time_fallback, true,
         "Button5", {61, "应用"}, &device_settings_page::multi_tap_time_apply_button_, tag_multi_tap,
         [](device_settings_page& p, int tag) { p.scan_apply(tag); }},
        {g::name_and_scan,
         {{{"Label4", {62, "主控休眠时间：秒；当没有任何操作的时候，主控等待设定的时间后进入休眠状态，以便节约电能，蓝牙连接并不会断开"}},
           {"Label5", {63, "注意：蓝牙模式有效！时间越短，越省电，但主控休眠和唤醒越频繁，默认值是2秒"}},
           none}},
         c::digits, "edit_dev_cfg_sys_delay_sleep_time", nullptr, &device_settings_page::edit_dev_cfg_sys_delay_sleep_time_,
         {65, "输入数字，范围在1-60之间，单位是秒"}, sleep_box_max_width, nullptr, {}, "2",
         record_kind::scan_params, scan::off_sleep, scan::sleep_fallback, false,
         "Button4", {64, "应用"}, &device_settings_page::sleep_time_apply_button_, tag_sleep,
         [](device_settings_page& p, int tag) { p.scan_apply(tag); }},
        {g::ble,
         {{{"Label9", {66, "蓝牙参数配置"}},
           {"Label10",
            {67, "当前使用的主机连接：蓝牙最多可创建8个主机的连接，每个连接对应一台主机，连接编号从0-7，这里[显示/配置]当前使用的连接"}},
           {"Label11",
            {68, "注意：只能将一个连接配对到一个主机，多个连接配对相同的主机将导致错误，蓝牙将无法工作，只能恢复蓝牙默认值！"}}}},
         c::combo, "dev_cfg_ble_use_conn_id", &device_settings_page::dev_cfg_ble_use_conn_id_, nullptr, no_hint, 0,
         [] { return numbers(0, int(ble::slot_max)); }, {}, nullptr,
         record_kind::ble_params, ble::off_slot, 0, false,
         "Button1", {69, "确定"}, &device_settings_page::ble_slot_apply_button_, -1,
         [](device_settings_page& p, int) { p.ble_slot_apply(); }},
        {g::ble,
         {{{"Label12",
            {70, "蓝牙模式休眠的时间：在蓝牙模式时，在设定的时间内，没有操作键盘，键盘将进入深度休眠状态，蓝牙连接会断开，直到再次唤醒才会连接"}},
           {"Label13",
            {71, "注意：设置为0，蓝牙将不会休眠（不推荐）；其他值为对应的时间，单位是分钟，可设置范围为1-30分钟，默认值是5分钟"}},
           none}},
         c::combo, "dev_cfg_ble_sleep_time", &device_settings_page::dev_cfg_ble_sleep_time_, nullptr, no_hint, 0,
         [] { return numbers(0, int(ble::sleep_minutes_max)); }, {}, "5",
         record_kind::ble_params, ble::off_sleep_on, 0, false,
         "Button2", {72, "确定"}, &device_settings_page::ble_sleep_apply_button_, -1,
         [](device_settings_page& p, int) { p.ble_sleep_apply(); }},
        {g::ble,
         {{{"Label34",
            {73, "蓝牙信号发射强度：信号强度越高，越费电，但穿透能力越强，在保证正常使用的情况下，尽量使用更低的强度值，以节约电量"}},
           none, none}},
         c::combo, "dev_cfg_ble_tx_power", &device_settings_page::dev_cfg_ble_tx_power_, nullptr, no_hint, 0,
         [] {
             // Item order follows `settings::tx_power_items`, so a box index is an index into that
             // list, as `ble_power_apply` and `fill_bluetooth_settings` rely on.
             QStringList out;
             for (int8_t dbm : settings::tx_power_items) out << QString::number(dbm);
             return out;
         },
         {}, "0",
         record_kind::ble_params, ble::off_tx_power, 0, false,
         "Button6", {74, "确定"}, &device_settings_page::ble_tx_power_apply_button_, -1,
         [](device_settings_page& p, int) { p.ble_power_apply(); }},
    };
    // Converts the static array to a span of its nine rows.
    return rows;
}

// Only creates the label under `root_`; the caller puts it in a layout and an enable group.
QLabel* device_settings_page::add_label(const char* object_name) {
    auto* l = new QLabel(root_);
    l->setObjectName(QString::fromLatin1(object_name));
    l->setWordWrap(true);
    return l;
}

// Parented to `root_` like the labels; placing and connecting the button is left to the caller.
QPushButton* device_settings_page::add_button(const char* object_name) {
    auto* b = new QPushButton(root_);
    b->setObjectName(QString::fromLatin1(object_name));
    return b;
}

// Creates every control under one root widget in `panel_`. Member pointers from the row table
// store each control, and each control joins the enable group of its row.
void device_settings_page::build() {
    root_ = new QWidget(panel_);
    root_->setObjectName(QStringLiteral("ScrollBox_device_config"));
    // The panel may come without a layout; a vertical one is created so the root can be added.
    if (!panel_->layout()) new QVBoxLayout(panel_);
    panel_->layout()->addWidget(root_);
    auto* lay = new QVBoxLayout(root_);
    // 12 pixels at scale 1; at scale 1.5 this gives 18.
    const int margin = int(12.0f * host().scale());
    lay->setContentsMargins(margin, margin, margin, margin);

    // One line: a control and its apply button, left-aligned.
    auto line = [&](QWidget* control, QPushButton* apply) {
        auto* h = new QHBoxLayout;
        h->addWidget(control);
        if (apply) h->addWidget(apply);
        h->addStretch();
        lay->addLayout(h);
    };

    for (const row_def& r : setting_rows()) {
        // Labels, control and apply button of the row all join the same group.
        std::vector<QWidget*>& group = r.in == row_def::group::ble ? ble_group_ : name_and_scan_group_;
        for (const label_def& l : r.labels) {
            if (!l.object_name) break;
            QLabel* label = add_label(l.object_name);
            lay->addWidget(label);
            group.push_back(label);
        }
        QWidget* control = nullptr;
        if (r.kind == row_def::control::combo) {
            auto* box = new QComboBox(root_);
            // Number rows get their items now; text rows get empty placeholders whose texts
            // `apply_texts` sets.
            if (r.numbers)
                box->addItems(r.numbers());
            else
                for (size_t i = 0; i < r.item_texts.size(); ++i) box->addItem(QString());
            this->*r.combo = box;
            control = box;
        } else {
            auto* box = new QLineEdit(root_);
            if (r.kind == row_def::control::digits) {
                // Accepts only digits, and also the empty text; the range itself is checked in
                // `scan_apply`.
                box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
                box->setMaximumWidth(int(float(r.width) * host().scale()));
            } else {
                box->setMinimumWidth(int(float(r.width) * host().scale()));
            }
            this->*r.line = box;
            control = box;
        }
        control->setObjectName(QString::fromLatin1(r.control_name));
        QPushButton* apply = add_button(r.apply_name);
        this->*r.apply_button = apply;
        if (r.tag >= 0) apply->setProperty("Tag", r.tag);
        // `&r` points into the static row table, so the reference is still valid when the button
        // is clicked later.
        QObject::connect(apply, &QPushButton::clicked, root_, [this, &r] { r.apply(*this, r.tag); });
        group.insert(group.end(), {control, apply});
        line(control, apply);
    }

    // MAC addresses.
    for (const label_def& l : mac_labels) {
        QLabel* label = add_label(l.object_name);
        lay->addWidget(label);
        mac_group_.push_back(label);
    }
    // One grid row per connection entry: its number, the keyboard's own address, and the bound
    // host's address. Column 3 stretches so the boxes stay left.
    auto* grid = new QGridLayout;
    for (unsigned k = 0; k < ble::entry_count; ++k) {
        auto make_box = [&](const QString& name) {
            auto* e = new QLineEdit(root_);
            e->setObjectName(name);
            // Never typed into: own addresses change only through the dialog opened by a double
            // click.
            e->setReadOnly(true);
            // The entry number is kept as the box's "Tag" property.
            e->setProperty("Tag", int(k));
            e->setMinimumWidth(e->fontMetrics().averageCharWidth() * mac_box_chars);
            mac_group_.push_back(e);
            return e;
        };
        dev_cfg_mac_[k] = make_box(QStringLiteral("dev_cfg_mac%1").arg(k));
        // Only the own-address boxes get the filter, so double clicking a host address does
        // nothing.
        dev_cfg_mac_[k]->installEventFilter(this);
        dev_cfg_host_mac_[k] = make_box(QStringLiteral("dev_cfg_host_mac%1").arg(k));
        auto* n = new QLabel(QString::number(k), root_);
        grid->addWidget(n, int(k), 0);
        grid->addWidget(dev_cfg_mac_[k], int(k), 1);
        grid->addWidget(dev_cfg_host_mac_[k], int(k), 2);
    }
    grid->setColumnStretch(3, 1);
    lay->addLayout(grid);
    dev_cfg_sub_ble_mac_ = add_button("dev_cfg_sub_ble_mac");
    // Stays off until `mac_edited` reports an unsaved edit of the MAC table.
    dev_cfg_sub_ble_mac_->setEnabled(false);
    mac_group_.push_back(dev_cfg_sub_ble_mac_);
    line(dev_cfg_sub_ble_mac_, nullptr);
    // `mac_submit` repeats its own checks before sending, so it also returns quietly when the link
    // does not allow a write.
    QObject::connect(dev_cfg_sub_ble_mac_, &QPushButton::clicked, root_, [this] { mac_submit(); });
    lay->addStretch();

    // What the controls show until the keyboard's values arrive, and user
    // choices that edit the window's records, each one action to undo.
    for (const row_def& r : setting_rows()) {
        if (r.kind != row_def::control::combo) {
            // Of the text rows, only the sleep box has a first value ("2"); the name is set by the
            // constructor.
            if (r.shown_first) (this->*r.line)->setText(QString::fromLatin1(r.shown_first));
            continue;
        }
        QComboBox* box = this->*r.combo;
        if (r.shown_first) select_text(box, QString::fromLatin1(r.shown_first));
        if (!r.edits_on_change) continue;
        if (r.record == record_kind::scan_params) {
            // The key-scan record is taken whole from what the boxes show.
            QObject::connect(box, &QComboBox::currentIndexChanged, root_, [this] { take_scan_boxes(false); });
        } else {
            // Used for the trigger mode row: the box index itself is stored as the mode byte at
            // `r.field`.
            QObject::connect(box, &QComboBox::currentIndexChanged, root_, [this, &r](int i) {
                // Index -1 means the box has no selection, so there is nothing to store.
                if (i < 0) return;
                // The write below happens while `action` is alive, so it forms the one undoable
                // action.
                const edit_scope action = edit({record_ref::of(*r.record)});
                host().records().copy_of(record_ref::of(*r.record))[r.field] = uint8_t(i);
            });
        }
    }
}

// Every text goes through `host().lng` with its ID and built-in default. Running it again
// re-applies the same texts, since only texts and tooltips are set.
void device_settings_page::apply_texts() {
    auto set_label = [this](const label_def& l) {
        auto* w = root_->findChild<QLabel*>(QString::fromLatin1(l.object_name));
        // A name missing under the root is skipped rather than treated as an error.
        if (!w) return;
        const QString text = host().lng(l.text.id, l.text.default_text);
        w->setText(text);
        // The tooltip repeats the label's whole text.
        w->setToolTip(text);
    };
    for (const row_def& r : setting_rows()) {
        for (const label_def& l : r.labels)
            if (l.object_name) set_label(l);
        // Only line-edit rows have a nonzero hint ID in the table, so `r.line` is non-null here.
        if (r.hint.id) (this->*r.line)->setToolTip(host().lng(r.hint.id, r.hint.default_text));
        // Empty for number combos, so only the trigger mode box gets its item texts here.
        for (size_t i = 0; i < r.item_texts.size(); ++i)
            (this->*r.combo)->setItemText(int(i), host().lng(r.item_texts[i].id, r.item_texts[i].default_text));
        (this->*r.apply_button)->setText(host().lng(r.apply_text.id, r.apply_text.default_text));
    }
    for (const label_def& l : mac_labels) set_label(l);
    dev_cfg_sub_ble_mac_->setText(host().lng(text_mac_submit.id, text_mac_submit.default_text));
    for (unsigned k = 0; k < ble::entry_count; ++k) {
        dev_cfg_mac_[k]->setToolTip(host().lng(txt_mac_hint, text_mac_hint));
        dev_cfg_host_mac_[k]->setToolTip(host().lng(txt_host_mac_hint, text_host_mac_hint));
    }
}

// Rejecting ends the dialog's modal loop, and `mac_double_click` then resumes with a result other
// than Accepted.
void device_settings_page::close_dialogs() {
    if (open_dialog_) open_dialog_->reject();
}

// ---------------------------------------------------------------- records in

void device_settings_page::open(int) {
    // The trigger mode is read again on every visit, unless it holds an
    // unsaved edit (the read would overwrite it); a USB bootloader has none.
    const uint32_t kind = host().link_kind();
    // With no link or a USB bootloader there is nothing to read.
    if (kind == kind_none || kind == kind_usb_boot) return;
    // An unsaved edit of the trigger mode would be overwritten by the read, so no read is sent.
    if (host().records().differs(record_ref::of(record_kind::trigger_mode))) return;
    // The answer comes back through `record_arrived`, which fills the box.
    host().send_command(cmd::read_trigger_mode, 0, 0, 0, 0, true);
}

// Called when a read answer has been stored; only the page's three records are shown again.
void device_settings_page::record_arrived(uint32_t command, uint32_t) {
    switch (command) {
    case cmd::read_scan_params: fill_scan_settings(); break;
    case cmd::read_ble_params:
        // Set before filling, since `fill_bluetooth_settings` returns at once while it is false.
        ble_read_ = true;
        fill_bluetooth_settings();
        break;
    case cmd::read_trigger_mode: fill_trigger_mode(); break;
    default: break;
    }
}

// Undo or redo changed one of the page's records: its controls show it.
void device_settings_page::record_edited(record_ref record) {
    // Undo and redo can change the records without a read, so the controls are refilled from the
    // current contents.
    switch (record.kind) {
    case record_kind::scan_params: fill_scan_settings(); break;
    case record_kind::ble_params: fill_bluetooth_settings(); break;
    case record_kind::trigger_mode: fill_trigger_mode(); break;
    default: break;
    }
}

// Lists only records that `differs` reports, in the order key-scan, Bluetooth, trigger mode. The
// name is not a record and never appears.
std::vector<record_ref> device_settings_page::unsaved_records() {
    std::vector<record_ref> out;
    for (const record_kind k : {record_kind::scan_params, record_kind::ble_params, record_kind::trigger_mode})
        if (host().records().differs(record_ref::of(k))) out.push_back(record_ref::of(k));
    return out;
}

void device_settings_page::save_unsaved() {
    // The key-scan record is written as the boxes show it (values the
    // keyboard sent that the lists do not offer become what the boxes show).
    if (host().records().differs(record_ref::of(record_kind::scan_params))) take_scan_boxes(false);
    host().save_records(unsaved_records());
}

// A value the list does not offer shows the keyboard's default; the record
// keeps what the keyboard sent until the user applies or saves.
void device_settings_page::fill_scan_settings() {
    const auto& r = host().records().scan_params;
    for (const row_def& row : setting_rows()) {
        // Covers the debounce, hold and multi-tap boxes; the sleep text box is set after the loop.
        if (row.record != record_kind::scan_params || row.kind != row_def::control::combo) continue;
        QComboBox* box = this->*row.combo;
        // When the stored value has no item, the row's fallback is selected. The record itself is
        // left unchanged.
        if (!select_text(box, QString::number(settings::get_u16(r, row.field))))
            select_text(box, QString::number(row.fallback));
    }
    edit_dev_cfg_sys_delay_sleep_time_->setText(QString::number(shown_sleep()));
}

uint16_t device_settings_page::shown_sleep() {
    // A stored value outside [sleep_min, sleep_max] is shown as `scan::sleep_fallback`, and the
    // record keeps what it holds.
    const uint16_t sleep = settings::get_u16(host().records().scan_params, scan::off_sleep);
    return sleep < scan::sleep_min || sleep > scan::sleep_max ? scan::sleep_fallback : sleep;
}

// Rewrites the key-scan record from the boxes as one undoable action.
void device_settings_page::take_scan_boxes(bool with_typed_sleep, uint16_t typed_sleep) {
    auto& r = host().records().scan_params;
    const edit_scope action = edit({record_ref::of(record_kind::scan_params)});
    const int debounce = cb_dev_cfg_debounce_time_->currentIndex();
    // Debounce items run 1 .. max in order, so index 0 stores 1 and index 15 stores 16. With no
    // selection (-1) the old value stays.
    if (debounce >= 0) settings::set_u16(r, scan::off_debounce, uint16_t(debounce + 1));
    // Hold and multi-tap store their item's text; a box with no selection stores
    // `scan::time_fallback`.
    settings::set_u16(r, scan::off_hold_trigger,
                      uint16_t(item_number(cb_dev_cfg_hd_key_trig_time_, cb_dev_cfg_hd_key_trig_time_->currentIndex(),
                                           scan::time_fallback)));
    settings::set_u16(r, scan::off_multi_tap,
                      uint16_t(item_number(cb_dev_cfg_nhit_time_, cb_dev_cfg_nhit_time_->currentIndex(),
                                           scan::time_fallback)));
    // The sleep time is the checked typed value from `scan_apply`, or otherwise what the sleep box
    // would show for the record.
    settings::set_u16(r, scan::off_sleep, with_typed_sleep ? typed_sleep : shown_sleep());
}

void device_settings_page::fill_trigger_mode() {
    const uint8_t mode = host().records().trigger_mode[settings::trigger::off_mode];
    // A mode beyond `mode_max` shows as the first mode, while the record keeps its byte until
    // `trigger_mode_apply` resets it.
    select_index(cb_kb_matrix_scan_trig_mode_select_, mode > settings::trigger::mode_max ? 0 : mode);
    show_trigger_mode_source();
}

// The trigger mode is read when the page opens; until the keyboard has sent
// it there is nothing of its own to apply.
void device_settings_page::show_trigger_mode_source() {
    // Known means the record's content has a recorded source; the apply button is also off on any
    // link that is not a keyboard kind.
    const bool known = host().records().sources.known(record_ref::of(record_kind::trigger_mode));
    cb_kb_matrix_scan_trig_mode_select_append_->setEnabled(known && is_keyboard_kind(host().link_kind()));
}

// Values the boxes do not offer show the defaults; the record keeps what the
// keyboard sent.
void device_settings_page::fill_bluetooth_settings() {
    // Before any Bluetooth record arrives the boxes keep their first values and the MAC table
    // stays empty.
    if (!ble_read_) return;
    const auto& r = host().records().ble_params;
    // A slot with no item selects slot 0.
    if (!select_text(dev_cfg_ble_use_conn_id_, QString::number(r[ble::off_slot])))
        select_index(dev_cfg_ble_use_conn_id_, 0);
    if (r[ble::off_sleep_on]) {
        // Stored seconds are shown as whole minutes: 300 gives "5" and 90 gives "1". A result with
        // no item shows "5".
        if (!select_text(dev_cfg_ble_sleep_time_, QString::number(settings::get_u16(r, ble::off_sleep_seconds) / 60)))
            select_text(dev_cfg_ble_sleep_time_, QStringLiteral("5"));
    } else {
        // Item 0 is the "0 minutes" choice, meaning the keyboard never sleeps.
        select_index(dev_cfg_ble_sleep_time_, 0);
    }
    if (const auto i = settings::tx_power_index(int8_t(r[ble::off_tx_power])))
        select_index(dev_cfg_ble_tx_power_, int(*i));
    else
        select_index(dev_cfg_ble_tx_power_, int(tx_power_fallback_index));
    for (unsigned k = 0; k < ble::entry_count; ++k) {
        const auto e = settings::entry(host().records().ble_params, k);
        // Each entry holds the keyboard's own address at `off_own_mac` and the bound host's at
        // `off_host_mac`, both `mac_size` bytes, formatted by `settings::mac_text`.
        dev_cfg_mac_[k]->setText(QString::fromStdString(settings::mac_text(e.subspan(ble::off_own_mac, ble::mac_size))));
        dev_cfg_host_mac_[k]->setText(
            QString::fromStdString(settings::mac_text(e.subspan(ble::off_host_mac, ble::mac_size))));
    }
    // Refreshed on every fill, so undo, redo and new reads also update whether Submit is offered.
    dev_cfg_sub_ble_mac_->setEnabled(mac_edited());
}

// An address was edited and not yet written: Submit is offered (only where
// the keyboard takes a new table).
bool device_settings_page::mac_edited() {
    const keyboard_records& rec = host().records();
    const record_ref ble_ref = record_ref::of(record_kind::ble_params);
    // Requires `ble_support` to be exactly 1; any other value never offers Submit.
    if (rec.ble_support != 1 || !rec.differs(ble_ref)) return false;
    const auto held = rec.holds.get(ble_ref);
    // A held copy shorter than the table cannot be compared, so any difference counts as an edit.
    if (held.size() < record_size::mac_table) return true;
    // Only the first `record_size::mac_table` bytes are compared; differences after them do not
    // offer Submit.
    return !std::equal(held.begin(), held.begin() + record_size::mac_table, rec.ble_params.begin());
}

// With `all_enabled` true, every group is switched on, except Submit and the trigger apply button,
// which follow their own rules. With false, the rules of the link kind are applied: bootloaders
// switch every group off, a Bluetooth link only the MAC table, and other kinds change nothing.
void device_settings_page::apply_kind_rules(bool all_enabled) {
    auto set = [](const std::vector<QWidget*>& ws, bool on) {
        for (QWidget* w : ws) w->setEnabled(on);
    };
    if (all_enabled) {
        set(name_and_scan_group_, true);
        set(ble_group_, true);
        set(mac_group_, true);
        dev_cfg_sub_ble_mac_->setEnabled(mac_edited());
        show_trigger_mode_source();
        return;
    }
    switch (host().link_kind()) {
    case kind_usb_boot:
    case kind_rf_boot:
        set(name_and_scan_group_, false);
        set(ble_group_, false);
        set(mac_group_, false);
        break;
    case kind_ble:
        set(mac_group_, false);
        set(ble_group_, true);
        break;
    default: break;
    }
    // Also runs after the bootloader case; there the trigger button stays off, since a bootloader
    // is not a keyboard kind.
    show_trigger_mode_source();
}

// ---------------------------------------------------------------- applying

void device_settings_page::name_apply() {
    const QString text = edit_dev_cfg_set_name_->text();
    // The length is the one `make_name_payload` counts, in bytes, not the QString's character
    // count.
    const settings::name_payload p = settings::make_name_payload(text.toStdString());
    // Checked before the empty case; either failure shows a message and sends nothing.
    if (p.length > settings::name_bytes_max) {
        host().dialogs().show_message(host().lng(txt_name_too_long, text_name_too_long) + QString::number(p.length));
        return;
    }
    if (p.length == 0) {
        host().dialogs().show_message(host().lng(txt_name_too_short, text_name_too_short));
        return;
    }
    // The device is renamed in the host only when the send returns 0.
    if (host().send_block(cmd::write_name, 0, p.bytes.data(), uint32_t(p.bytes.size()), 0, true) == 0)
        host().rename_connected_device(text);
}

void device_settings_page::scan_apply(int tag) {
    if (tag == tag_sleep) {
        // Parsed with `scan::sleep_fallback` as its default, and then the result is checked
        // against the allowed range.
        const int typed = parse_int_def(edit_dev_cfg_sys_delay_sleep_time_->text().toStdString(), scan::sleep_fallback);
        if (typed < int(scan::sleep_min) || typed > int(scan::sleep_max)) {
            host().dialogs().show_message(host().lng(txt_sleep_wrong, text_sleep_wrong));
            return;
        }
        take_scan_boxes(true, uint16_t(typed));
        // The box is set to the number that was stored.
        edit_dev_cfg_sys_delay_sleep_time_->setText(QString::number(typed));
    } else {
        take_scan_boxes(false);
    }
    const auto& r = host().records().scan_params;
    // The whole key-scan record is sent whichever button was pressed.
    host().send_block(cmd::write_scan_params, 0, r.data(), uint32_t(r.size()), 0, true);
}

void device_settings_page::trigger_mode_apply() {
    auto& t = host().records().trigger_mode;
    // An unknown mode is stored as 0 first, as its own undoable action, so the record sent matches
    // what the box showed.
    if (t[settings::trigger::off_mode] > settings::trigger::mode_max) {
        // The box shows the first mode for one it does not know.
        const edit_scope action = edit({record_ref::of(record_kind::trigger_mode)});
        t[settings::trigger::off_mode] = 0;
    }
    host().send_block(cmd::write_trigger_mode, 0, t.data(), uint32_t(t.size()), 0, true);
}

// A Bluetooth value is sent at once: the record takes it as one action, and
// keeps its old value when the send was refused.
void device_settings_page::send_ble_value(size_t offset, std::span<const uint8_t> value, uint32_t command,
                                          uint8_t sub, uint16_t value16) {
    // Writes `value` at `offset` and sends the command, all within one undoable action.
    auto& r = host().records().ble_params;
    const edit_scope action = edit({record_ref::of(record_kind::ble_params)});
    // Saved so a refused send can put back exactly the bytes that were overwritten.
    std::vector<uint8_t> before(r.begin() + std::ptrdiff_t(offset), r.begin() + std::ptrdiff_t(offset + value.size()));
    std::copy(value.begin(), value.end(), r.begin() + std::ptrdiff_t(offset));
    // A nonzero result counts as refused: the old bytes return while the action is still open.
    if (host().send_command(command, sub, value16, 0, 0, true) != 0)
        std::copy(before.begin(), before.end(), r.begin() + std::ptrdiff_t(offset));
}

bool device_settings_page::ble_allowed() {
    // Needs a link and any nonzero `ble_support`. Submit and the MAC dialog's accept path require
    // it to be 1.
    return host().link_kind() != kind_none && host().records().ble_support != 0;
}

void device_settings_page::ble_slot_apply() {
    if (!ble_allowed()) return;
    // Switching the slot on a Bluetooth link drops the connection, so the user is asked first;
    // other links switch without asking.
    if (host().link_kind() == kind_ble) {
        const bool yes = host().dialogs().ask_yes_no(host().lng(txt_warning, text_warning),
                                                     host().lng(txt_slot_switch, text_slot_switch));
        if (!yes) return;
    }
    // Items run 0 .. slot_max in order, so the index is the slot number.
    const int slot = dev_cfg_ble_use_conn_id_->currentIndex();
    if (slot < 0) return;
    const uint8_t value[] = {uint8_t(slot)};
    send_ble_value(ble::off_slot, value, cmd::set_ble_slot, uint8_t(slot), 0);
}

void device_settings_page::ble_sleep_apply() {
    if (!ble_allowed()) return;
    // The index is the number of minutes: index 5 gives 300 seconds. Index 0 turns sleep off and
    // stores `ble::sleep_seconds_default` seconds.
    const int i = std::max(0, dev_cfg_ble_sleep_time_->currentIndex());
    const bool on = i > 0;
    const uint16_t seconds = on ? uint16_t(i * 60) : ble::sleep_seconds_default;
    // The switch, then the seconds as the record stores them.
    std::array<uint8_t, 3> value{uint8_t(on ? 1 : 0), 0, 0};
    // The three bytes overwrite the switch byte at `off_sleep_on` and the two bytes after it.
    settings::set_u16(value, 1, seconds);
    send_ble_value(ble::off_sleep_on, value, cmd::set_ble_sleep, on ? 1 : 0, seconds);
}

void device_settings_page::ble_power_apply() {
    if (!ble_allowed()) return;
    const int i = dev_cfg_ble_tx_power_->currentIndex();
    const int8_t dbm =
        i >= 0 && size_t(i) < settings::tx_power_items.size() ? settings::tx_power_items[size_t(i)] : tx_power_fallback;
    const uint8_t value[] = {uint8_t(dbm)};
    send_ble_value(ble::off_tx_power, value, cmd::set_ble_power, uint8_t(dbm), 0);
}

// ---------------------------------------------------------------- MAC table

bool device_settings_page::eventFilter(QObject* watched, QEvent* e) {
    // A double click on an own-address box opens that entry's dialog and is consumed. Other
    // events, and double clicks on other widgets, go to the base class.
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (unsigned k = 0; k < ble::entry_count; ++k)
            if (watched == dev_cfg_mac_[k]) {
                mac_double_click(k);
                return true;
            }
    }
    return QObject::eventFilter(watched, e);
}

void device_settings_page::mac_double_click(unsigned k) {
    // Needs a Bluetooth record and support, and no dialog already open. Its check of k also guards
    // the `dev_cfg_mac_` indexing done by the caller.
    if (!ble_read_ || host().records().ble_support == 0 || k >= ble::entry_count || open_dialog_) return;
    // The dialog edits a copy, taken over when it is confirmed.
    std::array<uint8_t, ble::entry_size> copy{};
    const auto e = settings::entry(host().records().ble_params, k);
    std::copy(e.begin(), e.end(), copy.begin());
    bool changed = false;
    int result;
    {
        // The entry's `off_bound` byte becomes the dialog's `bound` flag.
        Tdev_cfg_modify_mac_addr dialog(host(), k, copy[ble::off_bound] != 0, copy, changed, host().dialog_parent());
        open_dialog_ = &dialog;
        // The dialog lives only in this block, so it is destroyed before the result is used.
        result = host().dialogs().run_modal(dialog);
    }
    // The dialog's event loop may have ended the connection or read the
    // table again; an accepted edit goes into the table as it is now.
    if (result == QDialog::Accepted && changed && ble_read_ && host().records().ble_support == 1) {
        const edit_scope action = edit({record_ref::of(record_kind::ble_params)});
        const auto target = settings::entry(host().records().ble_params, k);
        std::copy(copy.begin(), copy.end(), target.begin());
    }
    // Runs on every result, so the boxes and Submit reflect the table as it is now.
    fill_bluetooth_settings();
}

void device_settings_page::mac_submit() {
    // Writing the table is allowed only over USB.
    if (host().link_kind() != kind_usb || host().records().ble_support == 0) return;
    const auto& r = host().records().ble_params;
    // Sends only the first `record_size::mac_table` bytes of the Bluetooth record.
    host().send_block(cmd::write_mac_table, 0, r.data(), uint32_t(record_size::mac_table), 0, true);
}

} // namespace qvk
