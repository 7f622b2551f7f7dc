// The station's process-wide state in one aggregate that every operation above the links
// receives: what the links work with (the shared state, the serial and TCP libraries), the view
// through which the system shows things and asks questions, the working configuration, the station
// options and the run journal. It lies above the layers it aggregates, and it shows what the links
// tell about a slot on the slot's status.
#pragma once

#include <array>
#include <string>

#include "config/configuration.h"
#include "config/frozen_limits.h"
#include "config/station_options.h"
#include "core/station_view.h"
#include "sensorlink/link_context.h"
#include "stats/control_chart.h"

namespace vantorel::recording {
class RunJournal;
}

namespace vantorel::station {

// The status text of a link's notice about a slot.
[[nodiscard]] inline std::string NoticeText(sensorlink::LinkNotice notice) {
    switch (notice) {
        case sensorlink::LinkNotice::Disconnected:
            return "Sensor is Disconnected.";
        case sensorlink::LinkNotice::Unaligned:
            return "Replies cannot be checked for alignment";
    }
    return {};
}

struct Station : sensorlink::LinkContext {
    Station() {
        notice = [this](int slot, sensorlink::LinkNotice what) {
            if (view == nullptr) {
                return;
            }
            // A slot whose sensor is gone shows its no-data lamp until a reading comes again.
            if (what == sensorlink::LinkNotice::Disconnected) {
                view->ShowNoData(slot, true);
            }
            view->ShowSlotStatus(slot, NoticeText(what));
        };
    }
    // The notice handler refers to this object.
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    core::StationView* view = nullptr;
    config::Configuration config;
    config::StationOptions options;            // from "Station.cfg"; all off without it
    recording::RunJournal* journal = nullptr;  // set while a run records
    // Each slot's control chart ([1..8]), used while the control-chart option is on: set up at
    // every Start, started over by the slot's Reset.
    std::array<stats::ControlChart, core::kSlotCount + 1> charts;
    // Limits the operator froze per slot (the station directory's file, read at start): a slot's
    // chart uses them from Start or its Reset while its sensor name and set value still match.
    config::FrozenLimitsTable frozenLimits;

    [[nodiscard]] core::StationView& ui() { return *view; }
};

}  // namespace vantorel::station
