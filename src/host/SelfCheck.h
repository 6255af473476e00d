#pragma once

namespace kinovaly {

// Verifies the checksum in the last 4 bytes of the saver file (Host().OwnPath) before
// anything else runs; see scenefile/SaverChecksum.h. Skipped once the settings say the file
// passed ("CRC Checked"). A file that cannot be opened is reported and ends the program
// (false); a file that fails the check (among them one too short to hold a checksum, or one
// that cannot be read to its end) asks the user whether to go on, No being the default.
bool SelfCheck();

} // namespace kinovaly
