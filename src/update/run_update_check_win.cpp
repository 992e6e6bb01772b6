/*
 * Builds the Windows ports as locals, runs one check through them and shows its result before
 * returning. The overload without a question makes a message box question and hands over to the
 * other.
 */
#include <windows.h>

#include "update/run_update_check.h"
#include "update/update_result.h"
#include "update/win32_update_ports.h"

#ifndef TOVANE_UPDATE_BASE_URL
#error "TOVANE_UPDATE_BASE_URL must give the update server's base address"
#endif

namespace tovane {

const char* UpdateBaseUrl() { return TOVANE_UPDATE_BASE_URL; }

UpdateResult RunUpdateCheck(MessagePort& messages, UpdateQuestion& question) {
  WinInetHttp http;
  Win32UpdateFiles files;
  AuthenticodeCheck signature;
  // UpdatePorts holds references, so the ports are declared before the updater and outlive it.
  CAutoUpdater updater({http, files, signature, question});
  const UpdateResult result = updater.CheckForUpdate(UpdateBaseUrl());
  ShowUpdateResult(messages, result);
  return result;
}

UpdateResult RunUpdateCheck(MessagePort& messages) {
  Win32UpdateQuestion question(GetActiveWindow());
  return RunUpdateCheck(messages, question);
}

}  // namespace tovane
