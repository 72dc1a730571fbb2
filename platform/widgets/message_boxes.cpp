/*
 * Shows the modal warning, error and question boxes and prepares their texts. Warnings and errors
 * share one helper that returns when the box is closed, while the question builds its own box
 * because it has an answer to report.
 */
#include "platform/widgets/message_boxes.h"

#include "platform/core/app_title.h"
#include "platform/core/user_messages.h"
#include "platform/widgets/screen_place.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace platform {

namespace {

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    // Without this Qt guesses the format, and a message holding something like "<b>" could be
    // shown as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setObjectName(icon == QMessageBox::Warning ? QStringLiteral("warningBox") : QStringLiteral("errorBox"));
    // The box is not shown yet, so its size is settled here before it is placed.
    box.adjustSize();
    centreOnScreen(box);
    box.exec();
}

} // namespace

QString withFullStop(const QString &message)
{
    return QString::fromStdString(messages::withFullStop(message.toStdString()));
}

QString applicationTitle()
{
    // This calls the overload that takes a path, not itself.
    return QString::fromStdString(platform::applicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

void showWarning(QWidget *parent, const QString &message)
{
    showBox(parent, QMessageBox::Warning, QStringLiteral("Warning"), message);
}

void showError(QWidget *parent, const QString &message)
{
    showBox(parent, QMessageBox::Critical, applicationTitle(), withFullStop(message));
}

bool askWarningQuestion(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName(QStringLiteral("questionBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Closing the box by its window frame counts as the escape button, so it also returns false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace platform
