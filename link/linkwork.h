// Linkwork: how the programs hand each other requests.
//
// A program builds one DDEServer with its service name, one QueuedService subclass per
// request name it handles (ProcessRequest does the work from the message loop, so it may
// ask the user), and one DDEClient naming the other program's service and executable.
// DDEClient::Request(name, path, strlen(path) + 1) sends; the receiver deletes the file.
#pragma once

#include "link/dde_client.h"
#include "link/dde_server.h"

namespace vell::link {}  // namespace vell::link
