#pragma once

// The relay object on screen: a 75x65 panel with the name at the bottom, the
// timer text at the top and a 32x32 state picture.

#include "engine/relay_object.h"

#include <QFrame>

class QLabel;

namespace ha {

class RelayWidget : public QFrame {
    Q_OBJECT
public:
    explicit RelayWidget(int number, QWidget* parent = nullptr);

    int number() const { return number_; }
    void showState(const RelayObject& relay);

    QString nameText() const;
    QString timerText() const;
    QColor panelColor() const;
    QColor panelFontColor() const;
    QColor nameColor() const;
    RelayPicture picture() const { return picture_; }

signals:
    void clicked(int number, bool ctrlHeld);
    void doubleClicked(int number, bool ctrlHeld);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int number_;
    QLabel* name_;
    QLabel* timer_;
    QLabel* picture_label_;
    RelayPicture picture_ = RelayPicture::Open;
    QColor panelColor_;
    bool endingDoubleClick_ = false; // the release after a double-click is no click of its own
};

// The four 32x32 state pictures, drawn once.
QPixmap relayPicture(RelayPicture which);

} // namespace ha
