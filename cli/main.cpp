#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/cli.h"
#include "cli/drawing.h"
#include "cli/heap.h"
#include "core/standardstreams.h"

int main(int argc, char** argv) {
  // A closed standard descriptor would be taken by the first file opened, such as the memory
  // file holding standard input, and the results written into it.
  if (!rectfit::OpenClosedStandardStreams()) return 1;
  // Output that cannot be written is reported as an error, not ended by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  rectfit::PrepareHeapForRuns();
  const int exitCode = rectfit::RunCli(argc, argv, std::cout, std::cerr);
  // Once everything is written, Qt's teardown at exit (the destructors of its libraries and of
  // the drawing part) would only cost a drawing run time: the process's end frees it all.
  if (rectfit::DrawingPartOpened()) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  return exitCode;
}
