// SPDX-License-Identifier: MIT
// Files that a run reads and writes, checked against each other before any
// of them is opened: two names of one file would have the program write
// over what it reads, or two outputs over each other.
#pragma once

#include <string>
#include <vector>

namespace tumbrill {

struct RunFile {
    std::string role;  // how the messages call it: "--trace", "the score file"
    std::string path;
    bool output = true;
    std::string mayShare;  // the role of one file this one may be (--record may be --demo)
    std::string group;     // files of one group may name one file (a script's screenshots)
};

// Throws UsageError naming both roles for the first pair that names one
// file, unless both are read, one may share the other, or both are of one
// group. Files are the same
// by device and inode where they exist; where they do not (a dangling link
// is followed to the file it would make), by the device and inode of the
// folder they would be made in and their name there. Devices, pipes and the like are not compared: /dev/null takes any
// number of outputs.
void refuseSharedFiles(const std::vector<RunFile>& files);

}  // namespace tumbrill
