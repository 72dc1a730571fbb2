#pragma once

class QCoreApplication;
class QTranslator;

namespace platform {

// Puts the toolkit's own words (the text fields' context menus, the standard buttons, the file dialogs) into the
// user's language, from the toolkit's translations where they are installed; the programs' own captions are no
// part of them and stay as they are. Gives the translator, owned by `application`, or none where the toolkit has
// no translation for the language.
QTranslator *installToolkitTranslation(QCoreApplication &application);

} // namespace platform
