#include "platform/widgets/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace platform {

QTranslator *installToolkitTranslation(QCoreApplication &application)
{
    auto translator = std::make_unique<QTranslator>();
    // The user's languages in their order of preference, each tried with and without its country: from the
    // folder beside the program where a program ships them with it (on Windows), else from the toolkit's own.
    const auto load = [&translator](const QString &folder) {
        return translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    };
    if (!load(QCoreApplication::applicationDirPath() + QStringLiteral("/translations")) &&
        !load(QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    translator->setParent(&application);
    QCoreApplication::installTranslator(translator.get());
    return translator.release();
}

} // namespace platform
