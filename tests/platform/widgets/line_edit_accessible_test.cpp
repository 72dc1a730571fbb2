#include "platform/widgets/flat_line_edit.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

using platform::FlatLineEdit;

namespace {

struct Kind
{
    QAccessible::TextBoundaryType type;
    const char *name;
};

constexpr Kind kinds[] = {
    {QAccessible::CharBoundary, "character"},    {QAccessible::WordBoundary, "word"},
    {QAccessible::SentenceBoundary, "sentence"}, {QAccessible::ParagraphBoundary, "paragraph"},
    {QAccessible::LineBoundary, "line"},         {QAccessible::NoBoundary, "whole text"},
};

// An answer as a screen reader gets it: where the unit starts and ends, and its text.
QString answerOf(const QString &text, int start, int end)
{
    return QStringLiteral("[%1, %2) \"%3\"").arg(start).arg(end).arg(text);
}

QString at(QAccessibleTextInterface *text, int offset, QAccessible::TextBoundaryType type)
{
    int start = -2;
    int end = -2;
    const QString unit = text->textAtOffset(offset, type, &start, &end);
    return answerOf(unit, start, end);
}

QString before(QAccessibleTextInterface *text, int offset, QAccessible::TextBoundaryType type)
{
    int start = -2;
    int end = -2;
    const QString unit = text->textBeforeOffset(offset, type, &start, &end);
    return answerOf(unit, start, end);
}

QString after(QAccessibleTextInterface *text, int offset, QAccessible::TextBoundaryType type)
{
    int start = -2;
    int end = -2;
    const QString unit = text->textAfterOffset(offset, type, &start, &end);
    return answerOf(unit, start, end);
}

// The unit before or after an offset, found from the units at each offset as a reader steps through them: the last
// one that ends at or before the offset, the first one that starts after it.
QString stepped(QAccessibleTextInterface *text, int offset, QAccessible::TextBoundaryType type, bool forward)
{
    int start = -1;
    int end = -1;
    text->textAtOffset(offset, type, &start, &end);
    int p = forward ? end : start;
    while (forward ? start <= offset : end > offset) {
        p += forward ? 1 : -1;
        if (p < 0 || p > text->characterCount())
            return answerOf(QString(), -1, -1);
        text->textAtOffset(p, type, &start, &end);
    }
    return answerOf(text->text(start, end), start, end);
}

} // namespace

// What screen readers read of the programs' one-line fields.
class LineEditAccessibleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_window.reset(); }

    void unitsAreThoseOfAPlainTextEdit_data();
    void unitsAreThoseOfAPlainTextEdit();
    void passwordIsReadAsItsMask();

private:
    std::unique_ptr<QWidget> m_window;
};

void LineEditAccessibleTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void LineEditAccessibleTest::unitsAreThoseOfAPlainTextEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("a key") << QStringLiteral("12345");
    QTest::newRow("one word") << QStringLiteral("key");
    QTest::newRow("sentences") << QStringLiteral("Hello world. Second one.");
    QTest::newRow("spaces around words") << QStringLiteral("  one  two ");
    QTest::newRow("punctuation") << QStringLiteral("x, y! z? w... don't go-on 3.14");
    QTest::newRow("Russian") << QString::fromUtf8("привет мир. ещё");
}

// Every unit at, before and after every offset, the end included, is what a plain text edit answers for the same
// text, and the units before and after it are those a reader steps to; each answer comes (Qt's own answer for a line
// edit never comes for a word or sentence at the end).
void LineEditAccessibleTest::unitsAreThoseOfAPlainTextEdit()
{
    QFETCH(QString, text);
    auto *edit = new FlatLineEdit(m_window.get());
    edit->setText(text);
    auto *plain = new QPlainTextEdit(m_window.get());
    plain->setLineWrapMode(QPlainTextEdit::NoWrap);
    plain->setPlainText(text);
    edit->setGeometry(0, 0, 880, 20);
    plain->setGeometry(0, 30, 880, 60);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(edit);
    QCOMPARE(element->role(), QAccessible::EditableText);
    QAccessibleTextInterface *ours = element->textInterface();
    QAccessibleTextInterface *theirs = QAccessible::queryAccessibleInterface(plain)->textInterface();
    QVERIFY(ours);
    QCOMPARE(ours->characterCount(), theirs->characterCount());
    for (const Kind &kind : kinds) {
        for (int offset = 0; offset <= theirs->characterCount(); ++offset) {
            const QString where = QStringLiteral("%1 at offset %2: ").arg(QLatin1String(kind.name)).arg(offset);
            QCOMPARE(where + at(ours, offset, kind.type), where + at(theirs, offset, kind.type));
            QCOMPARE(where + before(ours, offset, kind.type), where + stepped(ours, offset, kind.type, false));
            QCOMPARE(where + after(ours, offset, kind.type), where + stepped(ours, offset, kind.type, true));
        }
    }
}

void LineEditAccessibleTest::passwordIsReadAsItsMask()
{
    auto *edit = new FlatLineEdit(m_window.get());
    edit->setEchoMode(QLineEdit::Password);
    edit->setText(QStringLiteral("secret"));
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(element->state().passwordEdit);
    QCOMPARE(element->text(QAccessible::Value), edit->displayText());
    QVERIFY(!element->textInterface()->text(0, 6).contains(QLatin1String("secret")));
    int start = 0;
    int end = 0;
    QVERIFY(
        !element->textInterface()->textAtOffset(0, QAccessible::NoBoundary, &start, &end).contains(QLatin1String("s")));
}

QTEST_MAIN(LineEditAccessibleTest)
#include "line_edit_accessible_test.moc"
