/*
 * Bounds how long a print job may stand still. The job's callbacks note start, writing, progress
 * and end in the watched map, and the timer of WatchJobs reads it each second: a job stuck in a
 * write has its connection cut, and a job that has no entry yet is taken to be waiting for its
 * device and may be cancelled. JobStarted must therefore run once the device is open, and JobEnded
 * when the job is over. AwaitDelivery covers the time after the last write by polling the socket's
 * send queue in the calling thread.
 */
#include "Delivery.h"

#include <dirent.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvantile::printerapp {
namespace {

using Clock = std::chrono::steady_clock;

struct Watched {
  // Steady time, so that setting the system's clock cannot make a job look stalled.
  Clock::time_point last;
  bool writing = false;  // bytes are on their way to the printer
  bool reset = false;    // its connection was cut for stalling
};

// Guards watched, which the jobs and the timer both use. The timer copies an entry out and lets go
// before it logs or cuts a connection.
std::mutex guard;
std::map<int, Watched> watched;  // by job id
int timeoutSeconds = 30;

// The connected sockets of this process whose peer is the device's host and port: those of a
// socket:// printer's jobs. PAPPL keeps its device's descriptor to itself.
std::vector<int> PrinterSockets(const char* deviceUri) {
  std::vector<int> found;
  char scheme[32], user[256], host[256], resource[256];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, deviceUri, scheme, sizeof scheme, user, sizeof user,
                      host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
      std::strcmp(scheme, "socket") != 0)
    return found;
  // 9100 is the customary port for raw printing, used when the URI yields none.
  if (port <= 0) port = 9100;
  addrinfo hints{};
  // The address family stays open, so IPv4 and IPv6 addresses both come back; fixing the socket
  // type avoids one entry per type for the same address.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (getaddrinfo(host, std::to_string(port).c_str(), &hints, &addresses) != 0) return found;
  DIR* fds = opendir("/proc/self/fd");
  if (fds != nullptr) {
    while (dirent* entry = readdir(fds)) {
      char* end = nullptr;
      long fd = std::strtol(entry->d_name, &end, 10);
      // Skips "." and ".." as well as the descriptor that is reading this directory.
      if (end == entry->d_name || *end != '\0' || fd == dirfd(fds)) continue;
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      // Fails for files, pipes and unconnected sockets, which leaves just the connected ones.
      if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        continue;
      // A host may have several addresses and any of them counts. The break keeps a descriptor
      // from being listed twice.
      for (addrinfo* a = addresses; a != nullptr; a = a->ai_next)
        if (a->ai_addrlen == length && std::memcmp(a->ai_addr, &peer, length) == 0) {
          found.push_back(static_cast<int>(fd));
          break;
        }
    }
    closedir(fds);
  }
  freeaddrinfo(addresses);
  return found;
}

const char* DeviceUriOf(pappl_job_t* job) {
  return papplPrinterGetDeviceURI(papplJobGetPrinter(job));
}

}  // namespace

void SetDeviceTimeout(int seconds) {
  timeoutSeconds = seconds;
}

int DeviceTimeout() {
  return timeoutSeconds;
}

void JobStarted(pappl_job_t* job) {
  std::lock_guard lock(guard);
  // Replaces the whole entry, so reset starts out false.
  watched[papplJobGetID(job)] = {Clock::now(), false, false};
}

void JobWriting(pappl_job_t* job, bool writing) {
  std::lock_guard lock(guard);
  Watched& state = watched[papplJobGetID(job)];
  // Set at both ends of a write, so the time spent between pages does not count towards a stall.
  state.last = Clock::now();
  state.writing = writing;
}

void JobProgressed(pappl_job_t* job) {
  std::lock_guard lock(guard);
  watched[papplJobGetID(job)].last = Clock::now();
}

void JobEnded(pappl_job_t* job) {
  std::lock_guard lock(guard);
  watched.erase(papplJobGetID(job));
}

bool AwaitDelivery(pappl_job_t* job, std::string& reason) {
  const std::vector<int> sockets = PrinterSockets(DeviceUriOf(job));
  if (sockets.size() != 1) return true;  // no network printer, or none to tell apart
  // -1 is never a queue length, so the first reading counts as progress and starts the time-out.
  int unsent = 0, before = -1;
  auto last = Clock::now();
  // For TCP, SIOCOUTQ counts the bytes the peer has not acknowledged, including those already
  // sent.
  while (ioctl(sockets.front(), SIOCOUTQ, &unsent) == 0 && unsent > 0) {
    // A cancel ends the wait without a failure, so no reason is set.
    if (papplJobIsCanceled(job)) return true;
    // Any change restarts the time-out: going from 3000 to 1200 bytes does, while staying at 1200
    // for longer than the limit fails the job.
    if (unsent != before) {
      before = unsent;
      last = Clock::now();
      JobProgressed(job);
    } else if (Clock::now() - last > std::chrono::seconds(timeoutSeconds)) {
      reason = "The printer took no data for " + std::to_string(timeoutSeconds) +
               " s: " + std::to_string(unsent) + " bytes of the job did not reach it";
      // Ends the connection but leaves the descriptor open, because PAPPL owns it and closes it.
      shutdown(sockets.front(), SHUT_RDWR);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void WatchJobs(pappl_system_t* system) {
  papplSystemAddTimerCallback(
      system, 0, 1,
      [](pappl_system_t* running, void*) {
        papplSystemIteratePrinters(
            running,
            [](pappl_printer_t* printer, void*) {
              // Jobs that are being processed: the first active ones.
              std::vector<pappl_job_t*> jobs;
              // The jobs are collected first and dealt with afterwards, so that no job is
              // cancelled while the list is being walked.
              papplPrinterIterateActiveJobs(
                  printer,
                  [](pappl_job_t* job, void* list) {
                    if (papplJobGetState(job) == IPP_JSTATE_PROCESSING)
                      static_cast<std::vector<pappl_job_t*>*>(list)->push_back(job);
                  },
                  &jobs, 1, 4);
              const auto now = Clock::now();
              const auto limit = std::chrono::seconds(timeoutSeconds);
              for (pappl_job_t* job : jobs) {
                std::optional<Watched> state;
                {
                  std::lock_guard lock(guard);
                  auto found = watched.find(papplJobGetID(job));
                  if (found != watched.end()) state = found->second;
                }
                if (!state) {
                  // Waiting for its device: PAPPL stops the printer while it cannot open it.
                  time_t processing = papplJobGetTimeProcessed(job);
                  // All three must hold: the printer is stopped, the job has a processing time,
                  // and that lies further back than the time-out. PAPPL gives wall-clock seconds
                  // here, hence time() and not Clock.
                  if (papplPrinterGetState(printer) != IPP_PSTATE_STOPPED || processing == 0 ||
                      time(nullptr) - processing <= timeoutSeconds)
                    continue;
                  std::string message = "The printer " + std::string(DeviceUriOf(job)) +
                                        " did not accept the job for " +
                                        std::to_string(timeoutSeconds) + " s";
                  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
                  papplJobSetMessage(job, "%s", message.c_str());
                  papplJobSetReasons(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, PAPPL_JREASON_NONE);
                  papplJobCancel(job);
                  // The printer was stopped over this job; resuming it lets the next one try the
                  // device.
                  papplPrinterResume(printer);
                } else if (state->writing && !state->reset && now - state->last > limit) {
                  // Stuck in a write to a printer that stopped reading: cutting the
                  // connection ends the write, and the job fails with its reason.
                  papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
                              "The printer took no data for %d s; the connection is cut",
                              timeoutSeconds);
                  for (int fd : PrinterSockets(DeviceUriOf(job)))
                    shutdown(fd, SHUT_RDWR);
                  std::lock_guard lock(guard);
                  // Keeps the next ticks from cutting and logging again while the interrupted
                  // write is still returning.
                  watched[papplJobGetID(job)].reset = true;
                }
              }
            },
            nullptr);
        // True keeps the timer running; false would remove it.
        return true;
      },
      nullptr);
}

}  // namespace corvantile::printerapp
