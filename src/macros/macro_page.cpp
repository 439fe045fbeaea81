/*
 * Implements the macro editing page. A frame of widgets (group picker, four transfer buttons, a
 * step table with a context menu) is bound to the macro group records the host keeps. Every action
 * works on the group selected in the combo box. show_group rebuilds the table from that group, or
 * places the unread notice above a shortened list while the keyboard's bytes of it are not known.
 * Edits run inside edit scopes, files and messages go through the host's dialog service, and
 * dialogs with their own event loops open from a zero-delay timer and check the group again before
 * applying anything.
 */
#include "macros/macro_page.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "common/text_format.h"
#include "functions/func_sel.h"
#include "functions/key_code_convert.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "macros/macro_file.h"
#include "macros/macro_step_model.h"
#include "macros/macro_str_edit.h"
#include "ui/caption_fit.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"
#include "ui/unread_notice.h"

namespace qvk {

namespace {

// Space kept right of and below the list when the frame sizes itself.
constexpr int page_margin = 16;

const char* const macro_file_filter = "macro cfg file(*.macro);;all file(*.*)";

// A text's catalogue id with the default text, passed together to host().lng.
struct page_text {
    uint32_t id;
    const char* text;
};
constexpr page_text text_wrong_size{1600, "文件大小错误！"};
constexpr page_text text_read_error{1601, "文件读取错误！"};
constexpr page_text text_bad_magic{9652, "不是宏文件 (.macro)"};
constexpr page_text text_group_label{1603, "当前编辑的组："};
constexpr page_text text_read_button{1604, "从键盘读取"};
constexpr page_text text_save_button{1605, "保存到键盘"};
constexpr page_text text_save_file_button{1606, "另存为文件"};
constexpr page_text text_load_file_button{1607, "从文件加载"};
constexpr page_text text_blank{1608, "删除所选，并保持空白"};
constexpr page_text text_delete{1609, "删除所选，其后的前移填补空白"};
constexpr page_text text_insert{1610, "插入一步宏"};
constexpr page_text text_insert_text{1611, "在当前位置插入要模拟输出的字符串"};
constexpr page_text text_push_off_caption{1612, "警告"};
// Filled through format_template with the count of steps that would be lost.
constexpr page_text text_push_off{1613, "插入后，本组末尾的%u个非空步将被挤出本组并丢失。确定要插入吗？"};
constexpr page_text text_replace_unread{
    9105, "本组尚未从键盘读取。插入的字符串将作为本组的全部内容，本组原有的步骤都会被清空。确定要这么做吗？"};

// Design geometry at scale 1.
struct box {
    // Design units, multiplied by the scale and truncated wherever they are placed.
    int x, y, w, h;
};
constexpr box label_box{16, 22, 112, 21};
constexpr box group_box{130, 18, 80, 25};
constexpr box first_button_box{236, 16, 120, 28};
// Distance between the buttons' left edges: the i-th starts at 236 + 130·i, so the fourth starts
// at 626.
constexpr int button_step = 130;
constexpr box list_box{16, 64, 825, 705};
constexpr int step_column_width = 55;
constexpr int action_column_width = 700;

} // namespace

// ---------------------------------------------------------------- frame

Tmacro_edit_frame::Tmacro_edit_frame(QWidget* parent, float scale, const key_code_convert& texts)
    : QWidget(parent), model_(std::make_unique<macro_step_model>(texts)) {
    setObjectName(QStringLiteral("macro_edit_frame"));
    // Truncates after scaling: at scale 1.5 the list box becomes x 24, y 96, w 1237, h 1057.
    auto px = [scale](int v) { return int(float(v) * scale); };
    auto place = [&](QWidget* w, const box& b, int dx = 0) { w->setGeometry(px(b.x + dx), px(b.y), px(b.w), px(b.h)); };

    group_label_ = new QLabel(this);
    group_label_->setObjectName(QStringLiteral("Label1"));
    place(group_label_, label_box);
    cb_macro_group_select_ = new QComboBox(this);
    cb_macro_group_select_->setObjectName(QStringLiteral("cb_macro_group_select"));
    // One entry per group numbered from 0, so an entry's index is its group number; selected_group
    // and show_marks rely on that.
    for (unsigned g = 0; g < record_size::macro_group_count; ++g) cb_macro_group_select_->addItem(QString::number(g));
    cb_macro_group_select_->setMaxVisibleItems(16);
    place(cb_macro_group_select_, group_box);
    // Placed left to right in this order, named Button1 to Button4.
    QPushButton** buttons[] = {&read_button_, &save_button_, &save_file_button_, &load_file_button_};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        place(b, first_button_box, button_step * i);
        *buttons[i] = b;
    }

    lv1_ = new QTableView(this);
    // Tab leaves the list for the next control; the arrows move in it.
    lv1_->setTabKeyNavigation(false);
    lv1_->setObjectName(QStringLiteral("lv1"));
    place(lv1_, list_box);
    lv1_->setModel(model_.get());
    lv1_->setShowGrid(true);
    lv1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1_->setWordWrap(false);
    lv1_->verticalHeader()->hide();
    // Every row is one line high: the view then never measures rows.
    lv1_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 scaled units, fixed for every row.
    lv1_->verticalHeader()->setDefaultSectionSize(lv1_->fontMetrics().height() + px(6));
    lv1_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lv1_->setColumnWidth(macro_step_model::col_step, px(step_column_width));
    lv1_->setColumnWidth(macro_step_model::col_action, px(action_column_width));
    lv1_->setContextMenuPolicy(Qt::CustomContextMenu);

    macro_menu_ = new QMenu(this);
    macro_menu_->setObjectName(QStringLiteral("macro_menu"));
    // Added in the order N1, N3, N2, N4, which is their order in the menu.
    QAction** items[] = {&N1_, &N3_, &N2_, &N4_};
    const char* const names[] = {"N1", "N3", "N2", "N4"};
    for (int i = 0; i < 4; ++i) {
        *items[i] = macro_menu_->addAction(QString());
        (*items[i])->setObjectName(QString::fromLatin1(names[i]));
    }
    // The position arrives in viewport coordinates, so it is mapped from the viewport to the
    // screen.
    connect(lv1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { macro_menu_->popup(lv1_->viewport()->mapToGlobal(at)); });

    // At scale 1 the frame is 857 by 785: the list's right and bottom edges plus the margin.
    resize(px(list_box.x + list_box.w + page_margin), px(list_box.y + list_box.h + page_margin));
}

Tmacro_edit_frame::~Tmacro_edit_frame() {
    // The view lets go of the model before the model goes.
    lv1_->setModel(nullptr);
}

// Returned in ascending order, whatever order the rows were selected in.
std::vector<size_t> Tmacro_edit_frame::selected_rows() const {
    std::vector<size_t> rows;
    for (const QModelIndex& i : lv1_->selectionModel()->selectedRows()) rows.push_back(size_t(i.row()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// -1 when nothing is selected; callers test for row < 0.
int Tmacro_edit_frame::first_selected_row() const {
    const std::vector<size_t> rows = selected_rows();
    return rows.empty() ? -1 : int(rows.front());
}

// ---------------------------------------------------------------- page

macro_page::macro_page(page_host& host, QWidget* panel) : keyboard_page(host), panel_(panel) {
    frame_ = std::make_unique<Tmacro_edit_frame>(panel, host.scale(), host.texts());
    Tmacro_edit_frame& f = *frame_;
    // The notice's button reads the selected group from the keyboard.
    notice_ = new unread_notice(&f, host.scale(), [this] { read_group(); });
    show_group();
    apply_texts();
    panel_->setMinimumSize(f.size());
    f.show();

    // Every slot uses deferred_ as its context, so the connections end when deferred_ is
    // destroyed. A group change shows the new group, then reads it if it is unknown.
    QObject::connect(f.group_select(), &QComboBox::currentIndexChanged, &deferred_,
                     [this](int) {
                         show_group();
                         need_group();
                     });
    QObject::connect(f.read_button(), &QPushButton::clicked, &deferred_, [this] { read_group(); });
    QObject::connect(f.save_button(), &QPushButton::clicked, &deferred_, [this] { save_group(); });
    QObject::connect(f.save_file_button(), &QPushButton::clicked, &deferred_, [this] { save_group_file(); });
    QObject::connect(f.load_file_button(), &QPushButton::clicked, &deferred_, [this] { load_group_file(); });
    QObject::connect(f.blank_action(), &QAction::triggered, &deferred_, [this] { blank_selection(); });
    QObject::connect(f.delete_action(), &QAction::triggered, &deferred_, [this] { delete_selection(); });
    QObject::connect(f.insert_action(), &QAction::triggered, &deferred_, [this] { insert_step(); });
    QObject::connect(f.insert_text_action(), &QAction::triggered, &deferred_, [this] { insert_text(); });
    QObject::connect(f.step_list(), &QAbstractItemView::doubleClicked, &deferred_, [this] { edit_step(); });
}

macro_page::~macro_page() {
    // The frame goes first; then the minimum size set on the panel in the constructor is released.
    frame_.reset();
    panel_->setMinimumSize(0, 0);
}

unsigned macro_page::selected_group() const {
    const int i = frame_->group_select()->currentIndex();
    // With no current item (-1) or an index past the groups, group 0 is used, so group() always
    // indexes inside the macro records.
    return i >= 0 && unsigned(i) < record_size::macro_group_count ? unsigned(i) : 0;
}

macro_group& macro_page::group() { return host().records().macros[selected_group()]; }

bool macro_page::group_known() { return host().records().sources.known(record_ref::macro(selected_group())); }

void macro_page::open(int) {
    show_group();
    need_group();
}

void macro_page::need_group() {
    // Reads only when the group is unknown and the host is not busy. A read reply for another
    // group calls this again through record_arrived, so a skipped read is retried then.
    if (group_known() || host().is_busy()) return;
    read_group();
}

void macro_page::show_group() {
    Tmacro_edit_frame& f = *frame_;
    const bool known = group_known();
    // An unknown group is handed to the model as null, with save and three edit actions disabled.
    // Insert text stays enabled because open_text_dialog can fill an unread group whole.
    f.steps()->set_group(known ? &group() : nullptr);
    f.steps()->refresh();
    f.save_button()->setEnabled(known);
    for (QAction* a : {f.blank_action(), f.delete_action(), f.insert_action()}) a->setEnabled(known);
    // The notice takes the top of the list's place while it shows.
    const float s = host().scale();
    auto px = [s](int v) { return int(float(v) * s); };
    // The notice height plus a 4-unit gap: at scale 1, with a 30-pixel notice, the list starts at
    // 98 and is 671 high.
    const int notice_height = known ? 0 : notice_->height() + px(4);
    notice_->setGeometry(px(list_box.x), px(list_box.y), px(list_box.w), notice_->height());
    notice_->setVisible(!known);
    f.step_list()->setGeometry(px(list_box.x), px(list_box.y) + notice_height, px(list_box.w),
                               px(list_box.h) - notice_height);
}

// A group read from the keyboard is stored by the window; the list shows it
// when it is the selected one (another group changes in memory only, and the
// selected one is read next if it still is missing).
void macro_page::record_arrived(uint32_t command, uint32_t sub) {
    // A reply for the selected group is shown; any other reply gives the selected group a chance
    // to be read if it is still missing.
    if (command != cmd::read_macro) return;
    if (sub == selected_group())
        show_group();
    else
        need_group();
}

void macro_page::apply_texts() {
    Tmacro_edit_frame& f = *frame_;
    // Each text comes from host().lng by its id, with the page's default text.
    auto t = [this](const page_text& p) { return host().lng(p.id, p.text); };
    f.group_label()->setText(t(text_group_label));
    f.group_label()->setToolTip(t(text_group_label));
    f.read_button()->setText(t(text_read_button));
    f.save_button()->setText(t(text_save_button));
    f.save_file_button()->setText(t(text_save_file_button));
    f.load_file_button()->setText(t(text_load_file_button));
    notice_->set_texts(host().lng(unread_text::note_id, unread_text::note),
                       host().lng(unread_text::button_id, unread_text::button));
    f.blank_action()->setText(t(text_blank));
    f.delete_action()->setText(t(text_delete));
    f.insert_action()->setText(t(text_insert));
    f.insert_text_action()->setText(t(text_insert_text));
    // The descriptions are texts too.
    f.steps()->refresh();
    fit_captions(frame_.get());
}

// Undo or redo changed a group: the selected one is shown again (an undone
// load may make it unread again).
void macro_page::record_edited(record_ref record) {
    // Only an undo or redo of the selected group redraws the list.
    if (record == record_ref::macro(selected_group())) show_group();
}

std::vector<record_ref> macro_page::unsaved_records() {
    return unsaved_of(host().records(), record_kind::macro_group);
}

void macro_page::show_marks() {
    QComboBox* box = frame_->group_select();
    // Stops at the combo's item count as well. A group whose copy differs gets " *" after its
    // number, and an item is rewritten only when its text changes.
    for (unsigned g = 0; g < record_size::macro_group_count && int(g) < box->count(); ++g) {
        const bool marked = host().records().differs(record_ref::macro(g));
        const QString text = marked ? QStringLiteral("%1 *").arg(g) : QString::number(g);
        if (box->itemText(int(g)) != text) box->setItemText(int(g), text);
    }
}

void macro_page::save_unsaved() { host().save_records(unsaved_records()); }

void macro_page::close_dialogs() {
    // Rejecting the open dialog ends its run_modal; the step menu is closed too.
    if (open_dialog_) open_dialog_->reject();
    frame_->step_menu()->close();
}

// ---------------------------------------------------------------- transfer and files

void macro_page::read_group() {
    // Asks the keyboard for the selected group, using its number as the sub.
    host().send_command(cmd::read_macro, uint8_t(selected_group()), 0, 0, 1, true);
}

void macro_page::save_group() {
    // Sends the whole group as one block, with the group number as the sub; save_check's table
    // reads it back with read_macro under the same sub.
    host().send_block(cmd::write_macro, uint8_t(selected_group()), group().data(), record_size::macro_group, 0, true);
}

void macro_page::save_group_file() {
    dialog_service& dialogs = host().dialogs();
    const QString path = dialogs.save_file_name(QStringLiteral("set a file name..."),
                                                QString::fromLatin1(macro_file_filter), QStringLiteral("macro"));
    // An empty path ends here with nothing written.
    if (path.isEmpty()) return;
    // Only creation and write failures produce a message; success shows nothing.
    switch (save_macro_file(path.toStdString(), group())) {
    case layer_file_result::create_failed:
        dialogs.show_message(QStringLiteral("file[") + path + QStringLiteral("]create fail！"));
        break;
    case layer_file_result::write_failed: dialogs.show_message(QStringLiteral("file write fail！")); break;
    default: break;
    }
}

void macro_page::load_group_file() {
    dialog_service& dialogs = host().dialogs();
    const QString path =
        dialogs.open_file_name(QStringLiteral("choice a macro cfg file..."), QString::fromLatin1(macro_file_filter));
    if (path.isEmpty()) return;
    layer_file_result loaded = layer_file_result::ok;
    {
        // The edit scope closes before any message is shown. mark_replaced runs inside it, so an
        // undone load can leave the group unread again.
        const edit_scope action = edit({record_ref::macro(selected_group())});
        loaded = load_macro_file(path.toStdString(), group());
        // A group loaded whole from a file is the user's to write.
        if (loaded == layer_file_result::ok)
            host().records().sources.mark_replaced(record_ref::macro(selected_group()));
    }
    switch (loaded) {
    case layer_file_result::ok: show_group(); break;
    case layer_file_result::open_failed:
        dialogs.show_message(QStringLiteral("file：") + path + QStringLiteral("open fail！"));
        break;
    case layer_file_result::wrong_size: dialogs.show_message(host().lng(text_wrong_size.id, text_wrong_size.text)); break;
    case layer_file_result::read_failed: dialogs.show_message(host().lng(text_read_error.id, text_read_error.text)); break;
    case layer_file_result::bad_magic: dialogs.show_message(host().lng(text_bad_magic.id, text_bad_magic.text)); break;
    default: break;
    }
}

// ---------------------------------------------------------------- list menu

void macro_page::blank_selection() {
    // Does nothing for an unread group, whose steps the list does not show.
    if (!group_known()) return;
    const edit_scope action = edit({record_ref::macro(selected_group())});
    macro::blank_steps(group(), frame_->selected_rows());
    frame_->steps()->refresh();
}

void macro_page::delete_selection() {
    if (!group_known()) return;
    const edit_scope action = edit({record_ref::macro(selected_group())});
    macro::delete_steps(group(), frame_->selected_rows());
    frame_->steps()->refresh();
}

bool macro_page::may_insert(size_t row, size_t count) {
    // Asks only when inserting count steps at row would push non-empty steps off the group's end;
    // when none would be lost it returns true without a dialog.
    const size_t lost = macro::steps_pushed_off(group(), row, count);
    if (lost == 0) return true;
    const std::string question = format_template(
        host().lng(text_push_off.id, text_push_off.text).toStdString(), {int64_t(lost)});
    const bool yes = host().dialogs().ask_yes_no(host().lng(text_push_off_caption.id, text_push_off_caption.text),
                                                 QString::fromStdString(question));
    return yes;
}

void macro_page::insert_step() {
    const int row = frame_->first_selected_row();
    // The question comes before the edit scope opens, so a refused insert records no edit.
    if (row < 0 || !group_known() || !may_insert(size_t(row), 1)) return;
    const edit_scope action = edit({record_ref::macro(selected_group())});
    macro::insert_steps(group(), size_t(row), 1);
    frame_->steps()->refresh();
}

// The text dialog and the picker run their own event loops; they open once
// the menu item or the double click has been handled.
void macro_page::insert_text() {
    const int row = frame_->first_selected_row();
    if (row < 0) return;
    const unsigned g = selected_group();
    // The group and row are captured now; open_text_dialog drops the request if another group is
    // selected by the time it runs.
    QTimer::singleShot(0, &deferred_, [this, g, row] { open_text_dialog(g, row); });
}

void macro_page::edit_step() {
    const int row = frame_->first_selected_row();
    // The steps of a group not read are not shown, so there is none to edit.
    if (row < 0 || !group_known()) return;
    const unsigned g = selected_group();
    QTimer::singleShot(0, &deferred_, [this, g, row] { open_step_picker(g, row); });
}

void macro_page::open_text_dialog(unsigned g, int row) {
    // Does nothing while the host is closing, while another of this page's dialogs is open, or
    // when the group changed.
    if (host().closing() || open_dialog_ || g != selected_group()) return;
    macro_steps result;
    {
        Tmacro_str_edit dlg(result, size_t(row), host().texts(), host().dialogs(), host().scale(),
                            host().dialog_parent());
        open_dialog_ = &dlg;
        host().dialogs().run_modal(dlg);
    }
    // Nothing happens when the dialog produced no steps, or when the user switched group while it
    // ran.
    if (result.count == 0 || g != selected_group()) return;
    const bool known = group_known();
    // An unread group is replaced only after the user agrees: it is zero-filled and marked
    // replaced, so the text's steps become its whole content. A known group only asks about steps
    // pushed off.
    if (!known && !may_replace_unread_group()) return;
    if (known && !may_insert(size_t(row), result.count)) return;
    const edit_scope action = edit({record_ref::macro(g)});
    if (!known) {
        group().fill(0);
        host().records().sources.mark_replaced(record_ref::macro(g));
    }
    macro_text::insert(group(), size_t(row), result);
    show_group();
}

bool macro_page::may_replace_unread_group() {
    const unsigned g = selected_group();
    const bool yes = host().dialogs().ask_yes_no(host().lng(text_push_off_caption.id, text_push_off_caption.text),
                                                 host().lng(text_replace_unread.id, text_replace_unread.text));
    // The answer counts only if the same group is still selected and still unread after the
    // dialog, since a read may complete while it is open.
    return yes && g == selected_group() && !group_known();
}

void macro_page::open_step_picker(unsigned g, int row) {
    if (host().closing() || open_dialog_ || g != selected_group()) return;
    keyboard_records& rec = host().records();
    // The picker edits a copy: the page may go while it is open, and a
    // picker closed without a choice writes nothing.
    func_code code = macro::step_code(rec.macros[g], size_t(row));
    bool chosen = false;
    {
        Tfunc_sel picker(picker_params(host(), code.data(), 1), host().dialog_parent());
        open_dialog_ = &picker;
        // Only an accepted picker counts as a choice; anything else leaves the group untouched.
        chosen = host().dialogs().run_modal(picker) == QDialog::Accepted;
    }
    if (!chosen) return;
    // The edit scope opens only after a choice. It writes group g by index rather than through
    // group(), which follows the current selection.
    const edit_scope action = edit({record_ref::macro(g)});
    std::memcpy(macro::step_bytes(rec.macros[g], size_t(row)), code.data(), code.size());
    // Only the edited row is redrawn.
    frame_->steps()->refresh_row(row);
}

} // namespace qvk
