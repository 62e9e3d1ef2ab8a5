/*
 * Builds a sensor panel of fixed size: a bold caption above a small name label. Both labels let
 * mouse events through, so the frame itself gets them. showState copies the caption and name text
 * from a sensor object. showEnlarged switches the panel between normal size and blink size,
 * changing the caption's point size as well.
 */
#include "gui/workspace/sensor_widget.h"

#include "workspace/drag_rules.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ha {

SensorWidget::SensorWidget(const QString& id, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ID") + id);
    setFixedSize(kSensorObjectSize);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window); // its own panel on any picture
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    caption_ = new QLabel(QStringLiteral("0.00"), this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    name_ = new QLabel(QStringLiteral("[sensor name]"), this);
    name_->setAlignment(Qt::AlignCenter);
    name_->setFont(QFont(QStringLiteral("Arial"), 8));
    name_->setCursor(Qt::ForbiddenCursor);
    // The whole panel starts a drag or opens its menu.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(caption_, 1);
    layout->addWidget(name_);
    setToolTip(id);
}

void SensorWidget::showState(const SensorObject& sensor)
{
    caption_->setText(sensor.caption);
    name_->setText(sensor.dsNaziv());
}

void SensorWidget::showEnlarged(bool enlarged)
{
    enlarged_ = enlarged;
    // The font is copied from the label, so family and weight stay and only the point size changes
    // between the normal and blink values.
    setFixedSize(enlarged ? blinkSize(kSensorObjectSize) : kSensorObjectSize);
    QFont font = caption_->font();
    font.setPointSize(enlarged ? kSensorBlinkFontPt : kSensorFontPt);
    caption_->setFont(font);
}

QString SensorWidget::captionText() const
{
    return caption_->text();
}

QString SensorWidget::nameText() const
{
    return name_->text();
}

} // namespace ha
