/*
 * Shows the 1-Wire network state in a dialog that polls the station every 200 ms, and lets the
 * user set the sensor response delay. The constructor gives the labels object names so that
 * labelText can find them. It then starts the timer and calls refresh once. refresh turns the
 * station's acquisition thread and adapter text into label texts through buildOneWireStatus. save
 * writes the spin box value to the station's settings and to the running thread, if there is one,
 * and then emits delaytimeSaved.
 */
#include "gui/sensors/onewire_status_dialog.h"

#include "runtime/sensor_station.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ha {

namespace {
// Creates a label owned by parent and gives it an object name, which is the key labelText later
// searches for.
QLabel* named(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
} // namespace

OneWireStatusDialog::OneWireStatusDialog(SensorStation& station, QWidget* parent) : QDialog(parent), station_(station)
{
    setWindowTitle(QStringLiteral("1 wire status"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    light_ = named("light", this);
    light_->setFixedSize(16, 16);
    light_->setAutoFillBackground(true);
    status_ = named("status", this);
    head->addWidget(light_);
    head->addWidget(status_, 1);
    layout->addLayout(head);
    // The six detail labels are created in one loop through pointers to the members, so they stack
    // in this order under the status row; their object names are set afterwards.
    for (QLabel** l : {&speed_, &adapter_, &reading_, &crc_, &time_, &resolution_}) {
        *l = new QLabel(this);
        layout->addWidget(*l);
    }
    speed_->setObjectName(QStringLiteral("speed"));
    adapter_->setObjectName(QStringLiteral("adapter"));
    reading_->setObjectName(QStringLiteral("reading"));
    crc_->setObjectName(QStringLiteral("crc"));
    time_->setObjectName(QStringLiteral("time"));
    resolution_->setObjectName(QStringLiteral("resolution"));

    auto* group = new QGroupBox(QStringLiteral("Wait for sensor response:"), this);
    auto* g = new QVBoxLayout(group);
    delay_ = new QSpinBox(group);
    delay_->setRange(kMinDelaytimeMs, kMaxDelaytimeMs);
    delay_->setSuffix(QStringLiteral(" ms"));
    // The field starts from the stored delay; setValue clamps it into the range set just above.
    delay_->setValue(station_.acquisitionSettings().delaytimeMs);
    g->addWidget(delay_);
    g->addWidget(new QLabel(QStringLiteral("Do not change if your 1 wire network  works properly!"), group));
    auto* saveButton = new QPushButton(QStringLiteral("Save"), group);
    saved_ = named("saved", group);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(saveButton);
    saveRow->addWidget(saved_, 1);
    g->addLayout(saveRow);
    layout->addWidget(group);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(saveButton, &QPushButton::clicked, this, &OneWireStatusDialog::save);

    // The timer polls every 200 ms, and the direct refresh call fills the labels at once instead
    // of leaving them empty for the first interval.
    refresh_.setInterval(200);
    connect(&refresh_, &QTimer::timeout, this, &OneWireStatusDialog::refresh);
    refresh_.start();
    refresh();
}

void OneWireStatusDialog::refresh()
{
    const OneWireStatusLabels l = buildOneWireStatus(station_.acquisition().thread(), station_.acquisition().adapterText());
    QPalette pal = light_->palette();
    // Green and red come from the status; any other light falls back to the dialog's button
    // colour, which becomes visible because the label fills its background.
    pal.setColor(QPalette::Window, l.light == OneWireStatusLabels::Light::Green ? QColor(Qt::green)
                                   : l.light == OneWireStatusLabels::Light::Red ? QColor(Qt::red)
                                                                                : palette().color(QPalette::Button));
    light_->setPalette(pal);
    status_->setText(l.status);
    speed_->setText(l.speed);
    adapter_->setText(l.adapter);
    reading_->setText(l.reading);
    crc_->setText(l.crc);
    time_->setText(l.time);
    resolution_->setText(l.resolution);
}

void OneWireStatusDialog::save()
{
    const int ms = delay_->value();
    station_.acquisitionSettings().delaytimeMs = ms;
    // With no acquisition thread, only the stored setting changes.
    if (TSensorThread* t = station_.acquisition().thread())
        t->setDelaytime(ms);
    // The "Saved!" confirmation is not cleared by this dialog once shown.
    saved_->setText(QStringLiteral("Saved!"));
    emit delaytimeSaved(ms);
}

QString OneWireStatusDialog::labelText(const QString& objectName) const
{
    // Searches all descendants by object name, such as "speed" or "saved"; an unknown name, or a
    // name that is not a label, gives an empty string.
    const auto* l = findChild<QLabel*>(objectName);
    return l ? l->text() : QString();
}

} // namespace ha
