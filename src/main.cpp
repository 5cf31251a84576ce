// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "cli/run.h"

// Passes the arguments after the program name to runTumbrill and returns its result.
int main(int argc, char** argv) { return tumbrill::runTumbrill(std::vector<std::string>(argv + 1, argv + argc)); }
