/*
 * Prepares the shared state for a run from the configuration: each slot's enable flag, protocol,
 * port, baud rate, address and port number, the run's per-slot counters and buffers, a fresh
 * control chart per slot with any matching frozen limits, the save flags and the product
 * parameters. Parameters 1..5 take their texts from the configuration, and parameters 6..10 are
 * asked of the operator, with their configured texts as labels.
 */
#include "recording/record_vars.h"

#include <limits>

#include "config/display_copy.h"
#include "sensorlink/tcp_link.h"

namespace vantorel::recording {

namespace {

// Product parameters 1..5 are fixed texts; 6..10 are entered at run time.
constexpr int kFixedFirst = 1;
constexpr int kFixedLast = 5;
constexpr int kRunTimeLast = 10;

}  // namespace

// True if any of parameters 6..10 is enabled; with only parameter 7 enabled, the loop returns true
// at p = 7.
bool AsksRunTimeParameters(const config::ProductParameters& pp) {
    for (int p = kFixedLast + 1; p <= kRunTimeLast; ++p) {
        if (pp.enable[p] != 0) {
            return true;
        }
    }
    return false;
}

void GetDataRecVariables(station::Station& st) {
    core::SharedState& s = st.s();
    const config::Configuration& cfg = st.config;
    s.recordMode = cfg.record.mode;
    s.recordInterval = cfg.record.interval;
    s.recordValues = cfg.record.values;
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const config::SensorConfig& sc = cfg.sensor[n];
        core::SensorSlot& sl = s.slot[n];
        sl.enableSensor = sc.enable;
        sl.comProtocolSens = sc.protocol;
        sl.compPortSens = sc.comPort;
        sl.baudRateSens = sc.baudRate;
        sl.ipBufSens = core::Bounded(sc.ipAddress, core::kIpAddressMax);
        // portNumStr is rewritten for every slot before being parsed, so after the loop it holds
        // slot 8's port text.
        s.portNumStr = core::Bounded(sc.portNumber, core::kPortTextMax);
        sl.portNumSens = sensorlink::PortNumberFromText(s.portNumStr);
    }
}

void InitDataRecVariables(station::Station& st) {
    core::SharedState& s = st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        core::SensorSlot& sl = s.slot[n];
        sl.anzDataSens = 0.0;
        sl.gfTolBufSens.fill(0.0);
        sl.gfBufSens.fill(0.0);
        sl.lostLines = sl.lostShown = 0;
        sl.droppedBytes = sl.droppedShown = 0;
        sl.inStep = sl.discardBacklog = false;
        st.ui().ShowChartCleared(n, sl.gfTolBufSens);
    }
    // Each slot's control chart starts afresh with the options of this run; a rule text the options
    // refused never gets here (the options were turned off).
    stats::ChartSettings chart;
    chart.baseline = st.options.controlBaseline;
    // A rule text that does not parse leaves chart.rules at its default.
    if (const auto rules = stats::ParseRuleSet(st.options.controlRules).set) {
        chart.rules = *rules;
    }
    for (int n = 1; n <= core::kSlotCount; ++n) {
        // The chart is replaced before the frozen limits are applied, so the freeze lands on this
        // run's chart.
        st.charts[n] = stats::ControlChart(chart);
        ApplyFrozenLimits(st, n);
    }
    // Held as 0/1, so the file names, the headers and the data lines all agree on whether a run
    // saves, whatever number the configuration holds.
    s.saveData = st.config.output.saveData != 0 ? 1 : 0;
    for (int k = 1; k <= 9; ++k) {
        s.saveDataColumn[k] = st.config.output.saveColumn[k];
    }
}

// Returns whether frozen limits were applied to the slot's chart.
bool ApplyFrozenLimits(station::Station& st, int slot) {
    if (!core::IsSlot(slot)) {
        return false;
    }
    const core::SensorSlot& sl = st.s().slot[slot];
    const std::optional<config::FrozenLimits>& entry = st.frozenLimits[slot];
    std::optional<stats::ImrLimits> limits;
    // Stored limits count only while the slot's display name and set value still match the entry;
    // otherwise a chart frozen earlier is unfrozen.
    if (entry && config::FrozenLimitsMatch(*entry, sl.displayName, sl.displaySetValue)) {
        limits = config::LimitsOf(*entry);
    }
    if (limits) {
        st.charts[slot].freeze(*limits);
    } else if (st.charts[slot].limitsSource() == stats::LimitsSource::Frozen) {
        st.charts[slot].unfreeze();
    }
    return limits.has_value();
}

std::string ForbiddenSignMessage(int parameter) {
    return "Don't use the signs / \\ : . * ? \" < > | for Parameter " + std::to_string(parameter);
}

// Returns 0 at the first enabled fixed parameter with a forbidden sign, after showing the message.
// Run-time parameters never cause 0, because each is asked again until its text has no forbidden
// sign.
int InitProductParameters(station::Station& st) {
    core::SharedState& s = st.s();
    const config::ProductParameters& pp = st.config.product;
    for (int p = kFixedFirst; p <= kFixedLast; ++p) {
        if (pp.enable[p] == 0) {
            s.prodParaBuf[p].clear();
            continue;
        }
        s.prodParaBuf[p] = core::Bounded(pp.text[p], core::kProductParamMax);
        if (config::HasForbiddenSign(s.prodParaBuf[p])) {
            st.ui().Message("ATTENTION!", ForbiddenSignMessage(p));
            return 0;
        }
    }
    for (int p = kFixedLast + 1; p <= kRunTimeLast; ++p) {
        if (pp.enable[p] == 0) {
            s.prodParaBuf[p].clear();
            continue;
        }
        // The configured text serves only as the prompt's label; the operator's answer is what
        // gets stored.
        const std::string label = core::Bounded(pp.text[p], core::kProductParamMax);
        for (;;) {
            s.prodParaBuf[p] =
                core::Bounded(st.ui().Prompt("Insert Product Parameter", label, core::kProductParamMax),
                              core::kProductParamMax);
            if (!config::HasForbiddenSign(s.prodParaBuf[p])) {
                break;
            }
            st.ui().Message("ATTENTION!", ForbiddenSignMessage(p));
        }
    }
    return 1;
}

std::string ProductParameterText(station::Station& st, int p) {
    const std::string& value = st.s().prodParaBuf[p];
    // A fixed parameter is just its value; a run-time one reads, for example, "Batch = 42" when
    // its label is "Batch" and the operator typed "42".
    if (p <= kFixedLast) {
        return value;
    }
    return core::Bounded(st.config.product.text[p], core::kProductParamMax) + " = " + value;
}

}  // namespace vantorel::recording
