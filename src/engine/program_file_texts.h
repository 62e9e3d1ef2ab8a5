#pragma once

#include <QString>

// The fixed texts of the program-file commands and the condition manager, for the
// main window's dialogs, status bar, caption and labels.
namespace ha::program_texts {

inline const QString kNewProgramFileName = QStringLiteral("new.prg");
inline const QString kStartingNewProgram = QStringLiteral("Starting new blank program...");
// Asked before "New program" empties a new.prg that still holds conditions.
inline const QString kNewProgramDeletesConditions =
    QStringLiteral("The file new.prg holds conditions that will be deleted. Continue?");

inline const QString kSaveAsTitle = QStringLiteral("Save program as..");
inline const QString kSaveAsFilter = QStringLiteral("homeautomation program(*.prg)|*.prg");
inline const QString kOpenTitle = QStringLiteral("Open program..");
inline const QString kOpenFilter = QStringLiteral("Homeautomation program(*.prg)|*.prg");
inline const QString kDefaultExtension = QStringLiteral(".prg");

inline const QString kCaption = QStringLiteral("Corvane Automation");
inline const QString kCaptionPrefix = QStringLiteral("Corvane Automation - ");

inline const QString kSettingsSection = QStringLiteral("Program");
inline const QString kSettingsKey = QStringLiteral("Path");

inline const QString kProgramNameLabel = QStringLiteral("Program name:");
inline const QString kConditionNameLabel = QStringLiteral("Condition name:");
inline const QString kConditionNamePrefix = QStringLiteral("Condition name: ");
inline const QString kDescriptionLabel = QStringLiteral("Description:");
inline const QString kDeleteButton = QStringLiteral("Delete");
inline const QString kDeleteAllButton = QStringLiteral("Delete all");

inline const QString kDeleteConditionQuestion = QStringLiteral("Delete condition?");
inline const QString kConditionDeleted = QStringLiteral("Condition deleted successfully!");
inline const QString kConditionsDeleted = QStringLiteral("Conditions deleted successfully!");

// "Delete all " + count + " conditions?"
inline QString deleteAllQuestion(int count)
{
    return QStringLiteral("Delete all ") + QString::number(count) + QStringLiteral(" conditions?");
}

// A dialog filter above as a Qt name filter: the part before "|" already carries the pattern.
inline QString qtNameFilter(const QString& filter)
{
    return filter.section(u'|', 0, 0);
}

} // namespace ha::program_texts
