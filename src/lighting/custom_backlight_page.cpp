/*
 * Runs the custom backlight page: a group box that picks one of the custom groups, its picture
 * number and its animation, and a picture box whose buttons and colour swatches edit that picture.
 * The picture is drawn both on the keyboard drawing and on a grid of matrix cells. Every change to
 * a group's mode byte or to a picture's bytes is written into the host's records inside an edit
 * scope, and the page always redraws from those records rather than from colours of its own. A
 * picture is requested from the keyboard when a group first shows it; until it arrives it is drawn
 * black, swatch and dialog painting, random fill and import are refused, and the save button is
 * disabled. Presses on keys and cells reach position_clicked through press_filter; colour dialogs
 * for right clicks open later through single-shot timers tied to deferred_, and they recheck the
 * current picture once they return.
 */
#include "lighting/custom_backlight_page.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "common/text_format.h"
#include "common/kb_layout.h"
#include "lighting/led_state.h"
#include "lighting/lighting_parts.h"
#include "lighting/lighting_texts.h"
#include "lighting/picture_import.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "ui/caption_fit.h"
#include "ui/drawn_cursor.h"
#include "ui/colour_swatch.h"
#include "ui/dialogs.h"
#include "ui/key_picture.h"
#include "ui/keyboard_drawing.h"
#include "ui/page_host.h"
#include "ui/selector_strip.h"

namespace qvk {

namespace {

using namespace custom_bkl;

using page_text = lighting_text::text_id;

constexpr page_text group_box_text{1000, "自定义灯效组"};
constexpr page_text picture_box_text{1001, "灯效图编辑"};
// Index i names labels_[i] and is placed at label_rects[i]: the groups, the picture number and the
// animation, from top to bottom of the group box.
constexpr page_text label_texts[3] = {
    {1002, "自定义灯效组：可定义最多8组自定义灯效（编号0-7），每组灯效可选择一张BMP图片或自己编辑，作为灯效图。"},
    {1003, "图片ID：选择一张图片作为本组的灯效图，最多有32张灯效图可选（编号0-31），当本组产生灯效时，使用这个灯效图。"},
    {1004, "当前组使用的灯效：可以选择一个产生灯效的算法，算法将以当前选择的图片作为基础并在此基础上产生灯效。"},
};
// By animation number: static, scroll left, scroll right, breathing.
constexpr page_text animation_texts[animation_count] = {
    {1005, "仅静态显示，无灯效"}, {1007, "向左滚动"}, {1008, "向右滚动"}, {1006, "呼吸灯"}};
constexpr const char* animation_button_names[animation_count] = {"RadioButton1", "RadioButton3", "RadioButton4",
                                                                  "RadioButton2"};
constexpr page_text save_group_text{1009, "保存本组到键盘"};
constexpr page_text import_text{1010, "载入BMP图片"};
constexpr page_text random_text{1011, "所有按键颜色随机"};
constexpr page_text save_picture_text{1012, "图片保存到键盘"};
constexpr page_text select_all_text{1013, "全选"};
constexpr page_text invert_text{1014, "反选"};
// The six placeholders are filled by colour_values: red, green and blue in decimal, then the same
// three as two-digit hexadecimal.
constexpr page_text colour_hint_text{1015, "颜色分量值：R=%u,G=%u,B=%u \r 十六进制值：0x%02X%02X%02X"};
// Same as the colour hint, but with the key id placed before the six colour values by paint_key.
constexpr page_text key_hint_text{1016, "按键编号:%u\r颜色分量值：R=%u,G=%u,B=%u \r十六进制值：0x%02X%02X%02X"};
constexpr page_text shown_cell_text{1017, "正常显示此图标\r"};
constexpr page_text hidden_cell_text{1018, "此图标被隐藏，不会显示\r"};
// The chosen file is no picture the tool can read.
constexpr page_text unreadable_picture_text{1019, "无法读取图片文件：%s\r灯效图没有改变。"};
constexpr page_text not_a_picture_text{9656, "不是图片文件（BMP、PNG、JPEG 等）：%s\r灯效图没有改变。"};

// Filter and caption passed to the open-file dialog in import_bmp.
const char* const bmp_filter = "BMP Picture Files(*.bmp)";
const char* const bmp_caption = "Select a bmp Picture File...";

constexpr QRgb group_cell_colour = 0x506425;
constexpr QRgb frame_colour = 0x267397;
constexpr QRgb selected_frame = 0xFF0000;
constexpr QRgb hidden_frame = 0xBCBCBC;
// Frame width in pixels of a selected key image; unselected keys get a one-pixel frame.
constexpr int key_frame_selected = 6;
// Frame width of a matrix cell that is selected or that shows no light; other cells get one pixel.
constexpr int cell_frame_wide = 5;
// Side of a matrix cell at scale 1; draw_cell multiplies it by the host's scale.
constexpr int matrix_cell_side = 19;
// Number of swatches in the palette; every loop over swatches runs to this count.
constexpr int swatch_count = 14;

// Design geometry at scale 1.
constexpr QRect group_box_rect{8, 8, 560, 300};
constexpr QRect label_rects[3] = {{10, 18, 540, 34}, {10, 88, 540, 34}, {10, 180, 540, 34}};
constexpr QRect group_strip_rect{10, 54, 540, 28};
constexpr QRect picture_strip_rect{10, 124, 540, 50};
// Animation button a sits at x = radio_left + radio_step * a, so at scale 1 the four buttons start
// at 10, 145, 280 and 415.
constexpr int radio_top = 218, radio_left = 10, radio_step = 135, radio_width = 130, radio_height = 22;
constexpr QRect save_group_rect{10, 256, 170, 30};
constexpr QRect matrix_rect{576, 8, 500, 164};
constexpr QRect picture_box_rect{576, 178, 500, 130};
// Two rows of buttons: select all, invert, random; load BMP, save picture.
constexpr int button_top = 20, button_left = 10, button_step_x = 160, button_step_y = 36, button_width = 156,
              button_height = 30, buttons_per_row = 3;
constexpr QPoint palette_at{10, 96};
constexpr int swatch_side = 26, swatch_gap = 6;
constexpr int canvas_margin = 12;

// Tool tips break lines at '\n'; the texts use '\r'.
QString hint_lines(QString s) {
    // The pair is replaced first so that "\r\n" becomes one break; replacing '\r' alone first
    // would turn "a\r\nb" into "a\n\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Splits 0xRRGGBB into its bytes and lists them twice, once for the decimal and once for the hex
// placeholders: 0x12A0FF gives 18, 160, 255, 18, 160, 255.
std::vector<format_value> colour_values(uint32_t c) {
    const int64_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return {r, g, b, r, g, b};
}

// A key image or matrix cell: filled with its colour inside a frame.
void paint_position(QImage& image, QSize size, uint32_t fill, QRgb frame, int frame_width) {
    // The image is reallocated only when the widget's size changed; otherwise the same buffer is
    // repainted.
    if (image.size() != size) image = QImage(size, QImage::Format_RGB32);
    // The whole image takes the frame colour first; the fill below covers all of it except a
    // border of w pixels.
    image.fill(QColor(frame));
    // The frame is clamped to half the shorter side so the inner rectangle never gets a negative
    // size: a 6-pixel frame on a 10 x 4 image becomes 2 and leaves a 6 x 0 fill.
    const int w = std::min(frame_width, std::min(size.width(), size.height()) / 2);
    QPainter p(&image);
    p.fillRect(QRect(w, w, size.width() - 2 * w, size.height() - 2 * w), QColor(QRgb(fill)));
}

// Column-major index into cells_: column 2, row 3 is 2 * rows + 3.
size_t slot(unsigned column, unsigned row) { return size_t(column) * rows + row; }

// The lighting pages draw keys and light-only positions.
bool shows_light(const layout::key_entry& e) {
    // Passed to keyboard_drawing as its filter and used by draw_cell to pick the hidden frame for
    // any other kind of entry.
    return e.kind == layout::entry_key || e.kind == layout::entry_light_only;
}

} // namespace

// Hands the page each press on a key image or matrix cell with the keys
// held at the time (Ctrl adds to the selection).
class Tled_custom_editer_frame::press_filter final : public QObject {
public:
    explicit press_filter(Tled_custom_editer_frame& page) : page_(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only presses are taken; every other event passes on to the widget unchanged.
        if (event->type() != QEvent::MouseButtonPress) return false;
        // The filter is installed only on key_picture objects (matrix cells in draw_keys, key
        // images in paint_key), so the cast holds.
        const auto* k = static_cast<const key_picture*>(watched);
        const auto* e = static_cast<const QMouseEvent*>(event);
        page_.position_clicked(k->column(), k->row(), e->button(), e->modifiers());
        // The press is consumed, so the key picture itself does not also react to it.
        return true;
    }

private:
    Tled_custom_editer_frame& page_;
};

namespace {

// Each field is scaled and truncated on its own: at scale 1.25, {10, 18, 540, 34} becomes {12, 22,
// 675, 42}.
QRect scaled(const QRect& r, float s) {
    return QRect(int(float(r.x()) * s), int(float(r.y()) * s), int(float(r.width()) * s), int(float(r.height()) * s));
}

} // namespace

Tled_custom_editer_frame::Tled_custom_editer_frame(page_host& host, QWidget* canvas)
    : keyboard_page(host), canvas_(canvas), press_filter_(std::make_unique<press_filter>(*this)) {
    // The controls must exist before the palette, the texts and the drawing touch them.
    build_controls();
    // The swatches are randomised before apply_texts, so their first tool tips already show the
    // random colours.
    palette_->randomise();
    apply_texts();
    show_group();
    draw_keys();
}

Tled_custom_editer_frame::~Tled_custom_editer_frame() {
    // The drawing is released while root_ still exists, before root_ and every widget parented to
    // it are deleted.
    drawing_.reset();
    // root_ is a QPointer, so if the panel was already destroyed data() is null and the delete
    // does nothing.
    delete root_.data();
    // Undoes the minimum size that draw_keys put on the shared canvas.
    canvas_->setMinimumSize(0, 0);
}

// ---------------------------------------------------------------- controls

void Tled_custom_editer_frame::build_controls() {
    root_ = new QWidget(canvas_);
    root_->setObjectName(QStringLiteral("custom_backlight_page"));
    group_box_ = new QGroupBox(root_);
    group_box_->setObjectName(QStringLiteral("GroupBox1"));
    picture_box_ = new QGroupBox(root_);
    picture_box_->setObjectName(QStringLiteral("GroupBox2"));
    for (int i = 0; i < 3; ++i) {
        // Labels belong to the group box, so they move with it when fit_captions shifts things.
        labels_[size_t(i)] = new QLabel(group_box_);
        labels_[size_t(i)]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        labels_[size_t(i)]->setWordWrap(true);
    }

    group_strip_ = new selector_strip(group_box_);
    group_strip_->setObjectName(QStringLiteral("icon_group_list"));
    QStringList groups;
    for (unsigned g = 0; g < group_count; ++g) groups << QString::number(g);
    group_strip_->set_cells(groups);
    group_strip_->set_cell_colour(group_cell_colour);
    // The strip cell index is the group number.
    group_strip_->on_select = [this](int cell) { group_chosen(unsigned(cell)); };

    picture_strip_ = new selector_strip(group_box_);
    picture_strip_->setObjectName(QStringLiteral("icon_group_pic_sel"));
    QStringList numbers;
    for (unsigned p = 0; p < picture_count; ++p) numbers << QString::number(p);
    picture_strip_->set_cells(numbers, selector_strip::arrangement::two_rows);
    picture_strip_->on_select = [this](int cell) { picture_chosen(unsigned(cell)); };

    animation_group_ = new QButtonGroup(root_);
    for (unsigned a = 0; a < animation_count; ++a) {
        auto* b = new QRadioButton(group_box_);
        b->setObjectName(QString::fromLatin1(animation_button_names[a]));
        // The button id is the animation number, which idClicked passes to animation_chosen.
        animation_group_->addButton(b, int(a));
        animation_buttons_[a] = b;
    }
    // deferred_ is the context, so the connection goes away with the page.
    QObject::connect(animation_group_, &QButtonGroup::idClicked, &deferred_,
                     [this](int id) { animation_chosen(unsigned(id)); });

    // Creates a push button whose click calls the given member function; deferred_ is used as the
    // connection context, as for the radio buttons.
    auto button = [this](QWidget* parent, const char* name, void (Tled_custom_editer_frame::*act)()) {
        auto* b = new QPushButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        QObject::connect(b, &QPushButton::clicked, &deferred_, [this, act] { (this->*act)(); });
        return b;
    };
    // The group save button sits in the group box; the other five belong to the picture box.
    save_group_button_ = button(group_box_, "Button7", &Tled_custom_editer_frame::save_group);
    select_all_button_ = button(picture_box_, "Button5", &Tled_custom_editer_frame::select_all);
    invert_button_ = button(picture_box_, "Button6", &Tled_custom_editer_frame::invert_selection);
    random_button_ = button(picture_box_, "Button4", &Tled_custom_editer_frame::random_fill);
    import_button_ = button(picture_box_, "Button3", &Tled_custom_editer_frame::import_bmp);
    save_picture_button_ = button(picture_box_, "Button1", &Tled_custom_editer_frame::save_picture);

    const float s = host().scale();
    // Swatch side and gap are scaled once here; place_controls only moves the palette.
    palette_ = new colour_palette(swatch_count, int(float(swatch_side) * s), int(float(swatch_gap) * s), picture_box_);
    palette_->on_click = [this](int i, Qt::MouseButton b) { swatch_clicked(i, b); };

    matrix_panel_ = new QWidget(root_);
    cells_row_ = new focus_row(matrix_panel_);
    matrix_panel_->setObjectName(QStringLiteral("led_logic_matrix_list"));
    // Key images are children of root_ and show only entries that pass shows_light.
    drawing_ = std::make_unique<keyboard_drawing>(root_, shows_light);
    drawing_->set_layout(host().records().kb_layout.data());
    // Every key the drawing paints goes through paint_key, which reads its colour from the current
    // picture.
    drawing_->set_paint([this](key_picture& k, const layout::key_entry& e) { paint_key(k, e); });
    // Placing needs every widget above, including the palette, because fit_columns measures the
    // first swatch.
    place_controls();
    root_->show();
}

void Tled_custom_editer_frame::place_controls() {
    const float s = host().scale();
    group_box_->setGeometry(scaled(group_box_rect, s));
    for (int i = 0; i < 3; ++i) labels_[size_t(i)]->setGeometry(scaled(label_rects[i], s));
    const QRect gs = scaled(group_strip_rect, s), ps = scaled(picture_strip_rect, s);
    group_strip_->place(gs.x(), gs.y(), gs.width(), gs.height());
    picture_strip_->place(ps.x(), ps.y(), ps.width(), ps.height());
    for (unsigned a = 0; a < animation_count; ++a)
        animation_buttons_[a]->setGeometry(
            scaled(QRect(radio_left + radio_step * int(a), radio_top, radio_width, radio_height), s));
    save_group_button_->setGeometry(scaled(save_group_rect, s));
    QPushButton* row[] = {select_all_button_, invert_button_, random_button_, import_button_, save_picture_button_};
    // Buttons fill rows of buttons_per_row: i = 3 (import) lands at column 0, row 1, i.e. x = 10,
    // y = 56 at scale 1, and i = 4 at x = 170, y = 56.
    for (int i = 0; i < 5; ++i)
        row[i]->setGeometry(scaled(QRect(button_left + button_step_x * (i % buttons_per_row),
                                         button_top + button_step_y * (i / buttons_per_row), button_width,
                                         button_height),
                                   s));
    palette_->move(int(float(palette_at.x()) * s), int(float(palette_at.y()) * s));
    fit_columns();
    // This is only a first size; draw_keys later resizes root_ to cover the keys.
    root_->setGeometry(0, 0, canvas_->width(), canvas_->height());
}

// The matrix and the picture box stand beside the group box. Where the
// captions of a language widen the group box, they would be pushed past
// the page's right edge: they stand below it instead.
void Tled_custom_editer_frame::fit_columns() {
    const float s = host().scale();
    const QRect matrix = scaled(matrix_rect, s), picture = scaled(picture_box_rect, s);
    matrix_panel_->setGeometry(matrix);
    picture_box_->setGeometry(picture);
    // fit_captions may widen or shift controls to fit translated captions; the check below finds
    // out whether the right column was pushed.
    fit_captions(root_.data());
    if (matrix_panel_->x() > matrix.x() || picture_box_->x() > picture.x()) {
        // Keeps the design gap between the matrix and the picture box: at scale 1 the matrix
        // bottom is 171 and the picture top is 178, so the gap is 6 pixels.
        const int gap = picture.top() - matrix.bottom() - 1;
        const QRect left = group_box_->geometry();
        matrix_panel_->setGeometry(QRect(QPoint(left.x(), left.bottom() + 1 + gap), matrix.size()));
        picture_box_->setGeometry(
            QRect(QPoint(left.x(), matrix_panel_->geometry().bottom() + 1 + gap), picture_box_->size()));
        // Captions are fitted again at the new positions.
        fit_captions(root_.data());
    }
    // Keys are drawn from the bottom edge of the first swatch down.
    const colour_swatch* first = palette_->swatch(0);
    // Stored for draw_keys, which uses it as the origin of the key drawing.
    keys_top_ = first->mapTo(root_.data(), QPoint(0, first->height())).y();
}

void Tled_custom_editer_frame::apply_texts() {
    // The hint templates are looked up once: a random fill redraws every
    // position with them.
    colour_template_ = host().lng(colour_hint_text.id, colour_hint_text.text).toStdString();
    key_template_ = host().lng(key_hint_text.id, key_hint_text.text).toStdString();
    // Cell tool tips start with one of these leads, followed by the colour hint.
    shown_cell_lead_ = hint_lines(host().lng(shown_cell_text.id, shown_cell_text.text));
    hidden_cell_lead_ = hint_lines(host().lng(hidden_cell_text.id, hidden_cell_text.text));
    group_box_->setTitle(host().lng(group_box_text.id, group_box_text.text));
    picture_box_->setTitle(host().lng(picture_box_text.id, picture_box_text.text));
    for (int i = 0; i < 3; ++i) {
        const QString t = host().lng(label_texts[i].id, label_texts[i].text);
        labels_[size_t(i)]->setText(t);
        labels_[size_t(i)]->setToolTip(t);
    }
    for (unsigned a = 0; a < animation_count; ++a)
        animation_buttons_[a]->setText(host().lng(animation_texts[a].id, animation_texts[a].text));
    save_group_button_->setText(host().lng(save_group_text.id, save_group_text.text));
    import_button_->setText(host().lng(import_text.id, import_text.text));
    random_button_->setText(host().lng(random_text.id, random_text.text));
    save_picture_button_->setText(host().lng(save_picture_text.id, save_picture_text.text));
    select_all_button_->setText(host().lng(select_all_text.id, select_all_text.text));
    invert_button_->setText(host().lng(invert_text.id, invert_text.text));
    // Swatch tool tips are built from colour_template_, so they are rebuilt in the new language.
    for (int i = 0; i < swatch_count; ++i) show_swatch(i);
    matrix_panel_->setAccessibleName(host().lng(9841, "自定义图片网格"));
    // New captions can change widths, so the columns are fitted again before the keys are drawn
    // below them.
    fit_columns();
    draw_keys();
}

QString Tled_custom_editer_frame::colour_hint(uint32_t c) const {
    // The rebuilt text keeps the template's '\r' breaks only as '\n', which tool tips show as
    // lines.
    return hint_lines(QString::fromStdString(format_template(colour_template_, colour_values(c))));
}

// ---------------------------------------------------------------- groups and pictures

void Tled_custom_editer_frame::open(int) { need_picture(current_picture()); }

unsigned Tled_custom_editer_frame::current_picture() {
    // custom_group returns null when the lighting record has no such group; the page then shows
    // picture 0.
    const uint8_t* g = led::custom_group(host().records().lighting.data(), group_);
    return g ? picture_of(g[led::cg_off_mode]) : 0;
}

void Tled_custom_editer_frame::group_chosen(unsigned group) {
    // Numbers outside the groups are ignored and the current group stays.
    if (group >= group_count) return;
    group_ = group;
    show_group();
    need_picture(current_picture());
}

void Tled_custom_editer_frame::set_group_mode(uint8_t mode) {
    uint8_t* g = led::custom_group(host().records().lighting.data(), group_);
    // No action is opened when nothing would change, so an unchanged byte leaves no empty undo
    // step.
    if (!g || g[led::cg_off_mode] == mode) return;
    // Only the tool's copy of the group changes; "save this group" sends it.
    const edit_scope action = edit({record_ref::of(record_kind::lighting)});
    g[led::cg_off_mode] = mode;
}

void Tled_custom_editer_frame::picture_chosen(unsigned picture) {
    const uint8_t* g = led::custom_group(host().records().lighting.data(), group_);
    // Choosing the picture already shown does nothing, so it opens no edit and sends no request.
    if (!g || picture >= picture_count || picture == current_picture()) return;
    // The new mode byte is built by with_picture from the group's current byte.
    set_group_mode(with_picture(g[led::cg_off_mode], picture));
    picture_strip_->set_selected(int(picture));
    // The strip is set by hand because set_group_mode does not redraw anything.
    need_picture(picture);
}

void Tled_custom_editer_frame::animation_chosen(unsigned animation) {
    const uint8_t* g = led::custom_group(host().records().lighting.data(), group_);
    // Only the mode byte changes; the picture stays the same, so nothing is redrawn.
    if (g && animation < animation_count) set_group_mode(with_animation(g[led::cg_off_mode], animation));
}

void Tled_custom_editer_frame::show_group() {
    group_strip_->set_selected(int(group_));
    picture_strip_->set_selected(int(current_picture()));
    const uint8_t* g = led::custom_group(host().records().lighting.data(), group_);
    // Animations the page does not know (4..7) leave the buttons alone.
    const unsigned a = g ? animation_of(g[led::cg_off_mode]) : 0;
    if (a < animation_count) animation_buttons_[a]->setChecked(true);
}

void Tled_custom_editer_frame::need_picture(unsigned picture) {
    // A picture not yet received is drawn black until it arrives, not in the
    // colours of the one shown before.
    draw_keys();
    // The request is sent only once per call and only while the picture is still missing; its
    // arrival goes through record_arrived.
    if (!picture_loaded(picture)) request_picture(picture);
}

uint8_t* Tled_custom_editer_frame::picture_bytes(unsigned picture) {
    // The number is taken modulo picture_count, so a number past the end wraps round instead of
    // indexing outside the array.
    return host().records().custom_pictures[picture % picture_count].data();
}

void Tled_custom_editer_frame::request_picture(unsigned picture) {
    host().send_command(cmd::read_custom_picture, uint8_t(picture), 0, 0, 1, true);
}

void Tled_custom_editer_frame::record_arrived(uint32_t command, uint32_t sub) {
    if (command == cmd::read_lighting) {
        // The groups as the keyboard holds them (read, or an edit dropped).
        show_group();
        draw_keys();
        return;
    }
    // sub carries the picture number; only the current group's picture is redrawn, and the others
    // wait in the records until shown.
    if (command == cmd::read_custom_picture && sub == current_picture()) draw_keys();
}

void Tled_custom_editer_frame::initial_read_finished() {
    // A new connection's groups; its pictures are read when first shown.
    if (group_ >= group_count) group_ = 0;
    show_group();
    draw_keys();
}

// Undo or redo changed a picture or the groups: what shows them is drawn
// again (a group may now name a picture not read yet).
void Tled_custom_editer_frame::record_edited(record_ref record) {
    if (record == record_ref::of(record_kind::lighting)) {
        show_group();
        // need_picture both redraws and requests the group's picture if it is unknown.
        need_picture(current_picture());
    } else if (record == record_ref::custom_picture(current_picture())) {
        draw_keys();
    }
}

std::vector<record_ref> Tled_custom_editer_frame::unsaved_records() {
    const keyboard_records& rec = host().records();
    std::vector<record_ref> out = unsaved_of(rec, record_kind::custom_picture);
    // Only the custom-group part of the lighting record counts; edits to other lighting parts are
    // not reported from this page.
    if (led::lighting_edited(rec, led::part_custom_groups)) out.push_back(record_ref::of(record_kind::lighting));
    return out;
}

void Tled_custom_editer_frame::show_marks() {
    const keyboard_records& rec = host().records();
    for (unsigned p = 0; p < picture_count; ++p)
        picture_strip_->set_cell_marked(int(p), rec.differs(record_ref::custom_picture(p)));
    for (unsigned g = 0; g < group_count; ++g)
        group_strip_->set_cell_marked(int(g), led::lighting_edited(rec, led::custom_group_range(g)));
}

// Every picture and group edited and not saved, not only the ones shown.
void Tled_custom_editer_frame::save_unsaved() {
    host().save_records(unsaved_of(host().records(), record_kind::custom_picture));
    // Sends only the custom-group part of the lighting record, never the whole record.
    if (led::lighting_edited(host().records(), led::part_custom_groups)) host().save_lighting(led::part_custom_groups);
}

// ---------------------------------------------------------------- drawing

bool Tled_custom_editer_frame::layout_drawable() {
    const uint8_t* l = host().records().kb_layout.data();
    // The counts must be non-zero and fit the fixed grid of columns x rows, and the key lights
    // must be present, before anything is drawn.
    const unsigned c = l[layout::off_columns], r = l[layout::off_rows];
    return layout::present(l) && c != 0 && r != 0 && c <= columns && r <= rows && layout::key_lights_present(l);
}

uint32_t Tled_custom_editer_frame::shown_colour(unsigned column, unsigned row) {
    const unsigned p = current_picture();
    // Black (0) until the picture is loaded; it is never taken from an earlier picture.
    return picture_loaded(p) ? colour_at(picture_bytes(p), column, row) : 0;
}

key_picture* Tled_custom_editer_frame::key_at(unsigned column, unsigned row) const {
    return drawing_->picture_at(column, row);
}

key_picture* Tled_custom_editer_frame::cell_at(unsigned column, unsigned row) const {
    // Positions outside the grid give null, as do positions whose cell was never created or was
    // deleted.
    return column < columns && row < rows ? cells_[slot(column, row)] : nullptr;
}

void Tled_custom_editer_frame::draw_keys() {
    // root_ is null once the panel is gone, and then nothing is drawn.
    if (!root_) return;
    const bool drawable = layout_drawable();
    const auto [used_columns, used_rows] = matrix_area();
    // Keys lie from the bottom edge of the first swatch down.
    drawing_->set_scale(host().scale());
    drawing_->set_origin(QPoint(0, keys_top_));
    // With a layout that cannot be drawn, all key images are hidden and matrix_area is {0, 0}, so
    // every cell is deleted below.
    if (drawable) drawing_->draw_all();
    else drawing_->hide_all();
    for (unsigned c = 0; c < columns; ++c)
        for (unsigned r = 0; r < rows; ++r) {
            const bool inside = c < used_columns && r < used_rows;
            key_picture*& cell = cells_[slot(c, r)];
            // Cells are kept only inside the layout's columns and rows; a smaller layout deletes
            // the cells it no longer covers.
            if (!inside && cell) {
                delete cell;
                cell = nullptr;
            } else if (inside && !cell) {
                cell = new key_picture(c, r, matrix_panel_);
                cell->setObjectName(QStringLiteral("cell_%1_%2").arg(c).arg(r));
                // Each new cell sends its presses to position_clicked and joins the focus row with
                // its cursor.
                cell->installEventFilter(press_filter_.get());
                cell->set_grid_position(true);
                cells_row_->add(cell, &cell->cursor());
            }
            if (cell) draw_cell(*cell);
        }
    // A picture not received from the keyboard has nothing of its own to
    // save: its black would overwrite what the keyboard stores.
    save_picture_button_->setEnabled(picture_loaded(current_picture()));
    const QSize keys = drawing_->extent();
    // Rights and bottoms are last pixels, so +1 turns them into sizes: group box right 567,
    // picture box right 1075 and keys 900 wide give max(567, 1075, 899) + 1 = 1076, plus the
    // margin of 12 gives 1088.
    const QSize need(std::max({group_box_->geometry().right(), picture_box_->geometry().right(), keys.width() - 1}) + 1,
                     std::max({group_box_->geometry().bottom(), picture_box_->geometry().bottom(), keys.height() - 1}) + 1);
    canvas_->setMinimumSize(need + QSize(canvas_margin, canvas_margin));
    root_->resize(need + QSize(canvas_margin, canvas_margin));
}

void Tled_custom_editer_frame::draw_position(unsigned column, unsigned row) {
    // Hidden key images are skipped, so positions the drawing does not show stay hidden.
    if (key_picture* k = key_at(column, row); k && !k->isHidden()) drawing_->draw_key(column, row);
    if (key_picture* cell = cell_at(column, row)) draw_cell(*cell);
}

void Tled_custom_editer_frame::paint_key(key_picture& k, const layout::key_entry& e) {
    const uint32_t colour = shown_colour(k.column(), k.row());
    const bool selected = selection_.selected(k.column(), k.row());
    paint_position(k.image(), k.size(), colour, selected ? selected_frame : frame_colour,
                   selected ? key_frame_selected : 1);
    k.set_shown_colour(colour, selected);
    // The key id comes first, followed by the six colour values that fill key_template_.
    std::vector<format_value> values{int64_t(e.key_id)};
    for (const format_value& v : colour_values(colour)) values.push_back(v);
    k.setToolTip(hint_lines(QString::fromStdString(format_template(key_template_, values))));
    // Presses reach the page with the keys held (Ctrl adds to the selection).
    k.installEventFilter(press_filter_.get());
}

void Tled_custom_editer_frame::draw_cell(key_picture& cell) {
    const unsigned column = cell.column(), row = cell.row();
    const uint8_t* l = host().records().kb_layout.data();
    const layout::key_entry e = layout::read_key_entry(l, column, row);
    const uint32_t colour = shown_colour(column, row);
    const bool selected = selection_.selected(column, row);
    const int side = int(float(matrix_cell_side) * host().scale());
    const QSize panel = matrix_panel_->size();
    // Cells are centred in the panel: at scale 1, a 500-pixel panel and 20 layout columns leave
    // (500 - 380) / 2 = 60, so column 3 starts at 57 + 60 = 117.
    cell.setGeometry(side * int(column) + (panel.width() - side * int(layout::columns(l))) / 2,
                     side * int(row) + (panel.height() - side * int(layout::rows(l))) / 2, side, side);
    const bool lit_key = shows_light(e);
    // A position that shows no light always gets the wide hidden frame, even when selected; the
    // selected frame applies only to lit positions.
    const QRgb frame = !lit_key ? hidden_frame : selected ? selected_frame : frame_colour;
    paint_position(cell.image(), cell.size(), colour, frame, !lit_key || selected ? cell_frame_wide : 1);
    cell.set_shown_colour(colour, selected);
    // The tool tip leads with whether the position is shown or hidden, then the colour.
    cell.setToolTip((lit_key ? shown_cell_lead_ : hidden_cell_lead_) + colour_hint(colour));
    cell.show();
    cell.update();
}

// ---------------------------------------------------------------- painting

void Tled_custom_editer_frame::position_clicked(unsigned column, unsigned row, Qt::MouseButton button,
                                                Qt::KeyboardModifiers modifiers) {
    if (button == Qt::RightButton) {
        // The colour dialog runs its own event loop: it opens once the click
        // has been handled, so that nothing the loop does can pull the key
        // away under the click.
        QTimer::singleShot(0, &deferred_, [this, column, row] { pick_position_colour(column, row); });
        return;
    }
    // Any button other than left or right is ignored.
    if (button != Qt::LeftButton) return;
    if (modifiers & Qt::ControlModifier) {
        // Ctrl toggles just this position and redraws only it.
        selection_.toggle(column, row);
        draw_position(column, row);
        return;
    }
    // The old selection is kept so that only positions whose state changes are redrawn: with {A,
    // B} selected, a click on C redraws A, B and C.
    const custom_bkl::position_selection before = selection_;
    selection_.select_only(column, row);
    for (unsigned c = 0; c < columns; ++c)
        for (unsigned r = 0; r < rows; ++r)
            if (before.selected(c, r) != selection_.selected(c, r)) draw_position(c, r);
}

void Tled_custom_editer_frame::pick_position_colour(unsigned column, unsigned row) {
    // The timer may fire while the host is closing; no dialog is opened then.
    if (host().closing()) return;
    // The picture is noted before the dialog because the dialog's event loop may change the group
    // or its picture.
    const unsigned p = current_picture();
    const auto chosen = host().dialogs().pick_colour(QColor(QRgb(shown_colour(column, row))));
    // A cancelled dialog, a picture change during the dialog, or a picture still not loaded drops
    // the colour.
    if (!chosen || p != current_picture() || !picture_loaded(p)) return;
    {
        const edit_scope action = edit({record_ref::custom_picture(p)});
        // The alpha byte of the QRgb is masked off, leaving 0xRRGGBB.
        set_colour(picture_bytes(p), column, row, chosen->rgb() & 0xFFFFFF);
    }
    draw_position(column, row);
}

void Tled_custom_editer_frame::swatch_clicked(int index, Qt::MouseButton button) {
    colour_swatch* sw = palette_->swatch(index);
    if (!sw) return;
    switch (button) {
    case Qt::LeftButton: {
        // A picture not read yet is not painted: its read would overwrite it.
        const unsigned p = current_picture();
        if (!picture_loaded(p)) break;
        // All selected positions are painted within this one action, so a single undo removes them
        // together.
        const edit_scope action = edit({record_ref::custom_picture(p)});
        uint8_t* pic = picture_bytes(p);
        for (unsigned c = 0; c < columns; ++c)
            for (unsigned r = 0; r < rows; ++r)
                if (selection_.selected(c, r)) {
                    set_colour(pic, c, r, sw->colour());
                    draw_position(c, r);
                }
        break;
    }
    case Qt::RightButton:
        // The right button returns early: pick_swatch_colour refreshes the swatch itself.
        QTimer::singleShot(0, &deferred_, [this, index] { pick_swatch_colour(index); });
        return;
    case Qt::MiddleButton:
        // The middle button draws a new random set and refreshes every swatch tool tip.
        palette_->randomise();
        for (int i = 0; i < swatch_count; ++i) show_swatch(i);
        break;
    default: break;
    }
    // Also reached when the left click painted nothing, so the swatch is always redrawn.
    show_swatch(index);
}

void Tled_custom_editer_frame::pick_swatch_colour(int index) {
    if (host().closing()) return;
    colour_swatch* sw = palette_->swatch(index);
    if (!sw) return;
    const auto chosen = host().dialogs().pick_colour(QColor(sw->colour()));
    // As in pick_position_colour, the alpha byte is masked off.
    if (chosen) sw->set_colour(chosen->rgb() & 0xFFFFFF);
    show_swatch(index);
}

void Tled_custom_editer_frame::show_swatch(int index) {
    if (colour_swatch* sw = palette_->swatch(index)) {
        sw->setToolTip(colour_hint(sw->colour()));
        sw->update();
    }
}

// Only positions the layout declares can be selected: a swatch paints
// every selected position, and the picture is saved whole.
void Tled_custom_editer_frame::select_all() {
    const auto [used_columns, used_rows] = matrix_area();
    // draw_keys then redraws every position, not only those whose selection changed.
    selection_.select_all(used_columns, used_rows);
    draw_keys();
}

void Tled_custom_editer_frame::invert_selection() {
    const auto [used_columns, used_rows] = matrix_area();
    selection_.invert(used_columns, used_rows);
    draw_keys();
}

// The columns and rows of the matrix grid drawn now (none when the layout
// cannot be drawn).
std::pair<unsigned, unsigned> Tled_custom_editer_frame::matrix_area() {
    // Select all and invert then select nothing, since there is no area.
    if (!layout_drawable()) return {0, 0};
    const uint8_t* l = host().records().kb_layout.data();
    return {layout::columns(l), layout::rows(l)};
}

void Tled_custom_editer_frame::random_fill() {
    const unsigned p = current_picture();
    // An unloaded picture is not filled, because its read from the keyboard would overwrite the
    // fill.
    if (!picture_loaded(p)) return;
    effect_picture random;
    random.fill_random();
    // The whole encoded picture replaces the stored bytes as one action.
    const auto bytes = random.encode();
    {
        const edit_scope action = edit({record_ref::custom_picture(p)});
        std::copy(bytes.begin(), bytes.end(), picture_bytes(p));
    }
    draw_keys();
}

void Tled_custom_editer_frame::import_bmp() {
    const uint8_t* l = host().records().kb_layout.data();
    // An empty layout or an unloaded current picture opens no dialog at all.
    if (layout::columns(l) == 0 || layout::rows(l) == 0 || !picture_loaded(current_picture())) return;
    dialog_service& dialogs = host().dialogs();
    const QString path = dialogs.open_file_name(QString::fromLatin1(bmp_caption),
                                                QString::fromLatin1(bmp_filter));
    if (path.isEmpty()) return;
    // A failure the importer does not set is reported as unreadable.
    picture_failure failure = picture_failure::unreadable;
    const auto picture = import_picture_file(path, &failure);
    if (!picture) {
        // Nothing changes: the picture keeps the colours it had.
        const page_text& why =
            failure == picture_failure::not_a_picture ? not_a_picture_text : unreadable_picture_text;
        dialogs.show_message(
            hint_lines(lighting_text::fill(host().lng(why.id, why.text), {path.toStdString()})));
        return;
    }
    // The dialogs' event loops may have changed the group's picture.
    const unsigned p = current_picture();
    // A picture that is not loaded at this point is left as it is.
    if (!picture_loaded(p)) return;
    const auto bytes = picture->encode();
    {
        const edit_scope action = edit({record_ref::custom_picture(p)});
        std::copy(bytes.begin(), bytes.end(), picture_bytes(p));
    }
    draw_keys();
}

// ---------------------------------------------------------------- saving

void Tled_custom_editer_frame::save_group() {
    // The block is built from the tool's copy of the current group only; other edited groups are
    // not sent.
    const settings_block b = make_settings_block(host().records().lighting.data(), group_);
    host().send_block(cmd::custom_bkl_settings, 0, b.data(), uint32_t(b.size()), 0, true);
}

void Tled_custom_editer_frame::save_picture() {
    const unsigned p = current_picture();
    const auto& data = host().records().custom_pictures[p % picture_count];
    // Sends the current picture's bytes from the tool's copy with the picture number as sub; the
    // button is disabled by draw_keys while the picture is not loaded.
    host().send_block(cmd::write_custom_data, uint8_t(p), data.data(), uint32_t(data.size()), 0, true);
}

} // namespace qvk
