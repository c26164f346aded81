#include <csignal>
#include <iostream>

#include "cli/cli.h"
#include "core/standardstreams.h"

int main(int argc, char** argv) {
  // A closed standard descriptor would be taken by the first file opened, such as the memory
  // file holding standard input, and the results written into it.
  if (!rectfit::OpenClosedStandardStreams()) return 1;
  // Output that cannot be written is reported as an error, not ended by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return rectfit::RunCli(argc, argv, std::cout, std::cerr);
}
