#pragma once

// The sensor list: one row per sensor identifier, in the order sensors were first
// seen, never removed while the program runs. A table model so that the main
// window can show it directly; the thermostats and the status snapshot read it
// through lookup() and snapshotRows().

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ha {

struct SensorListRow {
    QString id;             // "ID": the ROM identifier
    QString name;           // "Name"
    QString valueText;      // "Unit": value text, "-100er" when missing, empty for a non-thermometer
    int measurements = 0;   // "Measurements"
    QDateTime lastChange;   // "Last change"
    QString description;    // "Hardware"
    bool failed = false;          // last reading failed
    bool powerOn = false;         // last reading was the 85 °C power-on value
    bool missing = false;         // did not answer in the last completed pass
    bool notThermometer = false;  // device without a temperature
};

// What a thermostat gets for a sensor identifier.
struct SensorLookup {
    QString valueText;
    std::optional<double> value;  // the number in the value text
    bool failed = false;
    bool powerOn = false;
    bool missing = false;
    bool notThermometer = false;
    // A temperature a condition may act on.
    bool usable() const { return value.has_value() && !failed && !powerOn && !missing && !notThermometer; }
};

// One row as the status snapshot and the sensor JSON carry it: the caption, the
// first sub-item (name) and the second sub-item (value text).
struct SensorSnapshotEntry {
    QString id;
    QString name;
    QString valueText;
};

class SensorListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn, NameColumn, UnitColumn, MeasurementsColumn, LastChangeColumn, HardwareColumn, ColumnCount };
    enum Role {
        MissingRole = Qt::UserRole + 1,  // bool: drawn white on red
        FailedRole,
        PowerOnRole,
        NotThermometerRole,
    };

    explicit SensorListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QStringList columnCaptions();
    // Widths when the list is created; -1 is the view's default, the last column fills the rest.
    static std::vector<int> initialColumnWidths();

    int findRow(const QString& id) const;  // -1 when unknown
    const SensorListRow& row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    const std::vector<SensorListRow>& rows() const { return rows_; }
    int addRow(const SensorListRow& row);
    void setRow(int row, const SensorListRow& values);
    void setName(int row, const QString& name);  // the properties dialog's "Apply"
    void markMissing(int row);

    std::optional<SensorLookup> lookup(const QString& id) const;
    std::vector<SensorSnapshotEntry> snapshotRows() const;

private:
    std::vector<SensorListRow> rows_;
};

// Cell colours of the list (0xRRGGBB) for the view's delegate.
struct SensorCellStyle {
    unsigned foreground = 0x000000;
    unsigned background = 0xFFFFFF;
    bool bold = false;
};
SensorCellStyle sensorCellStyle(int column, bool missing);

} // namespace ha
