/*
 * Builds the publishing settings in force and starts the view that publishes. The settings loaded
 * from the file come first, then any non-empty command-line option, then credentials from the
 * environment, and last the defaults derived from the machine's host name. StartPublishing then
 * builds and starts a PublishingView only when the merged settings say publishing is enabled.
 */
#include "publish/publishing_setup.h"

#include <QSysInfo>

namespace vantorel::publish {

bool IsPublishOption(const std::string& name) {
    return name == "--mqtt-url" || name == "--mqtt-topic" || name == "--station-name";
}

bool SetPublishOption(PublishOptions& options, const std::string& name, const std::string& value,
                      std::string* error) {
    if (name == "--mqtt-url") {
        // The URL is checked as soon as the option is read, so a bad URL fails here with its
        // reason in `error`. The parsed address is discarded and the text itself is kept.
        if (!ParseBrokerUrl(value, error)) {
            return false;
        }
        options.url = value;
    } else if (name == "--mqtt-topic") {
        options.topicPrefix = value;
    } else {
        // Any name other than the two above lands here, so only names accepted by IsPublishOption
        // belong in this call.
        options.stationName = value;
    }
    return true;
}

PublishSettings ResolvePublishSettings(const std::string& publishFile, const PublishOptions& options,
                                       std::string* problems) {
    PublishSettings settings = LoadPublishSettings(publishFile, problems);
    if (!options.url.empty()) {
        settings.url = options.url;
        // A URL given on the command line turns publishing on even when the file left it off.
        settings.enabled = true;
    }
    if (!options.topicPrefix.empty()) {
        settings.topicPrefix = options.topicPrefix;
    }
    if (!options.stationName.empty()) {
        settings.stationName = options.stationName;
    }
    ApplyCredentialsFromEnvironment(settings);
    // Defaults come last, so a station name given as an option also shapes the default client id
    // and topic prefix.
    return WithDefaults(std::move(settings), QSysInfo::machineHostName().toStdString());
}

std::unique_ptr<PublishingView> StartPublishing(station::Station& st, core::StationView& inner,
                                                const PublishSettings& settings,
                                                PublishingView::StatusSink sink, std::string* error) {
    if (!settings.enabled) {
        return nullptr;
    }
    auto view = std::make_unique<PublishingView>(st, inner, settings, std::move(sink));
    // A view that fails to start is destroyed here, and the caller gets nullptr.
    if (!view->Start(error)) {
        return nullptr;
    }
    return view;
}

}  // namespace vantorel::publish
