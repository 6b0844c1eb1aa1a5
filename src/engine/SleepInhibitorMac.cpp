/*
 * Holds an IOKit power assertion against idle system sleep; its id travels to the caller as a
 * qint64 handle and comes back through release to end the hold.
 */
#include "SleepInhibitor.h"

#include <IOKit/pwr_mgt/IOPMLib.h>

namespace {

class IOKitBackend : public SleepInhibitorBackend
{
public:
    void acquire(std::function<void(qint64)> done) override
    {
        IOPMAssertionID id = 0;
        const IOReturn result = IOPMAssertionCreateWithName(
            kIOPMAssertionTypePreventUserIdleSystemSleep, kIOPMAssertionLevelOn,
            CFSTR("Maintaining IRC connection"), &id);
        // Runs before acquire returns; -1 reports failure.
        done(result == kIOReturnSuccess && id != 0 ? qint64(id) : -1);
    }

    void release(qint64 handle) override { IOPMAssertionRelease(IOPMAssertionID(handle)); }
};

} // namespace

std::unique_ptr<SleepInhibitorBackend> SleepInhibitorBackend::createDefault()
{
    return std::make_unique<IOKitBackend>();
}
