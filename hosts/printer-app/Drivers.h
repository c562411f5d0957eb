// The printer application's drivers on PAPPL: one a printer family, the driver data and IPP
// attributes each printer of it announces, and the raster callbacks that turn the pages of a
// job into the family's script.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "LabelPages.h"

namespace corvantile::printerapp {

// The drivers' list for papplMainloop, in the order of the driver table.
pappl_pr_driver_t* DriverList();
int DriverCount();

bool DriverCallback(pappl_system_t* system, const char* driverName, const char* deviceUri,
                    const char* deviceId, pappl_pr_driver_data_t* data, ipp_t** attributes,
                    void* context);

// The driver for a device's IEEE-1284 ID, when its command set is one of the families'.
const char* AutoAddCallback(const char* deviceInfo, const char* deviceUri, const char* deviceId,
                            void* context);

// Builds the family's script for one page of the job's size and settings and sends it, in parts
// so that a cancel stops it; false, with the job's reason and message set, when it failed.
bool SendLabelPage(pappl_job_t* job, const pappl_pr_options_t* options, pappl_device_t* device,
                   const LabelDriver& driver, const MonoBitmap& page);

// Logs the reason, makes it the job's message and adds it to job-state-reasons; false.
bool FailJob(pappl_job_t* job, pappl_jreason_t reason, const std::string& message);

// The settings of a job: the printer's defaults and what the job asked for.
TThermalPrinterOptions JobOptions(pappl_job_t* job, const LabelDriver& driver,
                                  const pappl_pr_options_t* options);

}  // namespace corvantile::printerapp
