// The station's process-wide state in one aggregate that every operation receives: the shared
// state, the working configuration, the serial and TCP libraries, and the view through which the
// system shows things and asks questions.
#pragma once

#include "config/configuration.h"
#include "config/station_options.h"
#include "sensorlink/link_context.h"

namespace vantorel::recording {
class RunJournal;
}

namespace vantorel::core {

struct Station : sensorlink::LinkContext {
    config::Configuration config;
    config::StationOptions options;            // from "Station.cfg"; all off without it
    recording::RunJournal* journal = nullptr;  // set while a run records
};

}  // namespace vantorel::core
