#pragma once

// Installs the client of every agency family built so far in the dispatchers' registry
// (dispatch/agency_clients.h), in place of any installed before. The main window calls it once
// at start-up, before the first delivery request or status pass.
void RegisterBuiltAgencyClients();
