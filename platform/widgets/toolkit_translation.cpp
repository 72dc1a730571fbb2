#include "toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace platform {

QTranslator *installToolkitTranslation(QCoreApplication &application)
{
    auto translator = std::make_unique<QTranslator>();
    // The user's languages in their order of preference, each tried with and without its country.
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    translator->setParent(&application);
    QCoreApplication::installTranslator(translator.get());
    return translator.release();
}

} // namespace platform
