#include "config/StandardStreams.h"

namespace cfg {

// See the header: Windows never gives a new handle the number of a missing standard stream.
bool OpenMissingStandardStreams() { return true; }

}  // namespace cfg
