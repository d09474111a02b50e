// Small widgets the runtime's control kinds need and Qt does not have as such.
#pragma once

#include <QColor>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace vrxui {

// A round lamp.
class LedWidget : public QWidget {
    Q_OBJECT
public:
    explicit LedWidget(QWidget *parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    void setOnColour(const QColor &c);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool on_ = false;
    QColor onColour_{0, 192, 0};
};

// A colour swatch button; a click opens a palette to pick from.
class ColourButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColourButton(QWidget *parent = nullptr);
    void setColour(const QColor &c);
    QColor colour() const { return colour_; }
    // Picks a colour as the user does: updates the swatch and emits picked.
    void pick(const QColor &c);

signals:
    void picked(QColor colour);

private:
    void openPalette();
    QColor colour_{Qt::red};
};

}  // namespace vrxui
