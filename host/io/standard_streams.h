#pragma once

namespace sonquet::host {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 the caller left
// closed. Otherwise the next file opened takes that number, and what is
// meant for standard error (a warning) is written into it: OUT, say.
// Called first thing in main; false when /dev/null cannot be opened.
bool OpenClosedStandardStreams();

}  // namespace sonquet::host
