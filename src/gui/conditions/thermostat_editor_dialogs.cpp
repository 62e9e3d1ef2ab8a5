/*
 * Builds the three thermostat condition editors as thin layers over their models. Every stepper,
 * combo or checkbox change calls one model method and then showModel, which copies the model's
 * texts and enabled or visible flags back into the widgets. Each open loads the model from the
 * condition row, the current sensor list (an empty list when no sensors provider is set) and the
 * edited relay. It then hands the old description and title to begin, shows the model and builds
 * the new description. The average editor also re-reads sensor states once a second while open,
 * and stops when the dialog finishes.
 */
#include "gui/conditions/thermostat_editor_dialogs.h"

#include "gui/common/widget_binding.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ha {

// ---------------------------------------------------------------- normal

NormalThermostatDialog::NormalThermostatDialog(QWidget* parent)
    : ConditionEditorDialog(QStringLiteral("EditTemp"), 500, parent)
{
    // Each of the three sensor lines takes two grid rows: name and current reading on row 2k, the
    // H and L steppers on row 2k+1. For k = 1 that is rows 2 and 3, with names lbSensor2, lbH2 and
    // lbL2.
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int k = 0; k < 3; ++k) {
        Line& line = lines_[k];
        const int row = 2 * k;
        line.name = new QLabel(this);
        line.name->setObjectName(QStringLiteral("lbSensor%1").arg(k + 1));
        QFont bold = line.name->font();
        bold.setBold(true);
        line.name->setFont(bold);
        grid->addWidget(line.name, row, 0, 1, 2);
        line.current = new QLabel(this);
        line.current->setObjectName(QStringLiteral("lbCurrent%1").arg(k + 1));
        grid->addWidget(line.current, row, 2, 1, 6);
        // The stepper callback passes a signed step: a positive d raises the high limit and
        // anything else lowers it. showModel then redraws the new limit text at once.
        line.high = stepper(QStringLiteral("H"), QStringLiteral("lbH%1").arg(k + 1), this, grid, row + 1,
                            [this, k](int d) {
                                model_.step(k, d > 0 ? LimitStep::HighUp : LimitStep::HighDown);
                                showModel();
                            });
        // Same pattern for the low limit. The extra argument 4 is the only placement difference
        // from the high stepper on the same row.
        line.low = stepper(QStringLiteral("L"), QStringLiteral("lbL%1").arg(k + 1), this, grid, row + 1,
                           [this, k](int d) {
                               model_.step(k, d > 0 ? LimitStep::LowUp : LimitStep::LowDown);
                               showModel();
                           },
                           4);
        // Looks up the widgets named after each stepper plus Down or Up, so showModel can enable
        // or disable a line's arrows together. This relies on those object names.
        for (const char* suffix : {"Down", "Up"}) {
            line.spinners << findChild<QWidget*>(QStringLiteral("lbH%1").arg(k + 1) + QLatin1String(suffix));
            line.spinners << findChild<QWidget*>(QStringLiteral("lbL%1").arg(k + 1) + QLatin1String(suffix));
        }
    }
    grid->setColumnStretch(8, 1);
    layout->addLayout(grid);
    addDescriptions(layout);
    addSaveCancel(layout, [this] { return model_.save(); });
}

void NormalThermostatDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    // A missing sensors provider loads the model with an empty sensor list rather than failing.
    model_.load(row, sensors ? sensors() : SensorList{}, relay);
    begin(rowNumber, model_.oldDescription(), model_.title());
    showModel();
    refreshDescription();
}

void NormalThermostatDialog::showModel()
{
    for (int k = 0; k < 3; ++k) {
        const NormalEditorLine& m = model_.line(k);
        Line& line = lines_[k];
        line.name->setText(m.sensorName);
        line.current->setText(m.current);
        line.high->setText(m.highText);
        line.low->setText(m.lowText);
        // Arrows stay disabled on lines whose sensor the model did not find, so limits can only be
        // stepped for found sensors.
        for (QWidget* w : line.spinners)
            w->setEnabled(m.found);
    }
}

void NormalThermostatDialog::refreshDescription()
{
    // Unlike the other two editors, this refresh also pulls fresh sensor readings into the model
    // before redrawing, so the current values follow the sensors.
    if (sensors)
        model_.refresh(sensors());
    showModel();
    setDescription(model_.describe());
}

// ---------------------------------------------------------------- differential

DifferentialThermostatDialog::DifferentialThermostatDialog(QWidget* parent)
    : ConditionEditorDialog(QStringLiteral("formdifferential"), 500, parent)
{
    // Row 0 holds headings that span columns 4 to 6 and 8 to 10. The three terms take rows 1 to 3,
    // with the temperature stepper given 3 and the hysteresis stepper 7 as last arguments.
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Temperature"), this), 0, 4, 1, 3, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Hysteresis"), this), 0, 8, 1, 3, Qt::AlignCenter);
    for (int k = 0; k < 3; ++k) {
        Term& t = terms_[k];
        const int row = k + 1;
        t.label = new QLabel(this);
        t.label->setObjectName(QStringLiteral("lbT1_%1").arg(k + 1));
        grid->addWidget(t.label, row, 0);
        t.comparison = new QComboBox(this);
        t.comparison->setObjectName(QStringLiteral("cbOperator%1").arg(k + 1));
        // Index 0 is ">" and index 1 is "<". The activated handler and showModel both rely on this
        // order.
        t.comparison->addItems({QStringLiteral(">"), QStringLiteral("<")});
        grid->addWidget(t.comparison, row, 1);
        t.reference = new QLabel(this);
        t.reference->setObjectName(QStringLiteral("lbReference%1").arg(k + 1));
        grid->addWidget(t.reference, row, 2);
        t.temperature = stepper({}, QStringLiteral("lbTemp%1").arg(k + 1), this, grid, row,
                                [this, k](int d) {
                                    model_.stepTemperature(k, d);
                                    showModel();
                                },
                                3);
        t.hysteresis = stepper({}, QStringLiteral("lbHyst%1").arg(k + 1), this, grid, row,
                               [this, k](int d) {
                                   model_.stepHysteresis(k, d);
                                   showModel();
                               },
                               7);
        // activated is emitted only for a user choice, not for setCurrentIndex in showModel, so
        // redrawing never writes the comparison back.
        connect(t.comparison, &QComboBox::activated, this, [this, k](int i) {
            model_.setComparison(k, i == 0 ? Comparison::Greater : Comparison::Less);
            showModel();
        });
    }
    grid->addWidget(new QLabel(QStringLiteral("Threshold"), this), 4, 0);
    threshold_ = new QSpinBox(this);
    threshold_->setObjectName(QStringLiteral("sethreshold"));
    // The threshold is kept between -10 and 10.
    threshold_->setRange(-10, 10);
    grid->addWidget(threshold_, 4, 1);
    grid->setColumnStretch(11, 1);
    layout->addLayout(grid);
    // Writes straight to the model with no redraw. showModel blocks this signal while it sets the
    // value.
    connect(threshold_, &QSpinBox::valueChanged, this, [this](int v) { model_.setThreshold(v); });
    addDescriptions(layout);
    addSaveCancel(layout, [this] { return model_.save(); });
}

void DifferentialThermostatDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    model_.load(row, sensors ? sensors() : SensorList{}, relay);
    unit_ = relay.unit;
    begin(rowNumber, model_.oldDescription(), model_.title());
    showModel();
    refreshDescription();
}

void DifferentialThermostatDialog::showModel()
{
    for (int k = 0; k < 3; ++k) {
        const DifferentialEditorTerm& m = model_.term(k);
        Term& t = terms_[k];
        t.label->setText(m.label);
        t.comparison->setCurrentIndex(m.comparison == Comparison::Less ? 1 : 0);
        t.comparison->setEnabled(m.comparisonEnabled);
        t.comparison->setVisible(m.used);
        t.reference->setText(m.used ? m.referenceLabel() : QString());
        t.temperature->setText(m.temperatureText);
        // The temperature stepper shows only for a used term that does not reference a sensor.
        // Unused terms hide everything except the label.
        const bool showTemperature = m.used && !m.sensorReference;
        t.temperature->setVisible(showTemperature);
        t.hysteresis->setText(m.hysteresisText);
        t.hysteresis->setVisible(m.used);
        for (const char* suffix : {"Down", "Up"}) {
            // The arrows are looked up by name on every redraw, and the if guards skip a widget
            // that is not found.
            if (auto* w = findChild<QWidget*>(QStringLiteral("lbTemp%1").arg(k + 1) + QLatin1String(suffix))) {
                w->setVisible(showTemperature);
                w->setEnabled(m.temperatureEnabled);
            }
            if (auto* w = findChild<QWidget*>(QStringLiteral("lbHyst%1").arg(k + 1) + QLatin1String(suffix))) {
                w->setVisible(m.used);
                w->setEnabled(m.hysteresisEnabled);
            }
        }
    }
    // Blocked so restoring the model's threshold does not echo back through setThreshold.
    const QSignalBlocker block(threshold_);
    threshold_->setValue(model_.threshold());
}

void DifferentialThermostatDialog::refreshDescription()
{
    // Only rebuilds the text; sensor readings are not refreshed here.
    setDescription(model_.describe());
}

// ---------------------------------------------------------------- average

AverageThermostatDialog::AverageThermostatDialog(QWidget* parent)
    : ConditionEditorDialog(QStringLiteral("formaverage"), 500, parent)
{
    auto* layout = new QVBoxLayout(this);
    // Columns are ID, name, temperature and presence. Column 0 also carries the checkbox that
    // selects a sensor for the average.
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lwaverage"));
    list_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Temp."), QStringLiteral("Present")});
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->setMinimumSize(560, 140);
    layout->addWidget(list_, 1);
    auto* grid = new QGridLayout;
    temperature_ = stepper(QStringLiteral("Temperature"), QStringLiteral("lbtemp"), this, grid, 0, [this](int d) {
        model_.stepTemperature(d);
        showModel();
    });
    hysteresis_ = stepper(QStringLiteral("Hysteresis"), QStringLiteral("lbhyst"), this, grid, 1, [this](int d) {
        model_.stepHysteresis(d);
        showModel();
    });
    grid->addWidget(new QLabel(QStringLiteral("Present average value for selected sensors:"), this), 2, 0, 1, 3);
    average_ = new QLabel(this);
    average_->setObjectName(QStringLiteral("lbaverage"));
    grid->addWidget(average_, 2, 3);
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    addDescriptions(layout);
    save_ = addSaveCancel(layout, [this] { return model_.save(); });
    // Only check changes in column 0 reach the model. The item's top-level index is used as the
    // model row, since showModel builds items in row order.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 0)
            return;
        model_.setChecked(list_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
        showModel();
    });
    // While the dialog is open, sensor states are re-read every 1000 ms so the Present column and
    // the average stay current.
    states_ = new QTimer(this);
    states_->setInterval(1000);
    connect(states_, &QTimer::timeout, this, [this] {
        if (sensors)
            model_.refreshStates(sensors());
        showModel();
    });
}

void AverageThermostatDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    model_.load(row, sensors ? sensors() : SensorList{}, relay);
    begin(rowNumber, model_.oldDescription(), model_.title());
    states_->start();
    showModel();
    refreshDescription();
}

// Stops polling before the base finishes the dialog, so sensors are not read after it closes.
void AverageThermostatDialog::done(int result)
{
    states_->stop();
    ConditionEditorDialog::done(result);
}

void AverageThermostatDialog::showModel()
{
    // Blocks itemChanged so the texts and check states written below are not taken for user
    // clicks.
    const QSignalBlocker block(list_);
    const QList<AverageEditorRow>& rows = model_.rows();
    // Items are recreated only when the row count changes. Otherwise they are updated in place,
    // which keeps the current item and scroll position.
    if (list_->topLevelItemCount() != rows.size()) {
        list_->clear();
        for (int i = 0; i < rows.size(); ++i) {
            auto* item = new QTreeWidgetItem(list_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    QFont present(QStringLiteral("Arial"));
    present.setBold(true);
    for (int i = 0; i < rows.size(); ++i) {
        const AverageEditorRow& r = rows[i];
        QTreeWidgetItem* item = list_->topLevelItem(i);
        item->setText(0, r.id);
        item->setText(1, r.name);
        item->setText(2, r.temperature);
        item->setText(3, r.present);
        item->setCheckState(0, r.checked ? Qt::Checked : Qt::Unchecked);
        // Any presence text other than exactly YES, such as NO or an empty string, is painted red.
        const bool bad = r.present != QLatin1String("YES");
        item->setBackground(3, bad ? QColor(Qt::red) : QColor(Qt::darkGreen));
        item->setForeground(3, QColor(Qt::white));
        item->setFont(3, present);
    }
    temperature_->setText(model_.temperatureText());
    hysteresis_->setText(model_.hysteresisText());
    average_->setText(model_.averageText());
    // Save stays enabled only while the model allows saving.
    save_->setEnabled(model_.canSave());
}

void AverageThermostatDialog::refreshDescription()
{
    showModel();
    setDescription(model_.describe());
}

} // namespace ha
