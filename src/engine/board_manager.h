#pragma once

// What the "FTDI Devices Manager" window does, without widgets: its heading,
// the rows and which buttons they enable, "Delete", "Define" (saving the
// dialog), "Close and restart devices", and "Detect" with up to three
// attempts. The attempts are steps of a timer, so the event loop keeps
// running between them; board work holds the busy guard meanwhile.

#include "boards/board_detection.h"
#include "boards/define_device_form.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace ha {

class AutomationEngine;

class BoardManagerModel : public QObject {
    Q_OBJECT
public:
    explicit BoardManagerModel(AutomationEngine& engine, QObject* parent = nullptr);
    ~BoardManagerModel() override;

    static QString detectQuestion();
    static QString deleteQuestion(bool withContacts);
    static QString countHeading(int devices); // N + " FTDI devices has been detected"

    // The window was shown / closed: "Include conditions" is remembered and restored.
    void opened();
    void closed();

    QString heading() const { return heading_; }
    const std::vector<ManagerRow>& rows() const;

    bool canDefine(int row) const;
    bool canDelete(int row) const;
    // The confirmation "Delete" asks for the row.
    QString deleteQuestionFor(int row) const;
    // After Yes: erases the section, marks the row undefined, clears the board
    // ID of the relays it served and detects again. The error text when the
    // file cannot be written (nothing changes then).
    QString deleteRow(int row);

    // "Define": the form for the row, and saving it. A save updates the row
    // and detects again.
    DefineDeviceForm defineForm(int row) const;
    DefineSaveResult saveDefinition(const DefineDeviceForm& form);

    // "Detect": ask detectQuestion() first when this says so (the automation
    // runs); on Yes, or without a question, call startDetect().
    bool detectNeedsConfirmation() const;
    void startDetect();
    bool detecting() const { return state_ != State::Idle; }
    int progress() const { return progress_; } // 0..kProgressSteps
    static constexpr int kProgressSteps = 5;
    static constexpr int kAttempts = 3;
    static constexpr int kWaitAfterStopMs = 1000;
    static constexpr int kWaitBetweenAttemptsMs = 3000;

    bool closeAndRestartEnabled() const;
    // Starts the automation; the window closes itself.
    void closeAndRestart();

signals:
    void rowsChanged();
    void headingChanged(const QString& heading);
    void detectingChanged(bool detecting);
    void progressChanged(int progress);

private:
    enum class State { Idle, Attempting, WaitingAfterStop, WaitingAfterAttempt };
    void attempt();
    void step();
    void finishDetect();
    void setHeading(const QString& text);
    void onDetection();

    AutomationEngine& engine_;
    QTimer timer_;
    State state_ = State::Idle;
    int attempt_ = 0;
    int progress_ = 0;
    QString heading_;
    bool rememberedInclude_ = true;
    bool open_ = false;
    bool holding_ = false;
    std::vector<ManagerRow> noRows_;
};

} // namespace ha
