#pragma once

#include <functional>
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

// Asks the user where to save a file: the type groups to offer, the suggested file name and the
// confirm button's text. Gives the chosen full path, or nothing when the user cancels.
using SaveDialog = std::function<std::optional<std::string>(
    const std::vector<FileTypeGroup>& groups, const std::string& suggestedName,
    const std::string& confirmText)>;

// The save dialog in use. The desktop program installs the system's dialog; tests answer it.
// Without one, every save counts as cancelled.
void setSaveDialog(SaveDialog dialog);

// Called with the full path of every file that deliverFile has written (the program shows its
// "Saved: …" notice from here).
void setOnFileSaved(std::function<void(const std::string& path)> hook);

// The label that a save dialog shows for a file name's extension ("PDF document" for "pdf").
std::string fileTypeLabel(std::string_view extension);

// Hands a finished file to the user: asks where with the save dialog, writes the bytes there
// (an existing file is only ever replaced by a complete one) and announces it. True when the
// file was written, false when the user cancelled; a failure to write raises FileError.
bool deliverFile(std::string_view bytes, const std::string& fileName, std::string_view mimeType);

} // namespace korvane
