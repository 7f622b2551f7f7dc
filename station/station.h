// The station's process-wide state in one aggregate that every operation above the links
// receives: what the links work with (the shared state, the view through which the system shows
// things and asks questions, the serial and TCP libraries), the working configuration, the station
// options and the run journal. It lies above the layers it aggregates.
#pragma once

#include "config/configuration.h"
#include "config/station_options.h"
#include "sensorlink/link_context.h"

namespace vantorel::recording {
class RunJournal;
}

namespace vantorel::station {

struct Station : sensorlink::LinkContext {
    config::Configuration config;
    config::StationOptions options;            // from "Station.cfg"; all off without it
    recording::RunJournal* journal = nullptr;  // set while a run records
};

}  // namespace vantorel::station
