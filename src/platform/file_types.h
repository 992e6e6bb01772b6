#pragma once
#include <string>

namespace tovane {

// What the desktop calls a kind of file: the type name its file manager
// shows, and on Windows the index of its small icon in the system image list.
struct FileTypeInfo {
  int iconIndex = 0;
  std::string typeName;
};

// By extension alone (".txt", or "" for none), no file need exist. False
// when the desktop has no answer.
bool LookupFileType(const std::string& extension, FileTypeInfo* info);
// Whether the desktop knows files by this extension (".txt"; "" is none):
// false where it would only guess (an extension no program has claimed).
// Answers are kept, as LookupFileType's.
bool ExtensionKnown(const std::string& extension);
// The folder type and icon.
bool LookupFolderType(FileTypeInfo* info);

// The desktop's answer for one extension, asked afresh (file_types_posix.cpp,
// file_types_win.cpp); LookupFileType and ExtensionKnown keep the answers.
bool AskExtensionKnown(const std::string& extension);
bool AskFileType(const std::string& extension, FileTypeInfo* info);

}  // namespace tovane
