#include "onewire/sensor_list_model.h"

#include "config/date_time_text.h"

#include "onewire/temperature.h"

#include <QLocale>

namespace ha {

SensorListModel::SensorListModel(QObject* parent) : QAbstractTableModel(parent) {}

int SensorListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SensorListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QStringList SensorListModel::columnCaptions()
{
    return {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Unit"),
            QStringLiteral("Measurements"), QStringLiteral("Last change"), QStringLiteral("Hardware")};
}

std::vector<int> SensorListModel::initialColumnWidths()
{
    return {140, 100, 70, -1, 120, -1};
}

QVariant SensorListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const auto& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case IdColumn: return r.id;
        case NameColumn: return r.name;
        case UnitColumn: return r.valueText;
        case MeasurementsColumn: return QString::number(r.measurements);
        case LastChangeColumn: return DateTimeToStr(r.lastChange);
        case HardwareColumn: return r.description;
        }
        return {};
    case MissingRole: return r.missing;
    case FailedRole: return r.failed;
    case PowerOnRole: return r.powerOn;
    case NotThermometerRole: return r.notThermometer;
    default: return {};
    }
}

QVariant SensorListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return columnCaptions().at(section);
}

int SensorListModel::findRow(const QString& id) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int SensorListModel::addRow(const SensorListRow& row)
{
    const int position = rowCount();
    beginInsertRows({}, position, position);
    rows_.push_back(row);
    endInsertRows();
    return position;
}

void SensorListModel::setRow(int row, const SensorListRow& values)
{
    if (row < 0 || row >= rowCount())
        return;
    rows_[static_cast<std::size_t>(row)] = values;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SensorListModel::setName(int row, const QString& name)
{
    if (row < 0 || row >= rowCount())
        return;
    rows_[static_cast<std::size_t>(row)].name = name;
    emit dataChanged(index(row, NameColumn), index(row, NameColumn));
}

void SensorListModel::markMissing(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    auto& r = rows_[static_cast<std::size_t>(row)];
    r.valueText = kMissingSensorText;
    r.missing = true;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

std::optional<SensorLookup> SensorListModel::lookup(const QString& id) const
{
    const int position = findRow(id);
    if (position < 0)
        return std::nullopt;
    const auto& r = rows_[static_cast<std::size_t>(position)];
    SensorLookup result;
    result.valueText = r.valueText;
    result.value = readingNumber(r.valueText);
    result.failed = r.failed;
    result.powerOn = r.powerOn;
    result.missing = r.missing;
    result.notThermometer = r.notThermometer;
    return result;
}

std::vector<SensorSnapshotEntry> SensorListModel::snapshotRows() const
{
    std::vector<SensorSnapshotEntry> entries;
    entries.reserve(rows_.size());
    for (const auto& r : rows_)
        entries.push_back({r.id, r.name, r.valueText});
    return entries;
}

SensorCellStyle sensorCellStyle(int column, bool missing)
{
    if (missing && (column == SensorListModel::NameColumn || column == SensorListModel::UnitColumn))
        return {0xFFFFFF, 0xFF0000, true};
    if (missing && column != SensorListModel::MeasurementsColumn)
        return {0xFFFFFF, 0xFF0000, false};
    switch (column) {
    case SensorListModel::NameColumn: return {0x707070, 0xC6D9E7, true};
    case SensorListModel::UnitColumn: return {0x153973, 0xD8EDFC, true};
    case SensorListModel::MeasurementsColumn: return {0x000000, 0xD8EDFC, false};
    default: return {0x000000, 0xFFFFFF, false};
    }
}

} // namespace ha
