// The toolkit's own words in the user's language: started as the programs start (their application object) under
// a Russian locale, the context menus of both programs' text fields read in Russian, and the programs' own
// captions stay as they are.

#include "platform/core/code_page.h"
#include "platform/core/visible_bytes.h"
#include "platform/widgets/byte_text_area.h"
#include "platform/widgets/desktop_application.h"
#include "platform/widgets/flat_line_edit.h"
#include "platform/widgets/message_boxes.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Opens the context menu of `widget` as a right click in its middle does, gives the captions of its items
// (separators left out) and closes it again with Escape.
QStringList contextMenuCaptions(QWidget &widget)
{
    QStringList captions;
    bool answered = false;
    // A menu may run its own event loop inside the event or pop up after it: read it whenever it shows.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (answered || !menu || !menu->isVisible())
            return;
        answered = true;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                captions.push_back(action->text().section(QLatin1Char('\t'), 0, 0));
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    poll.start();
    const QPoint at = widget.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
    if (!QTest::qWaitFor([&] { return answered && QApplication::activePopupWidget() == nullptr; }, 5000))
        qWarning("The context menu did not open or did not close");
    return captions;
}

} // namespace

class ToolkitTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void textFieldMenusReadInTheUsersLanguage_data();
    void textFieldMenusReadInTheUsersLanguage();
    void programsOwnCaptionsStay();
};

void ToolkitTranslationTest::textFieldMenusReadInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("Encoder's field") << QStringLiteral("line edit");
    QTest::newRow("Tovrin's area") << QStringLiteral("byte area");
}

void ToolkitTranslationTest::textFieldMenusReadInTheUsersLanguage()
{
    QFETCH(QString, field);
    QCOMPARE(QLocale().language(), QLocale::Russian);
    const platform::VisibleByteMap map(platform::CodePage::windows(1251));
    std::unique_ptr<QWidget> widget;
    if (field == QLatin1String("line edit"))
        widget = std::make_unique<platform::FlatLineEdit>();
    else
        widget = std::make_unique<platform::ByteTextArea>(map);
    widget->resize(300, 200);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QWidget &target =
        field == QLatin1String("line edit") ? *widget : *static_cast<platform::ByteTextArea &>(*widget).viewport();
    const QStringList captions = contextMenuCaptions(target);
    QCOMPARE(captions, (QStringList{"&Отменить действие", "&Повторить действие", "&Вырезать", "&Копировать",
                                    "В&ставить", "Удалить", "Выделить всё"}));
}

void ToolkitTranslationTest::programsOwnCaptionsStay()
{
    QString caption;
    QString text;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        caption = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    platform::showWarning(nullptr, QStringLiteral("Key value is bad. Retype key."));
    QCOMPARE(caption, QStringLiteral("Warning"));
    QCOMPARE(text, QStringLiteral("Key value is bad. Retype key."));
}

// The application object the programs start with, which loads the toolkit's translation for the locale.
int main(int argc, char *argv[])
{
    platform::DesktopApplication application(argc, argv, {"1.0.0.0", "com.vessiksoft.Test"});
    ToolkitTranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "toolkit_translation_test.moc"
