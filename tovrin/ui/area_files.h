#pragma once

#include "tovrin/core/area_capacity.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <QString>

#include <string_view>

namespace platform {
class ByteTextArea;
}

namespace tovrin {

// Writes `bytes` as the whole content of the file at `path`. An existing file is replaced only once everything
// is written and flushed, keeping its mode (and, for root, its owner and group), so a failure leaves it as it
// was; where the folder allows no temporary file the file is written in place. Throws platform::CommandError:
// "Cannot create file <path>" when the path names no regular file, the file is read-only (for root too) or the
// user may not write it, or it cannot be created; "Stream write error" when the write or the replacement fails.
void saveTextFile(const QString &path, std::string_view bytes);

// Replaces the whole text of `area` by the text of the file at `path` in its stored form: exactly the lines it
// was saved with where its trailer matches, else by the reading rules (line breaks made CR LF, cut at the first
// zero byte). Never waits on a FIFO or a device. Throws platform::CommandError, and the area keeps its text:
// "Cannot open file <path>" when it cannot be opened (missing, a folder, a FIFO or device, no access), "Stream
// read error" when reading fails, "Text exceeds memo capacity" when the file or its text goes beyond any limit
// of `capacity`. Gives how the file's trailer was found: Mismatch for a trailer of ours, at the file's end or after
// its first zero byte, that does not match the text (the file was changed or cut short, or is of a later
// version), which leaves the text as the reading rules read it.
TrailerState loadArea(platform::ByteTextArea &area, const QString &path, const AreaCapacity &capacity = areaCapacity());

// Saves the area's whole text to `path` in its stored form, from which loadArea() gives it back exactly. Throws
// as saveTextFile() does.
void saveArea(const platform::ByteTextArea &area, const QString &path);

} // namespace tovrin
