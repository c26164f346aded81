#include <csignal>
#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // Output that cannot be written is reported as an error, not ended by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return rectfit::RunCli(argc, argv, std::cout, std::cerr);
}
