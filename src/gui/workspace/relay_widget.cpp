/*
 * Shows one relay as a fixed 75x65 panel of three stacked labels: timer text on top, the state
 * picture in the middle and the name below. showState takes the relay's look and copies its
 * colours, picture, texts and tooltip onto the labels and the panel palette. The getters read
 * those values back from the labels and palette. A left release inside the panel emits clicked,
 * and a left double-click emits doubleClicked; the release that follows a double-click is
 * swallowed, so one double-click never also counts as a click.
 */
#include "gui/workspace/relay_widget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace ha {

namespace {

// The stored colour is in BGR order and is converted by colors::toRgb; OR-ing 0xFF000000 forces
// the alpha byte to 255, so the QColor is opaque whatever the top byte of the converted value.
QColor fromVcl(std::uint32_t bgr)
{
    return QColor(QRgb(0xFF000000u | colors::toRgb(bgr)));
}

QLabel* makeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(QFont(QStringLiteral("Arial"), 8));
    label->setCursor(Qt::ForbiddenCursor);
    // Mouse presses pass through the label to the panel, so clicks and double-clicks anywhere on
    // the relay reach its own handlers.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

QPixmap relayPicture(RelayPicture which)
{
    // Starts fully transparent, so only the white 2-pixel strokes show on the panel colour.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    switch (which) {
    case RelayPicture::Open: // an open contact
        p.drawLine(4, 22, 12, 22);
        p.drawLine(12, 22, 24, 12);
        p.drawLine(22, 22, 28, 22);
        break;
    case RelayPicture::Close: // a closed contact
        p.drawLine(4, 22, 28, 22);
        p.setBrush(Qt::yellow);
        p.drawEllipse(QPoint(16, 12), 4, 4);
        break;
    case RelayPicture::OnTimer:
    case RelayPicture::OfTimer: // a clock; filled while on
        // OfTimer draws a yellow-filled clock with black hands; OnTimer draws a hollow clock with
        // white hands.
        p.setBrush(which == RelayPicture::OfTimer ? QColor(Qt::yellow) : QColor(Qt::transparent));
        p.drawEllipse(QPoint(16, 16), 12, 12);
        p.setPen(QPen(which == RelayPicture::OfTimer ? Qt::black : Qt::white, 2));
        p.drawLine(16, 16, 16, 8);
        p.drawLine(16, 16, 22, 16);
        break;
    }
    return pm;
}

RelayWidget::RelayWidget(int number, QWidget* parent) : QFrame(parent), number_(number)
{
    setObjectName(QStringLiteral("Relay") + QString::number(number));
    setFixedSize(75, 65);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    // With auto-fill on, the Window colour that showState puts in the palette paints the whole
    // panel, whatever parent it sits on.
    setBackgroundRole(QPalette::Window); // its own, wherever it is placed
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    timer_ = makeLabel(this);
    picture_label_ = new QLabel(this);
    picture_label_->setAlignment(Qt::AlignCenter);
    picture_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    name_ = makeLabel(this);
    name_->setText(QStringLiteral("[naziv relea]"));
    layout->addWidget(timer_);
    layout->addWidget(picture_label_, 1);
    layout->addWidget(name_);
    // A relay object built from the number alone gives the panel a look before the first real
    // update.
    showState(RelayObject(number));
}

void RelayWidget::showState(const RelayObject& relay)
{
    const RelayLook look = relay.look();
    picture_ = look.picture;
    panelColor_ = fromVcl(look.panelColor);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, panelColor_);
    pal.setColor(QPalette::WindowText, fromVcl(look.fontColor));
    setPalette(pal);
    // Style sheets set the colours of the name and timer labels, overriding the WindowText colour
    // the panel palette passes down to them.
    name_->setStyleSheet(QStringLiteral("color: %1").arg(fromVcl(look.nameLabelColor).name()));
    timer_->setStyleSheet(QStringLiteral("color: %1").arg(fromVcl(look.timerLabelColor).name()));
    name_->setText(relay.ftNaziv());
    timer_->setText(relay.TajmerTekst());
    picture_label_->setPixmap(relayPicture(look.picture));
    setToolTip(relayListText(relay));
}

QString RelayWidget::nameText() const { return name_->text(); }
QString RelayWidget::timerText() const { return timer_->text(); }
QColor RelayWidget::panelColor() const { return panelColor_; }
QColor RelayWidget::panelFontColor() const { return palette().color(QPalette::WindowText); }
QColor RelayWidget::nameColor() const
{
    // A style sheet takes effect only when the widget is polished; without this call the palette
    // could still report the inherited colour.
    name_->ensurePolished(); // the colour comes from the label's style sheet
    return name_->palette().color(QPalette::WindowText);
}

void RelayWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // std::exchange reads and clears the flag in one step, so only the single release right after
    // a double-click is skipped.
    const bool endsDoubleClick = std::exchange(endingDoubleClick_, false);
    // A release outside the panel, after the pointer has been dragged off, gives no click.
    if (event->button() == Qt::LeftButton && !endsDoubleClick && rect().contains(event->position().toPoint()))
        emit clicked(number_, event->modifiers().testFlag(Qt::ControlModifier));
    QFrame::mouseReleaseEvent(event);
}

void RelayWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        endingDoubleClick_ = true;
        emit doubleClicked(number_, event->modifiers().testFlag(Qt::ControlModifier));
    }
    QFrame::mouseDoubleClickEvent(event);
}

} // namespace ha
