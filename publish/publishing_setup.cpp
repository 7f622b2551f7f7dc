#include "publish/publishing_setup.h"

#include <QSysInfo>

namespace vantorel::publish {

PublishSettings ResolvePublishSettings(const std::string& publishFile, const PublishOptions& options,
                                       std::string* problems) {
    PublishSettings settings = LoadPublishSettings(publishFile, problems);
    if (!options.url.empty()) {
        settings.url = options.url;
        settings.enabled = true;
    }
    if (!options.topicPrefix.empty()) {
        settings.topicPrefix = options.topicPrefix;
    }
    if (!options.stationName.empty()) {
        settings.stationName = options.stationName;
    }
    ApplyCredentialsFromEnvironment(settings);
    return WithDefaults(std::move(settings), QSysInfo::machineHostName().toStdString());
}

std::unique_ptr<PublishingView> StartPublishing(core::Station& st, core::StationView& inner,
                                                const PublishSettings& settings,
                                                PublishingView::StatusSink sink, std::string* error) {
    if (!settings.enabled) {
        return nullptr;
    }
    auto view = std::make_unique<PublishingView>(st, inner, settings, std::move(sink));
    if (!view->Start(error)) {
        return nullptr;
    }
    return view;
}

}  // namespace vantorel::publish
