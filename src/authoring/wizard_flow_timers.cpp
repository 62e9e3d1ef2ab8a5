// The wizard's timer pages.
#include "authoring/condition_formats.h"
#include "authoring/wizard_flow.h"
#include "engine/condition_layout.h"

#include <algorithm>

namespace ha {

namespace {

// Pulse durations are clamped to this range rather than rejected.
constexpr int kMinDuration = 1;
constexpr int kMaxDuration = 86399;

} // namespace

// ---------------------------------------------------------------- pulse page

void WizardFlow::setPulseRefresh(int milliseconds)
{
    // Any other value is ignored and the previous rate is kept, so setPulseRefresh(500) leaves
    // refreshMs unchanged.
    if (milliseconds == 100 || milliseconds == 1000)
        state_.pulse.refreshMs = milliseconds;
}

bool WizardFlow::pulseIntervalCheckEnabled(int interval) const
{
    // Interval 2 can always be checked, while interval 3 or 4 can be checked only when the
    // interval before it is used: used[interval - 2] is the previous interval's slot, so interval
    // 4 reads used[2].
    if (interval == 2)
        return true;
    return interval >= 3 && interval <= 4 && state_.pulse.used[interval - 2];
}

void WizardFlow::setPulseInterval(int interval, bool used)
{
    if (interval < 2 || interval > 4)
        return;
    if (used) {
        // A check is ignored while the previous interval is unchecked, so the used intervals
        // always form an unbroken run from interval 1.
        if (pulseIntervalCheckEnabled(interval))
            state_.pulse.used[interval - 1] = true;
        return;
    }
    // Unchecking an interval unchecks the ones after it.
    for (int m = interval; m <= 4; ++m)
        state_.pulse.used[m - 1] = false;
}

void WizardFlow::setPulseDuration(int interval, bool on, int duration)
{
    // Durations of unchecked intervals are left as they are.
    if (interval < 1 || interval > 4 || !state_.pulse.used[interval - 1])
        return;
    auto& durations = on ? state_.pulse.on : state_.pulse.off;
    // Out-of-range values are clamped, not refused: 0 is stored as 1 and 90000 as 86399.
    durations[interval - 1] = std::clamp(duration, kMinDuration, kMaxDuration);
}

QString WizardFlow::pulseLabel(int interval, bool on) const
{
    if (interval < 1 || interval > 4)
        return {};
    const auto& durations = on ? state_.pulse.on : state_.pulse.off;
    return pulseDurationLabel(durations[interval - 1], state_.pulse.refreshMs);
}

void WizardFlow::resetPulsePage()
{
    // Starts at index 1, so interval 1 keeps its used flag and its durations, and refreshMs is
    // left as it is.
    for (int i = 1; i < 4; ++i) {
        state_.pulse.used[i] = false;
        state_.pulse.on[i] = 1;
        state_.pulse.off[i] = 1;
    }
}

// ---------------------------------------------------------------- weekly page

void WizardFlow::resetWeeklyPage()
{
    // The weekly state is cleared only when the user confirms.
    if (confirm(wizard_texts::kWeeklyReset))
        weekly_.reset();
}

// ---------------------------------------------------------------- delay and single pulse

void WizardFlow::setDelayType(OnOff type)
{
    state_.delay.type = type;
}

void WizardFlow::setDelaySeconds(int seconds)
{
    state_.delay.seconds = std::clamp(seconds, 1, 3600);
}

void WizardFlow::chooseResetRelay(int index)
{
    // Any index outside resetRelays_ selects none (-1) and clears the reset relay.
    resetRelayIndex_ = index >= 0 && index < resetRelays_.size() ? index : -1;
    if (resetRelayIndex_ >= 0)
        state_.delay.resetRelay = resetRelays_[resetRelayIndex_];
    else
        state_.delay.resetRelay.reset();
}

void WizardFlow::setSinglePulse(int milliseconds)
{
    // For example, 150 becomes 200 and 1000 becomes 990.
    state_.singlePulse.milliseconds = std::clamp(milliseconds, 200, 990);
}

} // namespace ha
