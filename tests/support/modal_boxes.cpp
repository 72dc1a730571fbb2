/*
 * Looks for an active message box every 5 ms, records what it shows and closes it with the answer
 * at the front of a queue. The record is made before the box is answered, so it holds the box as
 * it opened. Answers are matched to boxes by order alone, so a test must queue them in the order
 * its boxes appear.
 */
#include "tests/support/modal_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace testing_support {

BoxAnswerer::BoxAnswerer()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
    m_timer.start();
}

int BoxAnswerer::unexpectedCount() const
{
    int count = 0;
    for (const SeenBox &box : m_seen)
        count += box.expected ? 0 : 1;
    return count;
}

void BoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answered").toBool())
        return;
    // The mark sits on the box itself, so a later tick that finds it still active does not record
    // it again or spend a second answer on it.
    box->setProperty("answered", true);

    SeenBox seen;
    seen.objectName = box->objectName();
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton *button : box->buttons())
        seen.buttons << button->text().remove(QLatin1Char('&'));
    // Decided before the queue is touched: one waiting answer makes the box expected, whatever its
    // text.
    seen.expected = !m_answers.empty();
    m_seen.push_back(seen);
    if (m_look)
        m_look(*box);

    if (m_answers.empty()) {
        if (QAbstractButton *escape = box->escapeButton())
            escape->click();
        else
            box->reject();
        return;
    }
    const auto answer = m_answers.front();
    m_answers.pop_front();
    if (const auto *key = std::get_if<Qt::Key>(&answer)) {
        QTest::keyClick(box, *key);
        return;
    }
    // An answer naming a button the box lacks still closes it, so the test is not left waiting.
    if (QAbstractButton *button = box->button(std::get<QMessageBox::StandardButton>(answer)))
        button->click();
    else
        box->reject();
}

QStringList strayTopLevelWindows(const QList<const QWidget *> &allowed)
{
    QStringList stray;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !allowed.contains(widget))
            stray << (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                     : widget->objectName());
    }
    return stray;
}

} // namespace testing_support
