#include "ui/button_picture.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QWidget>

namespace qvk {

namespace {

// Everything a picture depends on: the kind of style, the size, the state
// bits a button shows, the colours the style draws it with, the font and
// the caption. The numbers go in raw, which is much cheaper than formatting
// them. The style goes in by kind, not by object: a change of skin makes a
// new style object that draws as the old one did with the new colours.
QString picture_key(const QStyle& style, const QStyleOptionButton& o, const QFont& font, qreal dpr) {
    constexpr QStyle::State shown_states = QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_On |
                                           QStyle::State_Raised | QStyle::State_MouseOver |
                                           QStyle::State_HasFocus | QStyle::State_Active;
    const QPalette& pal = o.palette;
    const QPalette::ColorGroup group = (o.state & QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled;
    const quint64 numbers[] = {
        0x7176'6b2d'6275'7474ULL, // marks the tool's own entries
        quint64(uint(o.rect.width())) << 32 | uint(o.rect.height()),
        quint64(dpr * 1000),
        quint64(uint(o.state & shown_states)) << 32 | uint(o.features),
        quint64(pal.color(group, QPalette::Button).rgba()) << 32 | pal.color(group, QPalette::Window).rgba(),
        quint64(pal.color(group, QPalette::Highlight).rgba()) << 32 | pal.color(group, QPalette::Shadow).rgba(),
        quint64(pal.color(group, QPalette::ButtonText).rgba()) << 32 | pal.color(group, QPalette::Light).rgba(),
        quint64(uint(font.pixelSize())) << 32 | uint(font.pointSizeF() * 100),
        quint64(uint(font.weight())) << 32 | uint(font.style()) << 16 | uint(font.stretch()),
        quint64(o.text.size()),
    };
    QString key(reinterpret_cast<const QChar*>(numbers), int(sizeof(numbers) / (sizeof(QChar))));
    key += o.text;
    key += QLatin1Char('\0');
    key += QLatin1String(style.metaObject()->className());
    key += style.name();
    key += QLatin1Char('\0');
    key += font.family();
    key += font.families().join(QLatin1Char(','));
    return key;
}

void draw(QPainter& p, const QWidget& w, const QStyleOptionButton& o, const QFont& f) {
    p.setFont(f);
    p.setPen(o.palette.color(QPalette::ButtonText));
    w.style()->drawControl(QStyle::CE_PushButton, &o, &p, &w);
}

} // namespace

void paint_button(QPainter& p, const QWidget& w, const QStyleOptionButton& o, const QFont& f) {
    const QStyle& style = *w.style();
    // A style sheet draws from rules a key cannot capture.
    if (style.inherits("QStyleSheetStyle")) {
        p.save();
        draw(p, w, o, f);
        p.restore();
        return;
    }
    const qreal dpr = p.device()->devicePixelRatio();
    const QString key = picture_key(style, o, f, dpr);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(o.rect.size() * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter pp(&picture);
        QStyleOptionButton at_origin = o;
        at_origin.rect.moveTo(0, 0);
        draw(pp, w, at_origin, f);
        pp.end();
        QPixmapCache::insert(key, picture);
    }
    p.drawPixmap(o.rect.topLeft(), picture);
}

} // namespace qvk
