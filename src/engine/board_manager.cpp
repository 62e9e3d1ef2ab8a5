#include "engine/board_manager.h"

#include "boards/ftdi_registry.h"
#include "engine/automation_engine.h"

#include <algorithm>

namespace ha {

BoardManagerModel::BoardManagerModel(AutomationEngine& engine, QObject* parent) : QObject(parent), engine_(engine)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BoardManagerModel::step);
    connect(&engine_.boardControl(), &BoardControl::detectionFinished, this, &BoardManagerModel::onDetection);
    heading_ = countHeading(static_cast<int>(engine_.FBrojUredjaja));
}

BoardManagerModel::~BoardManagerModel()
{
    if (holding_)
        engine_.boardControl().release();
}

QString BoardManagerModel::detectQuestion()
{
    return QStringLiteral("In order to re-detect connected FTDI devices, communication with hardware will be "
                          "aborted.\r\nClick Yes to stop the program.");
}

QString BoardManagerModel::deleteQuestion(bool withContacts)
{
    const QString head = QStringLiteral("Interface ID properties will be deleted and marked as Unknown device.\r\n");
    if (withContacts)
        return head + QStringLiteral("Created conditions for assigned I/O board will NOT be deleted.\r\nClick Yes to continue.");
    return head + QStringLiteral("Click Yes to continue.");
}

QString BoardManagerModel::countHeading(int devices)
{
    return QString::number(devices) + QStringLiteral(" FTDI devices has been detected");
}

void BoardManagerModel::opened()
{
    if (!open_)
        rememberedInclude_ = engine_.includeConditions();
    open_ = true;
    if (!detecting())
        setHeading(countHeading(static_cast<int>(engine_.FBrojUredjaja)));
}

void BoardManagerModel::closed()
{
    if (!open_)
        return;
    open_ = false;
    if (engine_.includeConditions() != rememberedInclude_)
        engine_.toggleIncludeConditions();
}

const std::vector<ManagerRow>& BoardManagerModel::rows() const
{
    return engine_.boards().rows();
}

// Both end in a detection, which needs the boards closed: while the
// automation runs they wait for a Stop ("Detect" asks for one).
bool BoardManagerModel::canDefine(int row) const
{
    const auto& r = rows();
    return !engine_.isRunning() && row >= 0 && row < static_cast<int>(r.size()) && r[row].definable;
}

bool BoardManagerModel::canDelete(int row) const
{
    const auto& r = rows();
    return !engine_.isRunning() && row >= 0 && row < static_cast<int>(r.size()) && r[row].hasSection;
}

QString BoardManagerModel::deleteQuestionFor(int row) const
{
    if (!canDelete(row))
        return {};
    return deleteQuestion(rows()[row].contacts != detection_text::kNone);
}

QString BoardManagerModel::deleteRow(int row)
{
    if (!canDelete(row))
        return {};
    const QString id = rows()[row].id;
    IniFile& ini = engine_.boards().registry();
    const IniKeyValues before = ini.readSectionValues(id);
    ini.eraseSection(id);
    if (IniStatus st = ini.save(); !st) {
        ini.writeSection(id, before);
        return st.error;
    }
    ManagerRow& r = engine_.boards().rows()[row];
    r.type = detection_text::kUndefined;
    r.contacts = detection_text::kUndefined;
    r.hasSection = false;
    r.definable = r.id != registry_text::kFailedToRead && checkDeviceId(r.id).isEmpty();
    // Conditions stay; the relays lose their board.
    for (int n = 1; n <= kMaxRelayNumber; ++n)
        if (RelayObject* relay = engine_.relay(n); relay && relay->ftID == id)
            relay->ftID.clear();
    emit rowsChanged();
    engine_.DetektujPloce();
    return {};
}

DefineDeviceForm BoardManagerModel::defineForm(int row) const
{
    const auto& r = rows();
    if (row < 0 || row >= static_cast<int>(r.size()))
        return DefineDeviceForm({}, {});
    return DefineDeviceForm(r[row].id, r[row].interface);
}

DefineSaveResult BoardManagerModel::saveDefinition(const DefineDeviceForm& form)
{
    DefineSaveResult result = saveDefinedDevice(form, engine_.boards().devices(), engine_.boards().registry());
    if (!result.saved)
        return result;
    for (ManagerRow& r : engine_.boards().rows()) {
        if (r.id != form.chipId())
            continue;
        r.type = result.typeText;
        r.contacts = result.contactsText;
        r.hasSection = true;
        r.definable = false;
    }
    emit rowsChanged();
    engine_.DetektujPloce(); // refused while boards run: the change then waits for the next start
    return result;
}

bool BoardManagerModel::detectNeedsConfirmation() const
{
    return engine_.isRunning();
}

void BoardManagerModel::startDetect()
{
    if (detecting() || engine_.boardControl().busy())
        return;
    holding_ = true;
    engine_.boardControl().hold();
    attempt_ = 0;
    progress_ = 0;
    emit detectingChanged(true);
    emit progressChanged(progress_);
    if (engine_.isRunning()) {
        // The device list is rebuilt: the boards must be closed first.
        engine_.boardControl().release();
        engine_.acStopExecute();
        engine_.boardControl().hold();
        if (engine_.includeConditions())
            engine_.toggleIncludeConditions();
        state_ = State::WaitingAfterStop;
        timer_.start(kWaitAfterStopMs);
        return;
    }
    attempt();
}

void BoardManagerModel::step()
{
    switch (state_) {
    case State::WaitingAfterStop:
        attempt();
        break;
    case State::WaitingAfterAttempt:
        if (!engine_.FBoardError || attempt_ >= kAttempts)
            finishDetect();
        else
            attempt();
        break;
    case State::Idle:
    case State::Attempting:
        break;
    }
}

void BoardManagerModel::attempt()
{
    ++attempt_;
    state_ = State::Attempting;
    const bool ran = engine_.DetektujPloce();
    progress_ = std::min(kProgressSteps, progress_ + 1);
    emit progressChanged(progress_);
    if (!ran) {
        finishDetect();
        return;
    }
    setHeading(QStringLiteral("Detecting FTDI devices, attempt ") + QString::number(attempt_)
               + QStringLiteral(" of ") + QString::number(kAttempts));
    state_ = State::WaitingAfterAttempt;
    timer_.start(kWaitBetweenAttemptsMs);
}

void BoardManagerModel::finishDetect()
{
    timer_.stop();
    state_ = State::Idle;
    setHeading(countHeading(static_cast<int>(engine_.FBrojUredjaja)));
    emit detectingChanged(false);
    if (holding_) {
        holding_ = false;
        engine_.boardControl().release();
    }
}

bool BoardManagerModel::closeAndRestartEnabled() const
{
    return !engine_.isRunning() && !detecting();
}

void BoardManagerModel::closeAndRestart()
{
    if (!closeAndRestartEnabled())
        return;
    engine_.acStartExecute();
}

void BoardManagerModel::setHeading(const QString& text)
{
    if (heading_ == text)
        return;
    heading_ = text;
    emit headingChanged(text);
}

void BoardManagerModel::onDetection()
{
    const QString& missing = engine_.boardControl().lastDetection().heading;
    if (!missing.isEmpty() && !detecting())
        setHeading(missing);
    emit rowsChanged();
}

} // namespace ha
