#include "app/program.h"

#include "app/tabs/webnotify.h"
#include "platform/downloads.h"
#include "platform/profiles.h"

TProgram::TProgram(QObject* parent)
    : QObject(parent)
    , FNotifyLimits(std::make_unique<WebNotify::TLimits>())
    , FDownloads(std::make_unique<TDownloads>())
    , FProfiles(std::make_unique<TProfiles>(*FDownloads))
{
}

TProgram::~TProgram() = default;
