#pragma once

#include "../core/visible_bytes.h"

#include <QPlainTextEdit>
#include <QTextBlock>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A multi-line text area that holds a byte string: lines separated by CR LF, every other byte kept as it is
// (0, a lone CR or LF included) and shown as its own visible character. Reading the area back gives exactly
// the bytes put in; typed or pasted characters become bytes through the same map, '?' where none fits.
class ByteTextArea : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ByteTextArea(const VisibleByteMap &map, QWidget *parent = nullptr);

    const VisibleByteMap &byteMap() const { return m_map; }

    // The lines: the text between CR LF pairs. A text that ends with CR LF has no empty line after it; an
    // empty area has no line.
    int lineCount() const;
    std::vector<std::string> lines() const;

    // Replaces the whole text by these lines, each followed by CR LF, the last one included.
    void setLines(const std::vector<std::string> &lines);

    // The whole text: CR LF between lines, and after the last one when the text ends with a line break.
    std::string bytes() const;
    // Hands the text's pieces between line breaks to `piece`, in order, as bytes: n line breaks give n + 1
    // pieces, the last one empty when the text ends with a break. Unlike bytes(), this keeps a CR LF pair
    // inside a line apart from a line break.
    void forEachPiece(const std::function<void(std::string_view)> &piece) const;
    void setBytes(std::string_view bytes);

    // Bytes as the area shows them, and back; a line break of the area stands for CR LF.
    QString toDisplay(std::string_view bytes) const;
    std::string fromDisplay(QStringView text) const;

    // Appends one line's bytes as the area shows them, every byte (CR and LF too) as its own character.
    void appendLine(QString &text, std::string_view line) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    // Copy, cut and drag carry the area's characters exactly, a no-break space included, with LF between lines.
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Characters without a byte become '?', so that the area shows what it holds.
    QString representable(const QString &text) const;

    const VisibleByteMap &m_map;
};

// Reads the lines of an area one after another, without copying its whole text.
class LineReader
{
public:
    explicit LineReader(const ByteTextArea &area);
    int count() const { return m_count; }
    // The next line's bytes; false after the last line.
    bool next(std::string &line);

private:
    const ByteTextArea &m_area;
    int m_count;
    int m_read = 0;
    QTextBlock m_block;
};

} // namespace platform
