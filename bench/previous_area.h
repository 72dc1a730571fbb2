#pragma once

// The text area as it was before it had a view of its own: a plain text edit whose document holds the text as
// characters, one block a line. Kept for the benchmarks alone, to measure the areas against it in one run.

#include "platform/core/visible_bytes.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>
#include <span>
#include <string>
#include <string_view>

class QProgressBar;

namespace bench_previous {

class TextArea : public QPlainTextEdit
{
public:
    explicit TextArea(const platform::VisibleByteMap &map, QWidget *parent = nullptr);

    const platform::VisibleByteMap &byteMap() const { return m_map; }
    int lineCount() const;
    void setBytes(std::string_view bytes);
    QString toDisplay(std::string_view bytes) const;
    void appendLine(QString &text, std::string_view line) const;

    class Replacement;
    class Step
    {
    public:
        explicit Step(TextArea &area) : m_area(area) {}
        void replace(const QString &shown);
        TextArea &area() const { return m_area; }

    private:
        friend class Replacement;
        TextArea &m_area;
        bool m_recorded = false;
    };

    class Replacement
    {
    public:
        explicit Replacement(Step &step);
        ~Replacement();
        Replacement(const Replacement &) = delete;
        Replacement &operator=(const Replacement &) = delete;
        void append(const QString &shown);

    private:
        Step &m_step;
        QTextCursor m_cursor;
        bool m_changed;
    };

private:
    void keepHistoryWithinLimit();

    const platform::VisibleByteMap &m_map;
    qsizetype m_historyLimit = qsizetype(32) * 1024 * 1024;
    qsizetype m_heldCharacters = 1;
    qsizetype m_storedCharacters = 1;
};

// Reads an area's lines a few thousand at a time.
class LineReader
{
public:
    explicit LineReader(const TextArea &area);
    int count() const { return m_count; }
    bool next(std::string &line);

private:
    void readAhead();

    const TextArea &m_area;
    int m_count;
    int m_read = 0;
    int m_readAhead = 0;
    QTextBlock m_next;
    QString m_text;
    qsizetype m_position = 0;
};

// Rewrites `target` from the lines of `source`, a batch at a time, as Encrypt and Decrypt did.
void rewrite(TextArea &target, const TextArea &source, const std::function<void(std::span<std::string>)> &batch,
             QProgressBar &progress);

} // namespace bench_previous
