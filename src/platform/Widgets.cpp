/*
 * Draws a round lamp and a button that shows a colour and lets the user choose another. The lamp's
 * setters only store state and ask for a repaint; the painting reads that state later. In the
 * button, setColour keeps the stored colour, icon and tooltip together and emits nothing, while a
 * palette click goes through pick, which also emits picked. Code that sets a colour without
 * wanting a reaction therefore calls setColour.
 */
#include "platform/Widgets.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>

namespace vrxui {

LedWidget::LedWidget(QWidget *parent) : QWidget(parent) {
    setMinimumSize(14, 14);
    // With a fixed policy, layouts give the lamp its sizeHint of 18 by 18.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LedWidget::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void LedWidget::setOnColour(const QColor &c) {
    onColour_ = c;
    update();
}

void LedWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves one pixel around the circle for the outline: an 18 by 18 widget gets a diameter of
    // 16, starting at (1, 1).
    const int d = qMin(width(), height()) - 2;
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    QColor fill = on_ ? onColour_ : onColour_.darker(350);
    if (!isEnabled()) fill = fill.lighter(160);
    // The centre is shifted up and left, which puts the highlight there.
    QRadialGradient g(r.center() - QPointF(d / 5.0, d / 5.0), d / 1.5);
    g.setColorAt(0, fill.lighter(on_ ? 170 : 120));
    g.setColorAt(1, fill);
    p.setBrush(g);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawEllipse(r);
}

namespace {
constexpr QRgb kPalette[] = {
    0xFF0000, 0x00A000, 0x0000FF, 0xFF00FF, 0xFF8000, 0x008080, 0x800080, 0x804000,
    0x000000, 0x808080, 0x00C0C0, 0xC0C000, 0x800000, 0x008000, 0x000080, 0xFF6080,
};

QIcon swatchIcon(const QColor &c) {
    QPixmap pm(28, 14);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 40));
    // A one-pixel outline covers one pixel more than the given size, hence the -1.
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}
}  // namespace

ColourButton::ColourButton(QWidget *parent) : QToolButton(parent) {
    setIconSize(QSize(28, 14));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setColour(colour_);
    connect(this, &QToolButton::clicked, this, &ColourButton::openPalette);
}

void ColourButton::setColour(const QColor &c) {
    colour_ = c;
    setIcon(swatchIcon(c));
    setToolTip(c.name());
}

void ColourButton::pick(const QColor &c) {
    setColour(c);
    emit picked(c);
}

void ColourButton::openPalette() {
    QMenu menu(this);
    auto *action = new QWidgetAction(&menu);
    auto *grid = new QWidget(&menu);
    auto *lay = new QGridLayout(grid);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(3);
    int i = 0;
    for (QRgb rgb : kPalette) {
        auto *b = new QToolButton(grid);
        // This constructor ignores alpha, so palette entries without alpha bits are still opaque.
        const QColor c(rgb);
        b->setIcon(swatchIcon(c));
        b->setIconSize(QSize(28, 14));
        b->setAutoRaise(true);
        // menu may be captured by reference because exec below does not return before the menu has
        // closed.
        connect(b, &QToolButton::clicked, &menu, [this, c, &menu] {
            menu.close();
            pick(c);
        });
        // Four swatches per row: i = 5 goes to row 1, column 1.
        lay->addWidget(b, i / 4, i % 4);
        ++i;
    }
    action->setDefaultWidget(grid);
    menu.addAction(action);
    menu.exec(mapToGlobal(QPoint(0, height())));
}

}  // namespace vrxui
