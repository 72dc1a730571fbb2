#pragma once

#include "area_capacity.h"

#include <QString>
#include <QtGlobal>

#include <string>
#include <string_view>

class QWidget;

namespace platform {
class ByteTextArea;
}

namespace tovrin {

// Reads a text file whole, to its end, and gives the area text it holds (line breaks made CR LF, cut at the
// first zero byte). Never waits on a FIFO or a device. Throws platform::CommandError: "Cannot open file <path>"
// when it cannot be opened (missing, a folder, a FIFO or device, no access), "Text exceeds memo capacity" when
// the file or its text goes beyond any limit of `capacity`.
std::string loadTextFile(const QString &path, const AreaCapacity &capacity = areaCapacity());

// Writes `bytes` as the whole content of the file at `path`. An existing file is replaced only once everything
// is written and flushed, keeping its mode (and, for root, its owner and group), so a failure leaves it as it
// was; where the folder allows no temporary file the file is written in place. Throws platform::CommandError:
// "Cannot create file <path>" when the path names no regular file, the file is read-only (for root too) or the
// user may not write it, or it cannot be created; "Stream write error" when the write or the replacement fails.
void saveTextFile(const QString &path, std::string_view bytes);

// Replaces the whole text of `area` by the file's text; on failure the area keeps its text.
void loadArea(platform::ByteTextArea &area, const QString &path);

// Saves the area's whole text to `path`. A text that the file cannot give back unchanged is saved only when the
// user says so in a warning box over `parent`; true when the file was written.
bool saveArea(QWidget *parent, const platform::ByteTextArea &area, const QString &path);

// Asks whether to save a text of which `lines` lines will not read back unchanged; true for Yes.
bool confirmLossySave(QWidget *parent, std::size_t lines);

} // namespace tovrin
