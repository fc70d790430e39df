// Linkwork: how the programs hand each other requests.
#pragma once

#include "link/dde_client.h"
#include "link/dde_server.h"
