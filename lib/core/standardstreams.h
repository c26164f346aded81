#pragma once

namespace rectfit {

/// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is closed, so that no
/// file the program opens later takes its number (the results would go into it). Standard input
/// is opened write-only and the outputs read-only, so that reading or writing them still fails
/// as on a closed descriptor. False when /dev/null cannot be opened.
bool OpenClosedStandardStreams();

}  // namespace rectfit
