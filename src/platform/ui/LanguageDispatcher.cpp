#include "platform/ui/LanguageDispatcher.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ui {

LanguageDispatcher::LanguageDispatcher(QStringList names, int active) : names_(std::move(names)) {
    checkLanguage(active);
    active_ = active;
}

void LanguageDispatcher::checkLanguage(int language) const {
    if (language < 1 || language > languageCount())
        throw std::out_of_range("Language " + std::to_string(language) +
                                " is not one of the languages 1 to " + std::to_string(languageCount()));
}

QString LanguageDispatcher::languageName(int language) const {
    checkLanguage(language);
    return names_.at(language - 1);
}

void LanguageDispatcher::setActiveLanguage(int language) {
    checkLanguage(language);
    active_ = language;
    // A client may unregister itself or another while being told (a window closing on a language
    // switch): walk a copy and skip whoever left meanwhile.
    const std::vector<LanguageClient*> snapshot = clients_;
    for (LanguageClient* client : snapshot)
        if (isRegistered(client)) client->languageChanged(language);
}

void LanguageDispatcher::registerClient(LanguageClient* client) {
    if (client && !isRegistered(client)) clients_.push_back(client);
}

void LanguageDispatcher::unregisterClient(LanguageClient* client) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

bool LanguageDispatcher::isRegistered(const LanguageClient* client) const {
    return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

}  // namespace ui
