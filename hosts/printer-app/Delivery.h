// Every job reaches its printer or ends within a bound. PAPPL waits for a network printer that
// refuses the connection as long as it takes, and its socket device neither notices a printer
// that takes the bytes into its buffers but never reads them nor gives up on one that stops
// reading. The watch keeps, for each job being printed, when it last got on; a timer ends the
// jobs that got nowhere for the device time-out, with the reason in job-state-reasons and the
// log.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace corvantile::printerapp {

// Seconds a job may make no progress: waiting for its device, or sending to it.
void SetDeviceTimeout(int seconds);
int DeviceTimeout();

// The job began (its device open), began or ended writing a script to the printer, got a piece
// further, ended. Only a job that is writing can stall: between pages it waits for its client.
void JobStarted(pappl_job_t* job);
void JobWriting(pappl_job_t* job, bool writing);
void JobProgressed(pappl_job_t* job);
void JobEnded(pappl_job_t* job);

// After the last byte: waits until a network printer has acknowledged everything it was sent,
// the time-out counted from the last byte it took. True when it did (or the device is no
// network printer); otherwise the reason.
bool AwaitDelivery(pappl_job_t* job, std::string& reason);

// The timer that ends stalled jobs; once a second.
void WatchJobs(pappl_system_t* system);

}  // namespace corvantile::printerapp
