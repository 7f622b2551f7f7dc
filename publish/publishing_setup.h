// Turning publishing on for a front end: the settings from "Publish.cfg", the command-line options
// over them, the credentials from the environment, the defaults; then the view that publishes.
#pragma once

#include <memory>
#include <string>

#include "publish/publishing_view.h"

namespace vantorel::publish {

// The recorder's options; an empty text leaves the file's setting. A URL turns publishing on.
struct PublishOptions {
    std::string url;
    std::string topicPrefix;
    std::string stationName;
};

// --mqtt-url, --mqtt-topic, --station-name.
[[nodiscard]] bool IsPublishOption(const std::string& name);
// Takes the option's value; false and the reason for a URL that is not mqtt:// or mqtts://.
bool SetPublishOption(PublishOptions& options, const std::string& name, const std::string& value,
                      std::string* error);

// The settings in force. Problems with the file's items are named in `problems`.
[[nodiscard]] PublishSettings ResolvePublishSettings(const std::string& publishFile,
                                                     const PublishOptions& options, std::string* problems);

// nullptr when publishing is off, or when it cannot be set up (the reason is in `error`); the
// front end then goes on with its own view. Otherwise a view around `inner` that is connecting.
[[nodiscard]] std::unique_ptr<PublishingView> StartPublishing(station::Station& st, core::StationView& inner,
                                                              const PublishSettings& settings,
                                                              PublishingView::StatusSink sink,
                                                              std::string* error);

}  // namespace vantorel::publish
