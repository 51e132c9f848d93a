#pragma once

// What the program's import model reads and calls: the shared outbox, the read cache, the file
// and desktop readers and the service.

#include "Ostrel/Import/ImportViewModel.h"

namespace ostrel {

class OpHub;
class ReadCache;

ImportViewModel::Environment importHubEnvironment(OpHub &hub, ReadCache &cache);

} // namespace ostrel
