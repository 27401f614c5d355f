#pragma once

#include "data/seam.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One entry of a save dialog's type filter: "PDF document" with {"pdf"}.
struct FileTypeGroup {
    std::string label;
    std::vector<std::string> extensions;
};

// What deliverFile asks the save dialog: the type groups to offer, the suggested file name and
// the confirm button's text.
struct SaveRequest {
    std::vector<FileTypeGroup> groups;
    std::string suggestedName;
    std::string confirmText;
};

// The save dialog that deliverFile asks: the chosen full path, or nothing when the user cancels.
// This layer has no dialog of its own, so by default every save counts as cancelled; the desktop
// program puts the system's dialog in, tests their answers.
Seam<std::optional<std::string>(const SaveRequest& request)>& saveDialogSeam();

// Called with the full path of every file that deliverFile has written (the program shows its
// "Saved: …" notice from here). Does nothing by default.
Seam<void(const std::string& path)>& fileSavedSeam();

// The label that a save dialog shows for a file name's extension ("PDF document" for "pdf").
std::string fileTypeLabel(std::string_view extension);

// Hands a finished file to the user: asks where with the save dialog, writes the bytes there
// (an existing file is only ever replaced by a complete one) and announces it. True when the
// file was written, false when the user cancelled; a failure to write raises FileError.
bool deliverFile(std::string_view bytes, const std::string& fileName, std::string_view mimeType);

// deliverFile in its steps, for a file that takes long to make: asked for first, so the user is
// not kept waiting for a file they then cancel, and made and written off the dialog's thread.
//
// Asks the save dialog where `fileName` goes: the full path, with the name's extension added
// when the user typed none; nothing when the user cancels. On the thread that shows dialogs.
std::optional<std::string> askSaveLocation(const std::string& fileName);
// Writes `bytes` at `path` as deliverFile does: FileError when it fails. Any thread.
void writeDeliveredFile(const std::string& path, std::string_view bytes);

} // namespace korvane
