/*
 * Builds the program's shared services up front, except the network watch, which waits for its
 * first caller.
 */
#include "app/program.h"

#include "app/tabs/pingclock.h"
#include "app/tabs/webnotify.h"
#include "platform/downloads.h"
#include "platform/profiles.h"
#include "platform/wakewatch.h"
#include "platform/workalarm.h"

TProgram::TProgram(QObject* parent)
    : QObject(parent)
    , FNotifyLimits(std::make_unique<WebNotify::TLimits>())
    , FDownloads(std::make_unique<TDownloads>())
    , FProfiles(std::make_unique<TProfiles>(*FDownloads))
    , FPingClock(std::make_unique<TPingClock>())
    , FWorkAlarms(std::make_unique<TWorkAlarms>())
{
}

// Defaulted here because deleting the unique_ptr members needs their complete types, which the
// header only forward-declares.
TProgram::~TProgram() = default;

TWakeWatch& TProgram::WakeWatch()
{
    if (!FWakeWatch)
        FWakeWatch = std::make_unique<TWakeWatch>();
    return *FWakeWatch;
}
