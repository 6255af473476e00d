#pragma once

namespace kinovaly {

// Deletes the files an earlier run left in the private temporary directory: every entry whose
// name holds TempTag() (letter case counts). Entries that cannot be deleted, and a temporary
// directory that cannot be used, are passed over.
void CleanTempFiles();

} // namespace kinovaly
