// Replaces several files of one folder as one change, through an intent file that a later start
// rolls forward when it is complete and back when it is not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct JournalFile {
  std::string name;  // a file name inside the folder
  std::string_view bytes;
};

// Writes every file's new bytes beside it, records the intent, renames them over the old files and
// removes the intent. Returns -1, or the index of the file whose step failed: the old files are then
// in place again (a failure of the intent itself counts as the first file's).
int ReplaceFilesTogether(const std::string& folder, const std::string& journal, const std::vector<JournalFile>& files);

// Finishes the change a killed writer left behind, or drops it when its intent was never recorded
// whole, and removes the writer's leftovers of the named files; called before the files are read.
// False when a complete intent could not be carried out.
bool RecoverFilesTogether(const std::string& folder, const std::string& journal, const std::vector<std::string>& names);
