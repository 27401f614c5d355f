/*
 * Saves finished bytes where the user chooses. deliverFile gets a path from askSaveLocation, which
 * asks through saveDialogSeam, then writes the file and passes the path to fileSavedSeam. No
 * answer from the dialog ends it before anything is written, and a failed write leaves by
 * exception before the announcement.
 */
#include "reports/deliver.h"

#include "data/file_io.h"
#include "data/storage.h"

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

std::string lowerAscii(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for the negative values that
    // bytes above 0x7F have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

Seam<std::optional<std::string>(const SaveRequest&)>& saveDialogSeam() {
    // Built on the first call and shared by all later ones, since callers get a reference to this
    // one object.
    static Seam<std::optional<std::string>(const SaveRequest&)> dialog(
        [](const SaveRequest&) { return std::optional<std::string>(); });
    return dialog;
}

Seam<void(const std::string&)>& fileSavedSeam() {
    static Seam<void(const std::string&)> announce([](const std::string&) {});
    return announce;
}

std::string fileTypeLabel(std::string_view extension) {
    // The comparison is exact, so "PDF" gets the general label.
    if (extension == "pdf")
        return "PDF document";
    if (extension == "xlsx")
        return "Excel workbook";
    if (extension == "kvbak")
        return "Korvane backup";
    return "File";
}

std::optional<std::string> askSaveLocation(const std::string& fileName) {
    // Only the part after the last dot counts. A name with no dot, or ending in one, gives an
    // empty extension: no type group is offered and nothing is appended.
    const auto dot = fileName.rfind('.');
    const std::string extension =
        dot == std::string::npos ? std::string() : fileName.substr(dot + 1);

    std::vector<FileTypeGroup> groups;
    if (!extension.empty())
        groups.push_back({fileTypeLabel(extension), {extension}});

    // With "pdf" expected, a typed "stock.v2" becomes "stock.v2.pdf", because only the expected
    // ending is looked for.
    std::optional<std::string> path = saveDialogSeam()({groups, fileName, "Save"});
    // A name typed without its extension still gets one; one typed in capitals is kept.
    if (path && !extension.empty() && !lowerAscii(*path).ends_with("." + extension))
        *path += "." + extension;
    return path;
}

void writeDeliveredFile(const std::string& path, std::string_view bytes) {
    try {
        writeFileAtomically(path, bytes);
    } catch (const FileError& error) {
        // The screens' wording, which names the file without quotes.
        throw FileError("Could not write " + path + ": " + std::string(error.reason()));
    }
}

bool deliverFile(std::string_view bytes, const std::string& fileName, std::string_view mimeType) {
    (void)mimeType; // the file on disk is exactly the bytes; the type only names them
    const std::optional<std::string> path = askSaveLocation(fileName);
    if (!path)
        return false;
    writeDeliveredFile(*path, bytes);
    fileSavedSeam()(*path);
    return true;
}

} // namespace korvane
